#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where a command may write its outputs (documents, exports, sheets), and
// writing them whole, owner-only.
namespace OutputFile {

// The path a file would really be written to: absolute (relative to the
// current folder), "." and ".." resolved, every symlink followed, the folder's
// and the file's own. A name that does not exist yet is kept as given.
QString resolvedPath(const QString& path);

// Why an output must never go to `path`, in French, or an empty text: it
// resolves to the data file `dataFile`, to its journal, to one of its backups
// (in either backup folder), or to one of `taken` (the other outputs of the
// same command), or it is a symlink, which would replace the file it points to.
QString clash(const QString& path, const QString& dataFile, const QStringList& taken = {});

// Why `path` cannot take an output, in French, or an empty text when it can:
// a clash as above, or its folder is missing, or it is a folder.
QString problem(const QString& path, const QString& dataFile, const QStringList& taken = {});

// Writes `bytes` to `path` through a temporary file in the same folder,
// renamed over the target only once whole: an interrupted write leaves the
// old file or nothing. The file is readable by its owner only (0600), since
// outputs hold personal data. False with the French reason in `error`.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error);

} // namespace OutputFile
