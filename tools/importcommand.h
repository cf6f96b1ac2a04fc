#pragma once

#include <QStringList>

// ledgora-admin import-dsn and import-csv: the preview of an import, one line
// per proposal, and with --apply its writing, as the program's dialog does.
namespace ImportCommand {

int runDsn(const QStringList& args);
int runCsv(const QStringList& args);

} // namespace ImportCommand
