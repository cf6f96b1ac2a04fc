#include "checkcommand.h"

#include "admincommand.h"
#include "incompleteentries.h"
#include "registerstore.h"

#include <QCoreApplication>
#include <QTextStream>

namespace CheckCommand {

using namespace Admin;

namespace {

int usage(const QString& reason)
{
    return fail(Usage,
                reason + u8("\nUsage : ledgora-admin [--installation FICHIER.ini] check FICHIER [--company ID]"));
}

} // namespace

int run(const QStringList& args)
{
    if (args.size() != 1 && !(args.size() == 3 && args.at(1) == QLatin1String("--company")))
        return usage(u8("check attend FICHIER et, au choix, --company ID"));
    bool numeric = true;
    const int wanted = args.size() == 3 ? args.at(2).toInt(&numeric) : 0;
    if (!numeric || (args.size() == 3 && wanted <= 0))
        return usage(u8("identifiant de société invalide : ") + args.at(2));
    if (const int opened = openRegister(args.first()); opened != Ok)
        return opened;

    RegisterStore* db = RegisterStore::getInstance();
    // Which nationalities need a work permit: without the list every worker
    // would seem to lack one.
    db->references().loadNationalites();
    if (db->references().nationalites().isEmpty())
        return fail(Missing,
                    u8("liste des nationalités introuvable : ") + QCoreApplication::applicationDirPath()
                        + u8("/nationalites.lst"));

    FieldMapList societes;
    if (wanted > 0) {
        const FieldMap societe = db->references().getSociete(wanted);
        if (societe.isEmpty())
            return fail(UnknownSociete, u8("aucune société n'a l'identifiant ") + QString::number(wanted));
        societes << societe;
    } else {
        societes = db->references().getSocietes(-1);
    }

    // Everything is read before anything is printed: a read that fails
    // prints nothing.
    QStringList lines;
    int incomplete = 0;
    for (const FieldMap& societe : qAsConst(societes)) {
        bool ok = false;
        const QList<IncompleteEntries::Entry> entries
            = IncompleteEntries::forSociete(db, societe.value(QStringLiteral("id")).toInt(), &ok);
        if (!ok)
            return fail(Unreadable, u8("lecture impossible des fiches de ") + societe.value(QStringLiteral("nom")));
        if (entries.isEmpty())
            continue;
        if (wanted == 0)
            lines << u8("Société ") + societe.value(QStringLiteral("nom")) + u8(" (") + societe.value("id") + u8(") :");
        for (const IncompleteEntries::Entry& entry : entries)
            lines << IncompleteEntries::reference(entry.personne) + QLatin1Char(' ')
                    + IncompleteEntries::name(entry.personne) + u8(" : ") + entry.missing.join(QStringLiteral(", "));
        incomplete += entries.size();
    }

    if (incomplete == 0) {
        out() << u8("Aucune mention obligatoire ne manque.\n");
        return Ok;
    }
    for (const QString& line : qAsConst(lines))
        out() << line << u8("\n");
    out().flush();
    err() << incomplete << (incomplete > 1 ? u8(" fiches incomplètes") : u8(" fiche incomplète"))
          << u8(" : des mentions obligatoires manquent au registre.\n");
    err().flush();
    return Incomplete;
}

} // namespace CheckCommand
