#include "csvformat.h"

#include <QBuffer>
#include <QTextCodec>

#include <algorithm>

namespace Csv {

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

bool isFormulaStart(QChar c)
{
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@')
        || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

// True when the cell, past its leading apostrophes, starts like a formula.
bool startsLikeFormula(const QString& cell)
{
    int i = 0;
    while (i < cell.size() && cell.at(i) == QLatin1Char('\''))
        ++i;
    return i < cell.size() && isFormulaStart(cell.at(i));
}

QString quoted(const QString& cell)
{
    const bool needsQuotes = cell.contains(QLatin1Char(';')) || cell.contains(QLatin1Char('"'))
        || cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'));
    if (!needsQuotes)
        return cell;
    return QLatin1Char('"') + QString(cell).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

constexpr qint64 chunkBytes = qint64(1) << 20;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The first pass: the encoding (UTF-8 with a byte-order mark, UTF-8, or
// Windows-1252 when the bytes are not UTF-8), and whether the file is a
// table at all (no NUL byte, something else than blanks).
bool survey(QIODevice* device, bool* byteOrderMark, QString* encoding, Error* error)
{
    if (!device->seek(0)) {
        *error = {0, u8("fichier illisible : %1").arg(device->errorString())};
        return false;
    }
    *byteOrderMark = device->peek(3) == QByteArray("\xEF\xBB\xBF");
    if (*byteOrderMark)
        device->read(3);
    QTextCodec::ConverterState state;
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    bool valid = true;
    bool blank = true;
    int lines = 1;
    while (!device->atEnd()) {
        const QByteArray chunk = device->read(chunkBytes);
        if (chunk.isEmpty()) {
            *error = {0, u8("fichier illisible : %1").arg(device->errorString())};
            return false;
        }
        const int nul = chunk.indexOf('\0');
        if (nul >= 0) {
            *error = {lines + int(chunk.left(nul).count('\n')),
                      u8("caractère nul : fichier binaire, ce n'est pas un tableau CSV")};
            return false;
        }
        lines += int(chunk.count('\n'));
        if (blank)
            blank = std::all_of(chunk.cbegin(), chunk.cend(), isBlank);
        if (valid && !*byteOrderMark) {
            utf8->toUnicode(chunk.constData(), chunk.size(), &state);
            valid = state.invalidChars == 0;
        }
    }
    if (blank) {
        *error = {1, u8("fichier vide")};
        return false;
    }
    *encoding = *byteOrderMark || (valid && state.remainingChars == 0) ? QStringLiteral("UTF-8")
                                                                       : QStringLiteral("Windows-1252");
    return true;
}

// The rows of the text fed to it, piece by piece: RFC 4180 quoting, quoted
// cells over several lines, CR, LF or CR-LF between rows.
class RowParser
{
public:
    RowParser(QChar separator, const RowHandler& handler)
        : m_separator(separator)
        , m_handler(handler)
    {
    }

    bool feed(const QString& text, Error* error)
    {
        for (const QChar c : text) {
            if (!take(c, error))
                return false;
        }
        return true;
    }

    bool finish(Error* error)
    {
        if (m_quoteInQuotes)
            m_inQuotes = false; // the closing quote was the last character
        if (m_inQuotes) {
            *error = {m_quoteLine, u8("guillemet ouvert et jamais fermé")};
            return false;
        }
        if (m_cellStarted || !m_cell.isEmpty())
            return endRow(error);
        return true;
    }

private:
    bool take(QChar c, Error* error)
    {
        if (m_afterCarriageReturn) {
            m_afterCarriageReturn = false;
            if (c == QLatin1Char('\n'))
                return true; // CR-LF is one line break
        }
        if (m_quoteInQuotes) {
            m_quoteInQuotes = false;
            if (c == QLatin1Char('"')) {
                m_cell += c; // a doubled quote
                return true;
            }
            m_inQuotes = false;
        }
        if (m_inQuotes) {
            if (c == QLatin1Char('"')) {
                m_quoteInQuotes = true;
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                ++m_line;
                m_cell += QLatin1Char('\n');
                m_afterCarriageReturn = c == QLatin1Char('\r');
            } else {
                m_cell += c;
            }
            return true;
        }
        if (c == QLatin1Char('"') && m_cell.isEmpty()) {
            m_inQuotes = true;
            m_quoteLine = m_line;
            m_cellStarted = true;
        } else if (c == m_separator) {
            m_row << m_cell;
            m_cell.clear();
            m_cellStarted = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (!endRow(error))
                return false;
            ++m_line;
            m_rowLine = m_line;
            m_afterCarriageReturn = c == QLatin1Char('\r');
        } else {
            m_cell += c;
            m_cellStarted = true;
        }
        return true;
    }

    bool endRow(Error* error)
    {
        m_row << m_cell;
        m_cell.clear();
        const bool go = m_handler(m_row, m_rowLine, error);
        m_row.clear();
        m_cellStarted = false;
        return go;
    }

    const QChar m_separator;
    const RowHandler& m_handler;
    QStringList m_row;
    QString m_cell;
    bool m_inQuotes = false;
    bool m_quoteInQuotes = false; // a quote met inside quotes: closing, or doubled
    bool m_afterCarriageReturn = false;
    bool m_cellStarted = false; // something was read for the current row
    int m_line = 1;
    int m_rowLine = 1;
    int m_quoteLine = 1;
};

// The separator of the header row: the more frequent of ";" and "," outside
// quotes, ";" when they tie (a one-column file).
QChar detectSeparator(const QString& text)
{
    int semicolons = 0;
    int commas = 0;
    bool inQuotes = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!inQuotes && c == QLatin1Char(';'))
            ++semicolons;
        else if (!inQuotes && c == QLatin1Char(','))
            ++commas;
    }
    return commas > semicolons ? QLatin1Char(',') : QLatin1Char(';');
}

} // namespace

QString protectCell(const QString& cell)
{
    return startsLikeFormula(cell) ? QLatin1Char('\'') + cell : cell;
}

QString unprotectCell(const QString& cell)
{
    return cell.startsWith(QLatin1Char('\'')) && startsLikeFormula(cell) ? cell.mid(1) : cell;
}

QByteArray write(const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString& cell : row)
            cells << quoted(protectCell(cell));
        text += cells.join(QLatin1Char(';'));
        text += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool readRows(QIODevice* device, const RowHandler& row, Format* format, Error* error)
{
    *error = Error();
    bool byteOrderMark = false;
    if (!survey(device, &byteOrderMark, &format->encoding, error))
        return false;
    if (!device->seek(byteOrderMark ? 3 : 0)) {
        *error = {0, u8("fichier illisible : %1").arg(device->errorString())};
        return false;
    }
    QTextDecoder decoder(QTextCodec::codecForName(format->encoding.toLatin1()));
    // The separator is the header row's: text is read until that row ends.
    QString text;
    while (!device->atEnd()) {
        text += decoder.toUnicode(device->read(chunkBytes));
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
            break;
    }
    format->separator = detectSeparator(text);
    RowParser parser(format->separator, row);
    if (!parser.feed(text, error))
        return false;
    text.clear();
    while (!device->atEnd()) {
        if (!parser.feed(decoder.toUnicode(device->read(chunkBytes)), error))
            return false;
    }
    return parser.finish(error);
}

bool read(const QByteArray& bytes, Table* table, Error* error)
{
    *table = Table();
    Table parsed;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    Format format;
    const bool read = readRows(
        &buffer,
        [&parsed](const QStringList& row, int line, Error*) {
            parsed.rows << row;
            parsed.lines << line;
            return true;
        },
        &format, error);
    if (!read)
        return false;
    parsed.separator = format.separator;
    parsed.encoding = format.encoding;
    *table = parsed;
    return true;
}

} // namespace Csv
