// The SQLITECIPHER driver: keyed files, value round trips, navigation,
// transactions and waiting for another connection's lock.

#include "testsupport.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <future>
#include <thread>

namespace {

// Tests a Qt SQL driver plugin registered as SQLITECIPHER through QSqlDatabase and QSqlQuery:
// creating and reopening keyed files, open errors, bound value round trips, error and row count
// reporting, transactions, result navigation, schema lookups and waiting on another connection's
// lock. Each test slot takes fresh file names from newPath inside one temporary directory and
// opens connections through connect, which gives each its own name. createDatabase builds a keyed
// file with a schema. cleanup runs after each test function and removes every named connection, so
// no connection outlives the test that opened it. Tests that need the external sqlcipher shell
// skip when it is absent.
const QString driverName = QStringLiteral("SQLITECIPHER");
// Connect option that createDatabase passes bare and createAndReopen passes as "=1"; the empty key
// row of openFailures also passes it, so that open is still expected to fail even when creating is
// allowed.
const QString createOption = QStringLiteral("QSQLITE_CREATE_KEY");
// Every test that runs this shell first checks that the file exists and calls QSKIP if it does
// not.
const QString shellPath = QStringLiteral("/usr/bin/sqlcipher");

// How openFailures prepares the file before connecting: Missing writes nothing, Keyed creates it
// through the driver, RandomBytes writes 4096 seeded bytes, PlainSqlite has the shell write it
// with no key, and Empty leaves a zero-length file.
enum class FileSetup { Missing, Keyed, RandomBytes, PlainSqlite, Empty };

// Feeds commands to the stock sqlcipher shell; returns its output and errors.
QString runShell(const QString& file, const QString& commands, int* exitCode)
{
    QProcess shell;
    // Merged channels put the shell's error messages in the returned text, next to its query
    // output.
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(shellPath, {file});
    shell.write(commands.toUtf8());
    // Closing stdin gives the shell end of input so it exits; otherwise the unbounded wait below
    // would not return.
    shell.closeWriteChannel();
    // A timeout of -1 waits with no limit; a crash turns into exit code -1 on the next line.
    shell.waitForFinished(-1);
    *exitCode = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    return QString::fromUtf8(shell.readAll());
}

QString keyPragma(const QString& key)
{
    QString quoted = key;
    // Doubles each single quote so the key stays inside the SQL literal, e.g. a'b becomes 'a''b'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QStringLiteral("PRAGMA key = '%1';\n").arg(quoted);
}

int countRows(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    // Returns -1 when the query fails (such as a missing table) or yields no row, so callers can
    // tell an error from an empty table.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM ") + table) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

// Registers the enum with the meta-type system, which QTest::addColumn and QFETCH need for the
// FileSetup column.
Q_DECLARE_METATYPE(FileSetup)

class tst_SqlDriver : public QObject
{
    Q_OBJECT

private:
    // Pre-increment makes the first file data1.db, and no name repeats within a run.
    QString newPath() { return m_dir.filePath(QStringLiteral("data%1.db").arg(++m_files)); }
    QSqlDatabase connect(const QString& file, const QString& key, const QString& options = {});
    // A new keyed file holding the given schema, open.
    QSqlDatabase createDatabase(const QString& file, const QStringList& schema);
    void fillNumbers(QSqlDatabase& db, int count);

    // Holds every test file; by default QTemporaryDir deletes itself and its contents when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    int m_files = 0;
    // Suffix for connection names, so several connections to the same file can exist at once.
    int m_connections = 0;

private slots:
    void initTestCase();
    void cleanup();

    void createAndReopen();
    void openFailures_data();
    void openFailures();
    void bindRoundTrip_data();
    void bindRoundTrip();
    void statementErrors_data();
    void statementErrors();
    void lastInsertIdAndRowsAffected();
    void transactions_data();
    void transactions();
    void scrollableNavigation();
    void forwardOnlyNavigation();
    void readRowsReleaseTheLock_data();
    void readRowsReleaseTheLock();
    void recordsAndTables();
    void shellOpensCreatedFile();
    void busyWait_data();
    void busyWait();
};

// Opens a connection under a new name, with the password as the key. A failed open is not checked
// here: the returned handle still carries isOpenError and lastError for the caller to inspect.
QSqlDatabase tst_SqlDriver::connect(const QString& file, const QString& key, const QString& options)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(driverName, QStringLiteral("connection%1").arg(++m_connections));
    db.setDatabaseName(file);
    db.setPassword(key);
    db.setConnectOptions(options);
    db.open();
    return db;
}

// Opens with the create option so a missing file is made. A failing statement only logs a warning,
// so callers check isOpen and their own results.
QSqlDatabase tst_SqlDriver::createDatabase(const QString& file, const QStringList& schema)
{
    QSqlDatabase db = connect(file, TestSupport::testDataFileKey(), createOption);
    QSqlQuery q(db);
    for (const QString& statement : schema) {
        if (!q.exec(statement))
            qWarning("%s: %s", qUtf8Printable(statement), qUtf8Printable(q.lastError().text()));
    }
    return db;
}

// Inserts 0 to count-1 into numbers(n) within one transaction, so a few hundred rows need only one
// commit.
void tst_SqlDriver::fillNumbers(QSqlDatabase& db, int count)
{
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO numbers(n) VALUES (?)")));
    for (int i = 0; i < count; ++i) {
        q.addBindValue(i);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QVERIFY(db.commit());
}

void tst_SqlDriver::initTestCase()
{
    QVERIFY(m_dir.isValid());
    TestSupport::useBuiltPlugins();
    // On failure the message lists the drivers Qt did find.
    QVERIFY2(QSqlDatabase::isDriverAvailable(driverName), qPrintable(QSqlDatabase::drivers().join(QLatin1Char(' '))));
}

// By the time this runs, the test slot's QSqlDatabase and QSqlQuery locals are gone, so removing
// each connection leaves no handle in use.
void tst_SqlDriver::cleanup()
{
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString& name : names)
        QSqlDatabase::removeDatabase(name);
}

void tst_SqlDriver::createAndReopen()
{
    const QString file = newPath();
    const QString value = QStringLiteral("gardé");
    {
        QSqlDatabase db = connect(file, TestSupport::testDataFileKey(), createOption + QStringLiteral("=1"));
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t(v TEXT)")));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO t VALUES (?)")));
        q.addBindValue(value);
        QVERIFY(q.exec());

        const QSqlDriver* driver = db.driver();
        QVERIFY(driver->hasFeature(QSqlDriver::Transactions));
        QVERIFY(driver->hasFeature(QSqlDriver::PreparedQueries));
        // Without QuerySize, QSqlQuery::size stays -1, as scrollableNavigation checks.
        QVERIFY(!driver->hasFeature(QSqlDriver::QuerySize));
        QVERIFY(!driver->hasFeature(QSqlDriver::NamedPlaceholders));
        // The handle is a QVariant wrapping the sqlite3 pointer, which must be non-null while the
        // connection is open.
        QCOMPARE(driver->handle().typeName(), "sqlite3*");
        QVERIFY(*static_cast<void* const*>(driver->handle().constData()) != nullptr);
        db.close();
    }

    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray header = raw.read(16);
    QCOMPARE(header.size(), 16);
    // The 16-byte header must not be the plain SQLite magic, and the inserted text must not appear
    // in the bytes that follow.
    QVERIFY(!header.startsWith("SQLite format 3"));
    QVERIFY(!raw.readAll().contains(value.toUtf8()));

    // Reopens without the create option, so this open succeeds only because the file already
    // exists with this key.
    QSqlDatabase db = connect(file, TestSupport::testDataFileKey());
    QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT v FROM t")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), value);
    // Files on shared folders keep the rollback journal.
    QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("delete"));
}

