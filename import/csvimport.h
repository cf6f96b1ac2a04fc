#pragma once

#include "csvformat.h"
#include "importentry.h"

#include <QSet>

// A staff spreadsheet saved as CSV by Excel or LibreOffice: a header row of
// French column names, then one person a row, dates "jj/mm/aaaa". Rows that
// cannot be read are listed with their line and reason and left out; the
// others become entries for the same preview as the DSN.
namespace CsvImport {

struct Column
{
    QString field; // the register column
    QString header; // as the model file writes it
    QStringList aliases; // other headers taken for it
};

// Every column the import reads, in the model file's order.
const QList<Column>& columns();

// The model file "modele-import.csv": every column and one example row.
QByteArray modelFile();
QString modelFileName();

// What the import needs from the register to read a row.
struct Context
{
    FieldMapList interims, groupements, ecoles; // to find a partner by its name
    QStringList nationalites; // the labels of the nationality list
    QStringList permitFree; // nationalities that need no work permit
};

struct BadRow
{
    int line;
    QString reason;
};

struct Result
{
    ImportEntries entries;
    QStringList ignoredColumns; // unknown or repeated headers
    QList<BadRow> badRows;
    QString encoding;
    QChar separator;
};

// False when the file as a whole cannot be read (empty, binary, unclosed
// quote, a required column missing): nothing of it is then taken.
bool read(const QByteArray& bytes, const QString& fileName, const Context& context, Result* result, Csv::Error* error);
bool readFile(const QString& path, const Context& context, Result* result, Csv::Error* error);

// The register's contract type for a text typed in a spreadsheet ("CDI",
// "Contrat de professionnalisation"...); empty when none.
QString contractType(const QString& typed);

} // namespace CsvImport
