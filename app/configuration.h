#pragma once

#include <QDialog>
#include <QScopedPointer>

#include <functional>

class myDatabase;

namespace Ui {
class Configuration;
}

// Which data file the installation works with and where attachment files are
// kept. Choosing another file, or creating one, restarts the program on it.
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
    void on_bOK_clicked();

private:
    bool createRegister(const QString& path);

    QScopedPointer<Ui::Configuration> ui;
    myDatabase* m_db;
};
