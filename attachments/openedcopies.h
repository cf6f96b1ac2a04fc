#pragma once

#include <QString>

// Clear copies of attachments handed to the desktop's viewer. They live in a
// private folder of this program run (0700, files 0600) under the per-user
// data folder; the folder goes when the program ends, and the folders left by
// runs that ended without cleaning up (a crash, a viewer still holding a file)
// are removed at the next start.
namespace OpenedCopies {

// Writes the clear content of the attachment to a private temporary file and
// returns its path, or an empty text with a French reason.
QString open(const QString& encryptedPath, const QString& fileName, QString* error);

// The folder of this run's copies (created on first use).
QString runFolder();

// Removes the folders of the runs that are over; called at start.
void removeLeftovers();

// Removes this run's copies; called when the program ends.
void removeOwnCopies();

} // namespace OpenedCopies
