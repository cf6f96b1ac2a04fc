#include "incompleteentries.h"

#include "legalmentions.h"
#include "sqlrows.h"

namespace IncompleteEntries {

QList<Entry> forSociete(const myDatabase* db, int societeId, bool* ok)
{
    // The rules' own condition leaves out the complete entries in the
    // database; only the few others are read and checked one by one.
    const QSet<QString> europe = LegalMentions::europeanLabels(db->nationalitesUE);
    QVariantList values{societeId};
    const QString condition = LegalMentions::candidateCondition(europe, &values);
    const QString sql = QStringLiteral("SELECT id, num_ordre, brouillon, %1 FROM personnes WHERE societe_id = ? AND %2"
                                       " ORDER BY brouillon ASC, num_ordre ASC, id ASC")
                            .arg(LegalMentions::columnsRead().join(QStringLiteral(", ")), condition);
    bool read = false;
    const FieldMapList candidates = selectMaps(sql, values, &read);
    if (ok)
        *ok = read;
    QList<Entry> entries;
    for (const FieldMap& personne : candidates) {
        const QStringList missing = LegalMentions::missing(personne, europe);
        if (!missing.isEmpty())
            entries.append({personne, missing});
    }
    return entries;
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
