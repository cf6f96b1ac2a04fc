#pragma once

#include <QString>

namespace RecoverySheet {

// Renders the sheet of this installation for `dataFile` and writes it to
// `target` (owner-only, whole or not at all); never over the register's own
// files (the data file, its journal, its backups) nor through a symlink.
// Needs a QApplication; waits for the web engine. False with a French reason
// on failure.
bool writePdf(const QString& target, const QString& dataFile, QString* error);

} // namespace RecoverySheet