void tst_SqlDriver::openFailures_data()
{
    QTest::addColumn<FileSetup>("setup");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("expectedText");

    const QString key = TestSupport::testDataFileKey();
    QTest::newRow("wrong key") << FileSetup::Keyed << QStringLiteral("autre clé") << QString()
                               << QStringLiteral("Clé incorrecte");
    QTest::newRow("random bytes") << FileSetup::RandomBytes << key << QString() << QStringLiteral("Clé incorrecte");
    QTest::newRow("plain sqlite file") << FileSetup::PlainSqlite << key << QString()
                                       << QStringLiteral("SQLite non chiffré");
    QTest::newRow("empty file") << FileSetup::Empty << key << QString() << QStringLiteral("vide");
    // An empty expected text always matches contains, so this row checks only that the open fails
    // and that no file is created.
    QTest::newRow("missing file") << FileSetup::Missing << key << QString() << QString();
    QTest::newRow("empty key") << FileSetup::Missing << QString() << createOption << QStringLiteral("aucune clé");
}

void tst_SqlDriver::openFailures()
{
    QFETCH(FileSetup, setup);
    QFETCH(QString, key);
    QFETCH(QString, options);
    QFETCH(QString, expectedText);

    const QString file = newPath();
    switch (setup) {
    case FileSetup::Missing:
        break;
    case FileSetup::Keyed: {
        // No table yet: even a new file must refuse another key.
        QSqlDatabase created = createDatabase(file, {});
        // The file now exists with the test key, so the connect below uses a different key on a
        // file that holds no table.
        QVERIFY(created.isOpen());
        break;
    }
    case FileSetup::RandomBytes: {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QByteArray bytes(4096, Qt::Uninitialized);
        // The fixed seed gives the same 4096 bytes on every run.
        QRandomGenerator generator(7);
        for (char& byte : bytes)
            byte = char(generator.bounded(256));
        out.write(bytes);
        break;
    }
    case FileSetup::PlainSqlite: {
        if (!QFile::exists(shellPath))
            QSKIP("no sqlcipher shell to write a plain SQLite file");
        int exitCode = -1;
        runShell(file, QStringLiteral("CREATE TABLE t(x);\n"), &exitCode);
        QCOMPARE(exitCode, 0);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QVERIFY(in.read(16).startsWith("SQLite format 3"));
        break;
    }
    case FileSetup::Empty: {
        QFile out(file);
        // Opening for writing creates a zero-length file, which is closed when out leaves scope at
        // the end of the case.
        QVERIFY(out.open(QIODevice::WriteOnly));
        break;
    }
    }
    // Recorded so that the last check proves a failed open neither creates nor removes the file.
    const bool existed = QFile::exists(file);

    QSqlDatabase db = connect(file, key, options);
    QVERIFY(!db.isOpen());
    QVERIFY(db.isOpenError());
    QCOMPARE(db.lastError().type(), QSqlError::ConnectionError);
    QVERIFY(!db.lastError().driverText().isEmpty());
    // Matched case-insensitively, because each row gives only part of the message.
    QVERIFY2(db.lastError().text().contains(expectedText, Qt::CaseInsensitive), qPrintable(db.lastError().text()));
    QCOMPARE(QFile::exists(file), existed);
}

