// Programs writing to a register on a PostgreSQL server while their sessions
// die under them: backends killed, then the server restarted. Each program
// carries on by itself within seconds, says in French that the server is away
// while it is, and every validation it acknowledged stays in the register,
// numbered without a duplicate or a gap.

#include "pgcluster.h"
#include "registerstore.h"
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <iostream>
#include <memory>

namespace {

constexpr int writers = 4;

// One writing program: a draft, its validation, again until `stopFile`
// exists; prints "ok ID" for each validation the store acknowledged and
// "echec REASON" for each failure.
int runWriter(const QString& url, const QString& stopFile)
{
    QTemporaryDir installation;
    QStandardPaths::setTestModeEnabled(true);
    TestSupport::useTestInstallation(installation.path());
    RegisterStore* db = RegisterStore::getInstance();
    if (!db->openDataFile(url)) {
        std::cout << "echec " << db->lastError().toStdString() << std::endl;
        return 1;
    }
    if (!TestSupport::logInAsAdmin()) {
        std::cout << "echec " << db->lastError().toStdString() << std::endl;
        return 1;
    }
    db->session().setCompanyId(1);
    for (int n = 1; !QFile::exists(stopFile); ++n) {
        const int id = db->persons().insertPersonne({{"type_contrat", "C.D.I"},
                                                     {"nom", QStringLiteral("NOM%1").arg(n)},
                                                     {"prenom", "Anne"},
                                                     {"date_entree", "2024-03-01"}});
        if (id > 0 && db->persons().validatePersonne(id)) {
            std::cout << "ok " << id << std::endl;
            continue;
        }
        std::cout << "echec " << db->lastError().toStdString() << std::endl;
        QThread::msleep(50);
    }
    return 0;
}

// A writer's process and what it printed so far.
struct Writer
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QList<int> acknowledged;
    QStringList failures;

    void readLines()
    {
        while (process->canReadLine()) {
            const QString line = QString::fromUtf8(process->readLine()).trimmed();
            if (line.startsWith(QLatin1String("ok ")))
                acknowledged << line.mid(3).toInt();
            else if (!line.isEmpty())
                failures << line;
        }
    }
};

} // namespace

class TestServerRestart : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters registers;
    RegisterStore* db = RegisterStore::getInstance();
    std::vector<Writer> m_writers;

    // True once every writer acknowledged `more` validations past `since`.
    bool everyWriterWrote(const QVector<int>& since, int more)
    {
        for (std::size_t i = 0; i < m_writers.size(); ++i) {
            m_writers[i].readLines();
            if (m_writers[i].acknowledged.size() < since.at(int(i)) + more)
                return false;
        }
        return true;
    }

    // What each writer last said went wrong, for a failure's message.
    QByteArray lastFailures() const
    {
        QStringList last;
        for (const Writer& writer : m_writers)
            last << QStringLiteral("%1 ok, %2")
                        .arg(writer.acknowledged.size())
                        .arg(writer.failures.value(writer.failures.size() - 1));
        return last.join(QStringLiteral(" | ")).toUtf8();
    }

    QVector<int> acknowledgedCounts() const
    {
        QVector<int> counts;
        for (const Writer& writer : m_writers)
            counts << writer.acknowledged.size();
        return counts;
    }

private slots:
    void initTestCase()
    {
        registers.setEngine(TestSupport::serverEngine);
        QVERIFY(registers.cluster());
    }

    void writersCarryOnAfterLostSessions()
    {
        PgCluster* server = registers.cluster();
        const QString url = registers.newLocation();
        QVERIFY(TestSupport::createAndOpenRegister(url));
        QCOMPARE(db->references().insertSociete({{"nom", "Groupe"}}), 1);
        const QString stopFile = registers.filePath(QStringLiteral("stop"));

        m_writers.resize(writers);
        for (Writer& writer : m_writers) {
            writer.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), url, stopFile});
            QVERIFY(writer.process->waitForStarted());
        }
        // The waits are long enough for a loaded machine; a program that does
        // not reconnect by itself never writes again, however long it waits.
        QTRY_VERIFY2_WITH_TIMEOUT(everyWriterWrote(QVector<int>(writers, 0), 3), lastFailures(), 90000);

        // Every session of the programs killed, the test's own store's too.
        QVERIFY(server->superuser(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                                 " WHERE application_name = 'ledgora'")));
        const QVector<int> beforeKill = acknowledgedCounts();
        QTRY_VERIFY2_WITH_TIMEOUT(everyWriterWrote(beforeKill, 3), lastFailures(), 90000);

        // The server away for a moment, then back on the same port.
        QVERIFY2(server->restart(1500), qPrintable(server->error()));
        const QVector<int> beforeRestart = acknowledgedCounts();
        QTRY_VERIFY2_WITH_TIMEOUT(everyWriterWrote(beforeRestart, 3), lastFailures(), 90000);

        QFile(stopFile).open(QIODevice::WriteOnly);
        QList<int> acknowledged;
        for (Writer& writer : m_writers) {
            QVERIFY(writer.process->waitForFinished(30000));
            writer.readLines();
            QCOMPARE(writer.process->exitCode(), 0);
            acknowledged << writer.acknowledged;
            // While the server was away, the programs said so.
            for (const QString& failure : qAsConst(writer.failures))
                QVERIFY2(failure.contains(QStringLiteral("Le serveur du registre ne répond pas"))
                             || failure.contains(QStringLiteral("Le serveur du registre a cessé de répondre")),
                         qPrintable(failure));
        }

        // The test's own store reads again on a new session, with the
        // session's settings applied again.
        db->session().setCompanyId(1);
        const FieldMapList registered = db->persons().getPersonnesByBrouillon(0);
        QVERIFY2(db->lastError().isEmpty(), qPrintable(db->lastError()));
        QSqlQuery setting;
        QVERIFY(setting.exec(QStringLiteral("SHOW lock_timeout")) && setting.next());
        QCOMPARE(setting.value(0).toString(), QStringLiteral("10s"));

        // Nothing acknowledged is lost; numbers 1..N, each once.
        QSet<int> registeredIds;
        QList<int> numbers;
        for (const FieldMap& row : registered) {
            registeredIds << row.value(QStringLiteral("id")).toInt();
            numbers << row.value(QStringLiteral("num_ordre")).toInt();
        }
        for (const int id : qAsConst(acknowledged))
            QVERIFY2(registeredIds.contains(id), qPrintable(QStringLiteral("fiche %1 perdue").arg(id)));
        std::sort(numbers.begin(), numbers.end());
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers.at(i), i + 1);
        QVERIFY(numbers.size() >= acknowledged.size());
    }

    void cleanupTestCase()
    {
        QFile(registers.filePath(QStringLiteral("stop"))).open(QIODevice::WriteOnly);
        for (Writer& writer : m_writers) {
            if (writer.process->state() != QProcess::NotRunning && !writer.process->waitForFinished(10000)) {
                writer.process->kill();
                writer.process->waitForFinished();
            }
        }
    }
};

int main(int argc, char* argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--writer") == 0) {
        QCoreApplication app(argc, argv);
        return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestServerRestart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_serverrestart.moc"
