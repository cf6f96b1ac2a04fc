#pragma once

#include "personfilter.h"

#include <QDate>
#include <QString>

// What the "FILTRES" tab asks for, read from its controls.
struct FilterState
{
    // The eight contract boxes.
    bool cdd = true;
    bool cdi = true;
    bool apprenti = true;
    bool contratPro = true; // "CONTRAT PRO." and "CONTRAT D'ADAPTATION"
    bool saisonnier = true;
    bool vacataire = true;
    bool groupement = true;
    bool stage = true;

    bool cadre = false; // "Uniquement cadre"
    bool tempsPartiel = false; // "Uniquement T. Partiel"

    bool byDate = false; // "Par date"
    bool onExitDate = false; // "Sortie" rather than "Entrée"
    QDate from; // null: no lower bound
    QDate to; // null: no upper bound

    enum class Status { Tous, Present, Sortie };
    Status status = Status::Tous;

    QString search;

    // True when a contract box, "Uniquement cadre" or "Uniquement T. Partiel"
    // is checked: without any of them the registered list is empty.
    bool selectsAnything() const;
    bool allContractBoxes() const;
};

// The registered list a filter state asks for, in the company `societeId`:
// no entry at all when no contract box, "Uniquement cadre" nor "Uniquement
// T. Partiel" is checked.
PersonFilter personFilter(const FilterState& state, int societeId);
