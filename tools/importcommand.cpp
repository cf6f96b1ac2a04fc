#include "importcommand.h"

#include "admincommand.h"
#include "csvimport.h"
#include "dsnmapping.h"
#include "dsnreader.h"
#include "importpreview.h"
#include "registerstore.h"

#include <QFileInfo>
#include <QTextStream>

namespace ImportCommand {

using namespace Admin;

namespace {

struct Options
{
    QString file;
    int societeId = 0;
    bool apply = false;
    QStringList inputs;
};

int usage(const QString& command, const QString& reason)
{
    err() << u8("Erreur : ") << reason << u8("\n") << u8("Usage : ledgora-admin [--installation FICHIER.ini] ")
          << command << u8(" FICHIER --company ID [--apply] ")
          << (command == QLatin1String("import-dsn") ? u8("DSN...") : u8("CSV")) << u8("\n");
    err().flush();
    return Usage;
}

QString parse(const QStringList& args, Options* options)
{
    if (args.isEmpty())
        return u8("fichier de registre manquant");
    options->file = args.first();
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args.at(i);
        if (arg == QLatin1String("--apply")) {
            options->apply = true;
        } else if (arg == QLatin1String("--company")) {
            bool ok = false;
            options->societeId = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
            if (!ok || options->societeId <= 0)
                return u8("identifiant de société invalide après --company");
            ++i;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return u8("option inconnue : ") + arg;
        } else {
            options->inputs << arg;
        }
    }
    if (options->societeId == 0)
        return u8("--company manquant");
    if (options->inputs.isEmpty())
        return u8("aucun fichier à importer");
    return QString();
}

int missingInput(const QStringList& inputs)
{
    for (const QString& input : inputs) {
        if (!QFileInfo(input).isFile())
            return fail(Missing, u8("fichier introuvable : ") + input);
    }
    return Ok;
}

// The register opened and the company found, or the exit code.
int openCompany(const Options& options, FieldMap* societe)
{
    if (const int opened = openRegister(options.file); opened != Ok)
        return opened;
    *societe = RegisterStore::getInstance()->references().getSociete(options.societeId);
    if (societe->isEmpty())
        return fail(UnknownSociete, u8("aucune société n'a l'identifiant ") + QString::number(options.societeId));
    return Ok;
}

// Prints the proposals and writes them with --apply.
int preview(const Options& options, const ImportEntries& entries, const QMap<QString, int>& remember)
{
    RegisterStore* db = RegisterStore::getInstance();
    ImportPreview::CompanyRegister company;
    if (!company.load(db, options.societeId))
        return fail(Unreadable, u8("registre illisible : ") + company.lastError());
    const ImportPreview::Proposals proposals = ImportPreview::build(entries, company);
    for (const ImportPreview::Proposal& proposal : proposals)
        out() << ImportPreview::describe(proposal) << u8("\n");
    const ImportPreview::Counts counts = ImportPreview::count(proposals);
    out() << u8("Propositions : %1 nouvelle(s) fiche(s), %2 modification(s), %3 date(s) de sortie\n")
                 .arg(counts.newEntries)
                 .arg(counts.changes)
                 .arg(counts.exits);
    if (!options.apply) {
        out() << u8("Aperçu seulement : rien n'a été écrit. Ajoutez --apply pour importer.\n");
        return Ok;
    }
    // What needs a choice is chosen in the program, line by line, never
    // taken or left by default here.
    if (const int undecided = ImportPreview::undecided(proposals); undecided > 0)
        return fail(Refused,
                    u8("%1 proposition(s) marquée(s) « à décider » : choisissez dans le programme"
                       " (Importer une DSN… ou Importer un tableau) ce qu'il faut en faire. Rien n'a été"
                       " écrit.")
                        .arg(undecided));
    if (proposals.isEmpty() && remember.isEmpty()) {
        out() << u8("Rien à importer : le registre est déjà à jour.\n");
        return Ok;
    }
    QString error;
    QStringList sources;
    for (const QString& input : options.inputs)
        sources << QFileInfo(input).fileName();
    if (!ImportPreview::apply(db, options.societeId, proposals, remember, sources, &error))
        return fail(OutputFailed, u8("l'import n'a pas été enregistré, rien n'a été écrit : ") + error);
    out() << u8("Import enregistré : %1 brouillon(s) créé(s), %2 modification(s), %3 date(s) de sortie.\n")
                 .arg(counts.newEntries)
                 .arg(counts.changes)
                 .arg(counts.exits);
    return Ok;
}

} // namespace

