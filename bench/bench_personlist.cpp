// The registered list on the demonstration registers of 10 000 and 50 000
// entries (`ledgora-admin demo FILE --entries N`), logged in on the company
// that holds most of them.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_personlist [--entries N]
//
// Without --entries, runs itself once per register, each in its own process,
// so that the resident memory of one does not weigh on the other. Prints, from
// one run: the store read of the registered list (the baseline), the login
// from the click to the list painted, a full rebuild of the list (read, model
// or items, column widths, painting), resident memory before and after login,
// ten search keystrokes typed one after another, a sort by name, and the
// painting of one screen of the list against one screen of a short list.
// Then the list's own read (the compact rows the list keeps, with the
// history of the entries shown) against the raw read of the same rows over
// libsqlcipher alone (same file, same key, same statements, every value read
// as text), and the same list read from a private PostgreSQL server holding
// a copy of the register (`ledgora-admin migrate`) against the file's.
// A quick run (benchmode.h): one register of 1 000 entries, one run each.

#include "benchmode.h"
#include "installation.h"
#include "mainwindow.h"
#include "personlistmodel.h"
#include "personlists.h"
#include "personmentions.h"
#include "personreads.h"
#include "pgcluster.h"
#include "processprobe.h"
#include "registerstore.h"
#include "settings.h"
#include "testsupport.h"
#include "userprompt.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

const int runs = BenchMode::size(5, 1);
int entries = 10000;

double medianMs(const std::function<void()>& work, int count = runs)
{
    QList<double> times;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(count / 2);
}

// Resident memory of this process, in MB; -1 when the system does not say.
double residentMb(qint64 kib = ProcessProbe::residentKiB())
{
    return kib < 0 ? -1 : kib / 1024.0;
}

// The list's read over libsqlcipher alone: the entries of the company with the
// store's statement (the list's columns), then the history rows of those that changed, by their
// ids, 900 to a statement; every value read as UTF-8 text. -1 on a failure.
double rawListReadMs(const QString& path, int societeId, int* entryRows)
{
    sqlite3* raw = nullptr;
    const QByteArray key = Installation::dataFileKey().toUtf8();
    if (sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_key(raw, key.constData(), key.size()) != SQLITE_OK
        || sqlite3_exec(raw, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        return -1;
    }
    const QByteArray entries
        = QStringLiteral("SELECT %1 FROM %2 WHERE societe_id = ? AND brouillon = 0"
                         " ORDER BY num_ordre ASC, id ASC")
              .arg(PersonReads::selectList(PersonListModel::storeColumns()), PersonMentions::tables())
              .toUtf8();
    bool failed = false;
    qint64 bytes = 0;
    const auto readAll
        = [&](const QByteArray& sql, const QVector<qint64>& bound, const std::function<void(sqlite3_stmt*)>& row) {
              sqlite3_stmt* stmt = nullptr;
              failed = failed || sqlite3_prepare_v2(raw, sql.constData(), sql.size(), &stmt, nullptr) != SQLITE_OK;
              for (int i = 0; !failed && i < bound.size(); ++i)
                  sqlite3_bind_int64(stmt, i + 1, bound.at(i));
              int step = SQLITE_DONE;
              while (!failed && (step = sqlite3_step(stmt)) == SQLITE_ROW) {
                  for (int column = 0; column < sqlite3_column_count(stmt); ++column) {
                      sqlite3_column_text(stmt, column);
                      bytes += sqlite3_column_bytes(stmt, column);
                  }
                  row(stmt);
              }
              failed = failed || step != SQLITE_DONE;
              sqlite3_finalize(stmt);
          };
    const double ms = medianMs([&] {
        QVector<qint64> changed;
        int idAt = -1;
        int updatedAt = -1;
        *entryRows = 0;
        readAll(entries, {societeId}, [&](sqlite3_stmt* stmt) {
            if (idAt < 0) {
                for (int column = 0; column < sqlite3_column_count(stmt); ++column) {
                    if (qstrcmp(sqlite3_column_name(stmt, column), "id") == 0)
                        idAt = column;
                    if (qstrcmp(sqlite3_column_name(stmt, column), "updated") == 0)
                        updatedAt = column;
                }
            }
            ++*entryRows;
            if (updatedAt >= 0 && sqlite3_column_int(stmt, updatedAt) == 1)
                changed << sqlite3_column_int64(stmt, idAt);
        });
        std::sort(changed.begin(), changed.end());
        for (int first = 0; first < changed.size(); first += 900) {
            const QVector<qint64> ids = changed.mid(first, 900);
            const QByteArray history = "SELECT id, personne_id, field_name, field_value,"
                                       " strftime('%d-%m-%Y', date) AS sdate FROM personnes_updates"
                                       " WHERE personne_id IN ("
                + QByteArray("?,").repeated(ids.size()).chopped(1) + ")";
            readAll(history, ids, [](sqlite3_stmt*) {});
        }
    });
    sqlite3_close(raw);
    return failed || bytes == 0 ? -1 : ms;
}

} // namespace

