#pragma once

#include "referencelistdialog.h"

#include <QScopedPointer>

namespace Ui {
class GestionInterim;
}

// List of the temporary-work agencies, visible or not (hidden ones in italic grey).
class GestionInterim : public ReferenceListDialog
{
    Q_OBJECT

public:
    explicit GestionInterim(QWidget* parent = nullptr);
    ~GestionInterim() override;

protected:
    FieldMapList readRows() override;
    ReferenceEditDialog* createEditDialog() override;
    bool deleteRow(int id) override;

private:
    QScopedPointer<Ui::GestionInterim> ui;
};
