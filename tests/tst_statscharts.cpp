// Chart sets without a page: the calls of each statistic with their flags,
// month labels, script literals and the reshaping of unusual rows.

#include "registerstore.h"
#include "statscharts.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QtTest>

#include <functional>

namespace {

// "addVBar par Contrat O N" for a chart call, the function name otherwise.
QStringList outline(const QList<ScriptCall>& calls)
{
    // Turns the drawing calls into short lines to compare. A call with two arguments is a chart:
    // its title is added, then "O" for a set oneCol flag and "N" for a set noStacked flag, both
    // read from the JSON text in the second argument.
    QStringList lines;
    for (const ScriptCall& call : calls) {
        QString line = call.function;
        if (call.arguments.size() == 2) {
            const QJsonObject data = QJsonDocument::fromJson(call.arguments.at(1).toString().toUtf8()).object();
            line += ' ' + call.arguments.at(0).toString();
            if (data.value("oneCol").toBool())
                line += " O";
            if (data.value("noStacked").toBool())
                line += " N";
        }
        lines << line;
    }
    return lines;
}

// The second argument of a chart call is JSON text. Text that does not parse gives an empty
// object, so a later lookup fails as a comparison and does not crash.
QJsonObject chartData(const ScriptCall& call)
{
    return QJsonDocument::fromJson(call.arguments.at(1).toString().toUtf8()).object();
}

// Only the date is set, and every other filter field keeps its default, so the charts cover the
// whole company on that day.
StatsFilter on(const QDate& today)
{
    StatsFilter filter;
    filter.today = today;
    return filter;
}

} // namespace

class TestStatsCharts : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters registers;
    // The store is a shared singleton, so the company set in the session here is used by every
    // drawing function.
    RegisterStore* db = RegisterStore::getInstance();

    // A validated person born 1 January 1980 and entered 1 February 2018. On 15 March 2018 that is
    // 38 years old, in the "35 - 39" band, with under one year of seniority.
    void add(const QString& sexe, const QString& type, const QString& service)
    {
        const int id = db->persons().insertPersonne({{"nom", "Martin"},
                                                     {"sexe", sexe},
                                                     {"type_contrat", type},
                                                     {"service", service},
                                                     {"date_naissance", "01/01/1980"},
                                                     {"date_entree", "01/02/2018"}});
        QVERIFY(db->persons().validatePersonne(id));
    }

