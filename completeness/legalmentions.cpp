#include "legalmentions.h"
#include "vocabulary.h"

#include "sqldialect.h"

namespace LegalMentions {

namespace {

const QString stagiaire = QLatin1String(Vocabulary::Contract::stagiaire);
const QString temporaire = QLatin1String(Vocabulary::Contract::temporaire);
const QString groupement = QLatin1String(Vocabulary::Contract::groupement);

enum class Scope {
    Everyone,
    Employees, // every contract but an internship
    Foreign, // employees whose nationality needs a work permit
    Temporary,
    Group,
    Interns
};

// Filled: the column holds something. The agency's and the group's details
// are one text "name\naddress\nphone": the name is its first line, the
// address the lines between that and the phone.
enum class Check { Filled, DetailsName, DetailsAddress };

struct Definition
{
    const char* label;
    const char* article;
    Scope scope;
    const char* column;
    Check check = Check::Filled;
};

const Definition definitions[] = {
    {"Nom", "L1221-13 ; D1221-23-1 1°", Scope::Everyone, "nom"},
    {"Prénom", "L1221-13 ; D1221-23-1 1°", Scope::Everyone, "prenom"},
    {"Nationalité", "D1221-23 1°", Scope::Employees, "nationalite"},
    {"Date de naissance", "D1221-23 2°", Scope::Employees, "date_naissance"},
    {"Sexe", "D1221-23 3°", Scope::Employees, "sexe"},
    {"Emploi", "D1221-23 4°", Scope::Employees, "poste"},
    {"Qualification (type de contrat)", "D1221-23 5°", Scope::Employees, "type_contrat"},
    {"Date d'entrée", "D1221-23 6°", Scope::Employees, "date_entree"},
    {"Type du titre de travail", "D1221-23 8°", Scope::Foreign, "etr_type_doc"},
    {"N° d'ordre du titre de travail", "D1221-23 8°", Scope::Foreign, "etr_num_doc"},
    {"Fin de validité du titre de travail", "L5221-8", Scope::Foreign, "etr_date_fin"},
    {"Nom de l'entreprise de travail temporaire", "D1221-23 10°", Scope::Temporary, "interim_societe_text",
     Check::DetailsName},
    {"Adresse de l'entreprise de travail temporaire", "D1221-23 10°", Scope::Temporary, "interim_societe_text",
     Check::DetailsAddress},
    {"Dénomination du groupement d'employeurs", "D1221-23 11°", Scope::Group, "ge_societe_text", Check::DetailsName},
    {"Adresse du groupement d'employeurs", "D1221-23 11°", Scope::Group, "ge_societe_text", Check::DetailsAddress},
    {"Date de début du stage", "D1221-23-1 2°", Scope::Interns, "date_entree"},
    {"Date de fin du stage", "D1221-23-1 2°", Scope::Interns, "date_sortie"},
    {"Nom du tuteur", "D1221-23-1 3°", Scope::Interns, "stage_nom_tuteur"},
    {"Lieu de présence", "D1221-23-1 3°", Scope::Interns, "lieu"},
};

QString concerns(Scope scope)
{
    switch (scope) {
    case Scope::Everyone:
        return QStringLiteral("Toute personne");
    case Scope::Employees:
        return QStringLiteral("Salariés (tout contrat sauf STAGIAIRE)");
    case Scope::Foreign:
        return QStringLiteral("Salariés d'une nationalité non marquée |UE");
    case Scope::Temporary:
        return temporaire;
    case Scope::Group:
        return groupement;
    case Scope::Interns:
        return stagiaire;
    }
    return QString();
}

// Blank: nothing but spaces, tabs and line breaks, as SQL's trim() below sees it.
bool isBlank(const QString& text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    }
    return true;
}

QString blankSql(const QString& column)
{
    using SqlDialect::character;
    return QStringLiteral("trim(coalesce(%1, ''), ' ' || %2 || %3 || %4) = ''")
        .arg(column, character(9), character(10), character(13));
}

// Holds whenever the check finds the mention missing (for the details, also
// for a few texts that have it: missing() reads those exactly). A name is
// missing only if the first line is blank, so the text is empty or begins
// with a blank character; an address only if the second line is blank, so
// there is no second line, or one that is empty or begins with a blank.
QString lackingSql(const QString& column, Check check)
{
    using SqlDialect::character;
    using SqlDialect::position;
    const QString text = QStringLiteral("coalesce(%1, '')").arg(column);
    const QString tab = character(9);
    const QString lf = character(10);
    const QString cr = character(13);
    switch (check) {
    case Check::Filled:
        return blankSql(column);
    case Check::DetailsName:
        return QStringLiteral("substr(%1, 1, 1) IN ('', ' ', %2, %3, %4)").arg(text, tab, lf, cr);
    case Check::DetailsAddress:
        return QStringLiteral("(%1 = 0 OR %2 = %3 OR %4 > 0 OR %5 > 0 OR %6 > 0 OR %7 > 0)")
            .arg(position(text, lf), SqlDialect::lastCharacter(text), lf,
                 position(text, lf + QStringLiteral(" || ") + lf), position(text, lf + QStringLiteral(" || ' '")),
                 position(text, lf + QStringLiteral(" || ") + tab), position(text, lf + QStringLiteral(" || ") + cr));
    }
    return QStringLiteral("1 = 1");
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
        return person.type == temporaire;
    case Scope::Group:
        return person.type == groupement;
    case Scope::Interns:
        return person.intern;
    }
    return false;
}

