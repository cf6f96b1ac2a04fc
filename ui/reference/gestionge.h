#pragma once

#include "referencelistdialog.h"

#include <QScopedPointer>

namespace Ui {
class GestionGE;
}

// List of the employer groups, visible or not (hidden ones in italic grey).
class GestionGE : public ReferenceListDialog
{
    Q_OBJECT

public:
    explicit GestionGE(QWidget* parent = nullptr);
    ~GestionGE() override;

protected:
    FieldMapList readRows() override;
    ReferenceEditDialog* createEditDialog() override;
    bool deleteRow(int id) override;

private:
    QScopedPointer<Ui::GestionGE> ui;
};
