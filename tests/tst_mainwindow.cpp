// Main window: start-up, pages, general menu, login and sessions, company
// choice, home summary, permit alert button and about box.

#include "aboutdialog.h"
#include "accountsdialog.h"
#include "addsocietedialog.h"
#include "configuration.h"
#include "dialogsetup.h"
#include "gestionsociete.h"
#include "installation.h"
#include "mainwindow.h"
#include "mytableview.h"
#include "mytablewidget.h"
#include "registerstore.h"
#include "savednotice.h"
#include "settings.h"
#include "statisticspage.h"
#include "statswidget.h"
#include "testsupport.h"
#include "urlcatcher.h"
#include "userprompt.h"
#include "webpage.h"
#include "windowsizes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// The login refusal text, the same for a wrong password, an unknown login or an inactive account.
const QString noAccount
    = QStringLiteral("Aucun compte ne correspond aux informations saisies, veuillez recommencer...");
// Shown when an account's access list lacks the chosen company.
const QString noRights = QStringLiteral("Vous n'avez pas les droits pour accéder à cette société.");
// The last box before the application ends when no register can be opened.
const QString noRegister = QStringLiteral("Pas de registre... L'application va se terminer");
// The whole general menu before any login.
const QStringList loggedOutMenu{QStringLiteral("Configuration"), QStringLiteral("Aide"), QStringLiteral("Quitter")};
// An account without a role row validates and imports; only an
// administrator anonymises and reads the journal.
const QStringList fixedEntries{QStringLiteral("Configuration"),
                               QStringLiteral("Importer une DSN…"),
                               QStringLiteral("Importer un tableau (CSV)…"),
                               QStringLiteral("Fermer la session"),
                               QStringLiteral("À propos"),
                               QStringLiteral("Aide"),
                               QStringLiteral("Quitter")};
// An administrator also reads the journal.
const QStringList adminEntries{QStringLiteral("Configuration"),
                               QStringLiteral("Journal"),
                               QStringLiteral("Départs de plus de 5 ans"),
                               QStringLiteral("Importer une DSN…"),
                               QStringLiteral("Importer un tableau (CSV)…"),
                               QStringLiteral("Fermer la session"),
                               QStringLiteral("À propos"),
                               QStringLiteral("Aide"),
                               QStringLiteral("Quitter")};

// Keeps only the titles, in the order the boxes were recorded, so a test can compare the sequence
// of boxes.
QStringList titles(const QList<UserPrompt::Shown>& shown)
{
    QStringList list;
    for (const UserPrompt::Shown& s : shown)
        list << s.title;
    return list;
}

// Runs `action` on the next modal dialog of class T, once it is shown (and
// is not `previous`). Gives up after about ten seconds.
template <class T> void whenDialog(std::function<void(T*)> action, QPointer<QWidget> previous = {}, int tries = 1000)
{
    // A modal dialog's `exec()` blocks the caller, so this polls from inside the dialog's own
    // event loop every 10 ms. At up to 1000 tries, that gives about ten seconds. Everything is
    // captured by value because `whenDialog` returns before the timer fires.
    QTimer::singleShot(10, [=] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // `previous` is a `QPointer`, so a dialog already deleted compares as null. A
        // not-yet-visible dialog is retried, so actions run on a shown window.
        if (!dialog || dialog == previous || !dialog->isVisible()) {
            if (tries > 0)
                whenDialog<T>(action, previous, tries - 1);
            return;
        }
        action(dialog);
    });
}

// Runs the application's event loop until `done` holds or the window ends
// the application; returns the loop's exit code (99: neither within 30 s).
// Calls `seen` for each event of `type` that reaches `watched`.
class EventWatcher : public QObject
{
public:
    EventWatcher(QObject* watched, QEvent::Type type, std::function<void()> seen)
        : m_type(type)
        , m_seen(std::move(seen))
    {
        watched->installEventFilter(this);
    }
    // Only watches: returning false lets every event, painting included, reach the watched object
    // as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            m_seen();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

// The poll exits the loop with code 1 as soon as `done()` holds. The watchdog exits with 99 after
// 30000 ms. If the window itself ends the application, `exec()` returns that code instead;
// `unopenableDataFile` expects 0 then.
int runEventLoopUntil(const std::function<bool()>& done)
{
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            QCoreApplication::exit(1);
    });
    poll.start();
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(30000);
    // Both timers are local and stop when this returns, so neither outlives the call.
    const int code = QCoreApplication::exec();
    // A quit request left behind would end the modal loops of later tests.
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
    return code;
}

} // namespace

