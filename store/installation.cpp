#include "installation.h"

#include <QCoreApplication>
#include <QDebug>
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

int alertHorizonMonths()
{
    const QString text = value("alertHorizonMonths").trimmed();
    if (text.isEmpty())
        return 1;
    bool ok = false;
    const int months = text.toInt(&ok);
    if (ok && months >= 1 && months <= 12)
        return months;
    qWarning() << "ledgora.ini: alertHorizonMonths must be a number of months from 1 to 12, not" << text
               << "- permits are reported one month ahead";
    return 1;
}

} // namespace Installation
