/*
 * Path and file helpers for the attachments, each a free function that rebuilds the person folder
 * from the settings on every call, so a changed setting takes effect at once. A person's folder is
 * the attachments folder plus the id as a subfolder; id 42 gives "<folder>/42". Copy and remove
 * report failure as false plus a French message written through error, which must point to a
 * string. A missing file or folder counts as removed.
 */
#include "attachmentfiles.h"

#include "configuration.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace AttachmentFiles {

QString attachmentsFolder()
{
    const QString folder = Settings::value(Settings::attachmentDirPath).toString();
    return folder.isEmpty() ? Configuration::defaultAttachmentDir() : folder;
}

QString personFolder(int personneId)
{
    return attachmentsFolder() + QLatin1Char('/') + QString::number(personneId);
}

bool isConfinedFileName(const QString& fileName)
{
    // ".." is refused anywhere in the name, so a name such as "a..pdf" is rejected too.
    return !fileName.isEmpty() && !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'))
        && !fileName.contains(QStringLiteral(".."));
}

QString baseName(const QString& fileName)
{
    // Section 0 on "." keeps the text before the first dot: "scan.v2.pdf" gives "scan", and a name
    // starting with "." gives an empty string.
    return fileName.section(QLatin1Char('.'), 0, 0);
}

bool copyIntoPersonFolder(const QString& source, int personneId, const QString& fileName, QString* error)
{
    const QString folder = personFolder(personneId);
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("Le dossier des pièces jointes %1 ne peut pas être créé.").arg(folder);
        return false;
    }
    QFile file(source);
    // QFile::copy does not overwrite, so a target that already exists makes this fail.
    if (!file.copy(folder + QLatin1Char('/') + fileName)) {
        *error = QStringLiteral("Le fichier %1 n'a pas pu être copié : %2").arg(source, file.errorString());
        return false;
    }
    return true;
}

bool removeFromPersonFolder(int personneId, const QString& fileName, QString* error)
{
    QFile file(personFolder(personneId) + QLatin1Char('/') + fileName);
    // A file that does not exist returns true without any call to remove.
    if (!file.exists() || file.remove())
        return true;
    *error = QStringLiteral("Le fichier %1 n'a pas pu être supprimé : %2").arg(fileName, file.errorString());
    return false;
}

bool removePersonFolder(int personneId)
{
    QDir folder(personFolder(personneId));
    // removeRecursively deletes the folder and all its contents; an absent folder counts as
    // success.
    return !folder.exists() || folder.removeRecursively();
}

} // namespace AttachmentFiles
