// What the seal costs, as ratios measured in one run:
// - validating a draft with the seal and the account's signature against the
//   same validation without either (goal 1.3 at most), on a register of
//   10 000 entries;
// - verifying a register of 50 000 registered entries and 100 000 history
//   rows against reading its registered list with that history (goal 3 at
//   most).
//
//   build/bench/bench_seal
//
// The large register is generated once and kept under build/bench/data/
// (delete seal-50000.ldg to generate it again). A quick run (benchmode.h)
// makes registers of 300 and 1 000 entries in a temporary folder, one round.

#include "auditregister.h"
#include "benchmode.h"
#include "registerstore.h"
#include "seal.h"
#include "sealcheck.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <time.h>

namespace {

// Measures two costs of the seal in one process and prints each as a ratio against the same work
// without it. A small register is copied into the test installation. After an admin login, drafts
// are inserted outside the clock and validated, in rounds that switch Seal::setSealing off and
// then on. A large register is then opened, and a timed read of its registered list is compared
// with SealCheck::verify. Both registers come from cachedRegister, which generates a file once
// through generate and reuses it while it exists under dataFolder; each failed step ends the
// program with status 1.
const int largeEntries = BenchMode::size(50000, 1000);
const int smallEntries = BenchMode::size(10000, 300);
constexpr int historyPerEntry = 2;

// In a quick run this is a temporary folder removed at exit; otherwise it is data/ next to the
// executable, so generated registers survive between runs. The static folder object is created on
// the first call in both modes, and the returned path always ends with a slash so a file name can
// be appended.
QString dataFolder()
{
    static const QTemporaryDir quickFolder;
    return BenchMode::quick() ? quickFolder.path() + QLatin1Char('/')
                              : QCoreApplication::applicationDirPath() + QStringLiteral("/data/");
}

// CPU time used by the whole process, not wall time, in milliseconds: tv_sec 2 and tv_nsec 500 000
// 000 give 2 500.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Timing
{
    double wallMs;
    double cpuMs;
};

// Median elapsed time and best CPU time of `work` over `runs` runs; `before`
// runs outside the clock.
Timing measure(int runs, const std::function<void()>& work, const std::function<void()>& before = {})
{
    QVector<double> wall;
    QVector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        const double start = processCpuMs();
        work();
        cpu << processCpuMs() - start;
        wall << timer.nsecsElapsed() / 1e6;
    }
    // Sorting picks the middle elapsed time and the lowest CPU time: with 21 runs, wall[10] is the
    // median and cpu[0] the best; with one run both come from that run. runs must be at least 1,
    // since at() needs a non-empty vector.
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall.at(wall.size() / 2), cpu.first()};
}

// Runs a prepared query and prints the driver's error on failure, so generation stops at the first
// failing row.
bool exec(QSqlQuery& query)
{
    if (query.exec())
        return true;
    std::printf("  échec : %s\n", qPrintable(query.lastError().text()));
    return false;
}

