// Companies, agencies, groups, schools, accounts, sessions, attachment
// records and the nationality list, on both engines (a data file, a
// PostgreSQL server).

#include "journal.h"
#include "password.h"
#include "registerstore.h"
#include "sqldialect.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Tests the register store's reference tables, companies, accounts, login, sessions, attachment
// records and nationality list, running each test once per engine row from initTestCase_data. init
// opens an empty register before every test, so counts and orderings start from a known state.
// Each test goes through the shared store instance. Some tests plant rows with raw QSqlQuery on
// the default connection to reach states the API would not create, such as plain-text passwords or
// stale sessions. Attachment tests also read back the journal and compare it with the operations
// they performed.
class TestReferences : public QObject
{
    Q_OBJECT

private:
    // Fixture for the register files: init selects its engine and opens a new register, and the
    // nationality tests use it to build file paths.
    TestSupport::TestRegisters registers;
    // Every test uses this one shared instance, so session state set by one call (company id, live
    // row id, logged-in account) is seen by the later calls in the same test.
    RegisterStore* db = RegisterStore::getInstance();

    // Reads the raw password column, so a test can tell whether the stored value is still plain
    // text or already hashed.
    QString storedPassword(int id) { return db->accounts().getAcces(id).value(QStringLiteral("password")); }

    // The journal's attachment rows: act, file, company and entry.
    static QStringList attachmentActs()
    {
        // Journal::read reports success through ok. On failure the helper returns a one-item
        // marker list, so comparisons fail instead of matching an empty result.
        bool ok = false;
        QStringList acts;
        for (const Journal::Row& row : Journal::read({}, &ok)) {
            // The prefix matches both "Pièce jointe ajoutée" and "Pièce jointe retirée". Each
            // match is flattened to act|file|company|entry, for example "Pièce jointe
            // ajoutée|bulletin.pdf|3|5".
            if (row.acte.startsWith(QStringLiteral("Pièce jointe")))
                acts << QStringList{row.acte, row.detail, QString::number(row.societeId),
                                    QString::number(row.personneId)}
                            .join(QLatin1Char('|'));
        }
        return ok ? acts : QStringList{QStringLiteral("journal not read")};
    }

private slots:
    // Global data rows: QtTest runs every test function once for each engine row added here.
    void initTestCase_data() { TestSupport::addEngineRows(); }

    void init()
    {
        // The engine follows the current global row, and openNew starts each test on an empty
        // register, which is what makes counts such as all.size() == 2 hold.
        registers.useEngineOfRow();
        QVERIFY(registers.openNew());
    }

