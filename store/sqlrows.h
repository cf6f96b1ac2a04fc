#pragma once

#include "mydatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

// The error of the last statement of the store that failed. The operation
// that met it turns it into the French reason of myDatabase::lastError().
inline QSqlError& statementFailure()
{
    static QSqlError error;
    return error;
}

// Reading result rows as field maps: every column under its name, NULL as
// the empty text.
inline QStringList columnNames(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

inline FieldMap rowToMap(const QSqlQuery& query, const QStringList& columns)
{
    FieldMap row;
    for (int i = 0; i < columns.size(); ++i) {
        const QVariant value = query.value(i);
        row.insert(columns.at(i), value.isNull() ? QString() : value.toString());
    }
    return row;
}

// Prepares `sql`, binds `values` in order and runs it.
inline bool execBound(QSqlQuery& query, const QString& sql, const QVariantList& values = {})
{
    bool ok = query.prepare(sql);
    if (ok) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok)
        statementFailure() = query.lastError();
    return ok;
}

// Runs a statement that takes no values, such as a transaction command.
inline bool execPlain(const QString& sql)
{
    QSqlQuery query;
    if (query.exec(sql))
        return true;
    statementFailure() = query.lastError();
    return false;
}

// Every row of the statement; a statement that fails, even after some rows,
// gives nothing (and false in `ok`), never part of the rows as if whole.
inline FieldMapList selectMaps(const QString& sql, const QVariantList& values = {}, bool* ok = nullptr)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    FieldMapList rows;
    bool read = execBound(query, sql, values);
    if (read) {
        const QStringList columns = columnNames(query);
        while (query.next())
            rows.append(rowToMap(query, columns));
        read = !query.lastError().isValid();
        if (!read) {
            statementFailure() = query.lastError();
            rows.clear();
        }
    }
    if (ok)
        *ok = read;
    return rows;
}

inline QStringList firstColumn(const FieldMapList& rows)
{
    QStringList texts;
    for (const FieldMap& row : rows)
        texts << row.first();
    return texts;
}

// The empty text for a missing key or a null value: the register stores ''
// for "no value", never NULL, so that every reader can compare with ''.
inline QString textValue(const FieldMap& data, const QString& key)
{
    const QString value = data.value(key);
    return value.isNull() ? QString(QLatin1String("")) : value;
}

// A write transaction taken at once (BEGIN IMMEDIATE): another program that
// writes waits for it, and a read-then-write inside it cannot interleave with
// theirs. Rolled back unless committed.
class WriteTransaction
{
public:
    WriteTransaction() { m_active = execPlain(QStringLiteral("BEGIN IMMEDIATE")); }
    ~WriteTransaction()
    {
        if (m_active)
            QSqlQuery().exec(QStringLiteral("ROLLBACK"));
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit()
    {
        if (!m_active)
            return false;
        m_active = false;
        if (execPlain(QStringLiteral("COMMIT")))
            return true;
        QSqlQuery().exec(QStringLiteral("ROLLBACK"));
        return false;
    }

private:
    bool m_active = false;
};
