#pragma once

#include <QString>
#include <QVariant>

// The user's settings store. Each use opens it briefly; nothing is cached.
// Key names are compared without regard to case, as in the registry of the
// Windows version: "filepath" and "filePath" name one value.
namespace Settings {

inline const QString filePath = QStringLiteral("filePath");
inline const QString attachmentDirPath = QStringLiteral("attachmentDirPath");
inline const QString lastLogin = QStringLiteral("lastLogin");
inline const QString lastSocieteId = QStringLiteral("lastSocieteId");
// A second folder that receives a backup at each opening (removable drive, share).
inline const QString secondBackupDirPath = QStringLiteral("secondBackupDirPath");

QVariant value(const QString& key, const QVariant& defaultValue = {});
void setValue(const QString& key, const QVariant& value);
// Where the store lives: its file, or its registry key on Windows.
QString location();

} // namespace Settings
