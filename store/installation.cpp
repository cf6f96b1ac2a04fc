#include "installation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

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

// The machine's own installation file, shared by all its accounts.
QString machineFilePath()
{
#ifdef Q_OS_WIN
    // C:/ProgramData, the last of the shared configuration folders.
    const QStringList shared = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    return shared.isEmpty() ? QString() : shared.last() + QStringLiteral("/Ledgora/ledgora.ini");
#else
    return QStringLiteral("/etc/ledgora/ledgora.ini");
#endif
}

} // namespace

namespace Installation {

QString filePath()
{
    if (!overriddenPath().isEmpty())
        return overriddenPath();
    return firstExisting(searchedPaths());
}

QStringList searchedPaths()
{
    QStringList paths{QCoreApplication::applicationDirPath() + QStringLiteral("/ledgora.ini")};
    const QString machine = machineFilePath();
    if (!machine.isEmpty())
        paths << machine;
    return paths;
}

QString firstExisting(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return candidates.value(0);
}

QString problem()
{
    const QString path = filePath();
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo::exists(path)) {
        QStringList searched;
        for (const QString& candidate : overriddenPath().isEmpty() ? searchedPaths() : QStringList{path})
            searched << QDir::toNativeSeparators(candidate);
        return QStringLiteral("Fichier d'installation ledgora.ini introuvable (cherché : %1).")
            .arg(searched.join(QStringLiteral(", ")));
    }
    if (!QFileInfo(path).isReadable())
        return QStringLiteral("Le fichier d'installation %1 n'est pas lisible par votre compte. Une installation "
                              "par paquet le réserve au groupe « ledgora » : l'administrateur de la machine vous y "
                              "ajoute (adduser VOTRE_COMPTE ledgora), puis vous vous reconnectez.")
            .arg(shown);
    if (dataFileKey().isEmpty())
        return QStringLiteral("Clé du fichier de données absente du fichier d'installation %1.").arg(shown);
    return QString();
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
