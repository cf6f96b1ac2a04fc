#include "gestioninterim.h"
#include "ui_gestioninterim.h"

#include "addinterimdialog.h"

// Sets up the agency list: the base class gets its three texts, setupUi builds the widgets, then
// attachForm fills the list, so setupUi must come first. Edits open an AddInterimDialog parented
// here.
GestionInterim::GestionInterim(QWidget* parent)
    : ReferenceListDialog({QStringLiteral("Aucune agence d'intérim"), QStringLiteral("Ajouter une agence d'intérim"),
                           QStringLiteral("Modifier une agence d'intérim")},
                          parent)
    , ui(new Ui::GestionInterim)
{
    ui->setupUi(this);
    attachForm(ui->listWidget, ui->bModifier, ui->bSupprimer);
}

GestionInterim::~GestionInterim() = default;

FieldMapList GestionInterim::readRows()
{
    return m_db->references().getInterims(-1);
}

ReferenceEditDialog* GestionInterim::createEditDialog()
{
    return new AddInterimDialog(this);
}

bool GestionInterim::deleteRow(int id)
{
    return m_db->references().deleteInterim(id);
}
