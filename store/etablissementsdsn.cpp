#include "mydatabase.h"
#include "sqlrows.h"

// The company of each establishment met in payroll declarations. The table
// is the program's own addition: older programs ignore it.

namespace {

const QString createTable
    = QStringLiteral("CREATE TABLE IF NOT EXISTS [dsn_etablissements] ( [siret] varchar(14) PRIMARY KEY NOT NULL,"
                     " [societe_id] integer NOT NULL )");

} // namespace

QMap<QString, int> myDatabase::getEtablissementsDsn()
{
    QMap<QString, int> companies;
    bool read = false;
    const FieldMapList table = readMaps(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'dsn_etablissements'"), {},
        &read);
    if (!read || table.isEmpty())
        return companies;
    for (const FieldMap& row : readMaps(QStringLiteral("SELECT siret, societe_id FROM dsn_etablissements")))
        companies.insert(row.value(QStringLiteral("siret")), row.value(QStringLiteral("societe_id")).toInt());
    return companies;
}

bool myDatabase::rememberEtablissementDsn(const QString& siret, int societeId)
{
    WriteTransaction transaction;
    QSqlQuery query;
    if (!transaction.isActive() || !execPlain(createTable)
        || !execBound(query,
                      QStringLiteral("INSERT OR REPLACE INTO dsn_etablissements (siret, societe_id) VALUES (?, ?)"),
                      {siret, societeId})
        || !transaction.commit())
        return failed();
    return succeeded();
}

bool myDatabase::inOneTransaction(const std::function<bool()>& work)
{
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
