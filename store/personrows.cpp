/*
 * Keeps a long list of entries and their former values in one byte block instead of a map per row.
 * A packed row is the columns' values and then a history day. Each value is a length prefix
 * followed by UTF-8: one byte below 0xff, else 0xff and four little-endian bytes. For each row,
 * m_rows holds the person id, the index of its entry row and the row's start in m_bytes.
 */
#include "personrows.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

// UTF-8 written straight into the block: a QByteArray per value would cost
// an allocation for each of a million values. A lone surrogate is written
// as U+FFFD, as QString::toUtf8 does.
int utf8Length(const QString& text)
{
    // Must count exactly the bytes writeUtf8 writes, since pack sizes the block from it. E.g. "aé"
    // counts 1 + 2 = 3, a surrogate pair 4, and a lone surrogate 3 for its U+FFFD.
    int length = 0;
    const QChar* at = text.constData();
    const QChar* end = at + text.size();
    for (; at < end; ++at) {
        const ushort c = at->unicode();
        if (c < 0x80)
            length += 1;
        else if (c < 0x800)
            length += 2;
        else if (QChar::isHighSurrogate(c) && at + 1 < end && at[1].isLowSurrogate()) {
            length += 4;
            ++at;
        } else
            length += 3;
    }
    return length;
}

char* writeUtf8(const QString& text, char* out)
{
    const QChar* at = text.constData();
    const QChar* end = at + text.size();
    for (; at < end; ++at) {
        uint c = at->unicode();
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (c < 0x800) {
            *out++ = char(0xc0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3f));
            continue;
        }
        if (QChar::isHighSurrogate(c) && at + 1 < end && at[1].isLowSurrogate()) {
            // The pair becomes one code point above U+FFFF, written in four bytes; the low
            // surrogate is then skipped.
            c = QChar::surrogateToUcs4(ushort(c), at[1].unicode());
            ++at;
            *out++ = char(0xf0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3f));
            *out++ = char(0x80 | ((c >> 6) & 0x3f));
            *out++ = char(0x80 | (c & 0x3f));
            continue;
        }
        // A lone surrogate falls through to here and is replaced, keeping the three bytes
        // utf8Length counted.
        if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        *out++ = char(0xe0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3f));
        *out++ = char(0x80 | (c & 0x3f));
    }
    return out;
}

// Lengths 0 to 254 take one prefix byte; e.g. 300 is written ff 2c 01 00 00.
constexpr uchar longValue = 0xff;

} // namespace

PersonRows::PersonRows(const QStringList& columns)
    : m_columns(columns)
{
    for (int i = 0; i < columns.size(); ++i)
        m_index.insert(columns.at(i), i);
}

int PersonRows::pack(const QString* values)
{
    // The columns plus the history day, so `values` must hold m_columns.size() + 1 strings.
    const int count = m_columns.size() + 1;
    QVarLengthArray<int, 48> lengths(count);
    int bytes = 0;
    for (int i = 0; i < count; ++i) {
        lengths[i] = utf8Length(values[i]);
        bytes += (lengths[i] < longValue ? 1 : 5) + lengths[i];
    }
    // Everything is measured first so the block grows once; `out` is taken after the resize, which
    // may move the data.
    const int start = m_bytes.size();
    m_bytes.resize(start + bytes);
    char* out = m_bytes.data() + start;
    for (int i = 0; i < count; ++i) {
        const int length = lengths[i];
        if (length < longValue) {
            *out++ = char(length);
        } else {
            *out++ = char(longValue);
            for (int byte = 0; byte < 4; ++byte)
                *out++ = char((quint32(length) >> (8 * byte)) & 0xff);
        }
        out = writeUtf8(values[i], out);
    }
    return start;
}

