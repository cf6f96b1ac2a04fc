#include "personstatements.h"

#include "personmentions.h"
#include "sqldialect.h"
#include "vocabulary.h"

namespace {

const QString stagiaire = QString::fromLatin1(Vocabulary::Contract::stagiaire);
// Interns and civic-service volunteers share the second part of the
// register, in order of arrival (L1221-13).
const QString serviceCivique = QString::fromLatin1(Vocabulary::Contract::serviceCivique);
const QString storedDay = QStringLiteral("yyyy-MM-dd");

QString placeholders(int count)
{
    return QStringLiteral("?,").repeated(count).chopped(1);
}

void appendIds(QVariantList& values, const QList<int>& ids)
{
    for (int id : ids)
        values << id;
}

// The conditions of a filter beyond its company, with their values.
void filterConditions(const PersonFilter& filter, QStringList* conditions, QVariantList* values)
{
    if (filter.contractTypes && !filter.contractTypes->isEmpty()) {
        *conditions << QStringLiteral("type_contrat IN (%1)").arg(placeholders(filter.contractTypes->size()));
        for (const QString& contract : *filter.contractTypes)
            *values << contract;
    }
    if (filter.cadreOnly)
        *conditions << QStringLiteral("cadre = '1'");
    if (filter.partTimeOnly)
        *conditions << QStringLiteral("temps_partiel = '1'");
    const QString column = filter.dateField == PersonFilter::DateField::Sortie ? QStringLiteral("date_sortie")
                                                                               : QStringLiteral("date_entree");
    if (filter.from.isValid() && filter.to.isValid()) {
        *conditions << column + QStringLiteral(" BETWEEN ? AND ?");
        *values << filter.from.toString(storedDay) << filter.to.toString(storedDay);
    } else if (filter.from.isValid()) {
        *conditions << column + QStringLiteral(" >= ?");
        *values << filter.from.toString(storedDay);
    } else if (filter.to.isValid()) {
        *conditions << QStringLiteral("coalesce(%1, '') <> '' AND %1 <= ?").arg(column);
        *values << filter.to.toString(storedDay);
    }
    if (filter.status == PersonFilter::Status::Present)
        *conditions << QStringLiteral("coalesce(date_sortie, '') = ''");
    else if (filter.status == PersonFilter::Status::Left)
        *conditions << QStringLiteral("coalesce(date_sortie, '') <> ''");
    if (!filter.nameStart.isEmpty()) {
        // Letters compared without their case (ASCII ones, as SQLite's LIKE does).
        *conditions << QStringLiteral(
                           "(nom %1 ? ESCAPE '\\' OR nom_naissance %1 ? ESCAPE '\\' OR prenom %1 ? ESCAPE '\\'"
                           " OR id IN (SELECT personne_id FROM personnes_updates"
                           " WHERE field_name IN ('nom', 'prenom', 'nom_naissance') AND field_value %1 ? ESCAPE '\\'))")
                           .arg(SqlDialect::likeIgnoringCase());
        const QString pattern = PersonStatements::likePrefixPattern(filter.nameStart);
        *values << pattern << pattern << pattern << pattern;
    }
}

} // namespace

