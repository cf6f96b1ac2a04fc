#pragma once

#include "auditsql.h"
#include "registerstore.h"
#include "serversession.h"
#include "sqldialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

#include <algorithm>

// The error of the last statement of the store that failed. The operation
// that met it turns it into the French reason of RegisterStore::lastError().
inline QSqlError& statementFailure()
{
    static QSqlError error;
    return error;
}

// Reading result rows as field maps: every column under its name, NULL as
// the empty text.
// The columns of a result, with their positions in the order of their names:
// a row map is then built by appending each value after the previous one,
// without searching the map (a list of 41-column rows spends its time there).
struct RowLayout
{
    QStringList names;
    QVector<int> byName;
};

inline RowLayout rowLayout(const QSqlQuery& query)
{
    const QSqlRecord record = query.record();
    RowLayout layout;
    for (int i = 0; i < record.count(); ++i) {
        layout.names << record.fieldName(i);
        layout.byName << i;
    }
    // Stable: of two columns with one name, the later still wins.
    std::stable_sort(layout.byName.begin(), layout.byName.end(),
                     [&](int a, int b) { return layout.names.at(a) < layout.names.at(b); });
    return layout;
}

// A value as text; integers, the ids and flags of every row, without the
// locale machinery of QString::number.
inline QString valueText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (value.userType() != QMetaType::LongLong)
        return value.toString();
    qlonglong number = value.toLongLong();
    if (number < 0)
        return value.toString();
    char digits[24];
    int start = sizeof digits;
    do {
        digits[--start] = char('0' + number % 10);
        number /= 10;
    } while (number > 0);
    return QString::fromLatin1(digits + start, int(sizeof digits) - start);
}

inline FieldMap rowToMap(const QSqlQuery& query, const RowLayout& layout)
{
    FieldMap row;
    for (const int column : layout.byName)
        row.insert(row.cend(), layout.names.at(column), valueText(query.value(column)));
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

// Runs one of the statements every write runs, prepared once per connection
// and run again with new values: on a server, one round trip instead of a
// PREPARE, an EXECUTE and a DEALLOCATE. Null when it failed (the failure in
// statementFailure()). A SELECT must be finished (QSqlQuery::finish) before
// the statement's next use; the statements go with the connection.
inline QSqlQuery* execPrepared(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery* query = AuditSql::prepared(sql);
    if (query && AuditSql::execPrepared(query, values))
        return query;
    statementFailure() = AuditSql::lastFailure();
    return nullptr;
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
    // Outside a transaction, a server connection found lost is opened again
    // before the read, or after it when the read finds it lost, and the read
    // runs once more.
    ServerSession::ensureConnected();
    QSqlQuery query;
    query.setForwardOnly(true);
    FieldMapList rows;
    bool read = execBound(query, sql, values);
    if (!read && ServerSession::connectionLost() && ServerSession::ensureConnected()) {
        query = QSqlQuery();
        query.setForwardOnly(true);
        read = execBound(query, sql, values);
    }
    if (read) {
        const RowLayout layout = rowLayout(query);
        while (query.next())
            rows.append(rowToMap(query, layout));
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

// How many write transactions are open on the connection, the outer one
// and those nested in it.
inline int& openWriteTransactions()
{
    static int depth = 0;
    return depth;
}

// A write transaction taken at once (SqlDialect::beginWrite): another program
// that writes waits for it, and a read-then-write inside it cannot interleave
// with theirs. Rolled back unless committed. Opened inside another one, it is
// a savepoint of it: its writes join the outer transaction, and leave it
// untouched when rolled back.
class WriteTransaction
{
public:
    WriteTransaction()
    {
        const int depth = openWriteTransactions();
        if (depth > 0)
            m_savepoint = QStringLiteral("ecriture%1").arg(depth);
        m_active = m_savepoint.isEmpty() ? ServerSession::beginWrite(&statementFailure())
                                         : execPlain(QStringLiteral("SAVEPOINT ") + m_savepoint);
        if (m_active)
            ++openWriteTransactions();
    }
    ~WriteTransaction()
    {
        if (m_active)
            rollback();
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit()
    {
        if (!m_active)
            return false;
        if (execPlain(m_savepoint.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + m_savepoint)) {
            m_active = false;
            --openWriteTransactions();
            return true;
        }
        if (m_savepoint.isEmpty())
            ServerSession::noteCommitFailure();
        rollback();
        return false;
    }

    // Gives up the writes made so far (those of this savepoint only, when
    // nested). Does nothing once committed or rolled back.
    void rollback()
    {
        if (!m_active)
            return;
        if (m_savepoint.isEmpty()) {
            QSqlQuery().exec(QStringLiteral("ROLLBACK"));
        } else {
            QSqlQuery().exec(QStringLiteral("ROLLBACK TO ") + m_savepoint);
            QSqlQuery().exec(QStringLiteral("RELEASE ") + m_savepoint);
        }
        m_active = false;
        --openWriteTransactions();
    }

private:
    bool m_active = false;
    QString m_savepoint; // empty for the outer transaction
};
