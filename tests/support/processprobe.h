#pragma once

#include <QStringList>

// What a test or a benchmark reads about its own process from the system.
namespace ProcessProbe {

// Resident memory of this process in kibibytes; -1 when the system does not
// say.
qint64 residentKiB();
// The most resident memory this process has held so far, in kibibytes; -1
// when the system does not say.
qint64 peakResidentKiB();

// The names of this process's threads (Linux only; empty elsewhere).
QStringList threadNames();
bool knowsThreadNames();

// The files of the libraries this process has loaded (Linux and Windows).
QStringList loadedLibraries();
bool knowsLoadedLibraries();

} // namespace ProcessProbe
