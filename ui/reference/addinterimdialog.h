/*
 * Declares the agency edit dialog, which owns its generated form through a scoped pointer and
 * supplies only its table's read and write calls to ReferenceEditDialog.
 */
#pragma once

#include "referenceeditdialog.h"

#include <QScopedPointer>

namespace Ui {
class AddInterimDialog;
}

// Edit dialog of one row of the temporary-work agencies.
class AddInterimDialog : public ReferenceEditDialog
{
    Q_OBJECT

public:
    explicit AddInterimDialog(QWidget* parent = nullptr);
    ~AddInterimDialog() override;

protected:
    FieldMap readRow(int id) override;
    int insertRow(const FieldMap& data) override;
    bool updateRow(int id, const FieldMap& data) override;

private:
    QScopedPointer<Ui::AddInterimDialog> ui;
};
