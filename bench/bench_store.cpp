// Speed of the store on a large register: 10 000 validated entries, a third
// of them with history, spread over a few years.
//
//   build/bench/bench_store [-iterations N]
//
// A quick run (benchmode.h): 300 entries, one iteration.

#include "benchmode.h"
#include "registerstore.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Times three store operations on a register that initTestCase generates once per run: reading the
// registered list with its history, changing one validated entry, and inserting then validating a
// draft. The register holds validated persons of one company with ids 1 to entries, and every
// third person is flagged updated and has four history rows. QtTest runs the slots in declaration
// order on that same register, so the changes and validations of one slot stay in it for the next.
class BenchStore : public QObject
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
        db->session().setCompanyId(db->references().insertSociete({{"nom", "Grande entreprise"}}));

        QVERIFY(QSqlQuery().exec(QStringLiteral("BEGIN")));
        QSqlQuery person;
        person.prepare(
            QStringLiteral("INSERT INTO personnes (id, societe_id, num_ordre, type_contrat, nom, prenom,"
                           " poste, service, date_entree, brouillon, updated) VALUES (?,?,?,?,?,?,?,?,?,0,?)"));
        QSqlQuery history;
        history.prepare(QStringLiteral(
            "INSERT INTO personnes_updates (personne_id, field_name, field_value, date) VALUES (?,?,?,?)"));
        for (int i = 1; i <= entries; ++i) {
            // Every third entry (i % 3 == 0) is flagged updated and gets four history rows on nom
            // and poste in turn, dated 2018-01-10 through 2021-04-10.
            const bool changed = i % 3 == 0;
            person.addBindValue(i);
            person.addBindValue(db->session().companyId());
            person.addBindValue(i);
            person.addBindValue(db->persons().getTypesContrat().at(i % 10));
            person.addBindValue(QStringLiteral("NOM%1").arg(i));
            person.addBindValue(QStringLiteral("Prénom"));
            person.addBindValue(QStringLiteral("Poste %1").arg(i % 40));
            person.addBindValue(QStringLiteral("SERVICE %1").arg(i % 12));
            person.addBindValue(QDate(2015, 1, 1).addDays(i % 3000).toString(Qt::ISODate));
            person.addBindValue(changed ? 1 : 0);
            QVERIFY(person.exec());
            for (int change = 0; changed && change < 4; ++change) {
                history.addBindValue(i);
                history.addBindValue(change % 2 ? QStringLiteral("poste") : QStringLiteral("nom"));
                history.addBindValue(QStringLiteral("Ancien %1").arg(change));
                history.addBindValue(QStringLiteral("20%1-0%2-10 10:00:00").arg(18 + change).arg(1 + change));
                QVERIFY(history.exec());
            }
        }
        QVERIFY(QSqlQuery().exec(QStringLiteral("COMMIT")));
    }

    void registeredListWithHistory()
    {
        FieldMapList rows;
        QBENCHMARK
        {
            rows = db->persons().getPersonnesByBrouillon(0);
        }
        // The list returns one row per entry plus one per history row: 10 000 entries give 10 000
        // + 3 333 × 4 = 23 332, and 300 entries give 300 + 400 = 700.
        QCOMPARE(rows.size(), entries + entries / 3 * 4);
    }

    void changeOfAValidatedEntry()
    {
        FieldMap data = db->persons().getPersonne(entries / 2);
        int n = 0;
        // Each iteration writes a new poste value, so no update repeats the data already stored.
        QBENCHMARK
        {
            data.insert(QStringLiteral("poste"), QStringLiteral("Poste modifié %1").arg(++n));
            db->persons().updatePersonne(entries / 2, data);
        }
    }

    void validationOfADraft()
    {
        // Each iteration inserts a fresh draft and validates it, so the timing includes the
        // insertion and the register grows by one entry per iteration.
        QBENCHMARK
        {
            db->persons().validatePersonne(
                db->persons().insertPersonne({{"nom", "Nouveau"}, {"date_entree", "01/02/2026"}}));
        }
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    BenchStore bench;
    // The command line passes through BenchMode::testArguments before QTest runs the slots.
    return QTest::qExec(&bench, BenchMode::testArguments(app.arguments()));
}
#include "bench_store.moc"
