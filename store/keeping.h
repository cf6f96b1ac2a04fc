#pragma once

#include "registerstore.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Reads and writes of the register's keeping time: the entries whose
// keeping is over, and what their anonymisation rewrites. A failure leaves
// its statement error in statementFailure().
namespace Keeping {

// The registered entries of the company (every company for 0) with an exit
// date before `before`, not yet anonymised, by company and register number;
// each map also carries the company's name as "societe". Nothing, and `ok`
// false, when the read fails.
FieldMapList retirementCandidates(int societeId, const QDate& before, bool* ok);

// What an anonymisation checks of the entry (brouillon, date_sortie,
// date_naissance, societe_id, num_ordre), read again inside the caller's
// write transaction; `found` false when no entry has that id. False when the
// read fails.
bool anonymisationSubject(int personneId, FieldMap* entry, bool* found);

// The ids of the entry's history rows that hold former values of `fields`,
// in order. False when the read fails.
bool historyRowIds(int personneId, const QStringList& fields, QList<qint64>* ids);

// Inside the caller's write transaction: puts each replacement in the entry
// and in its history rows of that field (an empty one as the history's empty
// value), keeps only the year of the birth date ("1984-05-17" becomes
// "1984-01-01") in both, deletes the entry's attachment records and marks it
// anonymised at `when`. False when a statement fails.
bool anonymiseEntry(int personneId, const QList<QPair<QString, QString>>& replacements, const QDateTime& when);

} // namespace Keeping
