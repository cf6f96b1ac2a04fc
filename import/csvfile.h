#pragma once

#include <QByteArray>
#include <QString>

// Writing a CSV file that holds personal data.
namespace CsvFile {

// Writes `bytes` to `path` whole or not at all, readable and writable by its
// owner only. Refuses a folder, and a path that resolves to the data file this
// program has open, its journal or one of its backups. False with the reason,
// in French.
bool write(const QString& path, const QByteArray& bytes, QString* error);

} // namespace CsvFile
