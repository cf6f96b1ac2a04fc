#pragma once

#include "personform.h"
#include "registerstore.h"

#include <QDate>
#include <QDialog>
#include <QMap>
#include <QScopedPointer>
#include <QString>

class AttachmentList;
class PersonSearchPage;
class ReferenceChoices;
class TextRules;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace Ui {
class AddDialog;
}

// The one dialog in which a person entry is created, copied or changed. It
// never writes the entry itself: its save hands the field map to its parent
// through insertPersonneIntoDb (new entry) or updatePersonneIntoDb (stored
// entry). A new editor opens on its search page; loadPersonne opens the form
// of a stored entry.
class AddDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddDialog(QWidget* parent = nullptr);
    ~AddDialog() override;

    // Edit mode for a stored entry, read by the caller with getPersonne.
    void loadPersonne(const FieldMap& personne);
    int editedId() const { return m_editedId; }

signals:
    void insertPersonneIntoDb(QMap<QString, QString> data);
    void updatePersonneIntoDb(int id, QMap<QString, QString> data);

public slots:
    // From the new contract dialog.
    void changeContrat(QString typeContrat, QDate date);

private slots:
    void on_cType_currentTextChanged(const QString& text);
    void on_cNationalite_currentIndexChanged(const QString& text);
    void on_chDateLicenciement_toggled(bool checked);
    void on_bInfosNext_clicked();
    void on_bInfosAnnuler_clicked();
    void on_pushButton_clicked();

    // New contract.
    void on_bNouveauContrat_clicked();

private:
    void connectToParent(QWidget* parent);
    void fillLists();
    void copyPersonne(const FieldMap& person);
    void startNew(const QString& typedName);
    void showForm();
    void showSections();
    void checkRequiredFields();
    PersonForm readForm() const;

    // Loading and locks.
    void loadTexts(const FieldMap& p);
    void loadLists(const FieldMap& p);
    void loadDates(const FieldMap& p);
    void applyLockRules(const FieldMap& p);
    void setFicheLocked(bool locked);

    QScopedPointer<Ui::AddDialog> ui;
    RegisterStore* m_db;
    int m_editedId = 0;
    FieldMap m_personne;
    bool m_saveRefused = false; // the parent could not store the last save
    AttachmentList* m_attachments = nullptr;
    ReferenceChoices* m_references = nullptr;
    TextRules* m_textRules = nullptr;
    PersonSearchPage* m_searchPage = nullptr;
};
