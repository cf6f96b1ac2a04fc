#include "personlists.h"
#include "attachmentfolder.h"
#include "filterpage.h"
#include "mytableview.h"
#include "personlistmodel.h"
#include "personqueries.h"
#include "personsortproxy.h"
#include "registerlistspage.h"
#include "userprompt.h"
#include "validationquestion.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScopedPointer>

namespace {

// The status cell, the register number and the three name columns of the
// registered list stay in view when it scrolls sideways; the row buttons and
// the names of the pending list.
constexpr int registeredFrozenColumns = 5;
constexpr int pendingFrozenColumns = 4;

const QString confirmationTitle = QStringLiteral("Confirmation");

} // namespace

PersonLists::PersonLists(FilterPage* filters, RegisterListsPage* lists, QWidget* window)
    : QObject(window)
    , m_filters(filters)
    , m_lists(lists)
    , m_window(window)
    , db(RegisterStore::getInstance())
    , m_registered(new PersonListModel(PersonListModel::Kind::Registered, this))
    , m_pending(new PersonListModel(PersonListModel::Kind::Pending, this))
    , m_registeredOrder(new PersonSortProxy(this))
    , m_pendingOrder(new PersonSortProxy(this))
{
    setObjectName(QStringLiteral("personLists"));
    setUpLists();
    connect(filters, &FilterPage::filtersChanged, this, &PersonLists::applyFilters);
}

// ---------------------------------------------------------------------------
// Lists

void PersonLists::setUpLists()
{
    m_registeredOrder->setSourceModel(m_registered);
    m_pendingOrder->setSourceModel(m_pending);
    MyTableView* registered = m_lists->registeredView();
    registered->setModel(m_registeredOrder);
    // The register number is shown next to the status cell.
    registered->horizontalHeader()->moveSection(PersonListModel::Numero, 1);
    registered->setFrozenColumnCount(registeredFrozenColumns);
    // The selection follows its person through a sort; "Modifier" then opens it.
    connect(m_registeredOrder, &QAbstractItemModel::layoutChanged, this, [this] {
        const QModelIndexList selected = m_lists->registeredView()->selectionModel()->selectedRows();
        if (!selected.isEmpty())
            m_selectedRow = selected.first().row();
    });
    connect(registered, &MyTableView::cellClicked, this, [this](int row) {
        m_selectedRow = row;
        emit registeredRowClicked();
    });
    connect(registered, &MyTableView::cellDoubleClicked, this, [this](int row) {
        m_selectedRow = row;
        emit openRequested(registeredPersonId(row));
    });
    MyTableView* pending = m_lists->pendingView();
    connect(pending, &MyTableView::cellDoubleClicked, this,
            [this](int row) { emit openRequested(pendingPersonId(row)); });
    pending->setModel(m_pendingOrder);
    pending->setFrozenColumnCount(pendingFrozenColumns);
    // The qualification follows the job, as on the printed register.
    for (MyTableView* list : {registered, pending}) {
        QHeaderView* header = list->horizontalHeader();
        header->moveSection(header->visualIndex(PersonListModel::Qualification),
                            header->visualIndex(PersonListModel::Poste) + 1);
    }
    pending->setCellWidgetMaker(PersonListModel::Status, [this](const QModelIndex& index) {
        return pendingRowButtons(index.data(PersonListModel::idRole).toInt());
    });
    // Headers readable before the lists are first filled.
    for (MyTableView* list : {registered, pending})
        list->sizeColumnsFromSample();
    pending->setColumnWidth(PersonListModel::Status, pendingButtonsWidth());
}

