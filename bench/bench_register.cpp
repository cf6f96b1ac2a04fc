// Costs of a register as it grows: opening (key, backup, version check) at
// 5, 50 and 200 MB; reading the registered list with its history at 1 000,
// 10 000 and 50 000 entries, against the raw read of the same rows with the
// same statements over libsqlcipher; validating a draft at the same sizes;
// and the time of refused logins.
//
//   build/bench/bench_register [--quick] [--lists]
//
// The registers are generated once through the store and kept under
// build/bench/data/ (delete the folder to generate them again); --quick
// leaves out the 50 000-entry and 200 MB sizes, --lists measures the list
// read and validation only. A quick run (benchmode.h) generates small
// registers in a temporary folder, so that the generators run every time.

#include "benchmode.h"
#include "registerstore.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <time.h>

namespace {

// In a quick run the registers go to a temporary folder made once per process, so every quick run
// generates them again; otherwise they are kept under data/ next to the executable and reused
// across runs. The trailing slash lets callers append a file name directly.
QString dataFolder()
{
    static const QTemporaryDir quickFolder;
    return BenchMode::quick() ? quickFolder.path() + QLatin1Char('/')
                              : QCoreApplication::applicationDirPath() + QStringLiteral("/data/");
}

// CPU time of the whole process, every thread included, in milliseconds; for example 2 s and 500
// 000 000 ns give 2500.0.
double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Timing of `work` over `runs` runs, in milliseconds: the median elapsed
// time, or the best CPU time of the process.
enum class Clock { Wall, Cpu };
// `before` runs outside the timed part, since the timer and CPU reading start after it. With Wall,
// the sorted middle is taken: 9 runs give index 4, and 2 runs give index 1, the slower one.
double medianMs(int runs, const std::function<void()>& work, const std::function<void()>& before = {},
                Clock clock = Clock::Wall)
{
    QVector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        const double cpu = processCpuMs();
        work();
        times << (clock == Clock::Cpu ? processCpuMs() - cpu : timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // CPU time: the best run, the one least disturbed by the machine's other programs.
    return clock == Clock::Cpu ? times.first() : times.at(times.size() / 2);
}

// Deterministic fields of entry `i`: every tenth entry (i = 9, 19, ...) is a STAGIAIRE, a third
// have a leaving date, and numero_ss is "1" followed by 850000000000 + i, so i = 1 gives
// "1850000000001". Dates cycle, so entries far apart can share them.
FieldMap person(int i, const QString& comment)
{
    const auto text = [](const char* value) { return QString::fromUtf8(value); };
    return {{"type_contrat", text(i % 10 == 9 ? "STAGIAIRE" : "C.D.I")},
            {"poste", QStringLiteral("Poste %1").arg(i % 40)},
            {"service", QStringLiteral("SERVICE %1").arg(i % 12)},
            {"temps_partiel", text(i % 4 == 0 ? "1" : "0")},
            {"cadre", text(i % 7 == 0 ? "1" : "0")},
            {"date_entree", QDate(2010, 1, 1).addDays(i % 5000).toString(QStringLiteral("dd/MM/yyyy"))},
            {"date_sortie",
             i % 3 == 0 ? QDate(2020, 1, 1).addDays(i % 1500).toString(QStringLiteral("dd/MM/yyyy")) : QString()},
            {"nom", QStringLiteral("NOM%1").arg(i)},
            {"prenom", QStringLiteral("Prénom %1").arg(i % 300)},
            {"date_naissance", QDate(1960, 1, 1).addDays(i % 15000).toString(QStringLiteral("dd/MM/yyyy"))},
            {"sexe", text(i % 2 ? "Femme" : "Homme")},
            {"nationalite", text("Française")},
            {"numero_ss", QStringLiteral("1%1").arg(850000000000LL + i)},
            {"lieu", text("Siège")},
            {"commentaire", comment}};
}

// A register of `entries` validated entries of one company, each changed on
// three fields once (three history rows), written through the store.
bool generateRegister(RegisterStore* db, const QString& path, int entries)
{
    if (!TestSupport::createAndOpenRegister(path))
        return false;
    // Generation only: the file is thrown away if the machine stops.
    QSqlQuery(QStringLiteral("PRAGMA synchronous = OFF"));
    QSqlQuery(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    // The company has to exist and be selected before insertPersonne, which files each draft under
    // the session's company.
    db->session().setCompanyId(db->references().insertSociete({{"nom", "Grande entreprise"}}));
    // One write transaction of the store's for all the drafts: its writes
    // nest in it as savepoints.
    QVector<int> ids;
    // Any failed insert returns false from the lambda, and the whole generation then fails.
    const bool inserted = db->inOneTransaction([&] {
        for (int i = 1; i <= entries; ++i) {
            const int id = db->persons().insertPersonne(person(i, QString()));
            if (id <= 0)
                return false;
            ids << id;
        }
        return true;
    });
    if (!inserted)
        return false;
    // Validation and the update run entry by entry, outside the transaction above. `person(i + 1)`
    // rebuilds the values inserted for ids.at(i), so only the inserted overrides differ; poste and
    // lieu always get new values.
    for (int i = 0; i < ids.size(); ++i) {
        if (!db->persons().validatePersonne(ids.at(i)))
            return false;
        FieldMap changed = person(i + 1, QString());
        changed.insert(QStringLiteral("poste"), QStringLiteral("Nouveau poste %1").arg(i % 30));
        changed.insert(QStringLiteral("service"), QStringLiteral("SERVICE %1").arg(i % 12 + 1));
        changed.insert(QStringLiteral("lieu"), QStringLiteral("Agence %1").arg(i % 5));
        if (!db->persons().updatePersonne(ids.at(i), changed))
            return false;
    }
    return true;
}

// A register of about `megabytes` MB: drafts with long comments.
bool generateSizedRegister(RegisterStore* db, const QString& path, int megabytes)
{
    if (!TestSupport::createAndOpenRegister(path))
        return false;
    QSqlQuery(QStringLiteral("PRAGMA synchronous = OFF"));
    db->session().setCompanyId(db->references().insertSociete({{"nom", "Grande entreprise"}}));
    // 256 drafts of roughly 4 KB per megabyte, for example 5 MB gives 1280 entries. The drafts are
    // never validated.
    const int entries = megabytes * 256; // about 4 KB each
    return db->inOneTransaction([&] {
        for (int i = 1; i <= entries; ++i) {
            QString comment;
            // Appends whole sentences until the comment reaches 3800 characters, so each comment
            // slightly exceeds that length.
            for (int line = 0; comment.size() < 3800; ++line)
                comment += QStringLiteral("Entrée %1, ligne %2 du commentaire. ").arg(i).arg(line);
            if (db->persons().insertPersonne(person(i, comment)) <= 0)
                return false;
        }
        return true;
    });
}

// Returns the cached path when the file exists, an empty string on any failure. Generation writes
// to a .tmp file and renames it only after it was generated and opens again, so an interrupted run
// never leaves a file under the final name for later runs to reuse.
QString cachedRegister(RegisterStore* db, const QString& name, const std::function<bool(const QString&)>& generate)
{
    const QString path = dataFolder() + name;
    if (QFile::exists(path))
        return path;
    std::printf("  génération de %s...\n", qUtf8Printable(name));
    std::fflush(stdout);
    const QString building = path + QStringLiteral(".tmp");
    QFile::remove(building);
    if (!generate(building) || !db->openDataFile(building) || !QFile::rename(building, path))
        return {};
    return path;
}

// The same statements as the store's list read, over libsqlcipher alone:
// every column of every row read as text.
double rawListReadMs(const QString& path, int societeId, int runs)
{
    // Read-only connection keyed with the test key. A negative cache_size is in KiB, so -65536
    // asks for a 64 MiB page cache. Any failure returns -1, and the caller treats that as fatal.
    sqlite3* raw = nullptr;
    const QByteArray key = TestSupport::testDataFileKey().toUtf8();
    if (sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_key(raw, key.constData(), key.size()) != SQLITE_OK
        || sqlite3_exec(raw, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr) != SQLITE_OK)
        return -1; // the store's page cache
    qint64 characters = 0;
    // sqlite3_column_text16 converts each value to UTF-16 text and sqlite3_column_bytes16 gives
    // its size. Summing the sizes into `characters` keeps every conversion in use and shows
    // afterwards whether any row was read.
    auto readAll = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& bind) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr);
        bind(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(stmt); ++column) {
                sqlite3_column_text16(stmt, column);
                characters += sqlite3_column_bytes16(stmt, column);
            }
        }
        sqlite3_finalize(stmt);
    };
    const double ms = medianMs(
        runs,
        [&] {
            // brouillon = 0 selects the validated entries of one company, as
            // getPersonnesByBrouillon(0) is called in main; the history query that follows reads
            // every row of every company.
            readAll("SELECT * FROM personnes WHERE societe_id = ? AND brouillon = ? ORDER BY num_ordre ASC, id ASC",
                    [&](sqlite3_stmt* stmt) {
                        sqlite3_bind_int(stmt, 1, societeId);
                        sqlite3_bind_int(stmt, 2, 0);
                    });
            readAll("SELECT id, personne_id, field_name, field_value, strftime('%d-%m-%Y', date) AS sdate"
                    " FROM personnes_updates ORDER BY id DESC",
                    [](sqlite3_stmt*) {});
        },
        {}, Clock::Cpu);
    sqlite3_close(raw);
    // No text read at all, for example an empty list, counts as a failed read.
    return characters > 0 ? ms : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // --quick and --lists come from the command line; BenchMode::quick() is a separate switch that
    // takes precedence in the size lists below.
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const bool listsOnly = app.arguments().contains(QStringLiteral("--lists"));
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir installation;
    TestSupport::useTestInstallation(installation.path());
    QDir().mkpath(dataFolder());
    RegisterStore* db = RegisterStore::getInstance();

    const QList<int> entryCounts = BenchMode::quick() ? QList<int>{100, 400}
        : quick                                       ? QList<int>{1000, 10000}
                                                      : QList<int>{1000, 10000, 50000};
    // --lists leaves the list empty, which skips the opening measurements altogether.
    const QList<int> megabytes = listsOnly ? QList<int>{}
        : BenchMode::quick()               ? QList<int>{1}
        : quick                            ? QList<int>{5, 50}
                                           : QList<int>{5, 50, 200};
    // Run counts: the first value in a full run, the second in a quick one.
    const int runs = BenchMode::size(9, 1);
    const int validations = BenchMode::size(31, 3);

    std::printf("Ouverture (clé, sauvegarde, version)\n");
    const int openings = BenchMode::size(3, 1);
    for (const int mb : megabytes) {
        const QString path = cachedRegister(db, QStringLiteral("open-%1mb.ldg").arg(mb),
                                            [&](const QString& p) { return generateSizedRegister(db, p, mb); });
        // The register is opened once before timing, so the measured openings all reopen an
        // already known file.
        if (path.isEmpty() || !db->openDataFile(path))
            return 1;
        const QString save = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/MIRZOL/Ledgora/save/");
        // Removing the backup folder before each run makes each opening the first of the day
        // again; the second measurement keeps the folder and times openings with nothing to save.
        const double first = medianMs(
            openings, [&] { db->openDataFile(path); }, [&] { QDir(save).removeRecursively(); });
        const double again = medianMs(openings, [&] { db->openDataFile(path); });
        std::printf("  %4d MB (%6.1f Mo) : première ouverture du jour %8.1f ms, ouverture sans changement %8.1f ms\n",
                    mb, QFileInfo(path).size() / 1048576.0, first, again);
        QDir(save).removeRecursively();
    }

    std::printf("Lecture de la liste des inscrits avec historique, et validation d'un brouillon (temps CPU)\n");
    QMap<int, double> listMs;
    QMap<int, double> validationMs;
    QMap<int, double> validationWallMs;
    for (const int entries : entryCounts) {
        const QString path = cachedRegister(db, QStringLiteral("list-%1.ldg").arg(entries),
                                            [&](const QString& p) { return generateRegister(db, p, entries); });
        if (path.isEmpty() || !db->openDataFile(path))
            return 1;
        // The first active company of the cached register; with none, value(0) yields an empty map
        // and the id becomes 0.
        db->session().setCompanyId(db->references().getSocietesActives().value(0).value(QStringLiteral("id")).toInt());
        // 50 000 entries take 5 runs, the other sizes `runs`.
        const int listRuns = entries >= 50000 ? 5 : runs;
        FieldMapList rows;
        // The previous result is freed before the clock starts.
        listMs[entries] = medianMs(
            listRuns, [&] { rows = db->persons().getPersonnesByBrouillon(0); }, [&] { rows.clear(); }, Clock::Cpu);
        // Same company and run count as the store's read, so the printed ratio compares the same
        // rows.
        const double raw = rawListReadMs(path, db->session().companyId(), listRuns);
        if (rows.isEmpty() || raw < 0) {
            std::printf("  liste vide ou lecture brute impossible\n");
            return 1;
        }

        // Validation on a copy, so that the cached register stays as generated.
        const QString copy = path + QStringLiteral(".validation");
        QFile::remove(copy);
        // Each timed validation gets a fresh draft inserted by `newDraft` outside the clock. The
        // CPU and wall measurements use separate drafts, so the copy gains twice `validations`
        // entries before it is removed.
        QFile::copy(path, copy);
        if (!db->openDataFile(copy))
            return 1;
        int draft = 0;
        int refused = 0;
        const auto newDraft = [&] { draft = db->persons().insertPersonne(person(0, QString())); };
        // A refused validation is counted rather than aborting the timing, and reported after both
        // measurements.
        const auto validate = [&] { refused += db->persons().validatePersonne(draft) ? 0 : 1; };
        validationMs[entries] = medianMs(validations, validate, newDraft, Clock::Cpu);
        validationWallMs[entries] = medianMs(validations, validate, newDraft);
        QFile::remove(copy);
        if (refused > 0) {
            std::printf("  %d validations refusées : %s\n", refused, qUtf8Printable(db->lastError()));
            return 1;
        }
        std::printf("  %6d inscrits (%6d lignes) : liste %8.1f ms, lecture brute %8.1f ms (rapport %.2f),"
                    " validation %6.2f ms CPU, %6.2f ms écoulées\n",
                    entries, int(rows.size()), listMs[entries], raw, listMs[entries] / raw, validationMs[entries],
                    validationWallMs[entries]);
    }
    const int largest = entryCounts.last();
    // The list ratio compares the largest size with the second, for example 50000/10000, where a
    // linear read gives about 5. Under --quick both are 10000, so it prints 1.00. Validation
    // compares the largest size with the smallest.
    const int listBase = entryCounts.value(1);
    const int validationBase = entryCounts.first();
    std::printf("Rapports : liste %d/%d = %.2f ; validation %d/%d = %.2f (CPU), %.2f (écoulé)\n", largest, listBase,
                listMs[largest] / listMs[listBase], largest, validationBase,
                validationMs[largest] / validationMs[validationBase],
                validationWallMs[largest] / validationWallMs[validationBase]);

    if (listsOnly)
        return 0;
    std::printf("Connexion refusée (temps CPU)\n");
    const int logins = BenchMode::size(5, 1);
    // A fresh register in the temporary installation, holding only the two accounts below.
    if (!TestSupport::createAndOpenRegister(installation.filePath(QStringLiteral("comptes.ldg"))))
        return 1;
    db->accounts().insertAcces({{"pseudo", "marie"}, {"password", "secret"}, {"actif", "1"}, {"administrator", "0"}});
    db->accounts().insertAcces({{"pseudo", "inactif"}, {"password", "secret"}, {"actif", "0"}, {"administrator", "0"}});
    // Three kinds of refused login: wrong password, unknown name, inactive account with the right
    // password. Unknown and inactive are each printed as a ratio of the wrong-password time.
    const double wrong = medianMs(
        logins, [&] { db->accounts().login(QStringLiteral("marie"), QStringLiteral("faux")); }, {}, Clock::Cpu);
    const double unknown = medianMs(
        logins, [&] { db->accounts().login(QStringLiteral("inconnu"), QStringLiteral("faux")); }, {}, Clock::Cpu);
    const double inactive = medianMs(
        logins, [&] { db->accounts().login(QStringLiteral("inactif"), QStringLiteral("secret")); }, {}, Clock::Cpu);
    std::printf("  mauvais mot de passe %.1f ms, compte inconnu %.1f ms (rapport %.2f), compte inactif %.1f ms"
                " (rapport %.2f)\n",
                wrong, unknown, unknown / wrong, inactive, inactive / wrong);
    return 0;
}
