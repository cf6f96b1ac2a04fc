#pragma once

#include "filterquery.h"
#include "registerstore.h"

#include <QObject>

class FilterPage;
class PersonListModel;
class PersonSortProxy;
class RegisterListsPage;
class QWidget;

// The two person lists of the main page and the "FILTRES" tab: building the
// lists, turning the filter controls into the registered list's filter, the
// pending list's validation and deletion, and storing what the person
// editor sends.
//
// Each list is a view over a sorting proxy over a PersonListModel; rows
// and columns are given in the order shown (the proxy's).
class PersonLists : public QObject
{
    Q_OBJECT

public:
    enum ListKind { Registered = 0, Pending = 1 };

    PersonLists(FilterPage* filters, RegisterListsPage* lists, QWidget* window);

    void refreshPersonList(int listKind);
    void applyFilters();
    // At login: no filter in force until a filter control is used.
    void clearFilter();
    // After a company switch: both lists, with the filters shown.
    void rebuildForCurrentSociete();
    bool filterInForce() const { return m_filterUsed; }
    // The rows of a list as field maps, in the order shown (the list
    // printout prints them), and whether they were read whole (a failed read
    // shows an empty list).
    FieldMapList shownRows(int listKind) const;
    bool shownRowsWhole(int listKind) const { return m_shownWhole[listKind == Pending ? 1 : 0]; }

    // The person a row stands for; 0 when there is none.
    int registeredPersonId(int row) const;
    int pendingPersonId(int row) const;
    // The person of the registered row last clicked (it follows its person
    // through a sort).
    int selectedPersonId() const { return registeredPersonId(m_selectedRow); }
    // The person of a pending row's button (its "id" property).
    static int buttonPersonId(const QObject* button);

    // Pending row buttons.
    void validatePending(int id);
    void deletePending(int id);

    // From the person editor and the permit alerts. False (after an "Erreur"
    // box with the reason) when the store refused.
    bool insertPersonne(const FieldMap& data);
    bool updatePersonne(int id, const FieldMap& data);

signals:
    // The list buttons' state to show (the main window owns their look).
    void registeredListShown();
    void pendingListShown();
    // Validation changed the register: the home summary is out of date.
    void registerChanged();
    // An entry was added or changed: lists of departments are out of date.
    void personsChanged();
    void listRebuilt(int listKind);
    void pendingCounted(int count);
    // A new draft was stored: it is shown in the pending list.
    void draftAdded();
    void registeredRowClicked();
    // A row was double-clicked, or a draft's "Modifier": open its person.
    void openRequested(int id);

private:
    void setUpLists();
    QWidget* pendingRowButtons(int id);
    int pendingButtonsWidth();
    QString refusalReason(int id);
    void showStoreError(const QString& what, const QString& reason);

    FilterPage* m_filters;
    RegisterListsPage* m_lists;
    QWidget* m_window;
    RegisterStore* db;
    // Empty until a filter control is used after login.
    bool m_filterUsed = false;
    // No contract box, "Uniquement cadre" nor "Uniquement T. Partiel": the
    // registered list stays empty, also when it is rebuilt after a change.
    PersonFilter m_filter;
    PersonListModel* m_registered;
    PersonListModel* m_pending;
    PersonSortProxy* m_registeredOrder;
    PersonSortProxy* m_pendingOrder;
    bool m_shownWhole[2] = {true, true};
    int m_selectedRow = 0;
    // What the account's role lets the pending rows' buttons do.
    bool m_mayValidate = true;
    bool m_mayDelete = true;
};
