#pragma once

#include "statsqueries.h"

#include <QDate>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// One call of the chart page's script. Every argument travels as a JSON
// literal, so that no text of the data can change the script.
struct ScriptCall
{
    QString function;
    QJsonArray arguments;

    QString script() const;
    bool operator==(const ScriptCall& other) const
    {
        return function == other.function && arguments == other.arguments;
    }
};

struct ChartSeries
{
    QString title;
    QJsonArray values; // aligned with the labels
};

// What one chart function of the page draws.
struct ChartData
{
    QStringList labels;
    QList<ChartSeries> dataset;
    bool oneCol = false;
    bool noStacked = false;

    QString toJson() const; // compact
};

// The chart sets of the six statistics, as the script calls that draw them,
// for the current company of the store.
namespace StatsCharts {

const QStringList& types(); // "age", "sexe", "contrat", "service", "embauches", "anciennete"

// The twelve months ending with the one of `today`, "avril 17" to "mars 18".
QStringList monthLabels(const QDate& today);

QList<ScriptCall> drawAge(const StatsFilter& filter);
QList<ScriptCall> drawSexe(const StatsFilter& filter);
QList<ScriptCall> drawContrat(const StatsFilter& filter);
QList<ScriptCall> drawService(const StatsFilter& filter);
QList<ScriptCall> drawEmbauches(const StatsFilter& filter);
QList<ScriptCall> drawAnciennete(const StatsFilter& filter);

} // namespace StatsCharts
