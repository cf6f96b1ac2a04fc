#pragma once

#include <QStringList>

// ledgora-admin export: a register written as PDF (or HTML) without a window,
// by the program's own document builder and pagination script.
namespace ExportCommand {

// Runs the whole command with the arguments after "export" and returns the
// exit code. Needs a QApplication.
int run(const QStringList& args);

} // namespace ExportCommand
