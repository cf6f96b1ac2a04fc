// Cost of a DSN import on a large register: the preview of a generated
// 5 000-person monthly declaration against a 10 000-entry company, and the
// writing of all its proposals, each against the company's list read (the
// registered list with its history) measured in the same run.
//
// Then the previews of large files, each run in a process of its own so
// that its peak memory is its own: a DSN deposit of 10 MB and of 100 MB
// (people with their pay and contribution blocks, as payrolls write them)
// and a staff spreadsheet of one million rows, each read and compared with
// an empty company (every contract a new entry, the most proposals). Peak memory is given against the file's
// size, above that of the same process reading nothing; time as the ratio of
// the 100 MB reading to ten times the 10 MB one (1 for a linear reader).
//
//   build/bench/bench_import [--readers-only]
//
// The register is made by `ledgora-admin demo` (12 500 people, 10 000 of
// them in the first company). Half the declaration's people are entries of
// that company, taken from the register with their contract, a fifth of
// them with another job title and a tenth ended; the other half are new.

#include "benchmode.h"
#include "csvimport.h"
#include "dsnmapping.h"
#include "dsnreader.h"
#include "importpreview.h"
#include "registerstore.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// A quick run (benchmode.h): 300 entries, 100 people, one run each.
const int demoEntries = BenchMode::size(12500, 300);
// The declaration's size: up to half of it is read from the register in generateDsn and the rest
// is filled with new people, so the total is always this number.
const int persons = BenchMode::size(5000, 100);
// The preview is repeated `runs` times, but imports only `importRuns` times, because each import
// first needs a fresh copy of the register.
const int runs = BenchMode::size(5, 1);
const int importRuns = BenchMode::size(3, 1);

// Only `work` is timed; `before` runs outside the timer. The result is the median: for 5 runs the
// times are sorted and index 2 is returned. For an even count, index count/2 is the upper of the
// two middle values. A count of zero would read an empty vector.
double medianMs(int count, const std::function<void()>& work, const std::function<void()>& before = {})
{
    QVector<double> times;
    for (int i = 0; i < count; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(count / 2);
}

// Turns a stored "YYYY-MM-DD" date into the declaration's day-month-year form, e.g. "1990-03-14" →
// "14031990"; any value that does not split into three parts gets the fixed date instead.
QString dsnDate(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('-'));
    return parts.size() == 3 ? parts.at(2) + parts.at(1) + parts.at(0) : QStringLiteral("01012020");
}

// Nature, scheme and reason for recourse of a contract type.
QStringList codesOf(const QString& type)
{
    // Exact matches are tested in order, with a prefix match for the temporary types. Anything
    // else, "C.D.I" included, falls to the last line. Every branch returns three strings because
    // `individual` reads indexes 0 to 2.
    if (type == QLatin1String("C.D.D"))
        return {"02", "99", "02"};
    if (type == QLatin1String("APPRENTI"))
        return {"02", "64", ""};
    if (type == QLatin1String("CONTRAT PRO."))
        return {"02", "61", ""};
    if (type == QLatin1String("STAGIAIRE"))
        return {"29", "99", ""};
    if (type.startsWith(QLatin1String("TEMPORAIRE")))
        return {"03", "99", "02"};
    if (type == QLatin1String("CONTRAT SAISONNIER"))
        return {"02", "99", "03"};
    if (type == QLatin1String("CONTRAT D'INSERTION"))
        return {"02", "41", ""};
    return {"01", "99", ""};
}

// Each pair becomes one line "id.rubrique,'value'", e.g. ("S21.G00.30", "001", x) gives
// S21.G00.30.001,'x'; the value is written as it is, between single quotes.
void block(QStringList* lines, const char* id, const QList<QPair<const char*, QString>>& fields)
{
    for (const auto& [rubrique, value] : fields)
        *lines << QStringLiteral("%1.%2,'%3'").arg(QLatin1String(id), QLatin1String(rubrique), value);
}

// Writes one person: an identity block, a contract block whose codes come from `codesOf`, and an
// end block only when `end` is not empty. A cadre flag of "1" gives "01", anything else "04". A
// part-time flag of "1" gives "20", anything else "10".
void individual(QStringList* lines, const QString& nir, const QString& nom, const QString& prenom, const QString& birth,
                const QString& start, const QString& poste, const QString& type, const QString& cadre,
                const QString& partTime, const QString& end)
{
    block(lines, "S21.G00.30",
          {{"001", nir}, {"002", nom}, {"004", prenom}, {"006", birth}, {"013", QStringLiteral("01")}});
    const QStringList codes = codesOf(type);
    block(lines, "S21.G00.40",
          {{"001", start},
           {"003", cadre == QLatin1String("1") ? QStringLiteral("01") : QStringLiteral("04")},
           {"006", poste},
           {"007", codes.at(0)},
           {"008", codes.at(1)},
           {"014", partTime == QLatin1String("1") ? QStringLiteral("20") : QStringLiteral("10")},
           {"021", codes.at(2)}});
    if (!end.isEmpty())
        block(lines, "S21.G00.62", {{"001", end}, {"002", QStringLiteral("031")}});
}

