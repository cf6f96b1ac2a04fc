// Start-up pieces: message handler, settings keys, program folder, stored passwords.

#include "detachedstart.h"
#include "installation.h"
#include "messagehandler.h"
#include "password.h"
#include "programfolder.h"
#include "settings.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#endif

// Runs the start-up helpers in isolation: where log lines go and how they look, settings key
// lookup, the program folder, the search for the installation file and its problems, stored
// passwords, and the detached restart.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points QStandardPaths at test folders, so nothing here reads or writes the
    // account's real standard locations.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // An absent QTDIR and an empty one both send messages to the log file; only a non-empty value
    // sends them to standard error.
    void destinationFollowsQtdir_data()
    {
        QTest::addColumn<QByteArray>("qtdir");
        QTest::addColumn<bool>("unset");
        QTest::addColumn<bool>("toFile");
        QTest::newRow("unset") << QByteArray() << true << true;
        QTest::newRow("empty") << QByteArray("") << false << true;
        QTest::newRow("set") << QByteArray("/opt/qt") << false << false;
    }

    void destinationFollowsQtdir()
    {
        QFETCH(QByteArray, qtdir);
        QFETCH(bool, unset);
        QFETCH(bool, toFile);
        // The null QByteArray of the "unset" row cannot stand for an absent variable, because
        // qputenv would create it empty, so a separate flag removes it instead.
        if (unset)
            qunsetenv("QTDIR");
        else
            qputenv("QTDIR", qtdir);
        // The destination is read from the environment when this is called, so it must come after
        // the variable is changed above.
        MessageHandler::chooseDestinationFromEnvironment();
        QCOMPARE(MessageHandler::logToFile(), toFile);
    }

    // Each Qt message type has its own word in the line. The row without a file passes a null file
    // name in the context, and the line then ends in empty parentheses.
    void logLineFormat_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("warning with file") << int(QtWarningMsg) << "Warning" << QByteArray("mainwindow.cpp");
        QTest::newRow("debug without file") << int(QtDebugMsg) << "Debug" << QByteArray();
        QTest::newRow("info") << int(QtInfoMsg) << "Info" << QByteArray("a.cpp");
        QTest::newRow("critical") << int(QtCriticalMsg) << "Critical" << QByteArray("b.cpp");
    }

    void logLineFormat()
    {
        QFETCH(int, type);
        QFETCH(QString, word);
        QFETCH(QByteArray, file);
        // The log is written as debug.log in the current directory, so the test moves into a
        // temporary folder and finds the file there.
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        MessageHandler::setLogToFile(true);
        // A QMessageLogContext takes the file, line, function and category. A null file is the
        // case the handler must treat as having no file.
        const QMessageLogContext context(file.isEmpty() ? nullptr : file.constData(), 12, "f()", "default");
        MessageHandler::handle(QtMsgType(type), context, QStringLiteral("première ligne"));
        MessageHandler::handle(QtMsgType(type), context, QStringLiteral("seconde"));
        // The file destination is shared static state, so it is switched off before leaving and
        // the tests that follow do not write into this folder.
        MessageHandler::setLogToFile(false);
        QDir::setCurrent(previous);

        QFile log(dir.filePath(QStringLiteral("debug.log")));
        QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
        // Reading in text mode and decoding as UTF-8 checks that the accented message survives the
        // round trip to the file.
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3); // two lines and the final line feed
        // Expected shape: "hh:mm:ss.zzz Word: message (file)", for example "09:05:07.042 Warning:
        // première ligne (mainwindow.cpp)". The file name is escaped because its dot would
        // otherwise match any character.
        const QRegularExpression format(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d %1: première ligne \\(%2\\)$")
                                            .arg(word, QRegularExpression::escape(QString::fromLatin1(file))));
        QVERIFY2(format.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
        // The second line is checked only by its end, which shows that each message gets its own
        // line with the same context.
        QVERIFY(lines.at(1).endsWith(QStringLiteral("seconde (%1)").arg(QString::fromLatin1(file))));
    }

    // Run in a child process by runFatalChild: starts as the program does,
    // then stops on a fatal message.
    void fatalChild()
    {
        // This slot runs in every normal run of the test too. It does its work only when the
        // parent sets the variable, because the fatal message would end the whole run.
        if (qEnvironmentVariable("LEDGORA_FATAL_CHILD") != QLatin1String("1"))
            QSKIP("only in the child process");
        // The destination is chosen and then the handler is installed, in the order the program
        // uses when it starts.
        MessageHandler::chooseDestinationFromEnvironment();
        MessageHandler::install();
        // qFatal aborts the process, which the parent sees as a crash exit.
        qFatal("arrêt demandé");
    }

    // With QTDIR absent the fatal line goes to debug.log in the child's working folder; with it
    // set, the line goes to standard error and no file appears.
    void fatalMessageIsWrittenThenAborts_data()
    {
        QTest::addColumn<QString>("qtdir");
        QTest::addColumn<bool>("toFile");
        QTest::newRow("QTDIR unset: debug.log") << QString() << true;
        QTest::newRow("QTDIR set: standard error") << "/opt/qt" << false;
    }

    void fatalMessageIsWrittenThenAborts()
    {
        QFETCH(QString, qtdir);
        QFETCH(bool, toFile);
        QTemporaryDir dir;
        QProcess child;
        // The child writes debug.log into its current folder, so starting it in the temporary
        // folder keeps the file where the parent looks.
        child.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LEDGORA_FATAL_CHILD"), QStringLiteral("1"));
        // Removing QTDIR from the inherited environment stops the parent's own value from choosing
        // the destination.
        if (qtdir.isEmpty())
            env.remove(QStringLiteral("QTDIR"));
        else
            env.insert(QStringLiteral("QTDIR"), qtdir);
        child.setProcessEnvironment(env);
        // The child is this same test binary run with only fatalChild. -nocrashhandler turns off
        // the QtTest crash handler, so the abort is not reported in its place.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("-nocrashhandler"), QStringLiteral("fatalChild")});
        QVERIFY(child.waitForFinished(30000));
        // A crash exit shows that the handler let the fatal message end the process rather than
        // returning from it.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QFile log(dir.filePath(QStringLiteral("debug.log")));
        // The file's existence must match the destination: in the standard error row no debug.log
        // may be created.
        QCOMPARE(log.exists(), toFile);
        // The text is read from wherever the message went: the log file in the file row, the
        // child's standard error otherwise.
        const QString written = toFile && log.open(QIODevice::ReadOnly)
            ? QString::fromUtf8(log.readAll())
            : QString::fromLocal8Bit(child.readAllStandardError());
        QVERIFY2(written.contains(QStringLiteral(" Fatal: arrêt demandé")), qPrintable(written));
        // Only the file row checks for the opening parenthesis of the context that follows the
        // message.
        if (toFile)
            QVERIFY(written.contains(QStringLiteral(" Fatal: arrêt demandé (")));
    }

    void settingKeysIgnoreCase()
    {
        // Clearing the store that Settings uses first means that values written by earlier runs
        // cannot satisfy the comparisons.
        QSettings(QStringLiteral("MIRZOL"), QStringLiteral("Ledgora")).clear(); // whatever earlier runs left
        Settings::setValue(QStringLiteral("filepath"), QStringLiteral("/a/b.ldg"));
        // A key written in lower case is read back through the constant, and a value written
        // through the constant is read back with an upper-case key, so both point to one stored
        // entry.
        QCOMPARE(Settings::value(Settings::filePath).toString(), QStringLiteral("/a/b.ldg"));
        Settings::setValue(Settings::filePath, QStringLiteral("/c/d.ldg"));
        QCOMPARE(Settings::value(QStringLiteral("FILEPATH")).toString(), QStringLiteral("/c/d.ldg"));
        // Nothing was written under lastLogin since the store was cleared, so the given default
        // comes back.
        QCOMPARE(Settings::value(Settings::lastLogin, QStringLiteral("défaut")).toString(), QStringLiteral("défaut"));
    }

    // Cuts at the last separator of either kind. "C:\Program Files\X\x.exe" gives "C:\Program
    // Files\X", and an argument with no separator comes back unchanged.
    void programFolder_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("folder");
        QTest::newRow("windows") << "C:\\Program Files\\Ledgora\\ledgora.exe"
                                 << "C:\\Program Files\\Ledgora";
        QTest::newRow("unix") << "/opt/ledgora/bin/ledgora"
                              << "/opt/ledgora/bin";
        QTest::newRow("no separator") << "ledgora"
                                      << "ledgora";
    }

    void programFolder()
    {
        QFETCH(QString, argument);
        QFETCH(QString, folder);
        // The global scope operator is needed because this slot has the same name as the free
        // function it tests.
        QCOMPARE(::programFolder(argument), folder);
    }

    // Beside the executable first, then the machine's file (the package's).
    void installationFileSearch_data()
    {
        QTest::addColumn<bool>("besideExists");
        QTest::addColumn<bool>("machineExists");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("both") << true << true << "beside";
        QTest::newRow("beside only") << true << false << "beside";
        QTest::newRow("machine only") << false << true << "machine";
        // When neither file exists, the first path is returned so that messages can name a
        // location to put the file.
        QTest::newRow("none: the first, named in messages") << false << false << "beside";
    }

    void installationFileSearch()
    {
        QFETCH(bool, besideExists);
        QFETCH(bool, machineExists);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        // Both folders are always created, so only the presence of the file itself differs between
        // rows.
        const QString beside = dir.filePath(QStringLiteral("beside/ledgora.ini"));
        const QString machine = dir.filePath(QStringLiteral("machine/ledgora.ini"));
        for (const auto& [path, exists] : {std::pair{beside, besideExists}, std::pair{machine, machineExists}}) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            if (exists)
                QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        }
        // The candidates are passed in search order, and the first one present wins: with both
        // present, the one beside the executable is chosen.
        QCOMPARE(Installation::firstExisting({beside, machine}), chosen == QLatin1String("beside") ? beside : machine);

        const QStringList searched = Installation::searchedPaths();
        // The file beside the executable is searched first, and on Unix the machine-wide path is
        // searched second.
        QCOMPARE(searched.value(0), QCoreApplication::applicationDirPath() + QStringLiteral("/ledgora.ini"));
