#include "statsqueries.h"

#include "failurereason.h"
#include "sqldialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

const QString tous = QStringLiteral("Tous");
const QString sexeColumn = QStringLiteral("sexe");

// Column names enter the statements as text: only the table's own columns.
bool isPersonneColumn(const QString& column)
{
    return PersonEntries::personneFields().contains(column);
}

bool isOptionalColumn(const QString& column)
{
    return column.isEmpty() || isPersonneColumn(column);
}

QString todayText(const StatsFilter& filter)
{
    const QDate today = filter.today.isValid() ? filter.today : QDate::currentDate();
    return today.toString(Qt::ISODate);
}

// A statement with its bound values, built piece by piece.
struct Statement
{
    QString sql;
    QVariantList values;
};

// The one-row table `ref` joined to `personnes`, computed once: `ref.r` is
// the reference date of the period, `ref.s<t>` the first day of the month t
// months back from the day of computation and `ref.e<t>` that of the month
// after it.
void addReference(Statement& s, const StatsFilter& filter)
{
    using SqlDialect::date;
    const QString today = todayText(filter);
    const QString bound = QStringLiteral("?");
    QString r = date(bound);
    QVariant rValue = today;
    if (filter.period == QLatin1String("month"))
        r = date(bound, {QStringLiteral("-1 month")});
    else if (filter.period == QLatin1String("year"))
        r = date(bound, {QStringLiteral("-1 year")});
    else if (filter.period != QLatin1String("now")) {
        // The last day of the month given as "yyyy-MM-01".
        r = date(bound, {QStringLiteral("+1 month"), QStringLiteral("-1 day")});
        rValue = filter.period;
    }
    // The first day of the month comes before the months are counted back:
    // counted back from the 31st, a month of 30 days or less would run over
    // into the month after it.
    const QString startOfMonth = QStringLiteral("start of month");
    QStringList months;
    for (int t = 0; t <= 12; ++t) {
        QStringList back{startOfMonth};
        if (t > 0)
            back << QStringLiteral("-%1 month").arg(t);
        months << QStringLiteral("%1 AS s%2").arg(date(QStringLiteral("day"), back)).arg(t)
               << QStringLiteral("%1 AS e%2")
                      .arg(date(QStringLiteral("day"), back + QStringList{QStringLiteral("+1 month")}))
                      .arg(t);
    }
    // LIMIT keeps the database from merging `ref` into the join, which would
    // compute its dates again for every row.
    s.sql += QStringLiteral(" FROM personnes, (SELECT r, %1 FROM (SELECT %2 AS day, %3 AS r) AS today LIMIT 1) AS ref")
                 .arg(months.join(QStringLiteral(", ")), date(bound), r);
    s.values << today << rValue;
}

// Validated entries of the company matching the filters.
void addFilters(Statement& s, int societeId, const StatsFilter& filter)
{
    s.sql += QStringLiteral(" WHERE brouillon = 0");
    if (societeId > 0) {
        s.sql += QStringLiteral(" AND societe_id = ?");
        s.values << societeId;
    }
    if (filter.sexe != tous) {
        s.sql += QStringLiteral(" AND sexe = ?");
        s.values << filter.sexe;
    }
    if (filter.contrat != tous) {
        s.sql += QStringLiteral(" AND type_contrat = ?");
        s.values << filter.contrat;
    }
    if (filter.cadre != tous) {
        s.sql += QStringLiteral(" AND cadre = ?");
        s.values << (filter.cadre == QLatin1String("Cadre") ? QStringLiteral("1") : QStringLiteral("0"));
    }
    if (filter.service != tous) {
        s.sql += QStringLiteral(" AND service = ?");
        s.values << filter.service;
    }
}

const QString presentAtReference
    = QStringLiteral(" AND date_entree <= ref.r AND (coalesce(date_sortie, '') = '' OR date_sortie >= ref.r)");

// Band of 5 years (365-day years) between `from` and the reference date.
QString bandOf(const QString& from)
{
    return QStringLiteral("CAST(%1 / 365 / 5 AS INTEGER) * 5")
        .arg(SqlDialect::daysBetween(QStringLiteral("ref.r"), from));
}

// The reason of the first failure since StatsQueries::clearFailure().
QString& firstFailure()
{
    static QString reason;
    return reason;
}

bool& failedSinceClear()
{
    static bool failed = false;
    return failed;
}

FieldMapList failedWith(const QString& reason)
{
    if (!failedSinceClear())
        firstFailure() = reason;
    failedSinceClear() = true;
    return {};
}

FieldMapList failedWith(const QSqlError& error)
{
    return failedWith(FailureReason::ofStatement(error));
}

FieldMapList run(const Statement& s)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    if (!query.prepare(s.sql))
        return failedWith(query.lastError());
    for (const QVariant& value : s.values)
        query.addBindValue(value);
    if (!query.exec())
        return failedWith(query.lastError());
    const QSqlRecord record = query.record();
    FieldMapList rows;
    while (query.next()) {
        FieldMap row;
        for (int i = 0; i < record.count(); ++i) {
            const QVariant value = query.value(i);
            row.insert(record.fieldName(i), value.isNull() ? QString() : value.toString());
        }
        rows.append(row);
    }
    // An error half-way must not pass for a shorter result.
    if (query.lastError().isValid())
        return failedWith(query.lastError());
    return rows;
}

