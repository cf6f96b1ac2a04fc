// A register shared with other programs: what the store does when another
// program keeps the file locked.

#include "personqueries.h"
#include "registerstore.h"
#include "testsupport.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <iostream>

namespace {

// Expected start of the store's error when another connection holds the file's lock. The tests
// match it with startsWith or contains, so the store may add detail after it. The failureReasons
// rows "busy" and "locked table" expect it as well.
const QString busyReason = QStringLiteral("Le registre est occupé par un autre poste");

// Another connection to the same file holding the write lock, as another
// program does in the middle of a change.
class WriteLockHolder
{
public:
    // Opens a second named connection with the same driver and key. BEGIN IMMEDIATE takes the
    // write lock, and the insert into sessions leaves an uncommitted change inside it. m_locked is
    // true only if all three steps succeed: a failed open skips both queries. The lock lasts until
    // the destructor runs.
    explicit WriteLockHolder(const QString& file)
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), name());
        other.setDatabaseName(file);
        other.setPassword(TestSupport::testDataFileKey());
        m_locked = other.open() && QSqlQuery(QStringLiteral("BEGIN IMMEDIATE"), other).isActive()
            && QSqlQuery(QStringLiteral("INSERT INTO sessions (pseudo) VALUES ('autre poste')"), other).isActive();
    }
    // Rolls back, so the row inserted into sessions never reaches the file and the tests' row
    // counts stay unchanged. The inner scope ends every handle to the connection before
    // removeDatabase, which Qt expects to find no QSqlDatabase or QSqlQuery still using it.
    ~WriteLockHolder()
    {
        {
            // Passing false fetches the connection without reopening it.
            QSqlDatabase other = QSqlDatabase::database(name(), false);
            QSqlQuery(QStringLiteral("ROLLBACK"), other);
            other.close();
        }
        QSqlDatabase::removeDatabase(name());
    }
    bool isLocked() const { return m_locked; }

private:
    // The same name is used to create the connection and to fetch and remove it later.
    static QString name() { return QStringLiteral("other-program"); }
    bool m_locked = false;
};

// The statements run on the store's connection while it lives.
class StatementTrace
{
public:
    // Reads the raw sqlite3 pointer from the default connection's driver handle, which is the
    // connection the store uses. It then registers record for each statement that starts running.
    // If the handle is invalid, nothing is traced and isTracing reports false. Construct it only
    // after the store has opened its connection.
    StatementTrace()
    {
        const QVariant handle = QSqlDatabase::database().driver()->handle();
        m_db = handle.isValid() ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
        if (m_db)
            sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementTrace::record, &m_statements);
    }
    // Removes the callback so sqlite never appends to m_statements after it is destroyed.
    ~StatementTrace()
    {
        if (m_db)
            sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
    }
    bool isTracing() const { return m_db != nullptr; }
    const QStringList& statements() const { return m_statements; }

private:
    // For SQLITE_TRACE_STMT, the last argument carries the statement's SQL text, and context is
    // the list passed at registration. It returns 0 because the return value of the trace callback
    // is not used.
    static int record(unsigned, void* context, void*, void* sql)
    {
        static_cast<QStringList*>(context)->append(QString::fromUtf8(static_cast<const char*>(sql)));
        return 0;
    }
    sqlite3* m_db = nullptr;
    QStringList m_statements;
};

// The second program of the lock tests: for each line read, tries one write
// on the register and answers "ok" or the error.
int runWriter(const QString& file)
{
    // Lets the child process find the SQLITECIPHER driver plugin from the build's binary folder.
    QCoreApplication::addLibraryPath(QStringLiteral(LEDGORA_BIN_DIR));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"));
    db.setDatabaseName(file);
    db.setPassword(TestSupport::testDataFileKey());
    // With a 200 ms busy wait, a lock left behind by the store makes this insert fail quickly with
    // an error line instead of blocking the parent's read.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
    if (!db.open()) {
        std::cout << "open failed" << std::endl;
        return 1;
    }
    std::string line;
    // Answers one line per line read. The loop ends when the parent closes the child's stdin in
    // cleanupTestCase, and the child then exits with 0.
    while (std::getline(std::cin, line)) {
        QSqlQuery write(db);
        const bool ok = write.exec(QStringLiteral("INSERT INTO sessions (pseudo) VALUES ('second programme')"));
        std::cout << (ok ? std::string("ok") : write.lastError().text().toStdString()) << std::endl;
    }
    return 0;
}