// The declaration: half of it the company's own entries, half new people.
QByteArray generateDsn(int societe)
{
    QStringList lines;
    // The envoi, declaration, company and establishment blocks come before any person. The two
    // identifiers here reappear joined as the key given to `apply` in main.
    block(&lines, "S10.G00.00", {{"001", QStringLiteral("Banc d'essai")}, {"006", QStringLiteral("P25V01")}});
    block(&lines, "S20.G00.05", {{"001", QStringLiteral("01")}, {"005", QStringLiteral("01012025")}});
    block(&lines, "S21.G00.06", {{"001", QStringLiteral("123456789")}});
    block(&lines, "S21.G00.11", {{"001", QStringLiteral("00012")}});
    QSqlQuery known;
    known.setForwardOnly(true);
    // Only registered (non-draft) entries with a 15-character number are taken, in id order, at
    // most persons/2 of them, so the result is the same from run to run.
    known.prepare(QStringLiteral("SELECT numero_ss, nom, prenom, date_naissance, date_entree, poste, type_contrat,"
                                 " cadre, temps_partiel FROM personnes WHERE societe_id = ? AND brouillon = 0"
                                 " AND length(numero_ss) = 15 ORDER BY id LIMIT ?"));
    known.addBindValue(societe);
    known.addBindValue(persons / 2);
    if (!known.exec())
        qFatal("register not read");
    int taken = 0;
    while (known.next()) {
        // Every fifth entry taken (0, 5, 10…) gets another job title, so the preview sees a
        // change.
        const QString poste = taken % 5 == 0 ? QStringLiteral("Responsable de secteur") : known.value(5).toString();
        // Every tenth entry (3, 13, 23…) gets an end date, which gives the exit proposals.
        const QString end = taken % 10 == 3 ? QStringLiteral("31012025") : QString();
        // Only the first 13 characters of the stored 15-character number are written.
        individual(&lines, known.value(0).toString().left(13), known.value(1).toString(), known.value(2).toString(),
                   dsnDate(known.value(3).toString()), dsnDate(known.value(4).toString()), poste,
                   known.value(6).toString(), known.value(7).toString(), known.value(8).toString(), end);
        ++taken;
    }
    // If the register gave fewer than persons/2 entries, more new people fill the gap. Their
    // number is "1" followed by 800000000000 + i on 12 digits, e.g. i = 2500 → "1800000002500".
    for (int i = taken; i < persons; ++i)
        individual(&lines, QStringLiteral("1%1").arg(800000000000LL + i, 12, 10, QLatin1Char('0')),
                   QStringLiteral("NOUVEAU-%1").arg(i), QStringLiteral("Prénom"), QStringLiteral("01011990"),
                   QStringLiteral("01012025"), QStringLiteral("Employé polyvalent"), QStringLiteral("C.D.I"),
                   QStringLiteral("0"), QStringLiteral("0"), QString());
    // The count includes this block's own two lines: 100 lines written so far gives "102".
    block(&lines, "S90.G00.90", {{"001", QString::number(lines.size() + 2)}, {"002", QStringLiteral("1")}});
    // Latin-1, so the accented literals are written as single bytes.
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1();
}

