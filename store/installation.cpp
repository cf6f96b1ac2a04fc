#include "installation.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

QString& overriddenPath()
{
    static QString path;
    return path;
}

QString value(const char* key)
{
    QSettings ini(Installation::filePath(), QSettings::IniFormat);
    return ini.value(QLatin1String(key)).toString();
}

} // namespace

namespace Installation {

QString filePath()
{
    if (!overriddenPath().isEmpty())
        return overriddenPath();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ledgora.ini");
}

void setFilePath(const QString& path)
{
    overriddenPath() = path;
}

QString dataFileKey()
{
    return value("dataFileKey");
}

QString defaultAdminPassword()
{
    return value("defaultAdminPassword");
}

QString websiteUrl()
{
    return value("websiteUrl");
}

QString contactUrl()
{
    return value("contactUrl");
}

} // namespace Installation
