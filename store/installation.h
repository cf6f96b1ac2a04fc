#pragma once

#include <QString>

// The installation file "ledgora.ini" beside the executable: the secrets shared
// by every machine that opens the same data files, and the maker's addresses.
// Its values are never logged nor shown.
namespace Installation {

QString filePath();
// Lets tools and tests use another installation file.
void setFilePath(const QString& path);

QString dataFileKey();
QString defaultAdminPassword();
QString websiteUrl();
QString contactUrl();

// How many months ahead a foreign worker's permit starts to be reported
// ("alertHorizonMonths", 1 to 12). Absent: 1. Any other value: 1, with a
// warning in the log.
int alertHorizonMonths();

} // namespace Installation
