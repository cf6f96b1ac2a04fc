#include "csvformat.h"

#include <QTextCodec>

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

QString decode(const QByteArray& bytes, QString* encoding)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *encoding = QStringLiteral("UTF-8");
        return QString::fromUtf8(bytes.mid(3));
    }
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0) {
        *encoding = QStringLiteral("UTF-8");
        return text;
    }
    *encoding = QStringLiteral("Windows-1252");
    return QTextCodec::codecForName("Windows-1252")->toUnicode(bytes);
}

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

bool read(const QByteArray& bytes, Table* table, Error* error)
{
    *table = Table();
    *error = Error();
    if (bytes.contains('\0')) {
        *error = {int(bytes.left(bytes.indexOf('\0')).count('\n')) + 1,
                  u8("caractère nul : fichier binaire, ce n'est pas un tableau CSV")};
        return false;
    }
    Table parsed;
    const QString text = decode(bytes, &parsed.encoding);
    if (text.trimmed().isEmpty()) {
        *error = {1, u8("fichier vide")};
        return false;
    }
    parsed.separator = detectSeparator(text);

    QStringList row;
    QString cell;
    bool inQuotes = false;
    bool cellStarted = false; // something was read for the current row
    int line = 1;
    int rowLine = 1;
    int quoteLine = 1;
    const auto endCell = [&] {
        row << cell;
        cell.clear();
    };
    const auto endRow = [&] {
        endCell();
        parsed.rows << row;
        parsed.lines << rowLine;
        row.clear();
        cellStarted = false;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += QLatin1Char('"');
                    ++i;
                } else {
                    inQuotes = false;
                }
                continue;
            }
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                continue; // CR-LF inside a cell is one line break
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
                ++line;
            cell += c == QLatin1Char('\r') ? QLatin1Char('\n') : c;
            continue;
        }
        if (c == QLatin1Char('"') && cell.isEmpty()) {
            inQuotes = true;
            quoteLine = line;
            cellStarted = true;
        } else if (c == parsed.separator) {
            endCell();
            cellStarted = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
            ++line;
            rowLine = line;
        } else {
            cell += c;
            cellStarted = true;
        }
    }
    if (inQuotes) {
        *error = {quoteLine, u8("guillemet ouvert et jamais fermé")};
        return false;
    }
    if (cellStarted || !cell.isEmpty())
        endRow();
    *table = parsed;
    return true;
}

} // namespace Csv
