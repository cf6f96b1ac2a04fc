#include "filterquery.h"
#include "vocabulary.h"

#include "sqldialect.h"

#include <QStringList>

namespace {

// The contract boxes in the order their values enter the statement.
QStringList contractValues(const FilterState& state)
{
    using namespace Vocabulary::Contract;
    QStringList values;
    if (state.cdd)
        values << QLatin1String(cdd);
    if (state.cdi)
        values << QLatin1String(cdi);
    if (state.apprenti)
        values << QLatin1String(apprenti);
    if (state.contratPro)
        values << QLatin1String(contratPro) << QLatin1String(adaptation);
    if (state.saisonnier)
        values << QLatin1String(saisonnier);
    if (state.vacataire)
        values << QLatin1String(temporaire);
    if (state.groupement)
        values << QLatin1String(groupement);
    if (state.stage)
        values << QLatin1String(stagiaire);
    return values;
}

QString placeholders(int count)
{
    return QStringLiteral("?,").repeated(count).chopped(1);
}

} // namespace

bool FilterState::allContractBoxes() const
{
    return cdd && cdi && apprenti && contratPro && saisonnier && vacataire && groupement && stage;
}

bool FilterState::selectsAnything() const
{
    return cdd || cdi || apprenti || contratPro || saisonnier || vacataire || groupement || stage || cadre
        || tempsPartiel;
}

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

FilterQuery buildFilterQuery(const FilterState& state, int societeId)
{
    QStringList conditions;
    QVariantList values;

    const QStringList contracts = contractValues(state);
    if (!contracts.isEmpty()) {
        conditions << QStringLiteral("type_contrat IN (%1)").arg(placeholders(contracts.size()));
        for (const QString& contract : contracts)
            values << contract;
    }
    if (state.cadre)
        conditions << QStringLiteral("cadre = '1'");
    if (state.tempsPartiel)
        conditions << QStringLiteral("temps_partiel = '1'");
    if (state.byDate) {
        // A date field left empty (or holding no whole date) bounds nothing.
        const QString column = state.onExitDate ? QStringLiteral("date_sortie") : QStringLiteral("date_entree");
        const QString from = state.from.toString(QStringLiteral("yyyy-MM-dd"));
        const QString to = state.to.toString(QStringLiteral("yyyy-MM-dd"));
        if (state.from.isValid() && state.to.isValid()) {
            conditions << column + QStringLiteral(" BETWEEN ? AND ?");
            values << from << to;
        } else if (state.from.isValid()) {
            conditions << column + QStringLiteral(" >= ?");
            values << from;
        } else if (state.to.isValid()) {
            conditions << QStringLiteral("coalesce(%1, '') <> '' AND %1 <= ?").arg(column);
            values << to;
        }
    }
    if (state.status == FilterState::Status::Present)
        conditions << QStringLiteral("coalesce(date_sortie, '') = ''");
    else if (state.status == FilterState::Status::Sortie)
        conditions << QStringLiteral("coalesce(date_sortie, '') <> ''");
    if (!state.search.isEmpty()) {
        // A current name, birth name or first name, or a former one.
        // Letters compared without their case (ASCII ones, as SQLite's LIKE does).
        conditions << QStringLiteral(
                          "(nom %1 ? ESCAPE '\\' OR nom_naissance %1 ? ESCAPE '\\' OR prenom %1 ? ESCAPE '\\'"
                          " OR id IN (SELECT personne_id FROM personnes_updates"
                          " WHERE field_name IN ('nom', 'prenom', 'nom_naissance') AND field_value %1 ? ESCAPE '\\'))")
                          .arg(SqlDialect::likeIgnoringCase());
        const QString pattern = likePrefixPattern(state.search);
        values << pattern << pattern << pattern << pattern;
    }

    if (conditions.isEmpty())
        return {};
    FilterQuery query;
    query.sql = QStringLiteral("SELECT * FROM personnes WHERE societe_id = ? AND brouillon = 0 AND ")
        + conditions.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY num_ordre ASC, id ASC");
    query.values << societeId << values;
    return query;
}
