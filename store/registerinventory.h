#pragma once

#include "registerstore.h"

#include <QList>
#include <QPair>
#include <QString>

// What the register holds, as ledgora-admin lists it.
namespace RegisterInventory {

// The rows of each of the register's main tables, in a fixed order; -1 for
// a table that could not be counted.
QList<QPair<QString, qint64>> tableRowCounts();

// Every attachment record (personne_id, filepath), by person then file
// name. Nothing, and `ok` false (statementFailure() set), when the read fails.
FieldMapList attachmentFiles(bool* ok);

} // namespace RegisterInventory
