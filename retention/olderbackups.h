#pragma once

#include "backupcatalog.h"

#include <QList>
#include <QString>

// The backups an anonymisation leaves behind: every copy of the register made
// before it still holds what it erased. Each copy's entries are sealed as
// they stood, so a copy cannot be anonymised in place without a link of its
// own that the register does not have; with the administrator's consent they
// are replaced by one copy of the anonymised register. No widgets.
namespace Retention {

// The copies of the data file at `dataFile` in both backup places; none for a
// register on a server (its dumps are the server's administrator's).
QList<BackupCatalog::Copy> backupsBefore(const QString& dataFile);

// After an anonymisation of the open register: copies it into the backup
// folder, then removes every other copy and writes to the journal how many
// went. False with a French reason (the copy not made, or copies that could
// not be removed, named); `removed` counts those that went.
bool replaceOlderBackups(const QString& dataFile, int* removed, QString* error);

// "Les 3 sauvegardes faites avant …" for the question asked before an
// anonymisation; empty without older copies.
QString olderBackupsNotice(int count);

} // namespace Retention
