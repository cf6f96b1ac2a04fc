// ledgora-admin, run as a separate program as administrators run it.

#include "testsupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Runs ledgora-admin as a child process for each check and judges it by exit code, standard
// output, standard error and the files left behind. All tests share m_dir, so each test names its
// own register files to keep one test's files out of another's way.
class TestAdminTool : public QObject
{
    Q_OBJECT

private:
    // Holds m_ini and every register the tests make; the folder and its contents go when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    // Passed to --installation by run() unless the caller names another file.
    QString m_ini;

    // Outcome of one run of the tool.
    struct Result
    {
        // -1 when the tool did not finish within the wait or did not exit normally, so a
        // comparison with any expected exit code fails.
        int code;
        QString out;
        QString err;
    };

    // The per-user data folder of the tool's runs (backups, print files).
    QTemporaryDir m_data;

    // Built from the same m_data path that run() sets as XDG_DATA_HOME, so it points inside the
    // tool's per-user data of these tests.
    QString saveFolder() const { return m_data.path() + QStringLiteral("/MIRZOL/Ledgora/save/"); }

    // Names only, no paths; an absent folder gives an empty list rather than an error.
    QStringList backupsOf(const QString& stem) const
    {
        // The pattern fixes only the stem and the ending: "lecture" matches
        // "lecture.<anything>.save.ldg", and what stands between them is not checked.
        return QDir(saveFolder()).entryList({stem + QStringLiteral(".*.save.ldg")}, QDir::Files);
    }

    // Every file under `folder`, its own path relative to it.
    static QStringList filesUnder(const QString& folder)
    {
        // Folders are listed as well as files, and hidden entries count too, so an empty result
        // means the tool created nothing at all, not even an empty dot folder.
        QStringList files;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder).relativeFilePath(it.next());
        return files;
    }

    // The tool run with no installation file named, in an empty folder,
    // with empty per-user folders: whatever it creates is seen.
    Result runBare(const QStringList& args, const QString& folder, const QByteArray& input = {})
    {
        // No --installation argument here, unlike run().
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Pointing HOME and the XDG folders at `folder` makes every per-user location resolve
        // inside it, so filesUnder() sees anything the tool writes there.
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            environment.insert(QLatin1String(name), folder);
        tool.setProcessEnvironment(environment);
        // A relative file argument such as "nouveau.ldg" or "x.csv" would also be created inside
        // `folder`.
        tool.setWorkingDirectory(folder);
        tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"), args);
        // The input is sent even to commands that should not read it; closing the channel then
        // gives end of input, so a tool waiting for a password line does not hang.
        tool.write(input);
        tool.closeWriteChannel();
        // Waits at most 60 seconds.
        if (!tool.waitForFinished(60000))
            return {-1, {}, {}};
        // exitCode() means nothing after a crash, so a crash is turned into -1.
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
    }

    // Only XDG_DATA_HOME is redirected: HOME and the working directory stay those of the test
    // process. An empty `ini` means m_ini.
    Result run(const QStringList& args, const QByteArray& input = {}, const QString& ini = {})
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
        tool.setProcessEnvironment(environment);
        // Standard output and standard error are kept apart so tests can check that a password
        // reaches neither and that errors go to standard error alone.
        tool.setProcessChannelMode(QProcess::SeparateChannels);
        tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                   QStringList{QStringLiteral("--installation"), ini.isEmpty() ? m_ini : ini} + args);
        tool.write(input);
        tool.closeWriteChannel();
        if (!tool.waitForFinished(60000))
            return {-1, {}, {}};
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
    }

