#include "numbering.h"
#include "personmentions.h"
#include "personreads.h"
#include "personrows.h"
#include "registerstore.h"
#include "seal.h"
#include "sqlrows.h"
#include "vocabulary.h"

#include <QDateTime>

namespace {

const QString emptyMarker = QStringLiteral("[[empty]]");

QString nowForHistory()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The writable values of a person map, dates converted to the stored form.
FieldMap storedValues(const FieldMap& data)
{
    FieldMap values;
    for (const QString& field : PersonEntries::personneFields())
        values.insert(field, textValue(data, field));
    for (const QString& field : PersonEntries::personneDateFields())
        values[field] = PersonEntries::toStoredDate(values.value(field));
    return values;
}

// The writable columns of `personnes` itself.
const QStringList& tableFields()
{
    static const QStringList fields = [] {
        QStringList columns;
        for (const QString& field : PersonEntries::personneFields()) {
            if (!PersonMentions::isMention(field))
                columns << field;
        }
        return columns;
    }();
    return fields;
}

// Writes the entry's row of mentions; an entry with none keeps no row.
bool writeMentions(int id, const FieldMap& values, QSqlQuery& query)
{
    const QStringList& fields = PersonMentions::fields();
    QVariantList bound{id};
    bool any = false;
    for (const QString& field : fields) {
        bound << values.value(field);
        any = any || !values.value(field).isEmpty();
    }
    // A register whose table could not be made (a server account without the
    // right to create it) takes entries without mentions, never loses one.
    if (!PersonMentions::present())
        return !any;
    if (!any)
        return execBound(query, QStringLiteral("DELETE FROM personne_mentions WHERE personne_id = ?"), {id});
    return execBound(query,
                     SqlDialect::upsert(QLatin1String(PersonMentions::table),
                                        QStringList{QStringLiteral("personne_id")} + fields,
                                        {QStringLiteral("personne_id")}),
                     bound);
}

QString entryById()
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(PersonMentions::columns(), PersonMentions::tables());
}

// "DUPONT Jean": how the journal names a person whose entry may be gone.
QString personName(const FieldMap& values)
{
    return QStringList{values.value(QStringLiteral("nom")), values.value(QStringLiteral("prenom"))}
        .join(QLatin1Char(' '))
        .trimmed();
}

QVariantList inFieldOrder(const FieldMap& values)
{
    QVariantList list;
    for (const QString& field : tableFields())
        list << values.value(field);
    return list;
}

} // namespace

const QStringList& PersonEntries::personneFields()
{
    static const QStringList fields{
        QStringLiteral("type_contrat"),
        QStringLiteral("poste"),
        QStringLiteral("service"),
        QStringLiteral("temps_partiel"),
        QStringLiteral("cadre"),
        QStringLiteral("date_entree"),
        QStringLiteral("date_sortie"),
        QStringLiteral("nom"),
        QStringLiteral("prenom"),
        QStringLiteral("nom_naissance"),
        QStringLiteral("date_naissance"),
        QStringLiteral("sexe"),
        QStringLiteral("nationalite"),
        QStringLiteral("numero_ss"),
        QStringLiteral("autorisation_debut"),
        QStringLiteral("autorisation_fin"),
        QStringLiteral("etr_type_doc"),
        QStringLiteral("etr_num_doc"),
        QStringLiteral("etr_date_debut"),
        QStringLiteral("etr_date_fin"),
        QStringLiteral("ge_societe_id"),
        QStringLiteral("ge_societe_text"),
        QStringLiteral("interim_societe_id"),
        QStringLiteral("interim_societe_text"),
        QStringLiteral("stage_ecole_id"),
        QStringLiteral("stage_ecole_text"),
        QStringLiteral("stage_date_conv"),
        QStringLiteral("stage_num_conv"),
        QStringLiteral("stage_nom_tuteur"),
        QStringLiteral("stage_fonction_tuteur"),
        QStringLiteral("stage_mission"),
        QStringLiteral("stage_remuneration"),
        QStringLiteral("lieu"),
        QStringLiteral("commentaire"),
        // In `personne_mentions`.
        QLatin1String(Vocabulary::Field::qualification),
        QLatin1String(Vocabulary::Field::stageDateDebut),
        QLatin1String(Vocabulary::Field::dateFinPrevue),
    };
    return fields;
}

