#pragma once

#include "registerstore.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The one rule that decides which foreign workers' permits must be checked:
// the main window's status-bar count and the alert dialog both read it.
namespace PermitAlerts {

// The company filter that means every company considered.
constexpr int allSocietes = -1;

// Columns of the alert list: what says how urgent a worker is comes first.
enum Column {
    Delais,
    EtrDateFin,
    EtrNumDoc,
    Societe,
    Nom,
    NomNaissance,
    Prenom,
    Sexe,
    DateNaissance,
    Emploi,
    Service,
    Qualification,
    TempsPartiel,
    Cadre,
    NumeroSS,
    DateEntree,
    DateSortie,
    Dpae,
    DateLicenciement,
    Nationalite,
    EtrTypeDoc,
    EtrDateDebut,
    Partenaire,
    DateConvention,
    NumConvention,
    Remuneration,
    Mission,
    NomTuteur,
    FonctionTuteur,
    Lieu,
    ColumnCount
};

// How urgent a listed permit is: already ended, or ending within the horizon.
enum class Urgency { Expired, WithinHorizon };

// The companies considered: the active ones the logged-in account may open
// (every active company for an administrator), in the store's order.
FieldMapList societesConsidered(RegisterStore* db);

// The persons raising an alert, with their company's name as "nom_societe",
// the most urgent first (by permit end date, then register number and id):
// validated, still present, nationality
// not marked European, a permit end date before `today` plus the installation's
// horizon (expired permits included), in a company considered (only
// `societeId` when it is not allSocietes). Dates are the local calendar's.
// The companies and the persons are read in one snapshot; `ok` (when given)
// tells no alert from a read that failed (the reason is then the store's
// lastError()).
FieldMapList alertPersonnes(RegisterStore* db, int societeId = allSocietes, const QDate& today = QDate::currentDate(),
                            bool* ok = nullptr);

// "Délais" of a permit ending on `stored` ("yyyy-MM-dd"): the days from `today`
// to that date (negative once expired) followed by " jours"; empty when the
// text is not a date.
QString delaiText(const QString& stored, const QDate& today = QDate::currentDate());

// The 30 texts of a worker's row in the alert list, in column order.
QStringList alertColumns(const FieldMap& personne, const QDate& today = QDate::currentDate());

// Expired when the permit ended before `today`.
Urgency urgency(const FieldMap& personne, const QDate& today = QDate::currentDate());

} // namespace PermitAlerts