void tst_SqlDriver::bindRoundTrip_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");

    const qlonglong big = (qlonglong(1) << 53) + 1; // not representable as a double
    const QVariant text(QString::fromUtf8("l'été « déjà » \"cité\" 😀"));
    // The explicit length keeps the embedded zero bytes; without it the literal would stop at the
    // first zero.
    const QVariant blob(QByteArray("\0a\0\xff", 4));
    // Integers come back as qlonglong, so the expected type differs from the bound int.
    QTest::newRow("positional int") << "i" << false << QVariant(42) << QVariant(qlonglong(42));
    // The value here is 9007199254740993, which only an exact 64-bit path returns unchanged.
    QTest::newRow("named int64") << "i" << true << QVariant(big) << QVariant(big);
    QTest::newRow("bool") << "i" << false << QVariant(true) << QVariant(qlonglong(1));
    // A null of one integer type comes back as a null of the 64-bit type.
    QTest::newRow("null integer") << "i" << true << QVariant(QVariant::Int) << QVariant(QVariant::LongLong);
    QTest::newRow("real") << "r" << false << QVariant(-12.625) << QVariant(-12.625);
    QTest::newRow("text") << "t" << true << text << text;
    // An empty string must come back as empty but not null, unlike the null text row after it.
    QTest::newRow("empty text") << "t" << false << QVariant(QLatin1String("")) << QVariant(QString(QLatin1String("")));
    QTest::newRow("null text") << "t" << true << QVariant(QVariant::String) << QVariant(QVariant::String);
    QTest::newRow("blob with zero bytes") << "b" << true << blob << blob;
    QTest::newRow("null blob") << "b" << false << QVariant(QVariant::ByteArray) << QVariant(QVariant::ByteArray);
    // A bound date is stored and read back as ISO text, so the expected value is a string.
    QTest::newRow("date") << "t" << false << QVariant(QDate(2024, 2, 29))
                          << QVariant(QDate(2024, 2, 29).toString(Qt::ISODate));
}

