/*
 * Turns the rows that StatsQueries returns into lists of ScriptCall for the chart page's script,
 * one list per statistic. Each public draw function begins with start() (title, optional
 * headcount, reset) and then adds one chart call per chart. Each chart call carries a title and a
 * ChartData serialized as compact JSON. The helpers in the anonymous namespace shape rows into
 * labels and series: five-year bands, cross tables of two columns, single distributions and
 * twelve-month series. Every query is made for the company of the store's session as it stands
 * when the draw function runs.
 */
#include "statscharts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>

namespace {

// Values and keys as they appear in the query rows: the two sex values, the column names, and
// "nb", the count column of grouped results.
const QString homme = QStringLiteral("Homme");
const QString femme = QStringLiteral("Femme");
const QString sexe = QStringLiteral("sexe");
const QString typeContrat = QStringLiteral("type_contrat");
const QString service = QStringLiteral("service");
const QString nb = QStringLiteral("nb");
const QString evolution = QStringLiteral("Évolution - 12 derniers mois");
const QString withoutService = QStringLiteral("(sans service)");

// What a chart shows for `value` of `column`: persons without a department
// are counted under a name of their own, never as a blank slice.
QString shown(const QString& column, const QString& value)
{
    // Only the service column maps an empty value: shown("sexe", "") stays empty, while
    // shown("service", "") gives "(sans service)".
    return column == service && value.isEmpty() ? withoutService : value;
}

// The list is taken by value and rewritten in place, so the caller's list keeps its raw values for
// matching rows.
QStringList shown(const QString& column, QStringList values)
{
    for (QString& value : values)
        value = shown(column, value);
    return values;
}

QString jsonText(const QJsonDocument& document)
{
    QString text = QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    // Line and paragraph separators end a line in older script engines.
    text.replace(QChar(0x2028), QLatin1String("\\u2028"));
    text.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return text;
}

// Calls such as reset take no argument, hence the empty default.
ScriptCall call(const QString& function, const QJsonArray& arguments = {})
{
    return {function, arguments};
}

ScriptCall chart(const QString& function, const QString& title, const ChartData& data)
{
    // toJson() returns text, so the chart data reaches the script as a JSON string literal next to
    // the title, not as an object.
    return call(function, {title, data.toJson()});
}

// setTitle, then (age only) the number of present persons, then reset.
QList<ScriptCall> start(const QString& word, bool withCount = false)
{
    RegisterStore* db = RegisterStore::getInstance();
    // The title is the company name, " - " and the statistic's word, HTML-escaped because the page
    // shows it as markup.
    QList<ScriptCall> calls{call(QStringLiteral("setTitle"),
                                 {(db->session().companyName() + QStringLiteral(" - ") + word).toHtmlEscaped()})};
    // The register's count, never the person list's (which a filter narrows).
    if (withCount)
        calls << call(QStringLiteral("setNbSalarie"),
                      {QString::number(StatsQueries::presentCount(db->session().companyId()))});
    // reset comes last, after the title and the count, so the charts added next start on a cleared
    // page.
    calls << call(QStringLiteral("reset"));
    return calls;
}

int societe()
{
    // Read on each call, so a change of company in the session applies to the next drawing.
    return RegisterStore::getInstance()->session().companyId();
}

// Bands of five years from `first` to `last`, labelled "15 - 19".
QList<int> bands(int first, int last)
{
    // bands(15, 85) gives 15 values (15, 20, ..., 85) and bands(0, 45) gives 10 values (0 to 45).
    QList<int> list;
    for (int band = first; band <= last; band += 5)
        list << band;
    return list;
}

QStringList bandLabels(const QList<int>& bands)
{
    QStringList labels;
    for (int band : bands)
        labels << QStringLiteral("%1 - %2").arg(band).arg(band + 4);
    return labels;
}

// Ages below 15 or from 90 up fall outside these bands and are dropped by countByBand; the queries
// give multiples of five, which indexOf matches exactly.
const QList<int> ageBands = bands(15, 85);
const QList<int> ancienneteBands = bands(0, 45);

// counts[series][band] from rows of `bandKey` and `seriesKey` (empty: one
// series for every row); rows outside the bands or the series are ignored.
QList<QList<int>> countByBand(const FieldMapList& rows, const QString& bandKey, const QString& seriesKey,
                              const QList<int>& bands, const QStringList& series)
{
    QList<QList<int>> counts;
    // One zero-filled list per series, so every series has a value for each band even when no row
    // reaches it.
    for (int i = 0; i < series.size(); ++i)
        counts << QList<int>(QVector<int>(bands.size(), 0).toList());
    for (const FieldMap& row : rows) {
        const QString band = row.value(bandKey);
        // A band that is not in the list, for example age "10", gives -1 and the row is skipped.
        // Example: age "35", sexe "Femme", nb "3" with series {Homme, Femme} gives b = 4, s = 1
        // and adds 3 to counts[1][4].
        const int b = band.isEmpty() ? -1 : bands.indexOf(band.toInt());
        const int s = seriesKey.isEmpty() ? 0 : series.indexOf(row.value(seriesKey));
        if (b >= 0 && s >= 0)
            counts[s][b] += row.value(nb).toInt();
    }
    return counts;
}

QJsonArray texts(const QList<int>& counts)
{
    QJsonArray values;
    // Counts travel as text, like the "nb" values copied straight from rows in the other charts.
    for (int count : counts)
        values << QString::number(count);
    return values;
}

template <class T> QList<T> reversed(QList<T> list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

// Bands by series: one series per name, values over the bands in ascending order.
ChartData bandsBySeries(const FieldMapList& rows, const QString& bandKey, const QString& seriesKey,
                        const QList<int>& bands, const QStringList& series)
{
    ChartData data;
    data.labels = bandLabels(bands);
    const QList<QList<int>> counts = countByBand(rows, bandKey, seriesKey, bands, series);
    for (int i = 0; i < series.size(); ++i)
        data.dataset << ChartSeries{shown(seriesKey, series.at(i)), texts(counts.at(i))};
    return data;
}

// The age pyramid: bands from the oldest down, men then women. Its bars lie
// across, so that the youngest band is at the bottom: read upwards, it runs in
// the same order as the age bar charts read from left to right.
ChartData pyramid(const FieldMapList& bySexe)
{
    // The series list {homme, femme} fixes counts.at(0) as men and counts.at(1) as women; other
    // sex values are not counted.
    const QList<QList<int>> counts = countByBand(bySexe, QStringLiteral("age"), sexe, ageBands, {homme, femme});
    ChartData data;
    // Labels and both series are reversed together, so each count stays with its band: "85 - 89"
    // comes first, "15 - 19" last.
    data.labels = reversed(bandLabels(ageBands));
    data.dataset << ChartSeries{QStringLiteral("Hommes"), texts(reversed(counts.at(0)))}
                 << ChartSeries{QStringLiteral("Femmes"), texts(reversed(counts.at(1)))};
    return data;
}

// A table of counts: labels from `labelKey`, one series per value of
// `seriesKey`, "0" where a combination is missing.
ChartData crossTable(const FieldMapList& rows, const QString& labelKey, const QStringList& labels,
                     const QString& seriesKey, const QStringList& series)
{
    ChartData data;
    // Labels are shown for display, but the loop below matches rows on the raw label.
    data.labels = shown(labelKey, labels);
    for (const QString& title : series) {
        QJsonArray values;
        for (const QString& label : labels) {
            // "0" stands for a missing combination; if several rows match, the last one's count is
            // kept.
            QString count = QStringLiteral("0");
            for (const FieldMap& row : rows) {
                if (row.value(labelKey) == label && row.value(seriesKey) == title)
                    count = row.value(nb);
            }
            values << count;
        }
        data.dataset << ChartSeries{shown(seriesKey, title), values};
    }
    return data;
}

// Values keep the order of their first occurrence in the rows.
QStringList distinctValues(const FieldMapList& rows, const QString& key)
{
    QStringList values;
    for (const FieldMap& row : rows) {
        if (!values.contains(row.value(key)))
            values << row.value(key);
    }
    return values;
}

// The items of `order` that occur in the rows under `key`, in that order.
QStringList present(const QStringList& order, const FieldMapList& rows, const QString& key)
{
    // Items of `order` absent from the rows are dropped, and row values absent from `order` are
    // too; with order {A, B, C} and rows holding C and A the result is {A, C}.
    const QStringList found = distinctValues(rows, key);
    QStringList list;
    for (const QString& item : order) {
        if (found.contains(item))
            list << item;
    }
    return list;
}

// Category by sex: categories sorted as text; "Homme", "Femme", then any
// other sex value found, in descending order.
ChartData categoryBySexe(const QString& first, const QString& second, const QString& category,
                         const StatsFilter& filter)
{
    // Rows are grouped by `first` then `second`; `category` names whichever of them labels the
    // chart.
    const FieldMapList rows = StatsQueries::getStatsRepartition(societe(), first, second, filter);
    QStringList labels = distinctValues(rows, category);
    std::sort(labels.begin(), labels.end());
    QStringList others = distinctValues(rows, sexe);
    others.removeAll(homme);
    others.removeAll(femme);
    std::sort(others.begin(), others.end(), std::greater<QString>());
    // Homme and Femme are always series, even with no such rows: crossTable then fills them with
    // "0".
    ChartData data = crossTable(rows, category, labels, sexe, QStringList{homme, femme} + others);
    data.noStacked = true;
    return data;
}

// Services and contract types crossed, each in the store's order.
ChartData servicesAndContracts(bool servicesAsLabels, const StatsFilter& filter)
{
    RegisterStore* db = RegisterStore::getInstance();
    const FieldMapList rows = StatsQueries::getStatsRepartition(societe(), service, typeContrat, filter);
    const QStringList services = present(db->persons().getServices(), rows, service);
    const QStringList contrats = present(db->persons().getTypesContrat(), rows, typeContrat);
    // The same rows serve both orientations; only which column gives the labels and which gives
    // the series changes.
    ChartData data = servicesAsLabels ? crossTable(rows, service, services, typeContrat, contrats)
                                      : crossTable(rows, typeContrat, contrats, service, services);
    data.noStacked = true;
    return data;
}

// One series of counts over the column's values in row order.
ChartData distribution(const QString& column, const QString& title, const StatsFilter& filter)
{
    ChartData data;
    QJsonArray values;
    // The empty second column makes the query group by `column` alone, and the labels follow the
    // query's row order.
    for (const FieldMap& row : StatsQueries::getStatsRepartition(societe(), column, QString(), filter)) {
        data.labels << shown(column, row.value(column));
        values << row.value(nb);
    }
    data.dataset << ChartSeries{title, values};
    return data;
}

// The last twelve months, one series per row (titled by its column value).
ChartData monthlySeries(const FieldMapList& rows, const QString& column, const StatsFilter& filter)
{
    ChartData data;
    // The labels use the same day as the queries, filter.today when valid, so each label matches
    // the month its counts were taken for.
    data.labels = StatsCharts::monthLabels(filter.today.isValid() ? filter.today : QDate::currentDate());
    for (const FieldMap& row : rows) {
        QJsonArray values;
        // Reading m11 down to m0 puts the oldest month first, in step with monthLabels; the
        // query's m12 column is not read.
        for (int t = 11; t >= 0; --t)
            values << row.value(QStringLiteral("m%1").arg(t));
        // Without a column the query gives one ungrouped row, titled "Effectifs".
        data.dataset << ChartSeries{column.isEmpty() ? QStringLiteral("Effectifs") : shown(column, row.value(column)),
                                    values};
    }
    data.oneCol = true;
    return data;
}

ChartData effectifs(const QString& column, const StatsFilter& filter)
{
    return monthlySeries(StatsQueries::getStatsEffectifs(societe(), column, filter), column, filter);
}

ChartData embauches(const QString& column, const StatsFilter& filter)
{
    ChartData data = monthlySeries(StatsQueries::getStatsEmbauches(societe(), column, filter), column, filter);
    // Only grouped hirings set noStacked; the ungrouped total is a single series either way.
    data.noStacked = !column.isEmpty();
    return data;
}

ChartData ageBy(const QString& column, const QStringList& series, const StatsFilter& filter)
{
    // The series come from the store's list, so rows whose value is not in it are not counted.
    ChartData data = bandsBySeries(StatsQueries::getStatsAge(societe(), column, filter), QStringLiteral("age"), column,
                                   ageBands, series);
    data.oneCol = true;
    data.noStacked = true;
    return data;
}

ChartData withFlags(ChartData data, bool oneCol, bool noStacked)
{
    // Overrides both flags, whatever the builder set.
    data.oneCol = oneCol;
    data.noStacked = noStacked;
    return data;
}

} // namespace

QString ScriptCall::script() const
{
    const QString list = jsonText(QJsonDocument(arguments));
    // The JSON array text without its brackets becomes the argument list: function "reset" with no
    // arguments gives "reset()", and a single string argument gives f("...").
    return function + QLatin1Char('(') + list.mid(1, list.size() - 2) + QLatin1Char(')');
}

QString ChartData::toJson() const
{
    QJsonArray datasets;
    for (const ChartSeries& series : dataset)
        datasets << QJsonObject{{QStringLiteral("title"), series.title}, {QStringLiteral("values"), series.values}};
    QJsonObject object{{QStringLiteral("labels"), QJsonArray::fromStringList(labels)},
                       {QStringLiteral("dataset"), datasets}};
    // The flags are written only when true; a false flag is simply absent from the object.
    if (oneCol)
        object.insert(QStringLiteral("oneCol"), true);
    if (noStacked)
        object.insert(QStringLiteral("noStacked"), true);
    return jsonText(QJsonDocument(object));
}

namespace StatsCharts {

const QStringList& types()
{
    static const QStringList names{QStringLiteral("age"),       QStringLiteral("sexe"),
                                   QStringLiteral("contrat"),   QStringLiteral("service"),
                                   QStringLiteral("embauches"), QStringLiteral("anciennete")};
    return names;
}

QStringList monthLabels(const QDate& today)
{
    // Month names are French whatever the system locale, in "MMMM yy" form.
    const QLocale french(QLocale::French, QLocale::France);
    QStringList labels;
    // Twelve labels from eleven months back to the current one; addMonths lands on a month's last
    // day when the day does not exist there, so no month is skipped or repeated.
    for (int i = -11; i <= 0; ++i)
        labels << french.toString(today.addMonths(i), QStringLiteral("MMMM yy"));
    return labels;
}

QList<ScriptCall> drawAge(const StatsFilter& filter)
{
    RegisterStore* db = RegisterStore::getInstance();
    // Only the age page shows the headcount.
    QList<ScriptCall> calls = start(QStringLiteral("Âge"), true);

    const FieldMapList bySexe = StatsQueries::getStatsAge(societe(), sexe, filter);
    // The same rows feed the total below and the pyramid, so both charts count the same persons.
    const QList<QList<int>> counts = countByBand(bySexe, QStringLiteral("age"), sexe, ageBands, {homme, femme});
    // Youngest band first, as in every age bar chart.
    ChartData total;
    total.labels = bandLabels(ageBands);
    QJsonArray sums;
    for (int b = 0; b < ageBands.size(); ++b)
        sums << counts.at(0).at(b) + counts.at(1).at(b);
    total.dataset << ChartSeries{QStringLiteral("Effectifs"), sums};
    calls << chart(QStringLiteral("addVBar"), QStringLiteral("Âge"), total);
    calls << chart(QStringLiteral("addPyramideAge"), QStringLiteral("par Sexe"), pyramid(bySexe));
    // The contract chart is always drawn; the service chart needs at least one service in the
    // store.
    calls << chart(QStringLiteral("addVBar"), QStringLiteral("par Contrat"),
                   ageBy(typeContrat, db->persons().getTypesContrat(), filter));
    const QStringList services = db->persons().getServices();
    if (!services.isEmpty())
        calls << chart(QStringLiteral("addVBar"), QStringLiteral("par Services"), ageBy(service, services, filter));
    return calls;
}

QList<ScriptCall> drawSexe(const StatsFilter& filter)
{
    QList<ScriptCall> calls = start(QStringLiteral("Sexe"));
    calls << chart(QStringLiteral("addVBar"), QStringLiteral("Sexe"),
                   withFlags(distribution(sexe, QStringLiteral("Effectifs"), filter), false, true));
    calls << chart(QStringLiteral("addPyramideAge"), QStringLiteral("par âge"),
                   pyramid(StatsQueries::getStatsAge(societe(), sexe, filter)));
    calls << chart(QStringLiteral("addHBar"), QStringLiteral("Par contrat"),
                   categoryBySexe(sexe, typeContrat, typeContrat, filter));
    calls << chart(QStringLiteral("addHBar"), QStringLiteral("Par service"),
                   categoryBySexe(sexe, service, service, filter));
    calls << chart(QStringLiteral("addLines"), evolution, effectifs(sexe, filter));
    return calls;
}

QList<ScriptCall> drawContrat(const StatsFilter& filter)
{
    QList<ScriptCall> calls = start(QStringLiteral("Contrats"));
    calls << chart(QStringLiteral("addPie"), QStringLiteral("Contrats"),
                   distribution(typeContrat, QStringLiteral("Effectif"), filter));
    calls << chart(QStringLiteral("addVBar"), QStringLiteral("par âge"),
                   ageBy(typeContrat, RegisterStore::getInstance()->persons().getTypesContrat(), filter));
    calls << chart(QStringLiteral("addHBar"), QStringLiteral("Par sexe"),
                   categoryBySexe(typeContrat, sexe, typeContrat, filter));
    // Services give the labels and contract types the series.
    calls << chart(QStringLiteral("addHBar"), QStringLiteral("Par service"), servicesAndContracts(true, filter));
    calls << chart(QStringLiteral("addLines"), evolution, effectifs(typeContrat, filter));
    return calls;
}

QList<ScriptCall> drawService(const StatsFilter& filter)
{
    QList<ScriptCall> calls = start(QStringLiteral("Services"));
    const QStringList services = RegisterStore::getInstance()->persons().getServices();
    // Without any service the page shows a message instead, after the title and reset already
    // queued.
    if (services.isEmpty()) {
        calls << call(QStringLiteral("addContent"), {QStringLiteral("Il n'y a pas de service pour le moment...")});
        return calls;
    }
    calls << chart(QStringLiteral("addPie"), QStringLiteral("Services"),
                   distribution(service, QStringLiteral("Effectif"), filter));
    calls << chart(QStringLiteral("addVBar"), QStringLiteral("par âge"), ageBy(service, services, filter));
    calls << chart(QStringLiteral("addHBar"), QStringLiteral("Par sexe"),
                   categoryBySexe(service, sexe, service, filter));
    // Here contract types give the labels and services the series, the reverse of drawContrat.
    calls << chart(QStringLiteral("addVBar"), QStringLiteral("Par contrat"), servicesAndContracts(false, filter));
    calls << chart(QStringLiteral("addLines"), evolution, effectifs(service, filter));
    return calls;
}

QList<ScriptCall> drawEmbauches(const StatsFilter& filter)
{
    QList<ScriptCall> calls = start(QStringLiteral("Embauches"));
    calls << chart(QStringLiteral("addVBar"), QStringLiteral("Évolution des embauches - 12 derniers mois"),
                   embauches(QString(), filter));
    calls << chart(QStringLiteral("addVBar"), QStringLiteral("Par sexe - 12 derniers mois"), embauches(sexe, filter));
    calls << chart(QStringLiteral("addVBar"), QStringLiteral("Par service - 12 derniers mois"),
                   embauches(service, filter));
    calls << chart(QStringLiteral("addVBar"), QStringLiteral("Par contrat - 12 derniers mois"),
                   embauches(typeContrat, filter));
    return calls;
}

QList<ScriptCall> drawAnciennete(const StatsFilter& filter)
{
    QList<ScriptCall> calls = start(QStringLiteral("Ancienneté"));
    calls << chart(QStringLiteral("addHBar"), QStringLiteral("Ancienneté"),
                   withFlags(bandsBySeries(StatsQueries::getStatsAnciennete(societe(), QString(), filter),
                                           QStringLiteral("anciennete"), QString(), ancienneteBands,
                                           {QStringLiteral("Effectifs")}),
                             true, true));
    calls << chart(QStringLiteral("addVBar"), QStringLiteral("Par sexe"),
                   withFlags(bandsBySeries(StatsQueries::getStatsAnciennete(societe(), sexe, filter),
                                           QStringLiteral("anciennete"), sexe, ancienneteBands, {homme, femme}),
                             true, true));
    return calls;
}

} // namespace StatsCharts
