#include "testsupport.h"

#include "installation.h"
#include "pgcluster.h"
#include "registerstore.h"
#include "sqldialect.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <QWidget>

namespace TestSupport {

void useBuiltPlugins()
{
    QCoreApplication::addLibraryPath(QStringLiteral(LEDGORA_BIN_DIR));
}

QString testDataFileKey()
{
    return QStringLiteral("clé de test 'ledgora'");
}

QString testAdminPassword()
{
    return QStringLiteral("Adm1n-test-ledgora");
}

void useTestInstallation(const QString& folder)
{
    useBuiltPlugins();
    const QString path = folder + QStringLiteral("/ledgora.ini");
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("dataFileKey"), testDataFileKey());
        ini.setValue(QStringLiteral("defaultAdminPassword"), QStringLiteral("défaut-test-ledgora"));
        ini.setValue(QStringLiteral("websiteUrl"), QStringLiteral("https://example.org/ledgora"));
        ini.setValue(QStringLiteral("contactUrl"), QStringLiteral("https://example.org/contact"));
    }
    Installation::setFilePath(path);
}

bool createAndOpenRegister(const QString& path)
{
    RegisterStore* db = RegisterStore::getInstance();
    // Logged in again after the opening, which forgets the signing keys, as
    // the login page does: the acts that follow are signed.
    return db->createDataFile(path, testAdminPassword()) && db->openDataFile(path) && logInAsAdmin();
}

bool logIn(const QString& pseudo, const QString& password)
{
    return !RegisterStore::getInstance()->accounts().login(pseudo, password).isEmpty();
}

void addEngineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow(qPrintable(fileEngine)) << fileEngine;
    QTest::newRow(qPrintable(serverEngine)) << serverEngine;
}

TestRegisters::TestRegisters()
{
    QStandardPaths::setTestModeEnabled(true);
    useTestInstallation(m_dir.path());
}

TestRegisters::~TestRegisters()
{
    // The store lets go of the server before it stops.
    if (m_cluster)
        RegisterStore::getInstance()->closeDataFile();
}

void TestRegisters::useEngineOfRow()
{
    QFETCH_GLOBAL(QString, engine);
    m_engine = engine;
}

PgCluster* TestRegisters::cluster()
{
    if (!m_cluster)
        m_cluster = std::make_unique<PgCluster>();
    if (!m_cluster->start()) {
        qWarning("Serveur PostgreSQL de test indisponible : %s", qUtf8Printable(m_cluster->error()));
        return nullptr;
    }
    return m_cluster.get();
}

QString TestRegisters::newLocation()
{
    if (!onServer())
        return m_dir.filePath(QStringLiteral("r%1.ldg").arg(++m_count));
    PgCluster* server = cluster();
    if (!server)
        return QString();
    const QString database = server->newDatabase();
    return database.isEmpty() ? QString() : server->url(database);
}

bool TestRegisters::openNew()
{
    const QString location = newLocation();
    return !location.isEmpty() && createAndOpenRegister(location);
}

namespace {

QString databaseOf(const QString& url)
{
    return QUrl(url).path().mid(1);
}

} // namespace

QString TestRegisters::valueIn(const QString& location, const QString& sql)
{
    QString value;
    if (RegisterStore::isServerLocation(location)) {
        if (PgCluster* server = cluster())
            server->superuser(sql, databaseOf(location), &value);
        return value;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), QStringLiteral("lecture"));
        db.setDatabaseName(location);
        db.setPassword(testDataFileKey());
        if (db.open()) {
            QSqlQuery query(sql, db);
            if (query.next())
                value = query.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lecture"));
    return value;
}

QString TestRegisters::changeOutside(const QString& location, const QString& sql)
{
    if (!RegisterStore::isServerLocation(location)) {
        const ProgramResult shell = runSqlcipherShell(location, sql);
        return shell.code == 0 ? QString() : shell.err + QStringLiteral(" (code %1)").arg(shell.code);
    }
    PgCluster* server = cluster();
    if (!server)
        return QStringLiteral("serveur indisponible");
    return server->superuser(sql, databaseOf(location)) ? QString() : server->error();
}

QString TestRegisters::copyOf(const QString& location)
{
    if (!RegisterStore::isServerLocation(location)) {
        const QString copy = m_dir.filePath(QStringLiteral("copie-%1.ldg").arg(++m_count));
        return QFile::copy(location, copy) ? copy : QString();
    }
    PgCluster* server = cluster();
    const QString database = server ? server->copyDatabase(databaseOf(location)) : QString();
    return database.isEmpty() ? QString() : server->url(database);
}

bool refuseUpdates(const QString& table, bool refused)
{
    QSqlQuery query;
    if (!SqlDialect::onServer()) {
        return refused ? query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON %1 BEGIN"
                                                   " SELECT RAISE(ABORT, 'refusé'); END")
                                        .arg(table))
                       : query.exec(QStringLiteral("DROP TRIGGER refuse"));
    }
    if (!refused)
        return query.exec(QStringLiteral("DROP TRIGGER refuse ON %1").arg(table));
    return query.exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS"
                                     " $$ BEGIN RAISE EXCEPTION 'refusé'; END $$"))
        && query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION refuse()")
                          .arg(table));
}

namespace {
const QString otherProgram = QStringLiteral("other-program-lock");
}

