// ledgora-admin, run as a separate program as administrators run it.

#include "testsupport.h"

#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestAdminTool : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_ini;

    struct Result
    {
        int code;
        QString out;
        QString err;
    };

    Result run(const QStringList& args, const QByteArray& input = {}, const QString& ini = {})
    {
        QProcess tool;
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
        QStandardPaths::setTestModeEnabled(true);
        TestSupport::useTestInstallation(m_dir.path());
        m_ini = m_dir.filePath(QStringLiteral("ledgora.ini"));
    }

    void createThenInfo()
    {
        const QString file = m_dir.filePath(QStringLiteral("registre.ldg"));
        const Result created = run({QStringLiteral("create"), file}, "Mot de passe admin\n");
        QCOMPARE(created.code, 0);
        QVERIFY(!created.out.contains(QStringLiteral("Mot de passe admin")));

        const Result info = run({QStringLiteral("info"), file});
        QCOMPARE(info.code, 0);
        QVERIFY2(info.out.contains(QStringLiteral("Version du schéma : 130")), qPrintable(info.out));
        QVERIFY(info.out.contains(QStringLiteral("acces : 1")));
        QVERIFY(info.out.contains(QStringLiteral("personnes : 0")));

        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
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
        QProcess tool;
        // Beyond 16 KiB a write fails (EFBIG) instead of stopping the program:
        // the accounts table is made, not much after it.
        tool.start(QStringLiteral("bash"),
                   {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 16; exec \"$0\" \"$@\""),
                    QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"), QStringLiteral("--installation"), m_ini,
                    QStringLiteral("create"), file});
        tool.write("Mot de passe admin\n");
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(60000));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 3);
        QVERIFY2(err.contains(QStringLiteral("Le compte administrateur n'a pas pu être enregistré")), qPrintable(err));
        QVERIFY(!QFileInfo::exists(file));
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-journal")));

        // Without the limit the same creation succeeds.
        QCOMPARE(run({QStringLiteral("create"), file}, "Mot de passe admin\n").code, 0);
        QVERIFY(QFileInfo::exists(file));
    }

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

    void refusals()
    {
        QFETCH(QString, command);
        QFETCH(QString, fileKind);
        QFETCH(int, code);
        const QString file = m_dir.filePath(fileKind + QStringLiteral(".ldg"));
        QString ini;
        if (fileKind == QLatin1String("existing") || fileKind == QLatin1String("garbage")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(2048, '\x5a'));
        } else if (fileKind == QLatin1String("keyed-not-register")) {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), fileKind);
            other.setDatabaseName(file);
            other.setPassword(TestSupport::testDataFileKey());
            other.setConnectOptions(QStringLiteral("QSQLITE_CREATE_KEY"));
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(QStringLiteral("CREATE TABLE notes (texte text)"), other).isActive());
            other.close();
        } else if (fileKind == QLatin1String("other-key")) {
            QCOMPARE(run({QStringLiteral("create"), file}, "pw\n").code, 0);
            ini = m_dir.filePath(QStringLiteral("other.ini"));
            QSettings(ini, QSettings::IniFormat).setValue(QStringLiteral("dataFileKey"), QStringLiteral("autre"));
        }
        const QByteArray before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        const Result result = run({command, file}, QByteArray(), ini);
        QCOMPARE(result.code, code);
        QVERIFY(!result.err.isEmpty());
        if (fileKind == QLatin1String("keyed-not-register"))
            QVERIFY2(result.err.contains(QStringLiteral("tables du registre")), qPrintable(result.err));
        QFile after(file);
        if (fileKind == QLatin1String("missing") || fileKind == QLatin1String("new-no-password"))
            QVERIFY(!after.exists());
        else if (after.open(QIODevice::ReadOnly))
            QCOMPARE(after.readAll(), before);
    }
};

QTEST_GUILESS_MAIN(TestAdminTool)
#include "tst_admin_tool.moc"
