#include "permitalerts.h"

#include "installation.h"
#include "personqueries.h"

#include <QStringList>

namespace {

// The alert rule over the companies `considered`.
bool alertPersonnesOf(RegisterStore* db, const FieldMapList& considered, int societeId, const QDate& today,
                      FieldMapList* personnes)
{
    QList<int> societes;
    for (const FieldMap& societe : considered) {
        const int id = societe.value(QStringLiteral("id")).toInt();
        if (societeId == PermitAlerts::allSocietes || id == societeId)
            societes << id;
    }
    QStringList europe;
    for (const FieldMap& nationalite : qAsConst(db->references().nationalitesUE()))
        europe << nationalite.value(QStringLiteral("label"));
    // The limit is today's local date plus the horizon, so that a permit ending
    // today is listed with "0 jours" whatever the time zone.
    const QDate limit = today.addMonths(Installation::alertHorizonMonths());
    bool read = false;
    *personnes = PersonQueries(db).permitsEndingBefore(limit, societes, europe, &read);
    return read;
}

} // namespace

namespace PermitAlerts {

FieldMapList societesConsidered(RegisterStore* db)
{
    FieldMapList considered;
    for (const FieldMap& societe : db->references().getSocietesActives()) {
        if (Accounts::mayOpenSociete(db->session().account(), societe.value(QStringLiteral("id")).toInt()))
            considered << societe;
    }
    return considered;
}

FieldMapList alertPersonnes(RegisterStore* db, int societeId, const QDate& today, bool* ok)
{
    FieldMapList personnes;
    const bool read = db->readSnapshot([&] {
        const FieldMapList considered = societesConsidered(db);
        return db->lastError().isEmpty() && alertPersonnesOf(db, considered, societeId, today, &personnes);
    });
    if (ok)
        *ok = read;
    return read ? personnes : FieldMapList();
}

namespace {

QDate storedDate(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return QDate();
    return QDate(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt());
}

} // namespace

QString delaiText(const QString& stored, const QDate& today)
{
    const QDate end = storedDate(stored);
    if (!end.isValid())
        return QString();
    return QString::number(today.daysTo(end)) + QStringLiteral(" jours");
}

Urgency urgency(const FieldMap& personne, const QDate& today)
{
    const QDate end = storedDate(personne.value(QStringLiteral("etr_date_fin")));
    return end.isValid() && end < today ? Urgency::Expired : Urgency::WithinHorizon;
}

QStringList alertColumns(const FieldMap& p, const QDate& today)
{
    const auto text = [&p](const char* column) { return p.value(QLatin1String(column)); };
    const auto date = [&p](const char* column) { return PersonEntries::toShownDate(p.value(QLatin1String(column))); };
    const QString partenaire = text("stage_ecole_text").isEmpty() ? text("ge_societe_text") : text("stage_ecole_text");
    return {delaiText(text("etr_date_fin"), today),
            date("etr_date_fin"),
            text("etr_num_doc"),
            text("nom_societe"),
            text("nom"),
            text("nom_naissance"),
            text("prenom"),
            text("sexe").left(1),
            date("date_naissance"),
            text("poste"),
            text("service"),
            text("type_contrat"),
            text("temps_partiel"),
            text("cadre"),
            text("numero_ss"),
            date("date_entree"),
            date("date_sortie"),
            date("autorisation_debut"),
            date("autorisation_fin"),
            text("nationalite"),
            text("etr_type_doc"),
            date("etr_date_debut"),
            partenaire,
            date("stage_date_conv"),
            text("stage_num_conv"),
            text("stage_remuneration"),
            text("stage_mission"),
            text("stage_nom_tuteur"),
            text("stage_fonction_tuteur"),
            text("lieu")};
}

} // namespace PermitAlerts
