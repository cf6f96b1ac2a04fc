// The web engine is loaded only when a page needs it: the program starts,
// logs in and shows its lists, the permit alert list, the list of missing
// mentions and the journal without it; the
// statistics page and the print views load it on first use. This program is
// started as the real one is (same steps before the application object) and
// is not linked with Qt WebEngine itself, so that what it loads is what the
// program loads.

#include "applicationsetup.h"
#include "journaldialog.h"
#include "mainwindow.h"
#include "mentionsdialog.h"
#include "mytableview.h"
#include "permitalertsdialog.h"
#include "printjob.h"
#include "processprobe.h"
#include "registerstore.h"
#include "settings.h"
#include "statswidget.h"
#include "testsupport.h"
#include "userprompt.h"
#include "webpage.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

namespace {

bool engineLoaded()
{
    const QStringList libraries = ProcessProbe::loadedLibraries();
    return std::any_of(libraries.cbegin(), libraries.cend(),
                       [](const QString& file) { return file.contains(QLatin1String("Qt5WebEngineCore")); });
}

// Chromium names its threads; none runs before the engine is started.
bool engineRunning()
{
    const QStringList threads = ProcessProbe::threadNames();
    return std::any_of(threads.cbegin(), threads.cend(),
                       [](const QString& name) { return name.startsWith(QLatin1String("Chrome_")); });
}

} // namespace

