// The PDF of registers of employees of 1,000 and 10,000 entries: time to
// build the document, time to lay it out and write the PDF, pages; against the
// same pages printed by headless Chromium when it is installed, else by the
// web engine from the finished pages (the document as print.js left it,
// without the script), as the time to beat.
//
//   build/bench/bench_print [entries...]
//
// Run offscreen (QT_QPA_PLATFORM=offscreen), and as root with
// QTWEBENGINE_DISABLE_SANDBOX=1. A quick run (benchmode.h): 50 entries, three
// builds, one render of each kind.

#include "benchmode.h"
#include "headlessdocument.h"
#include "printsetup.h"
#include "registerdocument.h"
#include "registerstore.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVector>

#include <algorithm>

#include <time.h>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Entries `first` to `last`, a third of them changed twice, on two days.
bool fillRegister(RegisterStore* db, int first, int last)
{
    QSqlQuery begin;
    if (!begin.exec(QStringLiteral("BEGIN")))
        return false;
    QSqlQuery person;
    person.prepare(QStringLiteral(
        "INSERT INTO personnes (id, societe_id, num_ordre, type_contrat, nom, prenom, sexe, poste, service,"
        " numero_ss, nationalite, date_naissance, date_entree, brouillon, updated)"
        " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,0,?)"));
    QSqlQuery history;
    history.prepare(
        QStringLiteral("INSERT INTO personnes_updates (personne_id, field_name, field_value, date) VALUES (?,?,?,?)"));
    const QStringList types = db->persons().getTypesContrat();
    for (int i = first; i <= last; ++i) {
        const bool changed = i % 3 == 0;
        QString type = types.at(i % types.size());
        if (type == QLatin1String("STAGIAIRE"))
            type = QStringLiteral("C.D.I");
        for (const QVariant& value : QVariantList{
                 i, db->session().companyId(), i, type, QStringLiteral("NOM-%1 DE LA FONTAINE").arg(i),
                 QStringLiteral("Marie-Hélène"), i % 2 ? QStringLiteral("Femme") : QStringLiteral("Homme"),
                 QStringLiteral("Préparateur de commandes %1").arg(i % 40), QStringLiteral("SERVICE %1").arg(i % 12),
                 QStringLiteral("2 85 07 75 123 456 %1").arg(i % 97), QStringLiteral("Française"),
                 QStringLiteral("1985-07-14"), QDate(2010, 1, 1).addDays(i * 3).toString(Qt::ISODate), changed ? 1 : 0})
            person.addBindValue(value);
        if (!person.exec())
            return false;
        for (int change = 0; changed && change < 2; ++change) {
            for (const QVariant& value :
                 QVariantList{i, change ? QStringLiteral("poste") : QStringLiteral("nom"),
                              QStringLiteral("Ancienne valeur %1").arg(change),
                              QStringLiteral("202%1-0%2-10 10:00:00").arg(change).arg(1 + change)})
                history.addBindValue(value);
            if (!history.exec())
                return false;
        }
    }
    return QSqlQuery().exec(QStringLiteral("COMMIT"));
}

qint64 cpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int pdfPages(const QString& path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(60000))
        return -1;
    const auto match
        = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Headless Chromium prints the same document, its script written inside.
// Returns the milliseconds taken, or -1 when Chromium is not there.
qint64 chromiumPdf(const QString& html, const QString& folder, int* pages)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        return -1;
    const QString page = folder + QStringLiteral("/chromium.html");
    const QString pdf = folder + QStringLiteral("/chromium.pdf");
    QFile::remove(pdf);
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly) || file.write(withInlineScript(html).toUtf8()) < 0)
        return -1;
    file.close();
    QStringList args{QStringLiteral("--headless"),
                     QStringLiteral("--disable-gpu"),
                     QStringLiteral("--no-pdf-header-footer"),
                     QStringLiteral("--user-data-dir=") + folder + "/profile",
                     QStringLiteral("--print-to-pdf=") + pdf,
                     QUrl::fromLocalFile(page).toString()};
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        args.prepend(QStringLiteral("--no-sandbox"));
#endif
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(chromium, args);
    if (!process.waitForFinished(300000) || !QFile::exists(pdf))
        return -1;
    const qint64 elapsed = timer.elapsed();
    *pages = pdfPages(pdf);
    return elapsed;
}

