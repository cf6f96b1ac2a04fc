#include "restore.h"

#include "auditsql.h"
#include "backupcatalog.h"
#include "failurereason.h"
#include "installation.h"
#include "registercopies.h"
#include "registerstore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace {

const QString sourceConnection = QStringLiteral("ledgora_restore_source");

sqlite3* handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

Restore::Outcome refused(const QString& reason, bool badCopy = false)
{
    Restore::Outcome outcome;
    outcome.badCopy = badCopy;
    outcome.reason = reason;
    return outcome;
}

// SQLite's result code as the store's reasons tell it.
QString reasonOf(int code)
{
    return FailureReason::ofStatement(QSqlError(QString(), QString::fromUtf8(sqlite3_errstr(code)),
                                                QSqlError::StatementError, QString::number(code)));
}

// Copies every page of `source` into the live register in one step, under
// its write lock; SQLite rolls the register back if the step fails.
QString writeIntoLive(sqlite3* source, sqlite3* live)
{
    sqlite3_backup* backup = sqlite3_backup_init(live, "main", source, "main");
    if (!backup)
        return QStringLiteral("La restauration n'a pas pu commencer, rien n'a été changé. ")
            + reasonOf(sqlite3_errcode(live));
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (stepped == SQLITE_DONE)
        return {};
    if (stepped == SQLITE_BUSY || stepped == SQLITE_LOCKED)
        return QStringLiteral("Le registre est occupé par un autre poste : la restauration n'a pas pu se faire."
                              " Réessayez dans quelques instants.");
    return QStringLiteral("La restauration a échoué, le registre est resté tel qu'il était. ") + reasonOf(stepped);
}

// The live sessions are the state of the programs running now, not part of
// the register: they are put back as they were, so that every program keeps
// its row and the count of connected people stays true.
void putBackSessions(const FieldMapList& sessions)
{
    if (!RegisterCopies::replaceSessions(sessions))
        qWarning("Sessions en cours non reprises après la restauration : elles reviendront à la prochaine connexion");
}

} // namespace

namespace Restore {

Outcome fromCopy(const QString& copyPath)
{
    RegisterStore* db = RegisterStore::getInstance();
    QSqlDatabase live = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db->isOpen() || !handleOf(live))
        return refused(QStringLiteral("Aucun registre n'est ouvert."));
    if (!db->accounts().allow(Roles::Act::Restore))
        return refused(db->lastError());
    if (QFileInfo(copyPath).canonicalFilePath() == QFileInfo(live.databaseName()).canonicalFilePath())
        return refused(QStringLiteral("Cette copie est le registre lui-même."), true);

    const BackupCatalog::Check check = BackupCatalog::inspect(copyPath, true);
    if (!check.usable)
        return refused(check.reason, true);

    Outcome outcome;
    const FieldMapList sessions = db->accounts().getSessions();
    outcome.safetyCopy = db->saveCopyOfOpenFile();
    if (outcome.safetyCopy.isEmpty())
        return refused(QStringLiteral("La copie de sécurité du registre actuel n'a pas pu être faite, rien n'a été"
                                      " restauré : ")
                       + db->lastError());
    // The journal's and the seal's statements stay prepared on the live
    // connection: none may keep a read open while the copy goes in.
    AuditSql::forgetPrepared();
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), sourceConnection);
        source.setDatabaseName(copyPath);
        source.setPassword(Installation::dataFileKey());
        if (!source.open() || !handleOf(source))
            outcome.reason
                = QStringLiteral("La copie ne s'ouvre plus : %1.").arg(FailureReason::ofOpening(source.lastError()));
        else
            outcome.reason = writeIntoLive(handleOf(source), handleOf(live));
        source.close();
    }
    QSqlDatabase::removeDatabase(sourceConnection);
    if (!outcome.reason.isEmpty())
        return outcome;
    outcome.restored = true;
    // A copy from before a schema step, the journal or the seal gets them
    // now, as at any opening; the restore is then the first act its journal
    // records after what the copy held.
    const QString made = BackupCatalog::madeAt(copyPath).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    if (!db->adoptRestoredCopy())
        outcome.warning = QStringLiteral("La copie est restaurée, mais le registre n'a pas pu être mis à jour : ")
            + db->lastError();
    else if (!db->journal(
                 {Journal::Kind::Restauration,
                  QStringLiteral("copie du %1 (%2) ; registre d'avant gardé dans %3")
                      .arg(made, QDir::toNativeSeparators(copyPath), QDir::toNativeSeparators(outcome.safetyCopy))}))
        outcome.warning = QStringLiteral("La copie est restaurée, mais la restauration n'a pas pu être inscrite au"
                                         " journal : ")
            + db->lastError();
    putBackSessions(sessions);
    return outcome;
}

} // namespace Restore
