// Person lists with the former values of each entry.

#include "personqueries.h"
#include "personrows.h"
#include "registerstore.h"
#include "schema.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// A history row written as updatePersonne writes them, on a chosen day.
void addHistory(int personne, const QString& field, const QString& former, const QString& date)
{
    QSqlQuery query;
    query.prepare(
        QStringLiteral("INSERT INTO personnes_updates (personne_id, field_name, field_value, date) VALUES (?,?,?,?)"));
    query.addBindValue(personne);
    query.addBindValue(field);
    query.addBindValue(former);
    query.addBindValue(date);
    QVERIFY(query.exec());
    QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE personnes SET updated = 1 WHERE id = %1").arg(personne)));
}

// The columns a list keeps; "lieu" is never filled below.
const QStringList kept{"nom", "poste", "date_sortie", "num_ordre", "lieu"};

// The maps of getPersonnesByBrouillon cut to the kept columns: the compact form
// must give them back exactly.
FieldMapList cutToKept(const FieldMapList& maps)
{
    FieldMapList cut;
    for (const FieldMap& map : maps) {
        FieldMap row;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (kept.contains(it.key()) || it.key() == QLatin1String("id") || it.key() == QLatin1String("type")
                || it.key() == QLatin1String("sDate"))
                row.insert(it.key(), it.value());
        }
        cut << row;
    }
    return cut;
}

