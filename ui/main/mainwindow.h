#pragma once

#include "mydatabase.h"

#include <QMainWindow>
#include <QString>

class QAbstractButton;
class QDate;
class QDialog;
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

// The one top-level window: loading, login and main pages, the tab bar with
// its general menu, the status bar, and the opening of every dialog.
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

signals:
    void updateChart(QString typeStat, QString filtreStatBySexe, QString filtreStatByContrat, QString filtreStatByCadre,
                     QString filtreStatByService, QString periodeStat);
    void printCurrentStat();
    void exportPDFCurrentStat();

private slots:
    void initWindow();

    void on_openEcole();
    void on_openGE();
    void on_openInterim();
    void on_openAcce();
    void on_openJournal();
    void on_openHelp();
    void on_openSociete();
    void on_openConfig();
    void on_openRetention();
    void on_closeSession();
    void on_openAbout();
    void on_openAlarm();
    void on_changeSociete();
    void refreshSession();
    void on_listUserWidget_cellClicked(int row, int column);
    void on_bEnAttenteSupprimerPressed();
    void on_bEnAttenteValiderPressed();
    void on_listUserAttenteWidget_cellClicked(int row, int column);
    void on_chFilterCDD_toggled(bool checked);
    void on_chFilterCDI_toggled(bool checked);
    void on_chFilterTous_toggled(bool checked);
    void on_chFilterSaisonnier_toggled(bool checked);
    void on_chFilterVacataire_toggled(bool checked);
    void on_chFilterCadre_toggled(bool checked);
    void on_chFilterGroupementEmployeur_toggled(bool checked);
    void on_chFilterApprenti_toggled(bool checked);
    void on_chFilterStage_toggled(bool checked);
    void on_chFilterContratPro_toggled(bool checked);
    void on_chFilterTPartiel_toggled(bool checked);
    void on_bSearch_clicked();
    void on_gFilterDate_toggled(bool checked);
    void on_dFilterDebut_dateChanged(const QDate& date);
    void on_dFilterFin_dateChanged(const QDate& date);
    void on_rDateFilterE_clicked();
    void on_rDateFilterS_clicked();
    void on_tFilterSearch_textChanged(const QString& text);
    void on_rStatusTous_clicked();
    void on_rStatusPresent_clicked();
    void on_rStatusSortie_clicked();

    void on_rPrintAll_clicked(bool checked);
    void on_rPrintByMonth_clicked(bool checked);
    void on_rPrintByYear_clicked(bool checked);
    void on_btnSelectStagiaire_clicked();
    void on_btnSelectSalarie_clicked();
    void on_btnExportPDF_clicked();
    void on_btnPrint_clicked();
    void on_printButton_clicked();

    void on_bConnexion_clicked();
    void on_tPassword_returnPressed();
    void on_tPseudo_returnPressed();
    void on_cSocieteList_currentIndexChanged(int index);

    void on_menuTabWidget_tabBarClicked(int index);
    void on_hideMenuGeneral();
    void clearMenuEvent();
    void on_btnOpenSociete_clicked();
    void on_bConfiguration_clicked();
    void on_bQuitter_clicked();
    void on_btnOpenEtablissements_clicked();
    void on_btnOpenGE_clicked();
    void on_btnOpenInterim_clicked();
    void on_btnOpenUsers_clicked();
    void on_btnListeActive_clicked();
    void on_btnListeEnAttente_clicked();
    void on_menuTabWidget_currentChanged(int index);

    void on_btnStatByAge_clicked();
    void on_btnStatBySexe_clicked();
    void on_btnStatByContrat_clicked();
    void on_btnStatByEmbauches_clicked();
    void on_btnStatByAnciennete_clicked();
    void on_btnStatByService_clicked();
    void on_btnStatExportPDF_clicked();
    void on_btnStatPrint_clicked();
    void on_comboBoxStatSexe_currentTextChanged(const QString& text);
    void on_comboBoxStatContrat_currentTextChanged(const QString& text);
    void on_comboBoxStatCadre_currentTextChanged(const QString& text);
    void on_comboBoxStatService_currentTextChanged(const QString& text);
    void on_radioStatPeriodNow_clicked();
    void on_radioStatPeriodMonth_clicked();
    void on_radioStatPeriodYear_clicked();
    void on_radioStatPeriodOther_clicked();
    void on_comboStatPeriodOtherMonth_currentIndexChanged(int index);
    void on_comboStatPeriodOtherYear_currentIndexChanged(int index);

    // Imports and the CSV export of the list shown (ImportFlow).
    void on_importDsn();
    void on_importCsv();
    void on_btnImportDsn_clicked();
    void on_btnExportCsv_clicked();

    // Opening the person editor.
    void on_addButton_clicked();
    void on_editButton_released();
    void on_listUserWidget_cellDoubleClicked(int row, int column);
    void on_bEnAttenteModifierPressed();
    void on_listUserAttenteWidget_cellDoubleClicked(int row, int column);

    void on_btnMentionsManquantes_clicked();

private:
    // Start-up helpers.
    bool openDataFileOrOfferConfiguration(const QString& path);
    void endApplication();

    // Login, companies and sessions.
    void login();
    void fillSocieteCombo(const FieldMapList& societes, bool selectEvenIfEmpty);
    void refillSocieteCombo(const FieldMapList& societes);
    void reloadSocietes();
    void refreshSocietes();
    void addSocieteMenuEntries(const FieldMapList& societes);
    void showCurrentSociete(const QString& nom);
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

    // Tabs and lists.
    void showRegisteredListState();
    void showPendingListState();
    void selectStatType(QAbstractButton* chosen);
    void chooseStatPeriod(bool other);
    void selectPrintPeriod(QAbstractButton* clicked, bool checked);
    void requestChart();
    void refreshStatServices();
    void refreshStatYears();
    void refreshPrintYears();

    myDatabase* db = nullptr;
    Ui::MainWindow* ui;
    PersonLists* personLists = nullptr; // the lists and filters of the main page
    QPushButton* statusButtonEtranger = nullptr;
    QLabel* connectedLabel = nullptr;
    QTimer* sessionTimer = nullptr;
    int selectedRow = 0;
    int selectedPendingRow = 0;
    QMenu* generalMenu = nullptr;
    StatsWidget* statsWidget = nullptr;
    bool menuJustHidden = false;
    PrintTab* printTab = nullptr;
    ImportFlow* importFlow = nullptr;
    SealAlert* sealAlert = nullptr; // verifies the register's seal after each login
};
