#include "exportcommand.h"

#include "admincommand.h"
#include "csvformat.h"
#ifdef LEDGORA_HEADLESS
#include "headlessdocument.h"
#endif
#include "outputfile.h"
#include "printsetup.h"
#include "registercsv.h"
#include "registerdocument.h"
#include "registerstore.h"
#include "seal.h"
#include "xlsxexport.h"

#include <QRegularExpression>
#include <QTextStream>

namespace ExportCommand {

using namespace Admin;

namespace {

struct Options
{
    QString file;
    int societeId = 0;
    RegisterKind kind = RegisterKind::Salaries;
    PrintPeriod period;
    QString pdf;
    QString html;
    QString csv;
    QString xlsx;
};

int usage(const QString& reason)
{
    err() << u8("Erreur : ") << reason << u8("\n")
          << u8("Usage : ledgora-admin [--installation FICHIER.ini] export FICHIER --company ID\n"
                "          --register employees|interns [--month AAAA-MM | --year AAAA]\n"
                "          (--pdf SORTIE.pdf | --html SORTIE.html | --csv SORTIE.csv | --xlsx SORTIE.xlsx,\n"
                "           un ou plusieurs)\n");
    err().flush();
    return Usage;
}

// A year the print tab could offer: four digits.
bool parseYear(const QString& text, int* year)
{
    if (!QRegularExpression(QStringLiteral("^\\d{4}$")).match(text).hasMatch())
        return false;
    *year = text.toInt();
    return *year >= 1900;
}

// Returns an empty text when the arguments hold together, else the reason.
QString parse(const QStringList& args, Options* options)
{
    if (args.isEmpty())
        return u8("fichier de registre manquant");
    options->file = args.first();
    bool haveRegister = false;
    bool havePeriod = false;
    for (int i = 1; i < args.size(); i += 2) {
        const QString name = args.at(i);
        if (i + 1 >= args.size())
            return u8("valeur manquante après ") + name;
        const QString value = args.at(i + 1);
        if (name == QLatin1String("--company")) {
            bool ok = false;
            options->societeId = value.toInt(&ok);
            if (!ok || options->societeId <= 0)
                return u8("identifiant de société invalide : ") + value;
        } else if (name == QLatin1String("--register")) {
            if (value == QLatin1String("employees"))
                options->kind = RegisterKind::Salaries;
            else if (value == QLatin1String("interns"))
                options->kind = RegisterKind::Stagiaires;
            else
                return u8("registre inconnu (employees ou interns attendu) : ") + value;
            haveRegister = true;
        } else if (name == QLatin1String("--month") || name == QLatin1String("--year")) {
            if (havePeriod)
                return u8("une seule période : --month ou --year");
            havePeriod = true;
            int year = 0;
            if (name == QLatin1String("--year")) {
                if (!parseYear(value, &year))
                    return u8("année invalide (AAAA attendu) : ") + value;
                options->period = PrintPeriod::ofYear(year);
                continue;
            }
            const QStringList parts = value.split(QLatin1Char('-'));
            const int month = parts.size() == 2 && parts.at(1).size() == 2 ? parts.at(1).toInt() : 0;
            if (parts.size() != 2 || !parseYear(parts.at(0), &year) || month < 1 || month > 12)
                return u8("mois invalide (AAAA-MM attendu) : ") + value;
            options->period = PrintPeriod::ofMonth(year, month);
        } else if (name == QLatin1String("--pdf")) {
            options->pdf = value;
        } else if (name == QLatin1String("--html")) {
            options->html = value;
        } else if (name == QLatin1String("--csv")) {
            options->csv = value;
        } else if (name == QLatin1String("--xlsx")) {
            options->xlsx = value;
        } else {
            return u8("option inconnue : ") + name;
        }
    }
    if (options->societeId == 0)
        return u8("--company manquant");
    if (!haveRegister)
        return u8("--register manquant");
    if (options->pdf.isEmpty() && options->html.isEmpty() && options->csv.isEmpty() && options->xlsx.isEmpty())
        return u8("--pdf ou --html manquant (ou --csv, --xlsx pour un tableau)");
    return QString();
}

// The register's company and content, read in one snapshot. False when a
// read failed; `societe` is left empty when no company has that id.
bool readDocument(RegisterStore* db, const Options& options, FieldMap* societe, RegisterContent* content)
{
    return db->readSnapshot([&] {
        *societe = db->references().getSociete(options.societeId);
        if (!db->lastError().isEmpty())
            return false;
        QString error;
        return societe->isEmpty() || readRegister(db, options.societeId, options.kind, options.period, content, &error);
    });
}

// The journal records the export once written.
int recordExport(const Options& options, int pages)
{
    QStringList outputs;
    for (const QString& file : {options.pdf, options.html, options.csv, options.xlsx}) {
        if (!file.isEmpty())
            outputs << file;
    }
    QString what = registerText(options.kind, options.period) + QStringLiteral(", ") + outputs.join(u8(" et "));
    if (pages > 0)
        what += QStringLiteral(", %1 page(s)").arg(pages);
    RegisterStore* db = RegisterStore::getInstance();
    if (!db->journal({Journal::Kind::RegistreExporte, what, options.societeId}))
        return fail(OutputFailed, u8("export écrit mais non inscrit au journal : ") + db->lastError());
    return Ok;
}

// Every output is made before the first is written: a failure leaves no
// file of this run behind.
int writeOutputs(const Options& options, const QString& html, const FieldMapList& rows)
{
    // The register as a spreadsheet: one row per entry and per day of changes.
    const auto kind
        = options.kind == RegisterKind::Salaries ? RegisterCsv::Kind::Employees : RegisterCsv::Kind::Interns;
    QByteArray csv;
    if (!options.csv.isEmpty())
        csv = Csv::write(RegisterCsv::table(kind, rows));
    QByteArray xlsx;
    if (!options.xlsx.isEmpty()) {
        const XlsxExport::Sheet sheet{options.kind == RegisterKind::Salaries ? u8("Salariés") : u8("Stagiaires"),
                                      RegisterCsv::table(kind, rows), RegisterCsv::dateColumns(kind)};
        QString error;
        if (!XlsxExport::build(sheet, &xlsx, &error))
            return fail(OutputFailed, u8("impossible d'écrire ") + options.xlsx + u8(" : ") + error);
    }
    QByteArray pdf;
    int pages = 0;
    if (!options.pdf.isEmpty()) {
#ifdef LEDGORA_HEADLESS
        HeadlessDocument document;
        QString error;
        if (!document.load(html, &error))
            return fail(OutputFailed, u8("rendu impossible : ") + error);
        pages = document.pageCount();
        pdf = document.pdfData();
        if (pdf.isEmpty())
            return fail(OutputFailed, u8("le moteur web n'a pas pu produire le PDF"));
#else
        return fail(OutputFailed, u8("ce ledgora-admin a été construit sans le moteur web : pas de --pdf"));
#endif
    }
    QString error;
    if (!options.html.isEmpty()) {
        // Standing alone, the document carries its pagination script.
        if (!OutputFile::writeWhole(options.html, withInlineScript(html).toUtf8(), OutputFile::Kind::Html, &error))
            return fail(OutputFailed, u8("impossible d'écrire ") + options.html + u8(" : ") + error);
        out() << u8("HTML écrit : ") << options.html << u8("\n");
    }
    if (!options.pdf.isEmpty()) {
        if (!OutputFile::writeWhole(options.pdf, pdf, OutputFile::Kind::Pdf, &error))
            return fail(OutputFailed, u8("impossible d'écrire ") + options.pdf + u8(" : ") + error);
        out() << u8("PDF écrit : ") << options.pdf << u8(" (") << pages << u8(" pages)\n");
    }
    if (!options.csv.isEmpty()) {
        if (!OutputFile::writeWhole(options.csv, csv, OutputFile::Kind::Csv, &error))
            return fail(OutputFailed, u8("impossible d'écrire ") + options.csv + u8(" : ") + error);
        out() << u8("CSV écrit : ") << options.csv << u8("\n");
    }
    if (!options.xlsx.isEmpty()) {
        if (!OutputFile::writeWhole(options.xlsx, xlsx, OutputFile::Kind::Xlsx, &error))
            return fail(OutputFailed, u8("impossible d'écrire ") + options.xlsx + u8(" : ") + error);
        out() << u8("Classeur écrit : ") << options.xlsx << u8("\n");
    }
    return recordExport(options, pages);
}

} // namespace

int run(const QStringList& args)
{
    Options options;
    const QString problem = parse(args, &options);
    if (!problem.isEmpty())
        return usage(problem);
    // Never over what is not an earlier output of the same kind (the register,
    // its journal or backups, the installation file, a device...), nor twice
    // in one file: refused as a bad argument. Then a place that cannot be written.
    const QStringList outputs{options.pdf, options.html, options.csv, options.xlsx};
    const OutputFile::Kind kinds[]
        = {OutputFile::Kind::Pdf, OutputFile::Kind::Html, OutputFile::Kind::Csv, OutputFile::Kind::Xlsx};
    for (int i = 0; i < outputs.size(); ++i) {
        if (outputs.at(i).isEmpty())
            continue;
        QStringList others = outputs;
        others.removeAt(i);
        if (const QString refused = OutputFile::clash(outputs.at(i), options.file, kinds[i], others);
            !refused.isEmpty())
            return fail(Usage, u8("sortie refusée : ") + outputs.at(i) + u8(" : ") + refused);
        if (const QString why = OutputFile::problem(outputs.at(i), options.file, kinds[i], others); !why.isEmpty())
            return fail(OutputFailed, u8("impossible d'écrire ") + outputs.at(i) + u8(" : ") + why);
    }
    if (const int opened = openRegister(options.file); opened != Ok)
        return opened;
    RegisterStore* db = RegisterStore::getInstance();
    FieldMap societe;
    RegisterContent content;
    if (!readDocument(db, options, &societe, &content))
        return fail(Unreadable, u8("le registre n'a pas pu être lu, aucun fichier n'a été écrit : ") + db->lastError());
    if (societe.isEmpty())
        return fail(UnknownSociete, u8("aucune société n'a l'identifiant ") + QString::number(options.societeId));

    PrintHeader header;
    header.societeName = societe.value(QStringLiteral("nom"));
    header.period = options.period;
    header.premiereEmbauche = content.premiereEmbauche;
    header.establishment = content.establishment;
    header.seal = content.seal;
    return writeOutputs(options, buildRegisterHtml(options.kind, header, content.rows), content.rows);
}

} // namespace ExportCommand
