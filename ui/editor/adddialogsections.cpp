/*
 * Maps a contract type to the optional boxes of the person form, and decides from a nationality
 * whether the foreign worker box is shown. Both functions keep no state and read only their
 * arguments.
 */
#include "adddialogsections.h"

#include "vocabulary.h"

using namespace Vocabulary::Contract;

AddDialogSections sectionsForType(const QString& typeContrat)
{
    AddDialogSections shown;
    if (typeContrat == QLatin1String(stagiaire) || typeContrat == QLatin1String(serviceCivique)) {
        shown.stage = true;
    } else if (typeContrat == QLatin1String(apprenti) || typeContrat == QLatin1String(contratPro)
               || typeContrat == QLatin1String(adaptation)) {
        shown.autorisation = true;
        shown.stage2 = true;
    } else if (typeContrat == QLatin1String(groupement)) {
        shown.groupement = true;
    } else if (typeContrat == QLatin1String(temporaire)) {
        shown.interim = true;
    } else {
        shown.autorisation = true;
    }
    return shown;
}

bool foreignWorkerBoxShown(const QString& nationalite, const FieldMapList& nationalitesUE)
{
    // Labels are compared exactly and in order; with an empty EU list the box is shown for every
    // nationality.
    for (const FieldMap& ue : nationalitesUE) {
        if (ue.value(QStringLiteral("label")) == nationalite)
            return false;
    }
    return true;
}