// A deposit of about `megabytes` MB: one envoi, one declaration, people with
// the blocks a payroll writes around their contract.
void writeLargeDsn(const QString& path, int megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // Counts every line written, so the trailer can give the file's total.
    qint64 rubriques = 0;
    const auto line = [&](const QByteArray& text) {
        file.write(text);
        file.write("\n");
        ++rubriques;
    };
    line("S10.G00.00.001,'Banc'");
    line("S10.G00.00.006,'P25V01'");
    line("S20.G00.05.001,'01'");
    line("S20.G00.05.002,'01'");
    line("S20.G00.05.003,'11'");
    line("S20.G00.05.005,'01012025'");
    line("S21.G00.06.001,'123456789'");
    line("S21.G00.11.001,'00012'");
    // File size is checked only between people, so the file ends after the first person that takes
    // it past megabytes × 1 048 576 bytes. It can therefore run a little over the size asked for.
    for (int i = 0; file.size() < qint64(megabytes) << 20; ++i) {
        const QByteArray n = QByteArray::number(i);
        line("S21.G00.30.001,'1" + QByteArray::number(800000000000LL + i) + "'");
        line("S21.G00.30.002,'NOM-" + n + "'");
        line("S21.G00.30.004,'Prenom'");
        line("S21.G00.30.006,'01011990'");
        line("S21.G00.30.008,'12 rue de la Republique'");
        line("S21.G00.30.009,'69002'");
        line("S21.G00.30.010,'LYON'");
        line("S21.G00.30.013,'01'");
        line("S21.G00.40.001,'01012020'");
        line("S21.G00.40.002,'04'");
        line("S21.G00.40.003,'04'");
        line("S21.G00.40.004,'526a'");
        line("S21.G00.40.006,'Employe polyvalent'");
        line("S21.G00.40.007,'01'");
        line("S21.G00.40.008,'99'");
        line("S21.G00.40.009,'C" + n + "'");
        line("S21.G00.40.011,'10'");
        line("S21.G00.40.012,'151.67'");
        line("S21.G00.40.013,'151.67'");
        line("S21.G00.40.014,'10'");
        line("S21.G00.50.001,'31012025'");
        line("S21.G00.50.002,'1850.00'");
        line("S21.G00.50.004,'1440.25'");
        // Three block-51 groups per person, four lines each.
        for (const char* type : {"001", "002", "003"}) {
            line(QByteArray("S21.G00.51.001,'01012025'"));
            line(QByteArray("S21.G00.51.002,'31012025'"));
            line(QByteArray("S21.G00.51.011,'") + type + "'");
            line(QByteArray("S21.G00.51.013,'1850.00'"));
        }
        // Five code groups of seven lines each. Together with the 23 identity, contract and pay
        // lines above, each person takes 70 lines.
        for (const char* code : {"02", "03", "07", "13", "31"}) {
            line(QByteArray("S21.G00.78.001,'") + code + "'");
            line(QByteArray("S21.G00.78.002,'01012025'"));
            line(QByteArray("S21.G00.78.003,'31012025'"));
            line(QByteArray("S21.G00.78.004,'1850.00'"));
            line(QByteArray("S21.G00.81.001,'0") + code + "'");
            line(QByteArray("S21.G00.81.003,'1850.00'"));
            line(QByteArray("S21.G00.81.004,'125.80'"));
        }
    }
    // At this point `rubriques` does not yet include the two trailer lines, hence the + 2.
    line("S90.G00.90.001,'" + QByteArray::number(rubriques + 2) + "'");
    line("S90.G00.90.002,'1'");
    if (!file.flush())
        qFatal("cannot write %s", qPrintable(path));
}

// A spreadsheet of `rows` people in the model's columns.
void writeLargeCsv(const QString& path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The header line comes first, and every row ends in CRLF.
    file.write("Nom;Prénom;Sexe;Date de naissance;N° de sécurité sociale;Emploi;Type de contrat;Temps partiel;Cadre;"
               "Date d'entrée;Date de sortie;Lieu\r\n");
    for (int i = 0; i < rows; ++i)
        file.write("NOM-" + QByteArray::number(i) + ";Prénom;Femme;14/03/1988;2880369"
                   + QByteArray::number(100000 + i % 800000) + ";Vendeuse;CDI;Non;Non;01/09/2023;;Lyon\r\n");
    if (!file.flush())
        qFatal("cannot write %s", qPrintable(path));
}

// In the process of its own: reads the file, prints its peak resident memory
// (kB), the time taken (ms) and the entries read.
int probe(const QString& kind, const QString& path)
{
    // The time covers reading, mapping and comparing, not the start of the process.
    QElapsedTimer timer;
    timer.start();
    int entries = 0;
    // "--probe-idle" matches neither branch: it reads nothing, reports 0 entries and gives the
    // process's baseline peak.
    if (kind == QLatin1String("--probe-dsn")) {
        Dsn::File file;
        Dsn::Error error;
        if (!Dsn::readFile(path, &file, &error))
            qFatal("line %d: %s", error.line, qPrintable(error.reason));
        const ImportEntries read = DsnMapping::entries(file, QStringLiteral("banc.dsn"));
        // Replacing the parsed file with an empty one before the preview is built keeps the parsed
        // file from staying alive next to the proposals.
        file = Dsn::File();
        // An empty company register, so every mapped contract becomes a new entry.
        entries = ImportPreview::build(read, ImportPreview::CompanyRegister()).size();
    } else if (kind == QLatin1String("--probe-csv")) {
        CsvImport::Result result;
        Csv::Error error;
        if (!CsvImport::readFile(path, CsvImport::Context(), &result, &error))
            qFatal("line %d: %s", error.line, qPrintable(error.reason));
        entries = ImportPreview::build(result.entries, ImportPreview::CompanyRegister()).size();
    }
    const qint64 elapsed = timer.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The three figures go to stdout in the order runProbe parses them.
    std::printf("%ld %lld %d\n", usage.ru_maxrss, elapsed, entries);
    return 0;
}

