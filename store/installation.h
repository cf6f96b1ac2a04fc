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

} // namespace Installation
