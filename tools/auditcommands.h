#pragma once

#include <QStringList>

// ledgora-admin journal and verify: the journal of a register, and the
// verification of its seal.
namespace AuditCommands {

// journal FICHIER [--since AAAA-MM-JJ]: one line per act, oldest first.
int journal(const QStringList& args);

// verify FICHIER [--fingerprint EMPREINTE]: exit 0 when the register is as
// the program sealed it, 8 when it was changed outside the program.
int verify(const QStringList& args);

} // namespace AuditCommands
