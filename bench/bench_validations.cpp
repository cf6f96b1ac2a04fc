// Eight programs validating drafts of one company at once, for 20 s, on a
// shared data file and then on a PostgreSQL server (a private cluster that
// commits to disk as a real one does): validations per second, the 99th
// percentile of a validation's time, and numbers given twice or skipped.
// The file is the baseline: the server's throughput is given as a ratio.
//
//   build/bench/bench_validations [--seconds N] [--writers N]
//
// A quick run (benchmode.h): two writers for two seconds.

#include "benchmode.h"
#include "pgcluster.h"
#include "registerstore.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

FieldMap draft(int n)
{
    return {{"type_contrat", "C.D.I"}, {"nom", QStringLiteral("NOM%1").arg(n)},
            {"prenom", "Anne"},        {"date_entree", "2024-03-01"},
            {"sexe", "Femme"},         {"cadre", "0"}};
}

// One writer: makes a draft, validates it, again until the time is up; prints
// each validation's time in microseconds, then the failures' count.
int writer(const QString& location, int seconds)
{
    RegisterStore* db = RegisterStore::getInstance();
    if (!db->openDataFile(location)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(db->lastError()));
        return 1;
    }
    if (!TestSupport::logInAsAdmin()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(db->lastError()));
        return 1;
    }
    db->session().setCompanyId(1);
    QTextStream out(stdout);
    QElapsedTimer running;
    running.start();
    int n = 0;
    int failures = 0;
    while (running.elapsed() < seconds * 1000) {
        const int id = db->persons().insertPersonne(draft(++n));
        if (id <= 0) {
            std::fprintf(stderr, "brouillon refusé : %s\n", qUtf8Printable(db->lastError()));
            ++failures;
            continue;
        }
        QElapsedTimer one;
        one.start();
        if (db->persons().validatePersonne(id))
            out << one.nsecsElapsed() / 1000 << '\n';
        else {
            std::fprintf(stderr, "validation refusée : %s\n", qUtf8Printable(db->lastError()));
            ++failures;
        }
    }
    out << "echecs " << failures << '\n';
    return 0;
}

struct Figures
{
    int validations = 0;
    int failures = 0;
    double perSecond = 0;
    double p99Ms = 0;
    int duplicates = -1;
    int gaps = -1;
};

Figures run(const QString& location, int writers, int seconds)
{
    Figures figures;
    QList<QProcess*> children;
    for (int i = 0; i < writers; ++i) {
        auto* child = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LEDGORA_BENCH_REGISTER"), location);
        child->setProcessEnvironment(env);
        child->setProcessChannelMode(QProcess::SeparateChannels);
        child->setReadChannel(QProcess::StandardOutput);
        child->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--seconds"), QString::number(seconds)});
        children << child;
    }
    QVector<qint64> latencies;
    for (QProcess* child : children) {
        child->waitForFinished(seconds * 1000 + 120000);
        std::fputs(child->readAllStandardError().constData(), stderr);
        for (const QByteArray& line : child->readAllStandardOutput().split('\n')) {
            if (line.startsWith("echecs "))
                figures.failures += line.mid(7).toInt();
            else if (!line.isEmpty())
                latencies << line.toLongLong();
        }
        delete child;
    }
    figures.validations = latencies.size();
    figures.perSecond = double(figures.validations) / seconds;
    if (!latencies.isEmpty()) {
        std::sort(latencies.begin(), latencies.end());
        figures.p99Ms = latencies.at(qMin(latencies.size() - 1, int(latencies.size() * 0.99))) / 1000.0;
    }

    RegisterStore* db = RegisterStore::getInstance();
    if (db->openDataFile(location)) {
        QSqlQuery query;
        if (query.exec(QStringLiteral("SELECT count(*) - count(DISTINCT num_ordre), coalesce(max(num_ordre), 0)"
                                      " - count(DISTINCT num_ordre) FROM personnes"
                                      " WHERE societe_id = 1 AND brouillon = 0"))
            && query.next()) {
            figures.duplicates = query.value(0).toInt();
            figures.gaps = query.value(1).toInt();
        }
        db->closeDataFile();
    }
    return figures;
}

QString prepared(const QString& location)
{
    RegisterStore* db = RegisterStore::getInstance();
    if (!TestSupport::createAndOpenRegister(location)) {
        std::fprintf(stderr, "registre impossible : %s\n", qUtf8Printable(db->lastError()));
        return QString();
    }
    db->references().insertSociete({{"nom", "Groupe"}});
    db->closeDataFile();
    return location;
}

void print(const char* engine, const Figures& figures)
{
    std::printf("%-8s %7d validations  %8.1f /s  p99 %7.2f ms  doublons %d  trous %d  echecs %d\n", engine,
                figures.validations, figures.perSecond, figures.p99Ms, figures.duplicates, figures.gaps,
                figures.failures);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&args](const char* name, int fallback) {
        const int at = args.indexOf(QLatin1String(name));
        return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    const int seconds = option("--seconds", BenchMode::size(20, 2));
    const int writers = option("--writers", BenchMode::size(8, 2));

    QTemporaryDir dir;
    const QString installation = qEnvironmentVariable("LEDGORA_BENCH_INSTALLATION", dir.path());
    QStandardPaths::setTestModeEnabled(true);
    TestSupport::useTestInstallation(installation);
    if (qEnvironmentVariableIsSet("LEDGORA_BENCH_REGISTER"))
        return writer(qEnvironmentVariable("LEDGORA_BENCH_REGISTER"), seconds);
    qputenv("LEDGORA_BENCH_INSTALLATION", QFile::encodeName(installation));

    const QString file = prepared(dir.filePath(QStringLiteral("partage.ldg")));
    if (file.isEmpty())
        return 1;
    const Figures onFile = run(file, writers, seconds);
    print("fichier", onFile);

    PgCluster::Options options;
    options.durable = true;
    PgCluster cluster(options);
    if (!cluster.start()) {
        std::fprintf(stderr, "serveur PostgreSQL impossible : %s\n", qUtf8Printable(cluster.error()));
        return 1;
    }
    const QString url = prepared(cluster.url(cluster.newDatabase()));
    if (url.isEmpty())
        return 1;
    const Figures onServer = run(url, writers, seconds);
    print("serveur", onServer);

    std::printf("%d écrivains, %d s : serveur / fichier = %.1f× les validations par seconde\n", writers, seconds,
                onFile.perSecond > 0 ? onServer.perSecond / onFile.perSecond : 0.0);
    // Every writer validated something, and no number was given twice or skipped.
    const bool sound = onFile.validations > 0 && onServer.validations > 0 && onFile.duplicates == 0
        && onServer.duplicates == 0 && onFile.gaps == 0 && onServer.gaps == 0;
    return sound ? 0 : 2;
}
