// The reference lists of the form: employer groups, temporary-work agencies
// and schools, each with "Choisissez", its active rows and "Ajouter", its
// details text and its "Gérer" button.

#include "adddialog.h"
#include "ui_adddialog.h"

#include "addecoledialog.h"
#include "addgedialog.h"
#include "addinterimdialog.h"
#include "dialogsetup.h"
#include "gestionecole.h"
#include "gestionge.h"
#include "gestioninterim.h"

namespace {

const QString nonDefini = QStringLiteral("Non défini");
constexpr int choisissez = -1;
constexpr int ajouter = -2;

QString detailsText(const FieldMap& row)
{
    return row.value(QStringLiteral("nom")) + QLatin1Char('\n') + row.value(QStringLiteral("adresse"))
        + QLatin1Char('\n') + row.value(QStringLiteral("telephone"));
}

} // namespace

FieldMapList AddDialog::activeRows(Reference kind)
{
    switch (kind) {
    case Reference::Groupement:
        return m_db->getGroupEmployeurs(1);
    case Reference::Interim:
        return m_db->getInterims(1);
    case Reference::Ecole:
        break;
    }
    return m_db->getEcoles(1);
}

FieldMap AddDialog::row(Reference kind, int id)
{
    switch (kind) {
    case Reference::Groupement:
        return m_db->getGroupEmployeur(id);
    case Reference::Interim:
        return m_db->getInterim(id);
    case Reference::Ecole:
        break;
    }
    return m_db->getEcole(id);
}

void AddDialog::refreshListGE(int id)
{
    refreshReferences(Reference::Groupement, {ui->cGroupementEmployeur}, {ui->tGroupementEmployeur}, id);
}

void AddDialog::refreshListInterim(int id)
{
    refreshReferences(Reference::Interim, {ui->cInterim}, {ui->tInterim}, id);
}

void AddDialog::refreshListEcole(int id)
{
    refreshReferences(Reference::Ecole, {ui->cEtablissementScolaire, ui->cEtablissementScolaire2},
                      {ui->tEtablissement, ui->tEtablissement2}, id);
}

// The school lists are refilled together and given the same selection.
void AddDialog::refreshReferences(Reference kind, const QList<QComboBox*>& combos,
                                  const QList<QPlainTextEdit*>& details, int id)
{
    const int remembered = combos.first()->currentIndex();
    const FieldMapList rows = activeRows(kind);
    // Back from the management list, its choice is kept only while the list
    // is short.
    const int wanted = fromManageDialog && rows.size() > 2 ? 0 : id;
    for (int i = 0; i < combos.size(); ++i) {
        QComboBox* combo = combos.at(i);
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItem(QStringLiteral("Choisissez"), choisissez);
        for (const FieldMap& r : rows)
            combo->addItem(r.value(QStringLiteral("nom")), r.value(QStringLiteral("id")).toInt());
        combo->addItem(QStringLiteral("Ajouter"), ajouter);

        const int found = wanted > 0 ? combo->findData(wanted) : -1;
        if (found >= 0) {
            combo->setCurrentIndex(found);
            details.at(i)->setPlainText(detailsText(rows.at(found - 1)));
        } else if (rows.isEmpty()) {
            combo->setCurrentIndex(0);
            details.at(i)->setPlainText(nonDefini);
        } else {
            combo->setCurrentIndex(remembered);
        }
    }
    fromManageDialog = false;
}

void AddDialog::referenceChosen(Reference kind, QComboBox* combo, QPlainTextEdit* details, int index)
{
    if (index < 0)
        return;
    const int id = combo->itemData(index).toInt();
    if (index == 0)
        details->setPlainText(nonDefini);
    else if (id == ajouter)
        openAddReference(kind);
    else
        details->setPlainText(detailsText(row(kind, id)));
}

