#pragma once

#include <QString>

// Writing a backup back into the register open in the store.
namespace Restore {

struct Outcome
{
    bool restored = false;
    bool badCopy = false; // the copy does not open or fails its check: nothing was changed
    QString safetyCopy; // the copy of the register as it was just before
    QString reason; // in French, when not restored
};

// The whole restore, in this order: the copy must open with the installation
// key, be a register and pass PRAGMA integrity_check; the current file is then
// copied into the backup folder; then the copy is written into the live
// register through SQLite's online backup API, which takes the write lock.
// The file is never replaced by a rename: other programs keep it open and
// would go on writing into a file that no longer exists. Nothing is changed
// when a step before the last fails.
Outcome fromCopy(const QString& copyPath);

} // namespace Restore
