#pragma once

#include <QDialog>

class myDatabase;

namespace Ui {
class aboutDialog;
}

// The "À propos" box: version, system, working file and attachments folder,
// with the maker's web site and contact page.
class aboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit aboutDialog(QWidget* parent = nullptr);
    ~aboutDialog() override;

private slots:
    void setAboutText();
    void on_btnSiteWeb_clicked();
    void on_btnOK_clicked();
    void on_pContact_clicked();

private:
    Ui::aboutDialog* ui;
    myDatabase* db;
};
