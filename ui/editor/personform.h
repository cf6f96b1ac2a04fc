#pragma once

#include "mydatabase.h"
#include "sections.h"

#include <QDate>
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
// keys; a box that is shown but disabled (a locked entry) still does.
struct PersonForm
{
    QString typeContrat;
    QString poste;
    QString service;
    bool tempsPartiel = false;
    bool cadre = false;
    QDate dateDebut;
    bool dateSortieChecked = false;
    QDate dateFin;

    QString nom;
    QString prenom;
    QString nomNaissance;
    QDate dateNaissance;
    QString sexe;
    QString nationalite;
    QString numeroSS;

    bool autorisationChecked = false; // gDateAutorisation, shown or not
    QDate dateEmbauche;
    bool licenciementChecked = false;
    QDate dateLicenciement;

    bool foreignWorkerShown = false;
    QString etrTypeDoc;
    QString etrNumDoc;
    QDate etrDateDebut;
    QDate etrDateFin;

    EditorSections sections;
    ReferenceChoice groupement;
    ReferenceChoice interim;
    ReferenceChoice ecole; // internship box
    ReferenceChoice ecole2; // apprentice box
    QDate dateConvention;
    QString numeroConvention;
    QString nomTuteur;
    QString fonctionTuteur;
    QString mission;
    bool remuneration = false;
    QString nomTuteur2;
    QString fonctionTuteur2;

    QString lieu;
    QString commentaire;
};

// Dates as the form shows them and the store expects them.
QString formDate(const QDate& date);

// An exit before the start, a dismissal before the DPAE or a permit that ends
// before it begins is refused; equal dates pass. The dismissal and permit
// dates are checked even when their box is hidden.
bool datesAreConsistent(const PersonForm& form);

// The person field map that the editor hands to its parent.
FieldMap personMapFromForm(const PersonForm& form);
