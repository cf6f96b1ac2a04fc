/*
 * Sets up the school list: the base class gets its three texts, setupUi builds the widgets, and
 * attachForm then fills the list, so setupUi must come first; rows are read with getEcoles(-1).
 */
#include "gestionecole.h"
#include "ui_gestionecole.h"

#include "addecoledialog.h"

GestionEcole::GestionEcole(QWidget* parent)
    : ReferenceListDialog(
        {QStringLiteral("Aucune école"), QStringLiteral("Ajouter une école"), QStringLiteral("Modifier une école")},
        parent)
    , ui(new Ui::GestionEcole)
{
    ui->setupUi(this);
    attachForm(ui->listWidget, ui->bModifier, ui->bSupprimer);
}

GestionEcole::~GestionEcole() = default;

FieldMapList GestionEcole::readRows()
{
    return m_db->references().getEcoles(-1);
}

ReferenceEditDialog* GestionEcole::createEditDialog()
{
    return new AddEcoleDialog(this);
}

bool GestionEcole::deleteRow(int id)
{
    return m_db->references().deleteEcole(id);
}