private slots:
    void initTestCase()
    {
        // Test mode changes the standard paths of this test process only; the child's per-user
        // folders come from the environment set in run() and runBare().
        QStandardPaths::setTestModeEnabled(true);
        TestSupport::useTestInstallation(m_dir.path());
        // Named after the setup call above; this is the path given as --installation.
        m_ini = m_dir.filePath(QStringLiteral("ledgora.ini"));
    }

    void createThenInfo()
    {
        const QString file = m_dir.filePath(QStringLiteral("registre.ldg"));
        // The password comes on standard input, one line ended by a newline.
        const Result created
            = run({QStringLiteral("create"), file, QStringLiteral("--account"), QStringLiteral("admin")},
                  "Mot de passe admin\n");
        QCOMPARE(created.code, 0);
        // The password typed must not be echoed on standard output.
        QVERIFY(!created.out.contains(QStringLiteral("Mot de passe admin")));

        // info only reads: the new file is shown as created, its schema
        // steps waiting for the first opening that writes.
        const Result info = run({QStringLiteral("info"), file});
        QCOMPARE(info.code, 0);
        QVERIFY2(info.out.contains(QStringLiteral("Version du schéma : 100")), qPrintable(info.out));
        QVERIFY(info.out.contains(QStringLiteral("acces : 1")));
        QVERIFY(info.out.contains(QStringLiteral("personnes : 0")));

        // Reads the register as raw bytes to look at what is stored on disk.
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // The plain SQLite header, the account name and table definitions are all absent from the
        // bytes, so the content is not stored readable.
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("admin"));
        QVERIFY(!bytes.contains("CREATE TABLE"));
    }

    // A disk that fills up while the register is made (here a file-size
    // limit on the tool): the administrator account cannot be written, so no
    // register is made, and the half-made file goes.
    void creationWithoutAdministratorLeavesNoFile()
    {
        const QString file = m_dir.filePath(QStringLiteral("a-moitie.ldg"));
        // Runs through bash so the size limit applies to the tool alone, not to the test.
        QProcess tool;
        // Beyond 16 KiB a write fails (EFBIG) instead of stopping the program:
        // the accounts table is made, not much after it.
        tool.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\""),
                    QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"), QStringLiteral("--installation"), m_ini,
                    QStringLiteral("create"), file, QStringLiteral("--account"), QStringLiteral("admin")});
        tool.write("Mot de passe admin\n");
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(60000));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        // Exit 3 is expected when the account cannot be written.
        QCOMPARE(tool.exitCode(), 3);
        QVERIFY2(err.contains(QStringLiteral("Le compte administrateur n'a pas pu être enregistré")), qPrintable(err));
        QVERIFY(!QFileInfo::exists(file));
        // The rollback journal beside the register must be gone as well.
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-journal")));

        // Without the limit the same creation succeeds.
        QCOMPARE(run({QStringLiteral("create"), file, QStringLiteral("--account"), QStringLiteral("admin")},
                     "Mot de passe admin\n")
                     .code,
                 0);
        QVERIFY(QFileInfo::exists(file));
    }

    // Each row gives a command, the kind of file refusals() prepares for it, and the expected exit
    // code: 1 unknown command, 2 missing file, 3 unreadable file, 4 refused creation.
    void refusals_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("fileKind");
        QTest::addColumn<int>("code");
        QTest::newRow("create over an existing file") << "create"
                                                      << "existing" << 4;
        QTest::newRow("create without password") << "create"
                                                 << "new-no-password" << 4;
        QTest::newRow("info on a missing file") << "info"
                                                << "missing" << 2;
        QTest::newRow("info on a file that is not a database") << "info"
                                                               << "garbage" << 3;
        QTest::newRow("info with another installation key") << "info"
                                                            << "other-key" << 3;
        QTest::newRow("info on a keyed file that is not a register") << "info"
                                                                     << "keyed-not-register" << 3;
        QTest::newRow("unknown command") << "supprimer"
                                         << "existing" << 1;
    }

    // The file is named after fileKind in the shared m_dir; "missing" and "new-no-password"
    // prepare nothing, and since no input is sent, create gets no password line.
    void refusals()
    {
        QFETCH(QString, command);
        QFETCH(QString, fileKind);
        QFETCH(int, code);
        const QString file = m_dir.filePath(fileKind + QStringLiteral(".ldg"));
        QString ini;
        // 2048 copies of one byte: a file that exists but is not a database. The unknown-command
        // row reuses "existing".
        if (fileKind == QLatin1String("existing") || fileKind == QLatin1String("garbage")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(2048, '\x5a'));
        } else if (fileKind == QLatin1String("keyed-not-register")) {
            // The connection is named after fileKind. This builds a real database opened with the
            // test key but holding only a notes table, so info must fail on the missing register
            // tables.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), fileKind);
            other.setDatabaseName(file);
            other.setPassword(TestSupport::testDataFileKey());
            other.setConnectOptions(QStringLiteral("QSQLITE_CREATE_KEY"));
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(QStringLiteral("CREATE TABLE notes (texte text)"), other).isActive());
            other.close();
        } else if (fileKind == QLatin1String("other-key")) {
            QCOMPARE(run({QStringLiteral("create"), file, QStringLiteral("--account"), QStringLiteral("admin")},
                         "Mot de passe admin\n")
                         .code,
                     0);
            ini = m_dir.filePath(QStringLiteral("other.ini"));
            QSettings(ini, QSettings::IniFormat).setValue(QStringLiteral("dataFileKey"), QStringLiteral("autre"));
        }
        // Snapshot of the bytes before the run; empty when there is no file.
        const QByteArray before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        // No input, and the default installation unless the other-key row set `ini`.
        const Result result = run({command, file}, QByteArray(), ini);
        QCOMPARE(result.code, code);
        QVERIFY(!result.err.isEmpty());
        if (fileKind == QLatin1String("keyed-not-register"))
            QVERIFY2(result.err.contains(QStringLiteral("tables du registre")), qPrintable(result.err));
        QFile after(file);
        // For the two kinds with no file, nothing may be created; for the others, any file present
        // must be unchanged byte for byte.
        if (fileKind == QLatin1String("missing") || fileKind == QLatin1String("new-no-password"))
            QVERIFY(!after.exists());
        else if (after.open(QIODevice::ReadOnly))
            QCOMPARE(after.readAll(), before);
    }

    // Every command's help, and the whole usage: on standard output, exit
    // 0, and nothing read, opened or created, even with a file named.
    void help_data()
    {
        // Two rows per command: help alone, and help after a file name. With 18 commands that
        // gives 36 rows plus the 2 whole-usage rows, 38 in all. `shown` is the command name
        // followed by a space, e.g. "create ".
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole usage") << QStringList{"--help"} << "Codes de sortie";
        QTest::newRow("whole usage, short") << QStringList{"-h"} << "import-csv FICHIER";
        for (const char* command : {"create", "info", "migrate", "server-setup", "demo", "journal", "verify", "export",
                                    "attachments", "backups", "restore", "recovery-sheet", "recover", "retention",
                                    "import-dsn", "import-csv", "check", "seal"}) {
            const QString name = QLatin1String(command);
            QTest::newRow(command) << QStringList{name, "--help"} << name + QStringLiteral(" ");
            QTest::newRow(qPrintable(name + " FICHIER --help"))
                << QStringList{name, "nouveau.ldg", "--help"} << name + QStringLiteral(" ");
        }
    }

    // A password is offered on standard input to show that help reads none of it. The named
    // "nouveau.ldg" would land in the bare folder, so an empty filesUnder() proves it was not
    // created.
    void help()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        // A fresh folder for each row, so files left by one row cannot hide another's.
        QTemporaryDir bare;
        const Result result = runBare(args, bare.path(), "Mot de passe admin 2024\n");
        QCOMPARE(result.code, 0);
        QVERIFY2(result.out.startsWith(QStringLiteral("Usage : ledgora-admin")), qPrintable(result.out));
        QVERIFY2(result.out.contains(shown), qPrintable(result.out));
        QVERIFY2(result.out.contains(QStringLiteral("Codes de sortie")), qPrintable(result.out));
        // Nothing at all on standard error.
        QCOMPARE(result.err, QString());
        QCOMPARE(filesUnder(bare.path()), QStringList());
    }

    // Where a file or a value is expected, an option is refused (exit 1)
    // and nothing is made.
    void optionWhereFileExpected_data()
    {
        // Each row puts an option, or nothing, where a file or a value belongs: "--since" is
        // followed by another option, and "--entries" ends the list with no number.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("create --force") << QStringList{"create", "--force"};
        QTest::newRow("info --pdf") << QStringList{"info", "--pdf"};
        QTest::newRow("backups -x") << QStringList{"backups", "-x"};
        QTest::newRow("restore r.ldg --latest") << QStringList{"restore", "r.ldg", "--latest"};
        QTest::newRow("export --pdf --csv")
            << QStringList{"export", "r.ldg", "--company", "1", "--register", "employees", "--pdf", "--csv", "x.csv"};
        QTest::newRow("journal --since --help-me") << QStringList{"journal", "r.ldg", "--since", "--help-me"};
        QTest::newRow("demo --entries missing") << QStringList{"demo", "d.ldg", "--entries"};
    }

    // Relative names such as r.ldg, d.ldg or x.csv would be created inside the bare folder, so an
    // empty listing shows the refusal came before any file was touched.
    void optionWhereFileExpected()
    {
        QFETCH(QStringList, args);
        QTemporaryDir bare;
        const Result result = runBare(args, bare.path(), "Mot de passe admin 2024\n");
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains(QStringLiteral("Erreur : ")), qPrintable(result.err));
        QCOMPARE(result.out, QString());
        QCOMPARE(filesUnder(bare.path()), QStringList());
    }

    // A register that is not there: exit 2 for every command that reads one,
    // backups included (which still lists the copies it finds).
    void missingRegister_data()
    {
        // Rows hold the command and its options only; the missing file is inserted later.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("info") << QStringList{"info"};
        QTest::newRow("backups") << QStringList{"backups"};
        QTest::newRow("check") << QStringList{"check"};
        QTest::newRow("journal") << QStringList{"journal"};
        QTest::newRow("verify") << QStringList{"verify"};
        QTest::newRow("attachments") << QStringList{"attachments"};
        QTest::newRow("retention") << QStringList{"retention"};
        QTest::newRow("migrate") << QStringList{"migrate", "postgresql://a@localhost:5432/b?sslmode=disable"};
        QTest::newRow("export") << QStringList{"export", "--company", "1", "--register", "employees", "--csv", "o.csv"};
    }

    void missingRegister()
    {
        QFETCH(QStringList, args);
        const QString missing = m_dir.filePath(QStringLiteral("absent.ldg"));
        // The missing file goes right after the command, e.g. {"export", "--company", ...} becomes
        // {"export", .../absent.ldg, "--company", ...}.
        args.insert(1, missing);
        const Result result = run(args);
        QCOMPARE(result.code, 2);
        QVERIFY2(result.err.contains(QStringLiteral("introuvable")), qPrintable(result.err));
        // The lookup must not create the register.
        QVERIFY(!QFileInfo::exists(missing));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("o.csv"))));
    }

    // The administrator password has at least 12 characters (as a person
    // counts them), for create and demo alike; refused, nothing is made.
    void administratorPassword_data()
    {
        // The limit sits between eleven and twelve; the accented rows use two-byte UTF-8 letters,
        // so eleven of them (22 bytes) are still refused. This shows the tool counts characters,
        // not bytes. Refusal is exit 4.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("code");
        QTest::newRow("create, one character") << "create"
                                               << "x" << 4;
        QTest::newRow("create, eleven") << "create"
                                        << "onze-carac." << 4;
        QTest::newRow("create, eleven accented") << "create"
                                                 << "éèàçùâêîôûë" << 4;
        QTest::newRow("create, twelve accented") << "create"
                                                 << "éèàçùâêîôûëï" << 0;
        QTest::newRow("demo, eleven") << "demo"
                                      << "onze-carac." << 4;
        QTest::newRow("demo, twelve") << "demo"
                                      << "douze-carac." << 0;
    }

    void administratorPassword()
    {
        QFETCH(QString, command);
        QFETCH(QString, password);
        QFETCH(int, code);
        // One file per row, named from its tag with spaces replaced: "create, eleven" gives
        // "mdp-create,-eleven.ldg". A success in one row therefore never makes a later create meet
        // an existing file.
        const QString file
            = m_dir.filePath(QStringLiteral("mdp-%1.ldg").arg(QTest::currentDataTag()).replace(' ', '-'));
        QStringList args{command, file, QStringLiteral("--account"), QStringLiteral("admin")};
        if (command == QLatin1String("demo"))
            args << QStringLiteral("--entries") << QStringLiteral("2");
        const Result result = run(args, password.toUtf8() + "\n");
        QCOMPARE(result.code, code);
        // The file must exist exactly when the command succeeded.
        QCOMPARE(QFileInfo::exists(file), code == 0);
        if (code != 0)
            QVERIFY2(result.err.contains(QStringLiteral("au moins 12 caractères")), qPrintable(result.err));
        // Very short passwords such as "x" are skipped, as they could appear in any output by
        // chance.
        if (password.size() > 3)
            QVERIFY(!result.out.contains(password) && !result.err.contains(password));
    }

    // Commands that only read the register add no backup of it, however
    // often they run; a command that writes takes one when it changed.
    void readOnlyCommandsTakeNoBackup()
    {
        // A fresh register made by demo; creation itself must leave no backup.
        const QString file = m_dir.filePath(QStringLiteral("lecture.ldg"));
        QCOMPARE(run({QStringLiteral("demo"), file, QStringLiteral("--entries"), QStringLiteral("3"),
                      QStringLiteral("--account"), QStringLiteral("admin")},
                     "Mot de passe admin\n")
                     .code,
                 0);
        QCOMPARE(backupsOf(QStringLiteral("lecture")), QStringList());
        const QString csv = m_dir.filePath(QStringLiteral("lecture.csv"));
        // info runs twice so a repeat is covered; attachments without --encrypt is counted among
        // the reads.
        const QList<QStringList> reads{
            {"info", file},
            {"info", file},
            {"check", file},
            {"verify", file},
            {"journal", file},
            {"backups", file},
            {"attachments", file, "--folder", m_dir.path()},
            {"retention", file},
            {"export", file, "--company", "1", "--register", "employees", "--csv", csv},
        };
        for (const QStringList& args : reads) {
            const Result result = run(args);
            // Exit 6 is accepted for a read besides 0; only the absence of a backup is checked.
            QVERIFY2(result.code == 0 || result.code == 6, qPrintable(args.join(' ') + result.err));
            QVERIFY2(backupsOf(QStringLiteral("lecture")).isEmpty(), qPrintable(args.join(' ')));
        }
        // A command that may write: one copy of the register as it is.
        QCOMPARE(run(QStringList{QStringLiteral("attachments"), file, QStringLiteral("--folder"), m_dir.path(),
                                 QStringLiteral("--encrypt")}
                         + TestSupport::adminAccountArgs(),
                     "Mot de passe admin\n")
                     .code,
                 0);
        QCOMPARE(backupsOf(QStringLiteral("lecture")).size(), 1);
        // Unchanged since: none more.
        QCOMPARE(run(QStringList{QStringLiteral("attachments"), file, QStringLiteral("--folder"), m_dir.path(),
                                 QStringLiteral("--encrypt")}
                         + TestSupport::adminAccountArgs(),
                     "Mot de passe admin\n")
                     .code,
                 0);
        QCOMPARE(backupsOf(QStringLiteral("lecture")).size(), 1);
    }
};

// Provides main() for a test with no GUI. The .moc include below is needed because a Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestAdminTool)
#include "tst_admin_tool.moc"
