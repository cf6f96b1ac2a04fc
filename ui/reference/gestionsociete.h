#pragma once

#include "referencelistdialog.h"

#include <QScopedPointer>

namespace Ui {
class GestionSociete;
}

// List of the active companies. A company that still has person entries is
// deactivated rather than deleted, after a confirmation.
class GestionSociete : public ReferenceListDialog
{
    Q_OBJECT

public:
    explicit GestionSociete(QWidget* parent = nullptr);
    ~GestionSociete() override;

protected:
    FieldMapList readRows() override;
    ReferenceEditDialog* createEditDialog() override;
    bool deleteRow(int id) override;
    bool confirmDelete() override;
    bool highlightsSelection() const override { return false; }

private:
    QScopedPointer<Ui::GestionSociete> ui;
};
