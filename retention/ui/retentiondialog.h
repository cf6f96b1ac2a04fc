#pragma once

#include "registerstore.h"

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class RetentionDialog;
}

// "Départs de plus de 5 ans": the entries of the current company whose exit
// is more than five years old, and "Anonymiser" to erase their personal data
// after a confirmation that names them.
class RetentionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RetentionDialog(QWidget* parent = nullptr);
    ~RetentionDialog() override;

    // Opens the dialog modally; true when entries were anonymised (the lists
    // shown elsewhere are then out of date).
    static bool run(QWidget* parent);
    bool anonymised() const { return m_anonymised; }

private slots:
    void on_bAnonymiser_clicked();
    void on_bFermer_clicked();

private:
    void fill();

    QScopedPointer<Ui::RetentionDialog> ui;
    RegisterStore* m_db;
    FieldMapList m_entries;
    bool m_anonymised = false;
};
