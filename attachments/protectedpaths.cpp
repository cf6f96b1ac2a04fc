#include "protectedpaths.h"

#include "attachmentfolder.h"
#include "mydatabase.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>

namespace {

// Where `path` really is: its folder's canonical path and its name.
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

bool isInside(const QString& target, const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !folder.isEmpty() && !canonical.isEmpty() && target.startsWith(canonical + QLatin1Char('/'));
}

} // namespace

namespace ProtectedPaths {

QString refusal(const QString& path)
{
    const QString target = resolved(path);
    if (target.isEmpty() || QFileInfo(target).fileName().isEmpty())
        return QStringLiteral("Le dossier de %1 n'existe pas.").arg(QDir::toNativeSeparators(path));
    if (QFileInfo(target).isDir())
        return QStringLiteral("%1 est un dossier.").arg(QDir::toNativeSeparators(path));
    const QString dataFile = QSqlDatabase::database(QSqlDatabase::defaultConnection, false).databaseName();
    if (!dataFile.isEmpty() && resolved(dataFile) == target)
        return QStringLiteral("%1 est le fichier du registre : il ne peut pas être remplacé.")
            .arg(QDir::toNativeSeparators(path));
    const QStringList protectedFolders{myDatabase::backupFolderPath(),
                                       Settings::value(Settings::secondBackupDirPath).toString(),
                                       AttachmentFolder::fromSettings().root()};
    for (const QString& folder : protectedFolders) {
        if (isInside(target, folder))
            return QStringLiteral("%1 est dans le dossier %2, réservé au programme : choisissez un autre"
                                  " emplacement.")
                .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder));
    }
    return {};
}

} // namespace ProtectedPaths
