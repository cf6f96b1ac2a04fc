#pragma once

#include <QString>

// Stored form of account passwords: an Argon2id PHC string ("$argon2id$...").
// Any other stored value is a legacy plain password, compared as it stands.
namespace Password {

QString hash(const QString& plain);
bool isHashed(const QString& stored);
bool verify(const QString& stored, const QString& plain);

} // namespace Password
