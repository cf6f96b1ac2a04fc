#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// CSV as French spreadsheets write and read it. Written: UTF-8 with a
// byte-order mark, ";" between cells, CR-LF, RFC 4180 quoting, and every cell
// that a spreadsheet would run as a formula turned into text. Read: ";" or ","
// (detected from the header row), UTF-8 with or without a byte-order mark or
// Windows-1252 (detected), quoted cells over several lines.
namespace Csv {

// The cell as written: a leading "=", "+", "-", "@", tab or CR (after any
// apostrophes) gets one more apostrophe in front, so that it is shown as text.
QString protectCell(const QString& cell);
// The reverse, for the cells read back.
QString unprotectCell(const QString& cell);

QByteArray write(const QList<QStringList>& rows);

struct Table
{
    QList<QStringList> rows;
    QList<int> lines; // the line each row starts on, from 1
    QChar separator;
    QString encoding; // "UTF-8" or "Windows-1252"
};

struct Error
{
    int line = 0;
    QString reason;
};

bool read(const QByteArray& bytes, Table* table, Error* error);

// What readRows() found of the file as a whole.
struct Format
{
    QChar separator;
    QString encoding;
};

// Called with each row read and the line it starts on; false stops the
// reading, with the reason in `error`.
using RowHandler = std::function<bool(const QStringList& row, int line, Error* error)>;

// Reads the table from `device` one row at a time, never holding the whole
// file, its text or its rows: a first pass over the bytes finds the encoding
// (the device must be seekable), the header row the separator. False with
// the reason and its line when the file cannot be read or `row` stops.
bool readRows(QIODevice* device, const RowHandler& row, Format* format, Error* error);

} // namespace Csv