// Each slot opens a fresh register in its own temporary folder. `init()` clears the remembered
// settings, and `cleanup()` destroys the window, which removes its session row.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_installation; // test key and standard paths
    // Replaced in each `init()`, so every test's registers and files are removed with it.
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<MainWindow> m_window;
    // The store singleton, shared with the window under test.
    RegisterStore* db = nullptr;
    // The path of the register opened last, which the about box must show.
    QString m_path;
    // Counts calls to the print dialog runner installed in `initTestCase()`.
    int m_printDialogs = 0;

    template <class T> T* child(const char* name) const
    {
        // A missing object name stops the whole run at once with its name, instead of returning
        // null for a later crash.
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    void newRegister(const QString& fileName = QStringLiteral("registre.ldg"))
    {
        // The path is stored in settings so the next `MainWindow` opens this register on its own.
        m_path = m_dir->filePath(fileName);
        QVERIFY(TestSupport::createAndOpenRegister(m_path));
        Settings::setValue(Settings::filePath, m_path);
    }

    int addSociete(const QString& nom)
    {
        // Returns the new company's id. In a fresh register these start at 1, as
        // `accountLimitedToSomeCompanies` checks.
        return db->references().insertSociete({{QStringLiteral("nom"), nom},
                                               {QStringLiteral("adresse"), QString()},
                                               {QStringLiteral("telephone"), QString()}});
    }

    int addAccount(const QString& pseudo, const QString& password, bool administrator, const QString& access,
                   bool active = true)
    {
        // `access` is a list of company ids separated by "|", such as "3|5". Flags are stored as
        // "1" or "0".
        return db->accounts().insertAcces(
            {{QStringLiteral("pseudo"), pseudo},
             {QStringLiteral("password"), password},
             {QStringLiteral("actif"), active ? QStringLiteral("1") : QStringLiteral("0")},
             {QStringLiteral("administrator"), administrator ? QStringLiteral("1") : QStringLiteral("0")},
             {QStringLiteral("societe_acces"), access}});
    }

    // `entree` as typed in the editor, dd/MM/yyyy.
    int addPersonne(int societeId, const QString& type, const QString& entree, bool validated, FieldMap extra = {})
    {
        FieldMap personne{{QStringLiteral("nom"), QStringLiteral("Martin")},
                          {QStringLiteral("prenom"), QStringLiteral("Paul")},
                          {QStringLiteral("type_contrat"), type},
                          {QStringLiteral("date_entree"), entree}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            personne.insert(it.key(), it.value());
        // `insertPersonne` files the entry under the session's company, so it is switched for the
        // insertion and then restored. Otherwise the window's current company would change.
        const int saved = db->session().companyId();
        db->session().setCompanyId(societeId);
        const int id = db->persons().insertPersonne(personne);
        db->session().setCompanyId(saved);
        // Without validation the entry stays a draft. Drafts are left out of first-hire dates, the
        // alert count and the years of statistics.
        if (validated)
            db->persons().validatePersonne(id);
        return id;
    }

    void startWindow()
    {
        m_window.reset(new MainWindow);
        m_window->show();
        // Page 1 is the login page. The register opens after the window shows, so the login button
        // is waited for before a login can be tried.
        QTRY_COMPARE(child<QStackedWidget>("mainStackedWidget")->currentIndex(), 1);
        QTRY_VERIFY(child<QPushButton>("bConnexion")->isEnabled());
    }

    void login(const QString& pseudo, const QString& password, const QString& societe = QString())
    {
        auto* combo = child<QComboBox>("cSocieteList");
        // `findText` gives -1 for an unknown name, which clears the selection, so the attempt then
        // has no company.
        if (!societe.isEmpty())
            combo->setCurrentIndex(combo->findText(societe));
        child<QLineEdit>("tPseudo")->setText(pseudo);
        child<QLineEdit>("tPassword")->setText(password);
        QTest::mouseClick(child<QPushButton>("bConnexion"), Qt::LeftButton);
    }

    void loginAdmin(const QString& societe = QString())
    {
        login(QStringLiteral("admin"), TestSupport::testAdminPassword(), societe);
    }

    // 1 is the login page and 2 the logged-in pages.
    int page() const { return child<QStackedWidget>("mainStackedWidget")->currentIndex(); }

    QMenu* menu() const { return child<QMenu>("generalMenu"); }

    QStringList menuTexts() const
    {
        QStringList texts;
        for (QAction* action : menu()->actions())
            texts << action->text();
        return texts;
    }

    // Null when no entry has that text; callers dereference it directly, so a missing entry
    // crashes the run.
    QAction* menuEntry(const QString& text) const
    {
        for (QAction* action : menu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    QString connectedText() const { return child<QLabel>("connectedLabel")->text(); }

    // Called by name through the meta-object, so `refreshSession` must stay a slot or invokable
    // for this to succeed.
    void refreshSession() { QVERIFY(QMetaObject::invokeMethod(m_window.data(), "refreshSession")); }

    static int sessionRows()
    {
        // Runs on Qt's default database connection; -1 means the query gave no row.
        QSqlQuery query(QStringLiteral("select count(*) from sessions"));
        return query.next() ? query.value(0).toInt() : -1;
    }

    static QList<int> sessionIds()
    {
        QList<int> ids;
        QSqlQuery query(QStringLiteral("select id from sessions order by id"));
        while (query.next())
            ids << query.value(0).toInt();
        return ids;
    }

    // A row of another program, its last heartbeat `minutesAgo` minutes ago.
    static void insertForeignSession(int minutesAgo)
    {
        QSqlQuery query;
        query.prepare(QStringLiteral("insert into sessions (pseudo, societe, last_action_date) values (?, ?, "
                                     "datetime('now', ?))"));
        query.addBindValue(QStringLiteral("collegue"));
        query.addBindValue(QStringLiteral("Autre"));
        query.addBindValue(QStringLiteral("-%1 minutes").arg(minutesAgo));
        QVERIFY(query.exec());
    }

private slots:
    void initTestCase()
    {
        // The desktop's usual 9-point text (the offscreen platform's default is 12).
        QFont desktop = QApplication::font();
        desktop.setPointSize(9);
        QApplication::setFont(desktop);
        // Boxes are recorded instead of shown. `takeShown` returns them, and `queueAnswer`
        // supplies the button a box is answered with.
        UserPrompt::setTestMode(true);
        // No print dialog ever waits for a person: each one counts as cancelled.
        StatsWidget::setPrintDialogRunner([this](QPrinter*, QWidget*) {
            ++m_printDialogs;
            return false;
        });
        // The store singleton outlives each window; only its open register changes between tests.
        db = RegisterStore::getInstance();
    }

    void init()
    {
        // Cleared so no test inherits a register path, attachment folder or login name from the
        // one before.
        for (const QString& key : {Settings::filePath, Settings::attachmentDirPath, Settings::lastLogin})
            Settings::setValue(key, QString());
        Settings::setValue(Settings::lastSocieteId, 0);
        // An empty value drops the remembered geometry, so the window takes its first placement.
        Settings::setValue(QStringLiteral("windowSizes/MainWindow"), QVariant()); // each test starts at the default
        UserPrompt::reset();
        // Ends any session left by the previous test before the new register opens.
        db->session().logOut();
        db->references().setNationalites({}, {});
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // The window goes first, so boxes shown while it closes are dropped by the reset that
        // follows.
        m_window.reset();
        UserPrompt::reset();
    }

    void startsOnLoginPage()
    {
        newRegister();
        const int dupont = addSociete(QStringLiteral("Dupont"));
        addSociete(QStringLiteral("Atelier"));
        Settings::setValue(Settings::lastLogin, QStringLiteral("admin"));
        // The remembered login and company are restored once the register opens (checked below).
        Settings::setValue(Settings::lastSocieteId, dupont);

        // The login page comes first, painted before the register opens
        // behind it: no company to choose, no login offered until then.
        m_window.reset(new MainWindow);
        // Before `show()` nothing is opened: no company in the title, still the login page.
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Ledgora"));
        QCOMPARE(page(), 1);
        QVERIFY(child<QStatusBar>("statusBar")->isHidden());
        auto* connexion = child<QPushButton>("bConnexion");
        auto* societes = child<QComboBox>("cSocieteList");
        bool paintedBeforeOpening = false;
        // Records whether the login page was painted while the button was still disabled and the
        // list empty. That proves the page painted before the register opened.
        EventWatcher painted(child<QWidget>("loginPage"), QEvent::Paint, [&] {
            paintedBeforeOpening = paintedBeforeOpening || (!connexion->isEnabled() && societes->count() == 0);
        });
        QVERIFY(!connexion->isEnabled());
        // Return in a field asks nothing yet; what was typed stays.
        auto* password = child<QLineEdit>("tPassword");
        password->setText(TestSupport::testAdminPassword());
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(page(), 1);
        // Showing the window starts the register's opening.
        m_window->show();
        QTRY_VERIFY(connexion->isEnabled());
        QVERIFY(paintedBeforeOpening);
        QCOMPARE(page(), 1);
        QCOMPARE(password->text(), TestSupport::testAdminPassword());

        QVERIFY(child<QStatusBar>("statusBar")->isVisible());
        QCOMPARE(child<QLineEdit>("tPseudo")->text(), QStringLiteral("admin"));
        QCOMPARE(child<QComboBox>("cSocieteList")->currentText(), QStringLiteral("Dupont"));
        // Restoring the company on the login page also sets it as the session's company.
        QCOMPARE(db->session().companyId(), dupont);
        auto* tabs = child<QTabWidget>("menuTabWidget");
        // Tab 0 is disabled as a page; it serves to open the general menu. The window starts on
        // tab 1.
        QVERIFY(!tabs->isTabEnabled(0));
        QCOMPARE(tabs->currentIndex(), 1);
        // The session heartbeat, once a minute, runs even before login.
        QCOMPARE(child<QTimer>("sessionTimer")->interval(), 60000);
        QVERIFY(child<QTimer>("sessionTimer")->isActive());
        auto* connected = child<QLabel>("connectedLabel");
        // A fixed width at least as wide as the plural text, so the label keeps its size when the
        // count changes.
        QVERIFY(connected->width() >= 130);
        QCOMPARE(connected->minimumWidth(), connected->maximumWidth());
        QVERIFY(connected->fontMetrics().horizontalAdvance(QStringLiteral("2 personnes connectées"))
                <= connected->width());
        QVERIFY(child<QPushButton>("statusButtonEtranger")->isHidden());
        // The month combo is 0-based: in May, month 5 gives index 4.
        QCOMPARE(child<QComboBox>("cPrintByMonthMonth")->currentIndex(), QDate::currentDate().month() - 1);
        auto* statContrat = child<QComboBox>("comboBoxStatContrat");
        // "Tous" plus the eleven contract types, with interns and volunteers last.
        QCOMPARE(statContrat->count(), 12);
        QCOMPARE(statContrat->itemText(0), QStringLiteral("Tous"));
        QCOMPARE(statContrat->itemText(10), QStringLiteral("STAGIAIRE"));
        QCOMPARE(statContrat->itemText(11), QStringLiteral("VOLONTAIRE SERVICE CIVIQUE"));

        // Choosing a company on the login page names it in the title.
        child<QComboBox>("cSocieteList")->setCurrentIndex(child<QComboBox>("cSocieteList")->findText("Atelier"));
        // Choosing on the login page already switches the session's company.
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Ledgora - Atelier"));
        QCOMPARE(db->session().companyName(), QStringLiteral("Atelier"));
    }

    void menuBeforeAndAfterLogin()
    {
        newRegister();
        addSociete(QStringLiteral("Boulangerie Martin"));
        const int atelier = addSociete(QStringLiteral("Atelier Dupont"));
        startWindow();
        // Before login, only the logged-out entries.
        QCOMPARE(menuTexts(), loggedOutMenu);

        loginAdmin(QStringLiteral("Atelier Dupont"));
        QCOMPARE(page(), 2);
        // Company names come first in alphabetical order: "Atelier Dupont" precedes "Boulangerie
        // Martin" though added after it.
        QCOMPARE(menuTexts(),
                 QStringList({QStringLiteral("Atelier Dupont"), QStringLiteral("Boulangerie Martin")}) + adminEntries);
        // Each company entry carries the company's id in its data.
        QCOMPARE(menuEntry(QStringLiteral("Atelier Dupont"))->data().toInt(), atelier);
        QVERIFY(child<QPushButton>("btnOpenSociete")->isEnabled());
        QVERIFY(child<QPushButton>("btnOpenUsers")->isEnabled());
        QCOMPARE(child<QLabel>("societeName")->text(), QStringLiteral("Atelier Dupont"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Ledgora - Atelier Dupont"));
        // Both the login name and the company are remembered on success.
        QCOMPARE(Settings::value(Settings::lastLogin).toString(), QStringLiteral("admin"));
        QCOMPARE(Settings::value(Settings::lastSocieteId).toInt(), atelier);
        // The filter dates default to the last 30 days up to today.
        QCOMPARE(child<QDateEdit>("dFilterDebut")->date(), QDate::currentDate().addDays(-30));
        QCOMPARE(child<QDateEdit>("dFilterFin")->date(), QDate::currentDate());
        QVERIFY(child<MyTableView>("listUserWidget")->verticalHeader()->isHidden());
        QVERIFY(child<MyTableView>("listUserAttenteWidget")->verticalHeader()->isHidden());
    }

    // Names from the data are shown as typed: "&" is no shortcut mark in the
    // menu, markup is no markup in labels, and a cut name can be read whole.
    void companyNamesShownAsTyped()
    {
        // One name has an ampersand and HTML tags, the other only an ampersand.
        const QString balisee = QStringLiteral("Dupont & Fils <b>SA</b>");
        const QString boulangerie = QStringLiteral("Boulangerie Dupont & Fils");
        newRegister();
        addSociete(balisee);
        addSociete(boulangerie);
        startWindow();
        loginAdmin(balisee);
        QCOMPARE(page(), 2);

        // The menu shows what iconText() gives: the text without shortcut marks.
        QStringList shown;
        for (QAction* action : menu()->actions())
            shown << action->iconText();
        // Sorted by name, "Boulangerie…" comes before "Dupont…".
        QCOMPARE(shown.mid(0, 2), QStringList({boulangerie, balisee}));
        // `text()` holds the ampersand doubled, so the menu shows it literally rather than as a
        // shortcut mark.
        QCOMPARE(menu()->actions().first()->text(), QStringLiteral("Boulangerie Dupont && Fils"));

        auto* societeName = child<QLabel>("societeName");
        QCOMPARE(societeName->text(), balisee);
        QCOMPARE(societeName->toolTip(), balisee);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Ledgora - ") + balisee);
        int dataLabels = 0;
        // Every label showing a company name must be plain text, or its tags would be rendered as
        // markup.
        for (QLabel* label : m_window->findChildren<QLabel*>()) {
            if (!label->text().contains(QStringLiteral("Dupont")))
                continue;
            ++dataLabels;
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
        }
        // Guards against the loop checking nothing.
        QVERIFY(dataLabels >= 1);
        // Dates and counts are data too.
        for (const char* name : {"lDateCreation", "lNbSalarie", "tDateMiseEnOeuvre", "lDateDebut", "connectedLabel"})
            QVERIFY2(child<QLabel>(name)->textFormat() == Qt::PlainText, name);
        // Saved by `TestSupport` for viewing; nothing is compared.
        TestSupport::saveScreenshot(m_window.data(), QStringLiteral("main-accueil-nom-balise"));

        // Chosen from the menu, the other name is shown as typed too.
        menu()->actions().first()->trigger();
        QCOMPARE(societeName->text(), boulangerie);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Ledgora - ") + boulangerie);
    }

    // Companies added, renamed or hidden in "Sociétés" reach the menu, the
    // login list, the home tab and the title as soon as the dialog closes.
    void companyChangesReachEveryList()
    {
        newRegister();
        const int atelier = addSociete(QStringLiteral("Atelier"));
        const int ancienne = addSociete(QStringLiteral("Ancienne"));
        startWindow();
        loginAdmin(QStringLiteral("Atelier"));
        QCOMPARE(page(), 2);

        int nouvelle = 0;
        bool ran = false;
        // The changes are made straight in the store while the dialog is open. The dialog is then
        // rejected, so the window must reload even when the dialog is closed without saving.
        whenDialog<GestionSociete>([&](GestionSociete* dialog) {
            nouvelle = addSociete(QStringLiteral("Nouvelle"));
            db->references().updateSociete(atelier,
                                           {{QStringLiteral("nom"), QStringLiteral("Atelier Martin")},
                                            {QStringLiteral("adresse"), QString()},
                                            {QStringLiteral("telephone"), QString()}});
            db->references().deleteSociete(ancienne);
            // An account limited to the new company only, tried after the session is closed.
            addAccount(QStringLiteral("limite"), QStringLiteral("secret"), false, QString::number(nouvelle));
            ran = true;
            dialog->reject();
        });
        QTest::mouseClick(child<QPushButton>("btnOpenSociete"), Qt::LeftButton);
        QVERIFY(ran);

        // The current company was renamed, not replaced: the same id stays in session with its new
        // name.
        QCOMPARE(page(), 2);
        QCOMPARE(db->session().companyId(), atelier);
        QCOMPARE(menuTexts(),
                 QStringList({QStringLiteral("Atelier Martin"), QStringLiteral("Nouvelle")}) + adminEntries);
        auto* combo = child<QComboBox>("cSocieteList");
        // The deactivated company is no longer offered.
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->findText(QStringLiteral("Ancienne")), -1);
        QCOMPARE(combo->currentText(), QStringLiteral("Atelier Martin"));
        QCOMPARE(child<QLabel>("societeName")->text(), QStringLiteral("Atelier Martin"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Ledgora - Atelier Martin"));
        QCOMPARE(db->session().companyName(), QStringLiteral("Atelier Martin"));

        // An account limited to the new company logs in after "Fermer la session".
        menuEntry(QStringLiteral("Fermer la session"))->trigger();
        login(QStringLiteral("limite"), QStringLiteral("secret"), QStringLiteral("Nouvelle"));
        // No box: the limited account is accepted for its one company.
        QVERIFY(UserPrompt::takeShown().isEmpty());
        QCOMPARE(page(), 2);
        QCOMPARE(db->session().companyId(), nouvelle);
    }

    // A company created elsewhere meanwhile is offered on the login page after
    // "Fermer la session", with the count of connected people at once right.
    void closingSessionRefreshesLoginPage()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        loginAdmin();
        QCOMPARE(connectedText(), QStringLiteral("1 personne connectée"));
        // Added after login, so the login list filled at start does not hold it yet.
        const int ailleurs = addSociete(QStringLiteral("Créée ailleurs"));

        menuEntry(QStringLiteral("Fermer la session"))->trigger();
        // Closing the session deletes this program's row, and the label shows 0 at once.
        QCOMPARE(connectedText(), QStringLiteral("0 personne connectée"));
        QCOMPARE(sessionRows(), 0);
        auto* combo = child<QComboBox>("cSocieteList");
        QVERIFY(combo->findData(ailleurs) >= 0);
        // The company chosen before stays selected in the reloaded list.
        QCOMPARE(combo->currentText(), QStringLiteral("Atelier"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Ledgora"));

        refreshSession(); // the heartbeat counts no row of this program
        QCOMPARE(connectedText(), QStringLiteral("0 personne connectée"));
        // Logging into the new company proves it is selectable, and the program's row is counted
        // again.
        loginAdmin(QStringLiteral("Créée ailleurs"));
        QCOMPARE(page(), 2);
        QCOMPARE(connectedText(), QStringLiteral("1 personne connectée"));
        QCOMPARE(sessionRows(), 1);
    }

    void blankTabRowOpensMenu()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        loginAdmin();
        auto* tabs = child<QTabWidget>("menuTabWidget");
        const QRect bar = tabs->tabBar()->geometry();
        // A point 40 px right of the last tab, on the tab row but outside the tab bar.
        const QPoint blank(bar.right() + 40, bar.center().y());
        QVERIFY(blank.x() < tabs->width());
        // `childAt` giving null confirms the point belongs to the tab widget itself, not to a page
        // or the bar.
        QCOMPARE(tabs->childAt(blank), static_cast<QWidget*>(nullptr)); // the tab widget's own strip

        bool opened = false;
        // Queued before the click, it runs inside the menu's popup loop: it records that the menu
        // opened and hides it, so the click returns.
        QTimer::singleShot(0, [&] {
            opened = menu()->isVisible();
            menu()->hide();
        });
        QTest::mouseClick(tabs, Qt::LeftButton, {}, blank);
        QVERIFY(opened);
        // The click on the blank strip leaves the current tab as it was.
        QCOMPARE(tabs->currentIndex(), 1);

        // Below the tab row, the page is no menu button.
        QTest::qWait(60);
        bool openedByPage = false;
        QTimer::singleShot(0, [&] {
            if (menu()->isVisible()) {
                openedByPage = true;
                menu()->hide();
            }
        });
        // A point at the bottom right lies inside the page, not on the tab row.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(tabs->width() - 5, tabs->height() - 5));
        QTest::qWait(20);
        QVERIFY(!openedByPage);
    }

    // Before login, "Configuration" and "Quitter" are on the login page too.
    void loginPageOffersConfigurationAndQuit()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        auto* configuration = child<QPushButton>("bConfiguration");
        auto* quitter = child<QPushButton>("bQuitter");
        QVERIFY(configuration->isVisible());
        QCOMPARE(configuration->text(), QStringLiteral("Configuration"));
        QCOMPARE(quitter->text(), QStringLiteral("Quitter"));
        // Neither is an auto-default button, so Return in a login field does not press them.
        QVERIFY(!configuration->autoDefault() && !quitter->autoDefault());

        bool ran = false;
        QString title;
        whenDialog<Configuration>([&](Configuration* dialog) {
            title = dialog->windowTitle();
            ran = true;
            dialog->reject();
        });
        QTest::mouseClick(configuration, Qt::LeftButton);
        QVERIFY(ran);
        QCOMPARE(title, QStringLiteral("Configuration"));

        QTest::mouseClick(quitter, Qt::LeftButton);
        // "Quitter" closes the window.
        QVERIFY(!m_window->isVisible());
    }

    // A company switch the session row cannot record is said, with the
    // store's reason; a heartbeat failure is not (the count shows it later).
    void refusedSessionWriteIsSaid()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        addSociete(QStringLiteral("Boulangerie"));
        startWindow();
        loginAdmin(QStringLiteral("Atelier"));
        // Drops the boxes recorded during login.
        UserPrompt::takeShown();
        {
            // While `lock` lives, another program holds the register. Its scope ends before the
            // boxes are read.
            TestSupport::OtherProgramLock lock;
            QVERIFY(lock.isLocked());
            refreshSession();
            // The failed heartbeat records no box.
            QVERIFY(UserPrompt::takeShown().isEmpty());
            menuEntry(QStringLiteral("Boulangerie"))->trigger();
        }
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(titles(shown), QStringList{QStringLiteral("Erreur")});
        QVERIFY2(shown.first().text.startsWith(QStringLiteral("Le registre est occupé par un autre poste")),
                 qPrintable(shown.first().text));
        // The switch still takes place in the window even though the session row could not record
        // it.
        QCOMPARE(child<QLabel>("societeName")->text(), QStringLiteral("Boulangerie"));
    }

    void switchingCompanyFromTheMenu()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        const int boulangerie = addSociete(QStringLiteral("Boulangerie"));
        addPersonne(boulangerie, QStringLiteral("C.D.I"), QStringLiteral("02/05/2016"), true);
        startWindow();
        loginAdmin(QStringLiteral("Atelier"));
        // "--/--/--" stands for a company without any validated entry.
        QCOMPARE(child<QLabel>("lDateCreation")->text(), QStringLiteral("--/--/--"));
        // Leaves the home tab so the switch can be seen to bring it back.
        child<QTabWidget>("menuTabWidget")->setCurrentIndex(2);

        menuEntry(QStringLiteral("Boulangerie"))->trigger();

        QCOMPARE(db->session().companyId(), boulangerie);
        QCOMPARE(child<QLabel>("societeName")->text(), QStringLiteral("Boulangerie"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Ledgora - Boulangerie"));
        QCOMPARE(child<QLabel>("lDateCreation")->text(), QStringLiteral("02/05/2016"));
        QCOMPARE(child<QTabWidget>("menuTabWidget")->currentIndex(), 1);
        // The session row stores the company's name, and the switch updates it.
        QSqlQuery own(QStringLiteral("select societe from sessions"));
        QVERIFY(own.next());
        QCOMPARE(own.value(0).toString(), QStringLiteral("Boulangerie"));
        // The login page's choice is left as it was.
        QCOMPARE(child<QComboBox>("cSocieteList")->currentText(), QStringLiteral("Atelier"));
    }

    void menuTabReopenGuard()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        loginAdmin();
        QCOMPARE(page(), 2);
        QTabBar* bar = child<QTabWidget>("menuTabWidget")->tabBar();
        // The first tab opens the general menu.
        const QPoint menuTab = bar->tabRect(0).center();
        QMenu* general = menu();

        bool opened = false;
        bool reopened = false;
        bool ran = false;
        // Runs inside the menu's popup loop. It hides the menu and, at once, clicks the same tab
        // again. That second click falls within the guard that follows closing, so it must not
        // reopen the menu; the nested timer hides it if it does, so the test can go on.
        QTimer::singleShot(0, [&] {
            opened = general->isVisible();
            general->hide(); // as the click on the menu tab that closes it
            // Should the same click open it again, this closes it so that the test goes on.
            QTimer::singleShot(0, [&] {
                if (general->isVisible()) {
                    reopened = true;
                    general->hide();
                }
            });
            QTest::mouseClick(bar, Qt::LeftButton, {}, menuTab);
            ran = true;
        });
        QTest::mouseClick(bar, Qt::LeftButton, {}, menuTab);
        // `ran` is set only after the nested click returns, so it is waited for.
        QTRY_VERIFY(ran);
        QVERIFY(opened);
        QVERIFY(!reopened);

        // Once the 20 ms guard is over, the tab opens the menu again.
        QTest::qWait(60);
        bool openedAgain = false;
        QTimer::singleShot(0, [&] {
            openedAgain = general->isVisible();
            general->hide();
        });
        QTest::mouseClick(bar, Qt::LeftButton, {}, menuTab);
        QVERIFY(openedAgain);
        // A click on an ordinary tab opens nothing.
        QTest::qWait(60);
        bool openedByTab = false;
        QTimer::singleShot(0, [&] {
            if (general->isVisible()) {
                openedByTab = true;
                general->hide();
            }
        });
        // A click on an ordinary tab just selects it.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        QTest::qWait(20);
        QVERIFY(!openedByTab);
        QCOMPARE(bar->currentIndex(), 2);
    }

    void tabChanges_data()
    {
        // Tabs 1 to 3; tab 4 is statistics, opened first in `tabChanges`.
        QTest::addColumn<int>("tab");
        QTest::newRow("ACCUEIL") << 1;
        QTest::newRow("FILTRES") << 2;
        QTest::newRow("IMPRESSIONS") << 3;
    }

    void tabChanges()
    {
        QFETCH(int, tab);
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        loginAdmin();
        auto* tabs = child<QTabWidget>("menuTabWidget");
        auto* lists = child<QStackedWidget>("stackedWidget");
        auto* active = child<QCommandLinkButton>("btnListeActive");
        auto* pending = child<QCommandLinkButton>("btnListeEnAttente");
        // Counts chart requests sent by the statistics page.
        QSignalSpy charts(child<StatisticsPage>("tabStats"), &StatisticsPage::updateChart);

        tabs->setCurrentIndex(4);
        // Opening the statistics tab asks for one chart with its defaults: age, all four filters
        // "Tous", period "now".
        QCOMPARE(charts.count(), 1);
        QCOMPARE(charts.takeFirst(),
                 QVariantList({QStringLiteral("age"), QStringLiteral("Tous"), QStringLiteral("Tous"),
                               QStringLiteral("Tous"), QStringLiteral("Tous"), QStringLiteral("now")}));

        // The pending page was shown; any other tab brings the registered list back.
        lists->setCurrentIndex(1);
        active->setChecked(false);
        pending->setChecked(true);
        tabs->setCurrentIndex(tab);
        // Any other tab brings back the registered list, its check states and its bold style.
        QCOMPARE(lists->currentIndex(), 0);
        QVERIFY(active->isChecked());
        QVERIFY(!pending->isChecked());
        QCOMPARE(active->styleSheet(), QStringLiteral("font-weight: bold;"));
        QCOMPARE(pending->styleSheet(), QStringLiteral("font-weight: 100;"));
        // Leaving statistics asks for no chart.
        QCOMPARE(charts.count(), 0);
    }

    void listButtons()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        loginAdmin();
        auto* lists = child<QStackedWidget>("stackedWidget");
        auto* active = child<QCommandLinkButton>("btnListeActive");
        auto* pending = child<QCommandLinkButton>("btnListeEnAttente");
        // The count of entries awaiting validation is in the text; at 0 the button is disabled.
        QCOMPARE(pending->text(), QStringLiteral("En attente de validation (0)"));
        QVERIFY(!pending->isEnabled());

        // Enabled by hand so the click can be tried without pending entries.
        pending->setEnabled(true);
        QTest::mouseClick(pending, Qt::LeftButton);
        QCOMPARE(lists->currentIndex(), 1);
        QVERIFY(pending->isChecked());
        QVERIFY(!active->isChecked());
        QCOMPARE(pending->styleSheet(), QStringLiteral("font-weight: bold;"));
        QCOMPARE(active->styleSheet(), QStringLiteral("font-weight: 100;"));

        // The two buttons act as a pair: checking one unchecks the other and swaps the bold style.
        QTest::mouseClick(active, Qt::LeftButton);
        QCOMPARE(lists->currentIndex(), 0);
        QVERIFY(active->isChecked());
        QVERIFY(!pending->isChecked());
        QCOMPARE(active->styleSheet(), QStringLiteral("font-weight: bold;"));
    }

    void statisticControls()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        loginAdmin();
        child<QTabWidget>("menuTabWidget")->setCurrentIndex(4);
        // Created after the tab is opened, so the request made on opening is not counted.
        QSignalSpy charts(child<StatisticsPage>("tabStats"), &StatisticsPage::updateChart);

        // Each control sends one request. Argument 0 is the statistic, 3 the executive filter, 5
        // the period.
        QTest::mouseClick(child<QRadioButton>("btnStatBySexe"), Qt::LeftButton);
        QCOMPARE(charts.count(), 1);
        QCOMPARE(charts.takeFirst().at(0).toString(), QStringLiteral("sexe"));
        QVERIFY(!child<QRadioButton>("btnStatByAge")->isChecked());

        child<QComboBox>("comboBoxStatCadre")->setCurrentIndex(1);
        QCOMPARE(charts.count(), 1);
        QCOMPARE(charts.takeFirst().at(3).toString(), QStringLiteral("Cadre"));

        auto* month = child<QComboBox>("comboStatPeriodOtherMonth");
        auto* year = child<QComboBox>("comboStatPeriodOtherYear");
        // The month and year choices are disabled until "other period" is picked; the year
        // defaults to this year.
        QVERIFY(!month->isEnabled());
        const QString thisYear = QString::number(QDate::currentDate().year());
        QCOMPARE(year->currentText(), thisYear);
        // Index 2 is March, so the chosen period is the first of March of the shown year:
        // "-03-01".
        month->setCurrentIndex(2);
        // Changing the month while its choice is disabled sends nothing here; only the radio's
        // request is counted.
        charts.clear();
        QTest::mouseClick(child<QRadioButton>("radioStatPeriodOther"), Qt::LeftButton);
        QVERIFY(month->isEnabled());
        QVERIFY(year->isEnabled());
        QCOMPARE(charts.count(), 1);
        QCOMPARE(charts.takeFirst().at(5).toString(), thisYear + QStringLiteral("-03-01"));
        QTest::mouseClick(child<QRadioButton>("radioStatPeriodYear"), Qt::LeftButton);
        QVERIFY(!month->isEnabled());
        // The yearly period is sent as "year".
        QCOMPARE(charts.takeFirst().at(5).toString(), QStringLiteral("year"));

        QSignalSpy print(child<StatisticsPage>("tabStats"), &StatisticsPage::printCurrentStat);
        QSignalSpy pdf(child<StatisticsPage>("tabStats"), &StatisticsPage::exportPDFCurrentStat);
        m_printDialogs = 0;
        QTest::mouseClick(child<QCommandLinkButton>("btnStatPrint"), Qt::LeftButton);
        QTest::mouseClick(child<QCommandLinkButton>("btnStatExportPDF"), Qt::LeftButton);
        QCOMPARE(print.count(), 1);
        QCOMPARE(pdf.count(), 1);
        // Both reached the statistics page.
        QCOMPARE(m_printDialogs, 1);
        QCOMPARE(titles(UserPrompt::takeShown()), QStringList{QStringLiteral("Exporter les statistiques")});
    }

    // The statistics page draws the checked statistic of the current company;
    // the other-period years run from the company's first entry to this year.
    void statisticsPage()
    {
        newRegister();
        const int atelier = addSociete(QStringLiteral("Atelier"));
        const int boulangerie = addSociete(QStringLiteral("Boulangerie"));
        addPersonne(atelier, QStringLiteral("C.D.I"), QStringLiteral("02/05/2016"), true,
                    {{QStringLiteral("service"), QStringLiteral("Cuisine")}});
        // An earlier draft does not count as the first entry, so the years still start at 2016.
        addPersonne(atelier, QStringLiteral("C.D.I"), QStringLiteral("02/05/2012"), false,
                    {{QStringLiteral("service"), QStringLiteral("Cuisine")}}); // a draft: not the first entry
        addPersonne(boulangerie, QStringLiteral("C.D.I"), QStringLiteral("10/01/2021"), true,
                    {{QStringLiteral("service"), QStringLiteral("Fournil")}});
        startWindow();
        auto* stats = m_window->findChild<StatsWidget*>();
        QVERIFY(stats);
        loginAdmin(QStringLiteral("Atelier"));
        // Created when the statistics tab is first opened, not at login.
        QVERIFY(!stats->webPage()); // made when the tab is first opened

        const int thisYear = QDate::currentDate().year();
        const auto years = [this] {
            auto* combo = child<QComboBox>("comboStatPeriodOtherYear");
            QStringList texts;
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
            return texts;
        };
        auto* year = child<QComboBox>("comboStatPeriodOtherYear");
        QCOMPARE(years().first(), QStringLiteral("2016"));
        QCOMPARE(years().last(), QString::number(thisYear));
        // One entry per year, from the first entry's year to this year inclusive; the last one is
        // selected.
        QCOMPARE(years().size(), thisYear - 2016 + 1);
        QCOMPARE(year->currentIndex(), year->count() - 1);
        auto* services = child<QComboBox>("comboBoxStatService");
        QCOMPARE(services->count(), 3);
        QCOMPARE(services->itemText(0), QStringLiteral("Tous"));
        QCOMPARE(services->itemText(1), QStringLiteral("Cuisine"));

        child<QTabWidget>("menuTabWidget")->setCurrentIndex(4);
        // The statistics widget is shown in the stacked widget that also holds the two lists.
        QCOMPARE(child<QStackedWidget>("stackedWidget")->currentWidget(), stats);
        // The page answers later: ask again until the title is drawn (the
        // answers may outlive this test, hence the shared text).
        const auto title = QSharedPointer<QString>::create();
        const auto askTitle = [stats, title] {
            stats->webPage()->runJavaScript(QStringLiteral("$('#ptitle').text()"),
                                            [title](const QVariant& value) { *title = value.toString(); });
            // Returns the last answer received, so it lags one call behind; `QTRY_COMPARE` keeps
            // asking until it matches.
            return *title;
        };
        QTRY_COMPARE_WITH_TIMEOUT(askTitle(), QStringLiteral("Atelier - Âge"), 30000);

        menuEntry(QStringLiteral("Boulangerie"))->trigger();
        // After a switch, the years start again from the new company's first validated entry.
        QCOMPARE(years().first(), QStringLiteral("2021"));
        QCOMPARE(years().last(), QString::number(thisYear));
        QCOMPARE(year->currentText(), QString::number(thisYear));
    }

    void printPeriodButtons()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        loginAdmin();
        auto* all = child<QRadioButton>("rPrintAll");
        auto* byMonth = child<QRadioButton>("rPrintByMonth");
        auto* byYear = child<QRadioButton>("rPrintByYear");
        // "Tous" is checked by default.
        QVERIFY(all->isChecked());

        QTest::mouseClick(byMonth, Qt::LeftButton);
        QVERIFY(byMonth->isChecked());
        QVERIFY(!all->isChecked());
        QVERIFY(!byYear->isChecked());
        // A click on the checked one keeps it checked.
        QTest::mouseClick(byMonth, Qt::LeftButton);
        QVERIFY(byMonth->isChecked());
        QVERIFY(!all->isChecked());

        auto* salaries = child<QCommandLinkButton>("btnSelectSalarie");
        auto* stagiaires = child<QCommandLinkButton>("btnSelectStagiaire");
        // The employee and intern buttons behave the same way.
        QTest::mouseClick(stagiaires, Qt::LeftButton);
        QVERIFY(stagiaires->isChecked());
        QVERIFY(!salaries->isChecked());
        QTest::mouseClick(stagiaires, Qt::LeftButton);
        QVERIFY(stagiaires->isChecked());
        QTest::mouseClick(salaries, Qt::LeftButton);
        QVERIFY(salaries->isChecked());
        QVERIFY(!stagiaires->isChecked());
    }

    void sessionCounts()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        // Counted from the session rows before any login.
        QCOMPARE(connectedText(), QStringLiteral("0 personne connectée"));

        // Before login nothing is purged: an idle row still counts.
        insertForeignSession(5);
        // A row 5 minutes old is still counted, since the heartbeat purges nothing until login.
        refreshSession();
        QCOMPARE(connectedText(), QStringLiteral("1 personne connectée"));

        loginAdmin();
        QCOMPARE(page(), 2);
        // This program's beat purged the idle row and counts its own.
        QCOMPARE(sessionRows(), 1);
        QCOMPARE(connectedText(), QStringLiteral("1 personne connectée"));

        // A row dated now counts, giving the plural text.
        insertForeignSession(0);
        refreshSession();
        QCOMPARE(connectedText(), QStringLiteral("2 personnes connectées"));

        // The other program stopped without closing: gone two minutes later.
        QSqlQuery stale;
        QVERIFY(stale.exec(QStringLiteral(
            "update sessions set last_action_date = datetime('now', '-3 minutes') where pseudo = 'collegue'")));
        // A row aged 3 minutes is purged by a beat after login.
        refreshSession();
        QCOMPARE(sessionRows(), 1);
        QCOMPARE(connectedText(), QStringLiteral("1 personne connectée"));

        // The window's end removes its own row.
        m_window.reset();
        // Destroying the window deletes its own row.
        QCOMPARE(sessionRows(), 0);
    }

    void refusedLogin_data()
    {
        QTest::addColumn<QString>("pseudo");
        QTest::addColumn<QString>("password");
        // All three refusals give the same box and text.
        QTest::newRow("wrong password") << "admin"
                                        << "mauvais";
        QTest::newRow("unknown login") << "personne" << TestSupport::testAdminPassword();
        QTest::newRow("inactive account") << "ancien"
                                          << "secret";
    }

    void refusedLogin()
    {
        QFETCH(QString, pseudo);
        QFETCH(QString, password);
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        // An inactive administrator account, refused like the others.
        addAccount(QStringLiteral("ancien"), QStringLiteral("secret"), true, QString(), false);
        startWindow();

        login(pseudo, password);

        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur de connexion"));
        QCOMPARE(shown.first().text, noAccount);
        QCOMPARE(page(), 1);
        // After a refusal the password is cleared and focused, the pseudo kept, no session row
        // written and no login remembered.
        QCOMPARE(child<QLineEdit>("tPassword")->text(), QString());
        QCOMPARE(m_window->focusWidget(), child<QLineEdit>("tPassword"));
        QCOMPARE(child<QLineEdit>("tPseudo")->text(), pseudo);
        QCOMPARE(menuTexts(), loggedOutMenu);
        QCOMPARE(sessionRows(), 0);
        QVERIFY(Settings::value(Settings::lastLogin).toString().isEmpty());
    }

    void accountLimitedToSomeCompanies()
    {
        newRegister();
        QList<int> ids;
        for (int i = 1; i <= 5; ++i)
            ids << addSociete(QStringLiteral("Société %1").arg(i));
        // Ids start at 1, so "3|5" below means "Société 3" and "Société 5".
        QCOMPARE(ids, QList<int>({1, 2, 3, 4, 5}));
        addAccount(QStringLiteral("limite"), QStringLiteral("secret"), false, QStringLiteral("3|5"));
        startWindow();

        login(QStringLiteral("limite"), QStringLiteral("secret"), QStringLiteral("Société 4"));
        // A company outside the access list is refused, but here the password stays typed.
        QCOMPARE(titles(UserPrompt::takeShown()), QStringList{QStringLiteral("Erreur de connexion")});
        QCOMPARE(page(), 1);
        QCOMPARE(child<QLineEdit>("tPassword")->text(), QStringLiteral("secret"));
        QCOMPARE(sessionRows(), 0);

        login(QStringLiteral("limite"), QStringLiteral("secret"), QStringLiteral("Société 5"));
        QVERIFY(UserPrompt::takeShown().isEmpty());
        QCOMPARE(page(), 2);
        // Only the allowed companies are listed, followed by the entries of a non-administrator.
        QCOMPARE(menuTexts(), QStringList({QStringLiteral("Société 3"), QStringLiteral("Société 5")}) + fixedEntries);
        QCOMPARE(db->session().companyId(), 5);
        // The company and account managers are closed to a non-administrator.
        QVERIFY(!child<QPushButton>("btnOpenSociete")->isEnabled());
        QVERIFY(!child<QPushButton>("btnOpenUsers")->isEnabled());
        QCOMPARE(Settings::value(Settings::lastSocieteId).toInt(), 5);
    }

    void rightsMessage()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        addSociete(QStringLiteral("Boulangerie"));
        addAccount(QStringLiteral("limite"), QStringLiteral("secret"), false, QStringLiteral("2"));
        startWindow();
        login(QStringLiteral("limite"), QStringLiteral("secret"), QStringLiteral("Atelier"));
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, noRights);
        // The choice is remembered even when refused; the account is not logged in.
        QCOMPARE(Settings::value(Settings::lastLogin).toString(), QStringLiteral("limite"));
        QVERIFY(db->session().account().isEmpty());
        QCOMPARE(page(), 1);
    }

    void returnInLoginFieldAndRestart()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        const int boulangerie = addSociete(QStringLiteral("Boulangerie"));
        startWindow();
        child<QComboBox>("cSocieteList")->setCurrentIndex(1);
        child<QLineEdit>("tPassword")->setText(TestSupport::testAdminPassword());
        child<QLineEdit>("tPseudo")->setText(QStringLiteral("admin"));
        // Return in the pseudo field logs in like the button.
        QTest::keyClick(child<QLineEdit>("tPseudo"), Qt::Key_Return);
        QCOMPARE(page(), 2);
        QCOMPARE(db->session().companyId(), boulangerie);

        // Destroying and rebuilding the window stands for a restart.
        m_window.reset();
        startWindow();
        QCOMPARE(child<QLineEdit>("tPseudo")->text(), QStringLiteral("admin"));
        QCOMPARE(child<QComboBox>("cSocieteList")->currentText(), QStringLiteral("Boulangerie"));
        // The pseudo and company come back; the password never does.
        QCOMPARE(child<QLineEdit>("tPassword")->text(), QString());
    }

    void closeSessionThenLoginAgain()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        loginAdmin();
        const QList<int> first = sessionIds();
        QCOMPARE(first.size(), 1);
        // The store keeps the id of the row this program wrote.
        QCOMPARE(db->session().liveRowId(), first.first());

        menuEntry(QStringLiteral("Fermer la session"))->trigger();
        QCOMPARE(page(), 1);
        // Closing the session also resets the list page, title, menu and alert button.
        QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        QCOMPARE(child<QLineEdit>("tPassword")->text(), QString());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Ledgora"));
        QCOMPARE(menuTexts(), loggedOutMenu);
        QVERIFY(child<QPushButton>("statusButtonEtranger")->isHidden());
        QCOMPARE(sessionRows(), 0);
        // The heartbeat keeps running after logout, so the count stays current.
        QVERIFY(child<QTimer>("sessionTimer")->isActive());

        loginAdmin();
        QCOMPARE(page(), 2);
        const QList<int> second = sessionIds();
        QCOMPARE(second.size(), 1);
        // Logging in again writes a new row rather than reusing the old id.
        QVERIFY(second.first() != first.first());
        QCOMPARE(menuTexts(), QStringList{QStringLiteral("Atelier")} + adminEntries);
    }

    void deactivatingCurrentCompany()
    {
        newRegister();
        const int atelier = addSociete(QStringLiteral("Atelier"));
        addSociete(QStringLiteral("Boulangerie"));
        addPersonne(atelier, QStringLiteral("C.D.I"), QStringLiteral("01/02/2020"), true);
        startWindow();
        loginAdmin(QStringLiteral("Atelier"));
        QCOMPARE(page(), 2);
        // Kept to show the field was filled before the company was removed.
        const QString password = child<QLineEdit>("tPassword")->text();
        child<QTabWidget>("menuTabWidget")->setCurrentIndex(3);

        bool ran = false;
        whenDialog<GestionSociete>([&](GestionSociete* dialog) {
            // Selects "Atelier" by a click, queues "Oui" for the confirmation, deletes and closes.
            // If the item is not found exactly once, the dialog is rejected, `ran` stays false and
            // the check below fails.
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("listWidget"));
            const QList<QListWidgetItem*> items = list->findItems(QStringLiteral("Atelier"), Qt::MatchExactly);
            if (items.size() != 1)
                return dialog->reject();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
            UserPrompt::queueAnswer(QStringLiteral("Oui"));
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("bSupprimer")), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("bFermer")), Qt::LeftButton);
            ran = true;
        });
        QTest::mouseClick(child<QPushButton>("btnOpenSociete"), Qt::LeftButton);
        QVERIFY(ran);

        // Deletion only marks the company inactive in the store.
        QCOMPARE(db->references().getSociete(atelier).value(QStringLiteral("active")), QStringLiteral("0"));
        // Losing the current company ends the logged-in view: back to the login page, the list
        // page and the home tab.
        QCOMPARE(page(), 1);
        QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 0);
        QCOMPARE(child<QTabWidget>("menuTabWidget")->currentIndex(), 1);
        auto* combo = child<QComboBox>("cSocieteList");
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->currentText(), QStringLiteral("Boulangerie"));
        // The session row is left as it is; the password is never left behind.
        QCOMPARE(sessionRows(), 1);
        QVERIFY(!password.isEmpty());
        QCOMPARE(child<QLineEdit>("tPassword")->text(), QString());

        // Logging in again replaces this program's row: it is counted once.
        loginAdmin(QStringLiteral("Boulangerie"));
        QCOMPARE(page(), 2);
        // Still one row after logging in again, so the earlier row was replaced, not added to.
        QCOMPARE(sessionRows(), 1);
        QCOMPARE(connectedText(), QStringLiteral("1 personne connectée"));
    }

    void keepingCurrentCompany()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        loginAdmin();
        bool ran = false;
        whenDialog<GestionSociete>([&](GestionSociete* dialog) {
            ran = true;
            dialog->reject();
        });
        QTest::mouseClick(child<QPushButton>("btnOpenSociete"), Qt::LeftButton);
        QVERIFY(ran);
        // Closing the dialog with the current company intact keeps the logged-in pages.
        QCOMPARE(page(), 2);
    }

    void firstCompanyLoop()
    {
        newRegister();
        startWindow();
        // A register without companies.
        QCOMPARE(child<QComboBox>("cSocieteList")->count(), 0);

        int dialogs = 0;
        bool firstWithoutCloseButton = false;
        QString firstTitle;
        // The inner wait receives `first` as `previous`, so it skips the first dialog while that
        // one is still the active modal widget. It is set up before `first->reject()`, so it is
        // already polling when the replacement opens.
        whenDialog<AddSocieteDialog>([&](AddSocieteDialog* first) {
            ++dialogs;
            firstTitle = first->windowTitle();
            // Neither close nor help button: the dialog can only be saved or cancelled.
            firstWithoutCloseButton = !first->windowFlags().testFlag(Qt::WindowCloseButtonHint)
                && !first->windowFlags().testFlag(Qt::WindowContextHelpButtonHint);
            // Cancelled: asked again.
            whenDialog<AddSocieteDialog>(
                [&](AddSocieteDialog* second) {
                    ++dialogs;
                    second->findChild<QLineEdit*>(QStringLiteral("tNom"))->setText(QStringLiteral("Atelier Dupont"));
                    QTest::mouseClick(second->findChild<QPushButton*>(QStringLiteral("bModifier")), Qt::LeftButton);
                },
                first);
            first->reject();
        });
        // Logging in starts the loop of dialogs, since there is no company yet.
        loginAdmin();

        QCOMPARE(dialogs, 2);
        QCOMPARE(firstTitle, QStringLiteral("Ajouter une société"));
        QVERIFY(firstWithoutCloseButton);
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        // Two boxes with this title are recorded, the first with the text below.
        QCOMPARE(titles(shown), QStringList({QStringLiteral("Aucune société"), QStringLiteral("Aucune société")}));
        QCOMPARE(shown.first().text, QStringLiteral("Vous devez créer au moins une société."));
        QCOMPARE(page(), 2);
        QCOMPARE(child<QComboBox>("cSocieteList")->currentText(), QStringLiteral("Atelier Dupont"));
        // The created company is then selected, listed and named in the session row.
        QCOMPARE(menuTexts(), QStringList{QStringLiteral("Atelier Dupont")} + adminEntries);
        QCOMPARE(child<QLabel>("societeName")->text(), QStringLiteral("Atelier Dupont"));
        QSqlQuery session(QStringLiteral("select societe from sessions"));
        QVERIFY(session.next());
        QCOMPARE(session.value(0).toString(), QStringLiteral("Atelier Dupont"));
    }

    void nonAdministratorWithoutCompany()
    {
        newRegister();
        // Access to company id 4, which does not exist in this empty register.
        addAccount(QStringLiteral("limite"), QStringLiteral("secret"), false, QStringLiteral("4"));
        startWindow();
        login(QStringLiteral("limite"), QStringLiteral("secret"));
        // No company to ask for: only refused, never asked to create one.
        QCOMPARE(titles(UserPrompt::takeShown()), QStringList{QStringLiteral("Erreur de connexion")});
        QCOMPARE(page(), 1);
    }

    void homeDates_data()
    {
        // The expected date is the earlier of the first validated employee's and the first
        // validated intern's entries, or "--/--/--" when there is none.
        QTest::addColumn<QString>("salarie"); // first validated employee's entry, dd/MM/yyyy
        QTest::addColumn<QString>("stagiaire"); // first validated intern's entry
        QTest::addColumn<QString>("expected");
        QTest::newRow("intern first") << "15/03/2019"
                                      << "01/06/2018"
                                      << "01/06/2018";
        QTest::newRow("employee first") << "10/01/2015"
                                        << "01/06/2018"
                                        << "10/01/2015";
        QTest::newRow("employees only") << "28/02/2021" << QString() << "28/02/2021";
        QTest::newRow("only drafts") << QString() << QString() << "--/--/--";
    }

    void homeDates()
    {
        QFETCH(QString, salarie);
        QFETCH(QString, stagiaire);
        QFETCH(QString, expected);
        newRegister();
        const int atelier = addSociete(QStringLiteral("Atelier"));
        const int autre = addSociete(QStringLiteral("Autre"));
        // Never counted: drafts, other companies.
        addPersonne(atelier, QStringLiteral("C.D.I"), QStringLiteral("01/01/2001"), false);
        addPersonne(atelier, QStringLiteral("STAGIAIRE"), QStringLiteral("01/01/2002"), false);
        addPersonne(autre, QStringLiteral("C.D.D"), QStringLiteral("01/01/2003"), true);
        if (!salarie.isEmpty()) {
            // A later validated entry, so the earliest date wins rather than the last one
            // inserted.
            addPersonne(atelier, QStringLiteral("C.D.D"), QStringLiteral("01/01/2023"), true);
            addPersonne(atelier, QStringLiteral("C.D.I"), salarie, true);
        }
        if (!stagiaire.isEmpty())
            addPersonne(atelier, QStringLiteral("STAGIAIRE"), stagiaire, true);
        Settings::setValue(Settings::lastSocieteId, atelier);
        // Clears the stored first hires so they are computed when the window starts.
        db->session().setFirstHires(QString(), QString());

        startWindow();
        // Shown on the login page already, for the company remembered in settings.
        QCOMPARE(child<QLabel>("tDateMiseEnOeuvre")->text(), expected);
        loginAdmin(QStringLiteral("Atelier"));
        QCOMPARE(page(), 2);
        QCOMPARE(child<QLabel>("lDateCreation")->text(), expected);
        QCOMPARE(child<QLabel>("lDateDebut")->text(), expected);
        // The store keeps each date as typed, empty when none applies.
        QCOMPARE(db->session().firstHireOfEmployees(), salarie);
        QCOMPARE(db->session().firstHireOfInterns(), stagiaire);
    }

    void alertButton_data()
    {
        // One person per line: company, nationality, permit end in days from
        // today (empty: none), "sortie" when gone, "2 changes" when updated twice.
        QTest::addColumn<QStringList>("personnes");
        // An empty value means the button must stay hidden.
        QTest::addColumn<QString>("expected"); // empty: hidden
        // 10 and 25 days ahead, or 400 days past, count; 60 days ahead does not. Two people take
        // the plural text.
        QTest::newRow("one") << QStringList{"Atelier|Marocaine|10|"}
                             << QString::fromUtf8("Carte étrangère à vérifier (1)");
        QTest::newRow("two") << QStringList{"Atelier|Marocaine|10|", "Atelier|Tunisienne|25|"}
                             << QString::fromUtf8("Cartes étrangères à vérifier (2)");
        QTest::newRow("expired last year counts")
            << QStringList{"Atelier|Marocaine|-400|"} << QString::fromUtf8("Carte étrangère à vérifier (1)");
        QTest::newRow("far away") << QStringList{"Atelier|Marocaine|60|"} << QString();
        QTest::newRow("no permit end") << QStringList{"Atelier|Marocaine||"} << QString();
        QTest::newRow("gone") << QStringList{"Atelier|Marocaine|10|sortie"} << QString();
        QTest::newRow("european") << QStringList{"Atelier|Française|10|"} << QString();
        QTest::newRow("draft") << QStringList{"Atelier|Marocaine|10|brouillon"} << QString();
        QTest::newRow("two changes count once")
            << QStringList{"Atelier|Marocaine|10|2 changes"} << QString::fromUtf8("Carte étrangère à vérifier (1)");
        // The count covers every active company, not only the current one.
        QTest::newRow("other company counts") << QStringList{"Atelier|Marocaine|10|", "Boulangerie|Malienne|5|"}
                                              << QString::fromUtf8("Cartes étrangères à vérifier (2)");
        QTest::newRow("deactivated company never") << QStringList{"Atelier|Marocaine|10|", "Fermée|Malienne|5|"}
                                                   << QString::fromUtf8("Carte étrangère à vérifier (1)");
    }

    void alertButton()
    {
        QFETCH(QStringList, personnes);
        QFETCH(QString, expected);
        newRegister();
        QMap<QString, int> societes;
        for (const QString& nom : {QStringLiteral("Atelier"), QStringLiteral("Boulangerie"), QStringLiteral("Fermée")})
            societes.insert(nom, addSociete(nom));
        for (const QString& line : personnes) {
            // Fields: company, nationality, permit end in days from today, and a flag.
            const QStringList f = line.split(QLatin1Char('|'));
            FieldMap extra{{QStringLiteral("nationalite"), f.at(1)}};
            if (!f.at(2).isEmpty())
                extra.insert(QStringLiteral("etr_date_fin"),
                             QDate::currentDate().addDays(f.at(2).toInt()).toString(QStringLiteral("dd/MM/yyyy")));
            if (f.at(3) == QLatin1String("sortie"))
                extra.insert(QStringLiteral("date_sortie"), QStringLiteral("01/01/2024"));
            // Only "brouillon" leaves the entry as a draft.
            const int id = addPersonne(societes.value(f.at(0)), QStringLiteral("C.D.I"), QStringLiteral("01/01/2020"),
                                       f.at(3) != QLatin1String("brouillon"), extra);
            // Two changes to the same person; the count must still be one.
            if (f.at(3) == QLatin1String("2 changes")) {
                FieldMap changed = db->persons().getPersonne(id);
                changed[QStringLiteral("poste")] = QStringLiteral("Vendeur");
                QVERIFY(db->persons().updatePersonne(id, changed));
                changed[QStringLiteral("poste")] = QStringLiteral("Responsable");
                QVERIFY(db->persons().updatePersonne(id, changed));
            }
        }
        // Deactivated after its entries were stored, so only the company's status hides them.
        QVERIFY(db->references().deleteSociete(societes.value(QStringLiteral("Fermée"))));
        startWindow();
        // "Française" is marked European after the window starts but before login, so the count
        // made at login sees it.
        db->references().setNationalites(
            db->references().nationalites(),
            {{{QStringLiteral("label"), QStringLiteral("Française")}, {QStringLiteral("is_eu"), "1"}}});

        loginAdmin(QStringLiteral("Atelier"));
        QCOMPARE(page(), 2);
        auto* button = child<QPushButton>("statusButtonEtranger");
        if (expected.isEmpty()) {
            // `isHidden`, since a hidden button is also invisible when its window is not shown.
            QVERIFY(button->isHidden());
        } else {
            QVERIFY(!button->isHidden());
            QCOMPARE(button->text(), expected);
        }
    }

    void alertButtonFollowsAccountRights()
    {
        newRegister();
        const int atelier = addSociete(QStringLiteral("Atelier"));
        const int boulangerie = addSociete(QStringLiteral("Boulangerie"));
        const FieldMap permit{
            {QStringLiteral("nationalite"), QStringLiteral("Marocaine")},
            {QStringLiteral("etr_date_fin"), QDate::currentDate().addDays(3).toString(QStringLiteral("dd/MM/yyyy"))}};
        // One alert in each company, 3 days ahead.
        addPersonne(atelier, QStringLiteral("C.D.I"), QStringLiteral("01/01/2020"), true, permit);
        addPersonne(boulangerie, QStringLiteral("C.D.I"), QStringLiteral("01/01/2020"), true, permit);
        addAccount(QStringLiteral("limite"), QStringLiteral("secret"), false, QString::number(boulangerie));
        startWindow();
        login(QStringLiteral("limite"), QStringLiteral("secret"), QStringLiteral("Boulangerie"));
        QCOMPARE(page(), 2);
        // The limited account sees only its own company's alert.
        QCOMPARE(child<QPushButton>("statusButtonEtranger")->text(),
                 QString::fromUtf8("Carte étrangère à vérifier (1)"));
        QVERIFY(!child<QPushButton>("statusButtonEtranger")->isHidden());

        menuEntry(QStringLiteral("Fermer la session"))->trigger();
        // Closing the session hides the button.
        QVERIFY(child<QPushButton>("statusButtonEtranger")->isHidden());
    }

    // "Aide" opens the guide found beside the program, before login as after;
    // without it, an "Erreur" box says the guide is not installed.
    void helpOpensGuide()
    {
        newRegister(QStringLiteral("aide.ldg"));
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        // The guide is looked for in the folder beside the program; removed first so the missing
        // case is tried.
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/guide");
        QDir(folder).removeRecursively();
        UrlCatcher catcher;
        // File URLs reach `catcher` instead of the desktop, and its `openUrl` records them.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "openUrl");

        // The guide is not beside this test program: "Aide" says so unless a
        // package installed one on this machine.
        UserPrompt::takeShown();
        menuEntry(QStringLiteral("Aide"))->trigger();
        const QList<UserPrompt::Shown> missing = UserPrompt::takeShown();
        // Either the error box names the folder looked in, or an installed guide was opened
        // instead.
        if (catcher.urls.isEmpty()) {
            QCOMPARE(titles(missing), QStringList{QStringLiteral("Erreur")});
            QVERIFY(missing.first().text.startsWith(QStringLiteral("Le guide de l'utilisateur n'est pas installé.")));
            QVERIFY(missing.first().text.contains(folder));
        } else {
            QCOMPARE(catcher.urls.first().toLocalFile(), QStringLiteral("/usr/share/doc/ledgora/guide/guide.html"));
            catcher.urls.clear();
        }

        QVERIFY(QDir().mkpath(folder));
        QFile guide(folder + QStringLiteral("/guide.html"));
        QVERIFY(guide.open(QIODevice::WriteOnly));
        guide.write("<html><body>Guide</body></html>");
        guide.close();
        // Once before login and once after; both must open the same file.
        menuEntry(QStringLiteral("Aide"))->trigger();
        loginAdmin();
        QCOMPARE(page(), 2);
        menuEntry(QStringLiteral("Aide"))->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDir(folder).removeRecursively();

        // With the guide present, no box at all.
        QCOMPARE(UserPrompt::takeShown().size(), 0);
        const QUrl expected = QUrl::fromLocalFile(QFileInfo(guide).absoluteFilePath());
        QCOMPARE(catcher.urls, QList<QUrl>({expected, expected}));
    }

    void aboutBox()
    {
        // The register's path and the attachment folder contain "&" and tags, which must appear as
        // typed.
        newRegister(QStringLiteral("R&D <essai>.ldg"));
        addSociete(QStringLiteral("Atelier"));
        Settings::setValue(Settings::attachmentDirPath, QStringLiteral("/srv/pièces & <jointes>"));
        startWindow();
        loginAdmin();
        UrlCatcher catcher;
        // https links are recorded rather than opened.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "openUrl");

        bool ran = false;
        QString title;
        QString html;
        QString text;
        bool fixedSize = false;
        bool helpRemoved = false;
        whenDialog<AboutDialog>([&](AboutDialog* dialog) {
            title = dialog->windowTitle();
            fixedSize = dialog->minimumSize() == dialog->maximumSize();
            helpRemoved = !dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint);
            auto* browser = dialog->findChild<QTextBrowser*>(QStringLiteral("aboutBrowser"));
            html = browser->toHtml();
            text = browser->toPlainText();
            TestSupport::saveScreenshot(dialog, QStringLiteral("about"));
            // The website and contact buttons open their links; OK closes the dialog.
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnSiteWeb")), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("pContact")), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
            ran = true;
        });
        menuEntry(QStringLiteral("À propos"))->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QVERIFY(ran);

        QCOMPARE(title, QStringLiteral("À propos"));
        QVERIFY(fixedSize);
        QVERIFY(helpRemoved);
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Four lines: version, system, register path and attachment folder, each as plain text.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0), QStringLiteral("Version de l'application : Ledgora 1.4.0"));
        QVERIFY(lines.at(1).startsWith(QStringLiteral("Système : ")));
        QCOMPARE(lines.at(2), QStringLiteral("Fichier de travail : ") + m_path);
        QCOMPARE(lines.at(3), QStringLiteral("Dossier des pièces jointes : /srv/pièces & <jointes>"));
        // The first line's product and version are bold.
        QTextDocument document;
        document.setHtml(html);
        const QTextBlock first = document.firstBlock();
        bool versionBold = false;
        for (auto it = first.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(QStringLiteral("Ledgora 1.4.0")))
                versionBold = it.fragment().charFormat().fontWeight() >= QFont::Bold;
        }
        QVERIFY(versionBold);
        // The links come from the installation settings, in the order clicked.
        QCOMPARE(catcher.urls, QList<QUrl>({QUrl(Installation::websiteUrl()), QUrl(Installation::contactUrl())}));
        // Once closed, the dialog no longer remains as a child of the window.
        QVERIFY(m_window->findChildren<QDialog*>().isEmpty());
    }

    void openingDialogs_data()
    {
        // A "menu:" prefix names a general menu entry; otherwise an object name on the home tab.
        QTest::addColumn<QString>("control"); // a button of the home tab, or a menu entry
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("helpRemoved");
        QTest::newRow("companies") << "btnOpenSociete"
                                   << "GestionSociete" << QString::fromUtf8("Gestion des sociétés") << true;
        QTest::newRow("agencies") << "btnOpenInterim"
                                  << "GestionInterim"
                                  << "Gestion des agences d'intérim" << true;
        QTest::newRow("employer groups") << "btnOpenGE"
                                         << "GestionGE"
                                         << "Gestion des groupements d'employeurs" << true;
        QTest::newRow("schools") << "btnOpenEtablissements"
                                 << "GestionEcole"
                                 << "Gestion des établissements scolaires" << true;
        // The accounts dialog keeps its own flags, compared below with a freshly built one.
        QTest::newRow("accounts") << "btnOpenUsers"
                                  << "AccountsDialog" << QString::fromUtf8("Gestion des accès") << false;
        QTest::newRow("configuration") << "menu:Configuration"
                                       << "Configuration"
                                       << "Configuration" << true;
    }

    void openingDialogs()
    {
        QFETCH(QString, control);
        QFETCH(QString, className);
        QFETCH(QString, title);
        QFETCH(bool, helpRemoved);
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        loginAdmin();

        // Opened and closed several times, it leaves nothing behind.
        for (int round = 0; round < 3; ++round) {
            bool ran = false;
            QString shownClass;
            QString shownTitle;
            Qt::WindowFlags flags;
            QSizePolicy policy;
            QWidget* parent = nullptr;
            int width = 0;
            whenDialog<QDialog>([&](QDialog* dialog) {
                width = dialog->width();
                shownClass = QString::fromLatin1(dialog->metaObject()->className());
                shownTitle = dialog->windowTitle();
                flags = dialog->windowFlags();
                policy = dialog->sizePolicy();
                parent = dialog->parentWidget();
                ran = true;
                dialog->reject();
            });
            if (control.startsWith(QLatin1String("menu:")))
                menuEntry(control.mid(5))->trigger();
            else
                QTest::mouseClick(child<QPushButton>(control.toLatin1().constData()), Qt::LeftButton);
            QVERIFY(ran);
            QCOMPARE(shownClass, className);
            QCOMPARE(shownTitle, title);
            QCOMPARE(parent, static_cast<QWidget*>(m_window.data()));
            // The dialog must be at least as wide as `widthForTitle` gives for its title.
            QVERIFY2(width >= widthForTitle(title), "the title bar cuts the title");
            QCOMPARE(policy.horizontalPolicy(), QSizePolicy::Fixed);
            QCOMPARE(policy.verticalPolicy(), QSizePolicy::Fixed);
            if (helpRemoved)
                QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
            else
                QCOMPARE(int(flags), int(AccountsDialog().windowFlags()));
            // Delivers deferred deletes so a dialog freed with `deleteLater` is gone before
            // children are counted.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(m_window->findChildren<QDialog*>().isEmpty());
        }
        QCOMPARE(page(), 2);
    }

    void unopenableDataFile_data()
    {
        QTest::addColumn<QString>("file"); // "none", "garbage", "foreign key"
        QTest::addColumn<QString>("answer"); // to the "Erreur" box
        QTest::addColumn<QString>("inDialog"); // what the user does in the configuration dialog
        QTest::addColumn<QStringList>("expected"); // titles of the boxes shown, in order
        // True when the run ends on an enabled login button.
        QTest::addColumn<bool>("reachesLogin");
        const QString erreur = QStringLiteral("Erreur");
        const QString quitter = QStringLiteral("Quitter");
        QTest::newRow("no file, configuration cancelled")
            << "none" << QString() << "cancel" << QStringList{quitter} << false;
        QTest::newRow("damaged file, quit") << "garbage" << quitter << QString() << QStringList{erreur} << false;
        QTest::newRow("other installation's file, quit")
            << "foreign key" << quitter << QString() << QStringList{erreur} << false;
        QTest::newRow("damaged file, configuration cancelled") << "garbage"
                                                               << "Configuration"
                                                               << "cancel" << QStringList{erreur, quitter} << false;
        QTest::newRow("damaged file, another register chosen") << "garbage"
                                                               << "Configuration"
                                                               << "choose" << QStringList{erreur} << true;
    }

    void unopenableDataFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, answer);
        QFETCH(QString, inDialog);
        QFETCH(QStringList, expected);
        QFETCH(bool, reachesLogin);

        // A good register, to be chosen in the configuration dialog.
        const QString good = m_dir->filePath(QStringLiteral("bon.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(good));
        addSociete(QStringLiteral("Atelier"));

        const QString bad = m_dir->filePath(QStringLiteral("registre.ldg"));
        if (file == QLatin1String("garbage")) {
            QFile damaged(bad);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            // 4096 filler bytes that are no register.
            damaged.write(QByteArray(4096, '\x5a'));
        } else if (file == QLatin1String("foreign key")) {
            // The data file is created under another installation's settings and key, then this
            // test's installation is restored. The file exists but cannot be opened here.
            QTemporaryDir otherInstallation;
            {
                QSettings ini(otherInstallation.filePath(QStringLiteral("ledgora.ini")), QSettings::IniFormat);
                ini.setValue(QStringLiteral("dataFileKey"), QStringLiteral("la clé d'un autre poste"));
                ini.setValue(QStringLiteral("defaultAdminPassword"), QStringLiteral("autre"));
            }
            Installation::setFilePath(otherInstallation.filePath(QStringLiteral("ledgora.ini")));
            const bool created = db->createDataFile(bad, QStringLiteral("autre mot de passe"));
            TestSupport::useTestInstallation(m_installation.folder());
            QVERIFY(created);
        }
        // "none" leaves no path in settings at all.
        Settings::setValue(Settings::filePath, file == QLatin1String("none") ? QString() : bad);
        if (!answer.isEmpty())
            UserPrompt::queueAnswer(answer);

        bool dialogRan = false;
        int restarts = 0;
        if (!inDialog.isEmpty()) {
            whenDialog<Configuration>([&](Configuration* dialog) {
                dialogRan = true;
                if (inDialog == QLatin1String("choose")) {
                    // Replaced by a counter, so choosing a register does not restart the program.
                    dialog->restartProgram = [&] { ++restarts; };
                    dialog->findChild<QLineEdit*>(QStringLiteral("tFilePath"))->setText(good);
                    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("bOK")), Qt::LeftButton);
                } else {
                    dialog->reject();
                }
            });
        }

        m_window.reset(new MainWindow);
        m_window->show();
        // The login page shows at once; the register opens behind it.
        QCOMPARE(page(), 1);
        // Code 1 when the login button is enabled; 0 when the window ends the application; 99
        // after 30 s.
        const int code = runEventLoopUntil([this] { return child<QPushButton>("bConnexion")->isEnabled(); });

        QCOMPARE(dialogRan, !inDialog.isEmpty());
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(titles(shown), expected);
        if (file != QLatin1String("none")) {
            // The first box names the file and says it cannot be opened.
            QVERIFY(shown.first().text.contains(bad));
            QVERIFY(shown.first().text.contains(QStringLiteral("ne peut pas être ouvert")));
            // The driver's reason in French, on a line of its own.
            const QStringList detail
                = shown.first().text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^Détail : ")));
            // Exactly one line starts with "Détail : ", and it must not carry the English word
            // "database".
            QCOMPARE(detail.size(), 1);
            QVERIFY2(!detail.first().contains(QStringLiteral("database")), qPrintable(detail.first()));
        }
        // Ending the application always comes with this text.
        if (expected.last() == QLatin1String("Quitter"))
            QCOMPARE(shown.last().text, noRegister);
        if (reachesLogin) {
            QCOMPARE(code, 1);
            QCOMPARE(restarts, 1);
            QCOMPARE(page(), 1);
            // The chosen register is stored in settings and opened, offering its company.
            QCOMPARE(Settings::value(Settings::filePath).toString(), good);
            QCOMPARE(child<QComboBox>("cSocieteList")->currentText(), QStringLiteral("Atelier"));
        } else {
            // The application ends: the loop was left by the window, never a login.
            QCOMPARE(code, 0);
            // The application ended before any login was offered.
            QVERIFY(!child<QPushButton>("bConnexion")->isEnabled());
            QVERIFY(!m_window->isVisible());
        }
    }

    void tableSpaceToggle()
    {
        MyTableWidget table;
        table.setColumnCount(3);
        table.setRowCount(2);
        table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("PRESENT")));
        table.setCellWidget(1, 0, new QWidget);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // Counts every Space press on a row, whatever it changes.
        QSignalSpy toggles(&table, &MyTableWidget::toggleSelection);

        // Space on any column of the row toggles the check of its first cell.
        table.setCurrentCell(0, 2);
        QTest::keyClick(&table, Qt::Key_Space);
        QCOMPARE(table.item(0, 0)->checkState(), Qt::Checked);
        QTest::keyClick(&table, Qt::Key_Space);
        QCOMPARE(table.item(0, 0)->checkState(), Qt::Unchecked);
        // A row whose status is a cell widget has nothing to toggle.
        table.setCurrentCell(1, 1);
        QTest::keyClick(&table, Qt::Key_Space);
        QCOMPARE(toggles.count(), 3);
        QCOMPARE(table.item(0, 0)->checkState(), Qt::Unchecked);
        // Moving with arrows sends nothing.
        QTest::keyClick(&table, Qt::Key_Down);
        QCOMPARE(toggles.count(), 3);
    }

    // The window opens again at the size and place it was closed at.
    void sizeRemembered()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        m_window->resize(1200, 700);
        m_window->move(30, 40);
        m_window->close();
        startWindow();
        QCOMPARE(m_window->size(), QSize(1200, 700));
        QCOMPARE(m_window->pos(), QPoint(30, 40));
        // A place off every screen (a screen gone since) is not kept.
        m_window->move(5000, 4000);
        m_window->close();
        startWindow();
        QCOMPARE(m_window->size(), QSize(1200, 700));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(m_window->pos()));
    }

    // The first time, most of the screen, centred; never smaller than the
    // size the window's form was laid out at (1012 x 635), and its top left
    // corner on the screen.
    void firstPlace_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("place");
        // 85 % of the screen, centred. For example, 1600 × 1000 gives 1360 × 850 at (120, 75). For
        // the second screen at x 1920: 1632 × 918 at 1920 + 144 = 2064, y 81.
        QTest::newRow("large screen") << QRect(0, 0, 1600, 1000) << QRect(120, 75, 1360, 850);
        QTest::newRow("second screen") << QRect(1920, 0, 1920, 1080) << QRect(2064, 81, 1632, 918);
        // 738 × 0.85 ≈ 627 is below 635, so the height becomes 635. y = 30 + (738 − 635) / 2,
        // which rounds down to 81; x = (1366 − 1161) / 2 ≈ 102.
        QTest::newRow("panel on top") << QRect(0, 30, 1366, 738) << QRect(102, 81, 1161, 635);
        // 680 × 510 is raised to the form's 1012 × 635, which does not fit, so it goes to the top
        // left.
        QTest::newRow("small screen") << QRect(0, 0, 800, 600) << QRect(0, 0, 1012, 635);
    }

    void firstPlace()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, place);
        // Called directly with the 0.85 share, without opening a window.
        QCOMPARE(WindowSizes::firstPlace(available, QSize(1012, 635), 0.85), place);
    }

    // "Fichier enregistré : ..." goes at the user's next step or after a
    // while; a message shown since stays.
    void savedNoticeGoes()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        loginAdmin();
        QStatusBar* bar = m_window->statusBar();
        const QString path = m_dir->filePath(QStringLiteral("registre.pdf"));
        SavedNotice::show(m_window.data(), path);
        QCOMPARE(bar->currentMessage(), QStringLiteral("Fichier enregistré : ") + QDir::toNativeSeparators(path));
        auto* tabs = child<QTabWidget>("menuTabWidget");
        // A tab change stands for the user's next step and clears the notice.
        tabs->setCurrentIndex(tabs->currentIndex() == 1 ? 2 : 1);
        QCOMPARE(bar->currentMessage(), QString());

        SavedNotice::show(m_window.data(), path);
        auto* timer = bar->findChild<QTimer*>(QStringLiteral("savedNoticeTimer"));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), SavedNotice::shownForMs);
        // Fires the timeout at once instead of waiting `shownForMs`.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QCOMPARE(bar->currentMessage(), QString());

        SavedNotice::show(m_window.data(), path);
        // A message shown after the notice stays through both the timeout and the next step.
        bar->showMessage(QStringLiteral("Le second dossier de sauvegarde est injoignable."));
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        QCOMPARE(bar->currentMessage(), QStringLiteral("Le second dossier de sauvegarde est injoignable."));
        tabs->setCurrentIndex(tabs->currentIndex() == 1 ? 2 : 1);
        QCOMPARE(bar->currentMessage(), QStringLiteral("Le second dossier de sauvegarde est injoignable."));
    }

    void formSettings()
    {
        newRegister();
        addSociete(QStringLiteral("Atelier"));
        startWindow();
        // Never smaller than its form, here larger than the offscreen screen.
        QCOMPARE(m_window->size(), QSize(1012, 635));
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(m_window->pos()));
        for (const char* name : {"listUserWidget", "listUserAttenteWidget"}) {
            auto* table = child<MyTableView>(name);
            const QAbstractItemModel* model = table->model();
            // The registered list also shows the register number.
            QCOMPARE(model->columnCount(), qstrcmp(name, "listUserWidget") == 0 ? 31 : 30);
            QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nom"));
            QCOMPARE(model->headerData(28, Qt::Horizontal).toString(), QStringLiteral("Lieu"));
            // The qualification is shown right after the job.
            QCOMPARE(model->headerData(29, Qt::Horizontal).toString(), QStringLiteral("Qualification"));
            const QHeaderView* header = table->horizontalHeader();
            // Column 29 is moved on screen to sit right after column 6, "Emploi".
            QCOMPARE(header->visualIndex(29), header->visualIndex(6) + 1);
            QCOMPARE(model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Emploi"));
            // The first column's header is italic.
            QVERIFY(model->headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().italic());
            QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
            QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
            QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
            QCOMPARE(table->focusPolicy(), Qt::ClickFocus);
            QVERIFY(table->alternatingRowColors());
            QVERIFY(!table->tabKeyNavigation());
            QVERIFY(!table->showDropIndicator());
            QVERIFY(!table->isSortingEnabled());
        }
        const QStringList tabs{"LEDGORA", "ACCUEIL", "FILTRES", "IMPRESSIONS", "STATISTIQUES"};
        auto* tabWidget = child<QTabWidget>("menuTabWidget");
        QCOMPARE(tabWidget->count(), tabs.size());
        for (int i = 0; i < tabs.size(); ++i)
            QCOMPARE(tabWidget->tabText(i), tabs.at(i));
        QCOMPARE(child<QLabel>("title")->text(), QStringLiteral("| Ledgora |"));
        // This widget is collapsed to no height.
        QCOMPARE(child<QWidget>("widget_2")->height(), 0);
        QVERIFY(!child<QPushButton>("editButton")->isEnabled());
        QVERIFY(!child<QPushButton>("bConnexion")->text().isEmpty());
        QCOMPARE(child<QLineEdit>("tPassword")->echoMode(), QLineEdit::Password);
        // All contract filters start checked; executive and part-time start unchecked.
        for (const char* name :
             {"chFilterTous", "chFilterCDI", "chFilterCDD", "chFilterVacataire", "chFilterApprenti", "chFilterStage",
              "chFilterContratPro", "chFilterSaisonnier", "chFilterGroupementEmployeur"})
            QVERIFY2(child<QCheckBox>(name)->isChecked(), name);
        QVERIFY(!child<QCheckBox>("chFilterCadre")->isChecked());
        QVERIFY(!child<QCheckBox>("chFilterTPartiel")->isChecked());
        // The images are in the program.
        for (const char* image :
             {":/medias/images/logo-mirzol.png", ":/medias/images/login-bg.jpg", ":/medias/images/login-box.jpg",
              ":/medias/images/icon-checked.png", ":/medias/images/icon-toCheck.png", ":/medias/images/icon-edit.png",
              ":/medias/images/icon-validate.png", ":/medias/images/icon-delete.png",
              ":/medias/images/contrats/icon-groupement.png"})
            QVERIFY2(!QImage(QString::fromLatin1(image)).isNull(), image);
    }

    void screenshots()
    {
        newRegister();
        const int atelier = addSociete(QStringLiteral("Atelier Dupont"));
        addSociete(QStringLiteral("Boulangerie Martin"));
        // One foreign worker whose permit ends in 12 days, so the alert button shows in the
        // screenshots.
        addPersonne(atelier, QStringLiteral("C.D.I"), QStringLiteral("04/09/2017"), true,
                    {{QStringLiteral("nationalite"), QStringLiteral("Marocaine")},
                     {QStringLiteral("etr_date_fin"),
                      QDate::currentDate().addDays(12).toString(QStringLiteral("dd/MM/yyyy"))}});
        Settings::setValue(Settings::lastLogin, QStringLiteral("admin"));
        Settings::setValue(Settings::lastSocieteId, atelier);
        startWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
        TestSupport::saveScreenshot(m_window.data(), QStringLiteral("login"));

        loginAdmin();
        QCOMPARE(page(), 2);
        auto* tabs = child<QTabWidget>("menuTabWidget");
        // Tab 0 has no page to shoot, so its name is left empty and the loop starts at 1.
        const QStringList names{"", "main-accueil", "main-filtres", "main-impressions", "main-statistiques"};
        for (int i = 1; i < names.size(); ++i) {
            tabs->setCurrentIndex(i);
            TestSupport::saveScreenshot(m_window.data(), names.at(i));
        }
    }
};

// Builds a full application with widgets, since the window needs one.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
