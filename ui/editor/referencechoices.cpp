#include "referencechoices.h"

#include "addecoledialog.h"
#include "addgedialog.h"
#include "addinterimdialog.h"
#include "dialogsetup.h"
#include "gestionecole.h"
#include "gestionge.h"
#include "gestioninterim.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScopedPointer>
#include <QSignalBlocker>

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

ReferenceChoices::ReferenceChoices(const ReferenceWidgets& groupement, const ReferenceWidgets& interim,
                                   const QList<ReferenceWidgets>& ecoles, RegisterStore* db, QWidget* dialog)
    : QObject(dialog)
    , m_groupement(groupement)
    , m_interim(interim)
    , m_ecoles(ecoles)
    , m_db(db)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("referenceChoices"));
    for (Kind kind : {Kind::Groupement, Kind::Interim, Kind::Ecole}) {
        for (const ReferenceWidgets& widgets : widgetsOf(kind)) {
            connect(widgets.combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                    [this, kind, widgets](int index) { chosen(kind, widgets, index); });
            connect(widgets.manage, &QAbstractButton::clicked, this, [this, kind] { openManagement(kind); });
        }
    }
}

QList<ReferenceWidgets> ReferenceChoices::widgetsOf(Kind kind) const
{
    switch (kind) {
    case Kind::Groupement:
        return {m_groupement};
    case Kind::Interim:
        return {m_interim};
    case Kind::Ecole:
        break;
    }
    return m_ecoles;
}

FieldMapList ReferenceChoices::activeRows(Kind kind)
{
    switch (kind) {
    case Kind::Groupement:
        return m_db->references().getGroupEmployeurs(1);
    case Kind::Interim:
        return m_db->references().getInterims(1);
    case Kind::Ecole:
        break;
    }
    return m_db->references().getEcoles(1);
}

FieldMap ReferenceChoices::row(Kind kind, int id)
{
    switch (kind) {
    case Kind::Groupement:
        return m_db->references().getGroupEmployeur(id);
    case Kind::Interim:
        return m_db->references().getInterim(id);
    case Kind::Ecole:
        break;
    }
    return m_db->references().getEcole(id);
}

// The school lists are refilled together and given the same selection.
void ReferenceChoices::refresh(Kind kind, int id, Origin origin)
{
    const QList<ReferenceWidgets> lists = widgetsOf(kind);
    const int remembered = lists.first().combo->currentIndex();
    const FieldMapList rows = activeRows(kind);
    const int wanted = origin == Origin::Managed && rows.size() > 2 ? 0 : id;
    for (const ReferenceWidgets& list : lists) {
        QComboBox* combo = list.combo;
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItem(QStringLiteral("Choisissez"), choisissez);
        for (const FieldMap& r : rows)
            combo->addItem(r.value(QStringLiteral("nom")), r.value(QStringLiteral("id")).toInt());
        combo->addItem(QStringLiteral("Ajouter"), ajouter);

        const int found = wanted > 0 ? combo->findData(wanted) : -1;
        if (found >= 0) {
            combo->setCurrentIndex(found);
            list.details->setPlainText(detailsText(rows.at(found - 1)));
        } else if (rows.isEmpty()) {
            combo->setCurrentIndex(0);
            list.details->setPlainText(nonDefini);
        } else {
            combo->setCurrentIndex(remembered);
        }
    }
}

void ReferenceChoices::chosen(Kind kind, const ReferenceWidgets& widgets, int index)
{
    if (index < 0)
        return;
    const int id = widgets.combo->itemData(index).toInt();
    if (index == 0)
        widgets.details->setPlainText(nonDefini);
    else if (id == ajouter)
        openAdd(kind);
    else
        widgets.details->setPlainText(detailsText(row(kind, id)));
}

void ReferenceChoices::openAdd(Kind kind)
{
    QScopedPointer<ReferenceEditDialog> dialog;
    QString title;
    switch (kind) {
    case Kind::Groupement:
        dialog.reset(new AddGEDialog(m_dialog));
        title = QStringLiteral("Ajouter un groupement d'employeurs");
        break;
    case Kind::Interim:
        dialog.reset(new AddInterimDialog(m_dialog));
        title = QStringLiteral("Ajouter une agence d'intérim");
        break;
    case Kind::Ecole:
        dialog.reset(new AddEcoleDialog(m_dialog));
        title = QStringLiteral("Ajouter un établissement scolaire");
        break;
    }
    connect(dialog.data(), &ReferenceEditDialog::itemUpdated, this, [this, kind](int id) { refresh(kind, id); });
    prepareModalDialog(dialog.data(), title);
    dialog->exec();
}

void ReferenceChoices::openManagement(Kind kind)
{
    QScopedPointer<ReferenceListDialog> dialog;
    QString title;
    switch (kind) {
    case Kind::Groupement:
        dialog.reset(new GestionGE(m_dialog));
        title = QStringLiteral("Gestion des groupements d'employeurs");
        break;
    case Kind::Interim:
        dialog.reset(new GestionInterim(m_dialog));
        title = QStringLiteral("Gestion des agences d'intérim");
        break;
    case Kind::Ecole:
        dialog.reset(new GestionEcole(m_dialog));
        title = QStringLiteral("Gestion des établissements scolaires");
        break;
    }
    connect(dialog.data(), &ReferenceListDialog::listUpdated, this,
            [this, kind](int id) { refresh(kind, id, Origin::Managed); });
    prepareModalDialog(dialog.data(), title);
    dialog->exec();
}
