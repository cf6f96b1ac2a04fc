#include "serverschema.h"

#include "addedtables.h"
#include "auditschema.h"
#include "schema.h"
#include "sqldialect.h"

#include <QMap>

namespace {

using SqlDialect::Engine;

// The tables of the schema versions that survive to the current one, as
// their last CREATE statement made them (acces as step 110 rebuilt it).
QMap<QString, QString> versionTables()
{
    QMap<QString, QString> tables;
    for (const QStringList* list : {&Schema::creationScript(), &Schema::stepTo110()}) {
        for (const QString& statement : *list) {
            if (statement.trimmed().startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
                tables.insert(SqlDialect::createdObject(statement), statement);
        }
    }
    // The two person tables are written below with the types they hold.
    tables.remove(QStringLiteral("personnes"));
    tables.remove(QStringLiteral("personnes_updates"));
    return tables;
}

// Indexes of the current version: those of the creation script that the
// steps kept, and the program's own.
QStringList versionIndexes()
{
    const QStringList dropped{QStringLiteral("idx_acces"), QStringLiteral("idx_personnes_updates")};
    QStringList indexes;
    for (const QString& statement : Schema::creationScript()) {
        const QString name = SqlDialect::createdObject(statement);
        if (statement.contains(QLatin1String("CREATE INDEX"), Qt::CaseInsensitive)
            || statement.contains(QLatin1String("CREATE UNIQUE INDEX"), Qt::CaseInsensitive)) {
            if (!dropped.contains(name))
                indexes << statement;
        }
    }
    for (const auto& extra : Schema::extraIndexes())
        indexes << extra.second;
    return indexes;
}

// `personnes` holds text in its writable columns (an empty text where
// there is no id, flag or date), whatever type SQLite declares for them.
QString personnesTable()
{
    const QStringList numbers{QStringLiteral("societe_id"), QStringLiteral("num_ordre")};
    QStringList columns;
    for (const QString& column : Schema::personneColumns()) {
        if (column == QLatin1String("id"))
            columns << QStringLiteral("id integer PRIMARY KEY NOT NULL");
        else if (numbers.contains(column))
            columns << column + QStringLiteral(" integer NULL");
        else if (column == QLatin1String("brouillon") || column == QLatin1String("updated"))
            columns << column + QStringLiteral(" integer DEFAULT 0 NOT NULL");
        else if (column == QLatin1String("date_creation") || column == QLatin1String("date_last_modif"))
            columns << column + QStringLiteral(" datetime DEFAULT CURRENT_TIMESTAMP NOT NULL");
        else
            columns << column + QStringLiteral(" text NULL");
    }
    return QStringLiteral("CREATE TABLE personnes ( %1 )").arg(columns.join(QStringLiteral(", ")));
}

const QString personnesUpdatesTable
    = QStringLiteral("CREATE TABLE personnes_updates ( id integer PRIMARY KEY NOT NULL, personne_id integer NOT NULL,"
                     " field_name varchar(255) NOT NULL, field_value varchar(255) NOT NULL,"
                     " date datetime DEFAULT CURRENT_TIMESTAMP NOT NULL )");

} // namespace

namespace ServerSchema {

QStringList statements()
{
    QStringList created = SqlDialect::serverFunctions();
    QStringList sqlite = versionTables().values();
    sqlite << personnesTable() << personnesUpdatesTable << versionIndexes();
    sqlite << AuditSchema::statements() << AddedTables::all();
    for (const QString& statement : qAsConst(sqlite))
        created << SqlDialect::translate(Engine::Server, statement);
    return created;
}

QStringList tables()
{
    QStringList names = versionTables().keys();
    names << QStringLiteral("personnes") << QStringLiteral("personnes_updates");
    for (const QString& statement : AuditSchema::statements() + AddedTables::all()) {
        if (statement.contains(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
            names << SqlDialect::createdObject(statement);
    }
    return names;
}

} // namespace ServerSchema