void tst_SqlDriver::bindRoundTrip()
{
    QFETCH(QString, column);
    QFETCH(bool, named);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);

    QSqlDatabase db = createDatabase(
        newPath(), {QStringLiteral("CREATE TABLE v(id INTEGER PRIMARY KEY, i INTEGER, r REAL, t TEXT, b BLOB)")});
    QVERIFY(db.isOpen());
    QSqlQuery q(db);
    // Both the column name and the placeholder style come from the data row; ":x" is used for
    // named binding and "?" otherwise.
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO v(%1) VALUES (%2)")
                          .arg(column, named ? QStringLiteral(":x") : QStringLiteral("?"))));
    if (named)
        q.bindValue(QStringLiteral(":x"), value);
    else
        q.addBindValue(value);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    // Identifies the inserted row so the SELECT reads back only that value.
    const QVariant id = q.lastInsertId();
    QVERIFY(id.isValid());

    QVERIFY(q.prepare(QStringLiteral("SELECT %1 FROM v WHERE id = :id").arg(column)));
    q.bindValue(QStringLiteral(":id"), id);
    QVERIFY(q.exec());
    QVERIFY(q.next());
    const QVariant got = q.value(0);
    // Type and nullness are compared first, and the values only when not null.
    QCOMPARE(got.userType(), expected.userType());
    QCOMPARE(got.isNull(), expected.isNull());
    QCOMPARE(q.isNull(0), expected.isNull());
    if (!expected.isNull())
        QCOMPARE(got, expected);
}

void tst_SqlDriver::statementErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");

    // Two statements in one exec must fail as a whole, which the row count below confirms for the
    // first one as well.
    QTest::newRow("two statements") << "INSERT INTO t VALUES (1, 1); INSERT INTO t VALUES (2, 2)" << QVariantList();
    QTest::newRow("missing value") << "INSERT INTO t VALUES (?, ?)" << QVariantList{1};
    QTest::newRow("extra value") << "INSERT INTO t VALUES (?, ?)" << QVariantList{1, 2, 3};
    QTest::newRow("syntax error") << "INSERT INTO t VALUS (1, 2)" << QVariantList();
    // Omitting column a breaks its NOT NULL constraint.
    QTest::newRow("constraint") << "INSERT INTO t(b) VALUES (?)" << QVariantList{1};
}

void tst_SqlDriver::statementErrors()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);

    QSqlDatabase db = createDatabase(newPath(), {QStringLiteral("CREATE TABLE t(a NOT NULL, b)")});
    QVERIFY(db.isOpen());
    QSqlQuery q(db);
    bool executed = false;
    // A prepare failure leaves executed false too, so errors found at prepare time and at exec
    // time both pass.
    if (q.prepare(sql)) {
        for (const QVariant& value : values)
            q.addBindValue(value);
        executed = q.exec();
    }
    QVERIFY(!executed);
    QVERIFY(q.lastError().isValid());
    QVERIFY(!q.lastError().text().isEmpty());
    QCOMPARE(countRows(db, QStringLiteral("t")), 0);
}

