#pragma once

#include <QDialog>
#include <QScopedPointer>

#include <functional>

class myDatabase;

namespace Ui {
class Configuration;
}

// Which data file the installation works with, where attachment files are
// kept and where a second backup goes; the backups of the open register and
// its recovery sheet. Choosing another file, creating one or restoring a
// backup restarts the program on it.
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

private slots:
    void on_bFile_clicked();
    void on_bNouveauFichier_clicked();
    void on_bPieceJointe_clicked();
    void on_bSecondeSauvegarde_clicked();
    void on_bSauvegardes_clicked();
    void on_bFicheSecours_clicked();
    void on_bOK_clicked();

private:
    bool createRegister(const QString& path);
    // Invites the employer to keep the key of a new register on paper.
    void offerRecoverySheet(const QString& path);

    QScopedPointer<Ui::Configuration> ui;
    myDatabase* m_db;
};
