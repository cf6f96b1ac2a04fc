#pragma once

#include <QString>

// The files of the attachments: one folder per person entry, named by its id,
// under the attachments folder of the settings.
namespace AttachmentFiles {

// The attachments folder named by the settings, read at each use; the
// configuration's default folder when the setting is empty.
QString attachmentsFolder();
QString personFolder(int personneId);

// A file name that can only name a file directly inside a person folder: not
// empty, no path separator, no "..". Names read from the data are checked
// before any file is opened or removed.
bool isConfinedFileName(const QString& fileName);

// What the list shows: the file name up to its first ".".
QString baseName(const QString& fileName);

// Copies `source` into the person folder under `fileName`, creating the
// folder when needed. On failure returns false with a French reason.
bool copyIntoPersonFolder(const QString& source, int personneId, const QString& fileName, QString* error);

// Removes one file of the person folder; a file already gone counts as
// removed. On failure returns false with a French reason.
bool removeFromPersonFolder(int personneId, const QString& fileName, QString* error);

// Removes the person folder and everything in it (a deleted draft).
bool removePersonFolder(int personneId);

} // namespace AttachmentFiles
