#pragma once

#include "registerstore.h"

#include <QString>

// Copies of the register's data file, as a restore reads them, and the rows
// a restore keeps from the live register.
namespace RegisterCopies {

// What opening one copy tells.
struct Check
{
    bool usable = false;
    int entries = -1; // person entries, -1 when unknown
    QString reason; // in French, when not usable
};

// Opens the copy with the installation key in a connection of its own and
// counts its entries; with `integrity`, also runs SQLite's integrity check.
// A copy that does not open, is not a register or fails its check is not usable.
Check inspect(const QString& copyPath, bool integrity);

// Puts `sessions` (rows of table `sessions`, as Accounts::getSessions()
// reads them) back in place of the live register's own, in one write
// transaction. False when nothing could be written.
bool replaceSessions(const FieldMapList& sessions);

} // namespace RegisterCopies