const QStringList& PersonEntries::personneDateFields()
{
    static const QStringList fields{
        QStringLiteral("date_entree"),
        QStringLiteral("date_sortie"),
        QStringLiteral("date_naissance"),
        QStringLiteral("autorisation_debut"),
        QStringLiteral("autorisation_fin"),
        QStringLiteral("etr_date_debut"),
        QStringLiteral("etr_date_fin"),
        QStringLiteral("stage_date_conv"),
        QLatin1String(Vocabulary::Field::stageDateDebut),
        QLatin1String(Vocabulary::Field::dateFinPrevue),
    };
    return fields;
}

QString PersonEntries::toStoredDate(const QString& date)
{
    const QStringList parts = date.split(QLatin1Char('/'));
    if (parts.size() < 3)
        return date;
    return parts.at(2) + QLatin1Char('-') + parts.at(1) + QLatin1Char('-') + parts.at(0);
}

QString PersonEntries::toShownDate(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return QString();
    return parts.at(2) + QLatin1Char('/') + parts.at(1) + QLatin1Char('/') + parts.at(0);
}

QStringList PersonEntries::getTypesContrat() const
{
    return Vocabulary::contractTypes();
}

int PersonEntries::insertPersonne(FieldMap data)
{
    return insertPersonne(data, session().companyId());
}

int PersonEntries::insertPersonne(FieldMap data, int societeId)
{
    // On a server, run once more when the connection was lost before the commit.
    if (ServerSession::wrapsWrite())
        return ServerSession::retried([&] { return insertPersonne(data, societeId); });
    if (!allow(Roles::Act::CreateDraft))
        return 0;
    const QString columns = tableFields().join(QLatin1Char(','));
    const QString marks = QStringLiteral("?,").repeated(tableFields().size()).chopped(1);
    const FieldMap values = storedValues(data);
    WriteTransaction transaction;
    QVariantList bound{societeId};
    bound << inFieldOrder(values);
    QSqlQuery* query = nullptr;
    if (!transaction.isActive()
        || !(query = execPrepared(
                 QStringLiteral("INSERT INTO personnes (societe_id,%1,brouillon) VALUES (?,%2,1)").arg(columns, marks),
                 bound)))
        return failed(), 0;
    const int id = query->lastInsertId().toInt();
    query->finish();
    QSqlQuery mentions;
    if (!writeMentions(id, values, mentions))
        return failed(), 0;
    if (!journal({Journal::Kind::BrouillonCree, personName(values), societeId, id}))
        return 0;
    if (!transaction.commit())
        return failed(), 0;
    succeeded();
    return id;
}

bool PersonEntries::updatePersonne(int id, FieldMap data)
{
    if (ServerSession::wrapsWrite())
        return ServerSession::retried([&] { return updatePersonne(id, data); });
    const FieldMap values = storedValues(data);
    WriteTransaction transaction;
    if (!transaction.isActive())
        return failed();
    bool read = false;
    const FieldMapList found = readMaps(entryById(), {id}, &read);
    if (!read)
        return false;
    if (found.isEmpty())
        return failed(entryMissing());
    const FieldMap& stored = found.first();
    const qint64 societe = stored.value(QStringLiteral("societe_id")).toLongLong();
    const bool draft = stored.value(QStringLiteral("brouillon")) == QLatin1String("1");
    const Roles::Act act = draft ? Roles::Act::ChangeDraft : Roles::Act::ChangeRegistered;
    if (!mayDo(act)) {
        // The refusal is recorded once this transaction is gone.
        transaction.rollback();
        return allow(act);
    }

    QSqlQuery query;
    if (draft) {
        // Drafts are not part of the register yet: no history.
        QStringList assignments;
        for (const QString& field : tableFields())
            assignments << field + QStringLiteral(" = ?");
        QVariantList bound = inFieldOrder(values);
        bound << id;
        if (!execBound(query,
                       QStringLiteral("UPDATE personnes SET %1 WHERE id = ?").arg(assignments.join(QLatin1Char(','))),
                       bound)
            || !writeMentions(id, values, query))
            return failed();
        if (!journal({Journal::Kind::BrouillonModifie, personName(values), societe, id}))
            return false;
        return transaction.commit() ? succeeded() : failed();
    }

    // A validated entry keeps the former value of every registered field that
    // changes; the history rows, the row change, their seal and their journal
    // rows are stored together.
    const QString now = nowForHistory();
    QStringList assignments;
    QVariantList bound;
    bool historyAdded = false;
    bool mentionsChanged = false;
    Seal::Writer seal;
    if (!seal.isReady())
        return auditFailed();
    for (const QString& field : personneFields()) {
        if (field == QLatin1String("commentaire") || values.value(field) == stored.value(field))
            continue;
        const QString former = stored.value(field);
        if (!execBound(query,
                       QStringLiteral("INSERT INTO personnes_updates (personne_id, field_name, field_value, date)"
                                      " VALUES (?,?,?,?)"),
                       {id, field, former.isEmpty() ? emptyMarker : former, now}))
            return failed();
        if (!seal.addHistoryRow(query.lastInsertId().toLongLong()))
            return auditFailed();
        if (!journal(
                {Journal::Kind::FicheModifiee, personName(stored), societe, id, field, former, values.value(field)},
                &seal))
            return false;
        historyAdded = true;
        if (PersonMentions::isMention(field)) {
            mentionsChanged = true;
            continue;
        }
        assignments << field + QStringLiteral(" = ?");
        bound << values.value(field);
    }
    const QString comment = QStringLiteral("commentaire");
    if (values.value(comment) != stored.value(comment)
        && !journal({Journal::Kind::FicheModifiee, personName(stored), societe, id, comment, stored.value(comment),
                     values.value(comment)},
                    &seal))
        return false;
    if (historyAdded || data.value(QStringLiteral("updated")) == QLatin1String("1"))
        assignments << QStringLiteral("updated = 1");
    assignments << QStringLiteral("commentaire = ?") << QStringLiteral("date_last_modif = ?");
    bound << values.value(comment) << now << id;
    if (!execBound(query,
                   QStringLiteral("UPDATE personnes SET %1 WHERE id = ?").arg(assignments.join(QLatin1Char(','))),
                   bound)
        || (mentionsChanged && !writeMentions(id, values, query)))
        return failed();
    if ((historyAdded && !seal.addEntry(id, Seal::modification)) || !seal.finish())
        return auditFailed();
    return transaction.commit() ? succeeded() : failed();
}

