#include "filterquery.h"

#include <QStringList>

namespace {

// The contract types of the checked boxes, in the order of the boxes.
QStringList contractValues(const FilterState& state)
{
    QStringList values;
    if (state.cdd)
        values << QStringLiteral("C.D.D");
    if (state.cdi)
        values << QStringLiteral("C.D.I");
    if (state.apprenti)
        values << QStringLiteral("APPRENTI");
    if (state.contratPro)
        values << QStringLiteral("CONTRAT PRO.") << QStringLiteral("CONTRAT D'ADAPTATION");
    if (state.saisonnier)
        values << QStringLiteral("CONTRAT SAISONNIER");
    if (state.vacataire)
        values << QStringLiteral("TEMPORAIRE (EXTRA / VACATAIRE)");
    if (state.groupement)
        values << QStringLiteral("GROUPEMENT D'EMPLOYEUR");
    if (state.stage)
        values << QStringLiteral("STAGIAIRE");
    return values;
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

PersonFilter personFilter(const FilterState& state, int societeId)
{
    PersonFilter filter;
    filter.societeId = societeId;
    const QStringList contracts = contractValues(state);
    // "Uniquement cadre" or "Uniquement T. Partiel" alone: any contract.
    if (!contracts.isEmpty() || !state.selectsAnything())
        filter.contractTypes = contracts;
    filter.cadreOnly = state.cadre;
    filter.partTimeOnly = state.tempsPartiel;
    if (state.byDate) {
        // A date field left empty (or holding no whole date) bounds nothing.
        filter.dateField = state.onExitDate ? PersonFilter::DateField::Sortie : PersonFilter::DateField::Entree;
        filter.from = state.from;
        filter.to = state.to;
    }
    if (state.status == FilterState::Status::Present)
        filter.status = PersonFilter::Status::Present;
    else if (state.status == FilterState::Status::Sortie)
        filter.status = PersonFilter::Status::Left;
    filter.nameStart = state.search;
    return filter;
}