int runDsn(const QStringList& args)
{
    const QString command = QStringLiteral("import-dsn");
    Options options;
    if (const QString problem = parse(args, &options); !problem.isEmpty())
        return usage(command, problem);
    if (const int missing = missingInput(options.inputs); missing != Ok)
        return missing;
    // Every file is read whole before the register is even opened: a
    // malformed one stops everything.
    ImportEntries entries;
    for (const QString& input : qAsConst(options.inputs)) {
        Dsn::File file;
        Dsn::Error error;
        if (!Dsn::readFile(input, &file, &error)) {
            if (error.line == 0)
                return fail(Missing, input + u8(" : ") + error.reason);
            return fail(MalformedInput, u8("%1, ligne %2 : %3").arg(input).arg(error.line).arg(error.reason));
        }
        entries << DsnMapping::entries(file, QFileInfo(input).fileName());
        for (const QString& notice : DsnMapping::notices(file, QFileInfo(input).fileName()))
            err() << notice << u8("\n");
    }
    err().flush();
    FieldMap societe;
    if (const int opened = openCompany(options, &societe); opened != Ok)
        return opened;

    // Each establishment goes to the company it was first imported into; a
    // new one is attached to the company named here, and said so.
    RegisterStore* db = RegisterStore::getInstance();
    QMap<QString, int> companyOfSiret = db->references().getEtablissementsDsn();
    QMap<QString, int> remember;
    for (const QString& siret : ImportPreview::establishments(entries)) {
        const int known = companyOfSiret.value(siret);
        if (known == 0) {
            remember.insert(siret, options.societeId);
            companyOfSiret.insert(siret, options.societeId);
            out() << u8("Établissement %1 : nouveau, rattaché à la société %2 (%3)\n")
                         .arg(siret)
                         .arg(options.societeId)
                         .arg(societe.value(QStringLiteral("nom")));
        } else if (known != options.societeId) {
            out() << u8("Établissement %1 : rattaché à la société %2 (%3), ses contrats sont laissés de côté\n")
                         .arg(siret)
                         .arg(known)
                         .arg(db->references().getSociete(known).value(QStringLiteral("nom")));
        }
    }
    return preview(options, ImportPreview::entriesFor(entries, companyOfSiret, options.societeId), remember);
}

int runCsv(const QStringList& args)
{
    const QString command = QStringLiteral("import-csv");
    Options options;
    if (const QString problem = parse(args, &options); !problem.isEmpty())
        return usage(command, problem);
    if (options.inputs.size() != 1)
        return usage(command, u8("un seul tableau à la fois"));
    if (const int missing = missingInput(options.inputs); missing != Ok)
        return missing;
    const QString input = options.inputs.first();
    // The file as a whole is checked before the register is opened.
    CsvImport::Result result;
    Csv::Error error;
    if (!CsvImport::readFile(input, CsvImport::Context(), &result, &error)) {
        if (error.line == 0 && !QFileInfo(input).isReadable())
            return fail(Missing, input + u8(" : ") + error.reason);
        // A workbook refused as a whole (damaged, no sheet...) has no line.
        if (error.line == 0)
            return fail(MalformedInput, input + u8(" : ") + error.reason);
        return fail(MalformedInput, u8("%1, ligne %2 : %3").arg(input).arg(error.line).arg(error.reason));
    }
    FieldMap societe;
    if (const int opened = openCompany(options, &societe); opened != Ok)
        return opened;

    RegisterStore* db = RegisterStore::getInstance();
    db->references().loadNationalites();
    CsvImport::Context context;
    context.interims = db->references().getInterims(-1);
    context.groupements = db->references().getGroupEmployeurs(-1);
    context.ecoles = db->references().getEcoles(-1);
    for (const FieldMap& nationalite : qAsConst(db->references().nationalites()))
        context.nationalites << nationalite.value(QStringLiteral("label"));
    for (const FieldMap& nationalite : qAsConst(db->references().nationalitesUE()))
        context.permitFree << nationalite.value(QStringLiteral("label"));
    if (!CsvImport::readFile(input, context, &result, &error))
        return fail(MalformedInput, u8("%1, ligne %2 : %3").arg(input).arg(error.line).arg(error.reason));
    if (!result.ignoredColumns.isEmpty())
        err() << u8("Colonnes ignorées : ") << result.ignoredColumns.join(QStringLiteral(", ")) << u8("\n");
    for (const CsvImport::BadRow& bad : qAsConst(result.badRows))
        err() << u8("Ligne %1 non importée : %2\n").arg(bad.line).arg(bad.reason);
    err().flush();
    return preview(options, result.entries, {});
}

} // namespace ImportCommand
