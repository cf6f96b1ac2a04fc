#pragma once

#include "mydatabase.h"
#include "personform.h"

#include <QDate>
#include <QDialog>
#include <QMap>
#include <QScopedPointer>
#include <QString>

class QComboBox;
class QLineEdit;
class QListWidgetItem;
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
    void refreshListGE(int id);
    void refreshListInterim(int id);
    void refreshListEcole(int id);
    void changeContrat(QString typeContrat, QDate date);
    void searchPersonne(QString name);

private slots:
    // Form (adddialog.cpp, textrules.cpp).
    void on_cType_currentTextChanged(const QString& text);
    void on_cNationalite_currentIndexChanged(const QString& text);
    void on_chDateLicenciement_toggled(bool checked);
    void on_dDateDebut_dateChanged(const QDate& date);
    void on_tEmploi_textChanged(const QString& text);
    void on_tNom_textChanged(const QString& text);
    void on_tNom_editingFinished();
    void on_tPrenom_textChanged(const QString& text);
    void on_tNomNaissance_textChanged(const QString& text);
    void on_tNumeroOrdreDocument_textChanged(const QString& text);
    void on_tNumeroConvention_textChanged(const QString& text);
    void on_tNomTuteur_textChanged(const QString& text);
    void on_tNomTuteur2_textChanged(const QString& text);
    void on_tNumeroSS_textChanged(const QString& text);
    void on_bInfosNext_clicked();
    void on_bInfosAnnuler_clicked();
    void on_pushButton_clicked();

    // Reference lists (referencelists.cpp).
    void on_cGroupementEmployeur_currentIndexChanged(int index);
    void on_cInterim_currentIndexChanged(int index);
    void on_cEtablissementScolaire_currentIndexChanged(int index);
    void on_cEtablissementScolaire2_currentIndexChanged(int index);
    void on_bGroupementEmployeurGerer_clicked();
    void on_bInterimGerer_clicked();
    void on_bEtablissementScolaireGerer_clicked();
    void on_bEtablissementScolaireGerer2_clicked();
    void onbGroupementEmployeurAjouter_return(int id);
    void onbGroupementEmployeurGerer_return(int id);
    void onbInterimAjouter_return(int id);
    void onbInterimGerer_return(int id);
    void onbEtablissementScolaireAjouter_return(int id);
    void onbEtablissementScolaireGerer_return(int id);

    // Search page, copy and new contract (searchpage.cpp).
    void on_tSearchAdd_textChanged(const QString& text);
    void on_listUserWidget_itemSelectionChanged();
    void on_bCopyOrEditPersonne_clicked();
    void on_pushButton_15_clicked();
    void on_pushButton_14_clicked();
    void on_bNouveauContrat_clicked();

    // Attachments (attachmentlist.cpp).
    void on_bAjouterPieceJointe_clicked();
    void on_bSupprimerPieceJointe_clicked();
    void on_bEnregistrerPieceJointe_clicked();
    void on_listPieceJointe_itemClicked(QListWidgetItem* item);
    void on_listPieceJointe_itemChanged(QListWidgetItem* item);
    void on_listPieceJointe_itemDoubleClicked(QListWidgetItem* item);

private:
    enum class Reference { Groupement, Interim, Ecole };

    void connectToParent(QWidget* parent);
    void fillLists();
    void showSections();
    void checkRequiredFields();
    PersonForm readForm() const;

    // Text rules.
    static void rewriteCase(QLineEdit* edit, bool upper);

    // Loading and locks.
    void loadTexts(const FieldMap& p);
    void loadLists(const FieldMap& p);
    void loadDates(const FieldMap& p);
    void applyLockRules(const FieldMap& p);
    void setFicheLocked(bool locked);

    // Reference lists.
    FieldMapList activeRows(Reference kind);
    FieldMap row(Reference kind, int id);
    void refreshReferences(Reference kind, const QList<QComboBox*>& combos, const QList<QPlainTextEdit*>& details,
                           int id);
    void referenceChosen(Reference kind, QComboBox* combo, QPlainTextEdit* details, int index);
    void openAddReference(Reference kind);
    void openManageReferences(Reference kind);

    // Search page.
    void fillSearchRow(int row, const FieldMap& person);
    void copyPersonne(const FieldMap& person);
    void showForm();

    // Attachments.
    void refreshPiecesJointes();
    void reportError(const QString& reason);
    FieldMap selectedAttachment(); // empty, with an "Erreur", when its name is not valid

    QScopedPointer<Ui::AddDialog> ui;
    myDatabase* m_db;
    int m_editedId = 0;
    FieldMap m_personne;
    bool mirrorNomNaissance = true;
    bool fromManageDialog = false;
    bool m_saveRefused = false; // the parent could not store the last save
    QString m_selectedAttachmentId;
};
