// The store on a PostgreSQL server: connecting, creating a register in an
// empty database, and copying a data file's register into one.

#include "registerstore.h"

#include "auditregister.h"
#include "auditsql.h"
#include "serveraddress.h"
#include "serverconnection.h"
#include "serverschema.h"
#include "serversession.h"
#include "sqlrows.h"

#include <QHash>
#include <QSet>
#include <QSqlDriver>

#include <QSqlRecord>
#include <algorithm>

namespace {

const QString copyConnection = QStringLiteral("ledgora_copie_serveur");

// A statement without values is sent as it is: the server prepares only
// SELECT, INSERT, UPDATE and DELETE, never SET nor CREATE.
bool runOn(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(db);
    bool ok = values.isEmpty() || query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    ok = ok && (values.isEmpty() ? query.exec(sql) : query.exec());
    if (!ok)
        statementFailure() = query.lastError();
    return ok;
}

// Relations (tables, sequences, views) of the connection's schema.
bool isEmptyDatabase(const QSqlDatabase& db, bool* empty)
{
    QSqlQuery query(db);
    if (!query.exec(
            QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                           " WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f')"))
        || !query.next()) {
        statementFailure() = query.lastError();
        return false;
    }
    *empty = query.value(0).toInt() == 0;
    return true;
}

QString notEmpty(const ServerAddress& address)
{
    return QStringLiteral("La base « %1 » du serveur %2 n'est pas vide : un registre n'est créé ou copié que dans"
                          " une base vide, pour ne rien mêler ni écraser.")
        .arg(address.database, address.host);
}

} // namespace

void RegisterStore::setServerPassword(const QString& password)
{
    m_serverPassword = password;
}

QString RegisterStore::serverKeepsBackups()
{
    return QStringLiteral("Le registre est sur un serveur PostgreSQL : ses sauvegardes sont celles du serveur"
                          " (pg_dump ou sauvegarde continue), faites par son administrateur.");
}

bool RegisterStore::connectServer(const QString& url, const QString& connectionName)
{
    m_serverPasswordWanted = false;
    ServerAddress address;
    QString reason;
    if (!ServerAddress::parse(url, &address, &reason))
        return failed(reason);
    // The seal's key comes from the installation, for a server as for a file.
    if (dataFilePassword().isEmpty())
        return failed(QStringLiteral("Clé de l'installation absente (ledgora.ini) : elle scelle le registre."));
    if (!QSqlDatabase::isDriverAvailable(SqlDialect::serverDriver))
        return failed(QStringLiteral("Pilote PostgreSQL de Qt introuvable (paquet libqt5sql5-psql)."));
    const bool isDefault = connectionName == QLatin1String(QSqlDatabase::defaultConnection);
    if (isDefault) {
        AuditSql::forgetPrepared();
        ServerSession::setExpected(false);
        m_serverUrl.clear();
    }
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(SqlDialect::serverDriver, connectionName);
    db.setHostName(address.host);
    db.setPort(address.port);
    db.setDatabaseName(address.database);
    db.setUserName(address.account);
    db.setPassword(m_serverPassword);
    db.setConnectOptions(address.connectOptions());
    if (!db.open()) {
        const ServerConnection::Failure failure = ServerConnection::diagnose(address, m_serverPassword);
        m_serverPasswordWanted = failure.passwordWanted;
        return failed(failure.reason);
    }
    if (!ServerSession::applySettings(db, &statementFailure())) {
        db.close();
        return failed();
    }
    if (isDefault) {
        m_serverUrl = address.url();
        ServerSession::setExpected(true);
    }
    return succeeded();
}

bool RegisterStore::openServer(const QString& url)
{
    if (!connectServer(url, QSqlDatabase::defaultConnection))
        return false;
    session().setLiveRowId(0);
    if (!serverDatabaseHoldsRegister() || !prepareRegister()) {
        closeConnection();
        return false;
    }
    return succeeded();
}

bool RegisterStore::serverDatabaseHoldsRegister()
{
    for (const char* table : {"personnes", "societe", "acces", "config"}) {
        bool exists = false;
        if (!SqlDialect::tableExists(QSqlDatabase::database(), QLatin1String(table), &exists, &statementFailure()))
            return failed();
        if (!exists)
            return failed(QStringLiteral("La base du serveur ne contient pas de registre Ledgora : créez-y un registre"
                                         " (Configuration, ou ledgora-admin create) ou copiez-y un fichier"
                                         " (ledgora-admin migrate)."));
    }
    return true;
}