    // The three tables share one shape (insert, update, list by active flag, get, delete), so a
    // single test body covers all of them.
    void referenceFamily_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("ecoles") << "ecoles";
        QTest::newRow("group_employeur") << "group_employeur";
        QTest::newRow("interim") << "interim";
    }

    void referenceFamily()
    {
        QFETCH(QString, table);
        using Insert = int (References::*)(const FieldMap&);
        using Update = bool (References::*)(int, const FieldMap&);
        using List = FieldMapList (References::*)(int);
        using Get = FieldMap (References::*)(int);
        using Delete = bool (References::*)(int);
        // Member-function pointers let the same body call the right family's methods through the
        // (object.*pointer)(args) syntax.
        struct Ops
        {
            Insert insert;
            Update update;
            List list;
            Get get;
            Delete remove;
        };
        const QHash<QString, Ops> ops{
            {"ecoles",
             {&References::insertEcole, &References::updateEcole, &References::getEcoles, &References::getEcole,
              &References::deleteEcole}},
            {"group_employeur",
             {&References::insertGroupEmployeur, &References::updateGroupEmployeur, &References::getGroupEmployeurs,
              &References::getGroupEmployeur, &References::deleteGroupEmployeur}},
            {"interim",
             {&References::insertInterim, &References::updateInterim, &References::getInterims, &References::getInterim,
              &References::deleteInterim}},
        };
        // QHash::value returns a default Ops with null pointers for an unknown key, so only the
        // three tables listed in the data function may be used.
        const Ops op = ops.value(table);

        // z is active and a is inactive. Their names decide the listing order: "Atelier" sorts
        // before "Zénith".
        const int z = (db->references().*op.insert)({{"nom", "Zénith"}, {"adresse", "1 rue d'Arc"}, {"active", "1"}});
        const int a = (db->references().*op.insert)({{"nom", "Atelier"}, {"telephone", "01 02"}, {"active", "0"}});
        QVERIFY(z > 0 && a > 0);
        QCOMPARE((db->references().*op.get)(z).value("adresse"), QStringLiteral("1 rue d'Arc"));

        // The argument filters on active: -1 lists both rows, 1 lists only z, and 0 lists only a.
        const FieldMapList all = (db->references().*op.list)(-1);
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).value("nom"), QStringLiteral("Atelier")); // ordered by name
        QCOMPARE((db->references().*op.list)(1).size(), 1);
        QCOMPARE((db->references().*op.list)(0).first().value("id"), QString::number(a));

        (db->references().*op.update)(a, {{"nom", "Atelier 2"}, {"commentaire", "note"}, {"active", "1"}});
        // Update replaces the row rather than merging: telephone, set at insert but absent from
        // the update map, reads back empty.
        const FieldMap updated = (db->references().*op.get)(a);
        QCOMPARE(updated.value("nom"), QStringLiteral("Atelier 2"));
        QCOMPARE(updated.value("telephone"), QString());
        QCOMPARE(updated.value("commentaire"), QStringLiteral("note"));
        QCOMPARE(updated.value("active"), QStringLiteral("1"));

        // Delete removes the row outright, and get returns an empty map for an id that no longer
        // exists.
        QVERIFY((db->references().*op.remove)(z));
        QVERIFY((db->references().*op.get)(z).isEmpty());

        // Without `active` a new row is in use; missing texts are stored empty.
        const int bare = (db->references().*op.insert)({{"nom", "Sans détails"}});
        QVERIFY(bare > 0);
        // active defaults to 1 on insert, and an update that omits it leaves it at 1.
        QCOMPARE((db->references().*op.get)(bare).value("active"), QStringLiteral("1"));
        QVERIFY((db->references().*op.update)(bare, {{"nom", "Toujours sans détails"}}));
        QCOMPARE((db->references().*op.get)(bare).value("active"), QStringLiteral("1"));
        // The comparison with '' only matches empty strings, never NULL. Only bare qualifies: z is
        // deleted and a has commentaire "note", so the count is 1.
        QSqlQuery empty(QStringLiteral("SELECT count(*) FROM %1 WHERE adresse = '' AND telephone = ''"
                                       " AND commentaire = ''")
                            .arg(table));
        QVERIFY(empty.next());
        QCOMPARE(empty.value(0).toInt(), 1);
        // No row has this id; update returns false and leaves a message in lastError.
        QVERIFY(!(db->references().*op.update)(bare + 100, {{"nom", "Absente"}}));
        QVERIFY(!db->lastError().isEmpty());
    }

    // A company with no persons is deleted, while one with a person is only set inactive. The
    // person is attached because setCompanyId runs before insertPersonne.
    void deleteSocieteDeletesOrDeactivates()
    {
        const int empty = db->references().insertSociete({{"nom", "Vide"}});
        const int withDrafts = db->references().insertSociete({{"nom", "Brouillons"}, {"adresse", "ici"}});
        QCOMPARE(db->references().getSociete(withDrafts).value("active"), QStringLiteral("1"));
        db->session().setCompanyId(withDrafts);
        db->persons().insertPersonne({{"nom", "Draft"}});

        QVERIFY(db->references().deleteSociete(empty));
        QVERIFY(db->references().getSociete(empty).isEmpty());
        QVERIFY(db->references().deleteSociete(withDrafts));
        QCOMPARE(db->references().getSociete(withDrafts).value("active"), QStringLiteral("0"));
        // The deactivated company disappears from the active list but still appears when listing
        // inactive companies (argument 0).
        QVERIFY(db->references().getSocietesActives().isEmpty());
        QCOMPARE(db->references().getSocietes(0).size(), 1);

        // Renaming keeps active at 0. Together with the family test, this shows that an update
        // omitting active keeps the row's current value.
        db->references().updateSociete(withDrafts, {{"nom", "Renommée"}});
        QCOMPARE(db->references().getSociete(withDrafts).value("nom"), QStringLiteral("Renommée"));
        QCOMPARE(db->references().getSociete(withDrafts).value("active"), QStringLiteral("0"));
    }

    void accountsStoreHashedPasswords()
    {
        // Apostrophes in the pseudo and the password exercise quoting on both engines; the company
        // access list is a pipe-separated string.
        const int id = db->accounts().insertAcces({{"pseudo", "o'brien"},
                                                   {"password", "pa'ss"},
                                                   {"actif", "1"},
                                                   {"administrator", "0"},
                                                   {"societe_acces", "3|7"}});
        QVERIFY(id > 0);
        // The stored value is a hash, not the submitted text.
        QVERIFY(Password::isHashed(storedPassword(id)));
        QCOMPARE(db->accounts().getAcces(id).value("societe_acces"), QStringLiteral("3|7"));
        const FieldMap user = db->accounts().login(QStringLiteral("o'brien"), QStringLiteral("pa'ss"));
        QCOMPARE(user.value("id"), QString::number(id));
        // A successful login also becomes the session's account.
        QCOMPARE(db->session().account(), user);
        // Accounts are managed by an administrator, not by the account just logged in.
        QVERIFY(TestSupport::logInAsAdmin());

        // An empty password on update keeps the old one.
        db->accounts().updateAcces(id,
                                   {{"pseudo", "o'brien"}, {"password", ""}, {"actif", "1"}, {"administrator", "1"}});
        // An empty password on update leaves the old one working, while the other fields
        // (administrator becomes 1) are still updated.
        QCOMPARE(db->accounts().login(QStringLiteral("o'brien"), QStringLiteral("pa'ss")).value("administrator"),
                 QStringLiteral("1"));
        // An administrator's password has at least 12 characters.
        QVERIFY(!db->accounts().updateAcces(
            id, {{"pseudo", "o'brien"}, {"password", "neuf"}, {"actif", "1"}, {"administrator", "1"}}));
        // "neuf" has 4 characters, below the 12 required for an administrator, so the update is
        // refused.
        QVERIFY2(db->lastError().contains(QStringLiteral("au moins 12 caractères")), qPrintable(db->lastError()));
        // The old password still works, so the refused update changed nothing. Logging in replaces
        // the session account, which is why the administrator logs in again next.
        QVERIFY(!db->accounts().login(QStringLiteral("o'brien"), QStringLiteral("pa'ss")).isEmpty());
        QVERIFY(TestSupport::logInAsAdmin());
        QVERIFY(db->accounts().updateAcces(
            id, {{"pseudo", "o'brien"}, {"password", "neuf-et-assez-long"}, {"actif", "1"}, {"administrator", "1"}}));
        // After the accepted update only the new password works.
        QVERIFY(db->accounts().login(QStringLiteral("o'brien"), QStringLiteral("pa'ss")).isEmpty());
        QVERIFY(!db->accounts().login(QStringLiteral("o'brien"), QStringLiteral("neuf-et-assez-long")).isEmpty());
        QVERIFY(TestSupport::logInAsAdmin());
        // "onze-carac." has 11 characters. The "Administrateur" role triggers the same
        // 12-character rule, and insert returns -1.
        QCOMPARE(db->accounts().insertAcces(
                     {{"pseudo", "chef"}, {"password", "onze-carac."}, {"actif", "1"}, {"role", "Administrateur"}}),
                 -1);
        QVERIFY2(db->lastError().contains(QStringLiteral("au moins 12 caractères")), qPrintable(db->lastError()));

        // The new register already holds an "admin" account, listed first; once id is deleted it
        // is the only one left.
        QCOMPARE(db->accounts().getAccesList(-1).first().value("pseudo"), QStringLiteral("admin"));
        QVERIFY(db->accounts().deleteAcces(id));
        QCOMPARE(db->accounts().getAccesList(-1).size(), 1);
    }

    // Five ways a login can fail: inactive, wrong password, unknown pseudo, different letter case,
    // and a plain-text legacy row with the wrong password.
    void refusedLoginsLookAlike_data()
    {
        QTest::addColumn<QString>("pseudo");
        QTest::addColumn<QString>("password");
        QTest::newRow("inactive account") << "inactif"
                                          << "secret";
        QTest::newRow("wrong password") << "actif"
                                        << "Secret";
        QTest::newRow("unknown login") << "personne"
                                       << "secret";
        QTest::newRow("case matters") << "ACTIF"
                                      << "secret";
        QTest::newRow("legacy account, wrong password") << "ancien"
                                                        << "secret";
    }

    void refusedLoginsLookAlike()
    {
        QFETCH(QString, pseudo);
        QFETCH(QString, password);
        // Each row first creates the same three accounts; the legacy one is inserted raw so its
        // password stays plain text.
        db->accounts().insertAcces(
            {{"pseudo", "inactif"}, {"password", "secret"}, {"actif", "0"}, {"administrator", "0"}});
        db->accounts().insertAcces(
            {{"pseudo", "actif"}, {"password", "secret"}, {"actif", "1"}, {"administrator", "0"}});
        QVERIFY(QSqlQuery().exec(QStringLiteral("INSERT INTO acces (pseudo, password, actif, administrator)"
                                                " VALUES ('ancien', 'en clair', 1, 0)")));
        // A good login succeeds first, so each refusal below comes from the row's data rather than
        // from a broken setup.
        QVERIFY(!db->accounts().login(QStringLiteral("actif"), QStringLiteral("secret")).isEmpty());
        // Every refusal verifies a hashed password, as a wrong password does:
        // the time it takes does not tell which accounts exist.
        const int verificationsBefore = Password::hashedVerifications();
        QCOMPARE(db->accounts().login(pseudo, password), FieldMap());
        QVERIFY(db->session().account().isEmpty());
        // Exactly one hashed verification per refusal, including unknown pseudos and plain-text
        // rows, so all five cases cost the same work.
        QCOMPARE(Password::hashedVerifications() - verificationsBefore, 1);
    }

    // A plain-text password survives a failed login, is replaced by a hash at the first good
    // login, and the hash then keeps working.
    void legacyPasswordIsRewrittenAtFirstLogin()
    {
        QSqlQuery legacy;
        legacy.prepare(QStringLiteral("INSERT INTO acces (pseudo, password, actif, administrator, societe_acces)"
                                      " VALUES ('ancien', ?, 1, 0, '1')"));
        legacy.addBindValue(QStringLiteral("clair'1"));
        QVERIFY(legacy.exec());
        // The raw insert's id is needed to read the stored password back.
        const int id = legacy.lastInsertId().toInt();

        QVERIFY(db->accounts().login(QStringLiteral("ancien"), QStringLiteral("autre")).isEmpty());
        // The failed attempt left the plain text untouched.
        QCOMPARE(storedPassword(id), QStringLiteral("clair'1"));
        const FieldMap user = db->accounts().login(QStringLiteral("ancien"), QStringLiteral("clair'1"));
        QCOMPARE(user.value("pseudo"), QStringLiteral("ancien"));
        QVERIFY(Password::isHashed(storedPassword(id)));
        // The returned account map already carries the new hash, not the old text.
        QCOMPARE(user.value("password"), storedPassword(id));
        QVERIFY(!db->accounts().login(QStringLiteral("ancien"), QStringLiteral("clair'1")).isEmpty());
    }

    void sessionsArePurgedAfterTwoMinutes()
    {
        // A live row id of 0 means this session has no row yet, so updateSession has nothing to
        // update.
        db->session().setLiveRowId(0);
        db->accounts().updateSession(QString()); // no own row yet: nothing happens
        QSqlQuery stale;
        // One row three minutes old and one a minute old. Both are still listed, so reading
        // sessions does not purge them.
        QVERIFY(stale.exec(QStringLiteral("INSERT INTO sessions (pseudo, societe, last_action_date)"
                                          " VALUES ('ailleurs', 'Beta', %1)")
                               .arg(SqlDialect::nowUtcMinutesAgo(3))));
        QVERIFY(stale.exec(QStringLiteral("INSERT INTO sessions (pseudo, societe, last_action_date)"
                                          " VALUES ('récent', 'Beta', %1)")
                               .arg(SqlDialect::nowUtcMinutesAgo(1))));
        QCOMPARE(db->accounts().getSessions().size(), 2);

        // Writing and updating this session's own row removes the three-minute row and keeps the
        // one-minute one, so the count stays 2.
        db->accounts().insertSession(QStringLiteral("admin"), QStringLiteral("Alpha"));
        QVERIFY(db->session().liveRowId() > 0);
        db->accounts().updateSession(QStringLiteral("Gamma"));
        const FieldMapList sessions = db->accounts().getSessions();
        QCOMPARE(sessions.size(), 2);
        QCOMPARE(sessions.last().value("societe"), QStringLiteral("Gamma"));
        QCOMPARE(sessions.first().value("pseudo"), QStringLiteral("récent"));

        // An empty company name refreshes the row but keeps "Gamma".
        db->accounts().updateSession(QString()); // keeps the company
        QCOMPARE(db->accounts().getSessions().last().value("societe"), QStringLiteral("Gamma"));
        // Only this session's own row is removed; "récent" remains.
        db->accounts().deleteSession();
        QCOMPARE(db->accounts().getSessions().size(), 1);
    }

    // Each record added or removed leaves its journal row, naming the file,
    // the entry and its company; a refused one leaves none.
    void attachmentRecords()
    {
        const int societe = db->references().insertSociete({{"nom", "Alpha"}, {"adresse", ""}, {"telephone", ""}});
        db->session().setCompanyId(societe);
        const QString personne
            = QString::number(db->persons().insertPersonne({{"nom", "DUPONT"}, {"date_entree", "01/02/2024"}}));
        const QString other
            = QString::number(db->persons().insertPersonne({{"nom", "DURAND"}, {"date_entree", "01/02/2024"}}));
        // Only journal rows written after this point are compared at the end.
        const int journalBefore = attachmentActs().size();
        const int b
            = db->attachments().insertAttachement(personne, QStringLiteral("Bulletin"), QStringLiteral("bulletin.pdf"));
        const int a
            = db->attachments().insertAttachement(personne, QStringLiteral("Avenant"), QStringLiteral("avenant.pdf"));
        QVERIFY(a > 0 && b > 0);
        // The same file twice for one entry is refused, whatever the name. The same file for
        // another entry is accepted on the next line.
        QCOMPARE(
            db->attachments().insertAttachement(personne, QStringLiteral("Autre nom"), QStringLiteral("bulletin.pdf")),
            -1);
        QVERIFY(db->attachments().insertAttachement(other, QStringLiteral("B"), QStringLiteral("bulletin.pdf")) > 0);
        // No entry of that id: no record that a later entry would inherit.
        QCOMPARE(
            db->attachments().insertAttachement(QStringLiteral("999"), QStringLiteral("C"), QStringLiteral("c.pdf")),
            -1);
        QVERIFY(!db->lastError().isEmpty());

        const FieldMapList list = db->attachments().getAttachements(personne);
        QCOMPARE(list.size(), 2);
        // "Avenant" comes first even though it was added second.
        QCOMPARE(list.first().value("name"), QStringLiteral("Avenant"));
        QCOMPARE(db->attachments().getAttachement(QString::number(b)).value("filepath"),
                 QStringLiteral("bulletin.pdf"));
        QVERIFY(db->attachments().deleteAttachement(QString::number(b)));
        QVERIFY(db->attachments().getAttachement(QString::number(b)).isEmpty());
        // A second delete of the same record returns false.
        QVERIFY(!db->attachments().deleteAttachement(QString::number(b))); // gone already: refused, no row

        const QString company = QString::number(societe);
        // Three additions and one removal. The refused additions and the repeated delete wrote no
        // journal row, and each row carries the company set in the session.
        QCOMPARE(attachmentActs().mid(journalBefore),
                 (QStringList{"Pièce jointe ajoutée|bulletin.pdf|" + company + "|" + personne,
                              "Pièce jointe ajoutée|avenant.pdf|" + company + "|" + personne,
                              "Pièce jointe ajoutée|bulletin.pdf|" + company + "|" + other,
                              "Pièce jointe retirée|bulletin.pdf|" + company + "|" + personne}));
    }

    void nationalityFile()
    {
        const QString file = registers.filePath(QStringLiteral("nationalites.lst"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Parsing rules from this data: CR is dropped, the trailing space in "Allemande " is kept,
        // and an empty line gives an empty label. The flag counts only when it is exactly "UE"
        // ("ue" gives 0), and a third field is ignored.
        f.write("Française|UE\r\nAllemande |UE\n\nAlgérienne\nBritannique|ue\nItalienne|UE|x\n");
        f.close();

        // Both lists are emptied first, so the result reflects only this file.
        db->references().setNationalites({}, {});
        db->references().loadNationalites(file);
        QStringList labels, eu;
        for (const FieldMap& n : db->references().nationalites())
            labels << n.value("label") + QLatin1Char(':') + n.value("is_eu");
        for (const FieldMap& n : db->references().nationalitesUE())
            eu << n.value("label");
        QCOMPARE(labels,
                 QStringList({"Française:1", "Allemande :1", ":0", "Algérienne:0", "Britannique:0", "Italienne:1"}));
        QCOMPARE(eu, QStringList({"Française", "Allemande ", "Italienne"}));

        // A missing file leaves the loaded list as it was: still 6 entries.
        db->references().loadNationalites(registers.filePath(QStringLiteral("absent.lst")));
        QCOMPARE(db->references().nationalites().size(), 6);
    }

    // The file shipped with the program.
    void shippedNationalityList()
    {
        db->references().setNationalites({}, {});
        // Loads the list from the build's binary directory.
        db->references().loadNationalites(QStringLiteral(LEDGORA_BIN_DIR "/nationalites.lst"));
        QVERIFY(db->references().nationalites().size() > 150);
        QCOMPARE(db->references().nationalites().first().value("label"), QStringLiteral("Française"));
        QStringList eu;
        for (const FieldMap& n : db->references().nationalitesUE())
            eu << n.value("label");
        // 34 entries flagged UE.
        QCOMPARE(eu.size(), 27 + 7); // the Union and seven neighbours whose citizens need no permit
        for (const char* label : {"Allemande", "Suisse", "Norvégienne", "Monégasque", "Andorrane"})
            QVERIFY2(eu.contains(QString::fromUtf8(label)), label);
        QVERIFY(!eu.contains(QStringLiteral("Britannique")));
        QStringList labels;
        for (const FieldMap& n : db->references().nationalites()) {
            QVERIFY(!n.value("label").isEmpty());
            labels << n.value("label");
        }
        // "Française" is fixed at the top; the rest must already be in French order.
        QStringList rest = labels.mid(1);
        QStringList sorted = rest;
        // French order: accents do not count.
        auto key = [](QString s) {
            s = s.normalized(QString::NormalizationForm_D).toLower();
            s.remove(QRegularExpression(QStringLiteral("[^a-z ]")));
            return s;
        };
        // stable_sort keeps the file's order among equal keys, so the comparison only passes if
        // the file is already sorted by these keys.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const QString& a, const QString& b) { return key(a) < key(b); });
        QCOMPARE(rest, sorted);
    }
};

QTEST_GUILESS_MAIN(TestReferences)
#include "tst_references.moc"
