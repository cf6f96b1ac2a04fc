#include "mainwindow.h"
#include "dialogsetup.h"
#include "ui_mainwindow.h"

#include "filterpage.h"
#include "homepage.h"
#include "loginpage.h"
#include "mytableview.h"
#include "printpage.h"
#include "registerlistspage.h"
#include "statisticspage.h"

#include "aboutdialog.h"
#include "accountsdialog.h"
#include "addsocietedialog.h"
#include "afterfirstpaint.h"
#include "configuration.h"
#include "gestionecole.h"
#include "gestionge.h"
#include "gestioninterim.h"
#include "gestionsociete.h"
#include "importflow.h"
#include "journaldialog.h"
#include "mentionsdialog.h"
#include "openeditor.h"
#include "permitalerts.h"
#include "permitalertsdialog.h"
#include "personlists.h"
#include "personqueries.h"
#include "printtab.h"
#include "retentiondialog.h"
#include "savednotice.h"
#include "sealalert.h"
#include "settings.h"
#include "statsqueries.h"
#include "statswidget.h"
#include "tabbarblankarea.h"
#include "userguide.h"
#include "userprompt.h"
#include "windowsizes.h"

#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

#include <algorithm>
#include <limits>

// The images and icons live in a static library: this reference keeps them.
static void initLedgoraResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {

// How the alert and completeness lists open an entry: in the person editor.
bool openInEditor(QWidget* parent, int id)
{
    return PersonEditor::openPersonne(parent, id);
}

const QString noDate = QStringLiteral("--/--/--");

QString titleFor(const QString& societe)
{
    return QStringLiteral("Ledgora - ") + societe;
}

// A menu reads "&" as the mark of a shortcut letter: a name from the data
// shows it doubled.
QString menuText(QString name)
{
    return name.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QList<LoginPage::Societe> loginChoices(const FieldMapList& societes)
{
    QList<LoginPage::Societe> choices;
    for (const FieldMap& societe : societes)
        choices.append({societe.value(QStringLiteral("id")).toInt(), societe.value(QStringLiteral("nom"))});
    return choices;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    initLedgoraResources();
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Ledgora"));
    // Most of the screen the first time, then where the user left it.
    WindowSizes::rememberPlaced(this, QStringLiteral("MainWindow"), 0.85);

    // The menu tab is 60 pixels wide: the tab texts take a size that lets its
    // bold caption fit.
    QFont tabFont = ui->menuTabWidget->tabBar()->font();
    tabFont.setBold(true);
    const QString menuCaption = ui->menuTabWidget->tabText(0);
    while (tabFont.pointSizeF() > 6 && QFontMetrics(tabFont).horizontalAdvance(menuCaption) > 60)
        tabFont.setPointSizeF(tabFont.pointSizeF() - 0.5);
    tabFont.setBold(false);
    ui->menuTabWidget->tabBar()->setFont(tabFont);
    // The pages are hidden when the dates are written: room for a whole date
    // is kept from the start, once the pages are in place (the window keeps
    // the size of its form).
    ui->loginPage->keepRoomForDate();
    ui->tabAccueil->keepRoomForDate();
    ui->tabImpressions->keepRoomForDate();
    // The empty part of the tab row opens the general menu, as the menu tab does.
    connect(new TabBarBlankArea(ui->menuTabWidget), &TabBarBlankArea::pressed, this,
            [this] { on_menuTabWidget_tabBarClicked(-1); });
    personLists = new PersonLists(ui->tabFiltres, ui->registerLists, this);
    connect(personLists, &PersonLists::registerChanged, this, &MainWindow::refreshHomeSummary);
    connect(personLists, &PersonLists::personsChanged, this, &MainWindow::refreshStatServices);
    importFlow = new ImportFlow(this);
    connectPages();
    // A saved file's notice goes at the user's next step.
    connect(ui->menuTabWidget, &QTabWidget::currentChanged, this, [this] { SavedNotice::clear(this); });
    connect(personLists, &PersonLists::personsChanged, this, [this] { SavedNotice::clear(this); });
    connect(importFlow, &ImportFlow::registerChanged, personLists, &PersonLists::rebuildForCurrentSociete);
    connect(importFlow, &ImportFlow::registerChanged, this, &MainWindow::refreshHomeSummary);
    connect(importFlow, &ImportFlow::registerChanged, this, &MainWindow::refreshStatServices);
    // An exit date changes who is present.
    connect(personLists, &PersonLists::personsChanged, this, &MainWindow::refreshHomeSummary);
    // A save, a validation, a new or deleted draft: the counts follow at once.
    connect(personLists, &PersonLists::personsChanged, this, &MainWindow::refreshRegisterChecks);
    connect(personLists, &PersonLists::registerChanged, this, &MainWindow::refreshRegisterChecks);
    connect(personLists, &PersonLists::listRebuilt, this, [this](int kind) {
        if (kind == PersonLists::Pending)
            refreshRegisterChecks();
    });

    // The window opens on its login page: nobody is logged in, nothing may be
    // written, until someone logs in there.
    RegisterStore::getInstance()->session().logOut();
    ui->statusBar->hide();
    ui->registerLists->setShown(RegisterListsPage::Registered);
    ui->menuTabWidget->setCurrentIndex(1);

    // The login page is on the screen before the register opens behind it
    // (its key, its companies); the login is offered once it is open.
    ui->loginPage->setReady(false);
    ui->mainStackedWidget->setCurrentIndex(1);
    AfterFirstPaint::run(ui->loginPage, [this] { initWindow(); });
}

// What the pages ask for, and what the lists tell them.
void MainWindow::connectPages()
{
    LoginPage* loginPage = ui->loginPage;
    connect(loginPage, &LoginPage::loginRequested, this, &MainWindow::login);
    connect(loginPage, &LoginPage::configurationRequested, this, &MainWindow::openConfiguration);
    connect(loginPage, &LoginPage::quitRequested, this, &QWidget::close);
    connect(loginPage, &LoginPage::societeChosen, this, &MainWindow::chooseSociete);

    HomePage* home = ui->tabAccueil;
    connect(home, &HomePage::societesRequested, this, &MainWindow::manageSocietes);
    connect(home, &HomePage::interimRequested, this, &MainWindow::openInterim);
    connect(home, &HomePage::groupementsRequested, this, &MainWindow::openGroupements);
    connect(home, &HomePage::ecolesRequested, this, &MainWindow::openEcoles);
    connect(home, &HomePage::accountsRequested, this, &MainWindow::openAccounts);
    connect(home, &HomePage::addRequested, this, [this] { PersonEditor::openNew(this); });
    connect(home, &HomePage::importDsnRequested, importFlow, &ImportFlow::importDsn);
    // A history row carries the id of its person and opens it.
    connect(home, &HomePage::editRequested, this,
            [this] { PersonEditor::openPersonne(this, personLists->selectedPersonId()); });
    connect(home, &HomePage::printListRequested, this, &MainWindow::printShownList);
    connect(home, &HomePage::exportListRequested, this, &MainWindow::exportShownList);
    connect(home, &HomePage::registeredListRequested, this,
            [this] { ui->registerLists->setShown(RegisterListsPage::Registered); });
    connect(home, &HomePage::pendingListRequested, this,
            [this] { ui->registerLists->setShown(RegisterListsPage::Pending); });
    connect(home, &HomePage::missingMentionsRequested, this, [this] { MentionsDialog::execOver(this, openInEditor); });

    connect(personLists, &PersonLists::registeredListShown, home, &HomePage::markRegisteredListShown);
    connect(personLists, &PersonLists::pendingListShown, home, &HomePage::markPendingListShown);
    connect(personLists, &PersonLists::pendingCounted, home, &HomePage::showPendingCount);
    connect(personLists, &PersonLists::registeredRowClicked, home, &HomePage::enableEdit);
    connect(personLists, &PersonLists::openRequested, this, [this](int id) { PersonEditor::openPersonne(this, id); });
    connect(personLists, &PersonLists::draftAdded, this, [this] { ui->menuTabWidget->setCurrentIndex(1); });
}

MainWindow::~MainWindow()
{
    delete ui;
    if (db && db->isOpen())
        db->accounts().deleteSession();
}

// ---------------------------------------------------------------------------
// Start-up

void MainWindow::initWindow()
{
    QString path = Settings::value(Settings::filePath).toString();
    const QString lastLogin = Settings::value(Settings::lastLogin).toString();
    if (!lastLogin.isEmpty())
        ui->loginPage->setPseudo(lastLogin);

    if (!RegisterStore::isRegisterLocation(path)) {
        openConfiguration();
        path = Settings::value(Settings::filePath).toString();
        if (!RegisterStore::isRegisterLocation(path)) {
            UserPrompt::inform(this, QMessageBox::Information, QStringLiteral("Quitter"),
                               QStringLiteral("Pas de registre... L'application va se terminer"));
            endApplication();
            return;
        }
    }

    db = RegisterStore::getInstance();
    RegisterStore::setSecondBackupFolder(Settings::value(Settings::secondBackupDirPath).toString());
    if (!openDataFileOrOfferConfiguration(path)) {
        endApplication();
        return;
    }

    statsWidget = new StatsWidget(this);
    StatisticsPage* stats = ui->tabStats;
    connect(stats, &StatisticsPage::updateChart, statsWidget, &StatsWidget::updateChart);
    connect(stats, &StatisticsPage::printCurrentStat, statsWidget, &StatsWidget::printCurrentStat);
    connect(stats, &StatisticsPage::exportPDFCurrentStat, statsWidget, &StatsWidget::exportPDFCurrentStat);
    ui->registerLists->addChart(statsWidget);
    sealAlert = new SealAlert(this);
    printTab = new PrintTab(this, db, ui->tabImpressions->controls(ui->tabAccueil->societeLabel()));
    connect(ui->tabImpressions, &PrintPage::printRequested, printTab, &PrintTab::printRegister);
    connect(ui->tabImpressions, &PrintPage::pdfRequested, printTab, &PrintTab::exportRegisterPdf);
    ui->tabImpressions->chooseMonthOf(QDate::currentDate());

    generalMenu = new QMenu(this);
    generalMenu->setObjectName(QStringLiteral("generalMenu"));
    // A click on the menu tab that closes the menu must not open it again.
    connect(generalMenu, &QMenu::aboutToHide, this, [this] {
        menuJustHidden = true;
        QTimer::singleShot(20, this, [this] { menuJustHidden = false; });
    });
    menuJustHidden = false;
    addFixedMenuEntries(false);

    db->references().loadNationalites();

    fillSocieteCombo(db->references().getSocietesActives(), true);

    ui->tabStats->setContractTypes(db->persons().getTypesContrat());

    connectedLabel = new QLabel(this);
    connectedLabel->setObjectName(QStringLiteral("connectedLabel"));
    connectedLabel->setTextFormat(Qt::PlainText);
    // 130 pixels, or what the longest count needs in the desktop's font.
    connectedLabel->setFixedWidth(
        qMax(130, connectedLabel->fontMetrics().horizontalAdvance(QStringLiteral("99 personnes connectées")) + 8));
    ui->statusBar->addPermanentWidget(connectedLabel);
    statusButtonEtranger = new QPushButton(this);
    statusButtonEtranger->setObjectName(QStringLiteral("statusButtonEtranger"));
    statusButtonEtranger->setStyleSheet(QStringLiteral("color: white; background-color: orange; font-weight: bold;"));
    ui->statusBar->addPermanentWidget(statusButtonEtranger);
    statusButtonEtranger->hide();
    connect(statusButtonEtranger, &QPushButton::clicked, this, &MainWindow::openAlarms);

    sessionTimer = new QTimer(this);
    sessionTimer->setObjectName(QStringLiteral("sessionTimer"));
    sessionTimer->setInterval(60000);
    connect(sessionTimer, &QTimer::timeout, this, &MainWindow::refreshSession);
    sessionTimer->start();

    // The first tab is the menu button, never a page.
    ui->menuTabWidget->setTabEnabled(0, false);

    refreshSession();

    ui->loginPage->setReady(true);
    ui->statusBar->show();
    // An unreachable second backup place does not stop the work: it is said.
    ui->statusBar->showMessage(RegisterStore::secondBackupProblem());
    ui->loginPage->focusEmptyField();
}

// A file that exists but does not open (another installation's key, a
// damaged or foreign file) would only lead to a login page where every login
// fails: say so, and offer to choose another file.
bool MainWindow::openDataFileOrOfferConfiguration(const QString& path)
{
    if (Configuration::openRegister(this, db, path))
        return true;

    QString text = RegisterStore::isServerLocation(path)
        ? QStringLiteral("Le registre du serveur ne peut pas être ouvert :\n") + path
        : QStringLiteral("Le fichier de données ne peut pas être ouvert :\n") + path
            + QStringLiteral("\n\nIl a peut-être été créé par une autre installation de Ledgora (clé différente), "
                             "il est endommagé, ou ce n'est pas un registre Ledgora.");
    if (!db->lastError().isEmpty())
        text += QStringLiteral("\n\nDétail : ") + db->lastError();
    text += QStringLiteral("\n\nVoulez-vous ouvrir la configuration pour choisir un autre fichier ?");
    const int answer = UserPrompt::message(this, QMessageBox::Warning, QStringLiteral("Erreur"), text,
                                           {QStringLiteral("Configuration"), QStringLiteral("Quitter")});
    if (answer != 0)
        return false;

    openConfiguration();
    const QString chosen = Settings::value(Settings::filePath).toString();
    if (chosen != path && RegisterStore::isRegisterLocation(chosen) && Configuration::openRegister(this, db, chosen))
        return true;
    UserPrompt::inform(this, QMessageBox::Information, QStringLiteral("Quitter"),
                       QStringLiteral("Pas de registre... L'application va se terminer"));
    return false;
}

void MainWindow::endApplication()
{
    hide();
    QCoreApplication::quit();
}

// ---------------------------------------------------------------------------
// Dialogs

void MainWindow::openConfiguration()
{
    Configuration dialog(this);
    prepareModalDialog(&dialog, QStringLiteral("Configuration"));
    dialog.exec();
}

void MainWindow::openRetention()
{
    if (RetentionDialog::run(this))
        personLists->rebuildForCurrentSociete();
}

void MainWindow::openSocietes()
{
    GestionSociete dialog(this);
    prepareModalDialog(&dialog, QStringLiteral("Gestion des sociétés"));
    dialog.exec();
}

void MainWindow::openInterim()
{
    GestionInterim dialog(this);
    prepareModalDialog(&dialog, QStringLiteral("Gestion des agences d'intérim"));
    dialog.exec();
}

void MainWindow::openGroupements()
{
    GestionGE dialog(this);
    prepareModalDialog(&dialog, QStringLiteral("Gestion des groupements d'employeurs"));
    dialog.exec();
}

void MainWindow::openEcoles()
{
    GestionEcole dialog(this);
    prepareModalDialog(&dialog, QStringLiteral("Gestion des établissements scolaires"));
    dialog.exec();
}

void MainWindow::openAccounts()
{
    AccountsDialog dialog(this);
    prepareModalDialog(&dialog, QStringLiteral("Gestion des accès"), TitleButtons::Unchanged);
    dialog.exec();
}

void MainWindow::openJournal()
{
    JournalDialog::open(this);
}

void MainWindow::openHelp()
{
    UserGuide::open(this, UserGuide::searchFolders(QCoreApplication::applicationDirPath()));
}

void MainWindow::manageSocietes()
{
    openSocietes();
    refreshSocietes();
}

// Companies were added, renamed or hidden: every place that names them
// follows at once, or the login page comes back when the current one is gone.
void MainWindow::refreshSocietes()
{
    const FieldMapList societes = db->references().getSocietesActives();
    const auto current = std::find_if(societes.cbegin(), societes.cend(), [this](const FieldMap& societe) {
        return societe.value(QStringLiteral("id")).toInt() == db->session().companyId();
    });
    if (current == societes.cend()) {
        ui->loginPage->clearSocietes();
        showLoginPage();
        ui->menuTabWidget->setCurrentIndex(1);
        reloadSocietes();
        return;
    }

    refillSocieteCombo(societes);
    resetGeneralMenu();
    addSocieteMenuEntries(societes);
    addFixedMenuEntries(true);
    showCurrentSociete(current->value(QStringLiteral("nom")));
    if (!db->accounts().updateSession(db->session().companyName()))
        UserPrompt::error(this, db->lastError());
}

void MainWindow::showCurrentSociete(const QString& nom)
{
    db->session().setCompanyName(nom);
    ui->tabAccueil->showSociete(nom);
    setWindowTitle(titleFor(nom));
}

void MainWindow::openAlarms()
{
    PermitAlertsDialog::execOver(this, openInEditor);
}

void MainWindow::openAbout()
{
    AboutDialog dialog(this);
    prepareModalDialog(&dialog, QStringLiteral("À propos"));
    dialog.setFixedSize(dialog.size());
    dialog.exec();
}

// ---------------------------------------------------------------------------
// Login, companies and sessions

void MainWindow::fillSocieteCombo(const FieldMapList& societes, bool selectEvenIfEmpty)
{
    ui->loginPage->fillSocietes(loginChoices(societes), Settings::value(Settings::lastSocieteId).toInt(),
                                selectEvenIfEmpty);
}

// The login page's list follows the companies and keeps its choice; the
// company in use does not change.
void MainWindow::refillSocieteCombo(const FieldMapList& societes)
{
    ui->loginPage->refillSocietes(loginChoices(societes), Settings::value(Settings::lastSocieteId).toInt());
}

void MainWindow::chooseSociete(int id, const QString& name)
{
    if (!db)
        return;
    db->session().setCompany(id, name);
    if (ui->mainStackedWidget->currentIndex() == 1)
        setWindowTitle(titleFor(db->session().companyName()));
    refreshHomeSummary();
    refreshStatYears();
}

void MainWindow::login()
{
    if (!db || !ui->loginPage->isReady())
        return;
    LoginPage* page = ui->loginPage;
    const FieldMap account = db->accounts().login(page->pseudo(), page->password());
    if (account.value(QStringLiteral("pseudo")).isEmpty()) {
        UserPrompt::message(
            nullptr, QMessageBox::Warning, QStringLiteral("Erreur de connexion"),
            QStringLiteral("Aucun compte ne correspond aux informations saisies, veuillez recommencer..."),
            {QStringLiteral("Fermer")});
        page->askPasswordAgain();
        return;
    }

    const int societeId = page->societeId();
    Settings::setValue(Settings::lastLogin, page->pseudo());
    Settings::setValue(Settings::lastSocieteId, societeId);

    if (!Accounts::mayOpenSociete(account, societeId)) {
        db->session().logOut(); // a refused account is not the logged-in user
        UserPrompt::message(nullptr, QMessageBox::Warning, QStringLiteral("Erreur de connexion"),
                            QStringLiteral("Vous n'avez pas les droits pour accéder à cette société."),
                            {QStringLiteral("Fermer")});
        return;
    }

    reloadSocietes();
    // A row left from an earlier login of this program is replaced, not counted twice.
    db->accounts().deleteSession();
    if (!db->accounts().insertSession(account.value(QStringLiteral("pseudo")), page->societeName()))
        UserPrompt::error(this, db->lastError());
    refreshSession();
    showCurrentSociete(db->session().companyName());
    printTab->refreshPrintYears();

    ui->tabFiltres->resetDates(QDate::currentDate());
    personLists->clearFilter();

    personLists->refreshPersonList(PersonLists::Registered);
    personLists->refreshPersonList(PersonLists::Pending);

    ui->mainStackedWidget->setCurrentIndex(2);
    // The list first: the seal is verified once it is on the screen.
    AfterFirstPaint::run(ui->registerLists, [this] { sealAlert->check(); });
}

void MainWindow::resetGeneralMenu()
{
    // The menu may be emptied from one of its own entries: what it owns goes
    // once that entry's signal is over.
    const QList<QAction*> actions = generalMenu->actions();
    for (QAction* action : actions) {
        generalMenu->removeAction(action);
        QMenu* submenu = action->menu();
        if (submenu && submenu->parent() == generalMenu)
            submenu->deleteLater();
        else if (action->parent() == generalMenu)
            action->deleteLater();
    }
}

void MainWindow::addFixedMenuEntries(bool loggedIn)
{
    connect(generalMenu->addAction(QStringLiteral("Configuration")), &QAction::triggered, this,
            &MainWindow::openConfiguration);
    if (loggedIn && db->accounts().mayDo(Roles::Act::ReadJournal))
        connect(generalMenu->addAction(QStringLiteral("Journal")), &QAction::triggered, this, &MainWindow::openJournal);
    if (loggedIn) {
        // The store refuses what the role does not allow; the menu offers
        // only what it allows.
        if (db->accounts().mayDo(Roles::Act::Anonymise))
            connect(generalMenu->addAction(QStringLiteral("Départs de plus de 5 ans")), &QAction::triggered, this,
                    &MainWindow::openRetention);
        if (db->accounts().mayDo(Roles::Act::Import)) {
            connect(generalMenu->addAction(QStringLiteral("Importer une DSN…")), &QAction::triggered, importFlow,
                    &ImportFlow::importDsn);
            connect(generalMenu->addAction(QStringLiteral("Importer un tableau (CSV)…")), &QAction::triggered,
                    importFlow, &ImportFlow::importCsv);
        }
        connect(generalMenu->addAction(QStringLiteral("Fermer la session")), &QAction::triggered, this,
                &MainWindow::closeSession);
        connect(generalMenu->addAction(QStringLiteral("À propos")), &QAction::triggered, this, &MainWindow::openAbout);
    }
    connect(generalMenu->addAction(QStringLiteral("Aide")), &QAction::triggered, this, &MainWindow::openHelp);
    connect(generalMenu->addAction(QStringLiteral("Quitter")), &QAction::triggered, this, &QWidget::close);
}

void MainWindow::reloadSocietes()
{
    const bool administrator = db->session().account().value(QStringLiteral("administrator")) == QLatin1String("1");

    resetGeneralMenu();

    // An administrator cannot go on without a company: asked until one exists.
    FieldMapList societes = db->references().getSocietesActives();
    while (administrator && societes.isEmpty()) {
        UserPrompt::inform(this, QMessageBox::Information, QStringLiteral("Aucune société"),
                           QStringLiteral("Vous devez créer au moins une société."));
        AddSocieteDialog dialog(this);
        prepareModalDialog(&dialog, QStringLiteral("Ajouter une société"), TitleButtons::NoHelpNoClose);
        dialog.exec();
        societes = db->references().getSocietesActives();
        fillSocieteCombo(societes, false);
    }

    fillSocieteCombo(societes, false);

    addSocieteMenuEntries(societes);
    addFixedMenuEntries(true);

    // The store refuses what the role does not allow; the buttons say it first.
    ui->tabAccueil->allow(administrator, db->accounts().mayDo(Roles::Act::CreateDraft),
                          db->accounts().mayDo(Roles::Act::Import));

    refreshRegisterChecks();
    refreshStatServices();
}

// The companies the logged-in account may open, as entries of the general menu.
void MainWindow::addSocieteMenuEntries(const FieldMapList& societes)
{
    for (const FieldMap& societe : societes) {
        if (!Accounts::mayOpenSociete(db->session().account(), societe.value(QStringLiteral("id")).toInt()))
            continue;
        const int id = societe.value(QStringLiteral("id")).toInt();
        QAction* entry = generalMenu->addAction(menuText(societe.value(QStringLiteral("nom"))));
        entry->setData(id);
        connect(entry, &QAction::triggered, this, [this, id] { changeSociete(id); });
    }
}

void MainWindow::changeSociete(int id)
{
    db->session().setCompanyId(id);

    showCurrentSociete(db->references().getSociete(db->session().companyId()).value(QStringLiteral("nom")));

    personLists->rebuildForCurrentSociete();
    refreshHomeSummary();
    refreshRegisterChecks();
    refreshStatYears();
    printTab->refreshPrintYears();
    if (!db->accounts().updateSession(db->session().companyName()))
        UserPrompt::error(this, db->lastError());
    ui->menuTabWidget->setCurrentIndex(1);
}

void MainWindow::refreshSession()
{
    if (!db)
        return;
    db->accounts().updateSession(QString());
    const int count = db->accounts().getSessions().size();
    connectedLabel->setText(
        QString::number(count)
        + (count > 1 ? QStringLiteral(" personnes connectées") : QStringLiteral(" personne connectée")));
}

void MainWindow::closeSession()
{
    showLoginPage();
    statusButtonEtranger->hide();
    endOwnSession();
    setWindowTitle(QStringLiteral("Ledgora"));
    resetGeneralMenu();
    addFixedMenuEntries(false);
    // Companies added meanwhile can be chosen for the next login.
    refillSocieteCombo(db->references().getSocietesActives());
}

// Every way back to the login page leaves the password field empty.
void MainWindow::showLoginPage()
{
    ui->mainStackedWidget->setCurrentIndex(1);
    ui->registerLists->setShown(RegisterListsPage::Registered);
    ui->loginPage->clearPassword();
}

// Removes this program's session row and shows the count without it.
void MainWindow::endOwnSession()
{
    db->accounts().deleteSession();
    db->session().setLiveRowId(0);
    // Back to the login page, nobody's writes.
    db->session().logOut();
    refreshSession();
}

// ---------------------------------------------------------------------------
// Home summary and alerts

void MainWindow::refreshHomeSummary()
{
    // The first hire of each register.
    PersonQueries persons(db);
    const auto firstDate = [&](RegisterKind kind, QString* member) {
        const FieldMap first = persons.firstHire(db->session().companyId(), kind);
        if (first.isEmpty())
            return std::numeric_limits<qint64>::max();
        const QString stored = first.value(QStringLiteral("date_entree"));
        const QString shown = PersonEntries::toShownDate(stored);
        if (!shown.isEmpty())
            *member = shown;
        const QDate date = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
        return date.isValid() ? QDateTime(date, QTime(0, 0)).toSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    };
    QString employees = db->session().firstHireOfEmployees();
    QString interns = db->session().firstHireOfInterns();
    const qint64 salarie = firstDate(RegisterKind::Salaries, &employees);
    const qint64 stage = firstDate(RegisterKind::Stagiaires, &interns);
    db->session().setFirstHires(employees, interns);

    QString shown = noDate;
    const qint64 first = qMin(salarie, stage);
    if (first != std::numeric_limits<qint64>::max())
        shown = QDateTime::fromSecsSinceEpoch(first).toString(QStringLiteral("dd/MM/yyyy"));
    ui->loginPage->showFirstHireDate(shown);
    ui->tabAccueil->showFirstHireDate(shown);
    ui->tabImpressions->showFirstHireDate(shown);

    // Counted in the register, whatever filter the list shows.
    int present = 0;
    int total = 0;
    const bool counted = db->persons().headcount(db->session().companyId(), &present, &total);
    db->session().setHeadcount(present, total);
    ui->tabAccueil->showHeadcount(counted ? QString::number(present) + QStringLiteral(" présents / ")
                                          + QString::number(total)
                                          : QStringLiteral("-- présents / --"));
}

void MainWindow::refreshAlertButton()
{
    bool read = false;
    const int count = PermitAlerts::alertPersonnes(db, PermitAlerts::allSocietes, QDate::currentDate(), &read).size();
    // A read that failed tells nothing: the button is not hidden for it.
    if (!read)
        return;
    if (count == 0) {
        statusButtonEtranger->hide();
        return;
    }
    const QString plural = count >= 2 ? QStringLiteral("s") : QString();
    statusButtonEtranger->setText(QStringLiteral("Carte") + plural + QStringLiteral(" étrangère") + plural
                                  + QStringLiteral(" à vérifier (") + QString::number(count) + QLatin1Char(')'));
    statusButtonEtranger->show();
}

void MainWindow::refreshRegisterChecks()
{
    refreshAlertButton();
    MentionsDialog::showCount(ui->tabAccueil->missingMentionsButton());
}

// ---------------------------------------------------------------------------
// Tabs, general menu and list buttons

void MainWindow::on_menuTabWidget_tabBarClicked(int index)
{
    // The disabled first tab and the empty part of the bar report -1.
    if (index != -1 || menuJustHidden || !generalMenu)
        return;
    const QRect tab = ui->menuTabWidget->tabBar()->tabRect(0);
    generalMenu->exec(geometry().topLeft() + tab.bottomLeft());
}

void MainWindow::on_menuTabWidget_currentChanged(int index)
{
    if (index == 4) {
        ui->tabStats->requestChart();
        ui->registerLists->setShown(RegisterListsPage::Chart);
        return;
    }
    ui->registerLists->setShown(RegisterListsPage::Registered);
    ui->tabAccueil->markRegisteredListShown();
}

// ---------------------------------------------------------------------------
// Person lists and pending entries (PersonLists)

bool MainWindow::insertPersonneIntoDb(QMap<QString, QString> data)
{
    return personLists->insertPersonne(data);
}

bool MainWindow::updatePersonneIntoDb(int id, QMap<QString, QString> data)
{
    return personLists->updatePersonne(id, data);
}

// The list shown: registered entries (filtered) with their history, or drafts.
void MainWindow::printShownList()
{
    const int shown = ui->tabAccueil->pendingListChosen() ? PersonLists::Pending : PersonLists::Registered;
    printTab->printList(shown == PersonLists::Registered ? ListKind::Registered : ListKind::Pending,
                        personLists->shownRows(shown), personLists->shownRowsWhole(shown));
}

// ---------------------------------------------------------------------------
// Imports and the CSV export (ImportFlow)

// The list shown, as it is shown.
void MainWindow::exportShownList()
{
    RegisterListsPage* lists = ui->registerLists;
    importFlow->exportList(ui->tabAccueil->pendingListChosen() ? lists->pendingView() : lists->registeredView());
}

// ---------------------------------------------------------------------------
// Statistics tab controls

// Services known to the data file; the chosen one stays chosen when it still exists.
void MainWindow::refreshStatServices()
{
    ui->tabStats->setServices(db->persons().getServices());
}

// The years of the company's register, from its first entry to this year.
void MainWindow::refreshStatYears()
{
    ui->tabStats->setYears(StatsQueries::firstEntryYear(db->session().companyId()), QDate::currentDate().year());
}
