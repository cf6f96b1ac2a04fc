// The person form: construction, sections, date links and save.

#include "adddialog.h"
#include "ui_adddialog.h"

#include "attachmentlist.h"
#include "dialogsetup.h"
#include "nouveaucontrat.h"
#include "personsearchpage.h"
#include "referencechoices.h"
#include "textrules.h"
#include "userprompt.h"

#include <QCompleter>
#include <QMetaMethod>

namespace {

// The parent's slot of that name, whatever spelling of the field map type
// it was declared with; invalid when the parent has none.
QMetaMethod parentSlot(const QObject* parent, const char* name, int parameterCount)
{
    const QMetaObject* meta = parent->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal && method.name() == name
            && method.parameterCount() == parameterCount)
            return method;
    }
    return {};
}

// Calls the parent's slot; true unless it answered false.
bool callParent(QObject* parent, const QMetaMethod& slot, QGenericArgument first,
                QGenericArgument second = QGenericArgument())
{
    if (slot.returnType() != QMetaType::Bool)
        return slot.invoke(parent, Qt::DirectConnection, first, second);
    bool accepted = true;
    slot.invoke(parent, Qt::DirectConnection, Q_RETURN_ARG(bool, accepted), first, second);
    return accepted;
}

} // namespace

AddDialog::AddDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::AddDialog)
    , m_db(RegisterStore::getInstance())
{
    ui->setupUi(this);
    ui->dDateFin->setEnabled(false);
    ui->dDateLicenciement->setEnabled(false);
    connect(ui->chDateSortie, &QCheckBox::toggled, ui->dDateFin, &QWidget::setEnabled);
    ui->gPieceJointe->hide();
    m_attachments = new AttachmentList(
        {ui->listPieceJointe, ui->bAjouterPieceJointe, ui->bSupprimerPieceJointe, ui->bEnregistrerPieceJointe}, m_db,
        this);
    m_references
        = new ReferenceChoices({ui->cGroupementEmployeur, ui->tGroupementEmployeur, ui->bGroupementEmployeurGerer},
                               {ui->cInterim, ui->tInterim, ui->bInterimGerer},
                               {{ui->cEtablissementScolaire, ui->tEtablissement, ui->bEtablissementScolaireGerer},
                                {ui->cEtablissementScolaire2, ui->tEtablissement2, ui->bEtablissementScolaireGerer2}},
                               m_db, this);
    m_textRules = new TextRules({ui->tNom, ui->tNomNaissance, ui->tPrenom, ui->tEmploi, ui->tNomTuteur, ui->tNomTuteur2,
                                 ui->tNumeroOrdreDocument, ui->tNumeroConvention, ui->tNumeroSS, ui->lCleNir},
                                this);
    connect(m_textRules, &TextRules::requiredFieldEdited, this, &AddDialog::checkRequiredFields);
    m_searchPage = new PersonSearchPage(
        {ui->tSearchAdd, ui->listUserWidget, ui->bCopyOrEditPersonne, ui->pushButton_15, ui->pushButton_14}, m_db,
        this);
    connect(m_searchPage, &PersonSearchPage::editRequested, this, &AddDialog::loadPersonne);
    connect(m_searchPage, &PersonSearchPage::copyRequested, this, &AddDialog::copyPersonne);
    connect(m_searchPage, &PersonSearchPage::newRequested, this, &AddDialog::startNew);

    fillLists();
    // Nothing is preset: the contract type, the sex and every date stay empty
    // until chosen or typed, so that no value nobody gave reaches the
    // register. The save asks for the start and birth dates, the validation
    // for the type and the sex.
    // "Débloquer cette fiche" is for a validated entry that has left.
    ui->pushButton->hide();

    for (auto kind :
         {ReferenceChoices::Kind::Groupement, ReferenceChoices::Kind::Interim, ReferenceChoices::Kind::Ecole})
        m_references->refresh(kind, 0);

    ui->tSearchAdd->setFocus();
    connectToParent(parent);

    auto* completer = new QCompleter(m_db->persons().getPostes(), this);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    completer->setWrapAround(true);
    ui->tEmploi->setCompleter(completer);

    ui->comboBoxService->addItem(QString());
    ui->comboBoxService->addItems(m_db->persons().getServices());
    // D1221-23 5°: free text, with the usual categories as suggestions.
    ui->cQualification->addItems({QString(), QStringLiteral("Ouvrier"), QStringLiteral("Employé"),
                                  QStringLiteral("Technicien"), QStringLiteral("Agent de maîtrise"),
                                  QStringLiteral("Cadre")});
    ui->stackedWidget->setCurrentWidget(ui->page);
}

