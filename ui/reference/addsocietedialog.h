/*
 * Declares the company edit dialog, which owns its generated form through a scoped pointer and
 * supplies only its table's read and write calls to ReferenceEditDialog.
 */
#pragma once

#include "referenceeditdialog.h"

#include <QScopedPointer>

namespace Ui {
class AddSocieteDialog;
}

// Edit dialog of one company: name, address and telephone.
class AddSocieteDialog : public ReferenceEditDialog
{
    Q_OBJECT

public:
    explicit AddSocieteDialog(QWidget* parent = nullptr);
    ~AddSocieteDialog() override;

protected:
    FieldMap readRow(int id) override;
    int insertRow(const FieldMap& data) override;
    bool updateRow(int id, const FieldMap& data) override;

private:
    QScopedPointer<Ui::AddSocieteDialog> ui;
};
