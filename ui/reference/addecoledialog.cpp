/*
 * Connects the school form to the shared edit logic: the constructor hands the generated widgets
 * to the base class, and the three overrides send reads, inserts and updates to the store's school
 * calls.
 */
#include "addecoledialog.h"
#include "ui_addecoledialog.h"

AddEcoleDialog::AddEcoleDialog(QWidget* parent)
    : ReferenceEditDialog(parent)
    , ui(new Ui::AddEcoleDialog)
{
    ui->setupUi(this);
    attachForm(ui->tNom, ui->tAdresse, ui->tTelephone, ui->tCommentaire, ui->chActif);
}

AddEcoleDialog::~AddEcoleDialog() = default;

FieldMap AddEcoleDialog::readRow(int id)
{
    return m_db->references().getEcole(id);
}

int AddEcoleDialog::insertRow(const FieldMap& data)
{
    return m_db->references().insertEcole(data);
}

bool AddEcoleDialog::updateRow(int id, const FieldMap& data)
{
    return m_db->references().updateEcole(id, data);
}
