#include "outputfile.h"

#include "failurereason.h"
#include "mydatabase.h"
#include "privatefiles.h"
#include "userdatafolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace {

// The files SQLite keeps beside a data file while it writes.
const char* const journalSuffixes[] = {"-journal", "-wal", "-shm"};

// A backup of `dataFile` in the program's backup folder or in the second
// backup folder.
bool isBackupOf(const QString& resolved, const QString& dataFile)
{
    const QFileInfo target(resolved);
    if (!target.fileName().startsWith(myDatabase::backupStem(dataFile) + QLatin1Char('.')))
        return false;
    QStringList folders{userDataFolder() + QStringLiteral("save")};
    if (!myDatabase::secondBackupFolder().isEmpty())
        folders << myDatabase::secondBackupFolder();
    for (const QString& folder : folders) {
        if (target.absolutePath() == OutputFile::resolvedPath(QDir::cleanPath(folder)))
            return true;
    }
    return false;
}

// Why a write failed when the system gave no code (Qt refuses some writes
// itself, such as over an existing file the user may not write).
QString reasonFromPlace(const QString& target)
{
    const QFileInfo file(target);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return FailureReason::ofSystem(ENOENT);
    if ((file.exists() && !file.isWritable()) || !folder.isWritable())
        return FailureReason::ofSystem(EACCES);
    return FailureReason::ofSystem(EIO);
}

} // namespace

namespace OutputFile {

QString resolvedPath(const QString& path)
{
    QFileInfo file(QDir::current().absoluteFilePath(path));
    // The file itself: a symlink, even a dangling one, is followed.
    for (int depth = 0; depth < 40 && file.isSymLink(); ++depth)
        file.setFile(file.symLinkTarget());
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(file.absoluteFilePath());
    return QDir(folder).filePath(file.fileName());
}

QString clash(const QString& path, const QString& dataFile, const QStringList& taken)
{
    const QString target = resolvedPath(path);
    if (!dataFile.isEmpty()) {
        const QString data = resolvedPath(dataFile);
        if (target == data)
            return QStringLiteral("c'est le fichier du registre lui-même");
        for (const char* suffix : journalSuffixes) {
            if (target == data + QLatin1String(suffix))
                return QStringLiteral("c'est le journal du fichier du registre");
        }
        if (isBackupOf(target, data))
            return QStringLiteral("c'est une sauvegarde du registre");
    }
    for (const QString& other : taken) {
        if (!other.isEmpty() && resolvedPath(other) == target)
            return QStringLiteral("une autre sortie de la même commande va déjà dans ce fichier");
    }
    // Written through, a link would replace whatever file it points to.
    if (QFileInfo(QDir::current().absoluteFilePath(path)).isSymLink())
        return QStringLiteral("c'est un lien symbolique : choisissez un fichier ordinaire");
    return QString();
}

QString problem(const QString& path, const QString& dataFile, const QStringList& taken)
{
    if (path.isEmpty())
        return QStringLiteral("aucun fichier indiqué");
    if (const QString refused = clash(path, dataFile, taken); !refused.isEmpty())
        return refused;
    const QFileInfo info(resolvedPath(path));
    if (info.isDir())
        return QStringLiteral("c'est un dossier");
    if (!QFileInfo(info.absolutePath()).isDir())
        return QStringLiteral("dossier introuvable");
    return QString();
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString target = resolvedPath(path);
    QSaveFile file(target);
    // The temporary file takes its final permissions before any byte.
    errno = 0;
    bool written = file.open(QIODevice::WriteOnly) && PrivateFiles::restrict(file);
    written = written && file.write(bytes) == bytes.size();
    written = written && file.commit();
    if (written)
        return true;
    const int cause = errno;
    file.cancelWriting();
    if (error)
        *error = cause != 0 ? FailureReason::ofSystem(cause) : reasonFromPlace(target);
    return false;
}

} // namespace OutputFile
