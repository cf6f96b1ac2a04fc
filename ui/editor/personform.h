#pragma once

#include "adddialogsections.h"
#include "registerstore.h"
#include "typeddate.h"

#include <QString>

// A reference list of the form as it stands: the item data of its current
// entry (empty when none is current) and its details text.
struct ReferenceChoice
{
    QString id;
    QString details;
};

// The state of the person form, read from its widgets, from which the field
// map is built. Boxes hidden by the contract type or the nationality send no
// keys; a box that is shown but disabled (a locked entry) still does. A date
// nobody typed is empty and is sent as the empty text.
struct PersonForm
{
    QString typeContrat;
    QString poste;
    QString service;
    QString qualification;
    bool tempsPartiel = false;
    bool cadre = false;
    TypedDate dateDebut;
    bool dateSortieChecked = false;
    TypedDate dateFin;

    QString nom;
    QString prenom;
    QString nomNaissance;
    TypedDate dateNaissance;
    QString sexe;
    QString nationalite;
    QString numeroSS;

    bool autorisationChecked = false; // gDateAutorisation, shown or not
    TypedDate dateEmbauche;
    bool licenciementChecked = false;
    TypedDate dateLicenciement;

    bool foreignWorkerShown = false;
    QString etrTypeDoc;
    QString etrNumDoc;
    TypedDate etrDateDebut;
    TypedDate etrDateFin;

    AddDialogSections sections;
    ReferenceChoice groupement;
    ReferenceChoice interim;
    ReferenceChoice ecole; // internship box
    ReferenceChoice ecole2; // apprentice box
    TypedDate dateConvention;
    TypedDate stageDebut; // the internship's start and planned end
    TypedDate finPrevue;
    QString numeroConvention;
    QString nomTuteur;
    QString fonctionTuteur;
    QString mission;
    bool remuneration = false;
    QString nomTuteur2;
    QString fonctionTuteur2;

    QString lieu;
    QString commentaire;

    // A validated entry that has left, not unlocked: its identity and dates
    // cannot be changed here, only its comment.
    bool locked = false;
};

// Dates as the form shows them and the store expects them: "dd/MM/yyyy",
// the empty text when none was typed.
QString formDate(const TypedDate& date);

// An exit before the start, a dismissal before the DPAE or a permit that ends
// before it begins is refused; equal dates pass, and so does a missing one.
// The dismissal and permit dates are checked even when their box is hidden.
bool datesAreConsistent(const PersonForm& form);

// Why the form cannot be saved, in French for the "Erreur" box, naming the
// field; empty when it can. In this order: a date that is not a whole date
// among those the save sends; the birth and start dates, which the register
// must state (unless the entry is locked); an exit or dismissal box checked
// without its date; dates out of order ("Vérifiez les dates.").
QString saveRefusal(const PersonForm& form);

// The person field map that the editor hands to its parent.
FieldMap personMapFromForm(const PersonForm& form);
