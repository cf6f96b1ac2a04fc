#pragma once

#include <QString>

class QFileDevice;
class QSqlError;

// French reasons for the failures the operating system and SQLite report,
// short enough to follow "impossible d'écrire X : ". No text of the system
// (often English) ever reaches the user.
namespace FailureReason {

// An errno value: "accès refusé", "disque plein", "dossier introuvable"...
QString ofSystem(int errnoValue);

// A file that could not be opened, read or written, asked right after the
// call that failed: the system's code that call left in errno (callers set
// errno to 0 before it), else what the device itself reports.
QString ofFile(const QFileDevice& file);

// A failed statement: the sentence shown in an "Erreur" box.
QString ofStatement(const QSqlError& error);

// A data file that did not open. A lock, a read-only file, a damaged file or
// an unreachable disk each say so; only a file SQLite cannot read as a
// database at all (the wrong key, or no register) is reported as such.
QString ofOpening(const QSqlError& error);

} // namespace FailureReason
