// Statistics queries: age and seniority bands, periods, presence, monthly
// hires and headcount, filters, grouping order and refused columns; on both
// engines (a data file, a PostgreSQL server), whose date arithmetic agrees.

#include "registerstore.h"
#include "statsqueries.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// Thirteen month columns, from m12, twelve months back, to m0, the current month, in the order the
// expected strings are written.
const QStringList monthColumns{"m12", "m11", "m10", "m9", "m8", "m7", "m6", "m5", "m4", "m3", "m2", "m1", "m0"};

// The period defaults to "now", the reference date itself.
StatsFilter on(const QDate& today, const QString& period = QStringLiteral("now"))
{
    StatsFilter filter;
    filter.today = today;
    filter.period = period;
    return filter;
}

// The 13 month counts of a row as one text, "m12" first: "0000000000011".
QString months(const FieldMap& row)
{
    QString text;
    for (const QString& column : monthColumns)
        text += row.value(column);
    return text;
}

} // namespace

class TestStatsQueries : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters registers;
    RegisterStore* db = RegisterStore::getInstance();
    // Company ids are set when the first register is opened and stay the same for every engine.
    int societe = 0;
    int other = 0;
    // One register per engine, opened again when the engine changes.
    QMap<QString, QString> registersByEngine;

    // A validated entry of the current company; dates as typed, dd/MM/yyyy.
    int add(const QString& entree, FieldMap extra = {}, bool validate = true)
    {
        // Defaults for a C.D.I, non-manager woman in Atelier born in 1980. Keys in extra replace
        // them one by one.
        FieldMap personne{
            {"nom", "Martin"}, {"prenom", "Léa"}, {"type_contrat", "C.D.I"}, {"date_entree", entree},
            {"sexe", "Femme"}, {"cadre", "0"},    {"service", "Atelier"},    {"date_naissance", "01/01/1980"}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            personne.insert(it.key(), it.value());
        const int id = db->persons().insertPersonne(personne);
        // Without validation the person stays a draft, which no statistic counts.
        if (validate)
            db->persons().validatePersonne(id);
        return id;
    }

    int count(const StatsFilter& filter, int societeId)
    {
        const FieldMapList rows = StatsQueries::getStatsRepartition(societeId, QString(), QString(), filter);
        // Without grouping the breakdown has one row holding "nb". Any other number of rows gives
        // -1, so a wrong shape shows up in the comparison. A company id of 0 counts every company.
        return rows.size() == 1 ? rows.first().value("nb").toInt() : -1;
    }

private slots:
    // Each test runs once per engine row, and init reads the engine from that global row.
    void initTestCase_data() { TestSupport::addEngineRows(); }

    // One register per engine: each test starts without any person.
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        // The first test on an engine creates its register and companies. Later tests reopen the
        // stored location if the other engine's register is currently open.
        if (!registersByEngine.contains(engine)) {
            registers.setEngine(engine);
            QVERIFY(registers.openNew());
            registersByEngine.insert(engine, db->registerLocation());
            // The same ids on both engines.
            other = db->references().insertSociete({{"nom", "Autre"}});
            societe = db->references().insertSociete({{"nom", "Dupont"}});
        } else if (db->registerLocation() != registersByEngine.value(engine)) {
            QVERIFY(db->openDataFile(registersByEngine.value(engine)));
        }
        // People are removed before each test. The companies stay, and the session goes back to
        // the main company because some tests switch it.
        QVERIFY(QSqlQuery().exec("DELETE FROM personnes"));
        db->session().setCompanyId(societe);
    }

    // A year is 365 days: 1 March 1988 is 29.99 such years before 20
    // February 2018 and 30 a week before the birthday.
    void ageBands_data()
    {
        QTest::addColumn<QString>("naissance");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("age");
        QTest::newRow("29.99 years") << "01/03/1988" << QDate(2018, 2, 20) << "25";
        QTest::newRow("a week before the birthday") << "01/03/1988" << QDate(2018, 2, 23) << "30";
        QTest::newRow("just 15") << "01/01/2003" << QDate(2018, 1, 10) << "15";
        QTest::newRow("92 years") << "01/01/1926" << QDate(2018, 2, 20) << "90";
        // A person with no birth date is still counted, with an empty age.
        QTest::newRow("no birth date") << "" << QDate(2018, 2, 20) << "";
    }

    void ageBands()
    {
        QFETCH(QString, naissance);
        QFETCH(QDate, today);
        QFETCH(QString, age);
        add("01/01/2010", {{"date_naissance", naissance}, {"sexe", "Homme"}});

        const FieldMapList rows = StatsQueries::getStatsAge(societe, "sexe", on(today));
        QCOMPARE(rows.size(), 1);
        // A row holds the band, the count and the value of the grouping column.
        QCOMPARE(rows.first(), FieldMap({{"age", age}, {"nb", "1"}, {"sexe", "Homme"}}));
    }

    void seniorityBands()
    {
        add("21/02/2013", {{"sexe", "Homme"}}); // 5 times 365 days before 20 February 2018
        add("22/02/2013"); // a day short
        // Seniority bands are also five years wide. The 52-year entry gives band 50 here, and the
        // charts leave it out.
        add("01/01/1966"); // 52 years

        const FieldMapList ungrouped = StatsQueries::getStatsAnciennete(societe, QString(), on(QDate(2018, 2, 20)));
        // Rows come in ascending band order: the 5-year man, a day short of five years in band 0,
        // and the 52-year person in band 50.
        QCOMPARE(ungrouped,
                 FieldMapList({{{"anciennete", "0"}, {"nb", "1"}},
                               {{"anciennete", "5"}, {"nb", "1"}},
                               {{"anciennete", "50"}, {"nb", "1"}}}));
        const FieldMapList bySexe = StatsQueries::getStatsAnciennete(societe, "sexe", on(QDate(2018, 2, 20)));
        QCOMPARE(bySexe.size(), 3);
        QCOMPARE(bySexe.at(1), FieldMap({{"anciennete", "5"}, {"nb", "1"}, {"sexe", "Homme"}}));
    }

    // Who is present on the reference date of each period.
    void periods_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("entree");
        QTest::addColumn<QString>("sortie");
        QTest::addColumn<int>("present");
        // Computed on 15 March 2018.
        QTest::newRow("now, left the day before") << "now"
                                                  << "01/01/2010"
                                                  << "14/03/2018" << 0;
        QTest::newRow("now, left that day") << "now"
                                            << "01/01/2010"
                                            << "15/03/2018" << 1;
        QTest::newRow("now, enters that day") << "now"
                                              << "15/03/2018"
                                              << "" << 1;
        QTest::newRow("now, enters the next day") << "now"
                                                  << "16/03/2018"
                                                  << "" << 0;
        QTest::newRow("month, left 15 February") << "month"
                                                 << "01/01/2010"
                                                 << "15/02/2018" << 1;
        QTest::newRow("month, left 14 February") << "month"
                                                 << "01/01/2010"
                                                 << "14/02/2018" << 0;
        QTest::newRow("month, entered 15 February") << "month"
                                                    << "15/02/2018"
                                                    << "" << 1;
        QTest::newRow("month, entered 16 February") << "month"
                                                    << "16/02/2018"
                                                    << "" << 0;
        QTest::newRow("year, entered 15 March 2017") << "year"
                                                     << "15/03/2017"
                                                     << "" << 1;
        QTest::newRow("year, entered 16 March 2017") << "year"
                                                     << "16/03/2017"
                                                     << "" << 0;
        QTest::newRow("February 2017, entered the 28th") << "2017-02-01"
                                                         << "28/02/2017"
                                                         << "" << 1;
        QTest::newRow("February 2017, entered 1 March") << "2017-02-01"
                                                        << "01/03/2017"
                                                        << "" << 0;
        QTest::newRow("February 2017, left the 28th") << "2017-02-01"
                                                      << "01/01/2010"
                                                      << "28/02/2017" << 1;
        QTest::newRow("February 2017, left the 27th") << "2017-02-01"
                                                      << "01/01/2010"
                                                      << "27/02/2017" << 0;
        // The last day of December is the 31st.
        QTest::newRow("December 2017, left the 31st") << "2017-12-01"
                                                      << "01/01/2010"
                                                      << "31/12/2017" << 1;
    }

    void periods()
    {
        QFETCH(QString, period);
        QFETCH(QString, entree);
        QFETCH(QString, sortie);
        QFETCH(int, present);
        add(entree, {{"date_sortie", sortie}});
        const StatsFilter filter = on(QDate(2018, 3, 15), period);

        QCOMPARE(count(filter, societe), present);
        // The bands count the same population.
        QCOMPARE(StatsQueries::getStatsAge(societe, "sexe", filter).size(), present);
        QCOMPARE(StatsQueries::getStatsAnciennete(societe, QString(), filter).size(), present);
    }

    // Computed on 20 March 2018: "m0" is March 2018, "m12" March 2017.
    void monthlyCounts_data()
    {
        QTest::addColumn<QString>("entree");
        QTest::addColumn<QString>("sortie");
        QTest::addColumn<QString>("hires");
        QTest::addColumn<QString>("headcount");
        QTest::newRow("hired this month") << "01/03/2018"
                                          << ""
                                          << "0000000000001"
                                          << "0000000000001";
        QTest::newRow("hired at the end of this month") << "31/03/2018"
                                                        << ""
                                                        << "0000000000001"
                                                        << "0000000000001";
        QTest::newRow("hired 12 months back") << "10/03/2017"
                                              << ""
                                              << "1000000000000"
                                              << "1111111111111";
        QTest::newRow("hired last month") << "28/02/2018"
                                          << ""
                                          << "0000000000010"
                                          << "0000000000011";
        // An entry in February 2017 is before m12, March 2017, so it is not a hire in the window,
        // but it counts in every month's headcount.
        QTest::newRow("hired 13 months back") << "28/02/2017"
                                              << ""
                                              << "0000000000000"
                                              << "1111111111111";
        QTest::newRow("hired next month") << "01/04/2018"
                                          << ""
                                          << "0000000000000"
                                          << "0000000000000";
        // Present through February, left earlier this month.
        QTest::newRow("left this month") << "01/01/2015"
                                         << "10/03/2018"
                                         << "0000000000000"
                                         << "1111111111111";
        // Leaving on 31 January keeps January but not February or March, which gives two trailing
        // zeros.
        QTest::newRow("left in January") << "01/01/2015"
                                         << "31/01/2018"
                                         << "0000000000000"
                                         << "1111111111100";
        QTest::newRow("left before the 13 months") << "01/01/2015"
                                                   << "28/02/2017"
                                                   << "0000000000000"
                                                   << "0000000000000";
    }

    // Months counted back from the last days of a month: the month three
    // back from 31 May is February, though it has no 31st.
    void monthsCountedBackFromAMonthsEnd_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("entree");
        QTest::addColumn<QString>("hires");
        QTest::newRow("February from 31 May") << QDate(2018, 5, 31) << "15/02/2018"
                                              << "0000000001000";
        QTest::newRow("February from 31 March") << QDate(2018, 3, 31) << "15/02/2018"
                                                << "0000000000010";
        QTest::newRow("September from 31 December") << QDate(2018, 12, 31) << "10/09/2018"
                                                    << "0000000001000";
        QTest::newRow("February of a leap year from 30 April") << QDate(2020, 4, 30) << "29/02/2020"
                                                               << "0000000000100";
    }

    void monthsCountedBackFromAMonthsEnd()
    {
        QFETCH(QDate, today);
        QFETCH(QString, entree);
        QFETCH(QString, hires);
        add(entree);
        const FieldMapList hired = StatsQueries::getStatsEmbauches(societe, QString(), on(today));
        QCOMPARE(hired.size(), 1);
        QCOMPARE(months(hired.first()), hires);
    }

    void monthlyCounts()
    {
        QFETCH(QString, entree);
        QFETCH(QString, sortie);
        QFETCH(QString, hires);
        QFETCH(QString, headcount);
        add(entree, {{"date_sortie", sortie}});
        const StatsFilter filter = on(QDate(2018, 3, 20));

        const FieldMapList hired = StatsQueries::getStatsEmbauches(societe, QString(), filter);
        QCOMPARE(hired.size(), 1);
        QCOMPARE(months(hired.first()), hires);
        const FieldMapList present = StatsQueries::getStatsEffectifs(societe, QString(), filter);
        QCOMPARE(present.size(), 1);
        QCOMPARE(months(present.first()), headcount);
        // An ungrouped row holds just the 13 month columns and no grouping key.
        QCOMPARE(present.first().keys().size(), 13);

        // Grouped, a group without any count is left out.
        const FieldMapList hiredBySexe = StatsQueries::getStatsEmbauches(societe, "sexe", filter);
        QCOMPARE(hiredBySexe.size(), hires.contains('1') ? 1 : 0);
        const FieldMapList presentBySexe = StatsQueries::getStatsEffectifs(societe, "sexe", filter);
        QCOMPARE(presentBySexe.size(), headcount.contains('1') ? 1 : 0);
        if (!presentBySexe.isEmpty())
            QCOMPARE(presentBySexe.first().value("sexe"), QStringLiteral("Femme"));
    }

    void noValidatedPerson()
    {
        // A draft only. The ungrouped hires and headcount still come back as one row of zeros, and
        // the count as one row with nb 0.
        add("01/03/2018", {}, false); // a draft does not count
        const StatsFilter filter = on(QDate(2018, 3, 20));

        const FieldMapList hired = StatsQueries::getStatsEmbauches(societe, QString(), filter);
        QCOMPARE(hired.size(), 1);
        QCOMPARE(months(hired.first()), QStringLiteral("0000000000000"));
        QVERIFY(StatsQueries::getStatsEmbauches(societe, "sexe", filter).isEmpty());
        QCOMPARE(months(StatsQueries::getStatsEffectifs(societe, QString(), filter).value(0)),
                 QStringLiteral("0000000000000"));
        QVERIFY(StatsQueries::getStatsEffectifs(societe, "service", filter).isEmpty());
        QCOMPARE(count(filter, societe), 0);
        QVERIFY(StatsQueries::getStatsAge(societe, "sexe", filter).isEmpty());
    }

    // "Tous" means no condition. company counts the main company and all counts every company.
    // Example "Femme": the woman of the main company gives 1, and with the one in the other
    // company it gives 2.
    void filters_data()
    {
        QTest::addColumn<QString>("sexe");
        QTest::addColumn<QString>("contrat");
        QTest::addColumn<QString>("cadre");
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("company");
        QTest::addColumn<int>("all");
        QTest::newRow("no filter") << "Tous"
                                   << "Tous"
                                   << "Tous"
                                   << "Tous" << 2 << 3;
        QTest::newRow("Femme") << "Femme"
                               << "Tous"
                               << "Tous"
                               << "Tous" << 1 << 2;
        QTest::newRow("Homme") << "Homme"
                               << "Tous"
                               << "Tous"
                               << "Tous" << 1 << 1;
        QTest::newRow("APPRENTI") << "Tous"
                                  << "APPRENTI"
                                  << "Tous"
                                  << "Tous" << 1 << 1;
        QTest::newRow("Stage matches no stored type") << "Tous"
                                                      << "Stage"
                                                      << "Tous"
                                                      << "Tous" << 0 << 0;
        QTest::newRow("Cadre") << "Tous"
                               << "Tous"
                               << "Cadre"
                               << "Tous" << 1 << 1;
        QTest::newRow("Non Cadre") << "Tous"
                                   << "Tous"
                                   << "Non Cadre"
                                   << "Tous" << 1 << 2;
        QTest::newRow("service") << "Tous"
                                 << "Tous"
                                 << "Tous"
                                 << "Bureau" << 1 << 1;
        QTest::newRow("two conditions") << "Homme"
                                        << "C.D.I"
                                        << "Tous"
                                        << "Tous" << 0 << 0;
        // The quote must reach the query as part of the value: it matches the one person in the
        // other company.
        QTest::newRow("quote in a value") << "Tous"
                                          << "Tous"
                                          << "Tous"
                                          << "L'Atelier" << 0 << 1;
    }

    void filters()
    {
        QFETCH(QString, sexe);
        QFETCH(QString, contrat);
        QFETCH(QString, cadre);
        QFETCH(QString, service);
        QFETCH(int, company);
        QFETCH(int, all);
        // Main company: a male apprentice manager in Atelier and a female C.D.I in Bureau. Other
        // company: a female C.D.I in L'Atelier, and a draft that no count includes.
        add("01/01/2010", {{"sexe", "Homme"}, {"type_contrat", "APPRENTI"}, {"cadre", "1"}, {"service", "Atelier"}});
        add("01/01/2010", {{"service", "Bureau"}});
        db->session().setCompanyId(other);
        add("01/01/2010", {{"service", "L'Atelier"}});
        add("01/01/2010", {}, false);
        db->session().setCompanyId(societe);

        StatsFilter filter = on(QDate(2018, 3, 20));
        filter.sexe = sexe;
        filter.contrat = contrat;
        filter.cadre = cadre;
        filter.service = service;
        QCOMPARE(count(filter, societe), company);
        QCOMPARE(count(filter, 0), all);
        // Every query takes the same conditions.
        int hires = 0;
        // The grouped headcount for every company, summed over the current month, must equal the
        // plain count, so these queries apply the same filters.
        for (const FieldMap& row : StatsQueries::getStatsEffectifs(0, "sexe", filter))
            hires += row.value("m0").toInt();
        QCOMPARE(hires, all);
    }

    // "Homme" before "Femme" where the first grouping is the sex; the bands
    // keep the grouped order.
    void groupOrder()
    {
        add("01/03/2018", {{"service", "Bureau"}});
        add("01/03/2018", {{"sexe", "Homme"}, {"type_contrat", "APPRENTI"}});
        add("01/03/2018", {{"sexe", "Homme"}});
        const StatsFilter filter = on(QDate(2018, 3, 20));

        QCOMPARE(StatsQueries::getStatsRepartition(societe, "sexe", QString(), filter),
                 FieldMapList({{{"sexe", "Homme"}, {"nb", "2"}}, {{"sexe", "Femme"}, {"nb", "1"}}}));
        QCOMPARE(StatsQueries::getStatsRepartition(societe, "sexe", "type_contrat", filter),
                 FieldMapList({{{"sexe", "Homme"}, {"type_contrat", "APPRENTI"}, {"nb", "1"}},
                               {{"sexe", "Homme"}, {"type_contrat", "C.D.I"}, {"nb", "1"}},
                               {{"sexe", "Femme"}, {"type_contrat", "C.D.I"}, {"nb", "1"}}}));
        QCOMPARE(StatsQueries::getStatsRepartition(societe, "service", "sexe", filter),
                 FieldMapList({{{"service", "Atelier"}, {"sexe", "Homme"}, {"nb", "2"}},
                               {{"service", "Bureau"}, {"sexe", "Femme"}, {"nb", "1"}}}));
        QCOMPARE(StatsQueries::getStatsEmbauches(societe, "sexe", filter).first().value("sexe"),
                 QStringLiteral("Homme"));
        QCOMPARE(StatsQueries::getStatsEffectifs(societe, "sexe", filter).first().value("sexe"),
                 QStringLiteral("Homme"));
        QCOMPARE(StatsQueries::getStatsAge(societe, "sexe", filter).first().value("sexe"), QStringLiteral("Femme"));
    }

    // Column names never come from outside: anything but a column of the
    // table gives no rows and runs nothing.
    void refusedColumns_data()
    {
        QTest::addColumn<QString>("column");
        QTest::newRow("unknown") << "inconnue";
        QTest::newRow("injection") << "sexe; DELETE FROM personnes";
        QTest::newRow("expression") << "(SELECT pseudo FROM acces)";
        QTest::newRow("row id") << "id";
    }

    void refusedColumns()
    {
        QFETCH(QString, column);
        add("01/03/2018");
        const StatsFilter filter = on(QDate(2018, 3, 20));
        QVERIFY(StatsQueries::getStatsAge(societe, column, filter).isEmpty());
        QVERIFY(StatsQueries::getStatsAnciennete(societe, column, filter).isEmpty());
        QVERIFY(StatsQueries::getStatsEmbauches(societe, column, filter).isEmpty());
        QVERIFY(StatsQueries::getStatsEffectifs(societe, column, filter).isEmpty());
        QVERIFY(StatsQueries::getStatsRepartition(societe, column, QString(), filter).isEmpty());
        QVERIFY(StatsQueries::getStatsRepartition(societe, "sexe", column, filter).isEmpty());
        QCOMPARE(count(filter, societe), 1);
        // The age bands need their grouping.
        QVERIFY(StatsQueries::getStatsAge(societe, QString(), filter).isEmpty());
    }

    // The earliest entry year among the company's validated people. With none, it is the current
    // year. Drafts and empty dates are left out, a later entry such as 2019 does not move the
    // minimum, and another company's entries are not counted.
    void firstEntryYear()
    {
        const int current = QDate::currentDate().year();
        QCOMPARE(StatsQueries::firstEntryYear(societe), current);
        add("01/01/2012", {}, false); // drafts do not count
        add("");
        QCOMPARE(StatsQueries::firstEntryYear(societe), current);
        add("05/06/2016");
        add("01/02/2019");
        db->session().setCompanyId(other);
        add("01/01/2009");
        QCOMPARE(StatsQueries::firstEntryYear(societe), 2016);
        QCOMPARE(StatsQueries::firstEntryYear(other), 2009);
    }
};

QTEST_GUILESS_MAIN(TestStatsQueries)
#include "tst_statsqueries.moc"
