#pragma once

#include "registerstore.h"

#include <QDialog>
#include <QScopedPointer>

class QListWidgetItem;

namespace Ui {
class AccountsDialog;
}

// The accounts of the data file: login, password, active flag, role (the
// administrator flag follows the role "Administrateur") and, for the others,
// the companies each account may open. The account "admin" keeps its login,
// flags and role; only its password can change.
class AccountsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AccountsDialog(QWidget* parent = nullptr);
    ~AccountsDialog() override;

    // The ids of the selected companies, top to bottom, joined by "|".
    QString selectedSocietes() const;
    // Whether an account other than `ignoredId` already uses this login.
    bool pseudoExists(const QString& pseudo, int ignoredId);
    int selectedId() const { return m_selectedId; }

private slots:
    void on_bAjouter_clicked();
    void on_bModifier_clicked();
    void on_bSupprimer_clicked();
    void on_bFermer_clicked();
    void on_listWidget_itemClicked(QListWidgetItem* item);
    void on_listWidget_itemChanged(QListWidgetItem* item);
    void on_chAdmin_toggled(bool checked);
    void on_cRole_currentIndexChanged(int index);

private:
    void refreshList();
    void fillSocietes(const QStringList& selectedIds);
    void showRole(const QString& role);
    void showError(const QString& text);

    QScopedPointer<Ui::AccountsDialog> ui;
    RegisterStore* m_db;
    FieldMapList m_societes;
    int m_selectedId = 0;
};
