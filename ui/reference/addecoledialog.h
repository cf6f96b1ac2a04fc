#pragma once

#include "referenceeditdialog.h"

#include <QScopedPointer>

namespace Ui {
class AddEcoleDialog;
}

// Edit dialog of one row of the schools and universities.
class AddEcoleDialog : public ReferenceEditDialog
{
    Q_OBJECT

public:
    explicit AddEcoleDialog(QWidget* parent = nullptr);
    ~AddEcoleDialog() override;

protected:
    FieldMap readRow(int id) override;
    int insertRow(const FieldMap& data) override;
    bool updateRow(int id, const FieldMap& data) override;

private:
    QScopedPointer<Ui::AddEcoleDialog> ui;
};