void PersonLists::refreshPersonList(int listKind)
{
    const QStringList& columns = PersonListModel::storeColumns();
    if (listKind == Pending) {
        PersonRows drafts = db->persons().getPersonRowsByBrouillon(1, columns, &m_shownWhole[1]);
        if (drafts.isEmpty()) {
            m_lists->setShown(RegisterListsPage::Registered);
            emit registeredListShown();
        }
        emit pendingCounted(drafts.size());
        m_mayValidate = db->accounts().mayDo(Roles::Act::Validate);
        m_mayDelete = db->accounts().mayDo(Roles::Act::DeleteDraft);
        m_pending->setRows(std::move(drafts));
        m_lists->pendingView()->sizeColumnsFromSample();
        m_lists->pendingView()->setColumnWidth(PersonListModel::Status, pendingButtonsWidth());
        emit listRebuilt(Pending);
        return;
    }

    PersonRows rows = m_filterUsed
        ? PersonQueries(db).registeredRows(m_filter, columns, History::Attached, &m_shownWhole[0])
        : db->persons().getPersonRowsByBrouillon(0, columns, &m_shownWhole[0]);
    // The home's headcount is the register's, not the filtered list's.
    m_registered->setRows(std::move(rows));
    m_lists->registeredView()->sizeColumnsFromSample();
    emit listRebuilt(Registered);
}

FieldMapList PersonLists::shownRows(int listKind) const
{
    const PersonSortProxy* order = listKind == Pending ? m_pendingOrder : m_registeredOrder;
    const PersonRows& rows = (listKind == Pending ? m_pending : m_registered)->rows();
    FieldMapList maps;
    maps.reserve(order->rowCount());
    for (int row = 0; row < order->rowCount(); ++row)
        maps << rows.toMap(order->mapToSource(order->index(row, 0)).row());
    return maps;
}

QWidget* PersonLists::pendingRowButtons(int personId)
{
    struct Button
    {
        const char* text;
        const char* icon;
        void (PersonLists::*action)(int id);
        bool enabled;
    };
    const Button buttons[] = {
        {"Modifier", ":/medias/images/icon-edit.png", &PersonLists::openRequested, true},
        {"Valider", ":/medias/images/icon-validate.png", &PersonLists::validatePending, m_mayValidate},
        {"Supprimer", ":/medias/images/icon-delete.png", &PersonLists::deletePending, m_mayDelete},
    };
    const QString id = QString::number(personId);
    auto* cell = new QWidget;
    cell->setProperty("id", id);
    cell->setProperty("type", QStringLiteral("parent"));
    auto* layout = new QHBoxLayout(cell);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(2, 2, 2, 2);
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QIcon(QLatin1String(b.icon)), QString::fromUtf8(b.text), cell);
        button->setProperty("id", id);
        button->setEnabled(b.enabled);
        connect(button, &QPushButton::clicked, this,
                [this, personId, action = b.action] { (this->*action)(personId); });
        layout->addWidget(button);
    }
    return cell;
}

// The status column of the pending list shows every button of a row whole.
int PersonLists::pendingButtonsWidth()
{
    QScopedPointer<QWidget> sample(pendingRowButtons(0));
    return sample->sizeHint().width();
}

// Rows are given in the order shown.
int PersonLists::registeredPersonId(int row) const
{
    return m_registeredOrder->index(row, PersonListModel::Status).data(PersonListModel::idRole).toInt();
}

int PersonLists::pendingPersonId(int row) const
{
    return m_pendingOrder->index(row, PersonListModel::Status).data(PersonListModel::idRole).toInt();
}

int PersonLists::buttonPersonId(const QObject* button)
{
    return button ? button->property("id").toInt() : 0;
}

// ---------------------------------------------------------------------------
// Filters

void PersonLists::applyFilters()
{
    const FilterState state = m_filters->settledState();
    m_filterUsed = true;
    m_filter = personFilter(state, db->session().companyId());
    refreshPersonList(Registered);
}

void PersonLists::clearFilter()
{
    m_filters->dropPendingSearch();
    m_filterUsed = false;
    m_filter = PersonFilter();
}

void PersonLists::rebuildForCurrentSociete()
{
    // The company id is part of the filter: it is built again.
    if (filterInForce())
        applyFilters();
    else
        refreshPersonList(Registered);
    refreshPersonList(Pending);
}