int PersonRows::pack(const Utf8* values)
{
    // Here `values` holds only the columns, already in UTF-8; the day follows as a lone zero
    // prefix.
    const int count = m_columns.size();
    int bytes = 1; // the empty history day
    for (int i = 0; i < count; ++i)
        bytes += (values[i].size < longValue ? 1 : 5) + values[i].size;
    const int start = m_bytes.size();
    m_bytes.resize(start + bytes);
    char* out = m_bytes.data() + start;
    for (int i = 0; i < count; ++i) {
        const int length = values[i].size;
        if (length < longValue) {
            *out++ = char(length);
        } else {
            *out++ = char(longValue);
            for (int byte = 0; byte < 4; ++byte)
                *out++ = char((quint32(length) >> (8 * byte)) & 0xff);
        }
        // An empty value, such as a column the reader lacks, gets only its prefix; its data is not
        // read.
        if (length > 0)
            out = std::copy(values[i].data, values[i].data + length, out);
    }
    *out = 0;
    return start;
}

QPair<const char*, int> PersonRows::span(int row, int column) const
{
    // Walks the prefixes from the row's start, so reaching a column costs a pass over those before
    // it; `column` must not exceed m_columns.size(), the history day.
    const char* at = m_bytes.constData() + m_rows.at(row).start;
    for (int i = 0;; ++i) {
        int length = uchar(*at++);
        if (length == longValue) {
            length = 0;
            for (int byte = 0; byte < 4; ++byte)
                length |= int(uchar(*at++)) << (8 * byte);
        }
        if (i == column)
            return {at, length};
        at += length;
    }
}

QString PersonRows::value(int row, int column) const
{
    const QPair<const char*, int> at = span(row, column);
    return QString::fromUtf8(at.first, at.second);
}

bool PersonRows::hasValue(int row, int column) const
{
    // True only for non-empty text, so toMap leaves a former value that was empty out of a history
    // map.
    return span(row, column).second > 0;
}

void PersonRows::appendEntry(int id, const QString* values)
{
    // The history day of an entry is empty.
    QVarLengthArray<QString, 48> all(m_columns.size() + 1);
    std::copy(values, values + m_columns.size(), all.begin());
    const int start = pack(all.constData());
    m_rows.append({id, m_rows.size(), start});
}

void PersonRows::appendEntry(int id, const Utf8* values)
{
    const int start = pack(values);
    m_rows.append({id, m_rows.size(), start});
}

void PersonRows::attachHistory(const History& history)
{
    if (history.isEmpty())
        return;
    // The row list is rebuilt: entries keep their packed bytes and only get new positions, and
    // each day of former values is packed anew after its entry. E.g. entries 5 and 7, with two
    // days for 7, become rows 5, 7, 7, 7 with entry indexes 0, 1, 1, 1.
    QVector<Row> rows;
    rows.reserve(m_rows.size() + history.size());
    QVarLengthArray<QString, 48> all(m_columns.size() + 1);
    for (Row entry : qAsConst(m_rows)) {
        const int entryAt = rows.size();
        const int id = entry.id;
        entry.entry = entryAt;
        rows.append(entry);
        const auto found = history.constFind(id);
        if (found == history.cend())
            continue;
        for (const FormerValues& day : found.value()) {
            std::fill(all.begin(), all.end(), QString());
            for (const QPair<QString, QString>& field : day.fields) {
                // Changed columns that this list does not show are dropped.
                const int column = m_index.value(field.first, -1);
                if (column >= 0)
                    all[column] = field.second;
            }
            // The day goes in the extra slot, which entries leave empty.
            all[m_columns.size()] = day.day;
            const int start = pack(all.constData());
            rows.append({id, entryAt, start});
        }
    }
    m_rows.swap(rows);
}

QMap<QString, QString> PersonRows::toMap(int row) const
{
    // A history map holds only the columns that changed; an entry's, all.
    const bool history = isHistory(row);
    QMap<QString, QString> map;
    for (int column = 0; column < m_columns.size(); ++column) {
        if (!history || hasValue(row, column))
            map.insert(m_columns.at(column), value(row, column));
    }
    map.insert(QStringLiteral("id"), QString::number(id(row)));
    if (history) {
        map.insert(QStringLiteral("type"), QStringLiteral("update"));
        map.insert(QStringLiteral("sDate"), historyDate(row));
    }
    return map;
}
