#include "filerowreader.h"

#include "sqldialect.h"
#include "sqlrows.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

FileRowReader::FileRowReader()
{
    if (SqlDialect::onServer())
        return;
    const QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isOpen())
        return;
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_connection = *static_cast<sqlite3* const*>(handle.constData());
}

FileRowReader::~FileRowReader()
{
    sqlite3_finalize(m_statement);
}

bool FileRowReader::fail()
{
    m_failed = true;
    const int code = m_connection ? sqlite3_extended_errcode(m_connection) : SQLITE_MISUSE;
    const QString message
        = m_connection ? QString::fromUtf8(sqlite3_errmsg(m_connection)) : QStringLiteral("no data file open");
    statementFailure()
        = QSqlError(QStringLiteral("Unable to fetch row"), message, QSqlError::StatementError, QString::number(code));
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    return false;
}

bool FileRowReader::exec(const QString& sql, const QVariantList& values)
{
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_failed = false;
    if (!m_connection)
        return fail();
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_connection, text.constData(), text.size(), &m_statement, nullptr) != SQLITE_OK)
        return fail();
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        int bound = SQLITE_OK;
        switch (value.isNull() ? QMetaType::UnknownType : value.userType()) {
        case QMetaType::UnknownType:
            bound = sqlite3_bind_null(m_statement, i + 1);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            bound = sqlite3_bind_int64(m_statement, i + 1, value.toLongLong());
            break;
        case QMetaType::Double:
            bound = sqlite3_bind_double(m_statement, i + 1, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            bound = sqlite3_bind_blob(m_statement, i + 1, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray utf8 = value.toString().toUtf8();
            bound = sqlite3_bind_text(m_statement, i + 1, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
        }
        }
        if (bound != SQLITE_OK)
            return fail();
    }
    return true;
}

bool FileRowReader::next()
{
    if (!m_statement)
        return false;
    const int step = sqlite3_step(m_statement);
    if (step == SQLITE_ROW)
        return true;
    if (step != SQLITE_DONE)
        return fail();
    // Done: the read lock goes now, not when the reader does.
    sqlite3_reset(m_statement);
    return false;
}

int FileRowReader::columnCount() const
{
    return m_statement ? sqlite3_column_count(m_statement) : 0;
}

int FileRowReader::columnIndex(const QString& name) const
{
    const QByteArray wanted = name.toUtf8();
    for (int column = 0; column < columnCount(); ++column) {
        if (wanted == sqlite3_column_name(m_statement, column))
            return column;
    }
    return -1;
}

FileRowReader::Utf8 FileRowReader::text(int column)
{
    if (sqlite3_column_type(m_statement, column) == SQLITE_FLOAT) {
        m_number = QVariant(sqlite3_column_double(m_statement, column)).toString().toUtf8();
        return {m_number.constData(), m_number.size()};
    }
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return {data, data ? sqlite3_column_bytes(m_statement, column) : 0};
}

qint64 FileRowReader::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}
