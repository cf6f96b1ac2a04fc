// Cost of the completeness check of a 10 000-entry company, against the read
// of its registered list (with history) measured in the same run.
//
//   build/bench/bench_completeness [--entries N]
//
// The register is made by `ledgora-admin demo` (12 500 entries: 10 000 in
// its first company). Prints the best CPU time of each over several runs and
// their ratio; the target is a ratio of at most 0.2. A quick run
// (benchmode.h) makes 300 entries, runs each once and judges no figure.

#include "benchmode.h"
#include "incompleteentries.h"
#include "registerstore.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#include <time.h>

namespace {

constexpr double target = 0.2;

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The best CPU time of `work` over several runs: the run least disturbed by
// the machine's other programs.
double bestCpuMs(const std::function<void()>& work)
{
    QVector<double> times;
    for (int i = 0; i < BenchMode::size(7, 1); ++i) {
        const double start = processCpuMs();
        work();
        times << processCpuMs() - start;
    }
    return *std::min_element(times.cbegin(), times.cend());
}

bool makeDemoRegister(const QString& installation, const QString& path, int entries)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
               {QStringLiteral("--installation"), installation, QStringLiteral("demo"), path,
                QStringLiteral("--entries"), QString::number(entries), QStringLiteral("--account"),
                QStringLiteral("admin")});
    tool.write(TestSupport::testAdminPassword().toUtf8() + '\n');
    tool.closeWriteChannel();
    return tool.waitForFinished(600000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The company with the most registered entries, and their count.
QPair<int, int> largestSociete()
{
    QSqlQuery query(QStringLiteral("SELECT societe_id, count(*) AS n FROM personnes WHERE brouillon = 0"
                                   " GROUP BY societe_id ORDER BY n DESC LIMIT 1"));
    return query.next() ? qMakePair(query.value(0).toInt(), query.value(1).toInt()) : qMakePair(0, 0);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int at = app.arguments().indexOf(QStringLiteral("--entries"));
    const int entries = at > 0 ? app.arguments().value(at + 1).toInt() : BenchMode::size(12500, 300);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir folder;
    TestSupport::useTestInstallation(folder.path());
    const QString path = folder.filePath(QStringLiteral("demo.ldg"));

    std::printf("Registre de démonstration de %d fiches (ledgora-admin demo)...\n", entries);
    if (!makeDemoRegister(folder.filePath(QStringLiteral("ledgora.ini")), path, entries))
        return std::printf("ledgora-admin demo a échoué\n"), 1;
    RegisterStore* db = RegisterStore::getInstance();
    if (!db->openDataFile(path))
        return std::printf("ouverture impossible : %s\n", qUtf8Printable(db->lastError())), 1;
    db->references().loadNationalites(QStringLiteral(LEDGORA_BIN_DIR "/nationalites.lst"));
    const auto [societe, registered] = largestSociete();
    db->session().setCompanyId(societe);

    int listed = 0;
    int incomplete = 0;
    const double list = bestCpuMs([&] { listed = db->persons().getPersonnesByBrouillon(0).size(); });
    const double check = bestCpuMs([&] { incomplete = IncompleteEntries::forSociete(db, societe).size(); });
    const double ratio = check / list;
    std::printf("Société %d : %d fiches inscrites (%d lignes avec l'historique), %d fiches incomplètes\n", societe,
                registered, listed, incomplete);
    std::printf("  lecture de la liste des inscrits : %8.1f ms CPU\n", list);
    std::printf("  contrôle des mentions            : %8.1f ms CPU\n", check);
    std::printf("Rapport contrôle / liste : %.3f (objectif au plus %.1f : %s)\n", ratio, target,
                ratio <= target ? "atteint" : "NON atteint");
    if (listed == 0)
        return std::printf("liste vide\n"), 1;
    return ratio <= target || BenchMode::quick() ? 0 : 2;
}
