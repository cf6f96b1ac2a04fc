#pragma once

#include "registerstore.h"

#include <QMainWindow>
#include <QString>

class ImportFlow;
class QLabel;
class QMenu;
class PrintTab;
class QPushButton;
class QTimer;
class PersonLists;
class SealAlert;
class StatsWidget;

namespace Ui {
class MainWindow;
}

// The one top-level window: the loading, login and main pages, the tab bar
// with its general menu, the status bar, the session, and the opening of
// every dialog. Each page is a widget of its own (LoginPage, HomePage,
// FilterPage, PrintPage, StatisticsPage, RegisterListsPage) that says what
// was asked; this window does it.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

public slots:
    // From the person editor and the permit alerts: false when the store
    // refused (the user has been told why).
    bool insertPersonneIntoDb(QMap<QString, QString> data);
    bool updatePersonneIntoDb(int id, QMap<QString, QString> data);

private slots:
    void initWindow();
    void refreshSession();
    void on_menuTabWidget_tabBarClicked(int index);
    void on_menuTabWidget_currentChanged(int index);

    // Dialogs (also opened by name by the guide's screenshots).
    void openConfiguration();
    void openRetention();
    void openSocietes();
    void openAccounts();
    void openJournal();
    void openAlarms();

private:
    void connectPages();

    // Start-up helpers.
    bool openDataFileOrOfferConfiguration(const QString& path);
    void endApplication();

    // Other dialogs.
    void openInterim();
    void openGroupements();
    void openEcoles();
    void openHelp();
    void openAbout();
    void manageSocietes();

    // Login, companies and sessions.
    void login();
    void chooseSociete(int id, const QString& name);
    void fillSocieteCombo(const FieldMapList& societes, bool selectEvenIfEmpty);
    void refillSocieteCombo(const FieldMapList& societes);
    void reloadSocietes();
    void refreshSocietes();
    void addSocieteMenuEntries(const FieldMapList& societes);
    void changeSociete(int id);
    void showCurrentSociete(const QString& nom);
    void closeSession();
    void showLoginPage();
    void endOwnSession();
    void resetGeneralMenu();
    void addFixedMenuEntries(bool loggedIn);

    // Home summary and alerts.
    void refreshHomeSummary();
    void refreshAlertButton();
    // The permit alerts and the incomplete entries, after every change of the
    // register and every change of company.
    void refreshRegisterChecks();

    // Lists, printouts and statistics.
    void printShownList();
    void exportShownList();
    void refreshStatServices();
    void refreshStatYears();

    RegisterStore* db = nullptr;
    Ui::MainWindow* ui;
    PersonLists* personLists = nullptr; // the lists and filters of the main page
    QPushButton* statusButtonEtranger = nullptr;
    QLabel* connectedLabel = nullptr;
    QTimer* sessionTimer = nullptr;
    QMenu* generalMenu = nullptr;
    StatsWidget* statsWidget = nullptr;
    bool menuJustHidden = false;
    PrintTab* printTab = nullptr;
    ImportFlow* importFlow = nullptr;
    SealAlert* sealAlert = nullptr; // verifies the register's seal after each login
};
