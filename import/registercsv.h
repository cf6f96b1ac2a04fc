#pragma once

#include "registerstore.h"

#include <QList>
#include <QSet>
#include <QStringList>

// The register of employees or of interns as spreadsheet rows: every column
// of the printed register, one row per entry and one per day of changes,
// holding the former values of that day and its date.
namespace RegisterCsv {

enum class Kind { Employees, Interns };

// A header row, then the rows of `rows` (entries each followed by their
// history maps, as the register reads them).
QList<QStringList> table(Kind kind, const FieldMapList& rows);

// The columns of `table` that hold dates ("dd/MM/yyyy"), from 0.
QSet<int> dateColumns(Kind kind);

} // namespace RegisterCsv
