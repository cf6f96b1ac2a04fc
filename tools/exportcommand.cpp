#include "exportcommand.h"

#include "admincommand.h"
#include "headlessdocument.h"
#include "mydatabase.h"
#include "printsetup.h"
#include "registerdocument.h"
#include "seal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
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
};

int usage(const QString& reason)
{
    err() << u8("Erreur : ") << reason << u8("\n")
          << u8("Usage : ledgora-admin [--installation FICHIER.ini] export FICHIER --company ID\n"
                "          --register employees|interns [--month AAAA-MM | --year AAAA]\n"
                "          (--pdf SORTIE.pdf | --html SORTIE.html | les deux)\n");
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
        } else {
            return u8("option inconnue : ") + name;
        }
    }
    if (options->societeId == 0)
        return u8("--company manquant");
    if (!haveRegister)
        return u8("--register manquant");
    if (options->pdf.isEmpty() && options->html.isEmpty())
        return u8("--pdf ou --html manquant");
    return QString();
}

// A file can be written there: its folder exists and it is not a folder.
QString outputProblem(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return u8("c'est un dossier");
    if (!info.absoluteDir().exists())
        return u8("le dossier n'existe pas");
    return QString();
}

// The journal records the export once written.
int recordExport(const Options& options, int pages)
{
    QStringList outputs;
    for (const QString& file : {options.pdf, options.html}) {
        if (!file.isEmpty())
            outputs << file;
    }
    QString what = registerText(options.kind, options.period) + QStringLiteral(", ") + outputs.join(u8(" et "));
    if (pages > 0)
        what += QStringLiteral(", %1 page(s)").arg(pages);
    myDatabase* db = myDatabase::getInstance();
    if (!db->journal({Journal::Kind::RegistreExporte, what, options.societeId}))
        return fail(OutputFailed, u8("export écrit mais non inscrit au journal : ") + db->lastError());
    return Ok;
}

int writeOutputs(const Options& options, const QString& html)
{
    if (!options.html.isEmpty()) {
        QSaveFile file(options.html);
        // Standing alone, the document carries its pagination script.
        const QByteArray bytes = withInlineScript(html).toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return fail(OutputFailed, u8("impossible d'écrire ") + options.html + u8(" : ") + file.errorString());
        out() << u8("HTML écrit : ") << options.html << u8("\n");
    }
    if (options.pdf.isEmpty())
        return recordExport(options, 0);
    HeadlessDocument document;
    QString error;
    if (!document.load(html, &error))
        return fail(OutputFailed, u8("rendu impossible : ") + error);
    const int pages = document.pageCount();
    if (!document.printToPdf(options.pdf))
        return fail(OutputFailed, u8("impossible d'écrire le PDF ") + options.pdf);
    out() << u8("PDF écrit : ") << options.pdf << u8(" (") << pages << u8(" pages)\n");
    return recordExport(options, pages);
}

} // namespace

int run(const QStringList& args)
{
    Options options;
    const QString problem = parse(args, &options);
    if (!problem.isEmpty())
        return usage(problem);
    for (const QString& out : {options.pdf, options.html}) {
        const QString why = out.isEmpty() ? QString() : outputProblem(out);
        if (!why.isEmpty())
            return fail(OutputFailed, u8("impossible d'écrire ") + out + u8(" : ") + why);
    }
    if (const int opened = openRegister(options.file); opened != Ok)
        return opened;
    myDatabase* db = myDatabase::getInstance();
    const FieldMap societe = db->getSociete(options.societeId);
    if (societe.isEmpty())
        return fail(UnknownSociete, u8("aucune société n'a l'identifiant ") + QString::number(options.societeId));

    PrintHeader header;
    header.societeName = societe.value(QStringLiteral("nom"));
    header.period = options.period;
    header.premiereEmbauche = premiereEmbauche(db, options.societeId, options.kind);
    header.seal = Seal::currentFingerprint().footerText();
    const QString html
        = buildRegisterHtml(options.kind, header, registerRows(db, options.societeId, options.kind, options.period));
    return writeOutputs(options, html);
}

} // namespace ExportCommand
