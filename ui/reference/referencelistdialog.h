#pragma once

#include "registerstore.h"

#include <QDialog>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class ReferenceEditDialog;

// List dialog of a reference table: shows its rows and adds, modifies and
// deletes them through the table's edit dialog. The four members (companies,
// agencies, employer groups, schools) build their own form and state only
// their texts, their store calls and, for companies, their deletion rules.
class ReferenceListDialog : public QDialog
{
    Q_OBJECT

public:
    int selectedId() const { return m_selectedId; }

signals:
    // Sent on every close with the row selected at that moment (0 = none).
    void listUpdated(int id);

public slots:
    // Reloads the list with `id` as the selected row.
    void refresh(int id);

protected:
    struct Texts
    {
        QString emptyList; // the single item shown when the table has no row
        QString addTitle; // edit dialog title for a new row
        QString modifyTitle; // edit dialog title for an existing row
    };

    ReferenceListDialog(const Texts& texts, QWidget* parent);

    // Called once the member's form is built; fills the list.
    void attachForm(QListWidget* list, QPushButton* modifier, QPushButton* supprimer);

    virtual FieldMapList readRows() = 0;
    virtual ReferenceEditDialog* createEditDialog() = 0;
    virtual bool deleteRow(int id) = 0;
    // Companies ask first; the others delete at once.
    virtual bool confirmDelete() { return true; }
    // Companies show no highlighted row after a reload.
    virtual bool highlightsSelection() const { return true; }

    void done(int result) override;

    RegisterStore* m_db;

private slots:
    void on_bAjouter_clicked();
    void on_bModifier_clicked();
    void on_bSupprimer_clicked();
    void on_bFermer_clicked();
    void on_listWidget_itemClicked(QListWidgetItem* item);
    void on_listWidget_itemChanged(QListWidgetItem* item);
    void on_listWidget_itemDoubleClicked(QListWidgetItem* item);
    void followSelection();

private:
    void reload();
    void setRowButtonsEnabled(bool enabled);
    void openEditDialog(const QString& title, int id);

    Texts m_texts;
    int m_selectedId = 0;
    QListWidget* m_list = nullptr;
    QPushButton* m_modifier = nullptr;
    QPushButton* m_supprimer = nullptr;
};
