/*
 * Connects the employer-group form to the shared edit logic: the constructor hands the generated
 * widgets to the base class, and the overrides send reads, inserts and updates to the store's
 * employer-group calls.
 */
#include "addgedialog.h"
#include "ui_addgedialog.h"

AddGEDialog::AddGEDialog(QWidget* parent)
    : ReferenceEditDialog(parent)
    , ui(new Ui::AddGEDialog)
{
    ui->setupUi(this);
    attachForm(ui->tNom, ui->tAdresse, ui->tTelephone, ui->tCommentaire, ui->chActif);
}

AddGEDialog::~AddGEDialog() = default;

FieldMap AddGEDialog::readRow(int id)
{
    return m_db->references().getGroupEmployeur(id);
}

int AddGEDialog::insertRow(const FieldMap& data)
{
    return m_db->references().insertGroupEmployeur(data);
}

bool AddGEDialog::updateRow(int id, const FieldMap& data)
{
    return m_db->references().updateGroupEmployeur(id, data);
}