bool PersonEntries::validatePersonne(int id)
{
    if (ServerSession::wrapsWrite())
        return ServerSession::retried([&] { return validatePersonne(id); });
    if (!allow(Roles::Act::Validate))
        return false;
    // The greatest number and the new one are read and written under one write lock:
    // two programs validating at once get consecutive numbers.
    // Its statements are prepared once per connection: inside the lock, each
    // costs one round trip to a server.
    WriteTransaction transaction;
    QSqlQuery* query = nullptr;
    if (!transaction.isActive()
        || !(query
             = execPrepared(QStringLiteral("SELECT societe_id FROM personnes WHERE id = ? AND brouillon = 1"), {id})))
        return failed();
    if (!query->next()) {
        query->finish();
        return failed(QStringLiteral("Cette fiche n'est plus en attente de validation : elle a pu être validée ou"
                                     " supprimée depuis un autre poste."));
    }
    const QVariant societeId = query->value(0);
    query->finish();
    // On the server every connection counts for itself: the company's row is
    // locked until the number is written, so that no one counts meanwhile.
    const QString lock = SqlDialect::lockSociete();
    if (!lock.isEmpty()) {
        if (!(query = execPrepared(lock, {societeId})))
            return failed();
        query->finish();
    }
    // A register that already gave a number twice gets no new one until the
    // duplicates are sorted out: the next number would be a guess.
    if (!(query = execPrepared(Numbering::firstDuplicate, {societeId})))
        return failed();
    if (query->next()) {
        const QString duplicate = query->value(0).toString();
        query->finish();
        return failed(QStringLiteral("Le numéro d'ordre %1 est porté par plusieurs fiches de cette société : aucun"
                                     " nouveau numéro n'est donné tant que ce doublon demeure (voir « Mentions"
                                     " manquantes »).")
                          .arg(duplicate));
    }
    query->finish();
    if (!(query = execPrepared(Numbering::nextNumber, {societeId})) || !query->next())
        return failed();
    const qlonglong number = query->value(0).toLongLong();
    query->finish();
    if (!execPrepared(QStringLiteral("UPDATE personnes SET brouillon = 0, num_ordre = ? WHERE id = ?"), {number, id}))
        return failed();
    // The entry and its journal row go into one extension of the chain.
    Seal::Writer seal;
    if (!seal.addEntry(id, Seal::validation))
        return auditFailed();
    if (!journal(
            {Journal::Kind::Validation, QStringLiteral("numéro d'ordre %1").arg(number), societeId.toLongLong(), id},
            &seal))
        return false;
    if (!seal.finish())
        return auditFailed();
    return transaction.commit() ? succeeded() : failed();
}