// The finished pages of the loaded document as a page of their own: the
// script and the page-count placeholders already spent.
const QString finishedPagesScript = QStringLiteral(R"(
(function () {
    var copy = document.documentElement.cloneNode(true);
    Array.prototype.forEach.call(copy.querySelectorAll('script'), function (script) {
        script.parentNode.removeChild(script);
    });
    return copy.outerHTML;
})()
)");

struct Render
{
    qint64 totalMs = -1;
    qint64 loadMs = -1; // loading, with the pagination when the script runs
    int pages = 0;
    int pdfPages = 0;
    QString finishedPages; // with `keepPages`
};

// `html` loaded in a new page of the web engine and printed to `pdf`.
bool render(const QString& html, const QString& pdf, Render* result, bool keepPages = false)
{
    QElapsedTimer timer;
    timer.start();
    HeadlessDocument document;
    QString error;
    const bool loaded = document.load(html, &error);
    result->loadMs = timer.elapsed();
    if (!loaded || !document.printToPdf(pdf, &error)) {
        out() << "rendu impossible : " << error << "\n";
        return false;
    }
    result->totalMs = timer.elapsed();
    result->pages = document.pageCount();
    result->pdfPages = pdfPages(pdf);
    if (keepPages)
        result->finishedPages = document.evaluate(finishedPagesScript).toString();
    return true;
}

QString ratio(double value, double baseline)
{
    return QString::number(value / baseline, 'f', 2);
}

// The document of the register as the export reads it: every read in one
// snapshot, against the same reads made one by one (the baseline),
// interleaved. CPU time of this thread: other programs on the machine do not
// count. Empty when a read failed or the two reads differ.
QString buildDocument(RegisterStore* db, const PrintHeader& header, int builds)
{
    QString html;
    QVector<qint64> snapshotNs;
    QVector<qint64> separateNs;
    const int societe = db->session().companyId();
    for (int i = 0; i < builds; ++i) {
        qint64 start = cpuNs();
        PrintHeader separate = header;
        separate.premiereEmbauche = premiereEmbauche(db, societe, RegisterKind::Salaries);
        const QString plain = buildRegisterHtml(RegisterKind::Salaries, separate,
                                                registerRows(db, societe, RegisterKind::Salaries, PrintPeriod::all()));
        separateNs << cpuNs() - start;

        start = cpuNs();
        RegisterContent content;
        QString error;
        if (!readRegister(db, societe, RegisterKind::Salaries, PrintPeriod::all(), &content, &error)) {
            out() << "lecture impossible : " << error << "\n";
            return QString();
        }
        PrintHeader snapshot = header;
        snapshot.premiereEmbauche = content.premiereEmbauche;
        html = buildRegisterHtml(RegisterKind::Salaries, snapshot, content.rows);
        snapshotNs << cpuNs() - start;
        if (html != plain) {
            out() << "the two reads differ\n";
            return QString();
        }
    }
    std::sort(snapshotNs.begin(), snapshotNs.end());
    std::sort(separateNs.begin(), separateNs.end());
    const double snapshotMs = snapshotNs.at(builds / 2) / 1e6;
    const double separateMs = separateNs.at(builds / 2) / 1e6;
    out() << "build HTML (query + document), CPU median of " << builds << ": reads one by one " << separateMs
          << " ms, in one snapshot " << snapshotMs << " ms, ratio " << ratio(snapshotMs, separateMs)
          << " (target <= 1.1)\n";
    return html;
}

