// Start-up of the program against a bare Qt window, each in fresh processes
// of this run (no display needed; as root, QTWEBENGINE_DISABLE_SANDBOX=1):
//
//   build/bench/bench_startup [--runs N]
//
// Prints, as medians of N runs (7 by default) after one warm-up run each:
// - the time from starting the process to the login page painted (the
//   register opens behind it; the time until the login is offered is shown
//   too), against the time from starting a bare Qt window to its first events
//   handled (goal: at most 3 times);
// - the resident memory at the login page (goal: at most 60 MB), beside the
//   bare window's;
// - the resident memory once logged in, the lists of the largest company of a
//   10 000-entry demonstration register shown (goal: at most 120 MB);
// - for reference, `ledgora-admin info` on that register: a process without
//   window that opens it as the program does (key derivation, backup copy).
// The program opens that register in every run, as a user's program opens
// theirs. A quick run (benchmode.h): one run of each on 300 entries.

#include "benchmode.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

const int demoEntries = BenchMode::size(10000, 300);
const QString password = QStringLiteral("banc d'essai");

struct Sample
{
    double ms = 0;
    double residentMB = 0;
};

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

[[noreturn]] void fail(const QString& message)
{
    out() << "bench_startup: " << message << Qt::endl;
    std::exit(1);
}

QString benchProgram(const char* name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

// A fresh process until it prints "ready <KiB>"; the time runs from its start.
Sample run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    QByteArray line;
    while (!line.endsWith('\n') && process.waitForReadyRead(120000))
        line += process.readLine();
    const double ms = timer.nsecsElapsed() / 1e6;
    process.waitForFinished(120000);
    if (!line.startsWith("ready "))
        fail(program + QStringLiteral(" did not reach its page: ") + QString::fromLocal8Bit(line.trimmed()));
    return {ms, line.mid(6).trimmed().toLongLong() / 1024.0};
}

// A fresh process until it ends; the time from its start.
double runToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        fail(program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError()));
    return timer.nsecsElapsed() / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QProcessEnvironment childEnvironment(const QTemporaryDir& dir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Settings, backups and logs of the runs stay in the run's folder.
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Messages to the standard error stream, not to a debug.log in the working folder.
    environment.insert(QStringLiteral("QTDIR"), QStringLiteral("bench"));
    return environment;
}

void writeInstallation(const QString& path)
{
    QFile ini(path);
    if (!ini.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write ") + path);
    QByteArray key(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), key.size() / 4);
    ini.write("[General]\ndataFileKey=" + key.toHex() + "\n");
}

void makeDemoRegister(const QString& installation, const QString& path)
{
    QProcess admin;
    admin.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                {QStringLiteral("--installation"), installation, QStringLiteral("demo"), path,
                 QStringLiteral("--entries"), QString::number(demoEntries), QStringLiteral("--account"),
                 QStringLiteral("admin")});
    admin.write(password.toUtf8() + '\n');
    admin.closeWriteChannel();
    if (!admin.waitForFinished(600000) || admin.exitCode() != 0)
        fail(QStringLiteral("ledgora-admin demo failed: ") + QString::fromLocal8Bit(admin.readAllStandardError()));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int runs = qMax(
        1, args.size() > 2 && args.at(1) == QLatin1String("--runs") ? args.at(2).toInt() : BenchMode::size(7, 1));

    QTemporaryDir dir;
    const QString installation = dir.filePath(QStringLiteral("ledgora.ini"));
    const QString demo = dir.filePath(QStringLiteral("demonstration.ldg"));
    writeInstallation(installation);
    makeDemoRegister(installation, demo);
    const QProcessEnvironment environment = childEnvironment(dir);

    const QString bare = benchProgram("bench_startup_bare");
    const QString program = benchProgram("bench_startup_program");
    const QStringList loginPage{QStringLiteral("login"), installation, demo};
    const QStringList opened{QStringLiteral("open"), installation, demo};
    const QStringList lists{QStringLiteral("lists"), installation, demo, password};
    const QString admin = QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin");
    const QStringList info{QStringLiteral("--installation"), installation, QStringLiteral("info"), demo};
    if (!BenchMode::quick()) { // warm-up runs
        run(bare, {}, environment);
        run(program, loginPage, environment);
        run(program, lists, environment);
    }

    QList<double> bareMs, bareMB, loginMs, loginMB, offeredMs, listsMB, openMs;
    for (int i = 0; i < runs; ++i) {
        const Sample window = run(bare, {}, environment);
        const Sample login = run(program, loginPage, environment);
        offeredMs << run(program, opened, environment).ms;
        const Sample loggedIn = run(program, lists, environment);
        bareMs << window.ms;
        bareMB << window.residentMB;
        loginMs << login.ms;
        loginMB << login.residentMB;
        listsMB << loggedIn.residentMB;
        openMs << runToEnd(admin, info, environment);
    }

    const double ratio = median(loginMs) / median(bareMs);
    out() << QStringLiteral("Medians of %1 runs each\n").arg(runs);
    out() << QStringLiteral("  bare Qt window shown       %1 ms   %2 MB\n")
                 .arg(median(bareMs), 7, 'f', 1)
                 .arg(median(bareMB), 6, 'f', 1);
    out() << QStringLiteral("  login page shown           %1 ms   %2 MB\n")
                 .arg(median(loginMs), 7, 'f', 1)
                 .arg(median(loginMB), 6, 'f', 1);
    out() << QStringLiteral("  login offered (open)       %1 ms   (the register opened behind the page)\n")
                 .arg(median(offeredMs), 7, 'f', 1);
    out() << QStringLiteral("  ledgora-admin info          %1 ms   (opens the register, no window)\n")
                 .arg(median(openMs), 7, 'f', 1);
    out() << QStringLiteral("  lists after login (%1)  %2 MB\n")
                 .arg(QStringLiteral("%1 entries").arg(demoEntries))
                 .arg(median(listsMB), 6, 'f', 1);
    out() << QStringLiteral("Time to the login page: %1 x the bare window (goal <= 3): %2\n")
                 .arg(ratio, 0, 'f', 2)
                 .arg(ratio <= 3 ? QStringLiteral("met") : QStringLiteral("MISSED"));
    out() << QStringLiteral("Memory at the login page: %1 MB (goal <= 60): %2\n")
                 .arg(median(loginMB), 0, 'f', 1)
                 .arg(median(loginMB) <= 60 ? QStringLiteral("met") : QStringLiteral("MISSED"));
    out() << QStringLiteral("Memory after login: %1 MB (goal <= 120): %2\n")
                 .arg(median(listsMB), 0, 'f', 1)
                 .arg(median(listsMB) <= 120 ? QStringLiteral("met") : QStringLiteral("MISSED"));
    out().flush();
    return 0;
}
