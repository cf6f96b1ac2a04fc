#pragma once

#include "registerstore.h"

#include <QString>

// Which of the optional boxes of the person form a contract type shows. The
// contract, job, identity and comment boxes are always shown.
struct AddDialogSections
{
    bool autorisation = false; // gDateAutorisation
    bool stage = false; // gStage, interns
    bool stage2 = false; // gStage2, apprentices and similar contracts
    bool groupement = false; // gGroupementEmployeur
    bool interim = false; // gInterim

    bool operator==(const AddDialogSections& other) const
    {
        return autorisation == other.autorisation && stage == other.stage && stage2 == other.stage2
            && groupement == other.groupement && interim == other.interim;
    }
};

AddDialogSections sectionsForType(const QString& typeContrat);

// The foreign worker's permit box is for nationalities outside the European
// Union: hidden only for a label of the EU list.
bool foreignWorkerBoxShown(const QString& nationalite, const FieldMapList& nationalitesUE);