// Present persons by band of `from`, grouped by `column` (may be empty).
FieldMapList bands(const QString& from, const QString& bandName, int societeId, const QString& column,
                   const StatsFilter& filter)
{
    Statement s;
    s.sql = QStringLiteral("SELECT %1 AS %2, count(*) AS nb").arg(bandOf(from), bandName);
    if (!column.isEmpty())
        s.sql += QStringLiteral(", ") + column;
    addReference(s, filter);
    addFilters(s, societeId, filter);
    s.sql += presentAtReference;
    QString groups = bandName;
    if (!column.isEmpty())
        groups += QStringLiteral(", ") + column;
    s.sql += QStringLiteral(" GROUP BY %1 ORDER BY %1").arg(groups);
    return run(s);
}

// Thirteen monthly counts in one pass, "m12" (12 months back) to "m0"; a
// grouped result keeps the groups with at least one non-zero month.
FieldMapList monthly(QString (*condition)(int), int societeId, const QString& column, const StatsFilter& filter)
{
    QStringList columns;
    QStringList nonZero;
    for (int t = 12; t >= 0; --t) {
        columns << QStringLiteral("count(CASE WHEN %1 THEN 1 END) AS m%2").arg(condition(t)).arg(t);
        nonZero << QStringLiteral("m%1 > 0").arg(t);
    }
    Statement s;
    s.sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "));
    if (!column.isEmpty())
        s.sql += QStringLiteral(", ") + column;
    addReference(s, filter);
    addFilters(s, societeId, filter);
    if (!column.isEmpty()) {
        // The monthly counts are named in an outer query: a HAVING clause
        // may not name them on every engine.
        s.sql = QStringLiteral("SELECT * FROM (%1 GROUP BY %2) AS grouped WHERE %3 ORDER BY %2%4")
                    .arg(s.sql, column, nonZero.join(QStringLiteral(" OR ")),
                         column == sexeColumn ? QStringLiteral(" DESC") : QString());
    }
    return run(s);
}

// Hired during month t.
QString hiredIn(int t)
{
    return QStringLiteral("date_entree >= ref.s%1 AND date_entree < ref.e%1").arg(t);
}

// On the staff at some time during month t: entered before its end, not left
// before its start.
QString presentIn(int t)
{
    return QStringLiteral("date_entree < ref.e%1 AND (coalesce(date_sortie, '') = '' OR date_sortie >= ref.s%1)")
        .arg(t);
}

} // namespace

namespace StatsQueries {

FieldMapList getStatsAge(int societeId, const QString& column, const StatsFilter& filter)
{
    if (!isPersonneColumn(column))
        return {};
    return bands(QStringLiteral("date_naissance"), QStringLiteral("age"), societeId, column, filter);
}

FieldMapList getStatsAnciennete(int societeId, const QString& column, const StatsFilter& filter)
{
    if (!isOptionalColumn(column))
        return {};
    return bands(QStringLiteral("date_entree"), QStringLiteral("anciennete"), societeId, column, filter);
}

FieldMapList getStatsEmbauches(int societeId, const QString& column, const StatsFilter& filter)
{
    if (!isOptionalColumn(column))
        return {};
    return monthly(hiredIn, societeId, column, filter);
}

FieldMapList getStatsEffectifs(int societeId, const QString& column, const StatsFilter& filter)
{
    if (!isOptionalColumn(column))
        return {};
    return monthly(presentIn, societeId, column, filter);
}

FieldMapList getStatsRepartition(int societeId, const QString& first, const QString& second, const StatsFilter& filter)
{
    if (!isOptionalColumn(first) || !isOptionalColumn(second))
        return {};
    QStringList groups;
    for (const QString& column : {first, second}) {
        if (!column.isEmpty())
            groups << column;
    }
    Statement s;
    s.sql = QStringLiteral("SELECT ");
    for (const QString& column : qAsConst(groups))
        s.sql += column + QStringLiteral(", ");
    s.sql += QStringLiteral("count(*) AS nb");
    addReference(s, filter);
    addFilters(s, societeId, filter);
    s.sql += presentAtReference;
    if (!groups.isEmpty()) {
        QStringList order = groups;
        if (order.first() == sexeColumn)
            order.first() += QStringLiteral(" DESC");
        s.sql += QStringLiteral(" GROUP BY %1 ORDER BY %2")
                     .arg(groups.join(QStringLiteral(", ")), order.join(QStringLiteral(", ")));
    }
    return run(s);
}

int firstEntryYear(int societeId)
{
    Statement s;
    s.sql = QStringLiteral("SELECT min(%1) AS year FROM personnes"
                           " WHERE brouillon = 0 AND societe_id = ? AND coalesce(date_entree, '') <> ''")
                .arg(SqlDialect::year(QStringLiteral("date_entree")));
    s.values << societeId;
    const FieldMapList rows = run(s);
    bool ok = false;
    const int year = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("year")).toInt(&ok);
    const int current = QDate::currentDate().year();
    return ok && year > 0 && year <= current ? year : current;
}

int presentCount(int societeId)
{
    int present = 0;
    int total = 0;
    if (RegisterStore::getInstance()->persons().headcount(societeId, &present, &total))
        return present;
    failedWith(RegisterStore::getInstance()->lastError());
    return -1;
}

void clearFailure()
{
    failedSinceClear() = false;
    firstFailure().clear();
}

bool anyFailure()
{
    return failedSinceClear();
}

QString failureReason()
{
    return firstFailure();
}

} // namespace StatsQueries