class BenchPersonList : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_registers;
    QScopedPointer<MainWindow> m_window;
    RegisterStore* db = nullptr;
    int m_societe = 0;

    template <class T> T* child(const char* name) const
    {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    static int rowCount(const QAbstractItemView* view) { return view->model()->rowCount(); }

    // The list as the user sees it: every pending update painted.
    void paintNow(QAbstractItemView* view)
    {
        QCoreApplication::processEvents();
        view->viewport()->repaint();
    }

    bool makeDemoRegister(const QString& path)
    {
        QProcess tool;
        tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                   {QStringLiteral("--installation"), m_registers.folder() + QStringLiteral("/ledgora.ini"),
                    QStringLiteral("demo"), path, QStringLiteral("--entries"), QString::number(entries),
                    QStringLiteral("--account"), QStringLiteral("admin")});
        tool.write(TestSupport::testAdminPassword().toUtf8() + "\n");
        tool.closeWriteChannel();
        if (!tool.waitForFinished(600000) || tool.exitCode() != 0) {
            qWarning("%s", tool.readAllStandardError().constData());
            return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        UserPrompt::setTestMode(true);
        db = RegisterStore::getInstance();
        const QString path = m_registers.filePath(QStringLiteral("demo.ldg"));
        QVERIFY(makeDemoRegister(path));
        QVERIFY(db->openDataFile(path));
        QSqlQuery largest(QStringLiteral("SELECT societe_id FROM personnes WHERE brouillon = 0"
                                         " GROUP BY societe_id ORDER BY count(*) DESC LIMIT 1"));
        QVERIFY(largest.next());
        m_societe = largest.value(0).toInt();
        largest.finish();
        Settings::setValue(Settings::filePath, path);
        Settings::setValue(Settings::lastSocieteId, m_societe);
    }

    void figures()
    {
        // Login page shown, then the click that opens the main page.
        m_window.reset(new MainWindow);
        m_window->show();
        auto* pages = child<QStackedWidget>("mainStackedWidget");
        QTRY_COMPARE(pages->currentIndex(), 1);
        QTRY_VERIFY(child<QPushButton>("bConnexion")->isEnabled());
        QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
        QCoreApplication::processEvents();
        const double memoryBefore = residentMb();
        child<QLineEdit>("tPseudo")->setText(QStringLiteral("admin"));
        child<QLineEdit>("tPassword")->setText(TestSupport::testAdminPassword());
        auto* table = child<QAbstractItemView>("listUserWidget");
        QElapsedTimer loginTimer;
        loginTimer.start();
        QTest::mouseClick(child<QPushButton>("bConnexion"), Qt::LeftButton);
        paintNow(table);
        const double login = loginTimer.nsecsElapsed() / 1e6;
        QCOMPARE(pages->currentIndex(), 2);
        const double memoryAfter = residentMb();
        const double memoryPeak = residentMb(ProcessProbe::peakResidentKiB());
        const int rows = rowCount(table);

        // The store read, the password check and the list's own part of the login.
        PersonLists* lists = child<PersonLists>("personLists");
        int readRows = 0;
        const double read = medianMs([&] { readRows = db->persons().getPersonnesByBrouillon(0).size(); });
        QCOMPARE(readRows, rows);
        const double password
            = medianMs([&] { db->accounts().login(QStringLiteral("admin"), TestSupport::testAdminPassword()); }, 3);
        const double rebuild = medianMs([&] {
            lists->refreshPersonList(PersonLists::Registered);
            paintNow(table);
        });
        QCOMPARE(rowCount(table), rows);
        const double pendingRebuild = medianMs([&] { lists->refreshPersonList(PersonLists::Pending); });
        // A click on the name head, then back to the register order.
        const double sortByName = medianMs([&] {
            table->model()->sort(1, Qt::AscendingOrder);
            paintNow(table);
            table->model()->sort(-1, Qt::AscendingOrder);
        });
        const int pendingRows = rowCount(child<QAbstractItemView>("listUserAttenteWidget"));

        // One screen of the whole list, scrolled to its middle.
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
        paintNow(table);
        const double paintLong = medianMs([&] { table->viewport()->repaint(); }, 11);

        // Ten keys, 30 ms apart: faster than a rebuild of the whole list.
        const QString typed = table->model()->index(0, 1).data().toString().left(10);
        auto* search = child<QLineEdit>("tFilterSearch");
        QSignalSpy rebuilt(lists, &PersonLists::listRebuilt);
        int rebuilds = 0;
        QList<double> typings;
        for (int run = 0; run < runs; ++run) {
            search->clear();
            lists->applyFilters();
            rebuilt.clear();
            QElapsedTimer timer;
            timer.start();
            QEventLoop applied;
            connect(lists, &PersonLists::listRebuilt, &applied, &QEventLoop::quit);
            QTest::keyClicks(search, typed, Qt::NoModifier, 30);
            if (rebuilt.isEmpty())
                applied.exec();
            paintNow(table);
            typings << timer.nsecsElapsed() / 1e6;
            rebuilds = rebuilt.count();
        }
        std::sort(typings.begin(), typings.end());
        const double typing = typings.at(runs / 2);
        const int found = rowCount(table);
        QVERIFY(found > 0 && found < rows);
        // One screen of the short list the search left.
        paintNow(table);
        const double paintShort = medianMs([&] { table->viewport()->repaint(); }, 11);

        qInfo("demonstration register of %d entries, registered list of %d rows (%d pending rows):", entries, rows,
              pendingRows);
        qInfo("  store read (baseline)           %8.1f ms", read);
        qInfo("  login, click to list painted    %8.1f ms  (%.2f x the store read; without the password check"
              " (%.1f ms), %.2f x)",
              login, login / read, password, (login - password) / read);
        qInfo("  full rebuild, painted           %8.1f ms  (%.2f x the store read)", rebuild, rebuild / read);
        qInfo("  pending list rebuild            %8.1f ms  (%.2f x the store read)", pendingRebuild,
              pendingRebuild / read);
        qInfo("  sorted by name, painted         %8.1f ms  (%.2f x the store read)", sortByName, sortByName / read);
        qInfo("  resident memory                 %8.1f MB after login (%.1f MB on the login page, %.1f MB peak)",
              memoryAfter, memoryBefore, memoryPeak);
        qInfo("  ten keystrokes, 30 ms apart     %8.1f ms  (%d rebuild, %d rows found)", typing, rebuilds, found);
        qInfo("  one screen painted              %8.2f ms  (%d rows; %.2f ms for one screen of %d rows, %.2f x)",
              paintLong, rows, paintShort, found, paintLong / paintShort);
    }

    // The list's read against the raw read of the same rows, then on a server.
    void listRead()
    {
        m_window.reset();
        const QString path = m_registers.filePath(QStringLiteral("demo.ldg"));
        QVERIFY(db->openDataFile(path));
        QVERIFY(TestSupport::logInAsAdmin());
        db->session().setCompanyId(m_societe);
        const QStringList& columns = PersonListModel::storeColumns();
        int fileRows = 0;
        bool read = false;
        const double file
            = medianMs([&] { fileRows = db->persons().getPersonRowsByBrouillon(0, columns, &read).size(); });
        QVERIFY2(read, qPrintable(db->lastError()));
        int rawEntries = 0;
        const double raw = rawListReadMs(path, m_societe, &rawEntries);
        QVERIFY(raw > 0);

        PgCluster cluster;
        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        const QString url = cluster.url(cluster.newDatabase());
        const TestSupport::ProgramResult migrated = TestSupport::runAdminAsAdmin(
            m_registers.folder() + QStringLiteral("/ledgora.ini"), {QStringLiteral("migrate"), path, url});
        QVERIFY2(migrated.code == 0, qPrintable(migrated.err));
        QVERIFY2(db->openDataFile(url), qPrintable(db->lastError()));
        QVERIFY(TestSupport::logInAsAdmin());
        db->session().setCompanyId(m_societe);
        int serverRows = 0;
        const double server
            = medianMs([&] { serverRows = db->persons().getPersonRowsByBrouillon(0, columns, &read).size(); });
        QVERIFY2(read, qPrintable(db->lastError()));
        QCOMPARE(serverRows, fileRows);
        db->closeDataFile();

        qInfo("the list's read, %d entries (%d rows with their history):", rawEntries, fileRows);
        qInfo("  raw libsqlcipher read (baseline) %8.1f ms", raw);
        qInfo("  data file                        %8.1f ms  (%.2f x the raw read; goal <= 1.5)", file, file / raw);
        qInfo("  server                           %8.1f ms  (%.2f x the data file; goal <= 1.2)", server,
              server / file);
    }

    void cleanupTestCase() { m_window.reset(); }
};

int main(int argc, char* argv[])
{
    // `--entries N` measures one register; without it, each register runs in
    // a process of its own.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const int option = args.indexOf(QStringLiteral("--entries"));
    if (option < 0 || option + 1 >= args.size()) {
        QCoreApplication app(argc, argv);
        int failed = 0;
        for (const int count : BenchMode::quick() ? QList<int>{1000} : QList<int>{10000, 50000}) {
            QProcess one;
            one.setProcessChannelMode(QProcess::ForwardedChannels);
            one.start(QCoreApplication::applicationFilePath(),
                      args.mid(1) + QStringList{QStringLiteral("--entries"), QString::number(count)});
            if (!one.waitForFinished(-1) || one.exitCode() != 0)
                ++failed;
        }
        return failed;
    }
    entries = args.at(option + 1).toInt();
    QVector<char*> testArgs;
    for (int i = 0; i < argc; ++i) {
        if (i != option && i != option + 1)
            testArgs << argv[i];
    }
    int testArgc = testArgs.size();
    QApplication app(testArgc, testArgs.data());
    BenchPersonList bench;
    return QTest::qExec(&bench, testArgc, testArgs.data());
}

#include "bench_personlist.moc"
