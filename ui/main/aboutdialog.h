#pragma once

#include <QDialog>

class RegisterStore;

namespace Ui {
class AboutDialog;
}

// The "À propos" box: version, system, working file and attachments folder,
// with the maker's web site and contact page.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

private slots:
    void setAboutText();
    void on_btnSiteWeb_clicked();
    void on_btnOK_clicked();
    void on_pContact_clicked();

private:
    Ui::AboutDialog* ui;
    RegisterStore* db;
};
