#include "serverrowreader.h"

#include "sqldialect.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVarLengthArray>

#include <libpq-fe.h>

#include <cstdlib>

namespace {

// The types whose text from the server is what the driver's value gives as
// text: texts and integers (names, dates in text columns, ids, flags).
bool plainType(Oid type)
{
    switch (type) {
    case 19: // name
    case 20: // int8
    case 21: // int2
    case 23: // int4
    case 25: // text
    case 1042: // bpchar
    case 1043: // varchar
        return true;
    default:
        return false;
    }
}

// "?" placeholders as "$1", "$2"…, none inside a quoted text or name.
QByteArray numbered(const QString& sql)
{
    QByteArray out;
    const QByteArray in = sql.toUtf8();
    out.reserve(in.size() + 16);
    int next = 0;
    char quote = 0;
    for (const char c : in) {
        if (quote) {
            if (c == quote)
                quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$' + QByteArray::number(++next);
        } else {
            out += c;
        }
    }
    return out;
}

// A bound value as the server reads it; false for a kind of value left to
// the driver.
bool valueText(const QVariant& value, QByteArray* text, bool* null)
{
    *null = value.isNull();
    if (*null)
        return true;
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        *text = QByteArray::number(value.toLongLong());
        return true;
    case QMetaType::QString:
        *text = value.toString().toUtf8();
        return true;
    case QMetaType::QDate:
        *text = value.toDate().toString(Qt::ISODate).toUtf8();
        return true;
    default:
        return false;
    }
}

} // namespace

ServerRowReader::ServerRowReader()
{
    if (!SqlDialect::onServer())
        return;
    const QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isOpen())
        return;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return;
    auto* connection = *static_cast<PGconn* const*>(handle.constData());
    // Inside a transaction a refused statement would spoil it; a command
    // still running belongs to the driver.
    if (connection && PQstatus(connection) == CONNECTION_OK && PQtransactionStatus(connection) == PQTRANS_IDLE)
        m_connection = connection;
}

ServerRowReader::~ServerRowReader()
{
    PQclear(m_result);
}

bool ServerRowReader::exec(const QString& sql, const QVariantList& values, const QStringList& columns)
{
    PQclear(m_result);
    m_result = nullptr;
    m_rows = 0;
    m_row = -1;
    if (!m_connection)
        return false;
    QVector<QByteArray> texts(values.size());
    QVarLengthArray<const char*, 16> pointers(values.size());
    for (int i = 0; i < values.size(); ++i) {
        bool null = false;
        if (!valueText(values.at(i), &texts[i], &null))
            return false;
        pointers[i] = null ? nullptr : texts.at(i).constData();
    }
    m_result = PQexecParams(m_connection, numbered(sql).constData(), values.size(), nullptr, pointers.constData(),
                            nullptr, nullptr, 0);
    if (PQresultStatus(m_result) != PGRES_TUPLES_OK || !plainColumns(columns)) {
        PQclear(m_result);
        m_result = nullptr;
        return false;
    }
    m_rows = PQntuples(m_result);
    return true;
}

bool ServerRowReader::plainColumns(const QStringList& columns) const
{
    if (columns.isEmpty()) {
        for (int column = 0; column < PQnfields(m_result); ++column) {
            if (!plainType(PQftype(m_result, column)))
                return false;
        }
        return true;
    }
    for (const QString& name : columns) {
        const int column = columnIndex(name);
        if (column >= 0 && !plainType(PQftype(m_result, column)))
            return false;
    }
    return true;
}

int ServerRowReader::columnIndex(const QString& name) const
{
    // Quoted: the name as it is, never folded to lower case.
    return m_result ? PQfnumber(m_result, ('"' + name.toUtf8() + '"').constData()) : -1;
}

ServerRowReader::Utf8 ServerRowReader::text(int column) const
{
    if (PQgetisnull(m_result, m_row, column))
        return {};
    return {PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column)};
}

qint64 ServerRowReader::integer(int column) const
{
    return std::strtoll(PQgetvalue(m_result, m_row, column), nullptr, 10);
}
