#pragma once

#include "personrows.h"
#include "registerstore.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// How the store's own files read person entries with their former values;
// callers outside the store use the named reads of PersonQueries and
// RegisterStore. Each runs one statement of the store with `values` bound,
// then reads the history of the entries it gave when `history` asks for it.
// False, with statementFailure() set and nothing in `rows`, when either read
// failed, even half-way.
namespace PersonReads {

bool maps(const QString& sql, const QVariantList& values, History history, FieldMapList* rows);
// The compact form of long lists, with only `columns` (History::Folded is
// read as History::None).
bool rows(const QString& sql, const QVariantList& values, History history, const QStringList& columns,
          PersonRows* rows);

// The select list of a statement for rows(): "id", "updated" and `columns`,
// each from its table (an entry's own or its mentions'); names that are
// neither are left out, and read as empty.
QString selectList(const QStringList& columns);

} // namespace PersonReads
