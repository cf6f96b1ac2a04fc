/*
 * Runs the list side of every reference table. attachForm stores the member's widgets and fills
 * the list through readRows; each item carries its row id in Qt::UserRole, with -1 for the single
 * "no row" item. m_selectedId follows clicks and selection changes, enables or disables "Modifier"
 * and "Supprimer", and is what edits and deletions act on. After a save or a deletion the list
 * reloads, and on close listUpdated reports the selected id.
 */
#include "referencelistdialog.h"

#include "dialogsetup.h"
#include "referenceeditdialog.h"
#include "userprompt.h"

#include <QListWidget>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalBlocker>

namespace {

// Inactive rows and the "no row" item are shown in italic grey.
void dimItem(QListWidgetItem* item)
{
    QFont font = item->font();
    font.setItalic(true);
    item->setFont(font);
    item->setForeground(QColor(Qt::gray));
}

} // namespace

ReferenceListDialog::ReferenceListDialog(const Texts& texts, QWidget* parent)
    : QDialog(parent)
    , m_db(RegisterStore::getInstance())
    , m_texts(texts)
{
}

// The selected id is reset and both buttons disabled before the first reload.
void ReferenceListDialog::attachForm(QListWidget* list, QPushButton* modifier, QPushButton* supprimer)
{
    m_list = list;
    m_modifier = modifier;
    m_supprimer = supprimer;
    m_selectedId = 0;
    setRowButtonsEnabled(false);
    // Keys move the highlight too: the buttons act on the highlighted row.
    connect(m_list, &QListWidget::itemSelectionChanged, this, &ReferenceListDialog::followSelection);
    reload();
}

void ReferenceListDialog::refresh(int id)
{
    m_selectedId = id;
    reload();
}

void ReferenceListDialog::reload()
{
    // Items are built by the program: their changes are no user action.
    const QSignalBlocker blocker(m_list);
    // Without the blocker, clearing the list would fire itemSelectionChanged and reset
    // m_selectedId before the reload could use it.
    m_list->clear();

    const FieldMapList rows = readRows();
    for (const FieldMap& row : rows) {
        auto* item = new QListWidgetItem(row.value(QStringLiteral("nom")));
        item->setToolTip(item->text()); // long names are cut in the narrow list
        item->setData(Qt::UserRole, row.value(QStringLiteral("id")).toInt());
        if (row.value(QStringLiteral("active")) == QLatin1String("0"))
            dimItem(item);
        m_list->addItem(item);
    }

    // The single item carries -1, so clicking it clears the selection instead of selecting a row.
    if (rows.isEmpty()) {
        m_selectedId = 0;
        setRowButtonsEnabled(false);
        auto* item = new QListWidgetItem(m_texts.emptyList);
        item->setData(Qt::UserRole, -1);
        dimItem(item);
        m_list->addItem(item);
        return;
    }

    // No row highlighted, nothing for "Modifier" and "Supprimer" to act on.
    if (!highlightsSelection() || m_selectedId <= 0) {
        // A negative id passed to refresh is stored as 0, the value meaning no row.
        if (m_selectedId < 0)
            m_selectedId = 0;
        setRowButtonsEnabled(false);
        return;
    }
    // When the id is no longer in the list, row stays 0 and the first row is selected; e.g.
    // refresh(12) after row 12 is gone selects the top row and takes its id.
    int row = 0;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->data(Qt::UserRole).toInt() == m_selectedId) {
            row = i;
            break;
        }
    }
    // The blocker still holds here, so the selection signal is silent; the explicit call updates
    // m_selectedId and the buttons.
    m_list->setCurrentRow(row);
    on_listWidget_itemClicked(m_list->item(row));
}

void ReferenceListDialog::followSelection()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // An empty selection gives null, which the click handler treats as no row.
    on_listWidget_itemClicked(selected.isEmpty() ? nullptr : selected.first());
}

void ReferenceListDialog::setRowButtonsEnabled(bool enabled)
{
    m_modifier->setEnabled(enabled);
    m_supprimer->setEnabled(enabled);
}

void ReferenceListDialog::openEditDialog(const QString& title, int id)
{
    // The scoped pointer deletes the edit dialog once exec returns, whether the user saved or
    // cancelled.
    QScopedPointer<ReferenceEditDialog> dialog(createEditDialog());
    if (id > 0)
        dialog->loadItem(id);
    // A save calls refresh with the saved id, so a new row becomes the selected one.
    connect(dialog.data(), &ReferenceEditDialog::itemUpdated, this, &ReferenceListDialog::refresh);
    prepareModalDialog(dialog.data(), title);
    dialog->exec();
}

void ReferenceListDialog::on_bAjouter_clicked()
{
    openEditDialog(m_texts.addTitle, 0);
}

void ReferenceListDialog::on_bModifier_clicked()
{
    if (m_selectedId > 0)
        openEditDialog(m_texts.modifyTitle, m_selectedId);
}

void ReferenceListDialog::on_listWidget_itemDoubleClicked(QListWidgetItem* item)
{
    // On the "no row" item the id becomes 0 and no edit dialog opens.
    on_listWidget_itemClicked(item);
    on_bModifier_clicked();
}

void ReferenceListDialog::on_bSupprimer_clicked()
{
    // Confirmation is asked only when a real row is selected.
    if (m_selectedId <= 0 || !confirmDelete())
        return;
    if (!deleteRow(m_selectedId)) {
        // The row is still there and stays the one chosen.
        UserPrompt::error(this, m_db->lastError());
        return;
    }
    setRowButtonsEnabled(false);
    m_selectedId = 0;
    reload();
}

void ReferenceListDialog::on_bFermer_clicked()
{
    reject();
}

// Emitting here reports the current selection once per close, whatever closed the dialog.
void ReferenceListDialog::done(int result)
{
    // Every way of closing (button, title bar, Escape) ends here.
    emit listUpdated(m_selectedId);
    QDialog::done(result);
}

void ReferenceListDialog::on_listWidget_itemClicked(QListWidgetItem* item)
{
    // A null item and the "no row" item both give -1.
    const int id = item ? item->data(Qt::UserRole).toInt() : -1;
    if (id == -1) {
        m_selectedId = 0;
        setRowButtonsEnabled(false);
        return;
    }
    m_selectedId = id;
    setRowButtonsEnabled(true);
}

// Treats an edited item like a click on it, so the selection follows it.
void ReferenceListDialog::on_listWidget_itemChanged(QListWidgetItem* item)
{
    on_listWidget_itemClicked(item);
}
