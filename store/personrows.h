#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// Person rows in a compact form, for lists of tens of thousands of rows: the
// values of the columns a list asks for, each entry followed by its history
// rows (former values, newest day first) as History::Attached orders them.
// A row is one string holding its values after their offsets, not a map:
// a 41-column map per row made a 35,000-entry company cost hundreds of MB.
class PersonRows
{
public:
    PersonRows() = default;
    explicit PersonRows(const QStringList& columns);

    const QStringList& columns() const { return m_columns; }
    int columnIndex(const QString& name) const { return m_index.value(name, -1); }

    int size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }

    // The person's id, on history rows too.
    int id(int row) const { return m_rows.at(row).id; }
    // The row of the entry a history row belongs to; an entry's own row.
    int entryRow(int row) const { return m_rows.at(row).entry; }
    bool isHistory(int row) const { return m_rows.at(row).entry != row; }

    // The stored value of a column; on a history row, the former value of a
    // column that changed that day and the empty text for the others.
    QString value(int row, int column) const;
    bool hasValue(int row, int column) const { return length(m_rows.at(row).packed, column) > 0; }
    // The day of a history row's changes ("dd-MM-yyyy"); empty on an entry.
    QString historyDate(int row) const { return value(row, m_columns.size()); }

    // The row as the field map getPersonnesFromSql gives for it: the kept
    // columns and "id", and on a history row "type" and "sDate".
    QMap<QString, QString> toMap(int row) const;

    // Building: the entries with their values in column order, then their
    // history maps (person id to its maps of former values, newest first),
    // each placed right after its entry.
    void appendEntry(int id, const QString* values);
    void attachHistory(const QHash<QString, QList<QMap<QString, QString>>>& byPerson);

private:
    struct Row
    {
        int id = 0;
        int entry = 0;
        QString packed;
    };

    // Offsets are two characters each (32 bits): a value may be long.
    static constexpr int offsetChars = 2;
    static quint32 offset(const QString& packed, int index);
    int headerChars() const { return (m_columns.size() + 2) * offsetChars; }
    int length(const QString& packed, int column) const
    {
        return int(offset(packed, column + 1) - offset(packed, column));
    }
    // The values (columns, then the history day) packed behind their offsets.
    QString pack(const QString* values, int count) const;

    QStringList m_columns;
    QHash<QString, int> m_index;
    QVector<Row> m_rows;
};
