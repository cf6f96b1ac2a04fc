#pragma once

#include "filerowreader.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

struct pg_conn;
struct pg_result;

// The same forward read as FileRowReader from the store's PostgreSQL
// server, through libpq's own connection: one result for the whole
// statement, each value as the UTF-8 text the server sent. It runs only
// outside a transaction and on values and columns whose text is the one the
// driver would give (texts, integers, dates); otherwise, or when the server
// refuses, exec() says no and the caller reads through the driver, which
// tells the failure (a server gone away included) as every other read does.
class ServerRowReader
{
public:
    using Utf8 = FileRowReader::Utf8;

    ServerRowReader();
    ~ServerRowReader();
    ServerRowReader(const ServerRowReader&) = delete;
    ServerRowReader& operator=(const ServerRowReader&) = delete;

    bool isOpen() const { return m_connection != nullptr; }

    // Runs `sql` ("?" placeholders) with `values`; false when it could not
    // be run this way, or when a column of `columns` (every column when
    // empty) is of a type whose text the driver would give otherwise.
    bool exec(const QString& sql, const QVariantList& values, const QStringList& columns = {});
    bool next() { return ++m_row < m_rows; }
    bool failed() const { return false; }

    int columnIndex(const QString& name) const;
    Utf8 text(int column) const;
    qint64 integer(int column) const;

private:
    bool plainColumns(const QStringList& columns) const;

    pg_conn* m_connection = nullptr;
    pg_result* m_result = nullptr;
    int m_rows = 0;
    int m_row = -1;
};
