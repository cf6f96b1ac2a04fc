#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// Person rows in a compact form, for lists of tens of thousands of rows: the
// values of the columns a list asks for, each entry followed by its history
// rows (former values, newest day first) as History::Attached orders them.
// The values of all rows lie in one block of UTF-8, each after its length:
// a 41-column map per row made a 35,000-entry company cost hundreds of MB.
// Values are decoded when asked for (the cells painted, a sort).
class PersonRows
{
public:
    // The former values of one person recorded on one day.
    struct FormerValues
    {
        QString day; // "dd/MM/yyyy"
        QVector<QPair<QString, QString>> fields; // column name, former value
    };
    // Person id to its days of former values, the most recent first.
    using History = QHash<qlonglong, QVector<FormerValues>>;
    // A value's UTF-8 bytes, as the data file holds them.
    struct Utf8
    {
        const char* data = nullptr;
        int size = 0;
    };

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
    bool hasValue(int row, int column) const;
    // The day of a history row's changes ("dd/MM/yyyy"); empty on an entry.
    QString historyDate(int row) const { return value(row, m_columns.size()); }

    // The row as the field map getPersonnesByBrouillon gives for it: the kept
    // columns and "id", and on a history row "type" and "sDate".
    QMap<QString, QString> toMap(int row) const;

    // Building: the entries with their values in column order, then their
    // history, each day's row placed right after its entry.
    void appendEntry(int id, const QString* values);
    // The same from the values' bytes: nothing is decoded.
    void appendEntry(int id, const Utf8* values);
    void attachHistory(const History& history);

private:
    struct Row
    {
        int id = 0;
        int entry = 0;
        int start = 0; // of its values in m_bytes
    };

    // Appends a row's values (columns, then the history day) to m_bytes,
    // each after its length (one byte, or 0xff and four bytes); returns
    // where they start.
    int pack(const QString* values);
    // The same for an entry's values given as bytes (its history day empty).
    int pack(const Utf8* values);
    // Where a value lies in m_bytes, and its length in bytes.
    QPair<const char*, int> span(int row, int column) const;

    QStringList m_columns;
    QHash<QString, int> m_index;
    QVector<Row> m_rows;
    QByteArray m_bytes;
};
