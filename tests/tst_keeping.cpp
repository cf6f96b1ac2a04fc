// The store's keeping of the register, on both engines (a data file, a
// PostgreSQL server): the entries due for anonymisation and what their
// anonymisation rewrites, the sessions a restore puts back, the table counts
// of ledgora-admin, and the dialect's repair mark and index drop.

#include "keeping.h"
#include "registercopies.h"
#include "registerinventory.h"
#include "registerstore.h"
#include "sqldialect.h"
#include "sqlrows.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// Each test runs once per engine row from TestSupport::addEngineRows, and init opens a new
// register on that row's engine and adds one company before every test, so each test starts from
// the same state. Entries are set up through RegisterStore's persons, attachments and accounts
// parts. The test then calls Keeping, RegisterCopies, RegisterInventory or SqlDialect and reads
// the store back to see what changed. The helpers build a person map that has every field, read
// one field's history rows, and turn the retirement candidates into a list of names.
FieldMap person(const QString& nom, const QString& naissance, const QString& sortie)
{
    FieldMap map;
    // Every field starts as an empty string so the insert carries each column, and the lines below
    // set only what the tests use or vary.
    for (const QString& field : PersonEntries::personneFields())
        map.insert(field, QString(""));
    map.insert("nom", nom);
    map.insert("prenom", "Camille");
    map.insert("type_contrat", "C.D.I");
    map.insert("date_naissance", naissance);
    // Dates are given in the shown dd/MM/yyyy form and read back in ISO form, so "31/03/2010"
    // comes back as "2010-03-31".
    map.insert("date_entree", "01/02/2008");
    map.insert("date_sortie", sortie);
    map.insert("temps_partiel", "0");
    map.insert("cadre", "0");
    return map;
}

// The former values of one field in the entry's history, oldest first.
QStringList historyValues(int id, const QString& field)
{
    QSqlQuery query;
    query.prepare("SELECT field_value FROM personnes_updates WHERE personne_id = ? AND field_name = ? ORDER BY id");
    query.addBindValue(id);
    query.addBindValue(field);
    query.exec();
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// Names come in the order retirementCandidates returns them.
QStringList candidateNames(int societeId, const QDate& before)
{
    bool ok = false;
    QStringList names;
    for (const FieldMap& entry : Keeping::retirementCandidates(societeId, before, &ok))
        names << entry.value("nom");
    // A failed read gives a marker list instead of the names, so a comparison with an expected
    // empty list fails rather than passing.
    return ok ? names : QStringList{"<lecture impossible>"};
}

} // namespace

class TestKeeping : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters registers;
    RegisterStore* db = RegisterStore::getInstance();
    // Set by init to the id of the company inserted for the current test.
    int societe = 0;

    int addValidated(const FieldMap& fields)
    {
        const int id = db->persons().insertPersonne(fields);
        // Returns -1 when the insert gives no positive id or when validation fails; callers check
        // for a positive id.
        return id > 0 && db->persons().validatePersonne(id) ? id : -1;
    }

