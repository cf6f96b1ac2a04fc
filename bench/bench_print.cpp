// The PDF of a 1,000-entry register of employees: time to build the
// document, time to render and write the PDF, pages; then the same document
// printed by headless Chromium when it is installed, as the time to beat.
//
//   build/bench/bench_print [entries]
//
// Run offscreen (QT_QPA_PLATFORM=offscreen), and as root with
// QTWEBENGINE_DISABLE_SANDBOX=1. A quick run (benchmode.h): 50 entries, three
// builds, no Chromium.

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

// A third of the entries changed twice, on two days.
bool fillRegister(RegisterStore* db, int entries)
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
    for (int i = 1; i <= entries; ++i) {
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

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int entries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : BenchMode::size(1000, 50);

    QTemporaryDir dir;
    QStandardPaths::setTestModeEnabled(true);
    TestSupport::useTestInstallation(dir.path());
    RegisterStore* db = RegisterStore::getInstance();
    if (!TestSupport::createAndOpenRegister(dir.filePath(QStringLiteral("bench.ldg"))))
        return 1;
    db->session().setCompanyId(
        db->references().insertSociete({{QStringLiteral("nom"), QStringLiteral("Grande entreprise")}}));
    if (!fillRegister(db, entries))
        return 1;

    PrintHeader header;
    header.societeName = QStringLiteral("Grande entreprise");
    QElapsedTimer timer;
    QString html;
    // The document as the export reads it: every read in one snapshot,
    // against the same reads made one by one (the baseline), interleaved.
    // CPU time of this thread: other programs on the machine do not count.
    const int builds = BenchMode::size(31, 3);
    QVector<qint64> snapshotNs;
    QVector<qint64> separateNs;
    for (int i = 0; i < builds; ++i) {
        qint64 start = cpuNs();
        PrintHeader separate = header;
        separate.premiereEmbauche = premiereEmbauche(db, db->session().companyId(), RegisterKind::Salaries);
        const QString plain = buildRegisterHtml(
            RegisterKind::Salaries, separate,
            registerRows(db, db->session().companyId(), RegisterKind::Salaries, PrintPeriod::all()));
        separateNs << cpuNs() - start;

        start = cpuNs();
        RegisterContent content;
        QString error;
        if (!readRegister(db, db->session().companyId(), RegisterKind::Salaries, PrintPeriod::all(), &content,
                          &error)) {
            out() << "lecture impossible : " << error << "\n";
            return 1;
        }
        PrintHeader snapshot = header;
        snapshot.premiereEmbauche = content.premiereEmbauche;
        html = buildRegisterHtml(RegisterKind::Salaries, snapshot, content.rows);
        snapshotNs << cpuNs() - start;
        if (html != plain) {
            out() << "the two reads differ\n";
            return 1;
        }
    }
    std::sort(snapshotNs.begin(), snapshotNs.end());
    std::sort(separateNs.begin(), separateNs.end());
    const double snapshotMs = snapshotNs.at(builds / 2) / 1e6;
    const double separateMs = separateNs.at(builds / 2) / 1e6;

    // First render: the web engine starts, as in a fresh ledgora-admin export.
    qint64 renderMs[2] = {0, 0};
    qint64 loadMs[2] = {0, 0};
    int pages = 0;
    int pdfPageCount = 0;
    for (int round = 0; round < 2; ++round) {
        const QString pdf = dir.filePath(QStringLiteral("ledgora%1.pdf").arg(round));
        timer.restart();
        HeadlessDocument document;
        QString error;
        const bool loaded = document.load(html, &error);
        loadMs[round] = timer.elapsed();
        if (!loaded || !document.printToPdf(pdf)) {
            out() << "rendu impossible : " << error << "\n";
            return 1;
        }
        renderMs[round] = timer.elapsed();
        pages = document.pageCount();
        pdfPageCount = pdfPages(pdf);
    }

    out() << "entries: " << entries << " (+" << entries / 3 * 2 << " history pairs), document "
          << html.toUtf8().size() / 1024 << " KiB\n";
    out() << "build HTML (query + document), CPU median of " << builds << ": reads one by one " << separateMs
          << " ms, in one snapshot " << snapshotMs << " ms, ratio " << QString::number(snapshotMs / separateMs, 'f', 2)
          << " (target <= 1.1)\n";
    out() << "render + PDF, web engine starting: " << renderMs[0] << " ms (load and pagination " << loadMs[0]
          << " ms)\n";
    out() << "render + PDF, web engine running:  " << renderMs[1] << " ms (load and pagination " << loadMs[1]
          << " ms)\n";
    out() << "pages: " << pages << " (PDF: " << pdfPageCount << ")\n";

    if (pages < 1 || pdfPageCount < 1) {
        out() << "no page printed\n";
        return 1;
    }
    if (BenchMode::quick())
        return 0;
    int chromiumPages = 0;
    const qint64 chromiumMs = chromiumPdf(html, dir.path(), &chromiumPages);
    if (chromiumMs < 0) {
        out() << "chromium: not installed, comparison skipped\n";
        return 0;
    }
    out() << "chromium --headless --print-to-pdf: " << chromiumMs << " ms, pages: " << chromiumPages << "\n";
    out() << "ratio Ledgora / Chromium: starting " << QString::number(double(renderMs[0]) / chromiumMs, 'f', 2)
          << ", running " << QString::number(double(renderMs[1]) / chromiumMs, 'f', 2) << " (target <= 0.5)\n";
    return 0;
}