AddDialog::~AddDialog() = default;

// The two signals reach the parent's slots of the same names, when it has them
// (the permit alert dialog only takes updates). A slot that answers false has
// refused the entry and told the user why: the form then stays open.
void AddDialog::connectToParent(QWidget* parent)
{
    if (!parent)
        return;
    const QMetaMethod insert = parentSlot(parent, "insertPersonneIntoDb", 1);
    if (insert.isValid()) {
        connect(this, &AddDialog::insertPersonneIntoDb, parent, [this, parent, insert](const FieldMap& data) {
            m_saveRefused = !callParent(parent, insert, QGenericArgument("FieldMap", &data));
        });
    }
    const QMetaMethod update = parentSlot(parent, "updatePersonneIntoDb", 2);
    if (update.isValid()) {
        connect(this, &AddDialog::updatePersonneIntoDb, parent, [this, parent, update](int id, const FieldMap& data) {
            m_saveRefused = !callParent(parent, update, Q_ARG(int, id), QGenericArgument("FieldMap", &data));
        });
    }
}

void AddDialog::fillLists()
{
    // An empty first type is current: the user chooses one.
    ui->cType->addItem(QString());
    ui->cType->addItems(m_db->persons().getTypesContrat());
    showSections();
    for (const FieldMap& nationalite : qAsConst(m_db->references().nationalites()))
        ui->cNationalite->addItem(nationalite.value(QStringLiteral("label")));
    on_cNationalite_currentIndexChanged(ui->cNationalite->currentText());
}

void AddDialog::showSections()
{
    const AddDialogSections shown = sectionsForType(ui->cType->currentText());
    ui->gDateAutorisation->setVisible(shown.autorisation);
    ui->gStage->setVisible(shown.stage);
    ui->gStage2->setVisible(shown.stage2);
    ui->gGroupementEmployeur->setVisible(shown.groupement);
    ui->gInterim->setVisible(shown.interim);
}

void AddDialog::on_cType_currentTextChanged(const QString&)
{
    showSections();
}

void AddDialog::on_cNationalite_currentIndexChanged(const QString& text)
{
    ui->gTravailleurEtranger->setVisible(foreignWorkerBoxShown(text, m_db->references().nationalitesUE()));
}

void AddDialog::on_chDateLicenciement_toggled(bool checked)
{
    ui->dDateLicenciement->setEnabled(checked);
}

void AddDialog::checkRequiredFields()
{
    ui->bInfosNext->setEnabled(!ui->tEmploi->text().isEmpty() && !ui->tNom->text().isEmpty()
                               && !ui->tPrenom->text().isEmpty());
}

PersonForm AddDialog::readForm() const
{
    auto choice = [](const QComboBox* combo, const QPlainTextEdit* details) {
        // No current entry gives an invalid item data, sent as the empty text.
        const QVariant data = combo->currentData();
        return ReferenceChoice{data.isValid() ? data.toString() : QString(), details->toPlainText()};
    };
    PersonForm f;
    f.typeContrat = ui->cType->currentText();
    f.poste = ui->tEmploi->text();
    f.service = ui->comboBoxService->currentText();
    f.qualification = ui->cQualification->currentText();
    f.tempsPartiel = ui->chTempsPartiel->isChecked();
    f.cadre = ui->chCadre->isChecked();
    f.dateDebut = ui->dDateDebut->typedDate();
    f.dateSortieChecked = ui->chDateSortie->isChecked();
    f.dateFin = ui->dDateFin->typedDate();
    f.nom = ui->tNom->text();
    f.prenom = ui->tPrenom->text();
    f.nomNaissance = ui->tNomNaissance->text();
    f.dateNaissance = ui->dDateNaissance->typedDate();
    f.sexe = ui->cSexe->currentText();
    f.nationalite = ui->cNationalite->currentText();
    f.numeroSS = ui->tNumeroSS->text();
    f.autorisationChecked = ui->gDateAutorisation->isChecked();
    f.dateEmbauche = ui->dDateEmbauche->typedDate();
    f.licenciementChecked = ui->chDateLicenciement->isChecked();
    f.dateLicenciement = ui->dDateLicenciement->typedDate();
    // Hidden by the rules, not merely off screen.
    f.foreignWorkerShown = !ui->gTravailleurEtranger->isHidden();
    f.etrTypeDoc = ui->cTypeDocument->currentText();
    f.etrNumDoc = ui->tNumeroOrdreDocument->text();
    f.etrDateDebut = ui->dTravailleurEtrangerDebut->typedDate();
    f.etrDateFin = ui->dTravailleurEtrangerFin->typedDate();
    f.sections = sectionsForType(f.typeContrat);
    f.groupement = choice(ui->cGroupementEmployeur, ui->tGroupementEmployeur);
    f.interim = choice(ui->cInterim, ui->tInterim);
    f.ecole = choice(ui->cEtablissementScolaire, ui->tEtablissement);
    f.ecole2 = choice(ui->cEtablissementScolaire2, ui->tEtablissement2);
    f.dateConvention = ui->dDateConvention->typedDate();
    f.stageDebut = ui->dStageDebut->typedDate();
    f.finPrevue = ui->dFinPrevue->typedDate();
    f.numeroConvention = ui->tNumeroConvention->text();
    f.nomTuteur = ui->tNomTuteur->text();
    f.fonctionTuteur = ui->tFonctionTuteur->text();
    f.mission = ui->tMissionStage->text();
    f.remuneration = ui->chRemunerationObligatoire->isChecked();
    f.nomTuteur2 = ui->tNomTuteur2->text();
    f.fonctionTuteur2 = ui->tFonctionTuteur2->text();
    f.lieu = ui->tLieu->text();
    f.commentaire = ui->tCommentaire->toPlainText();
    f.locked = !ui->dDateNaissance->isEnabled();
    return f;
}