// The register's PDF, ours against the baseline, interleaved; the faster of
// `runs` of each. False when a render failed or the pages disagree.
bool comparePdf(const QString& html, const QString& folder, int runs)
{
    Render ours;
    Render finished;
    qint64 oursMs = -1;
    qint64 oursLoadMs = -1;
    qint64 finishedMs = -1;
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    qint64 chromiumMs = -1;
    int chromiumPages = 0;
    for (int run = 0; run < runs; ++run) {
        if (!render(html, folder + QStringLiteral("/ledgora.pdf"), &ours, run == 0))
            return false;
        if (oursMs < 0 || ours.totalMs < oursMs) {
            oursMs = ours.totalMs;
            oursLoadMs = ours.loadMs;
        }
        if (!chromium.isEmpty()) {
            const qint64 ms = chromiumPdf(html, folder, &chromiumPages);
            if (ms >= 0 && (chromiumMs < 0 || ms < chromiumMs))
                chromiumMs = ms;
            continue;
        }
        if (run == 0 && ours.finishedPages.isEmpty()) {
            out() << "no finished pages\n";
            return false;
        }
        const QString finishedHtml = run == 0 ? ours.finishedPages : finished.finishedPages;
        if (!render(finishedHtml, folder + QStringLiteral("/finished.pdf"), &finished))
            return false;
        finished.finishedPages = finishedHtml;
        if (finishedMs < 0 || finished.totalMs < finishedMs)
            finishedMs = finished.totalMs;
    }
    out() << "Ledgora: layout and PDF " << oursMs << " ms (load and pagination " << oursLoadMs << " ms), pages "
          << ours.pages << " (PDF: " << ours.pdfPages << ")\n";
    if (ours.pages < 1 || ours.pdfPages != ours.pages) {
        out() << "pages differ from the PDF's\n";
        return false;
    }
    if (!chromium.isEmpty()) {
        if (chromiumMs < 0) {
            out() << "chromium: no PDF\n";
            return false;
        }
        out() << "chromium --headless --print-to-pdf: " << chromiumMs << " ms, pages " << chromiumPages << "\n";
        out() << "ratio Ledgora / Chromium: " << ratio(oursMs, chromiumMs) << " (target <= 0.5)\n";
        return true;
    }
    out() << "chromium: not installed; baseline: the web engine printing the finished pages: " << finishedMs
          << " ms, pages " << finished.pdfPages << "\n";
    out() << "ratio Ledgora / finished pages printed: " << ratio(oursMs, finishedMs) << "\n";
    if (finished.pdfPages != ours.pdfPages) {
        out() << "the finished pages print on another number of pages\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = BenchMode::quick() ? QList<int>{50} : QList<int>{1000, 10000};
    std::sort(sizes.begin(), sizes.end());

    QTemporaryDir dir;
    QStandardPaths::setTestModeEnabled(true);
    TestSupport::useTestInstallation(dir.path());
    RegisterStore* db = RegisterStore::getInstance();
    if (!TestSupport::createAndOpenRegister(dir.filePath(QStringLiteral("bench.ldg"))))
        return 1;
    db->session().setCompanyId(
        db->references().insertSociete({{QStringLiteral("nom"), QStringLiteral("Grande entreprise")}}));

    PrintHeader header;
    header.societeName = QStringLiteral("Grande entreprise");
    int filled = 0;
    for (const int entries : sizes) {
        if (entries < 1 || !fillRegister(db, filled + 1, entries))
            return 1;
        filled = entries;
        const QString html = buildDocument(db, header, BenchMode::size(entries >= 10000 ? 5 : 31, 3));
        if (html.isEmpty())
            return 1;
        out() << "entries: " << entries << " (+" << entries / 3 * 2 << " history pairs), document "
              << html.toUtf8().size() / 1024 << " KiB\n";
        if (filled == sizes.first()) {
            // The first render starts the web engine, as a fresh ledgora-admin export does.
            Render first;
            if (!render(html, dir.filePath(QStringLiteral("first.pdf")), &first))
                return 1;
            out() << "layout and PDF, web engine starting: " << first.totalMs << " ms\n";
        }
        if (!comparePdf(html, dir.path(), BenchMode::size(2, 1)))
            return 1;
        out().flush();
    }
    return 0;
}
