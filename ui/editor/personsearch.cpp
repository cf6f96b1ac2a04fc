#include "personsearch.h"

namespace {

QString current(const QString& folded)
{
    return folded.section(QStringLiteral(" << "), 0, 0);
}

} // namespace

SocieteAccess societeAccess(const FieldMap& account)
{
    SocieteAccess access;
    access.all = account.value(QStringLiteral("administrator")) == QLatin1String("1");
    if (access.all)
        return access;
    const QStringList ids = account.value(QStringLiteral("societe_acces")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        bool ok = false;
        const int value = id.toInt(&ok);
        if (ok)
            access.ids << value;
    }
    return access;
}

QString searchDateText(const QString& value)
{
    return PersonEntries::toShownDate(current(value));
}

QStringList searchRowTexts(const FieldMap& p)
{
    auto v = [&p](const char* key) { return p.value(QLatin1String(key)); };
    auto date = [&v](const char* key) { return searchDateText(v(key)); };
    QString partner = v("interim_societe_text");
    if (partner.isEmpty())
        partner = v("stage_ecole_text");
    if (partner.isEmpty())
        partner = v("ge_societe_text");
    QString finValidite = date("etr_date_fin");
    if (finValidite.isEmpty())
        finValidite = v("etr_date_fin");

    return {current(v("date_sortie")).isEmpty() ? QStringLiteral("Présent") : QStringLiteral("Ancien"),
            v("nom_societe"),
            v("nom"),
            v("nom_naissance"),
            v("prenom"),
            v("sexe").left(1),
            date("date_naissance"),
            v("poste"),
            v("type_contrat"),
            v("temps_partiel") == QLatin1String("1") ? QStringLiteral("Oui") : QStringLiteral("Non"),
            date("date_entree"),
            date("date_sortie"),
            date("autorisation_debut"),
            date("autorisation_fin"),
            v("nationalite"),
            v("etr_type_doc"),
            v("etr_num_doc"),
            finValidite,
            partner,
            v("stage_remuneration"),
            date("stage_date_conv"),
            v("stage_num_conv"),
            v("stage_nom_tuteur")};
}