bool PersonEntries::deletePersonne(int id)
{
    if (ServerSession::wrapsWrite())
        return ServerSession::retried([&] { return deletePersonne(id); });
    if (!allow(Roles::Act::DeleteDraft))
        return false;
    WriteTransaction transaction;
    QSqlQuery query;
    if (!transaction.isActive()
        || !execBound(query, QStringLiteral("SELECT brouillon, societe_id, nom, prenom FROM personnes WHERE id = ?"),
                      {id}))
        return failed();
    const bool exists = query.next();
    // Validated entries are part of the register and are never deleted.
    if (exists && query.value(0).toInt() != 1)
        return failed(QStringLiteral("Une fiche validée fait partie du registre : elle ne peut pas être supprimée."));
    const qint64 societe = exists ? query.value(1).toLongLong() : 0;
    const QString name = exists ? personName({{QStringLiteral("nom"), query.value(2).toString()},
                                              {QStringLiteral("prenom"), query.value(3).toString()}})
                                : QString();
    query.finish();
    // Ids of deleted drafts may be given again: the attachment records go with
    // the draft so that they never pass to the next entry.
    for (const QString& sql : {QStringLiteral("DELETE FROM personnes WHERE id = ? AND brouillon = 1"),
                               QStringLiteral("DELETE FROM personnes_updates WHERE personne_id = ?"),
                               QStringLiteral("DELETE FROM attachement WHERE personne_id = ?")}) {
        if (!execBound(query, sql, {id}))
            return failed();
    }
    if (PersonMentions::present()
        && !execBound(query, QStringLiteral("DELETE FROM personne_mentions WHERE personne_id = ?"), {id}))
        return failed();
    // The journal names the draft: its row is gone.
    if (exists && !journal({Journal::Kind::BrouillonSupprime, name, societe, id}))
        return false;
    return transaction.commit() ? succeeded() : failed();
}

int PersonEntries::countBrouillonsAnterieurs(int id)
{
    const QString entree = getPersonne(id).value(QStringLiteral("date_entree"));
    if (entree.isEmpty())
        return 0;
    QSqlQuery query;
    if (!execBound(query,
                   QStringLiteral("SELECT count(*) FROM personnes WHERE brouillon = 1 AND date_entree < ? AND id <> ?"),
                   {entree, id})
        || !query.next())
        return 0;
    return query.value(0).toInt();
}

FieldMap PersonEntries::getPersonne(int id)
{
    return readMap(entryById(), {id});
}

namespace {
QString byBrouillon(const QString& select = PersonMentions::columns())
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE societe_id = ? AND brouillon = ? ORDER BY num_ordre ASC, id ASC")
        .arg(select, PersonMentions::tables());
}
} // namespace

FieldMapList PersonEntries::getPersonnesByBrouillon(int brouillon, bool* ok)
{
    FieldMapList rows;
    const bool read = PersonReads::maps(byBrouillon(), {session().companyId(), brouillon},
                                        brouillon == 0 ? History::Attached : History::None, &rows);
    if (!read)
        failed();
    if (ok)
        *ok = read;
    return rows;
}

PersonRows PersonEntries::getPersonRowsByBrouillon(int brouillon, const QStringList& columns, bool* ok)
{
    PersonRows rows(columns);
    const bool read
        = PersonReads::rows(byBrouillon(PersonReads::selectList(columns)), {session().companyId(), brouillon},
                            brouillon == 0 ? History::Attached : History::None, columns, &rows);
    if (!read)
        failed();
    if (ok)
        *ok = read;
    return rows;
}

// The year of the company's first registered entry, 1980 when there is none.
int PersonEntries::getPremiereAnneeEntree(int societeId)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    bool ok = false;
    int year = 0;
    if (execBound(query,
                  QStringLiteral("SELECT min(%1) FROM personnes"
                                 " WHERE societe_id = ? AND brouillon = 0 AND coalesce(date_entree, '') <> ''")
                      .arg(SqlDialect::year(QStringLiteral("date_entree"))),
                  {societeId})
        && query.next())
        year = query.value(0).toString().toInt(&ok);
    query.finish();
    return ok ? year : 1980;
}

QStringList PersonEntries::getPostes()
{
    return firstColumn(readMaps(QStringLiteral("SELECT poste FROM personnes GROUP BY poste order by poste ASC")));
}

QStringList PersonEntries::getServices()
{
    return firstColumn(readMaps(QStringLiteral("SELECT service FROM personnes GROUP BY service order by service ASC")));
}