// Registered entries of one company, `historyPerEntry` history rows each,
// written at once and sealed as the program seals an older file.
bool generate(RegisterStore* db, const QString& path, int entries)
{
    // The unnamed QSqlQuery objects below all run on Qt's default connection.
    if (!TestSupport::createAndOpenRegister(path))
        return false;
    // Generation only: the file is thrown away if the machine stops.
    QSqlQuery(QStringLiteral("PRAGMA synchronous = OFF"));
    db->session().setCompanyId(db->references().insertSociete({{"nom", "Grande entreprise"}}));
    // A single immediate transaction holds every insert and the sealing, so nothing is committed
    // until COMMIT at the end.
    QSqlQuery(QStringLiteral("BEGIN IMMEDIATE"));
    QSqlQuery person;
    person.prepare(QStringLiteral(
        "INSERT INTO personnes (id, societe_id, num_ordre, type_contrat, poste, service, temps_partiel, cadre,"
        " date_entree, date_sortie, nom, prenom, date_naissance, sexe, nationalite, numero_ss, lieu, commentaire,"
        " brouillon, updated) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'',0,1)"));
    QSqlQuery history;
    history.prepare(
        QStringLiteral("INSERT INTO personnes_updates (personne_id, field_name, field_value, date) VALUES (?,?,?,?)"));
    // Each entry gets id and num_ordre equal to i, and its other fields cycle with i. The contract
    // type is getTypesContrat().at(i % 10), so that list needs at least 10 items. Every third
    // entry (i % 3 == 0) gets an exit date, and the others bind a null string.
    for (int i = 1; i <= entries; ++i) {
        for (const QVariant& value :
             QVariantList{i, db->session().companyId(), i, db->persons().getTypesContrat().at(i % 10),
                          QStringLiteral("Poste %1").arg(i % 40), QStringLiteral("SERVICE %1").arg(i % 12),
                          QString::number(i % 4 == 0), QString::number(i % 7 == 0),
                          QDate(2010, 1, 1).addDays(i % 5000).toString(Qt::ISODate),
                          i % 3 == 0 ? QDate(2020, 1, 1).addDays(i % 1500).toString(Qt::ISODate) : QString(),
                          QStringLiteral("NOM%1").arg(i), QStringLiteral("Prénom %1").arg(i % 300),
                          QDate(1960, 1, 1).addDays(i % 15000).toString(Qt::ISODate),
                          i % 2 ? QStringLiteral("Femme") : QStringLiteral("Homme"), QStringLiteral("Française"),
                          QStringLiteral("1%1").arg(850000000000LL + i), QStringLiteral("Siège")})
            person.addBindValue(value);
        if (!exec(person))
            return false;
        // Two rows per entry, on field lieu and then poste; change 0 is dated 2018-01-10 10:00:00
        // and change 1 is dated 2019-02-10 10:00:00.
        for (int change = 0; change < historyPerEntry; ++change) {
            history.addBindValue(i);
            history.addBindValue(change % 2 ? QStringLiteral("poste") : QStringLiteral("lieu"));
            history.addBindValue(QStringLiteral("Ancienne valeur %1").arg(change));
            history.addBindValue(QStringLiteral("20%1-0%2-10 10:00:00").arg(18 + change).arg(1 + change));
            if (!exec(history))
                return false;
        }
    }
    // sealAllRows runs inside the open transaction and reports how many rows it sealed. Generation
    // succeeds only if COMMIT succeeds and both counts match: for 10 000 entries, 10 000 entries
    // and 20 000 history rows.
    qint64 sealedEntries = 0;
    qint64 sealedHistory = 0;
    return AuditRegister::sealAllRows(&sealedEntries, &sealedHistory) && QSqlQuery().exec(QStringLiteral("COMMIT"))
        && sealedEntries == entries && sealedHistory == entries * historyPerEntry;
}

QString cachedRegister(RegisterStore* db, const QString& name, int entries)
{
    // The file name carries the entry count, so registers of different sizes never share a file;
    // an existing file is reused as it is, whatever it contains.
    const QString path = dataFolder() + name;
    if (QFile::exists(path))
        return path;
    std::printf("  génération de %s...\n", qUtf8Printable(name));
    std::fflush(stdout);
    // Building under a .tmp name and renaming only after success means an interrupted generation
    // never leaves a file that the existence check would take as finished. An empty return makes
    // main stop.
    const QString building = path + QStringLiteral(".tmp");
    QFile::remove(building);
    if (!generate(db, building, entries) || !QFile::rename(building, path))
        return {};
    return path;
}