OtherProgramLock::OtherProgramLock(int waitMs)
{
    const QSqlDatabase store = QSqlDatabase::database();
    m_server = SqlDialect::engine(store) == SqlDialect::Engine::Server;
    QSqlQuery wait(m_server ? QStringLiteral("SHOW lock_timeout") : QStringLiteral("PRAGMA busy_timeout"));
    m_previousWait = wait.next() ? wait.value(0).toString() : QString();
    wait.finish();
    QSqlQuery(m_server ? QStringLiteral("SET lock_timeout = %1").arg(waitMs)
                       : QStringLiteral("PRAGMA busy_timeout = %1").arg(waitMs));

    QSqlDatabase other = QSqlDatabase::addDatabase(store.driverName(), otherProgram);
    other.setDatabaseName(store.databaseName());
    if (m_server) {
        // The same server, database and account; the password from libpq's file.
        other.setHostName(store.hostName());
        other.setPort(store.port());
        other.setUserName(store.userName());
        other.setPassword(store.password());
        other.setConnectOptions(store.connectOptions());
    } else {
        other.setPassword(testDataFileKey());
    }
    m_locked = other.open() && SqlDialect::beginWrite(other, nullptr);
}

OtherProgramLock::~OtherProgramLock()
{
    {
        QSqlDatabase other = QSqlDatabase::database(otherProgram, false);
        QSqlQuery(QStringLiteral("ROLLBACK"), other);
        other.close();
    }
    QSqlDatabase::removeDatabase(otherProgram);
    QSqlQuery(m_server ? QStringLiteral("SET lock_timeout = '%1'").arg(m_previousWait)
                       : QStringLiteral("PRAGMA busy_timeout = %1").arg(m_previousWait));
}

namespace {
const QString writingProgram = QStringLiteral("writing-program");
}

ExclusiveLock::ExclusiveLock(const QString& file)
{
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), writingProgram);
    other.setDatabaseName(file);
    other.setPassword(testDataFileKey());
    m_locked = other.open() && QSqlQuery(QStringLiteral("BEGIN EXCLUSIVE"), other).isActive();
}

ExclusiveLock::~ExclusiveLock()
{
    {
        QSqlDatabase other = QSqlDatabase::database(writingProgram, false);
        QSqlQuery(QStringLiteral("ROLLBACK"), other);
        other.close();
    }
    QSqlDatabase::removeDatabase(writingProgram);
}

namespace {

ProgramResult runProgram(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess process;
    process.start(program, args);
    process.write(input);
    process.closeWriteChannel();
    ProgramResult result;
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

ProgramResult runAdmin(const QString& ini, const QStringList& args, const QByteArray& input)
{
    return runProgram(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                      QStringList{QStringLiteral("--installation"), ini} + args, input);
}

QStringList adminAccountArgs()
{
    return {QStringLiteral("--account"), QStringLiteral("admin")};
}

QByteArray adminAccountInput()
{
    return testAdminPassword().toUtf8() + '\n';
}

ProgramResult runAdminAsAdmin(const QString& ini, const QStringList& args, const QByteArray& input)
{
    return runAdmin(ini, args + adminAccountArgs(), adminAccountInput() + input);
}

ProgramResult runSqlcipherShell(const QString& file, const QString& sql)
{
    // The key as a quoted SQL literal, quotes doubled; stopped at the first error.
    const QString key = testDataFileKey().replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString script = QStringLiteral(".bail on\nPRAGMA key = '%1';\n%2\n").arg(key, sql);
    return runProgram(QStringLiteral("sqlcipher"), {file}, script.toUtf8());
}

namespace {
QString toolOutput(const QString& program, const QStringList& args)
{
    QProcess tool;
    tool.start(program, args);
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}
} // namespace

QString rawPdfText(const QString& path)
{
    return toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
}

QString pdfText(const QString& path, bool layout)
{
    const QStringList args = layout ? QStringList{QStringLiteral("-layout"), path, QStringLiteral("-")}
                                    : QStringList{path, QStringLiteral("-")};
    return toolOutput(QStringLiteral("pdftotext"), args).normalized(QString::NormalizationForm_KC);
}

int pdfPageCount(const QString& path)
{
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(toolOutput(QStringLiteral("pdfinfo"), {path}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void saveScreenshot(QWidget* widget, const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    const QPixmap shot = widget->grab();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

namespace {

// The parent of process `pid`, from /proc/PID/stat ("pid (name) state ppid ...").
qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const int nameEnd = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

} // namespace

bool hasWebEngineProcess(qint64 pid)
{
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : processes) {
        bool number = false;
        const qint64 candidate = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(candidate));
        if (!commandLine.open(QIODevice::ReadOnly) || !commandLine.readAll().contains("QtWebEngineProcess"))
            continue;
        for (qint64 ancestor = parentOf(candidate); ancestor > 1; ancestor = parentOf(ancestor)) {
            if (ancestor == pid)
                return true;
        }
    }
    return false;
}

QStringList filesHolding(const QStringList& folders, const QByteArray& bytes)
{
    QStringList holding;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.fileName().isEmpty() && !QFileInfo(file).isSymLink() && file.open(QIODevice::ReadOnly)
                && file.readAll().contains(bytes))
                holding << file.fileName();
        }
    }
    return holding;
}

} // namespace TestSupport
