#pragma once

#include <QStringList>

// Tables of the journal, the seal and the roles. Older programs ignore them;
// the one trigger only adds a row to a table of its own when an entry
// becomes validated, whoever validates it.
namespace AuditSchema {

// Every statement holds only constants and may run again (IF NOT EXISTS).
const QStringList& statements();

// Creates what is missing; false when a statement failed.
bool ensure();

} // namespace AuditSchema