bool RegisterStore::createOnServer(const QString& url, const QString& adminPassword, const QString& adminName)
{
    const QString previous = registerLocation();
    const FieldMap user = session().account();
    if (!connectServer(url, QSqlDatabase::defaultConnection)) {
        const QString error = m_lastError;
        reopen(previous);
        return failed(error);
    }
    session().logOut();
    bool created = false;
    {
        // The schema, the version and the administrator account are written
        // together, or nothing is.
        WriteTransaction transaction;
        bool empty = false;
        if (!transaction.isActive() || !isEmptyDatabase(QSqlDatabase::database(), &empty)) {
            failed();
        } else if (!empty) {
            ServerAddress address;
            ServerAddress::parse(url, &address, nullptr);
            failed(notEmpty(address));
        } else {
            const QStringList schema = ServerSchema::statements();
            created = std::all_of(schema.cbegin(), schema.cend(),
                                  [](const QString& statement) { return execPlain(statement); })
                || failed();
            created = created
                && (execPlain(QStringLiteral("INSERT INTO config (name, value) VALUES ('version', '130')"))
                    || failed());
            created = created && writeFirstAccount(adminName, adminPassword) && (transaction.commit() || failed());
        }
    }
    if (created)
        return succeeded();
    const QString error = m_lastError;
    session().logIn(user);
    closeConnection();
    reopen(previous);
    return failed(error);
}

namespace {

// The columns of a server table.
QStringList serverColumns(const QSqlDatabase& server, const QString& table)
{
    QSqlQuery query(server);
    // The table name is one of the schema's own.
    if (!query.exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(table))) {
        statementFailure() = query.lastError();
        return {};
    }
    QStringList names;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

// Copies every row of `table`, several rows per statement: a register of
// tens of thousands of entries is copied in a few thousand statements.
bool copyTable(const QSqlDatabase& file, const QSqlDatabase& server, const QString& table, qint64* rows,
               QString* reason)
{
    QSqlQuery read(file);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT * FROM %1").arg(table))) {
        statementFailure() = read.lastError();
        return false;
    }
    const QSqlRecord record = read.record();
    const QStringList known = serverColumns(server, table);
    if (known.isEmpty())
        return false;
    QStringList columns;
    for (int i = 0; i < record.count(); ++i) {
        if (!known.contains(record.fieldName(i))) {
            *reason = QStringLiteral("La colonne %1.%2 du fichier n'existe pas dans un registre de cette version :"
                                     " rien n'a été copié.")
                          .arg(table, record.fieldName(i));
            return false;
        }
        columns << record.fieldName(i);
    }
    const int perRow = columns.size();
    const int perStatement = qMax(1, 2000 / perRow);
    const QString row = QLatin1Char('(') + QStringLiteral("?,").repeated(perRow).chopped(1) + QLatin1Char(')');
    const auto insert = [&](int count) {
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(table, columns.join(QLatin1Char(',')), (row + QLatin1Char(',')).repeated(count).chopped(1));
    };
    QSqlQuery full(server);
    if (!full.prepare(insert(perStatement))) {
        statementFailure() = full.lastError();
        return false;
    }
    QVariantList values;
    int pending = 0;
    const auto flush = [&](QSqlQuery& query) {
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        const bool ok = query.exec();
        if (!ok)
            statementFailure() = query.lastError();
        values.clear();
        pending = 0;
        return ok;
    };
    *rows = 0;
    while (read.next()) {
        for (int i = 0; i < perRow; ++i)
            values << read.value(i);
        ++*rows;
        if (++pending == perStatement && !flush(full))
            return false;
    }
    if (read.lastError().isValid()) {
        statementFailure() = read.lastError();
        return false;
    }
    if (pending > 0) {
        QSqlQuery last(server);
        if (!last.prepare(insert(pending))) {
            statementFailure() = last.lastError();
            return false;
        }
        return flush(last);
    }
    return true;
}

