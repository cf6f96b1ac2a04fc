/*
 * Declares the employer-group edit dialog, which owns its generated form through a scoped pointer
 * and supplies only its table's read and write calls to ReferenceEditDialog.
 */
#pragma once

#include "referenceeditdialog.h"

#include <QScopedPointer>

namespace Ui {
class AddGEDialog;
}

// Edit dialog of one row of the employer groups.
class AddGEDialog : public ReferenceEditDialog
{
    Q_OBJECT

public:
    explicit AddGEDialog(QWidget* parent = nullptr);
    ~AddGEDialog() override;

protected:
    FieldMap readRow(int id) override;
    int insertRow(const FieldMap& data) override;
    bool updateRow(int id, const FieldMap& data) override;

private:
    QScopedPointer<Ui::AddGEDialog> ui;
};