void tst_SqlDriver::lastInsertIdAndRowsAffected()
{
    QSqlDatabase db = createDatabase(newPath(),
                                     {QStringLiteral("CREATE TABLE p(id INTEGER PRIMARY KEY, n INTEGER)"),
                                      QStringLiteral("CREATE TABLE o(id INTEGER PRIMARY KEY)")});
    QVERIFY(db.isOpen());
    QSqlQuery q(db);
    QVariantList ids;
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO p(n) VALUES (?)")));
    // Each of the three inserts must change exactly one row and report an id not seen before.
    for (int i = 0; i < 3; ++i) {
        q.addBindValue(i);
        QVERIFY(q.exec());
        QCOMPARE(q.numRowsAffected(), 1);
        QVERIFY(q.lastInsertId().isValid());
        QVERIFY(!ids.contains(q.lastInsertId()));
        ids << q.lastInsertId();
    }
    // Statements that change no row report none, whatever came before.
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE unused(x)")));
    QCOMPARE(q.numRowsAffected(), 0);
    QVERIFY(!q.lastInsertId().isValid());
    QVERIFY(q.exec(QStringLiteral("SELECT id FROM p ORDER BY id")));
    QVariantList stored;
    while (q.next())
        stored << q.value(0);
    QCOMPARE(stored, ids);
    // A SELECT also clears the reported insert id.
    QVERIFY(!q.lastInsertId().isValid());

    // The same row id in another table is still reported.
    QVERIFY(q.exec(QStringLiteral("INSERT INTO p(id, n) VALUES (100, 0); -- explicit id")));
    QCOMPARE(q.lastInsertId(), QVariant(qlonglong(100)));
    QVERIFY(q.exec(QStringLiteral("INSERT INTO o(id) VALUES (100)")));
    QCOMPARE(q.lastInsertId(), QVariant(qlonglong(100)));

    // With ids 1, 2 and 3, id >= 2 matches rows 2, 3 and 100, so three rows change, which equals
    // ids.size().
    QVERIFY(q.prepare(QStringLiteral("UPDATE p SET n = n + 1 WHERE id >= ?")));
    q.addBindValue(ids.at(1));
    QVERIFY(q.exec());
    QCOMPARE(q.numRowsAffected(), ids.size());
    QVERIFY(!q.lastInsertId().isValid());
    // Deleting removes the three generated rows plus row 100, giving four.
    QVERIFY(q.exec(QStringLiteral("DELETE FROM p")));
    QCOMPARE(q.numRowsAffected(), ids.size() + 1);
}

void tst_SqlDriver::transactions_data()
{
    QTest::addColumn<bool>("throughSql");
    QTest::addColumn<bool>("commit");

    QTest::newRow("api commit") << false << true;
    QTest::newRow("api rollback") << false << false;
    QTest::newRow("sql commit") << true << true;
    QTest::newRow("sql rollback") << true << false;
}

void tst_SqlDriver::transactions()
{
    QFETCH(bool, throughSql);
    QFETCH(bool, commit);

    const QString file = newPath();
    QSqlDatabase db = createDatabase(file, {QStringLiteral("CREATE TABLE t(v)")});
    // A second connection to the same file shows only what has been committed.
    QSqlDatabase reader = connect(file, TestSupport::testDataFileKey());
    QVERIFY(db.isOpen() && reader.isOpen());

    QSqlQuery q(db);
    QVERIFY(throughSql ? q.exec(QStringLiteral("BEGIN TRANSACTION")) : db.transaction());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    QCOMPARE(countRows(db, QStringLiteral("t")), 1);
    // Under the rollback journal an uncommitted write does not block readers, so the reader counts
    // 0 while db counts 1.
    QCOMPARE(countRows(reader, QStringLiteral("t")), 0);
    if (commit)
        QVERIFY(throughSql ? q.exec(QStringLiteral("COMMIT;")) : db.commit());
    else
        QVERIFY(throughSql ? q.exec(QStringLiteral("ROLLBACK")) : db.rollback());
    QCOMPARE(countRows(reader, QStringLiteral("t")), commit ? 1 : 0);

    // No transaction remains open, whether it ended through the API or through SQL, so commit
    // fails with TransactionError.
    QVERIFY(!db.commit());
    QCOMPARE(db.lastError().type(), QSqlError::TransactionError);
}

