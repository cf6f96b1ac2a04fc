#pragma once

#include <QString>

// Writing a backup back into the register open in the store.
namespace Restore {

struct Outcome
{
    bool restored = false;
    bool badCopy = false; // the copy does not open or fails its check: nothing was changed
    // The copy opens, but is not a signed, intact copy of this register: an
    // administrator may still restore it, giving the reason (Options).
    bool forceable = false;
    QString safetyCopy; // the copy of the register as it was just before
    QString reason; // in French, when not restored
    // In French, when the copy was restored but could not be brought to this
    // version or its restore could not be recorded in the journal.
    QString warning;
};

// What an administrator says to restore a copy the checks refuse.
struct Options
{
    bool force = false;
    QString reason; // required with force; kept in the journal
};

// The whole restore, in this order: only an administrator (or ledgora-admin,
// acting as the installation) may restore; the copy must open with the
// installation key, be a register and pass PRAGMA integrity_check; it must be
// a copy of this register (the same register key), verify intact and carry
// acts signed by its accounts, unless an administrator forces it with a
// reason (`options`); the current
// file is then copied into the backup folder; then the copy is written into
// the live register through SQLite's online backup API, which takes the write
// lock. The file is never replaced by a rename: other programs keep it open
// and would go on writing into a file that no longer exists. Nothing is
// changed when a step before the last fails. Once in place, the copy is
// brought to this version as at an opening (an older copy is sealed then) and
// the restore is recorded in its journal, signed by the administrator, with
// the heads of the register it replaced: the rollback other workstations
// accept (WorkstationMemory). This workstation remembers the restored register.
Outcome fromCopy(const QString& copyPath, const Options& options = {});

// Why the copy at `copyPath` (already known to open) may not be restored
// without an administrator's reason; empty when it may. In French.
QString refusal(const QString& copyPath);

} // namespace Restore
