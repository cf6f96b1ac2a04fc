#include "auditsql.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <memory>

#include <sqlite3.h>

namespace AuditSql {

QSqlError& lastFailure()
{
    static QSqlError error;
    return error;
}

bool fail(const QString& reason)
{
    lastFailure() = QSqlError(reason, QString(), QSqlError::UnknownError);
    return false;
}

bool exec(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    bool ok = query.prepare(sql);
    if (ok) {
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok)
        lastFailure() = query.lastError();
    return ok;
}

namespace {

QHash<QString, QSqlQuery*>& preparedStatements()
{
    static QHash<QString, QSqlQuery*> statements;
    return statements;
}

} // namespace

QSqlQuery* prepared(const QString& sql)
{
    QSqlQuery*& query = preparedStatements()[sql];
    if (query)
        return query;
    auto made = std::make_unique<QSqlQuery>();
    made->setForwardOnly(true);
    if (!made->prepare(sql)) {
        lastFailure() = made->lastError();
        preparedStatements().remove(sql);
        return nullptr;
    }
    query = made.release();
    return query;
}

bool execPrepared(QSqlQuery* query, const QVariantList& values)
{
    if (!query)
        return false;
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, values.at(i));
    if (query->exec())
        return true;
    lastFailure() = query->lastError();
    query->finish();
    return false;
}

void forgetPrepared()
{
    qDeleteAll(preparedStatements());
    preparedStatements().clear();
}

bool run(const QString& sql, const QVariantList& values)
{
    QSqlQuery query;
    return exec(query, sql, values);
}

bool scalar(const QString& sql, const QVariantList& values, QVariant* value)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    if (!exec(query, sql, values))
        return false;
    *value = query.next() ? query.value(0) : QVariant();
    if (query.lastError().isValid()) {
        lastFailure() = query.lastError();
        return false;
    }
    query.finish();
    return true;
}

QString text(const QVariant& value)
{
    if (value.isNull())
        return QString(QLatin1String(""));
    if (value.userType() == QMetaType::LongLong)
        return QString::number(value.toLongLong());
    return value.toString();
}

bool inTransaction(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    return connection && sqlite3_get_autocommit(connection) == 0;
}

JoinedTransaction::JoinedTransaction()
{
    if (inTransaction(QSqlDatabase::database())) {
        m_active = true;
        return;
    }
    m_own = true;
    m_active = run(QStringLiteral("BEGIN IMMEDIATE"));
}

JoinedTransaction::~JoinedTransaction()
{
    if (m_own && m_active)
        QSqlQuery().exec(QStringLiteral("ROLLBACK"));
}

bool JoinedTransaction::commit()
{
    if (!m_active)
        return false;
    if (!m_own)
        return true;
    m_active = false;
    if (run(QStringLiteral("COMMIT")))
        return true;
    QSqlQuery().exec(QStringLiteral("ROLLBACK"));
    return false;
}

} // namespace AuditSql
