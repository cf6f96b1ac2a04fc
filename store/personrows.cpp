#include "personrows.h"

#include <QVarLengthArray>

PersonRows::PersonRows(const QStringList& columns)
    : m_columns(columns)
{
    for (int i = 0; i < columns.size(); ++i)
        m_index.insert(columns.at(i), i);
}

quint32 PersonRows::offset(const QString& packed, int index)
{
    const QChar* at = packed.constData() + index * offsetChars;
    return quint32(at[0].unicode()) | quint32(at[1].unicode()) << 16;
}

QString PersonRows::value(int row, int column) const
{
    const QString& packed = m_rows.at(row).packed;
    const quint32 start = offset(packed, column);
    return packed.mid(headerChars() + int(start), int(offset(packed, column + 1) - start));
}

QString PersonRows::pack(const QString* values, int count) const
{
    int textChars = 0;
    for (int i = 0; i < count; ++i)
        textChars += values[i].size();
    QString packed(headerChars() + textChars, Qt::Uninitialized);
    QChar* header = packed.data();
    QChar* text = header + headerChars();
    quint32 at = 0;
    for (int i = 0; i <= count; ++i) {
        header[i * offsetChars] = QChar(ushort(at & 0xffff));
        header[i * offsetChars + 1] = QChar(ushort(at >> 16));
        if (i == count)
            break;
        std::copy(values[i].constData(), values[i].constData() + values[i].size(), text + at);
        at += quint32(values[i].size());
    }
    return packed;
}

void PersonRows::appendEntry(int id, const QString* values)
{
    // The history day of an entry is empty.
    QVarLengthArray<QString, 48> all(m_columns.size() + 1);
    std::copy(values, values + m_columns.size(), all.begin());
    m_rows.append({id, m_rows.size(), pack(all.constData(), all.size())});
}

void PersonRows::attachHistory(const QHash<QString, QList<QMap<QString, QString>>>& byPerson)
{
    if (byPerson.isEmpty())
        return;
    const QString dayKey = QStringLiteral("sDate");
    QVector<Row> rows;
    rows.reserve(m_rows.size() + byPerson.size());
    QVarLengthArray<QString, 48> all(m_columns.size() + 1);
    for (Row& entry : m_rows) {
        const int entryAt = rows.size();
        entry.entry = entryAt;
        rows.append(std::move(entry));
        const auto found = byPerson.constFind(QString::number(rows.last().id));
        if (found == byPerson.cend())
            continue;
        for (const QMap<QString, QString>& changes : found.value()) {
            std::fill(all.begin(), all.end(), QString());
            for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
                const int column = m_index.value(it.key(), -1);
                if (column >= 0)
                    all[column] = it.value();
            }
            all[m_columns.size()] = changes.value(dayKey);
            rows.append({rows.at(entryAt).id, entryAt, pack(all.constData(), all.size())});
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
