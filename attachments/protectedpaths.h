#pragma once

#include <QString>

// Where a file chosen by the user must not be written: over the data file
// open in the store, into its backup folders or into the attachments folder.
// Returns the French reason of the refusal, empty when the path may be used.
// Symbolic links and ".." are resolved before comparing.
namespace ProtectedPaths {

QString refusal(const QString& path);

} // namespace ProtectedPaths