// Draft fields for the i-th new person: the counter makes each name distinct, and the entry date
// is given as day/month/year.
FieldMap draft(int i)
{
    return {{"nom", QStringLiteral("NOUVEAU%1").arg(i)},
            {"prenom", QStringLiteral("Jeanne")},
            {"type_contrat", QStringLiteral("C.D.I")},
            {"poste", QStringLiteral("Vendeuse")},
            {"date_entree", QStringLiteral("01/02/2026")}};
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Test mode and a temporary installation keep settings out of the user's own; the data folder
    // must exist before cachedRegister writes into it.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir installation;
    TestSupport::useTestInstallation(installation.path());
    QDir().mkpath(dataFolder());
    RegisterStore* db = RegisterStore::getInstance();

    std::printf("Validation d'un brouillon, avec et sans le sceau signé (%d inscrits)\n", smallEntries);
    const QString small = cachedRegister(db, QStringLiteral("seal-%1.ldg").arg(smallEntries), smallEntries);
    // Validations add entries, so they run on a copy and the cached register stays as it was
    // generated.
    const QString copy = installation.filePath(QStringLiteral("validation.ldg"));
    if (small.isEmpty() || !QFile::copy(small, copy) || !db->openDataFile(copy))
        return 1;
    // Acts are signed by the logged-in account, as in the program.
    if (db->accounts().login(QStringLiteral("admin"), TestSupport::testAdminPassword()).isEmpty())
        return 1;
    // Uses the first company returned by getSocietesActives; if there is none, value(0) yields an
    // empty map and the id becomes 0.
    db->session().setCompanyId(db->references().getSocietesActives().value(0).value(QStringLiteral("id")).toInt());
    int id = 0;
    int made = 0;
    // Passed to measure as its before step, so each timed validation gets a fresh draft, whose id
    // the validate lambda then reads.
    const auto newDraft = [&] { id = db->persons().insertPersonne(draft(++made)); };
    int refused = 0;
    const auto validate = [&] {
        if (!db->persons().validatePersonne(id)) {
            std::printf("  échec : %s\n", qPrintable(db->lastError()));
            ++refused;
        }
    };
    // Alternated rounds: a slower moment of the machine weighs on both.
    Timing with{0, 0};
    Timing without{0, 0};
    // A full run does 3 rounds of 21 validations for each mode, which inserts 126 drafts in all; a
    // quick run does 1 round of 3.
    const int rounds = BenchMode::size(3, 1);
    const int validations = BenchMode::size(21, 3);
    for (int round = 0; round < rounds; ++round) {
        Seal::setSealing(false);
        const Timing off = measure(validations, validate, newDraft);
        Seal::setSealing(true);
        const Timing on = measure(validations, validate, newDraft);
        // Sums over the rounds. Dividing both sums by rounds gives the averages and leaves their
        // ratio unchanged, so the printed ratio is the ratio of the sums.
        without = {without.wallMs + off.wallMs, without.cpuMs + off.cpuMs};
        with = {with.wallMs + on.wallMs, with.cpuMs + on.cpuMs};
    }
    std::printf("  avec le sceau signé %6.2f ms écoulées, %6.2f ms CPU ; sans %6.2f ms écoulées, %6.2f ms CPU\n",
                with.wallMs / rounds, with.cpuMs / rounds, without.wallMs / rounds, without.cpuMs / rounds);
    std::printf("  rapport avec/sans : %.2f (écoulé), %.2f (CPU) ; objectif <= 1.3\n", with.wallMs / without.wallMs,
                with.cpuMs / without.cpuMs);
    // A refused validation fails the run only after the figures are printed.
    if (refused > 0)
        return 1;

    std::printf("Vérification du sceau contre la lecture de la liste (%d inscrits, %d lignes d'historique)\n",
                largeEntries, largeEntries * historyPerEntry);
    const QString large = cachedRegister(db, QStringLiteral("seal-%1.ldg").arg(largeEntries), largeEntries);
    if (large.isEmpty() || !db->openDataFile(large))
        return 1;
    // The company is chosen again because the session's id referred to the register that was open
    // before.
    db->session().setCompanyId(db->references().getSocietesActives().value(0).value(QStringLiteral("id")).toInt());
    FieldMapList rows;
    SealCheck::Report report;
    // Results are freed before the clock starts; the first read warms the
    // page cache for both.
    rows = db->persons().getPersonnesByBrouillon(0);
    // Each measure times five runs in a full run and one in a quick run.
    const int reads = BenchMode::size(5, 1);
    const Timing list = measure(
        reads, [&] { rows = db->persons().getPersonnesByBrouillon(0); }, [&] { rows.clear(); });
    // Verifies the database on Qt's default connection with the key from Seal::key(); report keeps
    // only the last run's result, which is checked below.
    const Timing verify = measure(
        reads, [&] { report = SealCheck::verify(QSqlDatabase::database(), Seal::key()); },
        [&] { report = SealCheck::Report(); });
    // A register that is not intact ends the run with its first problem printed and no ratio.
    if (!report.intact()) {
        std::printf("  registre non intact : %s\n", qPrintable(report.firstProblem()));
        return 1;
    }
    std::printf("  liste %8.1f ms écoulées, %8.1f ms CPU (%d lignes) ; vérification %8.1f ms écoulées,"
                " %8.1f ms CPU (%lld maillons)\n",
                list.wallMs, list.cpuMs, int(rows.size()), verify.wallMs, verify.cpuMs, report.links);
    std::printf("  rapport vérification/liste : %.2f (écoulé), %.2f (CPU) ; objectif <= 3\n",
                verify.wallMs / list.wallMs, verify.cpuMs / list.cpuMs);
    return 0;
}