void AddDialog::on_bInfosNext_clicked()
{
    const PersonForm form = readForm();
    const QString refusal = saveRefusal(form);
    if (!refusal.isEmpty()) {
        UserPrompt::error(this, refusal);
        return;
    }
    const FieldMap map = personMapFromForm(form);
    m_saveRefused = false;
    if (m_editedId > 0)
        emit updatePersonneIntoDb(m_editedId, map);
    else
        emit insertPersonneIntoDb(map);
    // Nothing typed is lost when the entry could not be stored.
    if (!m_saveRefused)
        close();
}

void AddDialog::on_bInfosAnnuler_clicked()
{
    close();
}

// "Débloquer cette fiche".
void AddDialog::on_pushButton_clicked()
{
    setFicheLocked(false);
}

// ---------------------------------------------------------------------------
// From the search page, and the new contract of a validated entry

// The identity of a known person starts a new entry of the current company;
// the contract and everything else keep the values of a new entry.
void AddDialog::copyPersonne(const FieldMap& p)
{
    auto v = [&p](const char* key) { return p.value(QLatin1String(key)); };
    m_editedId = 0;
    ui->tNom->setText(v("nom"));
    ui->tPrenom->setText(v("prenom"));
    ui->tEmploi->setText(v("poste"));
    ui->tNomNaissance->setText(v("nom_naissance"));
    ui->tNumeroSS->setText(v("numero_ss"));
    for (auto [edit, key] :
         {std::pair{ui->dDateNaissance, "date_naissance"}, std::pair{ui->dTravailleurEtrangerDebut, "etr_date_debut"},
          std::pair{ui->dTravailleurEtrangerFin, "etr_date_fin"}}) {
        if (!v(key).isEmpty())
            edit->setDate(QDate::fromString(v(key), QStringLiteral("yyyy-MM-dd")));
    }
    for (auto [combo, key] : {std::pair{ui->cSexe, "sexe"}, std::pair{ui->cNationalite, "nationalite"},
                              std::pair{ui->cTypeDocument, "etr_type_doc"}}) {
        const int index = combo->findText(v(key), Qt::MatchExactly);
        if (index >= 0)
            combo->setCurrentIndex(index);
    }
    ui->tNumeroOrdreDocument->setText(v("etr_num_doc"));
    showForm();
}

// "Nouveau": the typed name starts an empty new entry.
void AddDialog::startNew(const QString& typedName)
{
    ui->tNom->setText(typedName);
    showForm();
}

void AddDialog::showForm()
{
    ui->stackedWidget->setCurrentWidget(ui->page_2);
}

void AddDialog::on_bNouveauContrat_clicked()
{
    NouveauContrat dialog(this);
    prepareModalDialog(&dialog, QStringLiteral("Nouveau contrat"));
    dialog.setTypeContrat(ui->cType->currentText());
    dialog.exec();
}

// A new contract of another type changes the type and the start date; the
// DPAE date stays as it was. The same type changes nothing.
void AddDialog::changeContrat(QString typeContrat, QDate date)
{
    if (typeContrat == ui->cType->currentText())
        return;
    const int index = ui->cType->findText(typeContrat, Qt::MatchExactly);
    if (index >= 0)
        ui->cType->setCurrentIndex(index);
    ui->dDateDebut->setDate(date);
}