void tst_SqlDriver::scrollableNavigation()
{
    QSqlDatabase db = createDatabase(newPath(), {QStringLiteral("CREATE TABLE numbers(n INTEGER)")});
    QVERIFY(db.isOpen());
    const int count = 300; // more than QSqlQueryModel reads at once
    fillNumbers(db, count);

    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT n FROM numbers ORDER BY n")));
    // The driver has no QuerySize feature, so the row count is unknown until the rows are read.
    QCOMPARE(q.size(), -1);
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QVERIFY(q.last());
    QCOMPARE(q.at(), count - 1);
    QCOMPARE(q.value(0).toInt(), count - 1);
    QVERIFY(q.previous());
    QCOMPARE(q.value(0).toInt(), count - 2);
    QVERIFY(q.seek(17));
    QCOMPARE(q.value(0).toInt(), 17);
    QVERIFY(q.first());
    QCOMPARE(q.value(0).toInt(), 0);
    QVERIFY(!q.previous());
    // Rows are indexed 0 to count-1, so seeking to count lands past the end.
    QVERIFY(!q.seek(count));

    QSqlQueryModel model;
    model.setQuery(QStringLiteral("SELECT n FROM numbers ORDER BY n"), db);
    QVERIFY(!model.lastError().isValid());
    // The model reads rows in batches, so fetchMore is repeated until every row is loaded.
    while (model.canFetchMore())
        model.fetchMore();
    QCOMPARE(model.rowCount(), count);
    QCOMPARE(model.data(model.index(count - 1, 0)).toInt(), count - 1);
}

void tst_SqlDriver::forwardOnlyNavigation()
{
    QSqlDatabase db = createDatabase(newPath(), {QStringLiteral("CREATE TABLE numbers(n INTEGER)")});
    QVERIFY(db.isOpen());
    const int count = 50;
    fillNumbers(db, count);

    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Two passes show that a forward-only query runs again after finish.
    for (int pass = 0; pass < 2; ++pass) {
        QVERIFY(q.exec(QStringLiteral("SELECT n FROM numbers ORDER BY n")));
        int expected = 0;
        while (expected < 3 && q.next())
            QCOMPARE(q.value(0).toInt(), expected++);
        QCOMPARE(expected, 3);
        // In forward-only mode, seek(10) moves forward from row 2 by stepping through the rows.
        QVERIFY(q.seek(10));
        QCOMPARE(q.value(0).toInt(), 10);
        QVERIFY(q.last());
        QCOMPARE(q.value(0).toInt(), count - 1);
        QVERIFY(!q.next());
        q.finish();
        QVERIFY(!q.isActive());
    }

    // Closing the connection in the middle of a query releases the query.
    QVERIFY(q.exec(QStringLiteral("SELECT n FROM numbers")));
    QVERIFY(q.next());
    db.close();
    QVERIFY(!q.isActive());
    QVERIFY(!q.next());
    // ... which runs again on the reopened connection.
    QVERIFY(db.open());
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM numbers")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), count);
}

// A query whose rows have all been read holds no lock, even while the query
// object lives on unfinished: another connection writes at once.
void tst_SqlDriver::readRowsReleaseTheLock_data()
{
    QTest::addColumn<bool>("forwardOnly");
    QTest::addColumn<int>("rows");
    // With one row the query is count(*); with five it reads every stored row without stepping
    // past the end.
    QTest::newRow("one row, forward only") << true << 1;
    QTest::newRow("one row, scrollable") << false << 1;
    QTest::newRow("several rows, forward only") << true << 5;
    QTest::newRow("several rows, scrollable") << false << 5;
}

