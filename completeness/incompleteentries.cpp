#include "incompleteentries.h"

#include "legalmentions.h"
#include "personqueries.h"

#include <algorithm>
#include <tuple>

namespace IncompleteEntries {

QList<Entry> forSociete(RegisterStore* db, int societeId, bool* ok)
{
    // The rules' own condition leaves out the complete entries in the
    // database; only the few others are read and checked one by one.
    const QSet<QString> europe = LegalMentions::europeanLabels(db->references().nationalitesUE());
    bool read = false;
    const FieldMapList candidates = db->persons().mentionCandidates(societeId, LegalMentions::requirements(),
                                                                    LegalMentions::scopes(europe), &read);
    if (ok)
        *ok = read;
    QList<Entry> entries;
    for (const FieldMap& personne : candidates) {
        const QStringList missing = LegalMentions::missing(personne, europe);
        if (!missing.isEmpty())
            entries.append({personne, missing});
    }
    if (!read)
        return {};
    // A register number given twice (a register written by another program):
    // each entry holding it is listed, and no new number is given meanwhile.
    bool duplicatesRead = false;
    const FieldMapList duplicates = PersonQueries(db).duplicateNumbers(societeId, &duplicatesRead);
    if (!duplicatesRead) {
        if (ok)
            *ok = false;
        return {};
    }
    for (const FieldMap& personne : duplicates) {
        const QString id = personne.value(QStringLiteral("id"));
        auto found = std::find_if(entries.begin(), entries.end(),
                                  [&id](const Entry& e) { return e.personne.value(QStringLiteral("id")) == id; });
        if (found == entries.end())
            found = entries.insert(entries.end(), {personne, {}});
        found->missing.prepend(duplicateNumberLabel());
    }
    if (!duplicates.isEmpty()) {
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            const auto key = [](const FieldMap& p) {
                return std::make_tuple(p.value(QStringLiteral("brouillon")).toInt(),
                                       p.value(QStringLiteral("num_ordre")).toLongLong(),
                                       p.value(QStringLiteral("id")).toLongLong());
            };
            return key(a.personne) < key(b.personne);
        });
    }
    return entries;
}

QString duplicateNumberLabel()
{
    return QStringLiteral("N° d'ordre porté par une autre fiche (L1221-13)");
}

QString reference(const FieldMap& personne)
{
    if (personne.value(QStringLiteral("brouillon")) == QLatin1String("1"))
        return QStringLiteral("Brouillon ") + personne.value(QStringLiteral("id"));
    return QStringLiteral("N° ") + personne.value(QStringLiteral("num_ordre"));
}

QString name(const FieldMap& personne)
{
    return (personne.value(QStringLiteral("nom")) + QLatin1Char(' ') + personne.value(QStringLiteral("prenom")))
        .trimmed();
}

QString buttonCaption(int count)
{
    return QStringLiteral("Mentions manquantes (%1)").arg(count);
}

} // namespace IncompleteEntries
