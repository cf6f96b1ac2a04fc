// Loading a stored entry into the form, and the locks of validated entries.

#include "adddialog.h"
#include "ui_adddialog.h"

#include "attachmentlist.h"
#include "textrules.h"

namespace {

// Text put in the company and school detail boxes when the stored description is empty.
const QString nonDefini = QStringLiteral("Non défini");

// A stored date is shown as a date; a stored text that is not one is shown
// as it is (marked invalid), so that saving never replaces it unseen.
void loadStoredDate(FrenchDateEdit* edit, const QString& value)
{
    const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
    // Only a date that survives the round trip through the edit's own shown text and parser is set
    // as a date; any other value goes in as typed text.
    if (parseFrenchDate(shownDate(date)).isValid())
        edit->setDate(date);
    else
        edit->setTypedText(value); // also a date no one can type here (before 1900...)
}

void selectText(QComboBox* combo, const QString& text)
{
    // Only an exact match is chosen; a value the list lacks leaves the current choice as it was,
    // with no error.
    const int index = combo->findText(text, Qt::MatchExactly);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// A stored value the list does not offer is kept: added, then chosen.
void selectOrKeep(QComboBox* combo, const QString& text)
{
    if (combo->findText(text, Qt::MatchExactly) < 0)
        combo->addItem(text);
    selectText(combo, text);
}

void selectData(QComboBox* combo, const QString& id)
{
    // The blocker keeps the combo from emitting its change signals while the stored company or
    // school is chosen.
    const QSignalBlocker blocker(combo);
    bool ok = false;
    const int value = id.toInt(&ok);
    // The id is matched against the item data as an int; an empty or non-numeric id gives -1 and
    // leaves the combo unchanged.
    const int index = ok ? combo->findData(value) : -1;
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace

void AddDialog::loadPersonne(const FieldMap& personne)
{
    m_personne = personne;
    showForm();
    ui->gPieceJointe->show();
    // The blank first choice of the service list is removed in edit mode; the test on count and
    // text keeps a second load from removing a real service.
    if (ui->comboBoxService->count() > 0 && ui->comboBoxService->itemText(0).isEmpty())
        ui->comboBoxService->removeItem(0);
    m_textRules->stopMirroringBirthName();
    ui->bInfosNext->setText(QStringLiteral("Modifier"));
    // A missing or non-numeric id gives 0; editedId returns this value and the attachment list
    // below uses it.
    m_editedId = personne.value(QStringLiteral("id")).toInt();

    loadTexts(personne);
    // Only the stored value "1" ticks a box; any other value, including an empty one, clears it.
    for (auto [box, key] : {std::pair{ui->chTempsPartiel, "temps_partiel"}, std::pair{ui->chCadre, "cadre"},
                            std::pair{ui->chRemunerationObligatoire, "stage_remuneration"}})
        box->setChecked(personne.value(QLatin1String(key)) == QLatin1String("1"));
    auto details = [&personne](const char* key) {
        const QString text = personne.value(QLatin1String(key));
        return text.isEmpty() ? nonDefini : text;
    };
    ui->tGroupementEmployeur->setPlainText(details("ge_societe_text"));
    ui->tInterim->setPlainText(details("interim_societe_text"));
    ui->tEtablissement->setPlainText(details("stage_ecole_text"));
    // Both school boxes get the same stored text, one on each of the gStage and gStage2 sections.
    ui->tEtablissement2->setPlainText(details("stage_ecole_text"));
    // Must follow the id set above, since the list loads the records of m_editedId.
    m_attachments->showFor(m_editedId);
    loadLists(personne);
    loadDates(personne);
    // The lock rules apply only when brouillon is exactly "0"; an entry with no brouillon value
    // stays fully editable.
    if (personne.value(QStringLiteral("brouillon")) == QLatin1String("0"))
        applyLockRules(personne);
}

void AddDialog::loadTexts(const FieldMap& p)
{
    auto v = [&p](const char* key) { return p.value(QLatin1String(key)); };
    ui->tEmploi->setText(v("poste"));
    ui->comboBoxService->setCurrentText(v("service"));
    ui->cQualification->setCurrentText(v("qualification"));
    ui->tNom->setText(v("nom"));
    ui->tPrenom->setText(v("prenom"));
    ui->tNomNaissance->setText(v("nom_naissance"));
    ui->tNumeroSS->setText(v("numero_ss"));
    ui->tNumeroOrdreDocument->setText(v("etr_num_doc"));
    ui->tNumeroConvention->setText(v("stage_num_conv"));
    ui->tMissionStage->setText(v("stage_mission"));
    ui->tLieu->setText(v("lieu"));
    ui->tNomTuteur->setText(v("stage_nom_tuteur"));
    // The tutor fields are duplicated, one copy on each of the two stage sections, and both get
    // the same stored value.
    ui->tNomTuteur2->setText(v("stage_nom_tuteur"));
    ui->tFonctionTuteur->setText(v("stage_fonction_tuteur"));
    ui->tFonctionTuteur2->setText(v("stage_fonction_tuteur"));
    ui->tCommentaire->setPlainText(v("commentaire"));
}

void AddDialog::loadLists(const FieldMap& p)
{
    selectText(ui->cType, p.value(QStringLiteral("type_contrat")));
    selectText(ui->cSexe, p.value(QStringLiteral("sexe")));
    selectText(ui->cNationalite, p.value(QStringLiteral("nationalite")));
    selectOrKeep(ui->cTypeDocument, p.value(QStringLiteral("etr_type_doc")));
    // Companies and schools are chosen by id held in the item data; their descriptions are filled
    // separately by loadPersonne.
    selectData(ui->cGroupementEmployeur, p.value(QStringLiteral("ge_societe_id")));
    selectData(ui->cInterim, p.value(QStringLiteral("interim_societe_id")));
    selectData(ui->cEtablissementScolaire, p.value(QStringLiteral("stage_ecole_id")));
    selectData(ui->cEtablissementScolaire2, p.value(QStringLiteral("stage_ecole_id")));
}

void AddDialog::loadDates(const FieldMap& p)
{
    auto v = [&p](const char* key) { return p.value(QLatin1String(key)); };
    // An entry stored without a start date shows none.
    if (!v("date_entree").isEmpty())
        loadStoredDate(ui->dDateDebut, v("date_entree"));
    else
        ui->dDateDebut->clear();
    if (!v("date_sortie").isEmpty()) {
        // A stored exit date also ticks chDateSortie; an empty one leaves the check box as it was.
        loadStoredDate(ui->dDateFin, v("date_sortie"));
        ui->chDateSortie->setChecked(true);
    }
    if (!v("date_naissance").isEmpty())
        loadStoredDate(ui->dDateNaissance, v("date_naissance"));
    if (!v("autorisation_debut").isEmpty()) {
        loadStoredDate(ui->dDateEmbauche, v("autorisation_debut"));
        // Unlike the exit and end-of-authorisation checks, this box is set both ways, so a
        // previous entry's state never carries over.
        ui->gDateAutorisation->setChecked(true);
    } else {
        ui->gDateAutorisation->setChecked(false);
    }
    if (!v("autorisation_fin").isEmpty()) {
        loadStoredDate(ui->dDateLicenciement, v("autorisation_fin"));
        ui->chDateLicenciement->setChecked(true);
    }
    for (auto [edit, key] :
         {std::pair{ui->dTravailleurEtrangerDebut, "etr_date_debut"},
          std::pair{ui->dTravailleurEtrangerFin, "etr_date_fin"}, std::pair{ui->dDateConvention, "stage_date_conv"},
          std::pair{ui->dStageDebut, "stage_date_debut"}, std::pair{ui->dFinPrevue, "date_fin_prevue"}}) {
        // These five dates have no check box; an empty stored value leaves the edit as it was.
        if (!v(key).isEmpty())
            loadStoredDate(edit, v(key));
    }
}

// A validated entry is part of the register: its contract type changes only
// through a new contract, the authorisation dates once set are frozen, and an
// entry that has left keeps only its comment and attachments editable until
// it is unlocked.
void AddDialog::applyLockRules(const FieldMap& p)
{
    ui->cType->setEnabled(false);
    // An exit date locks the whole entry; without one a new contract may be added, and the exit
    // check is cleared without emitting toggled.
    if (!p.value(QStringLiteral("date_sortie")).isEmpty()) {
        setFicheLocked(true);
    } else {
        ui->bNouveauContrat->setEnabled(true);
        const QSignalBlocker blocker(ui->chDateSortie);
        ui->chDateSortie->setChecked(false);
    }
    const bool debut = !p.value(QStringLiteral("autorisation_debut")).isEmpty();
    const bool fin = !p.value(QStringLiteral("autorisation_fin")).isEmpty();
    if (debut)
        ui->dDateEmbauche->setEnabled(false);
    if (fin)
        ui->dDateLicenciement->setEnabled(false);
    // With both authorisation dates the box is ticked and disabled, so it cannot be unticked.
    if (debut && fin) {
        ui->gDateAutorisation->setChecked(true);
        ui->gDateAutorisation->setEnabled(false);
    }
}

void AddDialog::setFicheLocked(bool locked)
{
    // The comment and the attachments are absent from this list, so they stay editable while the
    // entry is locked.
    const QList<QWidget*> fields{ui->dDateNaissance,
                                 ui->tNomNaissance,
                                 ui->dDateDebut,
                                 ui->gStage,
                                 ui->gStage2,
                                 ui->gTravailleurEtranger,
                                 ui->tNom,
                                 ui->tPrenom,
                                 ui->cNationalite,
                                 ui->cSexe,
                                 ui->gGroupementEmployeur,
                                 ui->gInterim,
                                 ui->gDateAutorisation,
                                 ui->gContrat,
                                 ui->tEmploi,
                                 ui->tLieu,
                                 ui->tNumeroSS,
                                 ui->comboBoxService,
                                 ui->chCadre,
                                 ui->chTempsPartiel};
    for (QWidget* field : fields)
        field->setEnabled(!locked);
    // pushButton is visible only while the entry is locked.
    ui->pushButton->setVisible(locked);
    if (locked) {
        const QSignalBlocker blocker(ui->chDateSortie);
        // The exit check is ticked without emitting toggled, and no new contract can be started on
        // a locked entry.
        ui->chDateSortie->setChecked(true);
        ui->bNouveauContrat->setEnabled(false);
    }
    // The exit date and its check box follow the lock in both directions, unlike bNouveauContrat,
    // which only the locking branch changes.
    ui->chDateSortie->setEnabled(!locked);
    ui->dDateFin->setEnabled(!locked);
}
