#include "csvfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>

namespace CsvFile {

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// Its folder resolved, so that symlinks and ".." compare equal.
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

} // namespace

bool write(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        *error = u8("%1 est un lien symbolique : choisissez un fichier ordinaire.").arg(path);
        return false;
    }
    if (info.isDir()) {
        *error = u8("%1 est un dossier.").arg(path);
        return false;
    }
    const QString target = resolved(path);
    if (target.isEmpty()) {
        *error = u8("le dossier de %1 n'existe pas.").arg(path);
        return false;
    }
    const QString dataFile = QSqlDatabase::database(QSqlDatabase::defaultConnection, false).databaseName();
    if (!dataFile.isEmpty() && resolved(dataFile) == target) {
        *error = u8("%1 est le fichier du registre : il ne peut pas être remplacé par un export.").arg(path);
        return false;
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = u8("%1 n'a pas pu être écrit : %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace CsvFile