#ifdef Q_OS_UNIX
        QCOMPARE(searched.value(1), QStringLiteral("/etc/ledgora/ledgora.ini"));
#endif
    }

    // What the program and the tool say when no data file can be opened.
    void installationProblem_data()
    {
        // An empty byte array means no file is written, so the row tests a missing file.
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<QString>("said");
        QTest::newRow("no file") << QByteArray() << "introuvable (cherché : ";
        QTest::newRow("no key") << QByteArray("[General]\nwebsiteUrl=https://x\n")
                                << "Clé du fichier de données absente";
        // An empty expected text means the file with a key must give no problem at all.
        QTest::newRow("key") << QByteArray("[General]\ndataFileKey=00ff\n") << "";
        // The package's file is the group's: an account outside it cannot read it.
        QTest::newRow("unreadable") << QByteArray("[General]\ndataFileKey=00ff\n") << "n'est pas lisible";
    }

    // Each problem message must contain its own fragment and the file's path in native separators,
    // so the user is told which file to look at.
    void installationProblem()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledgora.ini"));
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // Leaving only the owner's write permission makes the file unreadable. An account that can
        // still read it, such as the superuser, cannot test this row.
        if (QByteArray(QTest::currentDataTag()) == "unreadable") {
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            if (QFileInfo(path).isReadable())
                QSKIP("This account reads every file (root)");
        }
        // The path is forced for this test and reset to an empty path right after problem() is
        // read, so the override does not reach later tests.
        Installation::setFilePath(path);
        const QString problem = Installation::problem();
        Installation::setFilePath(QString());
        QVERIFY2(said.isEmpty() ? problem.isEmpty() : problem.contains(said), qPrintable(problem));
        if (!said.isEmpty())
            QVERIFY(problem.contains(QDir::toNativeSeparators(path)));
    }

    void storedPasswords()
    {
        // The password includes an apostrophe and an accented letter, so the hash has to handle
        // non-ASCII text.
        const QString stored = Password::hash(QStringLiteral("mot d'passe é"));
        QVERIFY(Password::isHashed(stored));
        // The stored form must fit within 100 characters.
        QVERIFY(stored.size() <= 100);
        // The stored form must not contain a readable part of the password.
        QVERIFY(!stored.contains(QStringLiteral("passe")));
        // Verification must accept the exact password and reject one that differs by a single
        // accent.
        QVERIFY(Password::verify(stored, QStringLiteral("mot d'passe é")));
        QVERIFY(!Password::verify(stored, QStringLiteral("mot d'passe e")));
        QVERIFY(Password::hash(QStringLiteral("mot d'passe é")) != stored); // salted

        // A value that is not a hash is compared with the typed text as it stands, so case
        // matters: "ancien" matches "ancien" but not "Ancien".
        QVERIFY(!Password::isHashed(QStringLiteral("ancien")));
        QVERIFY(Password::verify(QStringLiteral("ancien"), QStringLiteral("ancien")));
        QVERIFY(!Password::verify(QStringLiteral("ancien"), QStringLiteral("Ancien")));
    }
    // The restart on a new register hands the new process none of this one's
    // files: an inherited socket would keep the web engine's helper processes
    // of the old program alive as long as the new one runs.
    void restartPassesNoOpenFile()
    {
#ifndef Q_OS_LINUX
        QSKIP("Reads /proc");
#else
        // pipe() creates descriptors without close-on-exec, so a normal start would pass both of
        // them to the child.
        int ends[2];
        QCOMPARE(pipe(ends), 0); // inheritable, as the web engine's sockets are
        QTemporaryDir dir;
        const QString listing = dir.filePath(QStringLiteral("fd"));
        // The shell's $0 is the argument after the -c script, that is, the listing path. Writing
        // to a .tmp file and renaming it means the parent never sees a half-written listing.
        QVERIFY(startDetachedWithoutOpenFiles(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("ls /proc/self/fd > \"$0.tmp\" && mv \"$0.tmp\" \"$0\""), listing}));
        // The detached start returns at once, so the test polls until the renamed file appears.
        QTRY_VERIFY(QFileInfo::exists(listing));
        QFile file(listing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList open = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        close(ends[0]);
        close(ends[1]);
        // Descriptor 1 is the shell's redirection into the listing, so it must appear; this shows
        // the listing really comes from the child.
        QVERIFY(open.contains(QStringLiteral("1"))); // the listing itself
        // Neither pipe end may appear among the child's descriptors.
        QVERIFY2(!open.contains(QString::number(ends[0])), qPrintable(open.join(QLatin1Char(' '))));
        QVERIFY2(!open.contains(QString::number(ends[1])), qPrintable(open.join(QLatin1Char(' '))));
#endif
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
