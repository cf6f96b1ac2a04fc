#include "importentry.h"

QStringList contractMentions(const FieldMap& values)
{
    const QString type = values.value(QStringLiteral("type_contrat"));
    const auto empty = [&values](const char* field) { return values.value(QLatin1String(field)).isEmpty(); };
    QStringList missing;
    if (type == QLatin1String("TEMPORAIRE (EXTRA / VACATAIRE)") && empty("interim_societe_text"))
        missing << QStringLiteral("Entreprise de travail temporaire");
    if (type == QLatin1String("GROUPEMENT D'EMPLOYEUR") && empty("ge_societe_text"))
        missing << QStringLiteral("Groupement d'employeurs");
    if (type == QLatin1String("STAGIAIRE")) {
        if (empty("stage_nom_tuteur"))
            missing << QStringLiteral("Tuteur");
        if (empty("lieu"))
            missing << QStringLiteral("Lieu du stage");
        if (empty("stage_ecole_text"))
            missing << QStringLiteral("Établissement scolaire");
    }
    return missing;
}