struct Probe
{
    double peakMb = 0;
    double ms = 0;
    int entries = 0;
};

// Runs this same executable with `kind` and `path`; main sends any "--probe-" call to `probe`. The
// wait is limited to one hour, and a failure or nonzero exit stops the run. Peak kB / 1024 gives
// MB, and a missing figure reads as 0.
Probe runProbe(const QString& kind, const QString& path)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {kind, path});
    if (!child.waitForFinished(3600000) || child.exitCode() != 0)
        qFatal("probe %s failed: %s", qPrintable(kind), child.readAllStandardError().constData());
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    return {figures.value(0).toDouble() / 1024, figures.value(1).toDouble(), figures.value(2).toInt()};
}

void readers(const QTemporaryDir& dir)
{
    const Probe idle = runProbe(QStringLiteral("--probe-idle"), QString());
    std::printf("Previews of large files against an empty company (a process each; %.0f MB for the process reading"
                " nothing):\n",
                idle.peakMb);
    QMap<int, Probe> dsn;
    // A quick run compares 1 MB with 10 MB, which is still a factor of ten.
    const int small = BenchMode::size(10, 1);
    const int large = BenchMode::size(100, 10);
    for (const int megabytes : {small, large}) {
        const QString path = dir.filePath(QStringLiteral("depot-%1.dsn").arg(megabytes));
        writeLargeDsn(path, megabytes);
        // The actual size, which may be above the size asked for.
        const double size = QFileInfo(path).size() / 1048576.0;
        const Probe read = runProbe(QStringLiteral("--probe-dsn"), path);
        dsn.insert(megabytes, read);
        // The limit is printed only: 4 × size + 100, e.g. 140 MB for a 10 MB file. Nothing checks
        // it.
        std::printf("  DSN %6.1f MB, %7d proposals: peak %7.1f MB above idle = %.2f x the file (limit 4 x + 100 MB:"
                    " %.0f MB), %8.0f ms\n",
                    size, read.entries, read.peakMb - idle.peakMb, (read.peakMb - idle.peakMb) / size, 4 * size + 100,
                    read.ms);
        QFile::remove(path);
    }
    // E.g. 800 ms for 10 MB and 8 000 ms for 100 MB gives 8000 / (10 × 800) = 1.00.
    std::printf("  DSN time, %d MB against ten times %d MB: %.2f\n", large, small,
                dsn.value(large).ms / (10 * dsn.value(small).ms));
    const QString csv = dir.filePath(QStringLiteral("personnel.csv"));
    writeLargeCsv(csv, BenchMode::size(1000000, 10000));
    const double size = QFileInfo(csv).size() / 1048576.0;
    const Probe read = runProbe(QStringLiteral("--probe-csv"), csv);
    std::printf(
        "  CSV %6.1f MB, %7d proposals: peak %7.1f MB above idle = %.2f x the file (limit 4 x + 100 MB: %.0f MB),"
        " %8.0f ms\n",
        size, read.entries, read.peakMb - idle.peakMb, (read.peakMb - idle.peakMb) / size, 4 * size + 100, read.ms);
    QFile::remove(csv);
}

} // namespace