private slots:
    // Each test function runs once per engine row, and init reads the current row to pick the
    // engine.
    void initTestCase_data() { TestSupport::addEngineRows(); }

    void init()
    {
        // The engine must be chosen before openNew so that the new register is created on that
        // engine.
        registers.useEngineOfRow();
        QVERIFY(registers.openNew());
        societe = db->references().insertSociete({{"nom", "Brasserie"}, {"adresse", ""}, {"telephone", ""}});
        QVERIFY(societe > 0);
        // Makes the session work in the company just created.
        db->session().setCompanyId(societe);
    }

    void anonymiseEntryRewritesEveryTrace_data()
    {
        QTest::addColumn<QString>("bornFirst");
        QTest::addColumn<QString>("bornThen");
        QTest::addColumn<QString>("entryBirth");
        QTest::addColumn<QString>("historyBirth");
        // Each row gives the first and the corrected birth date, then what the entry and its
        // history should hold afterwards: only the year is kept, so 17/05/1984 leaves
        // "1984-01-01".
        QTest::newRow("birth date corrected") << "17/05/1984"
                                              << "18/05/1984"
                                              << "1984-01-01"
                                              << "1984-01-01";
        QTest::newRow("birth date added later") << ""
                                                << "17/05/1984"
                                                << "1984-01-01"
                                                << "[[empty]]";
        QTest::newRow("birth date removed") << "17/05/1984"
                                            << ""
                                            << ""
                                            << "1984-01-01";
    }

    // The entry and its history keep the replacements and the birth year
    // only, its attachment records go, and it is no longer due; its
    // neighbour keeps everything. Done twice, the mark is replaced.
    void anonymiseEntryRewritesEveryTrace()
    {
        QFETCH(QString, bornFirst);
        QFETCH(QString, bornThen);
        QFETCH(QString, entryBirth);
        QFETCH(QString, historyBirth);
        // Both entries have left on 31/03/2010. The update below renames DUPONT to DURAND and
        // changes the birth date, which leaves two history rows.
        const int id = addValidated(person("DUPONT", bornFirst, "31/03/2010"));
        const int neighbour = addValidated(person("VOISIN", "02/02/1990", "31/03/2010"));
        QVERIFY(id > 0 && neighbour > 0);
        FieldMap changed = db->persons().getPersonne(id);
        // getPersonne returns dates in ISO form, so each one is turned back into the shown form
        // before the map goes to updatePersonne.
        for (const QString& field : PersonEntries::personneDateFields())
            changed[field] = PersonEntries::toShownDate(changed.value(field));
        changed["nom"] = "DURAND";
        changed["date_naissance"] = bornThen;
        QVERIFY2(db->persons().updatePersonne(id, changed), qPrintable(db->lastError()));
        QVERIFY(db->attachments().insertAttachement(QString::number(id), "passeport", "passeport.pdf") > 0);
        QVERIFY(db->attachments().insertAttachement(QString::number(neighbour), "passeport", "passeport.pdf") > 0);
        // With a leaving date of 31/03/2010, a cutoff of 2015-01-01 lists both entries, while a
        // cutoff on the leaving day itself lists neither, so only leaving dates strictly before
        // the cutoff count.
        QCOMPARE(candidateNames(societe, QDate(2015, 1, 1)), (QStringList{"DURAND", "VOISIN"}));
        QCOMPARE(candidateNames(societe, QDate(2010, 3, 31)), QStringList());

        const QList<QPair<QString, QString>> replacements{{"nom", "ANONYME"}, {"prenom", ""}};
        // The second round runs on an entry that is already anonymised. Because rows.size() is
        // still 2 in that round, the first round added no history rows.
        for (int round = 0; round < 2; ++round) {
            // The Keeping calls run inside one write transaction per round, and that transaction
            // is committed at the end of the round.
            WriteTransaction transaction;
            QVERIFY(transaction.isActive());
            FieldMap subject;
            bool found = false;
            // The return value only reports whether the read worked; whether the entry exists
            // comes back through found, as the unknown id at the end of the test shows.
            QVERIFY(Keeping::anonymisationSubject(id, &subject, &found));
            QVERIFY(found);
            QCOMPARE(subject.value("brouillon"), QStringLiteral("0"));
            QCOMPARE(subject.value("date_sortie"), QStringLiteral("2010-03-31"));
            QList<qint64> rows;
            // prenom was never changed, so it has no history row; the ids come back in ascending
            // order.
            QVERIFY(Keeping::historyRowIds(id, {"date_naissance", "nom", "prenom"}, &rows));
            QCOMPARE(rows.size(), 2); // the former name and birth date
            QVERIFY(rows.first() < rows.last());
            // A fixed UTC time is passed as the anonymisation time; on failure the message shows
            // the text of the failed statement.
            QVERIFY2(Keeping::anonymiseEntry(id, replacements, QDateTime(QDate(2026, 6, 15), QTime(10, 0), Qt::UTC)),
                     qPrintable(statementFailure().text()));
            QVERIFY(transaction.commit());
        }

        const FieldMap after = db->persons().getPersonne(id);
        QCOMPARE(after.value("nom"), QStringLiteral("ANONYME"));
        QCOMPARE(after.value("prenom"), QString());
        QCOMPARE(after.value("date_naissance"), entryBirth);
        QCOMPARE(after.value("date_sortie"), QStringLiteral("2010-03-31"));
        QCOMPARE(historyValues(id, "nom"), QStringList{"ANONYME"});
        QCOMPARE(historyValues(id, "date_naissance"), QStringList{historyBirth});
        QVERIFY(db->attachments().getAttachements(QString::number(id)).isEmpty());
        QCOMPARE(candidateNames(societe, QDate(2015, 1, 1)), QStringList{"VOISIN"});
        // Company id 0 also gives only VOISIN. The register holds a single company.
        QCOMPARE(candidateNames(0, QDate(2015, 1, 1)), QStringList{"VOISIN"});

        QCOMPARE(db->persons().getPersonne(neighbour).value("nom"), QStringLiteral("VOISIN"));
        // The neighbour still has its full birth date, not just the year.
        QCOMPARE(db->persons().getPersonne(neighbour).value("date_naissance"), QStringLiteral("1990-02-02"));
        QCOMPARE(db->attachments().getAttachements(QString::number(neighbour)).size(), 1);

        FieldMap none;
        // found starts as true, so the check below shows that the call sets it to false.
        bool found = true;
        QVERIFY(Keeping::anonymisationSubject(id + 1000, &none, &found));
        QVERIFY(!found);
    }

    // A restore puts back the live sessions exactly, ids included, in place
    // of those the copy held.
    void sessionsPutBackAsTheyWere()
    {
        // The ids are not consecutive, and getSessions must return them unchanged, so
        // replaceSessions stores the given ids rather than numbering the rows again.
        const FieldMapList live{
            {{"id", "41"},
             {"pseudo", "admin"},
             {"societe", "Brasserie"},
             {"created", "2026-06-15 08:00:00"},
             {"last_action_date", "2026-06-15 08:05:00"}},
            {{"id", "57"},
             {"pseudo", "paie"},
             {"societe", ""},
             {"created", "2026-06-15 09:00:00"},
             {"last_action_date", "2026-06-15 09:00:00"}},
        };
        // A session that is not in the list is added first, so the comparison shows that it gets
        // removed.
        QVERIFY(db->accounts().insertSession("autre", "Ailleurs"));
        QVERIFY(RegisterCopies::replaceSessions(live));
        QCOMPARE(db->accounts().getSessions(), live);
        // An empty list leaves no sessions at all.
        QVERIFY(RegisterCopies::replaceSessions({}));
        QVERIFY(db->accounts().getSessions().isEmpty());
    }

    void tableRowCounts()
    {
        QVERIFY(addValidated(person("DUPONT", "17/05/1984", "")) > 0);
        QVERIFY(addValidated(person("MARTIN", "17/05/1984", "")) > 0);
        QStringList tables;
        QMap<QString, qint64> rows;
        // The pairs come in a fixed table order, and the comparison below checks that order.
        for (const auto& [table, count] : RegisterInventory::tableRowCounts()) {
            tables << table;
            rows.insert(table, count);
        }
        QCOMPARE(tables,
                 (QStringList{"societe", "personnes", "personnes_updates", "acces", "sessions", "attachement",
                              "interim", "group_employeur", "ecoles"}));
        QCOMPARE(rows.value("societe"), qint64(1));
        QCOMPARE(rows.value("personnes"), qint64(2));
        // The test adds no acces row, yet a newly opened register already holds one.
        QCOMPARE(rows.value("acces"), qint64(1));
        QCOMPARE(rows.value("attachement"), qint64(0));
    }

    // The data file's opening did its repair and says so; a register on a
    // server is made whole and has none until one is written. Written twice,
    // the mark is one value.
    void repairMarkIsKept()
    {
        const QSqlDatabase store = QSqlDatabase::database();
        int mark = -1;
        QVERIFY(SqlDialect::readRepairMark(store, &mark, nullptr));
        // The data file reads 1 because its opening did the repair; a server register reads 0.
        QCOMPARE(mark, SqlDialect::onServer() ? 0 : 1);
        // Writing 3 and then 1 shows that each write replaces the earlier value rather than
        // keeping the larger one.
        for (const int written : {3, 1}) {
            QVERIFY(SqlDialect::writeRepairMark(store, written, nullptr));
            QVERIFY(SqlDialect::readRepairMark(store, &mark, nullptr));
            QCOMPARE(mark, written);
        }
        // On a server the mark is one config row named user_version; on the data file that row is
        // absent, so the count is 0.
        QSqlQuery configRows("SELECT count(*) FROM config WHERE name = 'user_version'");
        QVERIFY(configRows.next());
        QCOMPARE(configRows.value(0).toInt(), SqlDialect::onServer() ? 1 : 0);
    }

    void indexDropped()
    {
        const QSqlDatabase store = QSqlDatabase::database();
        // The index is created with plain SQL so that objectNames and dropIndex are tested against
        // a real index.
        QVERIFY(QSqlQuery().exec("CREATE INDEX idx_keeping_test ON sessions (pseudo)"));
        QSet<QString> names;
        QVERIFY(SqlDialect::objectNames(store, &names, nullptr));
        QVERIFY(names.contains("idx_keeping_test"));
        for (int round = 0; round < 2; ++round) // the second finds none and succeeds
            QVERIFY(QSqlQuery().exec(SqlDialect::dropIndex("idx_keeping_test")));
        QVERIFY(SqlDialect::objectNames(store, &names, nullptr));
        QVERIFY(!names.contains("idx_keeping_test"));
    }
};

QTEST_GUILESS_MAIN(TestKeeping)
#include "tst_keeping.moc"
