// Person entries: drafts, validation numbers, history of validated entries,
// on both engines (a data file, a PostgreSQL server).

#include "registerstore.h"
#include "testsupport.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads one person's history rows through the default connection, ordered by id so tests can check
// the order they were written in. Each row comes back as a map of field_name, field_value and
// date, all as text.
FieldMapList historyRows(int personneId)
{
    // With no connection argument, the query runs on the default database connection, which is the
    // one the store opened for the current test.
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT field_name, field_value, date FROM personnes_updates WHERE personne_id = ?"
                                 " ORDER BY id"));
    query.addBindValue(personneId);
    query.exec();
    FieldMapList rows;
    while (query.next())
        rows.append({{"field_name", query.value(0).toString()},
                     {"field_value", query.value(1).toString()},
                     {"date", query.value(2).toString()}});
    return rows;
}

// Builds a complete draft in which only the name and entry date vary. The date is given
// day/month/year, the form the store converts: 05/01/2021 is stored as 2021-01-05. An empty entree
// gives an entry with no date, which earlierDraftsOfAllCompanies relies on.
FieldMap employee(const QString& nom, const QString& entree = QStringLiteral("05/01/2021"))
{
    return {{"type_contrat", "C.D.I"}, {"nom", nom},   {"prenom", "Anne"},     {"date_entree", entree},
            {"sexe", "Femme"},         {"cadre", "0"}, {"temps_partiel", "1"}, {"commentaire", "début"}};
}

} // namespace

// Each private slot runs once per engine row that initTestCase_data adds. In the parent process,
// init gives every test a new register holding two companies; in a child process, init leaves the
// connection alone.
class TestPersonnes : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters registers;
    // Every test and helper goes through this one shared store, so the company set on its session
    // applies to every insert and validation that follows, until it is set again.
    RegisterStore* db = RegisterStore::getInstance();

    // Each test starts from a new register with two companies; entries go to
    // the first.
    void freshRegister()
    {
        // On failure, QVERIFY returns from this helper before the companies are created, and the
        // calling test is marked failed.
        QVERIFY(registers.openNew());
        // Only Alpha's id is kept, as the session company. Tests reach Beta as companyId() + 1,
        // which assumes ids are given in insertion order.
        db->session().setCompanyId(db->references().insertSociete({{"nom", "Alpha"}}));
        db->references().insertSociete({{"nom", "Beta"}});
    }

    // Inserts a draft, then validates it, which gives it the next order number of the session
    // company; a company's first validated entry gets 1.
    int validated(const FieldMap& data)
    {
        const int id = db->persons().insertPersonne(data);
        db->persons().validatePersonne(id);
        return id;
    }

    // Children started by concurrentValidationsGetDistinctNumbers find LEDGORA_CHILD_REGISTER in
    // their environment; it is how the same binary knows it is running as a child.
    static bool inChild() { return !qEnvironmentVariableIsEmpty("LEDGORA_CHILD_REGISTER"); }

