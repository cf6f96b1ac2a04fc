/*
 * Connects the company form to the shared edit logic: only name, address and telephone are
 * attached, so saved rows carry no comment or active value, and the overrides use the store's
 * company calls.
 */
#include "addsocietedialog.h"
#include "ui_addsocietedialog.h"

AddSocieteDialog::AddSocieteDialog(QWidget* parent)
    : ReferenceEditDialog(parent)
    , ui(new Ui::AddSocieteDialog)
{
    ui->setupUi(this);
    attachForm(ui->tNom, ui->tAdresse, ui->tTelephone, nullptr, nullptr);
}

AddSocieteDialog::~AddSocieteDialog() = default;

FieldMap AddSocieteDialog::readRow(int id)
{
    return m_db->references().getSociete(id);
}

int AddSocieteDialog::insertRow(const FieldMap& data)
{
    return m_db->references().insertSociete(data);
}

bool AddSocieteDialog::updateRow(int id, const FieldMap& data)
{
    return m_db->references().updateSociete(id, data);
}
