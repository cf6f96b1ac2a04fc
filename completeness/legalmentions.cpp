#include "legalmentions.h"
#include "vocabulary.h"

namespace LegalMentions {

namespace {

const QString stagiaire = QLatin1String(Vocabulary::Contract::stagiaire);
const QString serviceCivique = QLatin1String(Vocabulary::Contract::serviceCivique);
const QString temporaire = QLatin1String(Vocabulary::Contract::temporaire);
const QString groupement = QLatin1String(Vocabulary::Contract::groupement);

using MentionCandidates::Check;
using MentionCandidates::Scope;

struct Definition
{
    const char* label;
    const char* article;
    Scope scope;
    const char* column;
    Check check = Check::Filled;
};

// Only what the texts ask, each rule under its article. The contract's own
// mentions (9° fixed term, 12° part time, 13° apprentice or
// professionalisation) are printed from the contract type and the part-time
// flag: the type must be given. A permit's end of validity is no mention of
// D1221-23 8° (the alerts follow it), an intern's school none of D1221-23-1.
// clang-format off
const Definition definitions[] = {
    {"Nom", "L1221-13 ; D1221-23-1 1°", Scope::Everyone, "nom"},
    {"Prénom", "L1221-13 ; D1221-23-1 1°", Scope::Everyone, "prenom"},
    {"Nationalité", "D1221-23 1°", Scope::Employees, "nationalite"},
    {"Date de naissance", "D1221-23 2°", Scope::Employees, "date_naissance"},
    {"Sexe", "D1221-23 3°", Scope::Employees, "sexe"},
    {"Emploi", "D1221-23 4°", Scope::Employees, "poste"},
    {"Qualification", "D1221-23 5°", Scope::Employees, Vocabulary::Field::qualification},
    {"Date d'entrée", "D1221-23 6°", Scope::Employees, "date_entree"},
    {"Type du titre de travail", "D1221-23 8°", Scope::Foreign, "etr_type_doc"},
    {"N° d'ordre du titre de travail", "D1221-23 8°", Scope::Foreign, "etr_num_doc"},
    {"Nature du contrat", "D1221-23 9°, 12° et 13°", Scope::Employees, "type_contrat"},
    {"Nom de l'entreprise de travail temporaire", "D1221-23 10°", Scope::Temporary, "interim_societe_text", Check::DetailsName},
    {"Adresse de l'entreprise de travail temporaire", "D1221-23 10°", Scope::Temporary, "interim_societe_text", Check::DetailsAddress},
    {"Dénomination du groupement d'employeurs", "D1221-23 11°", Scope::Group, "ge_societe_text", Check::DetailsName},
    {"Adresse du groupement d'employeurs", "D1221-23 11°", Scope::Group, "ge_societe_text", Check::DetailsAddress},
    {"Date de début du stage", "D1221-23-1 2°", Scope::Interns, Vocabulary::Field::stageDateDebut},
    {"Date de fin prévue du stage", "D1221-23-1 2°", Scope::Interns, Vocabulary::Field::dateFinPrevue},
    {"Nom du tuteur", "D1221-23-1 3°", Scope::Interns, "stage_nom_tuteur"},
    {"Lieu de présence", "D1221-23-1 3°", Scope::Interns, "lieu"},
};
// clang-format on

QString concerns(Scope scope)
{
    switch (scope) {
    case Scope::Everyone:
        return QStringLiteral("Toute personne");
    case Scope::Employees:
        return QStringLiteral("Salariés (tout contrat sauf %1 et %2)").arg(stagiaire, serviceCivique);
    case Scope::Foreign:
        return QStringLiteral("Salariés d'une nationalité non marquée |UE");
    case Scope::Temporary:
        return temporaire + QStringLiteral(", placé par une entreprise de travail temporaire");
    case Scope::Group:
        return groupement;
    case Scope::Interns:
        return stagiaire + QStringLiteral(", ") + serviceCivique;
    }
    return QString();
}

// Blank: nothing but spaces, tabs and line breaks, as the store's query sees it.
bool isBlank(const QString& text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    }
    return true;
}

bool detailsGiven(const QString& text, Check check)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (check == Check::DetailsName)
        return !isBlank(lines.first());
    // With a phone line the address is what lies between; without, the rest.
    const int end = lines.size() >= 3 ? lines.size() - 1 : lines.size();
    for (int i = 1; i < end; ++i) {
        if (!isBlank(lines.at(i)))
            return true;
    }
    return false;
}

struct Person
{
    bool intern;
    bool foreign;
    bool agency; // an agency was chosen: an extra hired directly has none
    QString type;
};

bool concerned(Scope scope, const Person& person)
{
    switch (scope) {
    case Scope::Everyone:
        return true;
    case Scope::Employees:
        return !person.intern;
    case Scope::Foreign:
        return person.foreign;
    case Scope::Temporary:
        return person.type == temporaire && person.agency;
    case Scope::Group:
        return person.type == groupement;
    case Scope::Interns:
        return person.intern;
    }
    return false;
}

} // namespace

const QList<Rule>& rules()
{
    static const QList<Rule> list = [] {
        QList<Rule> all;
        for (const Definition& d : definitions)
            all.append(
                {QString::fromUtf8(d.label), QString::fromUtf8(d.article), concerns(d.scope), QLatin1String(d.column)});
        return all;
    }();
    return list;
}

QStringList missing(const FieldMap& personne, const QSet<QString>& nationalitesUE)
{
    const QString type = personne.value(QStringLiteral("type_contrat"));
    const QString nationalite = personne.value(QStringLiteral("nationalite"));
    Person person;
    person.type = type;
    person.intern = type == stagiaire || type == serviceCivique;
    const QString agency = personne.value(QStringLiteral("interim_societe_id"));
    person.agency = !agency.isEmpty() && agency != QLatin1String("0");
    person.foreign = !person.intern && !isBlank(nationalite) && !nationalitesUE.contains(nationalite);

    QStringList lacking;
    const QList<Rule>& all = rules();
    for (int i = 0; i < all.size(); ++i) {
        const Definition& d = definitions[i];
        if (!concerned(d.scope, person))
            continue;
        const QString value = personne.value(all.at(i).column);
        const bool given = d.check == Check::Filled ? !isBlank(value) : detailsGiven(value, d.check);
        if (!given)
            lacking << all.at(i).label;
    }
    return lacking;
}

QStringList requiredToValidate(const FieldMap& personne)
{
    // Checked by column: the labels stay those of rules().
    const QString sexe = QStringLiteral("sexe");
    const QString type = QStringLiteral("type_contrat");
    const QString contract = personne.value(type);
    const bool intern = contract == stagiaire || contract == serviceCivique;
    QStringList lacking;
    for (const Rule& rule : rules()) {
        const bool required = rule.column == type || (rule.column == sexe && !intern);
        if (required && isBlank(personne.value(rule.column)))
            lacking << rule.label;
    }
    return lacking;
}

QList<MentionCandidates::Requirement> requirements()
{
    QList<MentionCandidates::Requirement> all;
    for (const Definition& d : definitions)
        all.append({d.scope, QLatin1String(d.column), d.check});
    return all;
}

MentionCandidates::Scopes scopes(const QSet<QString>& nationalitesUE)
{
    return {{stagiaire, serviceCivique}, temporaire, groupement, nationalitesUE};
}

QSet<QString> europeanLabels(const FieldMapList& nationalitesUE)
{
    QSet<QString> labels;
    for (const FieldMap& nationalite : nationalitesUE)
        labels.insert(nationalite.value(QStringLiteral("label")));
    return labels;
}

} // namespace LegalMentions
