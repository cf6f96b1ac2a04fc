#pragma once

#include <QString>

// What the store runs when it opens or creates a register: the tables of the
// journal, the seal and the roles, the seal's key, and the seal of a file
// that only older programs have kept until now.
namespace AuditRegister {

// After the version steps: false when the tables could not be made or an
// older file could not be sealed (it is sealed at a later opening then).
bool attach(const QString& installationKey);

// For a register being created, inside the store's transaction.
bool prepareNew(const QString& installationKey);

// Seals every registered entry and history row of a file that never had a
// seal, and records "Registre scellé"; inside the caller's transaction.
bool sealOlderFile();

// Seals every registered entry and history row as it stands, inside the
// caller's transaction: only for a register whose every row the caller has
// just written itself (the demonstration register). Anything written outside
// the program would be sealed with them.
bool sealAllRows(qint64* entries, qint64* historyRows);

} // namespace AuditRegister
