#include "mydatabase.h"
#include "password.h"
#include "sqlrows.h"

#include <QSqlError>

#include <algorithm>

namespace {

const QString ecoles = QStringLiteral("ecoles");
const QString groupEmployeur = QStringLiteral("group_employeur");
const QString interim = QStringLiteral("interim");

} // namespace

int myDatabase::insertedId(const QSqlQuery& query, bool ok)
{
    if (!ok)
        return failed(), -1;
    succeeded();
    return query.lastInsertId().toInt();
}

bool myDatabase::changedRow(const QSqlQuery& query, bool ok)
{
    if (!ok)
        return failed();
    if (query.numRowsAffected() == 0)
        return failed(entryMissing());
    return succeeded();
}

bool myDatabase::execWrite(const QString& sql, const QVariantList& values)
{
    QSqlQuery query;
    return execBound(query, sql, values) ? succeeded() : failed();
}

// Agencies, employer groups and schools share one shape; the table names are
// the constants above, never user input.

int myDatabase::insertReference(const QString& table, const FieldMap& data)
{
    QSqlQuery query;
    const bool ok = execBound(
        query,
        // Without `active` a row is in use, as the table's default says.
        QStringLiteral("INSERT INTO %1 (nom, adresse, telephone, commentaire, active) VALUES (?,?,?,?,IFNULL(?, 1))")
            .arg(table),
        {textValue(data, QStringLiteral("nom")), textValue(data, QStringLiteral("adresse")),
         textValue(data, QStringLiteral("telephone")), textValue(data, QStringLiteral("commentaire")),
         data.value(QStringLiteral("active"))});
    return insertedId(query, ok);
}

bool myDatabase::updateReference(const QString& table, int id, const FieldMap& data)
{
    QSqlQuery query;
    const bool ok = execBound(
        query,
        QStringLiteral("UPDATE %1 SET nom = ?, adresse = ?, telephone = ?, commentaire = ?, active = IFNULL(?, active)"
                       " WHERE id = ?")
            .arg(table),
        {textValue(data, QStringLiteral("nom")), textValue(data, QStringLiteral("adresse")),
         textValue(data, QStringLiteral("telephone")), textValue(data, QStringLiteral("commentaire")),
         data.value(QStringLiteral("active")), id});
    return changedRow(query, ok);
}

bool myDatabase::deleteReference(const QString& table, int id)
{
    return execWrite(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {id});
}

FieldMapList myDatabase::getReferences(const QString& table, int active)
{
    if (active < 0)
        return readMaps(QStringLiteral("SELECT * FROM %1 ORDER BY nom ASC").arg(table));
    return readMaps(QStringLiteral("SELECT * FROM %1 WHERE active = ? ORDER BY nom ASC").arg(table), {active});
}

FieldMap myDatabase::getReference(const QString& table, int id)
{
    return readMap(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id});
}

int myDatabase::insertInterim(const FieldMap& data)
{
    return insertReference(interim, data);
}
bool myDatabase::updateInterim(int id, const FieldMap& data)
{
    return updateReference(interim, id, data);
}
bool myDatabase::deleteInterim(int id)
{
    return deleteReference(interim, id);
}
FieldMapList myDatabase::getInterims(int active)
{
    return getReferences(interim, active);
}
FieldMap myDatabase::getInterim(int id)
{
    return getReference(interim, id);
}

int myDatabase::insertGroupEmployeur(const FieldMap& data)
{
    return insertReference(groupEmployeur, data);
}
bool myDatabase::updateGroupEmployeur(int id, const FieldMap& data)
{
    return updateReference(groupEmployeur, id, data);
}
bool myDatabase::deleteGroupEmployeur(int id)
{
    return deleteReference(groupEmployeur, id);
}
FieldMapList myDatabase::getGroupEmployeurs(int active)
{
    return getReferences(groupEmployeur, active);
}
FieldMap myDatabase::getGroupEmployeur(int id)
{
    return getReference(groupEmployeur, id);
}

int myDatabase::insertEcole(const FieldMap& data)
{
    return insertReference(ecoles, data);
}
bool myDatabase::updateEcole(int id, const FieldMap& data)
{
    return updateReference(ecoles, id, data);
}
bool myDatabase::deleteEcole(int id)
{
    return deleteReference(ecoles, id);
}
FieldMapList myDatabase::getEcoles(int active)
{
    return getReferences(ecoles, active);
}
FieldMap myDatabase::getEcole(int id)
{
    return getReference(ecoles, id);
}

