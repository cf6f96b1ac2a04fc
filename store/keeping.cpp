#include "keeping.h"

#include "addedtables.h"
#include "sqlrows.h"

namespace {

const QString emptyMarker = QStringLiteral("[[empty]]"); // an empty former value in the history

// Entries anonymised, with the day: a table of its own (AddedTables), which
// older copies of the program do not know and leave alone.
bool marksExist(bool* exists)
{
    return SqlDialect::tableExists(QSqlDatabase::database(), QStringLiteral("anonymisations"), exists,
                                   &statementFailure());
}

// "1984-05-17" keeps "1984-01-01": the year for the age statistics, nothing
// that tells the person apart.
QString birthYearOnly(const QString& stored)
{
    const QDate date = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? QStringLiteral("%1-01-01").arg(date.year(), 4, 10, QLatin1Char('0')) : QString("");
}

QString marks(int count)
{
    return QStringLiteral("?,").repeated(count).chopped(1);
}

bool rewriteBirthHistory(QSqlQuery& query, int personneId)
{
    bool read = false;
    const FieldMapList births = selectMaps(QStringLiteral("SELECT id, field_value FROM personnes_updates"
                                                          " WHERE personne_id = ? AND field_name = 'date_naissance'"),
                                           {personneId}, &read);
    bool done = read;
    for (const FieldMap& row : births) {
        const QString year = birthYearOnly(row.value(QStringLiteral("field_value")));
        done = done
            && execBound(query, QStringLiteral("UPDATE personnes_updates SET field_value = ? WHERE id = ?"),
                         {year.isEmpty() ? emptyMarker : year, row.value(QStringLiteral("id")).toLongLong()});
    }
    return done;
}

} // namespace

namespace Keeping {

FieldMapList retirementCandidates(int societeId, const QDate& before, bool* ok)
{
    QString sql = QStringLiteral(
        "SELECT p.id, p.societe_id, p.num_ordre, p.nom, p.prenom, p.type_contrat, p.poste, p.date_entree,"
        " p.date_sortie, s.nom AS societe FROM personnes p LEFT JOIN societe s ON s.id = p.societe_id"
        " WHERE p.brouillon = 0 AND coalesce(p.date_sortie, '') <> '' AND p.date_sortie < ?");
    QVariantList values{before.toString(QStringLiteral("yyyy-MM-dd"))};
    if (societeId > 0) {
        sql += QStringLiteral(" AND p.societe_id = ?");
        values << societeId;
    }
    bool marked = false;
    if (marksExist(&marked) && marked)
        sql += QStringLiteral(" AND p.id NOT IN (SELECT personne_id FROM anonymisations)");
    sql += QStringLiteral(" ORDER BY p.societe_id, p.num_ordre, p.id");
    return selectMaps(sql, values, ok);
}

bool anonymisationSubject(int personneId, FieldMap* entry, bool* found)
{
    bool read = false;
    const FieldMapList rows = selectMaps(QStringLiteral("SELECT brouillon, date_sortie, date_naissance, societe_id,"
                                                        " num_ordre FROM personnes WHERE id = ?"),
                                         {personneId}, &read);
    *found = read && !rows.isEmpty();
    if (*found)
        *entry = rows.first();
    return read;
}

bool historyRowIds(int personneId, const QStringList& fields, QList<qint64>* ids)
{
    QVariantList values{personneId};
    for (const QString& field : fields)
        values << field;
    bool read = false;
    const FieldMapList rows = selectMaps(
        QStringLiteral("SELECT id FROM personnes_updates WHERE personne_id = ? AND field_name IN (%1) ORDER BY id")
            .arg(marks(fields.size())),
        values, &read);
    ids->clear();
    for (const FieldMap& row : rows)
        ids->append(row.value(QStringLiteral("id")).toLongLong());
    return read;
}

bool anonymiseEntry(int personneId, const QList<QPair<QString, QString>>& replacements, const QDateTime& when)
{
    bool found = false;
    FieldMap entry;
    if (!anonymisationSubject(personneId, &entry, &found))
        return false;
    QStringList assignments;
    QVariantList values;
    for (const auto& [field, replacement] : replacements) {
        assignments << field + QStringLiteral(" = ?");
        values << replacement;
    }
    assignments << QStringLiteral("date_naissance = ?");
    values << birthYearOnly(entry.value(QStringLiteral("date_naissance"))) << personneId;
    QSqlQuery query;
    bool done = execBound(
        query, QStringLiteral("UPDATE personnes SET %1 WHERE id = ?").arg(assignments.join(QLatin1Char(','))), values);
    // History rows hold former values of the same fields.
    for (const auto& [field, replacement] : replacements) {
        done = done
            && execBound(query,
                         QStringLiteral("UPDATE personnes_updates SET field_value = ? WHERE personne_id = ?"
                                        " AND field_name = ?"),
                         {replacement.isEmpty() ? emptyMarker : replacement, personneId, field});
    }
    return done && rewriteBirthHistory(query, personneId)
        && execBound(query, QStringLiteral("DELETE FROM attachement WHERE personne_id = ?"), {personneId})
        && SqlDialect::ensure(QSqlDatabase::database(), AddedTables::anonymisations, &statementFailure())
        && execBound(query,
                     SqlDialect::upsert(QStringLiteral("anonymisations"),
                                        {QStringLiteral("personne_id"), QStringLiteral("date")},
                                        {QStringLiteral("personne_id")}),
                     {personneId, when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
}

} // namespace Keeping