namespace PersonStatements {

QString likePrefixPattern(const QString& text)
{
    QString pattern;
    pattern.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern + QLatin1Char('%');
}

PersonStatement registered(const PersonFilter& filter, const QString& select)
{
    if (filter.contractTypes && filter.contractTypes->isEmpty())
        return {};
    QStringList conditions{QStringLiteral("societe_id = ?"), QStringLiteral("brouillon = 0")};
    PersonStatement statement;
    statement.values << filter.societeId;
    filterConditions(filter, &conditions, &statement.values);
    statement.sql = QStringLiteral("SELECT %1 FROM %2 WHERE ")
                        .arg(select.isEmpty() ? PersonMentions::columns() : select, PersonMentions::tables())
        + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY num_ordre ASC, id ASC");
    return statement;
}

PersonStatement registerEntries(int societeId, RegisterKind kind, const QDate& enteredFrom, const QDate& enteredBefore)
{
    PersonStatement statement;
    statement.sql = QStringLiteral("SELECT %1 FROM %2 WHERE societe_id = ? AND brouillon = 0")
                        .arg(PersonMentions::columns(), PersonMentions::tables());
    statement.values << societeId;
    if (kind == RegisterKind::Salaries) {
        statement.sql += QStringLiteral(" AND coalesce(type_contrat, '') NOT IN (?,?)");
        statement.values << stagiaire << serviceCivique;
    } else {
        // Former interns and volunteers stay in their part of the register.
        statement.sql
            += QStringLiteral(" AND (type_contrat IN (?,?) OR id IN (SELECT personne_id FROM personnes_updates"
                              " WHERE field_name = 'type_contrat' AND field_value IN (?,?)))");
        statement.values << stagiaire << serviceCivique << stagiaire << serviceCivique;
    }
    if (enteredFrom.isValid()) {
        statement.sql += QStringLiteral(" AND date_entree >= ?");
        statement.values << enteredFrom.toString(storedDay);
    }
    if (enteredBefore.isValid()) {
        statement.sql += QStringLiteral(" AND date_entree < ?");
        statement.values << enteredBefore.toString(storedDay);
    }
    statement.sql += QStringLiteral(" ORDER BY num_ordre ASC, id ASC");
    return statement;
}

PersonStatement firstHire(int societeId, RegisterKind kind)
{
    // An entry without entry date cannot be the first hire, and would
    // otherwise sort before every dated one.
    return {QStringLiteral("SELECT %1 FROM %2 WHERE societe_id = ? AND brouillon = 0"
                           " AND type_contrat %3 (?,?) AND coalesce(date_entree, '') <> ''"
                           " ORDER BY date_entree ASC LIMIT 1")
                .arg(PersonMentions::columns(), PersonMentions::tables(),
                     kind == RegisterKind::Salaries ? QStringLiteral("NOT IN") : QStringLiteral("IN")),
            {societeId, stagiaire, serviceCivique}};
}

PersonStatement search(const QString& nameStart, const SocieteAccess& access, const QList<int>& excludedSocietes)
{
    if (nameStart.isEmpty() || (!access.all && access.ids.isEmpty()))
        return {};

    PersonStatement statement;
    QString where = QStringLiteral("p.brouillon = 0");
    if (!excludedSocietes.isEmpty()) {
        where += QStringLiteral(" AND p.societe_id NOT IN (%1)").arg(placeholders(excludedSocietes.size()));
        appendIds(statement.values, excludedSocietes);
    }
    if (!access.all) {
        where += QStringLiteral(" AND p.societe_id IN (%1)").arg(placeholders(access.ids.size()));
        appendIds(statement.values, access.ids);
    }
    where += QStringLiteral(" AND (p.nom %1 ? OR p.prenom %1 ? OR p.nom_naissance %1 ?"
                            " OR p.id IN (SELECT personne_id FROM personnes_updates"
                            " WHERE field_name IN ('nom','prenom','nom_naissance') AND field_value %1 ?))")
                 .arg(SqlDialect::likeIgnoringCase());
    const QString pattern = nameStart + QLatin1Char('%');
    statement.values << pattern << pattern << pattern << pattern;
    statement.sql
        = QStringLiteral("SELECT %1, s.nom AS nom_societe FROM %2 JOIN societe s ON s.id = p.societe_id"
                         " WHERE %3 ORDER BY p.num_ordre ASC, p.id ASC")
              .arg(PersonMentions::columns(QStringLiteral("p")), PersonMentions::tables(QStringLiteral("p")), where);
    return statement;
}

PersonStatement permitsEndingBefore(const QDate& limit, const QList<int>& societes,
                                    const QStringList& europeanNationalities)
{
    if (societes.isEmpty())
        return {};
    PersonStatement statement;
    statement.sql = QStringLiteral("select %1, societe.nom as nom_societe from %2 "
                                   "inner join societe on societe.id = personnes.societe_id "
                                   "where societe.active = 1 and personnes.societe_id in (%3) "
                                   "and personnes.brouillon = 0 and coalesce(personnes.date_sortie, '') = ''")
                        .arg(PersonMentions::columns(), PersonMentions::tables(), placeholders(societes.size()));
    appendIds(statement.values, societes);
    if (!europeanNationalities.isEmpty()) {
        statement.sql += QStringLiteral(" and coalesce(personnes.nationalite, '') not in (%1)")
                             .arg(placeholders(europeanNationalities.size()));
        for (const QString& nationalite : europeanNationalities)
            statement.values << nationalite;
    }
    statement.sql += QStringLiteral(" and coalesce(personnes.etr_date_fin, '') <> '' and personnes.etr_date_fin < ?"
                                    " order by personnes.etr_date_fin asc, personnes.num_ordre asc, personnes.id asc");
    statement.values << limit.toString(storedDay);
    return statement;
}

} // namespace PersonStatements