// The highest id each SQLite AUTOINCREMENT table ever gave: ids of deleted
// rows are not given again on the server either.
QHash<QString, qint64> givenIds(const QSqlDatabase& file)
{
    QHash<QString, qint64> given;
    bool exists = false;
    if (!SqlDialect::tableExists(file, QStringLiteral("sqlite_sequence"), &exists, nullptr) || !exists)
        return given;
    QSqlQuery query(file);
    query.exec(QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
    while (query.next())
        given.insert(query.value(0).toString(), query.value(1).toLongLong());
    return given;
}

// Each identity continues after the highest id copied (or ever given).
bool continueIds(const QSqlDatabase& server, const QHash<QString, qint64>& given)
{
    QSqlQuery identities(server);
    if (!identities.exec(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns"
                                        " WHERE table_schema = current_schema() AND is_identity = 'YES'"))) {
        statementFailure() = identities.lastError();
        return false;
    }
    while (identities.next()) {
        const QString table = identities.value(0).toString();
        const QString column = identities.value(1).toString();
        QSqlQuery highest(server);
        // Names read from the schema's own catalogue.
        if (!highest.exec(QStringLiteral("SELECT coalesce(max(%1), 0) FROM %2").arg(column, table))
            || !highest.next()) {
            statementFailure() = highest.lastError();
            return false;
        }
        const qint64 last = qMax(highest.value(0).toLongLong(), given.value(table));
        if (!runOn(server, QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?, ?)"),
                   {table, column, qMax<qint64>(last, 1), last > 0}))
            return false;
    }
    return true;
}

bool copyRegister(const QSqlDatabase& file, const QSqlDatabase& server, const ServerAddress& address,
                  QStringList* copied, QString* reason)
{
    bool empty = false;
    if (!isEmptyDatabase(server, &empty))
        return false;
    if (!empty)
        return *reason = notEmpty(address), false;
    QSet<QString> fileTables;
    if (!SqlDialect::tableNames(file, &fileTables, &statementFailure()))
        return false;
    const QStringList tables = ServerSchema::tables();
    for (const QString& table : qAsConst(fileTables)) {
        if (!tables.contains(table))
            return *reason = QStringLiteral("Le fichier contient une table que cette version ne connaît pas (%1) :"
                                            " rien n'a été copié.")
                                 .arg(table),
                   false;
    }
    for (const QString& statement : ServerSchema::statements()) {
        if (!runOn(server, statement))
            return false;
    }
    copied->clear();
    for (const QString& table : tables) {
        if (!fileTables.contains(table))
            continue;
        qint64 rows = 0;
        if (!copyTable(file, server, table, &rows, reason))
            return false;
        *copied << QStringLiteral("%1 : %2").arg(table).arg(rows);
    }
    // The ids first: the seal's mark is a new row of `config`.
    if (!continueIds(server, givenIds(file)))
        return false;
    qint64 mark = 0;
    return SqlDialect::readSealMark(file, &mark, &statementFailure())
        && (mark == 0 || SqlDialect::writeSealMark(server, mark, &statementFailure()));
}

} // namespace

bool RegisterStore::copyToServer(const QString& url, QStringList* copied)
{
    if (!isOpen() || SqlDialect::onServer())
        return failed(QStringLiteral("Ouvrez d'abord le fichier du registre à copier."));
    if (!connectServer(url, copyConnection))
        return false;
    ServerAddress address;
    ServerAddress::parse(url, &address, nullptr);
    QString reason;
    bool done = false;
    {
        const QSqlDatabase file = QSqlDatabase::database();
        const QSqlDatabase server = QSqlDatabase::database(copyConnection, false);
        // The file is read in one snapshot (a program writing meanwhile
        // waits); the server gets everything in one transaction.
        if (SqlDialect::beginSnapshot(file, &statementFailure())) {
            if (SqlDialect::beginWrite(server, &statementFailure())) {
                done = copyRegister(file, server, address, copied, &reason) && runOn(server, QStringLiteral("COMMIT"));
                if (!done)
                    QSqlQuery(server).exec(QStringLiteral("ROLLBACK"));
                // The planner's statistics of the tables just filled: until
                // the server's own pass, lists would be read by plans made
                // for empty tables.
                else
                    QSqlQuery(server).exec(QStringLiteral("ANALYZE"));
            }
            QSqlQuery(file).exec(QStringLiteral("ROLLBACK"));
        }
        QSqlDatabase::database(copyConnection, false).close();
    }
    QSqlDatabase::removeDatabase(copyConnection);
    if (done)
        return succeeded();
    return reason.isEmpty() ? failed() : failed(reason);
}
