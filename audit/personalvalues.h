#pragma once

#include "seal.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>

// The personal values of journal and history rows (the values a change
// replaced and wrote, the names a journal row gives) are covered by their
// row's link only through a commitment: a BLAKE2b hash keyed with 32 random
// bytes (the salt) kept beside the row. Erasing a person's values removes the
// salt with them and keeps the commitment: the link still verifies, and
// nothing left in the file tells what they were.
//
// The key is a random salt of the row's own rather than the seal's key or a
// plain hash: names and social-security numbers are few enough to be guessed
// one after another, and a plain hash, or one keyed by the installation key
// every workstation holds, would confirm a right guess long after the values
// were erased.
//
// Table `valeurs_personnelles`: nature ("journal", "historique"), the row's
// id, the salt (NULL once erased) and the commitment. A row that has an entry
// there is sealed in the second form: its other values, a marker, then the
// commitment in hexadecimal. A row without one (written by an older version)
// is sealed with every value, as it always was.
namespace PersonalValues {

// The positions, among the values the seal reads for a row of that nature
// (Seal::historyFields(), Seal::journalFields()), of the personal ones.
const QVector<int>& personalColumns(Seal::Nature nature);

QByteArray commitment(const QByteArray& salt, Seal::Nature nature, const QStringList& values);
// The values a link of the second form covers.
QStringList coveredForm(Seal::Nature nature, const QStringList& values, const QByteArray& commitment);

// For a new row, inside the caller's write transaction: draws its salt,
// stores its commitment and turns `values` into the form its link covers.
bool protect(Seal::Nature nature, qint64 id, QStringList* values);

struct Stored
{
    QByteArray salt; // empty once erased
    QByteArray commitment;
};
using StoredRows = QHash<qint64, Stored>;

// Every stored commitment of the register open on `db`, by nature; nothing
// when the table does not exist (an older register).
bool readAll(const QSqlDatabase& db, StoredRows* history, StoredRows* journal, QSqlError* error);

// The values a link covers, for a row that has stored values: the
// commitment computed again from its values, or the one kept when they were
// erased. False when an erased row's personal columns hold text again.
bool verifiedForm(Seal::Nature nature, const QStringList& values, const Stored& stored, QStringList* covered);

// Erases the personal values of one history row of the second form (salt
// and values), inside the caller's transaction; `erased` false for a row of
// the first form, which the caller rewrites and seals again.
bool eraseHistoryRow(qint64 id, bool* erased);

// Erases the personal values of every journal row about a person, inside the
// caller's transaction. Rows of the first form are sealed again by `writer`
// with their values erased.
bool eraseJournalRows(qint64 personneId, Seal::Writer* writer);

} // namespace PersonalValues
