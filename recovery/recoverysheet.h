#pragma once

#include <QDate>
#include <QString>

// The recovery sheet: one page to print and lock away, holding the
// installation key that opens the register and every backup of it, and how
// to write ledgora.ini again from it. The key is only ever put on the page:
// never in a log, a temporary file or a message.
namespace RecoverySheet {

// The key cut into groups of four characters for reading aloud and copying
// by hand, when it is made of letters and digits only (as generated keys
// are); any other key is given whole, as it must be typed.
QString groupedKey(const QString& key);
bool isGroupable(const QString& key);

// The line of ledgora.ini that holds the key, exactly as it stands in the
// installation file (escapes included), or "dataFileKey=<key>" when the file
// has no such line.
QString installationLine(const QString& iniPath, const QString& key);

// The page, as HTML with the printed pages' font rule; every value escaped.
// `iniPath` is where this installation keeps ledgora.ini (beside the
// program, or /etc/ledgora/ledgora.ini for the package): the sheet says to
// write it there again. `fingerprint` is the register's (its key and signed
// heads), which a later verification compares with; none when empty.
// `recoveryCode`, when given, is printed for the administrators: with it
// `ledgora-admin recover` gives a new password to one who lost theirs.
QString html(const QString& key, const QString& iniLine, const QString& dataFile, const QDate& date,
             const QString& iniPath, const QString& fingerprint = QString(), const QString& recoveryCode = QString());

} // namespace RecoverySheet
