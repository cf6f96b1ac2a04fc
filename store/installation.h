#pragma once

#include <QString>
#include <QStringList>

// The installation file "ledgora.ini": the secrets shared by every machine
// that opens the same data files, and the maker's addresses. It is looked for
// beside the executable first (a build, or a copy placed there), then in the
// machine's configuration folder, where the Debian package creates it
// (/etc/ledgora/ledgora.ini). Its values are never logged nor shown.
namespace Installation {

// The file in use: the first of searchedPaths() that exists, or the first one.
QString filePath();
// Lets tools and tests use another installation file.
void setFilePath(const QString& path);

// Beside the executable, then the machine's configuration folder.
QStringList searchedPaths();
// The first of `candidates` that exists, or the first one when none does.
QString firstExisting(const QStringList& candidates);

// Why no data file can be opened with this installation, in French, or an
// empty text when its file holds a key.
QString problem();

QString dataFileKey();
QString defaultAdminPassword();
QString websiteUrl();
QString contactUrl();

// How many months ahead a foreign worker's permit starts to be reported
// ("alertHorizonMonths", 1 to 12). Absent: 1. Any other value: 1, with a
// warning in the log.
int alertHorizonMonths();

} // namespace Installation