void tst_SqlDriver::readRowsReleaseTheLock()
{
    QFETCH(bool, forwardOnly);
    QFETCH(int, rows);
    const QString file = newPath();
    QSqlDatabase db = createDatabase(file, {QStringLiteral("CREATE TABLE numbers(n INTEGER)")});
    fillNumbers(db, 5);
    // A 1 ms busy timeout makes the insert fail at once if the reading connection still holds a
    // lock, instead of waiting.
    QSqlDatabase writer = connect(file, TestSupport::testDataFileKey(), QStringLiteral("QSQLITE_BUSY_TIMEOUT=1"));
    QVERIFY(writer.isOpen());

    QSqlQuery read(db);
    read.setForwardOnly(forwardOnly);
    QVERIFY(read.exec(rows == 1 ? QStringLiteral("SELECT count(*) FROM numbers")
                                : QStringLiteral("SELECT n FROM numbers ORDER BY n")));
    for (int row = 0; row < rows; ++row)
        QVERIFY(read.next());
    // After five rows the current value is the last one, 4; the count query returns 5.
    QCOMPARE(read.value(0).toInt(), rows == 1 ? 5 : 4);

    QSqlQuery write(writer);
    QVERIFY2(write.exec(QStringLiteral("INSERT INTO numbers VALUES (99)")), qPrintable(write.lastError().text()));
    // Stepping past the end after the write returns false with no error.
    QVERIFY(!read.next());
    QVERIFY(!read.lastError().isValid());
}

void tst_SqlDriver::recordsAndTables()
{
    QSqlDatabase db = createDatabase(
        newPath(),
        {QStringLiteral("CREATE TABLE person(id INTEGER PRIMARY KEY, name TEXT NOT NULL, pay REAL, photo BLOB)"),
         QStringLiteral("CREATE TABLE \"odd \"\"name\"\"\"(a, b)"),
         QStringLiteral("CREATE VIEW names AS SELECT name FROM person"),
         QStringLiteral("INSERT INTO person(name, pay) VALUES ('Zoé', 1500.5)")});
    QVERIFY(db.isOpen());

    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT id, name AS nom, pay * 2 AS double_pay, id + 1 AS next_id FROM person")));
    // Computed columns take the type of their first value.
    const QSqlRecord result = q.record();
    QCOMPARE(result.count(), 4);
    QCOMPARE(result.fieldName(1), QStringLiteral("nom"));
    QCOMPARE(result.fieldName(2), QStringLiteral("double_pay"));
    QCOMPARE(result.field(0).type(), QVariant::LongLong);
    QCOMPARE(result.field(2).type(), QVariant::Double);
    // The id + 1 column is typed from its first value, an integer, so it is LongLong.
    QCOMPARE(result.field(3).type(), QVariant::LongLong);

    const QSqlRecord table = db.record(QStringLiteral("person"));
    QCOMPARE(table.count(), 4);
    QCOMPARE(table.fieldName(3), QStringLiteral("photo"));
    QCOMPARE(table.field(QStringLiteral("pay")).type(), QVariant::Double);
    QCOMPARE(table.field(QStringLiteral("photo")).type(), QVariant::ByteArray);
    // A NOT NULL column reports Required.
    QCOMPARE(table.field(QStringLiteral("name")).requiredStatus(), QSqlField::Required);
    // An INTEGER PRIMARY KEY column reports an auto value.
    QVERIFY(table.field(QStringLiteral("id")).isAutoValue());
    QCOMPARE(db.record(QStringLiteral("odd \"name\"")).count(), 2);

    const QSqlIndex key = db.primaryIndex(QStringLiteral("person"));
    QCOMPARE(key.count(), 1);
    QCOMPARE(key.fieldName(0), QStringLiteral("id"));

    // The default table list holds only tables, so the view is left out.
    QCOMPARE(db.tables(), (QStringList{QStringLiteral("odd \"name\""), QStringLiteral("person")}));
    QCOMPARE(db.tables(QSql::Views), QStringList{QStringLiteral("names")});
    QVERIFY(db.tables(QSql::SystemTables).contains(QStringLiteral("sqlite_master")));
}

