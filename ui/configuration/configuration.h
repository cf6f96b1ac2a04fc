#pragma once

#include <QDialog>
#include <QScopedPointer>

#include <functional>

class RegisterStore;

namespace Ui {
class Configuration;
}

// Where the installation's register lives (a data file, or a database of a
// PostgreSQL server), where attachment files are kept and where a second
// backup goes; the backups of the open register and its recovery sheet.
// Choosing another register, creating one or restoring a backup restarts the
// program on it. A server is saved in the settings as its URL, never with a
// password.
class Configuration : public QDialog
{
    Q_OBJECT

public:
    explicit Configuration(QWidget* parent = nullptr);
    ~Configuration() override;

    // Starts the program again on the file just saved in the settings; tests
    // replace it to watch the restart instead of starting a process.
    std::function<void()> restartProgram;

    static QString defaultAttachmentDir();

    // Opens the register at `location` in the store; on a server that wants
    // the account's password, asks for it (again after a refusal) until it
    // opens or the user gives up. False with the store's lastError().
    static bool openRegister(QWidget* parent, RegisterStore* db, const QString& location);
    // Asks for the server account's password the store's last opening
    // lacked; false when the user gave up.
    static bool askServerPassword(QWidget* parent, RegisterStore* db);

private slots:
    void on_bFile_clicked();
    void on_bNouveauFichier_clicked();
    void on_bNouveauServeur_clicked();
    void on_rServeur_toggled(bool server);
    void on_tServeurHote_textChanged(const QString& host);
    void on_bPieceJointe_clicked();
    void on_bSecondeSauvegarde_clicked();
    void on_bSauvegardes_clicked();
    void on_bFicheSecours_clicked();
    void on_bOK_clicked();

private:
    bool createRegister(const QString& path);
    // The server's URL the fields give, or empty with the reason shown.
    QString serverUrl();
    void showServer(const QString& url);
    // Invites the employer to keep the key of a new register on paper.
    void tellAboutRecoverySheet();
    bool administratorLoggedIn() const;
    static QString sheetReserved();

    QScopedPointer<Ui::Configuration> ui;
    RegisterStore* m_db;
};
