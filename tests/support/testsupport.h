#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

class PgCluster;

// Shared set-up of the test programs.
namespace TestSupport {

// Makes the plug-ins built beside the program (the SQL driver) loadable.
void useBuiltPlugins();

// Key used for every data file the tests create; never the installation's.
QString testDataFileKey();
QString testAdminPassword();

// Points the store at an installation file in `folder` holding the test key,
// and makes the built plug-ins loadable.
void useTestInstallation(const QString& folder);

// Creates a register at `path` (account "admin" with testAdminPassword()),
// then opens it as the program does, so that it is at the current version.
// The store's session stays logged in as "admin", its creator.
bool createAndOpenRegister(const QString& path);

// Logs the store's session in as `pseudo`, as the login page does: the
// store writes nothing without an account. False when it refuses them.
bool logIn(const QString& pseudo, const QString& password);
inline bool logInAsAdmin()
{
    return logIn(QStringLiteral("admin"), testAdminPassword());
}

// The engines a register runs on, as the global data column "engine" of the
// store's contract tests names them: their initTestCase_data() calls
// addEngineRows(), and each test runs once on a data file and once on a
// private PostgreSQL server.
inline const QString fileEngine = QStringLiteral("fichier");
inline const QString serverEngine = QStringLiteral("serveur");
void addEngineRows();

// A temporary folder holding the test installation, with the standard paths
// in test mode; each openNew() creates and opens a new register in it, or,
// on the server engine, in a new database of a private PostgreSQL server
// started on first use and stopped with this object.
class TestRegisters
{
public:
    TestRegisters();
    ~TestRegisters();
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString folder() const { return m_dir.path(); }
    void setEngine(const QString& engine) { m_engine = engine; }
    // The engine of the current global data row ("engine"), for init().
    void useEngineOfRow();
    bool onServer() const { return m_engine == serverEngine; }
    bool openNew();
    // Where a new register goes, not created yet: a file of the folder, or
    // a new empty database of the server.
    QString newLocation();
    // The private server (started on first use); null when it cannot start,
    // with the reason in the test's failure.
    PgCluster* cluster();
    // The first value a statement reads from the register at `location`,
    // through a connection of the test's own.
    QString valueIn(const QString& location, const QString& sql);
    // Changes the register at `location` as someone holding its keys can:
    // the stock sqlcipher shell on a file, the server's superuser on a
    // server. Empty when done, else the reason.
    QString changeOutside(const QString& location, const QString& sql);
    // A copy of the register at `location` (a file copy, or a database made
    // from it on the same server); its location.
    QString copyOf(const QString& location);

private:
    QTemporaryDir m_dir;
    int m_count = 0;
    QString m_engine = fileEngine;
    std::unique_ptr<PgCluster> m_cluster;
};

// Makes every UPDATE of `table` fail while `refused` (a trigger of the
// register's engine), to see that a change fails whole.
bool refuseUpdates(const QString& table, bool refused);

// Another connection to the register the store has open, holding its write
// lock as another program does in the middle of a change. While it lives, the
// store's writes wait `waitMs` and then fail; reads go on. On a server, the
// other connection holds the register's write lock in an open transaction.
class OtherProgramLock
{
public:
    explicit OtherProgramLock(int waitMs = 100);
    ~OtherProgramLock();
    bool isLocked() const { return m_locked; }

private:
    bool m_locked = false;
    bool m_server = false;
    QString m_previousWait;
};

// Another connection to `file` holding the exclusive lock, as another program
// does while it writes its change into the file: nobody may read meanwhile.
class ExclusiveLock
{
public:
    explicit ExclusiveLock(const QString& file);
    ~ExclusiveLock();
    bool isLocked() const { return m_locked; }

private:
    bool m_locked = false;
};

// A program run to its end: exit code (-1 when it did not end normally) and
// what it wrote.
struct ProgramResult
{
    int code = -1;
    QString out;
    QString err;
};

// ledgora-admin with the installation file `ini`, `input` on its standard input.
ProgramResult runAdmin(const QString& ini, const QStringList& args, const QByteArray& input = QByteArray());
// The same, acting as "admin" (--account admin, its password on the first
// line of standard input, before `input`): for the commands that write.
ProgramResult runAdminAsAdmin(const QString& ini, const QStringList& args, const QByteArray& input = QByteArray());
// The arguments and the first line of standard input that name "admin".
QStringList adminAccountArgs();
QByteArray adminAccountInput();

// The stock `sqlcipher` shell on `file`, keyed with the test key, running
// `sql`: what anyone holding the installation file can do to a register.
ProgramResult runSqlcipherShell(const QString& file, const QString& sql);

// The text of a PDF as pdftotext reads it (with "-layout" when asked), after
// Unicode compatibility normalisation: a font that draws "ff" as one glyph
// cannot change what a test finds. Empty when pdftotext fails.
QString pdfText(const QString& path, bool layout = false);

// pdftotext's text as it is, without normalisation: for the tests of the
// exact letters a PDF holds.
QString rawPdfText(const QString& path);

// The page count pdfinfo reads from the PDF, or -1.
int pdfPageCount(const QString& path);

// Whether a process of the web engine (QtWebEngineProcess) descends from the
// process `pid` (Linux's /proc; false elsewhere): that program is rendering.
bool hasWebEngineProcess(qint64 pid);

// The files under `folders` (links not followed) whose bytes hold `bytes`.
QStringList filesHolding(const QStringList& folders, const QByteArray& bytes);

// Saves a picture of `widget` as screenshots/<name>.png beside the test
// program, so that anyone can look at every window without clicking.
void saveScreenshot(QWidget* widget, const QString& name);

// Runs `trigger`, which opens a modal dialog of class T under `owner`, and
// drives that dialog with `action` from inside its event loop. Returns
// whether the action ran to its end. The dialog is closed afterwards if the
// action left it open, so that a test never waits on it.
template <class T>
bool whileModal(QWidget* owner, const std::function<void(T*)>& action, const std::function<void()>& trigger)
{
    bool ran = false;
    QTimer::singleShot(0, owner, [&]() {
        T* dialog = nullptr;
        QTRY_VERIFY((dialog = owner->findChild<T*>()) != nullptr && dialog->isVisible());
        action(dialog);
        ran = !QTest::currentTestFailed();
        if (dialog->isVisible())
            dialog->reject();
    });
    trigger();
    return ran;
}

} // namespace TestSupport
