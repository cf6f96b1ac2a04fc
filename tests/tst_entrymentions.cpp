// The mentions kept beside `personnes` (qualification, an internship's start
// and planned end) and the register numbers, on both engines (a data file, a
// PostgreSQL server).

#include "incompleteentries.h"
#include "personqueries.h"
#include "sealcheck.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

FieldMap employee(const QString& nom)
{
    return {{"type_contrat", "C.D.I"}, {"nom", nom}, {"prenom", "Anne"}, {"date_entree", "05/01/2021"}};
}

QStringList historyFields(int personneId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT field_name, field_value FROM personnes_updates WHERE personne_id = ?"
                                 " ORDER BY id"));
    query.addBindValue(personneId);
    query.exec();
    QStringList rows;
    while (query.next())
        rows << query.value(0).toString() + QLatin1Char('=') + query.value(1).toString();
    return rows;
}

bool exec(const QString& sql)
{
    QSqlQuery query;
    return query.exec(sql);
}

} // namespace

class TestEntryMentions : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters registers;
    RegisterStore* db = RegisterStore::getInstance();

    int validated(const FieldMap& data)
    {
        const int id = db->persons().insertPersonne(data);
        return db->persons().validatePersonne(id) ? id : 0;
    }

private slots:
    void initTestCase_data() { TestSupport::addEngineRows(); }

    void init()
    {
        registers.useEngineOfRow();
        QVERIFY(registers.openNew());
        db->session().setCompanyId(db->references().insertSociete({{"nom", "Alpha"}}));
    }

    // Written, read back in every read, kept in the history when a validated
    // entry changes, and sealed with it.
    void mentionsTravelWithTheEntry()
    {
        FieldMap intern{{"type_contrat", "STAGIAIRE"},
                        {"nom", "Roux"},
                        {"prenom", "Léa"},
                        {"date_entree", "02/09/2024"},
                        {"stage_date_debut", "02/09/2024"},
                        {"date_fin_prevue", "28/02/2025"}};
        const int draft = db->persons().insertPersonne(intern);
        QVERIFY(draft > 0);
        FieldMap stored = db->persons().getPersonne(draft);
        QCOMPARE(stored.value("stage_date_debut"), QStringLiteral("2024-09-02"));
        QCOMPARE(stored.value("date_fin_prevue"), QStringLiteral("2025-02-28"));
        QCOMPARE(stored.value("date_sortie"), QString()); // a current intern has not left

        intern.insert("date_fin_prevue", "31/03/2025");
        QVERIFY(db->persons().updatePersonne(draft, intern));
        QVERIFY(historyFields(draft).isEmpty()); // drafts keep no history
        QVERIFY(db->persons().validatePersonne(draft));

        const int id = validated(employee(QStringLiteral("Martin")));
        QVERIFY(id > 0);
        QCOMPARE(db->persons().getPersonne(id).value("qualification"), QString());
        FieldMap changed = employee(QStringLiteral("Martin"));
        changed.insert("qualification", "Employé, niveau II");
        QVERIFY(db->persons().updatePersonne(id, changed));
        changed.insert("qualification", "Agent de maîtrise");
        QVERIFY(db->persons().updatePersonne(id, changed));
        QCOMPARE(historyFields(id), (QStringList{"qualification=[[empty]]", "qualification=Employé, niveau II"}));

        bool ok = false;
        const FieldMapList rows = PersonQueries(db).registerEntries(db->session().companyId(), RegisterKind::Salaries,
                                                                    QDate(), QDate(), &ok);
        QVERIFY(ok);
        QCOMPARE(rows.first().value("qualification"), QStringLiteral("Agent de maîtrise"));
        const FieldMapList interns = PersonQueries(db).registerEntries(db->session().companyId(),
                                                                       RegisterKind::Stagiaires, QDate(), QDate(), &ok);
        QVERIFY(ok);
        QCOMPARE(interns.size(), 1);
        QCOMPARE(interns.first().value("date_fin_prevue"), QStringLiteral("2025-03-31"));

        const SealCheck::Report intact = SealCheck::verify(QSqlDatabase::database(), Seal::key());
        QVERIFY2(intact.intact(), qPrintable(intact.firstProblem()));
        QVERIFY(exec(
            QStringLiteral("UPDATE personne_mentions SET qualification = 'Cadre' WHERE personne_id = %1").arg(id)));
        const SealCheck::Report altered = SealCheck::verify(QSqlDatabase::database(), Seal::key());
        QVERIFY(altered.complete);
        QVERIFY2(!altered.altered.isEmpty(), "a mention changed outside the program goes unnoticed");
    }

    // Civic-service volunteers are in the interns' part, not the employees'.
    void volunteersAreInTheInternsRegister()
    {
        const int volunteer = validated({{"type_contrat", "VOLONTAIRE SERVICE CIVIQUE"},
                                         {"nom", "Diallo"},
                                         {"prenom", "Awa"},
                                         {"date_entree", "01/10/2024"}});
        validated(employee(QStringLiteral("Martin")));
        bool ok = false;
        const FieldMapList interns = PersonQueries(db).registerEntries(db->session().companyId(),
                                                                       RegisterKind::Stagiaires, QDate(), QDate(), &ok);
        QVERIFY(ok);
        QCOMPARE(interns.size(), 1);
        QCOMPARE(interns.first().value("id").toInt(), volunteer);
        const FieldMapList employees = PersonQueries(db).registerEntries(db->session().companyId(),
                                                                         RegisterKind::Salaries, QDate(), QDate(), &ok);
        QCOMPARE(employees.size(), 1);
        QCOMPARE(employees.first().value("nom"), QStringLiteral("Martin"));
    }

    // A register whose numbers have a gap (an entry removed outside the
    // program) numbers on from its greatest; the engine refuses a number given
    // twice.
    void numbersFollowTheGreatest()
    {
        const int first = validated(employee(QStringLiteral("Un")));
        const int second = validated(employee(QStringLiteral("Deux")));
        const int third = validated(employee(QStringLiteral("Trois")));
        QVERIFY(first && second && third);
        QVERIFY(exec(QStringLiteral("DELETE FROM personnes WHERE id = %1").arg(second)));
        const int next = validated(employee(QStringLiteral("Quatre")));
        QVERIFY(next);
        QCOMPARE(db->persons().getPersonne(next).value("num_ordre"), QStringLiteral("4"));

        QVERIFY2(!exec(QStringLiteral("UPDATE personnes SET num_ordre = 1 WHERE id = %1").arg(third)),
                 "the unique index let a number be given twice");
        // Drafts and other companies are outside the index.
        const int other = db->references().insertSociete({{"nom", "Beta"}});
        db->session().setCompanyId(other);
        const int beta = validated(employee(QStringLiteral("Beta")));
        QCOMPARE(db->persons().getPersonne(beta).value("num_ordre"), QStringLiteral("1"));
    }

    // A register that already holds a number twice (written before the
    // index) opens, lists them, and gives no new number.
    void duplicatesAreListedAndStopNumbering()
    {
        const int first = validated(employee(QStringLiteral("Un")));
        const int second = validated(employee(QStringLiteral("Deux")));
        QVERIFY(exec(QStringLiteral("DROP INDEX idx_personne_numero_unique")));
        QVERIFY(exec(QStringLiteral("UPDATE personnes SET num_ordre = 1 WHERE id = %1").arg(second)));
        const int societe = db->session().companyId();
        QVERIFY(db->openDataFile(db->registerLocation()));
        db->session().setCompanyId(societe);

        bool ok = false;
        const FieldMapList duplicates = PersonQueries(db).duplicateNumbers(db->session().companyId(), &ok);
        QVERIFY(ok);
        QCOMPARE(duplicates.size(), 2);
        QCOMPARE(duplicates.at(0).value("id").toInt(), first);
        QCOMPARE(duplicates.at(1).value("id").toInt(), second);
        QCOMPARE(duplicates.at(1).value("num_ordre"), QStringLiteral("1"));

        // The completeness list (and `check`) shows both entries.
        const QList<IncompleteEntries::Entry> listed
            = IncompleteEntries::forSociete(db, db->session().companyId(), &ok);
        QVERIFY(ok);
        QCOMPARE(listed.size(), 2);
        for (const IncompleteEntries::Entry& entry : listed)
            QCOMPARE(entry.missing.first(), IncompleteEntries::duplicateNumberLabel());

        const int draft = db->persons().insertPersonne(employee(QStringLiteral("Trois")));
        QVERIFY(!db->persons().validatePersonne(draft));
        QVERIFY2(db->lastError().contains(QStringLiteral("numéro d'ordre 1")), qPrintable(db->lastError()));
        QCOMPARE(db->persons().getPersonne(draft).value("brouillon"), QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestEntryMentions)
#include "tst_entrymentions.moc"