FieldMapList mapsOf(const PersonRows& rows)
{
    FieldMapList maps;
    for (int row = 0; row < rows.size(); ++row)
        maps << rows.toMap(row);
    return maps;
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters registers;
    RegisterStore* db = RegisterStore::getInstance();

    int registered(const QString& nom)
    {
        const int id = db->persons().insertPersonne({{"nom", nom}, {"poste", "Serveur"}, {"type_contrat", "C.D.I"}});
        db->persons().validatePersonne(id);
        return id;
    }

    // The registered list with its history, as field maps.
    FieldMapList registerMaps() { return db->persons().getPersonnesByBrouillon(0); }

    // The registered list of the company without any filter, in the compact form.
    PersonRows registerRows(History history)
    {
        PersonFilter whole;
        whole.societeId = db->session().companyId();
        return PersonQueries(db).registeredRows(whole, kept, history);
    }

    // The editor's search, which folds the history into each row.
    FieldMapList folded(const QString& nameStart)
    {
        return PersonQueries(db).searchPersons(nameStart, SocieteAccess{true, {}}, {});
    }

private slots:
    void initTestCase_data() { TestSupport::addEngineRows(); }

    void init()
    {
        registers.useEngineOfRow();
        QVERIFY(registers.openNew());
        db->session().setCompanyId(db->references().insertSociete({{"nom", "Alpha"}}));
    }

    void noHistoryGivesRowsInOrder()
    {
        registered(QStringLiteral("Un"));
        registered(QStringLiteral("Deux"));
        const FieldMapList rows = registerMaps();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value("nom"), QStringLiteral("Un"));
        QCOMPARE(rows.at(1).value("nom"), QStringLiteral("Deux"));
        QVERIFY(!rows.at(0).contains("type"));
    }

    void historyIsGroupedByDay()
    {
        const int a = registered(QStringLiteral("Martin"));
        const int b = registered(QStringLiteral("Sans changement"));
        addHistory(a, QStringLiteral("nom"), QStringLiteral("Martin-1"), QStringLiteral("2024-03-01 09:00:00"));
        addHistory(a, QStringLiteral("poste"), QStringLiteral("[[empty]]"), QStringLiteral("2024-03-01 09:00:00"));
        addHistory(a, QStringLiteral("nom"), QStringLiteral("Martin-2"), QStringLiteral("2024-05-10 08:00:00"));
        addHistory(a, QStringLiteral("nom"), QStringLiteral("Martin-3"), QStringLiteral("2024-05-10 17:30:00"));

        const FieldMapList rows = registerMaps();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).value("id"), QString::number(a));
        // Most recent day first; a day shows the value that stood before its
        // first change.
        const FieldMap may = rows.at(1);
        QCOMPARE(may.value("type"), QStringLiteral("update"));
        QCOMPARE(may.value("id"), QString::number(a));
        QCOMPARE(may.value("sDate"), QStringLiteral("10/05/2024"));
        QCOMPARE(may.value("nom"), QStringLiteral("Martin-2"));
        const FieldMap march = rows.at(2);
        QCOMPARE(march.value("sDate"), QStringLiteral("01/03/2024"));
        QCOMPARE(march.value("nom"), QStringLiteral("Martin-1"));
        QVERIFY(!march.contains("poste")); // a former empty value is not shown
        QCOMPARE(rows.at(3).value("id"), QString::number(b));
        QVERIFY(!rows.at(3).contains("type"));
    }

    void twelveDaysGiveTwelveMaps()
    {
        const int id = registered(QStringLiteral("Douze"));
        for (int day = 1; day <= 12; ++day)
            addHistory(id, QStringLiteral("poste"), QStringLiteral("Poste %1").arg(day),
                       QStringLiteral("2023-01-%1 10:00:00").arg(day, 2, 10, QLatin1Char('0')));
        const FieldMapList rows = registerMaps();
        QCOMPARE(rows.size(), 13);
        for (int i = 1; i <= 12; ++i)
            QCOMPARE(rows.at(i).value("poste"), QStringLiteral("Poste %1").arg(13 - i));
    }

    void historyCanBeLeftOutOrFolded()
    {
        const int id = registered(QStringLiteral("Durand"));
        addHistory(id, QStringLiteral("nom"), QStringLiteral("Petit"), QStringLiteral("2024-02-01 08:00:00"));
        addHistory(id, QStringLiteral("nom"), QStringLiteral("Dupont"), QStringLiteral("2024-05-10 08:00:00"));

        QVERIFY(
            QSqlQuery().exec(QStringLiteral("UPDATE personnes SET date_entree = '2020-01-06' WHERE id = %1").arg(id)));

        const FieldMap plain = PersonQueries(db).firstHire(db->session().companyId(), RegisterKind::Salaries);
        QCOMPARE(plain.value("nom"), QStringLiteral("Durand"));
        QVERIFY(!plain.contains("type"));

        const FieldMapList found = folded(QStringLiteral("Dur"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().value("nom"), QStringLiteral("Durand << Dupont << Petit"));
        QCOMPARE(found.first().value("type"), QStringLiteral("update"));
        QCOMPARE(found.first().value("poste"), QStringLiteral("Serveur"));
        QCOMPARE(found.first().value("id"), QString::number(id));

        // A removed exit date: the current value, empty, stays in front.
        addHistory(id, QStringLiteral("date_sortie"), QStringLiteral("2024-03-31"),
                   QStringLiteral("2024-06-01 08:00:00"));
        const FieldMap refolded = folded(QStringLiteral("Dur")).first();
        QCOMPARE(refolded.value("date_sortie"), QStringLiteral(" << 2024-03-31"));
        QCOMPARE(refolded.value("nom"), QStringLiteral("Durand << Dupont << Petit"));
    }

    // Changes stored as updatePersonne stores them, each {column, former value,
    // time}; the current job is "C".
    void severalChangesInOneDay_data()
    {
        using Change = QStringList;
        QTest::addColumn<QList<Change>>("changes");
        QTest::addColumn<QString>("foldedJob");
        QTest::addColumn<QStringList>("shownByDay"); // the job each history map shows, newest day first
        QTest::newRow("A, B, C in one day") << QList<Change>{{"A", "2024-05-10 08:00:00"}, {"B", "2024-05-10 17:30:00"}}
                                            << "C << A" << QStringList{"A"};
        QTest::newRow("empty, B, C in one day")
            << QList<Change>{{"[[empty]]", "2024-05-10 08:00:00"}, {"B", "2024-05-10 17:30:00"}} << "C"
            << QStringList{};
        QTest::newRow("A one day, B, C, D the next") << QList<Change>{{"A", "2024-05-09 10:00:00"},
                                                                      {"B", "2024-05-10 08:00:00"},
                                                                      {"X", "2024-05-10 09:00:00"},
                                                                      {"Y", "2024-05-10 17:30:00"}}
                                                     << "C << B << A" << QStringList{"B", "A"};
    }

    void severalChangesInOneDay()
    {
        using Change = QStringList;
        QFETCH(QList<Change>, changes);
        QFETCH(QString, foldedJob);
        QFETCH(QStringList, shownByDay);
        const int id = registered(QStringLiteral("Jour"));
        QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE personnes SET poste = 'C' WHERE id = %1").arg(id)));
        for (const Change& change : changes)
            addHistory(id, QStringLiteral("poste"), change.at(0), change.at(1));

        QCOMPARE(folded(QStringLiteral("Jour")).first().value("poste"), foldedJob);
        const FieldMapList attached = registerMaps();
        QStringList shown;
        for (int i = 1; i < attached.size(); ++i)
            shown << attached.at(i).value("poste");
        QCOMPARE(shown, shownByDay);
        // Every stored row is kept.
        QSqlQuery count(QStringLiteral("SELECT count(*) FROM personnes_updates WHERE field_name = 'poste'"));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), changes.size());
    }

    // The same through the store, as the editor saves: A, then B, then C today.
    void sameDayChangesThroughTheStore()
    {
        const int id = db->persons().insertPersonne({{"nom", "Garcia"}, {"poste", "A"}, {"type_contrat", "C.D.I"}});
        QVERIFY(db->persons().validatePersonne(id));
        QVERIFY(db->persons().updatePersonne(id, {{"nom", "Garcia"}, {"poste", "B"}, {"type_contrat", "C.D.I"}}));
        QVERIFY(db->persons().updatePersonne(id, {{"nom", "Garcia"}, {"poste", "C"}, {"type_contrat", "C.D.I"}}));
        QCOMPARE(folded(QStringLiteral("Garcia")).first().value("poste"), QStringLiteral("C << A"));
        const FieldMapList attached = registerMaps();
        QCOMPARE(attached.size(), 2);
        QCOMPARE(attached.at(1).value("poste"), QStringLiteral("A"));
        QSqlQuery rows(QStringLiteral("SELECT field_value FROM personnes_updates ORDER BY id"));
        QStringList stored;
        while (rows.next())
            stored << rows.value(0).toString();
        QCOMPARE(stored, (QStringList{"A", "B"}));
    }

    void realChangesAreListedAndBoundValuesWork()
    {
        const int id = registered(QStringLiteral("Leroy"));
        QVERIFY(
            db->persons().updatePersonne(id, {{"nom", "Leroy-Martin"}, {"poste", "Chef"}, {"type_contrat", "C.D.I"}}));
        registered(QStringLiteral("Leroux"));
        PersonFilter byName;
        byName.societeId = db->session().companyId();
        byName.nameStart = QStringLiteral("Leroy-M");
        const FieldMapList rows = mapsOf(PersonQueries(db).registeredRows(byName, kept, History::Attached));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).value("nom"), QStringLiteral("Leroy"));
        QCOMPARE(rows.at(1).value("poste"), QStringLiteral("Serveur"));
        QCOMPARE(rows.at(1).value("sDate"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        // The pending list never carries history.
        QCOMPARE(db->persons().getPersonnesByBrouillon(0).size(), 3);
        QCOMPARE(db->persons().getPersonnesByBrouillon(1).size(), 0);
    }

    // More listed persons than one statement can take parameters for.
    // A read that fails after some rows (here a value that overflows on the
    // third row; on a shared folder, an I/O error) gives no list at all,
    // never part of the register as if it were whole.
    void readFailingHalfWayGivesNothing_data()
    {
        QTest::addColumn<bool>("inHistory");
        QTest::newRow("person rows") << false;
        QTest::newRow("history rows") << true;
    }

    void readFailingHalfWayGivesNothing()
    {
        QFETCH(bool, inHistory);
        for (const char* nom : {"Un", "Deux", "Trois", "Quatre"}) {
            const int id = registered(QString::fromLatin1(nom));
            addHistory(id, QStringLiteral("nom"), QStringLiteral("Ancien"), QStringLiteral("2024-01-02 03:04:05"));
        }
        if (inHistory) {
            // The history table replaced by a view that fails on its third row.
            for (const char* statement :
                 {"ALTER TABLE personnes_updates RENAME TO history_rows",
                  "CREATE VIEW personnes_updates AS SELECT id, personne_id, field_name, date,"
                  " CASE WHEN id = 3 THEN CAST(abs(-9223372036854775807 + (2 - id)) AS text) ELSE field_value END"
                  " AS field_value"
                  " FROM history_rows"})
                QVERIFY(QSqlQuery().exec(QString::fromLatin1(statement)));
        } else {
            // The entries replaced by a view whose third row fails, in the
            // name every read reads.
            QStringList columns;
            for (const QString& column : Schema::personneColumns())
                columns << (column == QLatin1String("nom")
                                ? QStringLiteral("CASE WHEN id = 3 THEN CAST(abs(-9223372036854775807 + (2 - id)) AS"
                                                 " text) ELSE nom END AS nom")
                                : column);
            QVERIFY(QSqlQuery().exec(QStringLiteral("ALTER TABLE personnes RENAME TO entry_rows")));
            QVERIFY(QSqlQuery().exec(QStringLiteral("CREATE VIEW personnes AS SELECT %1 FROM entry_rows")
                                         .arg(columns.join(QStringLiteral(", ")))));
        }
        bool ok = true;
        QCOMPARE(db->persons().getPersonnesByBrouillon(0, &ok), FieldMapList());
        QVERIFY(!ok);
        QVERIFY(!db->lastError().isEmpty());
        // Every entry was named "Ancien" before.
        ok = true;
        QCOMPARE(PersonQueries(db).searchPersons(QStringLiteral("Ancien"), SocieteAccess{true, {}}, {}, &ok),
                 FieldMapList());
        QVERIFY(!ok);
        PersonFilter whole;
        whole.societeId = db->session().companyId();
        ok = true;
        QVERIFY(PersonQueries(db).registeredRows(whole, kept, History::Attached, &ok).isEmpty());
        QVERIFY(!ok);
        ok = true;
        QVERIFY(db->persons().getPersonRowsByBrouillon(0, kept, &ok).isEmpty());
        QVERIFY(!ok);
    }

    // The compact rows of the long lists hold what the field maps hold, in
    // the same order, each history row pointing at its entry.
    void compactRowsHoldTheMapsValues_data()
    {
        QTest::addColumn<bool>("attached");
        QTest::newRow("attached") << true;
        QTest::newRow("none") << false;
    }

    void compactRowsHoldTheMapsValues()
    {
        QFETCH(bool, attached);
        const History history = attached ? History::Attached : History::None;
        const int a = registered(QStringLiteral("Müller-Łukasz 😀"));
        registered(QString());
        const int c = registered(QStringLiteral("Long"));
        // A value longer than 65,535 characters keeps every character.
        const QString longJob = QStringLiteral("Poste très long ").repeated(5000);
        QVERIFY(db->persons().updatePersonne(c, {{"nom", "Long"}, {"poste", longJob}, {"type_contrat", "C.D.I"}}));
        addHistory(a, QStringLiteral("nom"), QStringLiteral("Ancien"), QStringLiteral("2024-03-01 09:00:00"));
        addHistory(a, QStringLiteral("poste"), QStringLiteral("[[empty]]"), QStringLiteral("2024-03-01 09:00:00"));
        addHistory(a, QStringLiteral("poste"), QStringLiteral("Commis"), QStringLiteral("2024-05-10 08:00:00"));

        FieldMapList maps = registerMaps();
        if (!attached)
            maps.erase(std::remove_if(maps.begin(), maps.end(),
                                      [](const FieldMap& map) { return map.value("type") == QLatin1String("update"); }),
                       maps.end());
        const PersonRows rows = registerRows(history);
        QCOMPARE(rows.size(), maps.size());
        QCOMPARE(rows.size(), attached ? 6 : 3);
        QCOMPARE(mapsOf(rows), cutToKept(maps));
        QCOMPARE(rows.value(rows.size() - 1 - (attached ? 1 : 0), kept.indexOf("poste")), longJob);
        for (int row = 0; row < rows.size(); ++row) {
            const bool former = maps.at(row).value("type") == QLatin1String("update");
            QCOMPARE(rows.isHistory(row), former);
            QCOMPARE(rows.id(row), maps.at(row).value("id").toInt());
            QCOMPARE(rows.historyDate(row), maps.at(row).value("sDate"));
            QCOMPARE(rows.id(rows.entryRow(row)), rows.id(row));
            QVERIFY(!rows.isHistory(rows.entryRow(row)));
            QVERIFY(rows.entryRow(row) <= row);
        }
        QCOMPARE(rows.columnIndex(QStringLiteral("poste")), 1);
        QCOMPARE(rows.columnIndex(QStringLiteral("prenom")), -1);
        QVERIFY(!rows.hasValue(0, kept.indexOf("lieu")));
    }

    void largeListsKeepEveryHistory()
    {
        QVERIFY(QSqlQuery().exec(QStringLiteral("BEGIN")));
        for (int i = 1; i <= 1200; ++i) {
            QSqlQuery insert;
            insert.prepare(QStringLiteral("INSERT INTO personnes (id, societe_id, num_ordre, nom, brouillon, updated)"
                                          " VALUES (?, ?, ?, ?, 0, 1)"));
            insert.addBindValue(i);
            insert.addBindValue(db->session().companyId());
            insert.addBindValue(i);
            insert.addBindValue(QStringLiteral("P%1").arg(i));
            QVERIFY(insert.exec());
            QSqlQuery history;
            history.prepare(QStringLiteral("INSERT INTO personnes_updates (personne_id, field_name, field_value, date)"
                                           " VALUES (?, 'nom', ?, '2024-01-02 03:04:05')"));
            history.addBindValue(i);
            history.addBindValue(QStringLiteral("Ancien %1").arg(i));
            QVERIFY(history.exec());
        }
        QVERIFY(QSqlQuery().exec(QStringLiteral("COMMIT")));
        const FieldMapList rows = registerMaps();
        QCOMPARE(rows.size(), 2400);
        QCOMPARE(rows.at(1).value("nom"), QStringLiteral("Ancien 1"));
        QCOMPARE(rows.at(2399).value("nom"), QStringLiteral("Ancien 1200"));
        QCOMPARE(rows.at(2398).value("nom"), QStringLiteral("P1200"));
        QCOMPARE(mapsOf(registerRows(History::Attached)), cutToKept(rows));
    }

    // A company's list reads the history of its own entries only, however
    // many it shows: here another company's history cannot be read at all.
    void listReadsOnlyItsEntriesHistory()
    {
        const int alpha = db->session().companyId();
        const int beta = db->references().insertSociete({{"nom", "Beta"}});
        QVERIFY(QSqlQuery().exec(QStringLiteral("BEGIN")));
        for (int i = 1; i <= 1001; ++i) {
            QSqlQuery insert;
            insert.prepare(QStringLiteral("INSERT INTO personnes (id, societe_id, num_ordre, nom, brouillon, updated)"
                                          " VALUES (?, ?, ?, ?, 0, 1)"));
            insert.addBindValue(i);
            insert.addBindValue(i == 1001 ? beta : alpha);
            insert.addBindValue(i);
            insert.addBindValue(QStringLiteral("P%1").arg(i));
            QVERIFY(insert.exec());
            QSqlQuery history;
            history.prepare(QStringLiteral("INSERT INTO personnes_updates (personne_id, field_name, field_value, date)"
                                           " VALUES (?, 'nom', ?, ?)"));
            history.addBindValue(i);
            history.addBindValue(QStringLiteral("Ancien %1").arg(i));
            // Days that go back and forth across the statements' batches.
            history.addBindValue(QStringLiteral("2024-01-%1 03:04:05").arg(10 + i % 3));
            QVERIFY(history.exec());
        }
        QVERIFY(QSqlQuery().exec(QStringLiteral("COMMIT")));
        // Beta's history rows fail when they are read.
        for (const QString& statement :
             {QStringLiteral("ALTER TABLE personnes_updates RENAME TO history_rows"),
              QStringLiteral("CREATE VIEW personnes_updates AS SELECT id, personne_id, field_name, date,"
                             " CASE WHEN personne_id = 1001 THEN"
                             " CAST(abs(-9223372036854775807 + (personne_id - 1001) - 1) AS text)"
                             " ELSE field_value END AS field_value FROM history_rows")})
            QVERIFY2(QSqlQuery().exec(statement), qPrintable(statement));

        bool ok = false;
        const PersonRows rows = db->persons().getPersonRowsByBrouillon(0, kept, &ok);
        QVERIFY2(ok, qPrintable(db->lastError()));
        QCOMPARE(rows.size(), 2000);
        for (const int row : {0, 1, 1998, 1999}) {
            const int person = row / 2 + 1;
            QCOMPARE(rows.id(row), person);
            QCOMPARE(rows.value(row, 0),
                     row % 2 ? QStringLiteral("Ancien %1").arg(person) : QStringLiteral("P%1").arg(person));
        }
        QCOMPARE(rows.historyDate(1), QStringLiteral("11/01/2024"));
        QCOMPARE(mapsOf(rows), cutToKept(registerMaps()));

        // The trap works: Beta's own list meets it.
        db->session().setCompanyId(beta);
        QVERIFY(db->persons().getPersonRowsByBrouillon(0, kept, &ok).isEmpty());
        QVERIFY(!ok);
    }
};

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