private slots:
    void initTestCase_data() { TestSupport::addEngineRows(); }

    void init()
    {
        // A child must not get a new, empty register here; validateChild opens the register the
        // parent prepared.
        if (inChild())
            return;
        // The engine is chosen before the register is opened, so the new register is created on
        // the engine of the current row.
        registers.useEngineOfRow();
        freshRegister();
    }

    // A day/month/year text splits on '/' into three parts, which are reordered to year-month-day.
    // Text that does not give three parts comes back unchanged. Empty parts stay empty, so
    // "//2021" becomes "2021--".
    void dateConversion_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        QTest::newRow("day/month/year") << "05/01/2021"
                                        << "2021-01-05";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("too few parts") << "2021-01-05"
                                       << "2021-01-05";
        QTest::newRow("empty parts kept") << "//2021"
                                          << "2021--";
    }

    void dateConversion()
    {
        QFETCH(QString, given);
        QFETCH(QString, stored);
        QCOMPARE(PersonEntries::toStoredDate(given), stored);
    }

    void insertStoresADraft()
    {
        // The apostrophe checks that the name reaches the database and comes back exactly as
        // given.
        FieldMap data = employee(QStringLiteral("L'Hôte"));
        // A key that names no column is dropped without making the insert fail, as the last checks
        // show.
        data.insert(QStringLiteral("not_a_column"), QStringLiteral("ignored"));
        const int id = db->persons().insertPersonne(data);
        QVERIFY(id > 0);
        const FieldMap stored = db->persons().getPersonne(id);
        QCOMPARE(stored.value("nom"), QStringLiteral("L'Hôte"));
        QCOMPARE(stored.value("date_entree"), QStringLiteral("2021-01-05"));
        QCOMPARE(stored.value("date_sortie"), QString());
        // A new entry is a draft: brouillon is 1, num_ordre stays empty until validation, updated
        // is 0, and societe_id is the session company.
        QCOMPARE(stored.value("brouillon"), QStringLiteral("1"));
        QCOMPARE(stored.value("num_ordre"), QString());
        QCOMPARE(stored.value("societe_id"), QString::number(db->session().companyId()));
        QCOMPARE(stored.value("updated"), QStringLiteral("0"));
        QVERIFY(!stored.contains("not_a_column"));
        // The register was created for this test with a single person, so id + 100 names no entry
        // and gives an empty map.
        QVERIFY(db->persons().getPersonne(id + 100).isEmpty());
    }

    // A key left out of the map is the empty text in the file, never NULL:
    // readers that look for '' (present persons, alerts, statistics) find it.
    void missingKeysAreStoredEmpty()
    {
        const int inserted = db->persons().insertPersonne({{"nom", "Sans sortie"}, {"date_entree", "05/01/2021"}});
        const int updated = db->persons().insertPersonne(employee(QStringLiteral("Modifiée")));
        QVERIFY(db->persons().updatePersonne(updated, {{"nom", "Modifiée"}, {"date_entree", "05/01/2021"}}));
        // Both paths, insert and update, are checked for the empty text in four columns that
        // neither map supplies.
        for (const int id : {inserted, updated}) {
            QSqlQuery query;
            query.prepare(QStringLiteral("SELECT count(*) FROM personnes WHERE id = ? AND date_sortie = ''"
                                         " AND poste = '' AND stage_ecole_id = '' AND commentaire = ''"));
            query.addBindValue(id);
            QVERIFY(query.exec() && query.next());
            QCOMPARE(query.value(0).toInt(), 1);
        }
    }

    // NULLs written by older programs read as empty once the file is opened.
    void existingNullsBecomeEmptyAtOpening()
    {
        // Server registers are never written by the older file-based programs, so the test only
        // applies to data files.
        if (registers.onServer())
            QSKIP("Propre aux fichiers écrits par d'anciennes versions.");
        // Rows written directly in SQL, with most columns left out, stand in for rows an older
        // program wrote.
        QVERIFY(QSqlQuery().exec(
            QStringLiteral("INSERT INTO personnes (societe_id, nom, brouillon) VALUES (1, 'Ancienne', 0)")));
        QVERIFY(QSqlQuery().exec(QStringLiteral("INSERT INTO interim (nom) VALUES ('Agence')")));
        // Setting user_version back to 0 makes the reopening below handle the file as an older
        // one, and that is when its NULLs must become empty text.
        QVERIFY(QSqlQuery().exec(QStringLiteral("PRAGMA user_version = 0"))); // as a file older programs wrote
        // Reopens the same file, whose name is taken from the current default connection.
        QVERIFY(db->openDataFile(QSqlDatabase::database().databaseName()));
        QSqlQuery query(QStringLiteral("SELECT count(*) FROM personnes WHERE nom = 'Ancienne' AND date_sortie = ''"
                                       " AND lieu = ''"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 1);
        QCOMPARE(db->references().getInterims(1).value(0).value("adresse"), QString());
        QSqlQuery reference(QStringLiteral("SELECT count(*) FROM interim WHERE adresse = '' AND commentaire = ''"));
        QVERIFY(reference.next());
        QCOMPARE(reference.value(0).toInt(), 1);
    }

    void updatingADraftKeepsNoHistory()
    {
        const int id = db->persons().insertPersonne(employee(QStringLiteral("Martin")));
        // The time is kept so the test can show that changing a draft does not move
        // date_last_modif.
        const QString before = db->persons().getPersonne(id).value("date_last_modif");
        FieldMap changed = employee(QStringLiteral("Martinez"), QStringLiteral("01/02/2021"));
        changed.insert(QStringLiteral("poste"), QStringLiteral("Vendeuse"));
        changed.remove(QStringLiteral("prenom")); // a missing key is the empty text
        QVERIFY(db->persons().updatePersonne(id, changed));

        const FieldMap stored = db->persons().getPersonne(id);
        QCOMPARE(stored.value("nom"), QStringLiteral("Martinez"));
        QCOMPARE(stored.value("prenom"), QString());
        QCOMPARE(stored.value("date_entree"), QStringLiteral("2021-02-01"));
        QCOMPARE(stored.value("poste"), QStringLiteral("Vendeuse"));
        QCOMPARE(stored.value("updated"), QStringLiteral("0"));
        QCOMPARE(stored.value("date_last_modif"), before);
        // Changing a draft writes no history and leaves updated at 0, even though four fields
        // changed.
        QCOMPARE(historyRows(id).size(), 0);
    }

    void updatingAValidatedEntryKeepsFormerValues()
    {
        const int id = validated(employee(QStringLiteral("Martin")));
        FieldMap changed = employee(QStringLiteral("Martinez"));
        changed.insert(QStringLiteral("poste"), QStringLiteral("Vendeuse"));
        changed.insert(QStringLiteral("commentaire"), QStringLiteral("nouveau commentaire"));
        QVERIFY(db->persons().updatePersonne(id, changed));

        const FieldMapList history = historyRows(id);
        // Three fields changed but only two history rows exist: a change to commentaire is not
        // recorded in history.
        QCOMPARE(history.size(), 2);
        QCOMPARE(history.at(0).value("field_name"), QStringLiteral("poste")); // column order
        // poste was empty before the change, so its history row stores the marker [[empty]]
        // instead of an empty value.
        QCOMPARE(history.at(0).value("field_value"), QStringLiteral("[[empty]]"));
        QCOMPARE(history.at(1).value("field_name"), QStringLiteral("nom"));
        QCOMPARE(history.at(1).value("field_value"), QStringLiteral("Martin"));
        // All rows of one change share a single time in yyyy-MM-dd hh:mm:ss form, and that same
        // time becomes date_last_modif.
        QCOMPARE(history.at(0).value("date"), history.at(1).value("date"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(history.at(0).value("date"))
                    .hasMatch());

        const FieldMap stored = db->persons().getPersonne(id);
        QCOMPARE(stored.value("nom"), QStringLiteral("Martinez"));
        QCOMPARE(stored.value("poste"), QStringLiteral("Vendeuse"));
        QCOMPARE(stored.value("commentaire"), QStringLiteral("nouveau commentaire"));
        QCOMPARE(stored.value("updated"), QStringLiteral("1"));
        QCOMPARE(stored.value("date_last_modif"), history.at(0).value("date"));
        QCOMPARE(stored.value("num_ordre"), QStringLiteral("1"));
        QCOMPARE(stored.value("brouillon"), QStringLiteral("0"));
    }

    void identicalValuesOnlyTouchCommentAndTime()
    {
        const int id = validated(employee(QStringLiteral("Martin")));
        // Every row gets a known old time (there is only one row), so the check below can see the
        // time move.
        QSqlQuery().exec(QStringLiteral("UPDATE personnes SET date_last_modif = '2000-01-01 00:00:00'"));
        FieldMap same = employee(QStringLiteral("Martin"));
        same.insert(QStringLiteral("commentaire"), QStringLiteral("vu"));
        // Only commentaire differs, so no history row is written and updated stays 0, while
        // commentaire and the time are still updated.
        QVERIFY(db->persons().updatePersonne(id, same));

        const FieldMap stored = db->persons().getPersonne(id);
        QCOMPARE(historyRows(id).size(), 0);
        QCOMPARE(stored.value("updated"), QStringLiteral("0"));
        QCOMPARE(stored.value("commentaire"), QStringLiteral("vu"));
        QVERIFY(stored.value("date_last_modif") != QLatin1String("2000-01-01 00:00:00"));

        // An updated value given in the map is stored as given.
        same.insert(QStringLiteral("updated"), QStringLiteral("1"));
        QVERIFY(db->persons().updatePersonne(id, same));
        QCOMPARE(db->persons().getPersonne(id).value("updated"), QStringLiteral("1"));
        // Updating an id that does not exist returns false and creates nothing.
        QVERIFY(!db->persons().updatePersonne(id + 100, same));
        QVERIFY(db->persons().getPersonne(id + 100).isEmpty());
    }

    // History rows and the row change are stored together or not at all.
    // Another program in the middle of a change for too long: the
    // validation fails with the same French reason on both engines, gives no
    // number, and succeeds once the other program is done.
    void busyRegisterRefusesTheValidation()
    {
        const int id = db->persons().insertPersonne(employee(QStringLiteral("Martin")));
        {
            // The lock object lives only inside this block and is destroyed before the second
            // validation attempt.
            TestSupport::OtherProgramLock lock;
            QVERIFY(lock.isLocked());
            QVERIFY(!db->persons().validatePersonne(id));
            QVERIFY2(db->lastError().startsWith(QStringLiteral("Le registre est occupé par un autre poste")),
                     qPrintable(db->lastError()));
            // The refused validation leaves the entry a draft.
            QCOMPARE(db->persons().getPersonne(id).value("brouillon"), QStringLiteral("1"));
        }
        // After the block ends, the same entry validates and gets number 1, so the refused attempt
        // used up no number.
        QVERIFY2(db->persons().validatePersonne(id), qPrintable(db->lastError()));
        QCOMPARE(db->persons().getPersonne(id).value("num_ordre"), QStringLiteral("1"));
    }

    void failedChangeLeavesNoHistory()
    {
        const int id = validated(employee(QStringLiteral("Martin")));
        // While updates to personnes are refused, the change fails with a message, no history row
        // remains and the name is unchanged.
        QVERIFY(TestSupport::refuseUpdates(QStringLiteral("personnes"), true));
        QVERIFY(!db->persons().updatePersonne(id, employee(QStringLiteral("Autre"))));
        QVERIFY(!db->lastError().isEmpty());
        QCOMPARE(historyRows(id).size(), 0);
        QCOMPARE(db->persons().getPersonne(id).value("nom"), QStringLiteral("Martin"));
        QVERIFY(TestSupport::refuseUpdates(QStringLiteral("personnes"), false));
        QVERIFY(db->persons().updatePersonne(id, employee(QStringLiteral("Autre"))));
        // Once updates are allowed again, the same change writes exactly one history row, for nom.
        QCOMPARE(historyRows(id).size(), 1);
    }

    void numbersRunPerCompany()
    {
        // Alpha's twelve entries take numbers 1 to 12.
        for (int i = 0; i < 12; ++i)
            validated(employee(QStringLiteral("P%1").arg(i)));
        const int alpha = db->session().companyId();
        db->session().setCompanyId(alpha + 1);
        // Beta's draft gets no number, and Beta's first validated entry gets 1: each company has
        // its own sequence.
        db->persons().insertPersonne(employee(QStringLiteral("Brouillon Beta")));
        const int firstBeta = validated(employee(QStringLiteral("Beta 1")));
        db->session().setCompanyId(alpha);

        const int next = db->persons().insertPersonne(employee(QStringLiteral("Treize")));
        QVERIFY(db->persons().validatePersonne(next));
        QCOMPARE(db->persons().getPersonne(next).value("num_ordre"), QStringLiteral("13"));
        QCOMPARE(db->persons().getPersonne(firstBeta).value("num_ordre"), QStringLiteral("1"));
        // A validated entry is never numbered again.
        QVERIFY(!db->persons().validatePersonne(next));
        QCOMPARE(db->persons().getPersonne(next).value("num_ordre"), QStringLiteral("13"));
        // An id with no entry is refused too.
        QVERIFY(!db->persons().validatePersonne(next + 1000));
    }

    // Run in child processes by concurrentValidationsGetDistinctNumbers, on
    // the engine of the row that started them.
    void validateChild()
    {
        // Run directly in the parent, this test has nothing to do.
        if (!inChild())
            QSKIP("Seulement dans les programmes lancés par concurrentValidationsGetDistinctNumbers.");
        QFETCH_GLOBAL(QString, engine);
        // A child runs every engine row; only the row matching the parent's engine does the work.
        if (engine != qEnvironmentVariable("LEDGORA_CHILD_ENGINE"))
            QSKIP("Autre moteur.");
        QVERIFY2(db->openDataFile(qEnvironmentVariable("LEDGORA_CHILD_REGISTER")), qPrintable(db->lastError()));
        QVERIFY(TestSupport::logInAsAdmin());
        const QStringList ids = qEnvironmentVariable("LEDGORA_CHILD_IDS").split(QLatin1Char(','));
        // The ids are validated one at a time, in the order given. Any failure fails the child,
        // and the parent sees that as a non-zero exit code.
        for (const QString& id : ids)
            QVERIFY2(db->persons().validatePersonne(id.toInt()), qPrintable(db->lastError()));
    }

    // Eight programs validate drafts of one company at once: each number is
    // given once, and none is skipped.
    void concurrentValidationsGetDistinctNumbers()
    {
        constexpr int programs = 8;
        constexpr int perProgram = 12;
        const QString location = registers.newLocation();
        QVERIFY(TestSupport::createAndOpenRegister(location));
        db->session().setCompanyId(db->references().insertSociete({{"nom", "Partagée"}}));
        QVector<QStringList> ids(programs);
        // Drafts are dealt round-robin: draft i goes to program i % 8, so each of the 8 children
        // gets 12 ids interleaved with the others' ids, 96 in all.
        for (int i = 0; i < programs * perProgram; ++i)
            ids[i % programs] << QString::number(db->persons().insertPersonne(employee(QStringLiteral("N%1").arg(i))));

        QFETCH_GLOBAL(QString, engine);
        QList<QProcess*> children;
        for (const QStringList& own : qAsConst(ids)) {
            auto* child = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LEDGORA_CHILD_REGISTER"), location);
            env.insert(QStringLiteral("LEDGORA_CHILD_ENGINE"), engine);
            env.insert(QStringLiteral("LEDGORA_CHILD_IDS"), own.join(QLatin1Char(',')));
            child->setProcessEnvironment(env);
            child->setProcessChannelMode(QProcess::ForwardedChannels);
            // The same test binary is started with only validateChild selected. Forwarded channels
            // put the child's output in the parent's.
            child->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("-silent"), QStringLiteral("validateChild")});
            children << child;
        }
        for (QProcess* child : children) {
            // Each child gets up to 180000 ms, three minutes, to finish.
            QVERIFY(child->waitForFinished(180000));
            QCOMPARE(child->exitCode(), 0);
        }

        QVERIFY(db->openDataFile(location));
        QSqlQuery numbers(QStringLiteral("SELECT num_ordre FROM personnes WHERE brouillon = 0 ORDER BY num_ordre"));
        QList<int> seen;
        while (numbers.next())
            seen << numbers.value(0).toInt();
        QList<int> expected;
        for (int n = 1; n <= programs * perProgram; ++n)
            expected << n;
        // The sorted numbers must be exactly 1 to 96: a number given twice would appear twice, and
        // a skipped number would shift the rest of the list.
        QCOMPARE(seen, expected);
    }

    void earlierDraftsOfAllCompanies()
    {
        const int id = db->persons().insertPersonne(employee(QStringLiteral("Cible"), QStringLiteral("10/03/2021")));
        db->persons().insertPersonne(employee(QStringLiteral("Avant"), QStringLiteral("09/03/2021")));
        db->persons().insertPersonne(employee(QStringLiteral("Même jour"), QStringLiteral("10/03/2021")));
        db->persons().insertPersonne(employee(QStringLiteral("Après"), QStringLiteral("11/03/2021")));
        validated(employee(QStringLiteral("Validé avant"), QStringLiteral("01/01/2020")));
        db->session().setCompanyId(db->session().companyId() + 1);
        db->persons().insertPersonne(employee(QStringLiteral("Autre société"), QStringLiteral("01/03/2021")));

        // The count is 2: Avant (09/03) and the other company's draft (01/03). The same-day draft,
        // the later draft and the validated entry are not counted.
        QCOMPARE(db->persons().countBrouillonsAnterieurs(id), 2);
        const int noDate = db->persons().insertPersonne(employee(QStringLiteral("Sans date"), QString()));
        // A draft with no entry date counts no earlier drafts.
        QCOMPARE(db->persons().countBrouillonsAnterieurs(noDate), 0);
    }

    void deletingADraftTakesItsHistoryAndAttachments()
    {
        const int id = db->persons().insertPersonne(employee(QStringLiteral("Brouillon")));
        // A draft never gets history on its own, so a history row is written directly to show that
        // deletion removes it.
        QSqlQuery().exec(QStringLiteral("INSERT INTO personnes_updates (personne_id, field_name, field_value)"
                                        " VALUES (%1, 'nom', 'x')")
                             .arg(id));
        QVERIFY(db->attachments().insertAttachement(QString::number(id), QStringLiteral("Contrat"),
                                                    QStringLiteral("contrat.pdf"))
                > 0);

        QVERIFY(db->persons().deletePersonne(id));
        QVERIFY(db->persons().getPersonne(id).isEmpty());
        QCOMPARE(historyRows(id).size(), 0);
        QVERIFY(db->attachments().getAttachements(QString::number(id)).isEmpty());
        // The next entry may get the same id: it starts without attachments.
        const int next = db->persons().insertPersonne(employee(QStringLiteral("Suivant")));
        QVERIFY(db->attachments().getAttachements(QString::number(next)).isEmpty());

        QVERIFY(db->persons().deletePersonne(next + 100)); // deleting nothing succeeds
    }

    void validatedEntriesAreNeverDeleted()
    {
        const int id = validated(employee(QStringLiteral("Inscrit")));
        // Deletion is refused for a validated entry, and the entry stays as it was.
        QVERIFY(!db->persons().deletePersonne(id));
        QCOMPARE(db->persons().getPersonne(id).value("nom"), QStringLiteral("Inscrit"));
    }

    void listsAndVocabularies()
    {
        FieldMap a = employee(QStringLiteral("B"));
        a.insert(QStringLiteral("service"), QStringLiteral("VENTE"));
        a.insert(QStringLiteral("poste"), QStringLiteral("Vendeuse"));
        validated(a);
        db->persons().insertPersonne(employee(QStringLiteral("A")));
        db->session().setCompanyId(db->session().companyId() + 1);
        db->persons().insertPersonne(a); // same department in another company
        db->session().setCompanyId(db->session().companyId() - 1);

        // Each value appears once, the empty text included, sorted so that "" comes first; Beta's
        // identical values add no duplicates.
        QCOMPARE(db->persons().getServices(), QStringList({"", "VENTE"}));
        QCOMPARE(db->persons().getPostes(), QStringList({"", "Vendeuse"}));
        // Contract types are a fixed list of 11, running from APPRENTI to VOLONTAIRE SERVICE
        // CIVIQUE.
        QCOMPARE(db->persons().getTypesContrat().size(), 11);
        QCOMPARE(db->persons().getTypesContrat().first(), QStringLiteral("APPRENTI"));
        QCOMPARE(db->persons().getTypesContrat().last(), QStringLiteral("VOLONTAIRE SERVICE CIVIQUE"));

        const FieldMapList drafts = db->persons().getPersonnesByBrouillon(1);
        // Beta also holds a draft, yet only Alpha's draft A is returned, so these lists are
        // limited to the session company.
        QCOMPARE(drafts.size(), 1);
        QCOMPARE(drafts.first().value("nom"), QStringLiteral("A"));
        QCOMPARE(db->persons().getPersonnesByBrouillon(0).first().value("nom"), QStringLiteral("B"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPersonnes)
#include "tst_personnes.moc"
