#pragma once

#include <QString>

class QFileDevice;

// The documents a print job writes for the web engine are marked in use for
// as long as the job's process holds them open, so that another copy of the
// program, sweeping the files of jobs that were killed, spares them. The one
// place where the print pipeline locks or removes files through the system.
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
