/*
 * Sets up the company list: the base class gets its texts, setupUi builds the widgets and
 * attachForm fills them, so setupUi must come first. Only active companies are read, so a company
 * that has been deactivated leaves the list on the next reload.
 */
#include "gestionsociete.h"
#include "ui_gestionsociete.h"

#include "addsocietedialog.h"
#include "userprompt.h"

GestionSociete::GestionSociete(QWidget* parent)
    : ReferenceListDialog({QStringLiteral("Aucune société"), QStringLiteral("Ajouter une société"),
                           QStringLiteral("Modifier une société")},
                          parent)
    , ui(new Ui::GestionSociete)
{
    ui->setupUi(this);
    attachForm(ui->listWidget, ui->bModifier, ui->bSupprimer);
}

GestionSociete::~GestionSociete() = default;

FieldMapList GestionSociete::readRows()
{
    return m_db->references().getSocietesActives();
}

ReferenceEditDialog* GestionSociete::createEditDialog()
{
    return new AddSocieteDialog(this);
}

bool GestionSociete::deleteRow(int id)
{
    // Deactivates instead when person entries refer to the company.
    return m_db->references().deleteSociete(id);
}

bool GestionSociete::confirmDelete()
{
    // The base class asks this before any deletion, and only when a row is selected.
    const int answer = UserPrompt::message(
        this, QMessageBox::Question, QStringLiteral("ATTENTION !!"),
        QStringLiteral("Êtes-vous sûr de vouloir SUPPRIMER cette société ?\n(cette action est IRRÉVERSIBLE)"),
        {QStringLiteral("Oui"), QStringLiteral("Non")}, QStringLiteral("Non"));
    // Only answer 0, the index of "Oui" in the button list, lets the deletion go on; any other
    // answer leaves the row untouched.
    return answer == 0;
}
