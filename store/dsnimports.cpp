/*
 * Keeps, in tables added to the register, what each payroll declaration import did to entries and
 * which payroll contract number each entry holds, and reads both back per company. The writers
 * create their table on first use. On a register that never imported, the readers find no table
 * and return an empty list. On failure, the driver error goes into statementFailure(), and
 * failure() joins it to a French message for the caller.
 */
#include "dsnimports.h"

#include "addedtables.h"
#include "sqlrows.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace DsnImports {

namespace {

// Every value goes in as a JSON string, so fromJson() gets back the same texts under the same
// keys.
QString json(const FieldMap& values)
{
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

FieldMap fromJson(const QString& text)
{
    FieldMap values;
    // Text that is not a JSON object yields an empty object, and so an empty map.
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        values.insert(it.key(), it.value().toString());
    return values;
}

// A text bound as such, never as NULL.
QString text(const QString& value)
{
    // A null QString would bind as NULL into the NOT NULL columns; an empty one binds as ''.
    return value.isNull() ? QString(QLatin1String("")) : value;
}

QString failure(const QString& what)
{
    // The message reads "what : driver text", the caller's French phrase first.
    return QString::fromUtf8("%1 : %2").arg(what, statementFailure().text());
}

} // namespace

bool remember(int societeId, const QList<Record>& records, QString* error)
{
    // With nothing to record, no table is created.
    if (records.isEmpty())
        return true;
    if (!SqlDialect::ensure(QSqlDatabase::database(), AddedTables::dsnImports, &statementFailure())) {
        *error = failure(QString::fromUtf8("la table des déclarations importées n'a pas pu être créée"));
        return false;
    }
    // Prepared once for all the records.
    QSqlQuery query;
    bool ok = query.prepare(QStringLiteral("INSERT INTO dsn_imports (societe_id, siret, mois, fraction, personne_id,"
                                           " creation, avant, apres) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // The loop stops at the first failed statement; a failed prepare leaves ok false and skips the
    // loop entirely.
    for (auto record = records.cbegin(); ok && record != records.cend(); ++record) {
        // Each record binds eight values, in the order of the eight placeholders.
        for (const QVariant& value :
             {QVariant(societeId), QVariant(text(record->declaration.siret)), QVariant(text(record->declaration.month)),
              QVariant(text(record->declaration.fraction)), QVariant(record->personneId),
              QVariant(record->created ? 1 : 0), QVariant(json(record->before)), QVariant(json(record->after))})
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok) {
        // Records executed before the failure are not undone here.
        statementFailure() = query.lastError();
        *error = failure(QString::fromUtf8("la déclaration importée n'a pas pu être notée"));
    }
    return ok;
}

bool ofCompany(int societeId, QList<Record>* records, QString* error)
{
    records->clear();
    bool exists = false;
    if (!SqlDialect::tableExists(QSqlDatabase::database(), QStringLiteral("dsn_imports"), &exists,
                                 &statementFailure())) {
        *error = failure(QString::fromUtf8("les déclarations importées n'ont pas pu être lues"));
        return false;
    }
    // A register without the table has no imports, so the result is true with an empty list.
    if (!exists)
        return true;
    bool ok = false;
    // For each person, the import that created the entry comes before those that changed it.
    const FieldMapList rows = selectMaps(QStringLiteral("SELECT siret, mois, fraction, personne_id, creation, avant,"
                                                        " apres FROM dsn_imports WHERE societe_id = ?"
                                                        " ORDER BY personne_id, creation DESC"),
                                         {societeId}, &ok);
    if (!ok) {
        *error = failure(QString::fromUtf8("les déclarations importées n'ont pas pu être lues"));
        return false;
    }
    for (const FieldMap& row : rows) {
        Record record;
        record.declaration = {row.value(QStringLiteral("siret")), row.value(QStringLiteral("mois")),
                              row.value(QStringLiteral("fraction"))};
        record.personneId = row.value(QStringLiteral("personne_id")).toInt();
        // Only "1" counts as a creation; any other value counts as a change.
        record.created = row.value(QStringLiteral("creation")) == QLatin1String("1");
        record.before = fromJson(row.value(QStringLiteral("avant")));
        record.after = fromJson(row.value(QStringLiteral("apres")));
        *records << record;
    }
    return true;
}

bool rememberContracts(const QList<Contract>& contracts, QString* error)
{
    if (contracts.isEmpty())
        return true;
    const QString what = QString::fromUtf8("le numéro de contrat n'a pas pu être noté");
    if (!SqlDialect::ensure(QSqlDatabase::database(), AddedTables::dsnContrats, &statementFailure())) {
        *error = failure(what);
        return false;
    }
    QSqlQuery forget;
    QSqlQuery note;
    // Both statements are prepared before any contract is handled, so a prepare failure writes
    // nothing.
    if (!forget.prepare(QStringLiteral("DELETE FROM dsn_contrats WHERE personne_id = ?"))
        || !note.prepare(QStringLiteral("INSERT INTO dsn_contrats (personne_id, siret, numero) VALUES (?, ?, ?)"))) {
        // Takes the error of whichever statement failed, checking forget's first.
        statementFailure() = forget.lastError().isValid() ? forget.lastError() : note.lastError();
        *error = failure(what);
        return false;
    }
    for (const Contract& contract : contracts) {
        // Deleting the person's row first keeps a single contract per entry, since personne_id is
        // the table's primary key; the new number replaces the old one.
        forget.addBindValue(contract.personneId);
        note.addBindValue(contract.personneId);
        note.addBindValue(text(contract.siret));
        note.addBindValue(text(contract.number));
        // note runs only when forget succeeded.
        if (!forget.exec() || !note.exec()) {
            statementFailure() = forget.lastError().isValid() ? forget.lastError() : note.lastError();
            *error = failure(what);
            return false;
        }
    }
    return true;
}

bool contractsOfCompany(int societeId, QList<Contract>* contracts, QString* error)
{
    contracts->clear();
    const QString what = QString::fromUtf8("les numéros de contrat n'ont pas pu être lus");
    bool exists = false;
    if (!SqlDialect::tableExists(QSqlDatabase::database(), QStringLiteral("dsn_contrats"), &exists,
                                 &statementFailure())) {
        *error = failure(what);
        return false;
    }
    if (!exists)
        return true;
    bool ok = false;
    const FieldMapList rows
        = selectMaps(QStringLiteral("SELECT c.personne_id, c.siret, c.numero FROM dsn_contrats c"
                                    " JOIN personnes p ON p.id = c.personne_id WHERE p.societe_id = ?"),
                     {societeId}, &ok);
    if (!ok) {
        *error = failure(what);
        return false;
    }
    for (const FieldMap& row : rows)
        *contracts << Contract{row.value(QStringLiteral("personne_id")).toInt(), row.value(QStringLiteral("siret")),
                               row.value(QStringLiteral("numero"))};
    return true;
}

} // namespace DsnImports
