#pragma once

#include "personfilter.h"
#include "personrows.h"
#include "registerstore.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

struct PersonStatement;

// The named reads of person entries that lists, printing, alerts, the
// editor's search and the import ask the store for. Each runs on the store's
// connection; `ok` (when given) tells an empty answer from a read that
// failed, whose reason is then the store's lastError(). A read that fails,
// even half-way, gives nothing rather than part of the register.
class PersonQueries
{
public:
    explicit PersonQueries(RegisterStore* db)
        : m_db(db)
    {
    }

    // The validated entries of the filter's company that it selects, in
    // register order, with only `columns`; with History::Attached each is
    // followed by its former values, newest day first.
    PersonRows registeredRows(const PersonFilter& filter, const QStringList& columns, History history,
                              bool* ok = nullptr);

    // The entries of a printed register: the company's validated employees
    // (every contract but "STAGIAIRE", none included) or interns (also those
    // who were interns before), entered on or after `enteredFrom` and before
    // `enteredBefore` (null dates bound nothing), in register order, each
    // followed by its former values.
    FieldMapList registerEntries(int societeId, RegisterKind kind, const QDate& enteredFrom = QDate(),
                                 const QDate& enteredBefore = QDate(), bool* ok = nullptr);

    // The validated entry of the register with the earliest entry date
    // (entries without one are not counted; an employee's contract type must
    // be filled); empty when there is none.
    FieldMap firstHire(int societeId, RegisterKind kind, bool* ok = nullptr);

    // The editor's person search: validated entries of the companies
    // `access` opens, except `excludedSocietes`, whose name, first name or
    // birth name begins with `nameStart` (letters compared without their
    // case) now or did before a recorded change. Each row has its former
    // values folded in (" << ") and its company's name as "nom_societe", in
    // register order. Empty for an empty text or an account without company.
    FieldMapList searchPersons(const QString& nameStart, const SocieteAccess& access,
                               const QList<int>& excludedSocietes, bool* ok = nullptr);

    // Validated entries still present, of the active companies among
    // `societes`, whose nationality is none of `europeanNationalities` and
    // whose permit ends before `limit`, with their company's name as
    // "nom_societe": the permit ending first comes first (then register
    // number and id).
    FieldMapList permitsEndingBefore(const QDate& limit, const QList<int>& societes,
                                     const QStringList& europeanNationalities, bool* ok = nullptr);

    // Every entry of the company, validated ones then drafts, each by id,
    // with the columns an import compares its persons with.
    FieldMapList entriesForImportMatching(int societeId, bool* ok = nullptr);

    // The validated entries of the company whose register number another
    // validated entry of it shares (id, societe_id, num_ordre, nom, prenom),
    // by number.
    FieldMapList duplicateNumbers(int societeId, bool* ok = nullptr);

private:
    FieldMapList maps(const PersonStatement& statement, History history, bool* ok);

    RegisterStore* m_db;
};
