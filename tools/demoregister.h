#pragma once

#include <QString>

class QTextStream;

// `ledgora-admin demo FILE --entries N`: a new register filled with
// fictitious people, so that a new user can try the program at once and the
// benchmarks have data.
namespace DemoRegister {

struct Summary
{
    int entries = 0;
    int drafts = 0;
    int changedEntries = 0;
    int historyRows = 0;
};

// Fills the open, empty register with `entries` fictitious entries spread
// over two companies (the same register for the same count).
bool fill(int entries, Summary* summary, QString* error);

// The whole command; the administrator password is read from standard
// input. Returns the tool's exit code.
int command(const QString& path, const QString& entriesText, QTextStream& out, QTextStream& err);

} // namespace DemoRegister
