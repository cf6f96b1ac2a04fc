#pragma once

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Statement helpers of the journal, the seal and the roles. They work on the
// store's connection (the default one) unless given another.
namespace AuditSql {

// The failure of the last audit operation that failed, for the store to turn
// into its French reason.
QSqlError& lastFailure();
// Records a failure of the audit's own (not of a statement) and returns false.
bool fail(const QString& reason);

// Prepares `sql`, binds `values` in order and runs it; false records the failure.
bool exec(QSqlQuery& query, const QString& sql, const QVariantList& values = {});

// The statements every write runs (the seal's links, the journal's rows)
// are prepared once on the store's connection and run again with new values.
// A SELECT read this way must be finished (QSqlQuery::finish) before the
// next use. The store forgets them before it closes its connection.
QSqlQuery* prepared(const QString& sql);
bool execPrepared(QSqlQuery* query, const QVariantList& values);
void forgetPrepared();
// Runs a statement on the given connection and reads nothing back.
bool run(const QString& sql, const QVariantList& values = {});
// The single value of a one-row statement; a null value when there is no row.
bool scalar(const QString& sql, const QVariantList& values, QVariant* value);

// A value as the register stores its text: NULL is the empty text, integers
// are their digits.
QString text(const QVariant& value);

// Whether the connection is inside a transaction.
bool inTransaction(const QSqlDatabase& db);

// The caller's transaction when there is one, else a write transaction of
// its own (SqlDialect::beginWrite) that commit() ends and the destructor rolls
// back.
class JoinedTransaction
{
public:
    JoinedTransaction();
    ~JoinedTransaction();
    JoinedTransaction(const JoinedTransaction&) = delete;
    JoinedTransaction& operator=(const JoinedTransaction&) = delete;

    bool isActive() const { return m_active; }
    bool commit();

private:
    bool m_own = false;
    bool m_active = false;
};

} // namespace AuditSql
