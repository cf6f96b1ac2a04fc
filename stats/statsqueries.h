#pragma once

#include "registerstore.h"

#include <QDate>
#include <QString>

// The filters and the period the statistics tab asks for. "Tous" means no
// condition. The period is "now", "month", "year" or a month as "yyyy-MM-01".
struct StatsFilter
{
    QString sexe = QStringLiteral("Tous");
    QString contrat = QStringLiteral("Tous");
    QString cadre = QStringLiteral("Tous");
    QString service = QStringLiteral("Tous");
    QString period = QStringLiteral("now");
    // The day the figures are computed on; an invalid date means today.
    QDate today;
};

// The statistics of the workforce, read from the data file on the store's
// connection. A company id of 0 or less counts every company. Grouping
// columns must be columns of `personnes`; anything else gives no rows, as
// does a failing statement. Every value is bound; only validated entries
// count.
namespace StatsQueries {

// Present persons by age band (0, 5, 10...): keys "age", "nb" and `column`.
FieldMapList getStatsAge(int societeId, const QString& column, const StatsFilter& filter);
// Present persons by seniority band: keys "anciennete", "nb" and `column` when given.
FieldMapList getStatsAnciennete(int societeId, const QString& column, const StatsFilter& filter);
// Hires of each of the last 13 months: keys "m12" ... "m1", "m0" and `column`
// when given. Grouped, only groups with at least one hire are returned.
FieldMapList getStatsEmbauches(int societeId, const QString& column, const StatsFilter& filter);
// Headcount of each of the last 13 months, same keys and rule.
FieldMapList getStatsEffectifs(int societeId, const QString& column, const StatsFilter& filter);
// Present persons grouped by one or two columns: keys of the columns and "nb".
FieldMapList getStatsRepartition(int societeId, const QString& first, const QString& second, const StatsFilter& filter);

// The year of the company's first validated entry, or the current year when
// it has none.
int firstEntryYear(int societeId);

// The persons present in the register now (validated, no exit date),
// whatever filter any list shows; -1 when they could not be counted.
int presentCount(int societeId);

// A statement that fails gives no rows, which would read as an empty
// workforce: whether one failed since the last clearFailure(), and why.
void clearFailure();
bool anyFailure();
QString failureReason();

} // namespace StatsQueries
