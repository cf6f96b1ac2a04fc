#include "registerstore.h"
#include "sqlrows.h"

#include <QSqlError>

namespace {

const QString ecoles = QStringLiteral("ecoles");
const QString groupEmployeur = QStringLiteral("group_employeur");
const QString interim = QStringLiteral("interim");

} // namespace

int RegisterStore::insertedId(const QSqlQuery& query, bool ok)
{
    if (!ok)
        return failed(), -1;
    succeeded();
    return query.lastInsertId().toInt();
}

bool RegisterStore::changedRow(const QSqlQuery& query, bool ok)
{
    if (!ok)
        return failed();
    if (query.numRowsAffected() == 0)
        return failed(entryMissing());
    return succeeded();
}

bool RegisterStore::execWrite(const QString& sql, const QVariantList& values)
{
    QSqlQuery query;
    return execBound(query, sql, values) ? succeeded() : failed();
}

// Agencies, employer groups and schools share one shape; the table names are
// the constants above, never user input.

int References::insertReference(const QString& table, const FieldMap& data)
{
    if (!allow(Roles::Act::EditReferences))
        return -1;
    QSqlQuery query;
    const bool ok = execBound(
        query,
        // Without `active` a row is in use, as the table's default says.
        QStringLiteral("INSERT INTO %1 (nom, adresse, telephone, commentaire, active) VALUES (?,?,?,?,COALESCE(?, 1))")
            .arg(table),
        {textValue(data, QStringLiteral("nom")), textValue(data, QStringLiteral("adresse")),
         textValue(data, QStringLiteral("telephone")), textValue(data, QStringLiteral("commentaire")),
         data.value(QStringLiteral("active"))});
    return insertedId(query, ok);
}

bool References::updateReference(const QString& table, int id, const FieldMap& data)
{
    if (!allow(Roles::Act::EditReferences))
        return false;
    QSqlQuery query;
    const bool ok = execBound(
        query,
        QStringLiteral(
            "UPDATE %1 SET nom = ?, adresse = ?, telephone = ?, commentaire = ?, active = COALESCE(?, active)"
            " WHERE id = ?")
            .arg(table),
        {textValue(data, QStringLiteral("nom")), textValue(data, QStringLiteral("adresse")),
         textValue(data, QStringLiteral("telephone")), textValue(data, QStringLiteral("commentaire")),
         data.value(QStringLiteral("active")), id});
    return changedRow(query, ok);
}

bool References::deleteReference(const QString& table, int id)
{
    if (!allow(Roles::Act::DeleteReferences))
        return false;
    return execWrite(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {id});
}

FieldMapList References::getReferences(const QString& table, int active)
{
    if (active < 0)
        return readMaps(QStringLiteral("SELECT * FROM %1 ORDER BY nom ASC, id ASC").arg(table));
    return readMaps(QStringLiteral("SELECT * FROM %1 WHERE active = ? ORDER BY nom ASC, id ASC").arg(table), {active});
}

FieldMap References::getReference(const QString& table, int id)
{
    return readMap(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id});
}

int References::insertInterim(const FieldMap& data)
{
    return insertReference(interim, data);
}
bool References::updateInterim(int id, const FieldMap& data)
{
    return updateReference(interim, id, data);
}
bool References::deleteInterim(int id)
{
    return deleteReference(interim, id);
}
FieldMapList References::getInterims(int active)
{
    return getReferences(interim, active);
}
FieldMap References::getInterim(int id)
{
    return getReference(interim, id);
}

int References::insertGroupEmployeur(const FieldMap& data)
{
    return insertReference(groupEmployeur, data);
}
bool References::updateGroupEmployeur(int id, const FieldMap& data)
{
    return updateReference(groupEmployeur, id, data);
}
bool References::deleteGroupEmployeur(int id)
{
    return deleteReference(groupEmployeur, id);
}
FieldMapList References::getGroupEmployeurs(int active)
{
    return getReferences(groupEmployeur, active);
}
FieldMap References::getGroupEmployeur(int id)
{
    return getReference(groupEmployeur, id);
}