// Runs on the default connection and returns -1 when the query gives no row. A table that cannot
// be read still gives the same value before and after, so the comparison still holds.
int rowCount(const QString& table)
{
    QSqlQuery query(QStringLiteral("SELECT count(*) FROM %1").arg(table)); // table names come from the test
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// Required so that QSqlError can be a QTest data column in failureReasons_data.
Q_DECLARE_METATYPE(QSqlError)

class TestSharedFile : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters registers;
    RegisterStore* db = RegisterStore::getInstance();

    // One child process serves the whole test case. It is started at the end of initTestCase and
    // stopped in cleanupTestCase.
    QProcess writer; // another program on the same register

    // One register for the write and read tests: a refused write changes nothing.
    int societe = 0, draft = 0, registered = 0, interim = 0, group = 0, ecole = 0, acces = 0, attachement = 0;

    // How long the store waits for another program's lock in these tests.
    static void shortenBusyTimeout() { QVERIFY(QSqlQuery(QStringLiteral("PRAGMA busy_timeout = 100")).isActive()); }

private slots:
    // Creates one row of each kind the write tests act on and keeps its id in a field. The company
    // is created and set on the session before any person is added. The attachment is tied to the
    // draft, and the registered person is validated before it is updated. All of this happens
    // before any lock is taken.
    void initTestCase()
    {
        QVERIFY(registers.openNew());
        societe = db->references().insertSociete({{"nom", "Alpha"}});
        db->session().setCompanyId(societe);
        draft = db->persons().insertPersonne({{"nom", "Brouillon"}});
        registered = db->persons().insertPersonne({{"nom", "Inscrit"}});
        QVERIFY(db->persons().validatePersonne(registered));
        interim = db->references().insertInterim({{"nom", "Agence"}, {"active", "1"}});
        group = db->references().insertGroupEmployeur({{"nom", "Groupe"}, {"active", "1"}});
        ecole = db->references().insertEcole({{"nom", "École"}, {"active", "1"}});
        acces = db->accounts().insertAcces(
            {{"pseudo", "marie"}, {"password", "x"}, {"actif", "1"}, {"administrator", "0"}});
        attachement = db->attachments().insertAttachement(QString::number(draft), QStringLiteral("Contrat"),
                                                          QStringLiteral("contrat.pdf"));
        QVERIFY(attachement > 0);
        QVERIFY(db->accounts().insertSession(QStringLiteral("admin"), QStringLiteral("Alpha")));
        QVERIFY(db->persons().updatePersonne(registered, {{"nom", "Inscrite"}, {"poste", "Serveur"}}));

        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The child is this same executable in writer mode, pointed at the file the store just
        // opened.
        writer.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--writer"), QSqlDatabase::database().databaseName()});
        QVERIFY(writer.waitForStarted());
    }

    void cleanupTestCase()
    {
        // Closing stdin ends the writer's read loop, so waitForFinished sees a normal exit.
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished(10000));
    }

    // Every write refused because another program holds the lock past the
    // wait reports failure with its reason, and writes nothing.
    void writesRefusedUnderLockReportFailure_data()
    {
        // Row names must match the keys of the refused map in the test function, and the contains
        // check there catches a mismatch.
        QTest::addColumn<QString>("operation");
        for (const char* operation : {"insertPersonne",
                                      "updatePersonne (draft)",
                                      "updatePersonne (validated)",
                                      "validatePersonne",
                                      "deletePersonne",
                                      "insertSociete",
                                      "updateSociete",
                                      "deleteSociete",
                                      "insertInterim",
                                      "updateInterim",
                                      "deleteInterim",
                                      "insertGroupEmployeur",
                                      "updateGroupEmployeur",
                                      "deleteGroupEmployeur",
                                      "insertEcole",
                                      "updateEcole",
                                      "deleteEcole",
                                      "insertAcces",
                                      "updateAcces",
                                      "deleteAcces",
                                      "insertSession",
                                      "updateSession",
                                      "deleteSession",
                                      "insertAttachement",
                                      "deleteAttachement"})
            QTest::newRow(operation) << QString::fromLatin1(operation);
    }

    // Takes row counts and the draft's row, holds the other connection's lock, runs one write,
    // then checks the write's result and the store's reason. It counts again only after the lock
    // is released.
    void writesRefusedUnderLockReportFailure()
    {
        QFETCH(QString, operation);
        // A single FieldMap carries fields for persons, references and accounts, and the same map
        // is given to every insert and update.
        const FieldMap changed{{"nom", "Changé"}, {"active", "1"}, {"pseudo", "marie"}, {"actif", "1"}};

        // Each operation gives its failure as its result: false, or -1 (0 for a person).
        const QHash<QString, std::function<bool()>> refused{
            {"insertPersonne", [&] { return db->persons().insertPersonne(changed) == 0; }},
            {"updatePersonne (draft)", [&] { return !db->persons().updatePersonne(draft, changed); }},
            {"updatePersonne (validated)", [&] { return !db->persons().updatePersonne(registered, changed); }},
            {"validatePersonne", [&] { return !db->persons().validatePersonne(draft); }},
            {"deletePersonne", [&] { return !db->persons().deletePersonne(draft); }},
            {"insertSociete", [&] { return db->references().insertSociete(changed) == -1; }},
            {"updateSociete", [&] { return !db->references().updateSociete(societe, changed); }},
            {"deleteSociete", [&] { return !db->references().deleteSociete(societe); }},
            {"insertInterim", [&] { return db->references().insertInterim(changed) == -1; }},
            {"updateInterim", [&] { return !db->references().updateInterim(interim, changed); }},
            {"deleteInterim", [&] { return !db->references().deleteInterim(interim); }},
            {"insertGroupEmployeur", [&] { return db->references().insertGroupEmployeur(changed) == -1; }},
            {"updateGroupEmployeur", [&] { return !db->references().updateGroupEmployeur(group, changed); }},
            {"deleteGroupEmployeur", [&] { return !db->references().deleteGroupEmployeur(group); }},
            {"insertEcole", [&] { return db->references().insertEcole(changed) == -1; }},
            {"updateEcole", [&] { return !db->references().updateEcole(ecole, changed); }},
            {"deleteEcole", [&] { return !db->references().deleteEcole(ecole); }},
            {"insertAcces", [&] { return db->accounts().insertAcces(changed) == -1; }},
            {"updateAcces", [&] { return !db->accounts().updateAcces(acces, changed); }},
            {"deleteAcces", [&] { return !db->accounts().deleteAcces(acces); }},
            {"insertSession",
             [&] { return !db->accounts().insertSession(QStringLiteral("admin"), QStringLiteral("Alpha")); }},
            {"updateSession", [&] { return !db->accounts().updateSession(QStringLiteral("Beta")); }},
            {"deleteSession", [&] { return !db->accounts().deleteSession(); }},
            {"insertAttachement",
             [&] {
                 // A refused attachment insert returns -1, like the other reference and account
                 // inserts.
                 return db->attachments().insertAttachement(QString::number(draft), QStringLiteral("Avenant"),
                                                            QStringLiteral("avenant.pdf"))
                     == -1;
             }},
            {"deleteAttachement", [&] { return !db->attachments().deleteAttachement(QString::number(attachement)); }},
        };
        QVERIFY(refused.contains(operation));

        // Also covers sessions, which WriteLockHolder writes to inside its rolled-back
        // transaction, so its count must come back unchanged as well.
        const QStringList tables{"personnes", "personnes_updates", "societe",    "interim", "group_employeur", "ecoles",
                                 "acces",     "sessions",          "attachement"};
        QStringList before;
        for (const QString& table : tables)
            before << QString::number(rowCount(table));
        // Row counts alone would miss an update or validation of the draft, so its whole row is
        // compared as well.
        const FieldMap draftBefore = db->persons().getPersonne(draft);
        {
            // The holder is destroyed at the closing brace, which rolls back its transaction
            // before the counts are taken again.
            WriteLockHolder other(QSqlDatabase::database().databaseName());
            QVERIFY(other.isLocked());
            shortenBusyTimeout();
            QVERIFY2(refused.value(operation)(), "the write was not reported as failed");
            QVERIFY2(db->lastError().startsWith(busyReason), qPrintable(db->lastError()));
        }

        // Nothing of the refused write reached the file.
        QStringList after;
        for (const QString& table : tables)
            after << QString::number(rowCount(table));
        // One extra or missing row in any listed table makes the strings differ.
        QCOMPARE(after, before);
        QCOMPARE(db->persons().getPersonne(draft), draftBefore);
    }

    // No read of the store keeps a lock once it has returned: another program
    // can write right after each one.
    void readsLeaveNoLock_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char* operation : {"getPersonne",
                                      "getPersonnesByBrouillon (registered)",
                                      "getPersonnesByBrouillon (drafts)",
                                      "searchPersons (folded)",
                                      "countBrouillonsAnterieurs",
                                      "getPostes",
                                      "getServices",
                                      "getSocietes",
                                      "getSociete",
                                      "getInterims",
                                      "getInterim",
                                      "getGroupEmployeurs",
                                      "getEcoles",
                                      "getAccesList",
                                      "getAcces",
                                      "login",
                                      "refused login",
                                      "getSessions",
                                      "getAttachements",
                                      "getAttachement",
                                      "schemaVersion"})
            QTest::newRow(operation) << QString::fromLatin1(operation);
    }

    // A first write proves the child can write before the read, so a later failure points at the
    // read itself. If the read left a transaction or lock open, the child's insert fails within
    // its 200 ms wait and prints an error instead of "ok".
    void readsLeaveNoLock()
    {
        QFETCH(QString, operation);
        const QHash<QString, std::function<void()>> reads{
            {"getPersonne", [&] { db->persons().getPersonne(registered); }},
            {"getPersonnesByBrouillon (registered)", [&] { db->persons().getPersonnesByBrouillon(0); }},
            {"getPersonnesByBrouillon (drafts)", [&] { db->persons().getPersonnesByBrouillon(1); }},
            {"searchPersons (folded)",
             [&] {
                 PersonQueries(db).searchPersons(QStringLiteral("Inscrit"), SocieteAccess{true, {}}, {});
             }},
            {"countBrouillonsAnterieurs", [&] { db->persons().countBrouillonsAnterieurs(draft); }},
            {"getPostes", [&] { db->persons().getPostes(); }},
            {"getServices", [&] { db->persons().getServices(); }},
            {"getSocietes", [&] { db->references().getSocietes(-1); }},
            {"getSociete", [&] { db->references().getSociete(societe); }},
            {"getInterims", [&] { db->references().getInterims(1); }},
            {"getInterim", [&] { db->references().getInterim(interim); }},
            {"getGroupEmployeurs", [&] { db->references().getGroupEmployeurs(-1); }},
            {"getEcoles", [&] { db->references().getEcoles(-1); }},
            {"getAccesList", [&] { db->accounts().getAccesList(-1); }},
            {"getAcces", [&] { db->accounts().getAcces(acces); }},
            {"login", [&] { db->accounts().login(QStringLiteral("marie"), QStringLiteral("x")); }},
            {"refused login", [&] { db->accounts().login(QStringLiteral("inconnu"), QStringLiteral("x")); }},
            {"getSessions", [&] { db->accounts().getSessions(); }},
            {"getAttachements", [&] { db->attachments().getAttachements(QString::number(draft)); }},
            {"getAttachement", [&] { db->attachments().getAttachement(QString::number(attachement)); }},
            {"schemaVersion", [&] { db->schemaVersion(); }},
        };
        QVERIFY(reads.contains(operation));
        writer.write("write\n");
        QVERIFY(writer.waitForReadyRead(10000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("ok")); // the writer itself works

        reads.value(operation)();
        writer.write("write\n");
        QVERIFY(writer.waitForReadyRead(10000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("ok"));
    }

    // A version that cannot be read because another program is writing the
    // file stops the opening: no version step runs on a guessed version.
    void unreadableVersionRunsNoStep()
    {
        // A fresh register is used. Its version is set back to 120 and an index is dropped, so any
        // version step that ran would show up in the trace as a TRANSACTION or INDEX statement.
        QVERIFY(registers.openNew());
        const QString file = QSqlDatabase::database().databaseName();
        QVERIFY(QSqlQuery(QStringLiteral("UPDATE config SET value = '120' WHERE name = 'version'")).isActive());
        QVERIFY(QSqlQuery(QStringLiteral("DROP INDEX idx_personne_cadre")).isActive());
        {
            // While this lock is held, the store cannot read the version, and checkVersion must
            // fail with the busy reason.
            TestSupport::ExclusiveLock other(file);
            QVERIFY(other.isLocked());
            shortenBusyTimeout();
            StatementTrace trace;
            QVERIFY(trace.isTracing());
            QVERIFY(!db->checkVersion());
            QVERIFY2(db->lastError().contains(QStringLiteral("version du registre n'a pas pu être lue")),
                     qPrintable(db->lastError()));
            QVERIFY2(db->lastError().contains(busyReason), qPrintable(db->lastError()));
            for (const QString& statement : trace.statements())
                QVERIFY2(!statement.contains(QStringLiteral("TRANSACTION"))
                             && !statement.contains(QStringLiteral("INDEX")),
                         qPrintable(statement));
        }
        // Once the lock is released, the version still reads 120, which shows that no step updated
        // it.
        QCOMPARE(db->schemaVersion(), 120);
    }

    // The reason given for each kind of failure.
    void failureReasons_data()
    {
        QTest::addColumn<QSqlError>("error");
        QTest::addColumn<QString>("reason");
        // Builds a statement error whose native code is the given string, so failureReason must
        // choose its text from that code. The driver text comes first and "detail" is the database
        // text.
        const auto coded = [](const char* code) {
            return QSqlError(QStringLiteral("Impossible d'exécuter la requête"), QStringLiteral("detail"),
                             QSqlError::StatementError, QString::fromLatin1(code));
        };
        QTest::newRow("busy") << coded("5") << busyReason;
        QTest::newRow("locked table") << coded("6") << busyReason;
        QTest::newRow("read-only file") << coded("8") << "Le registre est en lecture seule";
        QTest::newRow("read-only folder (extended code)") << coded("1544") << "Le registre est en lecture seule";
        QTest::newRow("disk full") << coded("13") << "Le disque du registre est plein";
        QTest::newRow("I/O error") << coded("266") << "Le fichier du registre n'a pas pu être lu ou écrit";
        QTest::newRow("duplicate") << coded("2067") << "Le registre refuse cette modification";
        // This error has no code, only the connection error type.
        QTest::newRow("no connection") << QSqlError(QStringLiteral("x"), QString(), QSqlError::ConnectionError)
                                       << "Aucun registre n'est ouvert";
        // An unlisted code falls back to the generic prefix followed by the driver text: "Erreur
        // du registre : " plus "Impossible d'exécuter la requête". The startsWith check allows
        // more text after it.
        QTest::newRow("other") << coded("1") << "Erreur du registre : Impossible d'exécuter la requête";
    }

    void failureReasons()
    {
        QFETCH(QSqlError, error);
        QFETCH(QString, reason);
        // A static call, so it needs no open register.
        const QString given = RegisterStore::failureReason(error);
        QVERIFY2(given.startsWith(reason), qPrintable(given));
    }
};

int main(int argc, char* argv[])
{
    // The same executable, started with "--writer" and a file path, runs the writing child without
    // the test harness.
    if (argc == 3 && qstrcmp(argv[1], "--writer") == 0) {
        QCoreApplication app(argc, argv);
        return runWriter(QString::fromLocal8Bit(argv[2]));
    }
    // Any other arguments run the test case, and QTest reads its own options from argv.
    QCoreApplication app(argc, argv);
    TestSharedFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_sharedfile.moc"