void AddDialog::openAddReference(Reference kind)
{
    QScopedPointer<ReferenceEditDialog> dialog;
    QString title;
    switch (kind) {
    case Reference::Groupement:
        dialog.reset(new AddGEDialog(this));
        title = QStringLiteral("Ajouter un groupement d'employeurs");
        connect(dialog.data(), &ReferenceEditDialog::itemUpdated, this,
                &AddDialog::onbGroupementEmployeurAjouter_return);
        break;
    case Reference::Interim:
        dialog.reset(new AddInterimDialog(this));
        title = QStringLiteral("Ajouter une agence d'intérim");
        connect(dialog.data(), &ReferenceEditDialog::itemUpdated, this, &AddDialog::onbInterimAjouter_return);
        break;
    case Reference::Ecole:
        dialog.reset(new AddEcoleDialog(this));
        title = QStringLiteral("Ajouter un établissement scolaire");
        connect(dialog.data(), &ReferenceEditDialog::itemUpdated, this,
                &AddDialog::onbEtablissementScolaireAjouter_return);
        break;
    }
    prepareModalDialog(dialog.data(), title);
    dialog->exec();
}

void AddDialog::openManageReferences(Reference kind)
{
    QScopedPointer<ReferenceListDialog> dialog;
    QString title;
    switch (kind) {
    case Reference::Groupement:
        dialog.reset(new GestionGE(this));
        title = QStringLiteral("Gestion des groupements d'employeurs");
        connect(dialog.data(), &ReferenceListDialog::listUpdated, this, &AddDialog::onbGroupementEmployeurGerer_return);
        break;
    case Reference::Interim:
        dialog.reset(new GestionInterim(this));
        title = QStringLiteral("Gestion des agences d'intérim");
        connect(dialog.data(), &ReferenceListDialog::listUpdated, this, &AddDialog::onbInterimGerer_return);
        break;
    case Reference::Ecole:
        dialog.reset(new GestionEcole(this));
        title = QStringLiteral("Gestion des établissements scolaires");
        connect(dialog.data(), &ReferenceListDialog::listUpdated, this,
                &AddDialog::onbEtablissementScolaireGerer_return);
        break;
    }
    prepareModalDialog(dialog.data(), title);
    dialog->exec();
}

void AddDialog::on_cGroupementEmployeur_currentIndexChanged(int index)
{
    referenceChosen(Reference::Groupement, ui->cGroupementEmployeur, ui->tGroupementEmployeur, index);
}

void AddDialog::on_cInterim_currentIndexChanged(int index)
{
    referenceChosen(Reference::Interim, ui->cInterim, ui->tInterim, index);
}

void AddDialog::on_cEtablissementScolaire_currentIndexChanged(int index)
{
    referenceChosen(Reference::Ecole, ui->cEtablissementScolaire, ui->tEtablissement, index);
}

void AddDialog::on_cEtablissementScolaire2_currentIndexChanged(int index)
{
    referenceChosen(Reference::Ecole, ui->cEtablissementScolaire2, ui->tEtablissement2, index);
}

void AddDialog::on_bGroupementEmployeurGerer_clicked()
{
    openManageReferences(Reference::Groupement);
}

void AddDialog::on_bInterimGerer_clicked()
{
    openManageReferences(Reference::Interim);
}

void AddDialog::on_bEtablissementScolaireGerer_clicked()
{
    openManageReferences(Reference::Ecole);
}

void AddDialog::on_bEtablissementScolaireGerer2_clicked()
{
    openManageReferences(Reference::Ecole);
}

void AddDialog::onbGroupementEmployeurAjouter_return(int id)
{
    refreshListGE(id);
}

void AddDialog::onbInterimAjouter_return(int id)
{
    refreshListInterim(id);
}

void AddDialog::onbEtablissementScolaireAjouter_return(int id)
{
    refreshListEcole(id);
}

void AddDialog::onbGroupementEmployeurGerer_return(int id)
{
    fromManageDialog = true;
    refreshListGE(id);
}

void AddDialog::onbInterimGerer_return(int id)
{
    fromManageDialog = true;
    refreshListInterim(id);
}

void AddDialog::onbEtablissementScolaireGerer_return(int id)
{
    fromManageDialog = true;
    refreshListEcole(id);
}
