// Text rules of the person form: names in upper case, first names and job
// titles in lower case, rewritten as the user types with the cursor kept.

#include "adddialog.h"
#include "ui_adddialog.h"

#include "nirkey.h"

void AddDialog::rewriteCase(QLineEdit* edit, bool upper)
{
    const QString text = edit->text();
    const QString rewritten = upper ? text.toUpper() : text.toLower();
    // Unchanged text is left alone, so that an inline completion keeps its
    // selection.
    if (rewritten == text)
        return;
    const int cursor = edit->cursorPosition();
    const QSignalBlocker blocker(edit);
    edit->setText(rewritten);
    if (edit->hasFocus() && cursor > 0)
        edit->setCursorPosition(cursor);
}

void AddDialog::on_tNom_textChanged(const QString&)
{
    rewriteCase(ui->tNom, true);
    if (mirrorNomNaissance)
        ui->tNomNaissance->setText(ui->tNom->text());
    checkRequiredFields();
}

void AddDialog::on_tNom_editingFinished()
{
    mirrorNomNaissance = false;
}

void AddDialog::on_tNomNaissance_textChanged(const QString&)
{
    rewriteCase(ui->tNomNaissance, true);
}

void AddDialog::on_tPrenom_textChanged(const QString&)
{
    rewriteCase(ui->tPrenom, false);
    checkRequiredFields();
}

void AddDialog::on_tEmploi_textChanged(const QString&)
{
    rewriteCase(ui->tEmploi, false);
    checkRequiredFields();
}

void AddDialog::on_tNomTuteur_textChanged(const QString&)
{
    rewriteCase(ui->tNomTuteur, true);
    checkRequiredFields();
}

void AddDialog::on_tNomTuteur2_textChanged(const QString&)
{
    rewriteCase(ui->tNomTuteur2, true);
    checkRequiredFields();
}

void AddDialog::on_tNumeroOrdreDocument_textChanged(const QString&)
{
    rewriteCase(ui->tNumeroOrdreDocument, true);
}

void AddDialog::on_tNumeroConvention_textChanged(const QString&)
{
    rewriteCase(ui->tNumeroConvention, true);
}

// A hint only: what is saved is the number as typed.
void AddDialog::on_tNumeroSS_textChanged(const QString& text)
{
    ui->lCleNir->setText(nirKeyLabel(nirKeyStatus(text)));
}
