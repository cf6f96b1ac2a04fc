#include "auditcommands.h"

#include "admincommand.h"
#include "auditregister.h"
#include "auditsql.h"
#include "journal.h"
#include "registerstore.h"
#include "sealcheck.h"
#include "sqldialect.h"
#include "workstationmemory.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTextStream>

namespace AuditCommands {

using namespace Admin;

namespace {

// How many findings of each kind are listed; the count says the rest.
constexpr int listed = 20;

void list(const QList<SealCheck::Finding>& findings)
{
    for (int i = 0; i < findings.size() && i < listed; ++i)
        out() << u8("  - ") << findings.at(i).text << u8("\n");
    if (findings.size() > listed)
        out() << u8("  … et ") << findings.size() - listed << u8(" autres\n");
}

} // namespace

int journal(const QStringList& args)
{
    Journal::Filter filter;
    if (args.size() == 3 && args.at(1) == QLatin1String("--since")) {
        filter.from = QDate::fromString(args.at(2), QStringLiteral("yyyy-MM-dd"));
        if (!filter.from.isValid())
            return fail(Usage, u8("date invalide (AAAA-MM-JJ attendu) : ") + args.at(2));
    } else if (args.size() != 1) {
        return fail(Usage, u8("journal attend FICHIER [--since AAAA-MM-JJ]"));
    }
    if (const int opened = openRegister(args.first()); opened != Ok)
        return opened;
    // A register an older version kept has none yet; nothing is added to it
    // by reading it.
    bool kept = false;
    if (!SqlDialect::tableExists(QSqlDatabase::database(), QStringLiteral("journal"), &kept, &AuditSql::lastFailure()))
        return fail(Unreadable, u8("journal illisible : ") + AuditSql::lastFailure().text());
    if (!kept) {
        out() << u8("Ce registre n'a pas encore de journal (tenu par une version antérieure du programme).\n");
        return Ok;
    }
    bool ok = false;
    const QList<Journal::Row> rows = Journal::read(filter, &ok);
    if (!ok)
        return fail(Unreadable, u8("journal illisible : ") + AuditSql::lastFailure().text());
    for (const Journal::Row& row : rows)
        out() << Journal::line(row) << u8("\n");
    return Ok;
}

int verify(const QStringList& args)
{
    QString wanted;
    if (args.size() == 3 && args.at(1) == QLatin1String("--fingerprint")) {
        wanted = args.at(2).toLower();
        if (!QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(wanted).hasMatch())
            return fail(Usage, u8("empreinte invalide (16 caractères hexadécimaux attendus) : ") + args.at(2));
    } else if (args.size() != 1) {
        return fail(Usage, u8("verify attend FICHIER [--fingerprint EMPREINTE]"));
    }
    if (const int opened = openRegister(args.first()); opened != Ok)
        return opened;
    const QString location = WorkstationMemory::locationOf(args.first());
    // Observed before the verification: the heads remembered are ones it covers.
    const WorkstationMemory::Observed observed = WorkstationMemory::observe(
        QSqlDatabase::database(),
        WorkstationMemory::rememberedHeads(WorkstationMemory::load(RegisterStore::secondBackupFolder()), location));
    const SealCheck::Report report = SealCheck::verify(QSqlDatabase::database(), Seal::key(), wanted);
    if (!report.complete)
        return fail(Unreadable, u8("vérification impossible : ") + report.error);

    out() << u8("Registre : ") << args.first() << u8("\n");
    out() << u8("Sceau : ") << report.links << u8(" maillons ; ") << report.entries << u8(" fiches du registre, ")
          << report.historyRows << u8(" lignes d'historique, ") << report.journalRows << u8(" lignes du journal\n");
    if (!report.fingerprint.hex.isEmpty())
        out() << u8("Empreinte : ") << report.fingerprint.footerText() << u8("\n");
    if (report.signedActs > 0 || report.unsignedLinks > 0)
        out() << u8("Actes signés par leur compte : ") << report.signedActs
              << u8(" ; maillons écrits après le dernier acte signé, sans compte connecté : ") << report.unsignedLinks
              << u8("\n");
    if (!observed.complete)
        return fail(Unreadable, u8("vérification impossible : ") + observed.error);
    if (const QString fingerprint = WorkstationMemory::fingerprintText(observed.publicKey, observed.heads);
        !fingerprint.isEmpty())
        out() << u8("Empreinte du registre : ") << fingerprint << u8("\n");
    if (report.uncertifiedKeys > 0)
        out() << u8("Clés de comptes en attente de certification par un administrateur : ") << report.uncertifiedKeys
              << u8("\n");
    if (!wanted.isEmpty()) {
        if (report.fingerprintFound)
            out() << u8("L'empreinte ") << wanted << u8(" est celle du registre scellé le ")
                  << report.fingerprintUtc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")) << u8("\n");
        else
            out() << u8("L'empreinte ") << wanted << u8(" ne figure pas dans le sceau de ce registre\n");
    }
    // What this workstation saw of the register, it must still carry; the
    // memory moves forward only with a register found intact.
    QString memoryProblem;
    const QStringList absent = WorkstationMemory::checkAndRemember(location, observed, report.intact() && report.sealed,
                                                                   RegisterStore::secondBackupFolder(), &memoryProblem);
    if (!memoryProblem.isEmpty())
        err() << u8("Avertissement : ") << memoryProblem << u8("\n");
    if (!absent.isEmpty()) {
        out() << u8("Ce poste a vu ce registre autrement : ") << absent.size() << u8("\n");
        for (const QString& text : absent)
            out() << u8("  - ") << text << u8("\n");
        out().flush();
        return fail(Altered, u8("le registre ne porte plus ce que ce poste en a vu : ") + absent.first());
    }
    if (!report.sealed) {
        out() << u8("Registre non scellé : ") << report.entries << u8(" fiches du registre et ") << report.historyRows
              << u8(" lignes d'historique ne sont couvertes par aucun sceau\n");
        out().flush();
        return fail(Unsealed,
                    u8("registre non scellé (tenu par une version antérieure du programme, ou sceau retiré) ; un"
                       " administrateur le scelle avec : ledgora-admin seal ")
                        + args.first() + u8(" --account NOM"));
    }
    if (!report.unsealed.isEmpty()) {
        out() << u8("Non scellé (écrit par un autre programme) : ") << report.unsealed.size() << u8("\n");
        list(report.unsealed);
    }
    if (!report.intact()) {
        out() << u8("Registre modifié hors du programme : ") << report.altered.size() << u8("\n");
        list(report.altered);
        out().flush();
        return fail(Altered, u8("Registre modifié hors du programme : ") + report.firstProblem());
    }
    if (!wanted.isEmpty() && !report.fingerprintFound) {
        out().flush();
        return fail(Altered, u8("l'empreinte ") + wanted + u8(" ne correspond à aucun état de ce registre"));
    }
    if (!report.unsignedAfterLastAct.isEmpty()) {
        out() << u8("Maillons écrits après le dernier acte signé, sans signature d'un compte : ")
              << report.unsignedAfterLastAct.size() << u8("\n");
        list(report.unsignedAfterLastAct);
        if (report.unsealed.isEmpty()) {
            out().flush();
            return fail(Unsealed,
                        u8("écritures non scellées : ") + QString::number(report.unsignedAfterLastAct.size())
                            + u8(" maillon(s) sans signature d'un compte après le dernier acte signé ; un"
                                 " administrateur les examine puis les scelle avec : ledgora-admin seal ")
                            + args.first() + u8(" --account NOM"));
        }
    }
    if (!report.unsealed.isEmpty()) {
        out().flush();
        return fail(Unsealed,
                    u8("écritures non scellées : ") + QString::number(report.unsealed.size())
                        + u8(" écrites hors du programme ; un administrateur les examine puis les scelle"
                             " avec : ledgora-admin seal ")
                        + args.first() + u8(" --account NOM"));
    }
    out() << u8("Registre intact.\n");
    return Ok;
}

int seal(const QStringList& args)
{
    if (args.size() != 1 || accountName().isEmpty())
        return fail(Usage, u8("seal attend FICHIER --account NOM"));
    // openRegister() logs the account in with the password read from standard input.
    if (const int opened = openRegister(args.first()); opened != Ok)
        return opened;
    RegisterStore* db = RegisterStore::getInstance();
    if (db->accounts().currentRole() != Roles::Role::Administrateur)
        return fail(Refused,
                    u8("seul un compte administrateur scelle le registre ; ") + accountName() + u8(" ne l'est pas"));
    QString done;
    if (!AuditRegister::sealExplicitly(&done)) {
        const QString reason = AuditSql::lastFailure().text();
        return fail(reason.contains(u8("modifié hors du programme")) ? Altered : Unreadable, reason);
    }
    out() << (done.isEmpty() ? u8("Rien à sceller : le registre est entièrement scellé.") : u8("Scellé : ") + done)
          << u8("\n");
    return Ok;
}

} // namespace AuditCommands
