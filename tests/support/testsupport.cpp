#include "testsupport.h"

#include "installation.h"
#include "mydatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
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
    return QStringLiteral("Adm1n-test");
}

void useTestInstallation(const QString& folder)
{
    useBuiltPlugins();
    const QString path = folder + QStringLiteral("/ledgora.ini");
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(QStringLiteral("dataFileKey"), testDataFileKey());
        ini.setValue(QStringLiteral("defaultAdminPassword"), QStringLiteral("défaut-test"));
        ini.setValue(QStringLiteral("websiteUrl"), QStringLiteral("https://example.org/ledgora"));
        ini.setValue(QStringLiteral("contactUrl"), QStringLiteral("https://example.org/contact"));
    }
    Installation::setFilePath(path);
}

bool createAndOpenRegister(const QString& path)
{
    myDatabase* db = myDatabase::getInstance();
    return db->createDataFile(path, testAdminPassword()) && db->openDataFile(path);
}

TestRegisters::TestRegisters()
{
    QStandardPaths::setTestModeEnabled(true);
    useTestInstallation(m_dir.path());
}

bool TestRegisters::openNew()
{
    return createAndOpenRegister(m_dir.filePath(QStringLiteral("r%1.ldg").arg(++m_count)));
}

namespace {
const QString otherProgram = QStringLiteral("other-program-lock");
}

OtherProgramLock::OtherProgramLock(int waitMs)
{
    QSqlQuery wait(QStringLiteral("PRAGMA busy_timeout"));
    m_previousWait = wait.next() ? wait.value(0).toInt() : 0;
    wait.finish();
    QSqlQuery(QStringLiteral("PRAGMA busy_timeout = %1").arg(waitMs));

    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), otherProgram);
    other.setDatabaseName(QSqlDatabase::database().databaseName());
    other.setPassword(testDataFileKey());
    m_locked = other.open() && QSqlQuery(QStringLiteral("BEGIN IMMEDIATE"), other).isActive();
}

OtherProgramLock::~OtherProgramLock()
{
    {
        QSqlDatabase other = QSqlDatabase::database(otherProgram, false);
        QSqlQuery(QStringLiteral("ROLLBACK"), other);
        other.close();
    }
    QSqlDatabase::removeDatabase(otherProgram);
    QSqlQuery(QStringLiteral("PRAGMA busy_timeout = %1").arg(m_previousWait));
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

} // namespace TestSupport
