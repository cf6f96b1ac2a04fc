#pragma once

#include <QFileDevice>
#include <QString>

// Files holding personal data (the data file the program creates, its
// backups, the documents rendered for printing, the PDF and CSV outputs, the
// recovery sheet, attachments and their opened copies) and the folders made
// for them are for their owner only: the one place where the program sets
// file permissions.
//
// On Linux and macOS this is the file's mode. On Windows Qt's permissions set
// only the read-only attribute; there the files are private through the
// access list of their folder: the per-user data folder lies in the user's
// own profile (AppData\Local), which admits only that user, and a register's
// folder is the one the user chose (a share keeps the access list its
// administrator gave it).
namespace PrivateFiles {

constexpr QFileDevice::Permissions file = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions folder = file | QFileDevice::ExeOwner;

// False when the system refused.
bool restrict(QFileDevice& openFile);
bool restrictFile(const QString& path);
bool restrictFolder(const QString& path);

} // namespace PrivateFiles
