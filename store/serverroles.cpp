#include "serverroles.h"

#include "serveraddress.h"
#include "serverconnection.h"
#include "serverschema.h"
#include "sqldialect.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QVariant>

namespace ServerRoles {

namespace {

const QString connectionName = QStringLiteral("ledgora_roles");

// Tables the workstation may only add rows to: the journal and the seal.
const QStringList appendOnly{QStringLiteral("journal"), QStringLiteral("sceau"), QStringLiteral("sceau_validations")};
// Tables the workstation only reads: the accounts and their roles (changed
// by the owner), the register's settings (written when the owner migrates or
// upgrades it).
const QStringList readOnly{QStringLiteral("acces"), QStringLiteral("roles"), QStringLiteral("config")};
// The head of the seal moves with every sealed write; a head written outside
// the program fails its keyed check.
const QString sealHead = QStringLiteral("sceau_tete");

// A role or schema name that goes into a statement as it is.
bool plainName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return pattern.match(name).hasMatch();
}

bool run(QSqlDatabase& db, const QString& sql, QString* reason)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    *reason = QStringLiteral("le serveur a refusé « %1 » : %2").arg(sql, query.lastError().databaseText());
    return false;
}

bool setUpOn(QSqlDatabase& db, const QString& workstation, const QString& password, QString* reason)
{
    QSqlQuery read(db);
    if (!read.exec(QStringLiteral("SELECT current_schema(), current_user")) || !read.next())
        return *reason = read.lastError().databaseText(), false;
    const QString schema = read.value(0).toString();
    const QString owner = read.value(1).toString();
    read.finish();
    if (!plainName(schema))
        return *reason = QStringLiteral("nom de schéma inattendu : %1").arg(schema), false;
    if (workstation == owner)
        return *reason
               = QStringLiteral("le rôle des postes doit être distinct du propriétaire du registre (%1)").arg(owner),
               false;
    bool exists = false;
    if (!SqlDialect::tableExists(db, QStringLiteral("personnes"), &exists, nullptr) || !exists)
        return *reason = QStringLiteral("la base ne contient pas de registre : créez-le d'abord avec ce compte"
                                        " (create ou migrate)"),
               false;
    read.prepare(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"));
    read.addBindValue(workstation);
    if (!read.exec())
        return *reason = read.lastError().databaseText(), false;
    const bool roleExists = read.next();
    read.finish();

    if (!run(db, QStringLiteral("BEGIN"), reason))
        return false;
    bool done = true;
    if (!roleExists) {
        QString create = QStringLiteral("CREATE ROLE %1 LOGIN").arg(workstation);
        if (!password.isEmpty()) {
            QSqlField literal(QStringLiteral("password"), QVariant::String);
            literal.setValue(password);
            create += QStringLiteral(" PASSWORD ") + db.driver()->formatValue(literal);
        }
        QSqlQuery query(db);
        if (!query.exec(create)) {
            *reason = QStringLiteral("création du rôle %1 refusée (le propriétaire a-t-il CREATEROLE ?) : %2")
                          .arg(workstation, query.lastError().databaseText());
            done = false;
        }
    }
    for (const QString& statement : grants(schema, workstation)) {
        if (!done)
            break;
        done = run(db, statement, reason);
    }
    done = done && run(db, QStringLiteral("COMMIT"), reason);
    if (!done)
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return done;
}

} // namespace

QStringList grants(const QString& schema, const QString& workstation)
{
    QStringList writable;
    for (const QString& table : ServerSchema::tables()) {
        if (!appendOnly.contains(table) && !readOnly.contains(table) && table != sealHead)
            writable << table;
    }
    const QString to = QStringLiteral(" TO ") + workstation;
    return {QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM PUBLIC, %2").arg(schema, workstation),
            QStringLiteral("GRANT USAGE ON SCHEMA %1").arg(schema) + to,
            QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1").arg(schema) + to,
            QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA %1").arg(schema) + to,
            QStringLiteral("GRANT INSERT, UPDATE, DELETE ON %1").arg(writable.join(QStringLiteral(", "))) + to,
            QStringLiteral("GRANT INSERT ON %1").arg(appendOnly.join(QStringLiteral(", "))) + to,
            // An anonymisation blanks a journal row's personal values; any
            // other text written there fails the seal's check.
            QStringLiteral("GRANT UPDATE (valeur_avant, valeur_apres, detail) ON journal") + to,
            QStringLiteral("GRANT INSERT, UPDATE ON %1").arg(sealHead) + to};
}

bool setUp(const QString& url, const QString& workstation, const QString& password, QString* reason)
{
    ServerAddress address;
    if (!ServerAddress::parse(url, &address, reason))
        return false;
    if (!plainName(workstation))
        return *reason
               = QStringLiteral("nom de rôle invalide : %1 (lettres minuscules, chiffres et _)").arg(workstation),
               false;
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(SqlDialect::serverDriver, connectionName);
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setDatabaseName(address.database);
        db.setUserName(address.account);
        db.setConnectOptions(address.connectOptions());
        if (db.open())
            done = setUpOn(db, workstation, password, reason);
        else
            *reason = ServerConnection::diagnose(address, QString()).reason;
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return done;
}

} // namespace ServerRoles
