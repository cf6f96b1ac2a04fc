#pragma once

#include "referencelistdialog.h"

#include <QScopedPointer>

namespace Ui {
class GestionEcole;
}

// List of the schools and universities, visible or not (hidden ones in italic grey).
class GestionEcole : public ReferenceListDialog
{
    Q_OBJECT

public:
    explicit GestionEcole(QWidget* parent = nullptr);
    ~GestionEcole() override;

protected:
    FieldMapList readRows() override;
    ReferenceEditDialog* createEditDialog() override;
    bool deleteRow(int id) override;

private:
    QScopedPointer<Ui::GestionEcole> ui;
};
