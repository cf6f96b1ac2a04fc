#pragma once

#include <QString>

// Stored form of account passwords: an Argon2id PHC string ("$argon2id$...").
// Any other stored value is a legacy plain password, compared as it stands.
namespace Password {

QString hash(const QString& plain);
bool isHashed(const QString& stored);
bool verify(const QString& stored, const QString& plain);

// The same work as verifying a real hashed password, against a hash of a
// random value made once per process: a login refused for an unknown or
// inactive account takes as long as one refused for a wrong password.
void verifyNothing(const QString& plain);

// Why `plain` may not protect an administrator account (the account
// "admin" of a new register, an account given the role Administrateur): an
// administrator password has at least 12 characters. Empty when it may.
QString administratorRefusal(const QString& plain);
constexpr int administratorMinimumLength = 12;

// How many hashed passwords this process has verified (real or not).
int hashedVerifications();

} // namespace Password