class TestWebEngineOnDemand : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_registers;
    QScopedPointer<MainWindow> m_window;

    template <class T> T* child(const char* name) const
    {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    void verifyEngineNotLoaded(const char* when)
    {
        if (!ProcessProbe::knowsLoadedLibraries())
            QSKIP("This system does not list the libraries of a process");
        QVERIFY2(!engineLoaded(), when);
        QVERIFY2(!engineRunning(), when);
        QVERIFY2(!m_window->findChild<QWidget*>(QStringLiteral("printView")), when);
        QVERIFY2(!m_window->findChild<StatsWidget*>()->webPage(), when);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
        UserPrompt::setTestMode(true);
        QVERIFY(m_registers.openNew());
        RegisterStore* db = RegisterStore::getInstance();
        const int societe = db->references().insertSociete({{QStringLiteral("nom"), QStringLiteral("Atelier")}});
        db->session().setCompanyId(societe);
        for (const QString& nom : {QStringLiteral("Martin"), QStringLiteral("Bernard")}) {
            const int id = db->persons().insertPersonne(
                {{QStringLiteral("nom"), nom},
                 {QStringLiteral("prenom"), QStringLiteral("Léa")},
                 {QStringLiteral("type_contrat"), QStringLiteral("C.D.I")},
                 {QStringLiteral("date_entree"), QStringLiteral("01/02/2020")},
                 {QStringLiteral("nationalite"), QStringLiteral("Marocaine")},
                 {QStringLiteral("etr_date_fin"),
                  QDate::currentDate().addDays(10).toString(QStringLiteral("dd/MM/yyyy"))}});
            QVERIFY(db->persons().validatePersonne(id));
        }
        db->persons().insertPersonne({{QStringLiteral("nom"), QStringLiteral("Brouillon")},
                                      {QStringLiteral("type_contrat"), QStringLiteral("C.D.D")}});
        Settings::setValue(Settings::filePath, m_registers.filePath(QStringLiteral("r1.ldg")));
        Settings::setValue(Settings::lastSocieteId, societe);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "ignoreUrl");
    }

    // Everything up to the lists and the alert list, then the statistics page,
    // then a printout: the engine comes with the first page that needs it.
    void engineComesWithTheFirstPage()
    {
        m_window.reset(new MainWindow);
        m_window->show();
        QTRY_COMPARE(child<QStackedWidget>("mainStackedWidget")->currentIndex(), 1);
        QTRY_VERIFY(child<QPushButton>("bConnexion")->isEnabled());
        verifyEngineNotLoaded("at the login page");
        if (QTest::currentTestFailed())
            return;

        child<QLineEdit>("tPseudo")->setText(QStringLiteral("admin"));
        child<QLineEdit>("tPassword")->setText(TestSupport::testAdminPassword());
        child<QPushButton>("bConnexion")->click();
        QCOMPARE(child<QStackedWidget>("mainStackedWidget")->currentIndex(), 2);
        QCOMPARE(child<MyTableView>("listUserWidget")->rowCount(), 2);
        child<QPushButton>("btnListeEnAttente")->click();
        QCOMPARE(child<MyTableView>("listUserAttenteWidget")->rowCount(), 1);
        child<QPushButton>("btnListeActive")->click();
        QVERIFY(child<QPushButton>("statusButtonEtranger")->isVisible());
        int alerted = -1;
        QVERIFY(TestSupport::whileModal<PermitAlertsDialog>(
            m_window.data(),
            [&](PermitAlertsDialog* dialog) {
                alerted = dialog->findChild<QTableWidget*>("listUserWidget")->rowCount();
            },
            [this] { child<QPushButton>("statusButtonEtranger")->click(); }));
        QCOMPARE(alerted, 2);
        // The lists with a printout of their own make its page only to print.
        int incomplete = -1;
        QVERIFY(TestSupport::whileModal<MentionsDialog>(
            m_window.data(),
            [&](MentionsDialog* dialog) {
                incomplete = dialog->findChild<QTableWidget*>("listMentionsWidget")->rowCount();
            },
            [this] { child<QPushButton>("btnMentionsManquantes")->click(); }));
        QCOMPARE(incomplete, 3); // no birth date nor sex for anyone
        QAction* journal = nullptr;
        for (QAction* action : child<QMenu>("generalMenu")->actions()) {
            if (action->text() == QLatin1String("Journal"))
                journal = action;
        }
        QVERIFY(journal);
        int acts = -1;
        QVERIFY(TestSupport::whileModal<JournalDialog>(
            m_window.data(),
            [&](JournalDialog* dialog) { acts = dialog->findChild<QTableWidget*>("tableJournal")->rowCount(); },
            [journal] { journal->trigger(); }));
        QVERIFY(acts > 0);
        verifyEngineNotLoaded("after the lists, the alert list, the missing mentions and the journal");
        if (QTest::currentTestFailed())
            return;

        // The statistics tab: the page is made, the engine loaded, the chart drawn.
        child<QTabWidget>("menuTabWidget")->setCurrentIndex(4);
        auto* stats = m_window->findChild<StatsWidget*>();
        QVERIFY(stats->webPage());
        QVERIFY(engineLoaded());
        const auto title = QSharedPointer<QString>::create();
        const auto askTitle = [stats, title] {
            stats->webPage()->runJavaScript(QStringLiteral("$('#ptitle').text()"),
                                            [title](const QVariant& value) { *title = value.toString(); });
            return *title;
        };
        QTRY_COMPARE_WITH_TIMEOUT(askTitle(), QStringLiteral("Atelier - Âge"), 30000);
        if (ProcessProbe::knowsThreadNames())
            QVERIFY(engineRunning());

        // The print view is made for the first printout, in the same engine.
        QVERIFY(!m_window->findChild<QWidget*>(QStringLiteral("printView")));
        UserPrompt::queueAnswer(m_registers.filePath(QStringLiteral("registre.pdf")));
        child<QCommandLinkButton>("btnExportPDF")->click();
        QVERIFY(m_window->findChild<QWidget*>(QStringLiteral("printView")));
        auto* job = m_window->findChild<PrintJob*>();
        QTRY_VERIFY_WITH_TIMEOUT(!job->isRunning(), 120000);
        QVERIFY(QFileInfo(m_registers.filePath(QStringLiteral("registre.pdf"))).size() > 0);
        QCOMPARE(TestSupport::pdfPageCount(m_registers.filePath(QStringLiteral("registre.pdf"))), job->lastPageCount());
    }

    void cleanupTestCase() { m_window.reset(); }

public slots:
    void ignoreUrl(const QUrl&) { }
};

// Started as the program is: the steps before the application object, then
// the application object; messages go to the standard error stream.
int main(int argc, char* argv[])
{
    qputenv("QTDIR", "test");
    ApplicationSetup::prepareProcess(argv[0]);
    QApplication app(argc, argv);
    TestWebEngineOnDemand test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webengine_on_demand.moc"