int References::insertEcole(const FieldMap& data)
{
    return insertReference(ecoles, data);
}
bool References::updateEcole(int id, const FieldMap& data)
{
    return updateReference(ecoles, id, data);
}
bool References::deleteEcole(int id)
{
    return deleteReference(ecoles, id);
}
FieldMapList References::getEcoles(int active)
{
    return getReferences(ecoles, active);
}
FieldMap References::getEcole(int id)
{
    return getReference(ecoles, id);
}

// Companies: created active; deleted only while no entry refers to them,
// deactivated for good otherwise.

int References::insertSociete(const FieldMap& data)
{
    if (!allow(Roles::Act::ManageSocietes))
        return -1;
    WriteTransaction transaction;
    QSqlQuery query;
    if (!transaction.isActive()
        || !execBound(query, QStringLiteral("INSERT INTO societe (nom, adresse, telephone, active) VALUES (?,?,?,1)"),
                      {textValue(data, QStringLiteral("nom")), textValue(data, QStringLiteral("adresse")),
                       textValue(data, QStringLiteral("telephone"))}))
        return failed(), -1;
    const int id = query.lastInsertId().toInt();
    if (!journal({Journal::Kind::SocieteCreee, data.value(QStringLiteral("nom")), id}))
        return -1;
    return transaction.commit() ? (succeeded(), id) : (failed(), -1);
}

bool References::updateSociete(int id, const FieldMap& data)
{
    if (!allow(Roles::Act::ManageSocietes))
        return false;
    WriteTransaction transaction;
    const FieldMap before = getSociete(id);
    QSqlQuery query;
    const bool ok = transaction.isActive()
        && execBound(query, QStringLiteral("UPDATE societe SET nom = ?, adresse = ?, telephone = ? WHERE id = ?"),
                     {data.value(QStringLiteral("nom")), data.value(QStringLiteral("adresse")),
                      data.value(QStringLiteral("telephone")), id});
    if (!changedRow(query, ok))
        return false;
    for (const char* field : {"nom", "adresse", "telephone"}) {
        const QString column = QLatin1String(field);
        if (before.value(column) != data.value(column)
            && !journal({Journal::Kind::SocieteModifiee, data.value(QStringLiteral("nom")), id, 0, column,
                         before.value(column), data.value(column)}))
            return false;
    }
    return transaction.commit() ? succeeded() : failed();
}

bool References::deleteSociete(int id)
{
    if (!allow(Roles::Act::ManageSocietes))
        return false;
    WriteTransaction transaction;
    QSqlQuery query;
    if (!transaction.isActive()
        || !execBound(query, QStringLiteral("SELECT count(*) FROM personnes WHERE societe_id = ?"), {id})
        || !query.next())
        return failed();
    const bool hasEntries = query.value(0).toInt() > 0;
    query.finish();
    const QString nom = getSociete(id).value(QStringLiteral("nom"));
    const QString sql = hasEntries ? QStringLiteral("UPDATE societe SET active = 0 WHERE id = ?")
                                   : QStringLiteral("DELETE FROM societe WHERE id = ?");
    if (!execBound(query, sql, {id}))
        return failed();
    if (!journal({Journal::Kind::SocieteSupprimee,
                  hasEntries ? nom + QStringLiteral(" (désactivée : ses fiches restent au registre)") : nom, id}))
        return false;
    return transaction.commit() ? succeeded() : failed();
}

FieldMapList References::getSocietes(int active)
{
    return getReferences(QStringLiteral("societe"), active);
}

FieldMapList References::getSocietesActives()
{
    return getSocietes(1);
}

FieldMap References::getSociete(int id)
{
    return getReference(QStringLiteral("societe"), id);
}
