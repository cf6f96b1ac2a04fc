#pragma once

#include "storesubject.h"

#include <QStringList>

class PersonRows;
namespace MentionCandidates {
struct Requirement;
struct Scopes;
} // namespace MentionCandidates

// Person entries and their history: drafts, validation, the register's
// counts. Reached as `db->persons()`; other reads of entries: PersonQueries.
class PersonEntries : public StoreSubject
{
public:
    explicit PersonEntries(RegisterStore& store)
        : StoreSubject(store)
    {
    }

    int insertPersonne(FieldMap data);
    int insertPersonne(FieldMap data, int societeId); // a draft of that company
    bool updatePersonne(int id, FieldMap data);
    bool validatePersonne(int id);
    bool deletePersonne(int id);
    int countBrouillonsAnterieurs(int id);
    FieldMap getPersonne(int id);
    // The current company's entries with that draft flag, in register order,
    // validated ones followed by their former values. `ok` (when given) tells
    // a whole read from a failed one: both may be empty.
    FieldMapList getPersonnesByBrouillon(int brouillon, bool* ok = nullptr);
    // The same rows in the compact form of long lists, with only `columns`.
    // Empty, with lastError() and `ok` false, when the read fails.
    PersonRows getPersonRowsByBrouillon(int brouillon, const QStringList& columns, bool* ok = nullptr);
    // Validated entries of the company, and those of them without exit date;
    // false (lastError() set) when they could not be counted.
    bool headcount(int societeId, int* present, int* total);
    QStringList getPostes();
    QStringList getServices();
    QStringList getTypesContrat() const;
    int getPremiereAnneeEntree(int societeId);

    static const QStringList& personneFields(); // the 34 writable columns, in table order
    static const QStringList& personneDateFields();
    static QString toStoredDate(const QString& date);
    static QString toShownDate(const QString& stored); // "dd/MM/yyyy", empty for anything but "yyyy-MM-dd"

    // The read of the completeness check (mentioncandidates.cpp). `ok` (when
    // given) tells a whole read from a failed one, which gives nothing and
    // sets lastError(). The company's entries that may lack one of the `requirements` (the few
    // others left out in the query), registered ones by register number then
    // drafts by id: id, num_ordre, brouillon and the requirements' columns.
    FieldMapList mentionCandidates(int societeId, const QList<MentionCandidates::Requirement>& requirements,
                                   const MentionCandidates::Scopes& scopes, bool* ok = nullptr);
};
