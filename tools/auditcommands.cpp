#include "auditcommands.h"

#include "admincommand.h"
#include "auditsql.h"
#include "journal.h"
#include "sealcheck.h"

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
    const SealCheck::Report report = SealCheck::verify(QSqlDatabase::database(), Seal::key(), wanted);
    if (!report.complete)
        return fail(Unreadable, u8("vérification impossible : ") + report.error);

    out() << u8("Registre : ") << args.first() << u8("\n");
    out() << u8("Sceau : ") << report.links << u8(" maillons ; ") << report.entries << u8(" fiches du registre, ")
          << report.historyRows << u8(" lignes d'historique, ") << report.journalRows << u8(" lignes du journal\n");
    if (!report.fingerprint.hex.isEmpty())
        out() << u8("Empreinte : ") << report.fingerprint.footerText() << u8("\n");
    if (!wanted.isEmpty()) {
        if (report.fingerprintFound)
            out() << u8("L'empreinte ") << wanted << u8(" est celle du registre scellé le ")
                  << report.fingerprintUtc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")) << u8("\n");
        else
            out() << u8("L'empreinte ") << wanted << u8(" ne figure pas dans le sceau de ce registre\n");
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
    out() << u8("Registre intact.\n");
    return Ok;
}

} // namespace AuditCommands
