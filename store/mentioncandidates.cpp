#include "mentioncandidates.h"

#include "personmentions.h"
#include "registerstore.h"
#include "sqldialect.h"

namespace {

using MentionCandidates::Check;
using MentionCandidates::Scope;

// Blank: nothing but spaces, tabs and line breaks.
QString blankSql(const QString& column)
{
    using SqlDialect::character;
    return QStringLiteral("trim(coalesce(%1, ''), ' ' || %2 || %3 || %4) = ''")
        .arg(column, character(9), character(10), character(13));
}

// Holds whenever the check finds the mention missing (for the details, also
// for a few texts that have it: the rules read those exactly). A name is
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

// Marks for `texts`, appended to `values`.
QString bound(const QStringList& texts, QVariantList* values)
{
    for (const QString& text : texts)
        *values << text;
    return texts.isEmpty() ? QStringLiteral("''") : QStringLiteral("?,").repeated(texts.size()).chopped(1);
}

// Whom a scope concerns, its values appended in order.
QString concernedSql(Scope scope, const MentionCandidates::Scopes& scopes, QVariantList* values)
{
    switch (scope) {
    case Scope::Everyone:
        return QStringLiteral("1 = 1");
    case Scope::Employees:
        return QStringLiteral("coalesce(type_contrat, '') NOT IN (%1)").arg(bound(scopes.interns, values));
    case Scope::Foreign: {
        QString sql
            = QStringLiteral("(coalesce(type_contrat, '') NOT IN (%1) AND NOT ").arg(bound(scopes.interns, values))
            + blankSql(QStringLiteral("nationalite"));
        if (!scopes.nationalitesUE.isEmpty()) {
            sql += QStringLiteral(" AND coalesce(nationalite, '') NOT IN (%1)")
                       .arg(QStringLiteral("?,").repeated(scopes.nationalitesUE.size()).chopped(1));
            for (const QString& label : scopes.nationalitesUE)
                *values << label;
        }
        return sql + QLatin1Char(')');
    }
    case Scope::Temporary:
        // Only workers placed by an agency: an extra hired directly has none.
        *values << scopes.temporary;
        return QStringLiteral("(coalesce(type_contrat, '') = ? AND coalesce(CAST(interim_societe_id AS text), '')"
                              " NOT IN ('', '0'))");
    case Scope::Group:
        *values << scopes.group;
        return QStringLiteral("coalesce(type_contrat, '') = ?");
    case Scope::Interns:
        return QStringLiteral("coalesce(type_contrat, '') IN (%1)").arg(bound(scopes.interns, values));
    }
    return QStringLiteral("1 = 0");
}

} // namespace

namespace MentionCandidates {

QString condition(const QList<Requirement>& requirements, const Scopes& scopes, QVariantList* values)
{
    // One alternative per scope, its checks together: the scope is tested
    // once per row, and most rows fail it or pass every check.
    QStringList alternatives;
    for (const Scope scope :
         {Scope::Everyone, Scope::Employees, Scope::Foreign, Scope::Temporary, Scope::Group, Scope::Interns}) {
        QStringList checks;
        for (const Requirement& r : requirements) {
            if (r.scope == scope)
                checks << lackingSql(r.column, r.check);
        }
        if (checks.isEmpty())
            continue;
        alternatives << QStringLiteral("(%1 AND (%2))")
                            .arg(concernedSql(scope, scopes, values), checks.join(QStringLiteral(" OR ")));
    }
    return alternatives.isEmpty() ? QStringLiteral("(1 = 0)")
                                  : QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

} // namespace MentionCandidates

FieldMapList PersonEntries::mentionCandidates(int societeId, const QList<MentionCandidates::Requirement>& requirements,
                                              const MentionCandidates::Scopes& scopes, bool* ok)
{
    // What sets the scopes of an entry, then the columns checked.
    QStringList columns{QStringLiteral("type_contrat"), QStringLiteral("nationalite"),
                        QStringLiteral("interim_societe_id")};
    for (const MentionCandidates::Requirement& r : requirements)
        columns << r.column;
    columns.removeDuplicates();
    QVariantList values{societeId};
    const QString condition = MentionCandidates::condition(requirements, scopes, &values);
    return readMaps(QStringLiteral("SELECT id, num_ordre, brouillon, %1 FROM %2 WHERE societe_id = ? AND %3"
                                   " ORDER BY brouillon ASC, num_ordre ASC, id ASC")
                        .arg(columns.join(QStringLiteral(", ")), PersonMentions::tables(), condition),
                    values, ok);
}
