#pragma once

#include "mentioncandidates.h"
#include "registerstore.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What the law requires each entry of the register to state, and what an
// entry lacks. Each missing mention is a fine per person concerned
// (R1227-7), so the program says which entries lack which mention.
namespace LegalMentions {

// One mention required by law, for the entries it concerns.
struct Rule
{
    QString label; // as the user reads it: "Date de naissance"
    QString article; // "D1221-23 2°"
    QString concerns; // "Salariés", "Stagiaires", ...
    QString column; // the person column that holds it
};

// Every rule, in the order of the articles.
const QList<Rule>& rules();

// The labels of the mentions `personne` lacks, in the order of rules(); empty
// when the entry is complete. `personne` is a person field map as stored
// (any other key is ignored); `nationalitesUE` holds the labels of the
// nationalities whose holders need no work permit.
//   - Everyone: last name and first name.
//   - Employees (every contract but STAGIAIRE and VOLONTAIRE SERVICE
//     CIVIQUE): nationality, birth date, sex, job, qualification, entry
//     date, contract type (whose words D1221-23 9°, 12° and 13° print).
//   - Employees of a nationality outside nationalitesUE: the work permit's
//     type and number.
//   - TEMPORAIRE (EXTRA / VACATAIRE) placed by an agency: the agency's name
//     and address; GROUPEMENT D'EMPLOYEUR: the group's name and address.
//   - Interns and volunteers: start and planned end of the internship,
//     tutor's name, place of presence.
QStringList missing(const FieldMap& personne, const QSet<QString>& nationalitesUE);

// The labels of the mentions without which a draft is not validated at
// all, in the order of rules(): the contract type, which decides the part of
// the register an entry goes to, and the sex of an employee. A new form
// leaves both empty rather than guess them; the other missing mentions are
// only asked about (missing()).
QStringList requiredToValidate(const FieldMap& personne);

// The rules as the store reads them (whom each concerns, the column it
// checks and how), and what sets their scopes given `nationalitesUE`.
QList<MentionCandidates::Requirement> requirements();
MentionCandidates::Scopes scopes(const QSet<QString>& nationalitesUE);

// The labels of nationalitesUE as a set.
QSet<QString> europeanLabels(const FieldMapList& nationalitesUE);

} // namespace LegalMentions