// Companies: created active; deleted only while no entry refers to them,
// deactivated for good otherwise.

int myDatabase::insertSociete(const FieldMap& data)
{
    QSqlQuery query;
    const bool ok
        = execBound(query, QStringLiteral("INSERT INTO societe (nom, adresse, telephone, active) VALUES (?,?,?,1)"),
                    {textValue(data, QStringLiteral("nom")), textValue(data, QStringLiteral("adresse")),
                     textValue(data, QStringLiteral("telephone"))});
    return insertedId(query, ok);
}

bool myDatabase::updateSociete(int id, const FieldMap& data)
{
    QSqlQuery query;
    const bool ok
        = execBound(query, QStringLiteral("UPDATE societe SET nom = ?, adresse = ?, telephone = ? WHERE id = ?"),
                    {data.value(QStringLiteral("nom")), data.value(QStringLiteral("adresse")),
                     data.value(QStringLiteral("telephone")), id});
    return changedRow(query, ok);
}

bool myDatabase::deleteSociete(int id)
{
    WriteTransaction transaction;
    QSqlQuery query;
    if (!transaction.isActive()
        || !execBound(query, QStringLiteral("SELECT count(*) FROM personnes WHERE societe_id = ?"), {id})
        || !query.next())
        return failed();
    const bool hasEntries = query.value(0).toInt() > 0;
    query.finish();
    const QString sql = hasEntries ? QStringLiteral("UPDATE societe SET active = 0 WHERE id = ?")
                                   : QStringLiteral("DELETE FROM societe WHERE id = ?");
    return execBound(query, sql, {id}) && transaction.commit() ? succeeded() : failed();
}

FieldMapList myDatabase::getSocietes(int active)
{
    return getReferences(QStringLiteral("societe"), active);
}

FieldMapList myDatabase::getSocietesActives()
{
    return getSocietes(1);
}

FieldMap myDatabase::getSociete(int id)
{
    return getReference(QStringLiteral("societe"), id);
}

// Accounts. Passwords are stored hashed; a legacy plain value is accepted
// once and rewritten.

int myDatabase::insertAcces(const FieldMap& data)
{
    const QString hashed = Password::hash(data.value(QStringLiteral("password")));
    if (hashed.isEmpty())
        return failed(passwordNotHashed()), -1;
    QSqlQuery query;
    const bool ok
        = execBound(query,
                    QStringLiteral("INSERT INTO acces (pseudo, password, actif, administrator, societe_acces)"
                                   " VALUES (?,?,?,IFNULL(?, 0),?)"),
                    {textValue(data, QStringLiteral("pseudo")), hashed, data.value(QStringLiteral("actif")),
                     data.value(QStringLiteral("administrator")), textValue(data, QStringLiteral("societe_acces"))});
    return insertedId(query, ok);
}

bool myDatabase::updateAcces(int id, const FieldMap& data)
{
    const QVariantList common{textValue(data, QStringLiteral("pseudo")), data.value(QStringLiteral("actif")),
                              data.value(QStringLiteral("administrator")),
                              textValue(data, QStringLiteral("societe_acces"))};
    const QString password = data.value(QStringLiteral("password"));
    QSqlQuery query;
    if (password.isEmpty()) {
        const bool ok = execBound(
            query,
            QStringLiteral(
                "UPDATE acces SET pseudo = ?, actif = ?, administrator = IFNULL(?, administrator), societe_acces = ?"
                " WHERE id = ?"),
            common + QVariantList{id});
        return changedRow(query, ok);
    }
    const QString hashed = Password::hash(password);
    if (hashed.isEmpty())
        return failed(passwordNotHashed());
    const bool ok
        = execBound(query,
                    QStringLiteral("UPDATE acces SET pseudo = ?, actif = ?, administrator = IFNULL(?, administrator),"
                                   " societe_acces = ?, password = ? WHERE id = ?"),
                    common + QVariantList{hashed, id});
    return changedRow(query, ok);
}

bool myDatabase::deleteAcces(int id)
{
    return execWrite(QStringLiteral("DELETE FROM acces WHERE id = ?"), {id});
}

FieldMapList myDatabase::getAccesList(int actif)
{
    if (actif < 0)
        return readMaps(QStringLiteral("SELECT * FROM acces ORDER BY pseudo ASC"));
    return readMaps(QStringLiteral("SELECT * FROM acces WHERE actif = ? ORDER BY pseudo ASC"), {actif});
}

