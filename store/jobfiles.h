#pragma once

#include <QString>

class QFileDevice;

// The files a run writes for a while (a backup being copied, a document of
// an older print pipeline) are marked in use for as long as its process holds
// them open, so that another copy of the program, sweeping the files of runs
// that were killed, spares them. The one place where such files are locked or
// removed through the system.
//
// On Linux and macOS the mark is a shared advisory lock (flock), released with
// the descriptor however the process ends. On Windows Qt opens files without
// sharing their deletion: a file a job still holds cannot be removed, which
// is the mark itself.
namespace JobFiles {

// Marks the open file in use; false when the system refused.
bool markInUse(QFileDevice& openFile);

// Removes the file at `path` unless a job of any copy of the program holds
// it, never through a symbolic link; true when removed.
bool removeIfUnused(const QString& path);

} // namespace JobFiles
