#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// When the data file is copied into the backup folders, and which copies stay
// there. No widgets.
namespace BackupKeeping {

// A backup as its name tells it: "STEM.yyyyMMddhhmmss.save.ldg".
struct Stamped
{
    QString stem; // the data file's name without ".ldg"
    QDateTime made; // local time of the copy
};

// Parses a backup's file name; false for any other name.
bool parseName(const QString& fileName, Stamped* stamped);

// Which backups go on `today`, as indexes into `backups`: for each data file,
// the newest copy of each of the last 31 days (today and the 30 before) is
// kept, then the newest copy of each month, up to 366 days; older copies go.
// A copy stamped in the future (a clock set back) stays.
QList<int> thinned(const QList<Stamped>& backups, const QDate& today);

// Thins the backups in `folder` (regular files with a backup's name, never
// links) by the rule above. Returns how many were removed.
int thinFolder(const QString& folder, const QDate& today);

// Removes the copies that a run killed while it was writing a backup left in
// `folder` ("NAME.save.ldg[.XXXXXX].partiel": the whole register), except
// those another running copy of the program is writing. Never through a link.
// Returns how many were removed.
int removeLeftoverCopies(const QString& folder);

// The bytes that tell whether a register changed since a copy of it was
// made: its size, and its first 64 KiB (the first page, whatever the page
// size). SQLite rewrites the first page at every write (its change counter),
// and SQLCipher encrypts each page written anew under a fresh random IV, so a
// register changed in any way has another first page, while an exact copy
// has the same. Reading this much of a register of any size costs nothing.
struct Fingerprint
{
    qint64 size = -1;
    QByteArray head;
    bool isValid() const { return size >= 0; }
    bool operator==(const Fingerprint& other) const { return size == other.size && head == other.head; }
};
constexpr int fingerprintBytes = 64 * 1024;

// The fingerprint of a backup at `path`, read by a file of its own; invalid
// when it cannot be read. (The data file itself is read through its SQLite
// handle: closing another descriptor of it would drop SQLite's locks.)
Fingerprint fingerprintOf(const QString& path);

// The clock of the backups: local time now, unless `clock` replaces it (for
// tests; an empty function restores it).
QDateTime now();
void setClock(std::function<QDateTime()> clock);

} // namespace BackupKeeping
