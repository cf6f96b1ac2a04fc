#pragma once

#include "registerstore.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

// Edit dialog of one row of a reference table (company, agency, employer
// group, school). The members build their own form and say which store calls
// read and write their table; loading, checking and saving live here.
class ReferenceEditDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads the row into the form; "OK" then updates that row.
    void loadItem(int id);
    int itemId() const { return m_id; }

signals:
    void itemUpdated(int id);

protected:
    explicit ReferenceEditDialog(QWidget* parent);

    // Called once the member's form is built. Companies have no comment and
    // no "Visible" box: they pass null for both.
    void attachForm(QLineEdit* nom, QPlainTextEdit* adresse, QLineEdit* telephone, QPlainTextEdit* commentaire,
                    QCheckBox* actif);

    virtual FieldMap readRow(int id) = 0;
    // The new id, or -1; whether the row was written. On failure the store's
    // lastError() says why.
    virtual int insertRow(const FieldMap& data) = 0;
    virtual bool updateRow(int id, const FieldMap& data) = 0;

    RegisterStore* m_db;

private slots:
    void on_bModifier_clicked();

private:
    int m_id = 0;
    QLineEdit* m_nom = nullptr;
    QPlainTextEdit* m_adresse = nullptr;
    QLineEdit* m_telephone = nullptr;
    QPlainTextEdit* m_commentaire = nullptr;
    QCheckBox* m_actif = nullptr;
};
