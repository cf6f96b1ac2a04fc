#include "gestionge.h"
#include "ui_gestionge.h"

#include "addgedialog.h"

// Sets up the employer-group list: the base class gets its three texts, setupUi builds the
// widgets, then attachForm fills the list, so setupUi must come first. Edits open an AddGEDialog
// parented here.
GestionGE::GestionGE(QWidget* parent)
    : ReferenceListDialog({QStringLiteral("Aucun groupement d'employeurs"),
                           QStringLiteral("Ajouter un groupement d'employeurs"),
                           QStringLiteral("Modifier un groupement d'employeurs")},
                          parent)
    , ui(new Ui::GestionGE)
{
    ui->setupUi(this);
    attachForm(ui->listWidget, ui->bModifier, ui->bSupprimer);
}

GestionGE::~GestionGE() = default;

FieldMapList GestionGE::readRows()
{
    return m_db->references().getGroupEmployeurs(-1);
}

ReferenceEditDialog* GestionGE::createEditDialog()
{
    return new AddGEDialog(this);
}

bool GestionGE::deleteRow(int id)
{
    return m_db->references().deleteGroupEmployeur(id);
}
