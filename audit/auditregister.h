#pragma once

#include <QString>

// What the store runs when it opens or creates a register: the tables of the
// journal, the seal and the roles, the seal's key, and the seal of a file
// that only older programs have kept until now.
namespace AuditRegister {

// After the version steps: false when the tables could not be made or an
// older file could not be sealed (it is sealed at a later opening then).
bool attach(const QString& installationKey);

// For an opening that only reads: the seal's key, and nothing written.
void attachForReading(const QString& installationKey);

// Whether an opening seals a file that never had a seal as it stands, or
// (the default) leaves it to an administrator's explicit act: ledgora-admin
// seal, or the question asked at an administrator's login. Until then, no
// write is accepted into it.
void setSealingOlderFileAtOpening(bool sealed);

// For a register being created, inside the store's transaction.
bool prepareNew(const QString& installationKey);

// Seals every registered entry and history row of a file that never had a
// seal, and records "Registre scellé"; inside the caller's transaction.
bool sealOlderFile(QString* done = nullptr);

// The explicit act of an administrator: seals, inside one write
// transaction, a register that never had a seal, or the entries and history
// rows written outside the program that `verify` listed as not sealed. A
// register with alterations is refused (nothing is sealed). `done` is the
// French summary of what was sealed (empty: nothing needed it).
bool sealExplicitly(QString* done);

// Seals every registered entry and history row as it stands, inside the
// caller's transaction: only for a register whose every row the caller has
// just written itself (the demonstration register). Anything written outside
// the program would be sealed with them.
bool sealAllRows(qint64* entries, qint64* historyRows);

} // namespace AuditRegister