// ---------------------------------------------------------------------------
// Pending entries

void PersonLists::validatePending(int id)
{
    QString name;
    if (!ValidationQuestion::confirm(m_window, id, &name))
        return;
    const int earlier = db->persons().countBrouillonsAnterieurs(id);
    if (earlier > 0) {
        const QString text = earlier == 1
            ? QStringLiteral("Une autre personne ayant une date d'entrée antérieure est en attente de validation.\n\n")
            : QString::number(earlier)
                + QStringLiteral(" autres personnes ayant une date d'entrée antérieure sont en attente de "
                                 "validation.\n\n");
        if (!UserPrompt::confirm(nullptr, confirmationTitle,
                                 text + QStringLiteral("Valider d'abord la fiche de %1 ?").arg(name)))
            return;
    }
    if (!UserPrompt::confirm(nullptr, confirmationTitle, ValidationQuestion::finalQuestion(name)))
        return;

    if (!db->persons().validatePersonne(id))
        showStoreError(QStringLiteral("La personne n'a pas été validée."), refusalReason(id));
    // Rebuilt in every case: the lists then show the register as it is.
    refreshPersonList(Registered);
    refreshPersonList(Pending);
    emit registerChanged();
}

void PersonLists::deletePending(int id)
{
    if (!UserPrompt::confirm(nullptr, confirmationTitle,
                             QStringLiteral("Êtes-vous sûr de vouloir supprimer cette personne ?"), true))
        return;
    if (!db->persons().deletePersonne(id)) {
        showStoreError(QStringLiteral("La personne n'a pas été supprimée."), refusalReason(id));
        // Validated elsewhere, it belongs to the register now.
        refreshPersonList(Registered);
    } else if (QString reason; !AttachmentFolder::fromSettings().removePersonFolder(id, &reason)) {
        // Ids of deleted drafts are given again: the files must not pass on.
        showStoreError(QStringLiteral("Les pièces jointes de la personne n'ont pas toutes été supprimées."), reason);
    }
    refreshPersonList(Pending);
}

// ---------------------------------------------------------------------------
// From the editor

bool PersonLists::insertPersonne(const FieldMap& data)
{
    if (db->persons().insertPersonne(data) <= 0) {
        showStoreError(QStringLiteral("La personne n'a pas été enregistrée."), db->lastError());
        return false;
    }
    refreshPersonList(Pending);
    emit draftAdded();
    m_lists->setShown(RegisterListsPage::Pending);
    emit pendingListShown();
    emit personsChanged();
    return true;
}

bool PersonLists::updatePersonne(int id, const FieldMap& data)
{
    const bool stored = db->persons().updatePersonne(id, data);
    if (!stored)
        showStoreError(QStringLiteral("Les modifications de la personne n'ont pas été enregistrées."), db->lastError());
    refreshPersonList(m_lists->shown() == RegisterListsPage::Pending ? Pending : Registered);
    if (stored)
        emit personsChanged();
    return stored;
}

// Why the store refused to validate or delete a draft: most often another
// program validated or deleted it a moment earlier.
QString PersonLists::refusalReason(int id)
{
    const QString storeReason = db->lastError();
    const FieldMap entry = db->persons().getPersonne(id);
    if (entry.isEmpty() && storeReason.isEmpty())
        return QStringLiteral("Cette personne a été supprimée depuis un autre poste.");
    if (entry.value(QStringLiteral("brouillon")) == QLatin1String("0"))
        return QStringLiteral("Cette personne a déjà été validée depuis un autre poste (numéro d'ordre %1).")
            .arg(entry.value(QStringLiteral("num_ordre")));
    return storeReason;
}

void PersonLists::showStoreError(const QString& what, const QString& reason)
{
    const QString text = reason.isEmpty() ? what : what + QStringLiteral("\n\n") + reason;
    UserPrompt::error(m_window, text);
}