FieldMap myDatabase::getAcces(int id)
{
    return readMap(QStringLiteral("SELECT * FROM acces WHERE id = ?"), {id});
}

bool myDatabase::mayOpenSociete(const FieldMap& account, int societeId)
{
    if (account.value(QStringLiteral("administrator")) == QLatin1String("1"))
        return true;
    const QStringList access = account.value(QStringLiteral("societe_acces")).split(QLatin1Char('|'));
    return std::any_of(access.begin(), access.end(),
                       [societeId](const QString& id) { return id.toInt() == societeId; });
}

FieldMap myDatabase::login(const QString& pseudo, const QString& password)
{
    currentUser.clear();
    FieldMap match;
    // Every refusal costs one password verification at least, whether the
    // account is unknown, inactive, legacy or given a wrong password: the time
    // taken tells nothing about which accounts exist.
    bool hashedWorkDone = false;
    for (const FieldMap& account : readMaps(QStringLiteral("SELECT * FROM acces WHERE pseudo = ?"), {pseudo})) {
        const QString stored = account.value(QStringLiteral("password"));
        hashedWorkDone = hashedWorkDone || Password::isHashed(stored);
        if (Password::verify(stored, password) && account.value(QStringLiteral("actif")) == QLatin1String("1"))
            match = account;
    }
    if (!hashedWorkDone)
        Password::verifyNothing(password);
    if (match.isEmpty())
        return {};

    if (!Password::isHashed(match.value(QStringLiteral("password")))) {
        const QString hashed = Password::hash(password);
        // Failing to rewrite it does not refuse the login: the next one retries.
        QSqlQuery rewrite;
        if (!hashed.isEmpty()
            && execBound(rewrite, QStringLiteral("UPDATE acces SET password = ? WHERE id = ?"),
                         {hashed, match.value(QStringLiteral("id"))}))
            match.insert(QStringLiteral("password"), hashed);
    }
    currentUser = match;
    return currentUser;
}

// Live sessions: one row per logged-in program, refreshed every minute.

bool myDatabase::insertSession(const QString& pseudo, const QString& societe)
{
    QSqlQuery query;
    if (!execBound(query, QStringLiteral("INSERT INTO sessions (pseudo, societe) VALUES (?,?)"), {pseudo, societe}))
        return failed();
    currentSessionId = query.lastInsertId().toInt();
    return succeeded();
}

bool myDatabase::updateSession(const QString& societe)
{
    if (currentSessionId <= 0)
        return succeeded();
    const bool beat = societe.isEmpty()
        ? execWrite(QStringLiteral("UPDATE sessions SET last_action_date = DateTime('now') WHERE id = ?"),
                    {currentSessionId})
        : execWrite(QStringLiteral("UPDATE sessions SET last_action_date = DateTime('now'), societe = ? WHERE id = ?"),
                    {societe, currentSessionId});
    return beat
        && execWrite(QStringLiteral("delete from sessions where last_action_date < DateTime('now','-2 minute')"));
}

bool myDatabase::deleteSession()
{
    if (currentSessionId <= 0)
        return succeeded();
    return execWrite(QStringLiteral("DELETE FROM sessions WHERE id = ?"), {currentSessionId});
}

FieldMapList myDatabase::getSessions()
{
    return readMaps(QStringLiteral("SELECT * FROM sessions"));
}

// Attachment records; the files themselves live in the attachments folder.

int myDatabase::insertAttachement(const QString& personneId, const QString& name, const QString& filepath)
{
    QSqlQuery query;
    const bool ok
        = execBound(query, QStringLiteral("INSERT INTO attachement (personne_id, name, filepath) VALUES (?,?,?)"),
                    {personneId.toLongLong(), name, filepath});
    return insertedId(query, ok);
}

bool myDatabase::deleteAttachement(const QString& id)
{
    return execWrite(QStringLiteral("DELETE FROM attachement WHERE id = ?"), {id.toLongLong()});
}

FieldMapList myDatabase::getAttachements(const QString& personneId)
{
    return readMaps(QStringLiteral("SELECT * FROM attachement WHERE personne_id = ? ORDER BY name ASC"),
                    {personneId.toLongLong()});
}

FieldMap myDatabase::getAttachement(const QString& id)
{
    return readMap(QStringLiteral("SELECT * FROM attachement WHERE id = ?"), {id.toLongLong()});
}
