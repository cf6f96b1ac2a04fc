// Speed of the six statistics on a 10 000-entry register, beside the plain
// read of that register as the lists do it.
//
//   build/bench/bench_stats [-iterations N]
//
// A quick run (benchmode.h): 300 entries, one iteration.

#include "benchmode.h"
#include "registerstore.h"
#include "statscharts.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Times the six statistic drawers of StatsCharts against a plain read of the registered list, both
// on one generated register. initTestCase runs first and fills a temporary register, in a single
// transaction, with validated persons of one company whose dates are counted back from today.
// registerRead and each data row of statistic then repeat their call under QBENCHMARK and check
// the result. statistic runs once for each name from StatsCharts::types().
class BenchStats : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RegisterStore* db = nullptr;
    const int entries = BenchMode::size(10000, 300);

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        TestSupport::useTestInstallation(m_dir.path());
        db = RegisterStore::getInstance();
        QVERIFY(TestSupport::createAndOpenRegister(m_dir.filePath(QStringLiteral("large.ldg"))));
        // The inserted rows and the session both use this one company.
        db->session().setCompanyId(db->references().insertSociete({{"nom", "Grande entreprise"}}));
        db->session().setCompanyName(QStringLiteral("Grande entreprise"));

        QVERIFY(QSqlQuery().exec(QStringLiteral("BEGIN")));
        QSqlQuery person;
        person.prepare(QStringLiteral(
            "INSERT INTO personnes (societe_id, num_ordre, type_contrat, nom, sexe, cadre, service, date_naissance,"
            " date_entree, date_sortie, brouillon) VALUES (?,?,?,?,?,?,?,?,?,?,0)"));
        const QDate today = QDate::currentDate();
        for (int i = 1; i <= entries; ++i) {
            person.addBindValue(db->session().companyId());
            person.addBindValue(i);
            person.addBindValue(db->persons().getTypesContrat().at(i % 10));
            person.addBindValue(QStringLiteral("NOM%1").arg(i));
            person.addBindValue(i % 2 ? QStringLiteral("Homme") : QStringLiteral("Femme"));
            person.addBindValue(i % 7 ? QStringLiteral("0") : QStringLiteral("1"));
            person.addBindValue(QStringLiteral("SERVICE %1").arg(i % 12));
            // Birth dates lie between 16 and about 61 years back. For i = 1 this is 16 × 365 + 7 =
            // 5 847 days before today, and i × 7 wraps at 45 × 365 days.
            person.addBindValue(today.addDays(-(16 * 365 + i * 7 % (45 * 365))).toString(Qt::ISODate));
            // Entry dates fall within the last 4 999 days.
            person.addBindValue(today.addDays(-(i % 5000)).toString(Qt::ISODate));
            // Every fourth entry has left within the last 299 days; the others bind an empty
            // string rather than a null.
            person.addBindValue(i % 4 ? QString("") : today.addDays(-(i % 300)).toString(Qt::ISODate));
            QVERIFY(person.exec());
        }
        QVERIFY(QSqlQuery().exec(QStringLiteral("COMMIT")));
    }

    void registerRead()
    {
        FieldMapList rows;
        QBENCHMARK
        {
            rows = db->persons().getPersonnesByBrouillon(0);
        }
        QCOMPARE(rows.size(), entries);
    }

    void statistic_data()
    {
        QTest::addColumn<QString>("type");
        for (const QString& type : StatsCharts::types())
            QTest::newRow(qPrintable(type)) << type;
    }

    void statistic()
    {
        QFETCH(QString, type);
        // Maps each row's type name to its drawer; these names must match the ones given by
        // StatsCharts::types().
        const QMap<QString, QList<ScriptCall> (*)(const StatsFilter&)> draw{
            {"age", StatsCharts::drawAge},         {"anciennete", StatsCharts::drawAnciennete},
            {"contrat", StatsCharts::drawContrat}, {"service", StatsCharts::drawService},
            {"sexe", StatsCharts::drawSexe},       {"embauches", StatsCharts::drawEmbauches}};
        QList<ScriptCall> calls;
        QBENCHMARK
        {
            calls = draw.value(type)(StatsFilter());
        }
        // A drawer passes only if it returns more than three script calls.
        QVERIFY(calls.size() > 3);
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    BenchStats bench;
    return QTest::qExec(&bench, BenchMode::testArguments(app.arguments()));
}
#include "bench_stats.moc"
