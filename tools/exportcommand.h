#pragma once

// ledgora-admin export: a register written as PDF (or HTML) without a window,
// by the program's own document builder and pagination script.
namespace ExportCommand {

// True when the command line asks for "export" (after an optional
// "--installation FILE").
bool requested(int argc, char* argv[]);

// Runs the whole command and returns the exit code.
int run(int argc, char* argv[]);

} // namespace ExportCommand
