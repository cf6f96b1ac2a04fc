/*
 * Every read or write opens a new settings store, uses it and drops it, so nothing is kept between
 * calls; a key is first mapped to the stored spelling of the known names.
 */
#include "settings.h"

#include <QSettings>
#include <QStringList>

namespace {

QSettings* openStore()
{
#ifdef Q_OS_WIN
    return new QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\MIRZOL\\Ledgora"), QSettings::NativeFormat);
#else
    return new QSettings(QStringLiteral("MIRZOL"), QStringLiteral("Ledgora"));
#endif
}

// The stored spelling of a key: one of the system's keys whatever its case.
QString canonicalKey(const QString& key)
{
    // Example: "FILEPATH" returns "filePath", so both spellings reach one value; an unknown key is
    // stored exactly as given.
    for (const QString* known : {&Settings::filePath, &Settings::attachmentDirPath, &Settings::lastLogin,
                                 &Settings::lastSocieteId, &Settings::secondBackupDirPath}) {
        if (key.compare(*known, Qt::CaseInsensitive) == 0)
            return *known;
    }
    return key;
}

} // namespace

namespace Settings {

QVariant value(const QString& key, const QVariant& defaultValue)
{
    QScopedPointer<QSettings> store(openStore());
    return store->value(canonicalKey(key), defaultValue);
}

void setValue(const QString& key, const QVariant& value)
{
    QScopedPointer<QSettings> store(openStore());
    store->setValue(canonicalKey(key), value);
}

QString location()
{
    QScopedPointer<QSettings> store(openStore());
    return store->fileName();
}

} // namespace Settings
