/*
 * Finds the backup copies made before an anonymisation and replaces them with one fresh copy of
 * the anonymised register. backupsBefore gives the list used both for the notice asked before the
 * act and by replaceOlderBackups after it, which saves the fresh copy first, then deletes the
 * others and journals how many went.
 */
#include "olderbackups.h"

#include "registerstore.h"
#include "sqldialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Retention {

QList<BackupCatalog::Copy> backupsBefore(const QString& dataFile)
{
    // A register on a server has no data file copies here: the empty list makes
    // replaceOlderBackups return true at once.
    if (SqlDialect::onServer() || RegisterStore::isServerLocation(dataFile))
        return {};
    return BackupCatalog::copiesOf(dataFile);
}

bool replaceOlderBackups(const QString& dataFile, int* removed, QString* error)
{
    *removed = 0;
    const QList<BackupCatalog::Copy> older = backupsBefore(dataFile);
    if (older.isEmpty())
        return true;
    RegisterStore* db = RegisterStore::getInstance();
    // The fresh copy is made before anything is deleted: if it fails, every older copy stays and
    // false comes back with removed at 0.
    const QString fresh = db->saveCopyOfOpenFile();
    if (fresh.isEmpty()) {
        *error = QStringLiteral("Les sauvegardes antérieures sont gardées : la copie du registre anonymisé n'a pas"
                                " pu être faite (%1).")
                     .arg(db->lastError());
        return false;
    }
    // Compared by canonical path, so the fresh copy is skipped even when the catalogue lists it
    // under another spelling.
    const QString kept = QFileInfo(fresh).canonicalFilePath();
    QStringList left;
    for (const BackupCatalog::Copy& copy : older) {
        const QFileInfo file(copy.path);
        if (file.canonicalFilePath() == kept)
            continue;
        // Never through a link: only the copy itself goes.
        if (!file.isSymLink() && QFile::remove(copy.path))
            ++*removed;
        else
            left << QDir::toNativeSeparators(copy.path);
    }
    // The journal is written only when a copy went; its failure is reported even though those
    // files are already gone.
    if (*removed > 0
        && !db->journal({Journal::Kind::Anonymisation,
                         QStringLiteral("%1 sauvegarde(s) faite(s) avant l'anonymisation supprimée(s) : elles gardaient"
                                        " les données effacées ; une copie du registre anonymisé les remplace")
                             .arg(*removed)})) {
        *error = db->lastError();
        return false;
    }
    if (!left.isEmpty()) {
        *error = QStringLiteral("Ces sauvegardes faites avant l'anonymisation n'ont pas pu être supprimées et gardent"
                                " les données effacées : supprimez-les vous-même.\n%1")
                     .arg(left.join(QLatin1Char('\n')));
        return false;
    }
    return true;
}

QString olderBackupsNotice(int count)
{
    if (count <= 0)
        return QString();
    return QStringLiteral("Les %1 sauvegarde(s) du registre faites avant cette anonymisation gardent ces données :"
                          " elles seront supprimées, et une copie du registre anonymisé les remplacera.")
        .arg(count);
}

} // namespace Retention