int main(int argc, char* argv[])
{
    // Probe mode is tested first, so a child process skips the test installation and the
    // demonstration register.
    if (argc == 3 && qstrncmp(argv[1], "--probe-", 8) == 0) {
        QCoreApplication app(argc, argv);
        return probe(QString::fromLatin1(argv[1]), QString::fromLocal8Bit(argv[2]));
    }
    // Measures only the large-file readers, without building a register.
    if (argc == 2 && qstrcmp(argv[1], "--readers-only") == 0) {
        QCoreApplication app(argc, argv);
        QTemporaryDir dir;
        readers(dir);
        return 0;
    }
    QCoreApplication app(argc, argv);
    // Test mode and the test installation must be in place before the tool is run, because the
    // tool is given the installation's ini file in the same folder.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    TestSupport::useTestInstallation(dir.path());
    const QString demo = dir.filePath(QStringLiteral("demo.ldg"));
    {
        QProcess tool;
        tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                   {QStringLiteral("--installation"), dir.filePath(QStringLiteral("ledgora.ini")),
                    QStringLiteral("demo"), demo, QStringLiteral("--entries"), QString::number(demoEntries),
                    QStringLiteral("--account"), QStringLiteral("admin")});
        // The account's password is sent on the tool's standard input; `logIn` uses the same one.
        tool.write("mot de passe du banc\n");
        tool.closeWriteChannel();
        if (!tool.waitForFinished(600000) || tool.exitCode() != 0)
            qFatal("ledgora-admin demo failed: %s", tool.readAllStandardError().constData());
    }
    RegisterStore* db = RegisterStore::getInstance();
    if (!db->openDataFile(demo))
        qFatal("register not opened: %s", qPrintable(db->lastError()));
    // Imports are written under the demonstration's administrator.
    const auto logIn = [db] {
        if (db->accounts().login(QStringLiteral("admin"), QStringLiteral("mot de passe du banc")).isEmpty())
            qFatal("login refused: %s", qPrintable(db->lastError()));
    };
    logIn();
    // The company with the most entries, drafts included here, unlike the query in generateDsn.
    QSqlQuery largest(QStringLiteral("SELECT societe_id, count(*) AS n FROM personnes GROUP BY societe_id"
                                     " ORDER BY n DESC LIMIT 1"));
    if (!largest.next())
        qFatal("empty register");
    const int societe = largest.value(0).toInt();
    const int companyEntries = largest.value(1).toInt();
    // Releases the query before the store runs its own statements.
    largest.finish();
    db->session().setCompanyId(societe);
    const QByteArray declaration = generateDsn(societe);

    int listRows = 0;
    // The baseline: the list read, measured in the same run as the preview and import.
    const double listRead = medianMs(runs, [&] { listRows = db->persons().getPersonnesByBrouillon(0).size(); });

    ImportPreview::Proposals proposals;
    // Each run parses the declaration, loads the company and compares from scratch. Only the last
    // run's proposals are kept for the counts and the import.
    const auto previewOnce = [&] {
        Dsn::File file;
        Dsn::Error error;
        if (!Dsn::read(declaration, &file, &error))
            qFatal("declaration refused, line %d: %s", error.line, qPrintable(error.reason));
        ImportPreview::CompanyRegister company;
        if (!company.load(db, societe))
            qFatal("company not read");
        proposals = ImportPreview::build(DsnMapping::entries(file, QStringLiteral("banc.dsn")), company);
    };
    const double preview = medianMs(runs, previewOnce);
    const ImportPreview::Counts counts = ImportPreview::count(proposals);

    // Each import writes into a fresh copy of the register.
    int copy = 0;
    QString error;
    // The timer covers only `apply`. The second lambda, run untimed before each import, closes the
    // default connection, copies the untouched demonstration file and reopens it. It then logs in
    // again and sets the company, so every import writes onto the same starting register. The
    // map's key is the two identifiers from the declaration's header joined together, mapped to
    // this company.
    const double import = medianMs(
        importRuns,
        [&] {
            if (!ImportPreview::apply(db, societe, proposals, {{QStringLiteral("12345678900012"), societe}},
                                      {QStringLiteral("generee.dsn")}, &error))
                qFatal("import failed: %s", qPrintable(error));
        },
        [&] {
            const QString path = dir.filePath(QStringLiteral("copie%1.ldg").arg(++copy));
            QSqlDatabase::database().close();
            if (!QFile::copy(demo, path) || !db->openDataFile(path))
                qFatal("copy not opened");
            logIn();
            db->session().setCompanyId(societe);
        });
    // Read on the copy left by the last import.
    QSqlQuery drafts(QStringLiteral("SELECT count(*) FROM personnes WHERE brouillon = 1"));
    drafts.next();

    std::printf("DSN import, %d people, against a company of %d entries (%d list rows with history):\n", persons,
                companyEntries, listRows);
    std::printf("  proposals: %d new drafts, %d changes, %d exit dates\n", counts.newEntries, counts.changes,
                counts.exits);
    std::printf("  company list read (baseline)   %8.1f ms\n", listRead);
    std::printf("  preview (read, map, compare)   %8.1f ms  (%.2f x the list read)\n", preview, preview / listRead);
    std::printf("  import of every proposal       %8.1f ms  (%.2f x the list read; %d drafts after it)\n", import,
                import / listRead, drafts.value(0).toInt());
    // The large-file previews run last, in the same temporary folder.
    readers(dir);
    return 0;
}