private slots:
    // One register serves the whole test case. The company name is set in the session because the
    // chart titles are built from it.
    void initTestCase()
    {
        QVERIFY(registers.openNew());
        db->session().setCompanyId(db->references().insertSociete({{"nom", "Dupont"}}));
        db->session().setCompanyName("Dupont");
    }

    // People are removed before each test so that the counts start from zero, while the company
    // created once is kept.
    void init() { QVERIFY(QSqlQuery().exec("DELETE FROM personnes")); }

    // The expected call sequence for each statistic: a title, for age a headcount call, a reset,
    // then the chart calls with their titles and flags.
    void chartSets_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("calls");
        // The three statistics that end with a monthly line chart share this title.
        const QString evolution = "Évolution - 12 derniers mois";
        QTest::newRow("age") << "age"
                             << QStringList{"setTitle",
                                            "setNbSalarie",
                                            "reset",
                                            "addVBar Âge",
                                            "addPyramideAge par Sexe",
                                            "addVBar par Contrat O N",
                                            "addVBar par Services O N"};
        QTest::newRow("anciennete") << "anciennete"
                                    << QStringList{"setTitle", "reset", "addHBar Ancienneté O N",
                                                   "addVBar Par sexe O N"};
        QTest::newRow("contrat") << "contrat"
                                 << QStringList{"setTitle",
                                                "reset",
                                                "addPie Contrats",
                                                "addVBar par âge O N",
                                                "addHBar Par sexe N",
                                                "addHBar Par service N",
                                                "addLines " + evolution + " O"};
        QTest::newRow("service") << "service"
                                 << QStringList{"setTitle",
                                                "reset",
                                                "addPie Services",
                                                "addVBar par âge O N",
                                                "addHBar Par sexe N",
                                                "addVBar Par contrat N",
                                                "addLines " + evolution + " O"};
        QTest::newRow("sexe") << "sexe"
                              << QStringList{"setTitle",
                                             "reset",
                                             "addVBar Sexe N",
                                             "addPyramideAge par âge",
                                             "addHBar Par contrat N",
                                             "addHBar Par service N",
                                             "addLines " + evolution + " O"};
        QTest::newRow("embauches") << "embauches"
                                   << QStringList{"setTitle",
                                                  "reset",
                                                  "addVBar Évolution des embauches - 12 derniers mois O",
                                                  "addVBar Par sexe - 12 derniers mois O N",
                                                  "addVBar Par service - 12 derniers mois O N",
                                                  "addVBar Par contrat - 12 derniers mois O N"};
    }

    void chartSets()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, calls);
        // One person gives each chart some data to draw.
        add("Homme", "C.D.I", "Atelier");
        const StatsFilter filter = on(QDate(2018, 3, 15));
        // Maps each statistic's type to the drawing function that builds its calls.
        const QMap<QString, QList<ScriptCall> (*)(const StatsFilter&)> draw{
            {"age", StatsCharts::drawAge},         {"anciennete", StatsCharts::drawAnciennete},
            {"contrat", StatsCharts::drawContrat}, {"service", StatsCharts::drawService},
            {"sexe", StatsCharts::drawSexe},       {"embauches", StatsCharts::drawEmbauches}};
        QCOMPARE(outline(draw.value(type)(filter)), calls);
    }

    // Twelve labels, oldest first, ending with the month of the given date: a French month name
    // and a two-digit year.
    void monthLabels_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("March 2018") << QDate(2018, 3, 15) << "avril 17"
                                    << "mars 18";
        // Counting back from 31 January must still give one label per month, from February of the
        // year before to January.
        QTest::newRow("31 January") << QDate(2019, 1, 31) << "février 18"
                                    << "janvier 19";
        // From December, all twelve labels fall in the same year.
        QTest::newRow("December") << QDate(2026, 12, 1) << "janvier 26"
                                  << "décembre 26";
    }

    void monthLabels()
    {
        QFETCH(QDate, today);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const QStringList labels = StatsCharts::monthLabels(today);
        QCOMPARE(labels.size(), 12);
        QCOMPARE(labels.first(), first);
        QCOMPARE(labels.last(), last);
    }

    // Every argument is a literal that reads back as the text given.
    void scriptLiterals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << "L'Atelier \"du\" coin";
        QTest::newRow("closing call") << "\"); alert(1); (\"";
        QTest::newRow("script tag") << "</script><script>alert(1)</script>";
        QTest::newRow("backslash and controls") << "a\\\"\n\r\t\x01";
        QTest::newRow("separators") << QString("a") + QChar(0x2028) + "b" + QChar(0x2029);
    }

    void scriptLiterals()
    {
        QFETCH(QString, text);
        // Any title is passed together with a number, so both kinds of literal are checked in a
        // single call.
        const QString script = ScriptCall{"setTitle", {text, 2}}.script();
        QVERIFY(script.startsWith("setTitle(\""));
        QVERIFY(script.endsWith(",2)"));
        // Raw U+2028 and U+2029 would break a JavaScript string literal, so they must appear
        // escaped in the script.
        QVERIFY(!script.contains(QChar(0x2028)) && !script.contains(QChar(0x2029)));
        // "setTitle(" is 9 characters and the closing parenthesis is 1. Cutting them leaves the
        // argument list, for example "\"a\",2" out of "setTitle(\"a\",2)".
        const QString inner = script.mid(9, script.size() - 10);
        // Wrapped in brackets, the arguments parse as a JSON array, so the test checks that every
        // literal reads back exactly as given.
        const QJsonArray arguments = QJsonDocument::fromJson(("[" + inner + "]").toUtf8()).array();
        QCOMPARE(arguments, QJsonArray({text, 2}));
    }

    // The title is markup-escaped; the labels stay as typed (the page
    // inserts them as text).
    void titleEscaped()
    {
        // The company name contains markup and an ampersand, so the title's escaping can be seen.
        db->session().setCompanyName("<b>A&B</b>");
        add("Homme", "C.D.I", "<i>x</i>");
        const QList<ScriptCall> calls = StatsCharts::drawService(on(QDate(2018, 3, 15)));
        // The name is restored before the comparisons, because a failed QCOMPARE returns at once
        // and would leave the later tests with the changed name.
        db->session().setCompanyName("Dupont");
        QCOMPARE(calls.first().arguments.at(0).toString(), QStringLiteral("&lt;b&gt;A&amp;B&lt;/b&gt; - Services"));
        // Call 2 is the department pie, whose labels are passed as typed, markup included.
        QCOMPARE(chartData(calls.at(2)).value("labels").toArray(), QJsonArray{"<i>x</i>"});
    }

    // A sex value other than "Homme" and "Femme" forms a further series,
    // aligned with the labels.
    void otherSexValue()
    {
        // Three people of different sexes. The contract chart groups them by sex, and the third
        // value must become a series of its own.
        add("Femme", "C.D.I", "Atelier");
        add("Autre", "APPRENTI", "Atelier");
        add("Homme", "C.D.I", "Bureau");
        const QList<ScriptCall> calls = StatsCharts::drawContrat(on(QDate(2018, 3, 15)));
        const QJsonObject bySexe = chartData(calls.at(4));
        // "APPRENTI" comes before "C.D.I" in text order.
        QCOMPARE(bySexe.value("labels").toArray(), QJsonArray({"APPRENTI", "C.D.I"}));
        const QJsonArray series = bySexe.value("dataset").toArray();
        QCOMPARE(series.size(), 3);
        // Values are strings aligned with the labels. The man has no APPRENTI contract and one
        // C.D.I, which gives "0" then "1".
        QCOMPARE(series.at(0).toObject(), QJsonObject({{"title", "Homme"}, {"values", QJsonArray({"0", "1"})}}));
        QCOMPARE(series.at(1).toObject(), QJsonObject({{"title", "Femme"}, {"values", QJsonArray({"0", "1"})}}));
        QCOMPARE(series.at(2).toObject(), QJsonObject({{"title", "Autre"}, {"values", QJsonArray({"1", "0"})}}));
        // The contract pie: present types only, in text order.
        QCOMPARE(chartData(calls.at(2)).value("labels").toArray(), QJsonArray({"APPRENTI", "C.D.I"}));
        // The age totals count men and women only; numbers, youngest band first.
        const QJsonObject total = chartData(StatsCharts::drawAge(on(QDate(2018, 3, 15))).at(3));
        QCOMPARE(total.value("labels").toArray().at(4).toString(), QStringLiteral("35 - 39"));
        QCOMPARE(total.value("dataset").toArray().at(0).toObject().value("values").toArray().at(4), QJsonValue(2));
    }

    // Persons without a department are counted under "(sans service)" in
    // every chart that names departments, never as a blank label or series.
    void withoutService_data()
    {
        // One row for each statistic the charts module reports, so a new statistic is covered
        // without changing the test.
        QTest::addColumn<QString>("type");
        for (const QString& type : StatsCharts::types())
            QTest::newRow(qPrintable(type)) << type;
    }

    void withoutService()
    {
        QFETCH(QString, type);
        add("Homme", "C.D.I", "Atelier");
        // An empty department is stored for the second person.
        add("Femme", "APPRENTI", "");
        const QMap<QString, std::function<QList<ScriptCall>(const StatsFilter&)>> draw{
            {"age", StatsCharts::drawAge},
            {"sexe", StatsCharts::drawSexe},
            {"contrat", StatsCharts::drawContrat},
            {"service", StatsCharts::drawService},
            {"embauches", StatsCharts::drawEmbauches},
            {"anciennete", StatsCharts::drawAnciennete}};
        QStringList named;
        // Only chart calls, those with two arguments, carry labels and series. Every label and
        // series title must be non-empty.
        for (const ScriptCall& call : draw.value(type)(on(QDate(2018, 3, 15)))) {
            if (call.arguments.size() != 2)
                continue;
            const QJsonObject data = chartData(call);
            QStringList names;
            for (const QJsonValue& label : data.value("labels").toArray())
                names << label.toString();
            for (const QJsonValue& series : data.value("dataset").toArray())
                names << series.toObject().value("title").toString();
            QVERIFY2(!names.contains(QString()), qPrintable(call.arguments.at(0).toString()));
            named += names;
        }
        // The statistics that show departments show this one.
        const bool showsServices = type != QLatin1String("anciennete");
        QCOMPARE(named.contains(QStringLiteral("(sans service)")), showsServices);
        QCOMPARE(named.contains(QStringLiteral("Atelier")), showsServices);
    }

    // Every age bar chart runs from the youngest band to the oldest; the
    // pyramid lies across with the oldest band on top.
    void ageOrder()
    {
        add("Homme", "C.D.I", "Atelier");
        const QList<ScriptCall> calls = StatsCharts::drawAge(on(QDate(2018, 3, 15)));
        // The two calls before the reset are skipped. The reset has no chart data and is passed
        // over in the loop, leaving four age charts. Call 3 of contract and of department is their
        // age bar chart, and for sex it is the pyramid.
        QList<ScriptCall> ageCharts = calls.mid(2);
        ageCharts << StatsCharts::drawContrat(on(QDate(2018, 3, 15))).at(3)
                  << StatsCharts::drawService(on(QDate(2018, 3, 15))).at(3)
                  << StatsCharts::drawSexe(on(QDate(2018, 3, 15))).at(3);
        int checked = 0;
        for (const ScriptCall& call : ageCharts) {
            if (call.arguments.size() != 2)
                continue;
            const QJsonArray labels = chartData(call).value("labels").toArray();
            const bool pyramid = call.function == QLatin1String("addPyramideAge");
            // Bar charts run from "15 - 19" to "85 - 89", and the pyramid lists the same bands in
            // reverse.
            QCOMPARE(labels.first().toString(), pyramid ? QStringLiteral("85 - 89") : QStringLiteral("15 - 19"));
            QCOMPARE(labels.last().toString(), pyramid ? QStringLiteral("15 - 19") : QStringLiteral("85 - 89"));
            ++checked;
        }
        QCOMPARE(checked, 7); // total, pyramid, by contract, by department; three from the other statistics
    }

    // Seniority of 50 years or more is in no band.
    void seniorityOutsideBands()
    {
        // This person is inserted directly with only name, sex and an entry in 1966, which is 52
        // years before the chart's date.
        const int id
            = db->persons().insertPersonne({{"nom", "Ancien"}, {"sexe", "Homme"}, {"date_entree", "01/01/1966"}});
        QVERIFY(db->persons().validatePersonne(id));
        add("Homme", "C.D.I", "Atelier");
        const QJsonObject data = chartData(StatsCharts::drawAnciennete(on(QDate(2018, 3, 15))).at(2));
        const QJsonArray values = data.value("dataset").toArray().at(0).toObject().value("values").toArray();
        // Ten bands of five years cover 0 to 49, so the 52-year person lands in none of them and
        // only the other person is counted.
        QCOMPARE(values.size(), 10);
        int total = 0;
        for (const QJsonValue& value : values)
            total += value.toString().toInt();
        QCOMPARE(total, 1);
        QCOMPARE(data.value("labels").toArray().last().toString(), QStringLiteral("45 - 49"));
    }
};

QTEST_GUILESS_MAIN(TestStatsCharts)
#include "tst_statscharts.moc"
