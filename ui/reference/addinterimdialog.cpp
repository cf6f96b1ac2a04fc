/*
 * Connects the temporary-work agency form to the shared edit logic: the constructor hands the
 * generated widgets to the base class, and the overrides send reads, inserts and updates to the
 * store's agency calls.
 */
#include "addinterimdialog.h"
#include "ui_addinterimdialog.h"

AddInterimDialog::AddInterimDialog(QWidget* parent)
    : ReferenceEditDialog(parent)
    , ui(new Ui::AddInterimDialog)
{
    ui->setupUi(this);
    attachForm(ui->tNom, ui->tAdresse, ui->tTelephone, ui->tCommentaire, ui->chActif);
}

AddInterimDialog::~AddInterimDialog() = default;

FieldMap AddInterimDialog::readRow(int id)
{
    return m_db->references().getInterim(id);
}

int AddInterimDialog::insertRow(const FieldMap& data)
{
    return m_db->references().insertInterim(data);
}

bool AddInterimDialog::updateRow(int id, const FieldMap& data)
{
    return m_db->references().updateInterim(id, data);
}
