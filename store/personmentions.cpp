/*
 * Lets reads and erasures work whether or not the open register has the personne_mentions table. A
 * program-wide flag set by setPresent decides three things: whether columns() and tables() join
 * that table, whether they select its columns as empty text under the same names, and whether
 * erase() has anything to delete.
 */
#include "personmentions.h"

#include "sqlrows.h"
#include "vocabulary.h"

#include <QSqlQuery>

namespace {

// A function-local static, shared by every caller until setPresent changes it.
bool& tablePresent()
{
    static bool present = false;
    return present;
}

} // namespace

namespace PersonMentions {

const QStringList& fields()
{
    using namespace Vocabulary::Field;
    static const QStringList names{QLatin1String(qualification), QLatin1String(stageDateDebut),
                                   QLatin1String(dateFinPrevue)};
    return names;
}

const QStringList& dateFields()
{
    using namespace Vocabulary::Field;
    static const QStringList names{QLatin1String(stageDateDebut), QLatin1String(dateFinPrevue)};
    return names;
}

bool isMention(const QString& field)
{
    return fields().contains(field);
}

bool present()
{
    return tablePresent();
}

void setPresent(bool present)
{
    tablePresent() = present;
}

bool erase(qint64 personneId)
{
    // Without the table no mentions exist, so there is nothing to erase.
    if (!present())
        return true;
    QSqlQuery query;
    return execBound(query, QStringLiteral("DELETE FROM personne_mentions WHERE personne_id = ?"), {personneId});
}

QString columns(const QString& alias)
{
    const QString entry = alias.isEmpty() ? QStringLiteral("personnes") : alias;
    QString list = entry + QStringLiteral(".*");
    for (const QString& field : fields()) {
        // E.g. without the table: "personnes.*, '' AS qualification, '' AS stage_date_debut, '' AS
        // date_fin_prevue".
        list += present() ? QStringLiteral(", personne_mentions.%1").arg(field)
                          : QStringLiteral(", '' AS %1").arg(field);
    }
    return list;
}

QString tables(const QString& alias)
{
    const QString entry = alias.isEmpty() ? QStringLiteral("personnes") : alias;
    QString from = alias.isEmpty() ? QStringLiteral("personnes") : QStringLiteral("personnes ") + alias;
    // LEFT JOIN keeps entries that have no row of mentions; their mentions read as NULL.
    if (present())
        from += QStringLiteral(" LEFT JOIN personne_mentions ON personne_mentions.personne_id = %1.id").arg(entry);
    return from;
}

} // namespace PersonMentions
