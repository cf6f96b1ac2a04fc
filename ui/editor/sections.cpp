#include "sections.h"

EditorSections sectionsForType(const QString& typeContrat)
{
    EditorSections shown;
    if (typeContrat == QLatin1String("STAGIAIRE")) {
        shown.stage = true;
    } else if (typeContrat == QLatin1String("APPRENTI") || typeContrat == QLatin1String("CONTRAT PRO.")
               || typeContrat == QLatin1String("CONTRAT D'ADAPTATION")) {
        shown.autorisation = true;
        shown.stage2 = true;
    } else if (typeContrat == QLatin1String("GROUPEMENT D'EMPLOYEUR")) {
        shown.groupement = true;
    } else if (typeContrat == QLatin1String("TEMPORAIRE (EXTRA / VACATAIRE)")) {
        shown.interim = true;
    } else {
        shown.autorisation = true;
    }
    return shown;
}

bool foreignWorkerBoxShown(const QString& nationalite, const FieldMapList& nationalitesUE)
{
    for (const FieldMap& ue : nationalitesUE) {
        if (ue.value(QStringLiteral("label")) == nationalite)
            return false;
    }
    return true;
}
