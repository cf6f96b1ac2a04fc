#include "restore.h"

#include "accountkeys.h"
#include "auditregister.h"
#include "auditsql.h"
#include "backupcatalog.h"
#include "failurereason.h"
#include "installation.h"
#include "registercopies.h"
#include "registerstore.h"
#include "sealcheck.h"
#include "sqldialect.h"
#include "workstationmemory.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace {

const QString sourceConnection = QStringLiteral("ledgora_restore_source");
const QString checkConnection = QStringLiteral("ledgora_restore_check");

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

QString shortHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().left(16));
}

// What the copy lacks to be restored without a reason, read on a connection
// of its own: this register's key, a seal found intact, signed acts.
QString refusalOf(const QSqlDatabase& copy)
{
    const WorkstationMemory::Observed live = WorkstationMemory::observe(QSqlDatabase::database(), {});
    const WorkstationMemory::Observed seen = WorkstationMemory::observe(copy, {});
    if (!live.complete || !seen.complete)
        return QStringLiteral("La copie n'a pas pu être vérifiée : %1.").arg(live.complete ? seen.error : live.error);
    if (seen.publicKey.isEmpty())
        return QStringLiteral("Cette copie ne porte pas la clé du registre : elle vient d'une version antérieure du"
                              " programme, ou cette clé en a été retirée.");
    if (seen.publicKey != live.publicKey)
        return QStringLiteral("Cette copie n'est pas une copie de ce registre : sa clé (%1) n'est pas celle du"
                              " registre (%2).")
            .arg(shortHex(seen.publicKey), shortHex(live.publicKey));
    const SealCheck::Report report = SealCheck::verify(copy, Seal::key());
    if (!report.complete)
        return QStringLiteral("La copie n'a pas pu être vérifiée : %1.").arg(report.error);
    if (!report.sealed)
        return QStringLiteral("Cette copie n'est pas scellée : rien n'y prouve qu'elle est restée intacte.");
    if (!report.intact())
        return QStringLiteral("Cette copie a été modifiée hors du programme : %1.").arg(report.firstProblem());
    if (!report.unsealed.isEmpty())
        return QStringLiteral("Cette copie porte des écritures non scellées : %1.").arg(report.unsealed.first().text);
    if (report.signedActs == 0)
        return QStringLiteral("Cette copie ne porte aucun acte signé par un compte du registre.");
    if (!report.unsignedAfterLastAct.isEmpty())
        return QStringLiteral("Cette copie porte des écritures sans signature après son dernier acte signé : %1.")
            .arg(report.unsignedAfterLastAct.first().text);
    return {};
}

// The workstation that restored knows the register as it now stands.
void rememberRestored(RegisterStore* db)
{
    const WorkstationMemory::Observed now = WorkstationMemory::observe(QSqlDatabase::database(), {});
    if (!now.complete || now.publicKey.isEmpty())
        return;
    const QString second = RegisterStore::secondBackupFolder();
    const QString location = WorkstationMemory::locationOf(db->registerLocation());
    QString problem;
    const QString utc = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!WorkstationMemory::save(WorkstationMemory::advanced(WorkstationMemory::load(second), location, now, utc),
                                 second, &problem))
        qWarning("%s", qUtf8Printable(problem));
}

// A copy older than the seal, restored by an administrator's decision, is
// sealed as it stands by the same administrator before the restore act.
bool sealIfNeverSealed()
{
    bool sealed = true;
    if (!Seal::wasSealed(&sealed))
        return false;
    QString done;
    return sealed || AuditRegister::sealExplicitly(&done);
}

QString forcingHint()
{
    return QStringLiteral(" Rien n'a été restauré. Un administrateur peut la restaurer quand même en donnant la"
                          " raison, que le journal garde.");
}

} // namespace

namespace Restore {

QString refusal(const QString& copyPath)
{
    QString reason;
    {
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), checkConnection);
        copy.setDatabaseName(copyPath);
        copy.setPassword(Installation::dataFileKey());
        QSqlError error;
        if (!copy.open())
            reason = QStringLiteral("La copie ne s'ouvre plus : %1.").arg(FailureReason::ofOpening(copy.lastError()));
        else if (!SqlDialect::refuseWrites(copy, &error))
            reason = QStringLiteral("La copie n'a pas pu être vérifiée : %1.").arg(error.text());
        else
            reason = refusalOf(copy);
        copy.close();
    }
    QSqlDatabase::removeDatabase(checkConnection);
    return reason;
}

Outcome fromCopy(const QString& copyPath, const Options& options)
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
    const QString unproven = refusal(copyPath);
    if (!unproven.isEmpty() && !options.force) {
        Outcome outcome = refused(unproven + forcingHint(), true);
        outcome.forceable = true;
        return outcome;
    }
    if (!unproven.isEmpty() && options.reason.trimmed().isEmpty())
        return refused(
            unproven + QStringLiteral(" La raison de la restauration forcée manque : rien n'a été restauré."), true);
    // The heads of the register the copy replaces, named by the restore act.
    const WorkstationMemory::Observed replaced = WorkstationMemory::observe(live, {});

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
    // The copy written in and brought to this version, with the account's
    // keys held across: the restore act is signed by the administrator.
    bool adopted = false;
    AccountKeys::keepAcross([&] {
        {
            QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), sourceConnection);
            source.setDatabaseName(copyPath);
            source.setPassword(Installation::dataFileKey());
            if (!source.open() || !handleOf(source))
                outcome.reason = QStringLiteral("La copie ne s'ouvre plus : %1.")
                                     .arg(FailureReason::ofOpening(source.lastError()));
            else
                outcome.reason = writeIntoLive(handleOf(source), handleOf(live));
            source.close();
        }
        QSqlDatabase::removeDatabase(sourceConnection);
        if (!outcome.reason.isEmpty())
            return false;
        outcome.restored = true;
        // A copy from before a schema step, the journal or the seal gets
        // them now, as at any opening.
        adopted = db->adoptRestoredCopy();
        return adopted;
    });
    if (!outcome.restored)
        return outcome;
    // The restore is then the first act its journal records after what the
    // copy held, naming the heads of the register it replaced.
    const QString made = BackupCatalog::madeAt(copyPath).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    QString detail = QStringLiteral("copie du %1 (%2) ; registre d'avant gardé dans %3")
                         .arg(made, QDir::toNativeSeparators(copyPath), QDir::toNativeSeparators(outcome.safetyCopy));
    if (!unproven.isEmpty())
        detail += QStringLiteral(" ; restauration forcée malgré : %1 ; raison : %2")
                      .arg(unproven, options.reason.trimmed());
    if (const QString heads = WorkstationMemory::replacedHeadsText(replaced.heads); !heads.isEmpty())
        detail += QStringLiteral(" ; ") + heads;
    if (!adopted)
        outcome.warning = QStringLiteral("La copie est restaurée, mais le registre n'a pas pu être mis à jour : ")
            + db->lastError();
    else if (!sealIfNeverSealed())
        outcome.warning = QStringLiteral("La copie est restaurée, mais elle n'a pas pu être scellée : ")
            + RegisterStore::auditFailureReason();
    else if (!db->journal({Journal::Kind::Restauration, detail}))
        outcome.warning = QStringLiteral("La copie est restaurée, mais la restauration n'a pas pu être inscrite au"
                                         " journal : ")
            + db->lastError();
    putBackSessions(sessions);
    if (outcome.warning.isEmpty())
        rememberRestored(db);
    return outcome;
}

} // namespace Restore
