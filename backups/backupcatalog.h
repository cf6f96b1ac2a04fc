#pragma once

#include "registercopies.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The backups of a data file, in the backup folder and in the second backup
// folder, and what each one holds. No widgets.
namespace BackupCatalog {

struct Copy
{
    QString path;
    QDateTime made; // read from the name: local time of the copy
    qint64 size = 0;
    bool secondPlace = false; // in the second backup folder
};

// Every copy of the data file at `dataFile`, newest first.
QList<Copy> copiesOf(const QString& dataFile);

// When a copy was made: the time its backup name carries, else the time the
// file was last written.
QDateTime madeAt(const QString& copyPath);

// What opening one copy tells.
using Check = RegisterCopies::Check;

// Opens the copy with the installation key in a connection of its own and
// counts its entries; with `integrity`, also runs PRAGMA integrity_check.
// A copy that does not open, is not a register or fails its check is not usable.
Check inspect(const QString& copyPath, bool integrity);

// "12,4 Mo" and the like.
QString sizeText(qint64 bytes);

} // namespace BackupCatalog
