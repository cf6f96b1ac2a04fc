#include "addedtables.h"
#include "registerstore.h"
#include "sqlrows.h"

// The company of each establishment met in payroll declarations. The table
// is the program's own addition: older programs ignore it.

QMap<QString, int> References::getEtablissementsDsn()
{
    QMap<QString, int> companies;
    bool exists = false;
    if (!SqlDialect::tableExists(QSqlDatabase::database(), QStringLiteral("dsn_etablissements"), &exists,
                                 &statementFailure())) {
        failed();
        return companies;
    }
    if (!exists)
        return companies;
    for (const FieldMap& row : readMaps(QStringLiteral("SELECT siret, societe_id FROM dsn_etablissements")))
        companies.insert(row.value(QStringLiteral("siret")), row.value(QStringLiteral("societe_id")).toInt());
    return companies;
}

bool References::rememberEtablissementDsn(const QString& siret, int societeId)
{
    WriteTransaction transaction;
    QSqlQuery query;
    if (!transaction.isActive()
        || !SqlDialect::ensure(QSqlDatabase::database(), AddedTables::dsnEtablissements, &statementFailure())
        || !execBound(query,
                      SqlDialect::upsert(QStringLiteral("dsn_etablissements"),
                                         {QStringLiteral("siret"), QStringLiteral("societe_id")},
                                         {QStringLiteral("siret")}),
                      {siret, societeId})
        || !transaction.commit())
        return failed();
    return succeeded();
}

bool RegisterStore::inOneTransaction(const std::function<bool()>& work)
{
    if (ServerSession::wrapsWrite())
        return ServerSession::retried([&] { return inOneTransaction(work); });
    WriteTransaction transaction;
    if (!transaction.isActive())
        return failed();
    if (!work()) {
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("L'opération n'a pas abouti : rien n'a été enregistré.");
        return false;
    }
    if (!transaction.commit())
        return failed();
    return succeeded();
}
