/*
 * Holds the loading, checking and saving shared by every reference edit dialog. A member builds
 * its form, calls attachForm, and the list dialog may call loadItem; the "Modifier" button then
 * checks the name, builds a field map and calls the member's insertRow or updateRow. A successful
 * save emits itemUpdated with the row's id before the dialog closes.
 */
#include "referenceeditdialog.h"

#include "userprompt.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

ReferenceEditDialog::ReferenceEditDialog(QWidget* parent)
    : QDialog(parent)
    , m_db(RegisterStore::getInstance())
{
}

// Name, address and telephone must be non-null, since loadItem and the save use them unchecked;
// only the comment and the active box may be null.
void ReferenceEditDialog::attachForm(QLineEdit* nom, QPlainTextEdit* adresse, QLineEdit* telephone,
                                     QPlainTextEdit* commentaire, QCheckBox* actif)
{
    m_nom = nom;
    m_adresse = adresse;
    m_telephone = telephone;
    m_commentaire = commentaire;
    m_actif = actif;
    // A new row starts as active, since loadItem never runs for it.
    if (m_actif)
        m_actif->setChecked(true);
}

void ReferenceEditDialog::loadItem(int id)
{
    // Setting the id first makes the later save an update of this row instead of an insert.
    m_id = id;
    const FieldMap row = readRow(id);
    m_nom->setText(row.value(QStringLiteral("nom")));
    m_nom->setCursorPosition(0); // a long name shows its beginning
    m_adresse->setPlainText(row.value(QStringLiteral("adresse")));
    m_telephone->setText(row.value(QStringLiteral("telephone")));
    m_telephone->setCursorPosition(0);
    if (m_commentaire)
        m_commentaire->setPlainText(row.value(QStringLiteral("commentaire")));
    if (m_actif)
        m_actif->setChecked(row.value(QStringLiteral("active")) == QLatin1String("1"));
}

void ReferenceEditDialog::on_bModifier_clicked()
{
    if (m_nom->text().isEmpty()) {
        // What was typed stays in the form.
        UserPrompt::error(this, QStringLiteral("Vous devez remplir le champ nom"));
        return;
    }

    FieldMap data;
    data.insert(QStringLiteral("nom"), m_nom->text());
    data.insert(QStringLiteral("adresse"), m_adresse->toPlainText());
    data.insert(QStringLiteral("telephone"), m_telephone->text());
    if (m_commentaire)
        data.insert(QStringLiteral("commentaire"), m_commentaire->toPlainText());
    if (m_actif)
        data.insert(QStringLiteral("active"), m_actif->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));

    // An existing row keeps its id on success and gives -1 on failure; a new row takes insertRow's
    // id, so an insert returning 7 makes m_id 7.
    const int saved = m_id > 0 ? (updateRow(m_id, data) ? m_id : -1) : insertRow(data);
    if (saved <= 0) {
        // Nothing was written: the form stays open with what was typed.
        UserPrompt::error(this, m_db->lastError());
        return;
    }
    m_id = saved;

    // Emitted before accept so the list can reload and select this id while the dialog is still
    // alive.
    emit itemUpdated(m_id);
    accept();
}