void tst_SqlDriver::shellOpensCreatedFile()
{
    if (!QFile::exists(shellPath))
        QSKIP("no sqlcipher shell");
    const QString file = newPath();
    const QString value = QString::fromUtf8("clé d'accès ✓");
    {
        QSqlDatabase db = createDatabase(file, {QStringLiteral("CREATE TABLE t(v TEXT)")});
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO t VALUES (?)")));
        q.addBindValue(value);
        QVERIFY(q.exec());
        db.close();
    }

    int exitCode = -1;
    const QString output
        = runShell(file, keyPragma(TestSupport::testDataFileKey()) + QStringLiteral("SELECT v FROM t;\n"), &exitCode);
    QCOMPARE(exitCode, 0);
    QVERIFY2(output.contains(value), qPrintable(output));
}

void tst_SqlDriver::busyWait_data()
{
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("expectWrite");

    // A 5000 ms wait outlasts the 300 ms the holder keeps its lock.
    QTest::newRow("waits for the lock") << 5000 << true;
    // A 1 ms wait gives up while the holder keeps its lock for up to 3 s.
    QTest::newRow("gives up") << 1 << false;
}

void tst_SqlDriver::busyWait()
{
    QFETCH(int, timeoutMs);
    QFETCH(bool, expectWrite);

    const QString file = newPath();
    const QString key = TestSupport::testDataFileKey();
    // Creating and closing first means only the holder thread and db below hold connections to the
    // file.
    createDatabase(file, {QStringLiteral("CREATE TABLE t(v)")}).close();
    QSqlDatabase db = connect(file, key, QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(timeoutMs));
    QVERIFY(db.isOpen());

    // Another connection, in its own thread since the waiting write blocks
    // this one, holds the write lock for a short while, or until told to
    // let go (a few seconds at most, so a timeout left at its default of
    // 10 s would let the write through).
    std::promise<bool> locked;
    // Tells the holder to let go in the gives-up case, once the main thread's insert has failed.
    std::promise<void> release;
    std::future<void> released = release.get_future();
    // A QSqlDatabase connection may only be used in the thread that created it, so the holder
    // makes its own under the name "holder".
    std::thread holder([&] {
        const QString name = QStringLiteral("holder");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(driverName, name);
            other.setDatabaseName(file);
            other.setPassword(key);
            QSqlQuery q(other);
            // BEGIN IMMEDIATE takes the write lock at once, and the insert keeps a pending row
            // that is committed later.
            const bool ok = other.open() && q.exec(QStringLiteral("BEGIN IMMEDIATE"))
                && q.exec(QStringLiteral("INSERT INTO t VALUES ('holder')"));
            // Set only after the lock is held, so the main thread's insert always meets a locked
            // file.
            locked.set_value(ok);
            if (expectWrite)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            else
                released.wait_for(std::chrono::seconds(3));
            if (ok)
                q.exec(QStringLiteral("COMMIT"));
        }
        QSqlDatabase::removeDatabase(name);
    });
    // The holder is released and joined before QFAIL returns, because destroying a joinable
    // std::thread calls std::terminate.
    if (!locked.get_future().get()) {
        release.set_value();
        holder.join();
        QFAIL("the second connection could not take the write lock");
    }

    QSqlQuery q(db);
    // Blocks for up to the busy timeout while the holder keeps its lock.
    const bool written = q.exec(QStringLiteral("INSERT INTO t VALUES ('main')"));
    const QSqlError error = q.lastError();
    // Released only after the insert has failed, so the holder keeps its lock for the whole 1 ms
    // wait.
    if (!expectWrite)
        release.set_value();
    holder.join();

    QCOMPARE(written, expectWrite);
    QCOMPARE(error.isValid(), !expectWrite);
    // After the join the holder's row is committed: with its row and the main row the count is 2,
    // or 1 when the main insert gave up.
    QCOMPARE(countRows(db, QStringLiteral("t")), expectWrite ? 2 : 1);
}

// Runs the tests with a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(tst_SqlDriver)
#include "tst_sqldriver.moc"