// The SQL of concerned(): its values appended in order.
QString concernedSql(Scope scope, const QSet<QString>& nationalitesUE, QVariantList* values)
{
    switch (scope) {
    case Scope::Everyone:
        return QStringLiteral("1 = 1");
    case Scope::Employees:
        *values << stagiaire;
        return QStringLiteral("coalesce(type_contrat, '') <> ?");
    case Scope::Foreign: {
        *values << stagiaire;
        QString sql
            = QStringLiteral("(coalesce(type_contrat, '') <> ? AND NOT ") + blankSql(QStringLiteral("nationalite"));
        if (!nationalitesUE.isEmpty()) {
            sql += QStringLiteral(" AND coalesce(nationalite, '') NOT IN (%1)")
                       .arg(QStringLiteral("?,").repeated(nationalitesUE.size()).chopped(1));
            for (const QString& label : nationalitesUE)
                *values << label;
        }
        return sql + QLatin1Char(')');
    }
    case Scope::Temporary:
        *values << temporaire;
        return QStringLiteral("coalesce(type_contrat, '') = ?");
    case Scope::Group:
        *values << groupement;
        return QStringLiteral("coalesce(type_contrat, '') = ?");
    case Scope::Interns:
        *values << stagiaire;
        return QStringLiteral("coalesce(type_contrat, '') = ?");
    }
    return QStringLiteral("1 = 0");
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
    person.intern = type == stagiaire;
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

QString candidateCondition(const QSet<QString>& nationalitesUE, QVariantList* values)
{
    // One alternative per scope, its checks together: the scope is tested
    // once per row, and most rows fail it or pass every check.
    QStringList alternatives;
    for (const Scope scope :
         {Scope::Everyone, Scope::Employees, Scope::Foreign, Scope::Temporary, Scope::Group, Scope::Interns}) {
        QStringList checks;
        for (const Definition& d : definitions) {
            if (d.scope == scope)
                checks << lackingSql(QLatin1String(d.column), d.check);
        }
        alternatives << QStringLiteral("(%1 AND (%2))")
                            .arg(concernedSql(scope, nationalitesUE, values), checks.join(QStringLiteral(" OR ")));
    }
    return QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QStringList columnsRead()
{
    QStringList columns;
    for (const Definition& d : definitions)
        columns << QLatin1String(d.column);
    columns.removeDuplicates();
    return columns;
}

QSet<QString> europeanLabels(const FieldMapList& nationalitesUE)
{
    QSet<QString> labels;
    for (const FieldMap& nationalite : nationalitesUE)
        labels.insert(nationalite.value(QStringLiteral("label")));
    return labels;
}

} // namespace LegalMentions
