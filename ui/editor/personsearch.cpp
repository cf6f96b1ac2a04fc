#include "personsearch.h"

#include "sqldialect.h"

namespace {

QString current(const QString& folded)
{
    return folded.section(QStringLiteral(" << "), 0, 0);
}

QString marks(int count)
{
    return QStringLiteral("?,").repeated(count).chopped(1);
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

PersonSearchQuery personSearchQuery(const QString& name, const SocieteAccess& access, const QList<int>& deactivated)
{
    if (name.isEmpty() || (!access.all && access.ids.isEmpty()))
        return {};

    PersonSearchQuery query;
    QString where = QStringLiteral("p.brouillon = 0");
    if (!deactivated.isEmpty()) {
        where += QStringLiteral(" AND p.societe_id NOT IN (%1)").arg(marks(deactivated.size()));
        for (int id : deactivated)
            query.values << id;
    }
    if (!access.all) {
        where += QStringLiteral(" AND p.societe_id IN (%1)").arg(marks(access.ids.size()));
        for (int id : access.ids)
            query.values << id;
    }
    where += QStringLiteral(" AND (p.nom %1 ? OR p.prenom %1 ? OR p.nom_naissance %1 ?"
                            " OR p.id IN (SELECT personne_id FROM personnes_updates"
                            " WHERE field_name IN ('nom','prenom','nom_naissance') AND field_value %1 ?))")
                 .arg(SqlDialect::likeIgnoringCase());
    const QString pattern = name + QLatin1Char('%');
    query.values << pattern << pattern << pattern << pattern;
    query.sql = QStringLiteral("SELECT p.*, s.nom AS nom_societe FROM personnes p JOIN societe s ON s.id = p.societe_id"
                               " WHERE %1 ORDER BY p.num_ordre ASC, p.id ASC")
                    .arg(where);
    return query;
}

QString searchDateText(const QString& value)
{
    return myDatabase::toShownDate(current(value));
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
