// Roles of accounts, held by the store itself: each act beyond an account's
// role is refused with a French reason and recorded, with no window involved.

#include "attachmentfolder.h"
#include "importpreview.h"
#include "journal.h"
#include "registerstore.h"
#include "restore.h"
#include "retention.h"
#include "sqldialect.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QtTest>

#include <functional>

namespace {

// The password every account made by addAccount gets, and the one actsOfEachRole and
// roleAndFlagGoTogether log in with.
const QString motDePasse = QStringLiteral("secret-des-roles");

// Runs the statement on the default connection and returns the first column of the first row as
// text, or a null string when there is no row. The effect statements are compared as text before
// and after an act, for example "3" then "4" for a count that grew.
QString scalar(const QString& sql)
{
    QSqlQuery query(sql);
    return query.next() ? query.value(0).toString() : QString();
}

// Reads the whole journal with an empty filter and returns its last row. A failed read or an empty
// journal gives a default-constructed Row instead.
Journal::Row lastJournalRow()
{
    bool ok = false;
    const QList<Journal::Row> rows = Journal::read({}, &ok);
    return ok && !rows.isEmpty() ? rows.last() : Journal::Row();
}

// An entry named `nom`, with its dates written day/month/year. The effect statements look for the
// name, so "NOUVEAU", "CHANGE" and "IMPORTE" each mark the act that wrote them.
FieldMap draftMap(const QString& nom)
{
    return {{QStringLiteral("nom"), nom},
            {QStringLiteral("prenom"), QStringLiteral("Léa")},
            {QStringLiteral("type_contrat"), QStringLiteral("C.D.I")},
            {QStringLiteral("date_entree"), QStringLiteral("02/03/2024")}};
}

// What each act needs, made by the installation before the account acts;
// the act itself; and a statement whose value the act changes when it is done.
struct Act
{
    // Must match a name in the allowed lists of actsOfEachRole_data, since permission is looked up
    // by this text.
    const char* name;
    // Gets the store and the map returned by targets(), and returns whether the store reported the
    // act as done.
    std::function<bool(RegisterStore*, const QVariantMap&)> run;
    // Its scalar value is expected to differ after the act exactly when the act was permitted.
    const char* effect;
};

// Built once as a function-local static. Its indexes are the `act` column of actsOfEachRole_data,
// so each act added here adds one row per role and one for nobody logged in.
const QList<Act>& acts()
{
    static const QList<Act> list{
        {"créer une fiche",
         [](RegisterStore* db, const QVariantMap&) { return db->persons().insertPersonne(draftMap("NOUVEAU")) > 0; },
         "SELECT count(*) FROM personnes WHERE nom = 'NOUVEAU'"},
        {"modifier une fiche en attente",
         [](RegisterStore* db, const QVariantMap& t) {
             // The register is shared by every row of an engine, so earlier rows may have left
             // 'CHANGE' entries. Only the difference from the count taken just before the act
             // matters.
             return db->persons().updatePersonne(t.value("draft").toInt(), draftMap("CHANGE"));
         },
         "SELECT count(*) FROM personnes WHERE nom = 'CHANGE'"},
        {"modifier une fiche du registre",
         [](RegisterStore* db, const QVariantMap& t) {
             // Same effect statement as the draft case. Each row gets a freshly validated entry
             // from targets(), so a permitted update raises the count by one.
             return db->persons().updatePersonne(t.value("registered").toInt(), draftMap("CHANGE"));
         },
         "SELECT count(*) FROM personnes WHERE nom = 'CHANGE'"},
        {"valider une fiche",
         [](RegisterStore* db, const QVariantMap& t) {
             // Validating the draft adds one to the count of entries with brouillon = 0.
             return db->persons().validatePersonne(t.value("draft").toInt());
         },
         "SELECT count(*) FROM personnes WHERE brouillon = 0"},
        {"supprimer une fiche en attente",
         [](RegisterStore* db, const QVariantMap& t) { return db->persons().deletePersonne(t.value("draft").toInt()); },
         "SELECT count(*) FROM personnes"},
        {"ajouter une école",
         [](RegisterStore* db, const QVariantMap&) {
             // insertEcole returns a positive id on success, so a refusal must return zero or
             // less.
             return db->references().insertEcole({{"nom", "IUT"}}) > 0;
         },
         "SELECT count(*) FROM ecoles"},
        {"supprimer une école",
         [](RegisterStore* db, const QVariantMap& t) { return db->references().deleteEcole(t.value("ecole").toInt()); },
         "SELECT count(*) FROM ecoles"},
        {"joindre un fichier",
         [](RegisterStore* db, const QVariantMap& t) {
             // The draft's id is passed as text, with a kind and a file name.
             return db->attachments().insertAttachement(t.value("draft").toString(), QStringLiteral("contrat"),
                                                        QStringLiteral("contrat.pdf"))
                 > 0;
         },
         "SELECT count(*) FROM attachement"},
        {"créer une société",
         [](RegisterStore* db, const QVariantMap&) {
             // No role but Administrateur lists this act as allowed.
             return db->references().insertSociete({{"nom", "Autre société"}}) > 0;
         },
         "SELECT count(*) FROM societe"},
        {"importer des fiches",
         [](RegisterStore* db, const QVariantMap& t) {
             // A single proposal is applied to the company targets() made the entries in. The file
             // name list names the source being imported.
             ImportPreview::Proposal proposal;
             proposal.person = QStringLiteral("IMPORTE Léa");
             proposal.values = draftMap(QStringLiteral("IMPORTE"));
             QString error;
             // The second list is passed empty.
             return ImportPreview::apply(db, t.value("societe").toInt(), {proposal}, {},
                                         {QStringLiteral("personnel.csv")}, &error);
         },
         "SELECT count(*) FROM personnes WHERE nom = 'IMPORTE'"},
        {"restaurer une sauvegarde",
         [](RegisterStore*, const QVariantMap& t) { return Restore::fromCopy(t.value("copy").toString()).restored; },
         "SELECT count(*) FROM journal WHERE acte = 'Restauration'"},
        {"anonymiser une fiche",
         [](RegisterStore*, const QVariantMap& t) {
             // Anonymises the entry that left on 31/12/2012, as of today, against the test
             // register's "pieces" folder.
             QString error;
             // The error text is filled by anonymise. The test reads the store's lastError
             // instead.
             return Retention::anonymise(t.value("departed").toInt(), QDate::currentDate(),
                                         AttachmentFolder(t.value("attachments").toString()), &error);
         },
         "SELECT count(*) FROM personnes WHERE nom = 'ANONYME'"},
        {"créer un compte",
         [](RegisterStore* db, const QVariantMap&) {
             // The account is written with the administrator flag set to "0".
             return db->accounts().insertAcces(
                        {{"pseudo", "nouveau"}, {"password", "x"}, {"actif", "1"}, {"administrator", "0"}})
                 > 0;
         },
         "SELECT count(*) FROM acces"},
    };
    // Returns the same list on every call, so the indexes stored by the _data function still match
    // when the test reads them.
    return list;
}

} // namespace

// Checks the store's refusals through its own calls. Every test runs once per engine row added by
// initTestCase_data.
class TestRoles : public QObject
{
    Q_OBJECT

private:
    // Gives locations per engine and the path of the attachments folder.
    TestSupport::TestRegisters registers;
    // The store singleton, shared by every test and by the helpers above.
    RegisterStore* db = RegisterStore::getInstance();
    // The company of the register currently open. It is set by init and used by addAccount and
    // targets.
    int m_societe = 0;
    // One register per engine, made with its accounts by the first test of
    // that engine and opened again by the next ones.
    QMap<QString, QString> m_registers;
    // Keeps each engine's company id, so init can restore m_societe when it reopens an existing
    // register.
    QMap<QString, int> m_societes;

    // Logs in as administrator first, since creating an account is an administrator's act. Returns
    // insertAcces' result, which init requires to be positive.
    int addAccount(const QString& pseudo, const QString& role)
    {
        TestSupport::logInAsAdmin();
        return db->accounts().insertAcces({{"pseudo", pseudo},
                                           {"password", motDePasse},
                                           {"actif", "1"},
                                           {"role", role},
                                           {"societe_acces", QString::number(m_societe)}});
    }

    // Made by the administrator: a draft, a registered entry, a school.
    QVariantMap targets()
    {
        // Logs in as administrator and chooses the company, so the targets exist whatever role the
        // test then logs in with. Called once per row, so the shared register grows with each row.
        TestSupport::logInAsAdmin();
        db->session().setCompanyId(m_societe);
        const int draft = db->persons().insertPersonne(draftMap(QStringLiteral("BROUILLON")));
        const int registered = db->persons().insertPersonne(draftMap(QStringLiteral("INSCRIT")));
        // The second entry is validated so it becomes a registered entry.
        db->persons().validatePersonne(registered);
        // An entry that entered in 2008 and left at the end of 2012, validated like the other, is
        // the target of anonymisation.
        FieldMap departure = draftMap(QStringLiteral("PARTI"));
        departure.insert(QStringLiteral("date_entree"), QStringLiteral("02/03/2008"));
        departure.insert(QStringLiteral("date_sortie"), QStringLiteral("31/12/2012"));
        const int departed = db->persons().insertPersonne(departure);
        db->persons().validatePersonne(departed);
        // The saved copy of the open file is what the restore act restores.
        return {{"draft", draft},
                {"registered", registered},
                {"ecole", db->references().insertEcole({{"nom", "Lycée"}})},
                {"societe", m_societe},
                {"copy", db->saveCopyOfOpenFile()},
                {"departed", departed},
                {"attachments", registers.filePath(QStringLiteral("pieces"))}};
    }

private slots:
    // Adds the `engine` global column that init reads with QFETCH_GLOBAL.
    void initTestCase_data() { TestSupport::addEngineRows(); }

    // Logs out first, so no session from the previous test carries over.
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        db->session().logOut();
        // Later tests of an engine reuse its register. It is reopened only when another engine's
        // register is the one open.
        if (m_registers.contains(engine)) {
            m_societe = m_societes.value(engine);
            if (db->registerLocation() != m_registers.value(engine))
                QVERIFY2(db->openDataFile(m_registers.value(engine)), qPrintable(db->lastError()));
            return;
        }
        registers.setEngine(engine);
        // The first test of an engine creates its register and company "Boulangerie". It then
        // creates four accounts whose pseudo is the role in lower case, for example "saisie" for
        // Saisie, the pseudo actsOfEachRole logs in with.
        const QString location = registers.newLocation();
        QVERIFY(TestSupport::createAndOpenRegister(location));
        m_registers.insert(engine, db->registerLocation());
        m_societe = db->references().insertSociete({{"nom", "Boulangerie"}});
        m_societes.insert(engine, m_societe);
        for (const char* role : {"Administrateur", "Validation", "Saisie", "Lecture"})
            QVERIFY(addAccount(QString::fromUtf8(role).toLower(), QString::fromUtf8(role)) > 0);
    }

    // Leaves no session for the next test's init or targets.
    void cleanup() { db->session().logOut(); }

    // Builds one row per pair of role and act: five roles, counting nobody, times 13 acts.
    void actsOfEachRole_data()
    {
        // What each role may do, from the accounts dialog's description.
        const QMap<QString, QStringList> allowed{
            {"Validation",
             {"créer une fiche", "modifier une fiche en attente", "modifier une fiche du registre", "valider une fiche",
              "supprimer une fiche en attente", "ajouter une école", "supprimer une école", "joindre un fichier",
              "importer des fiches"}},
            {"Saisie",
             {"créer une fiche", "modifier une fiche en attente", "modifier une fiche du registre", "ajouter une école",
              "joindre un fichier"}},
            {"Lecture", {}},
        };
        // `act` is an index into acts(), since the Act struct itself is not a test data type.
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("act");
        QTest::addColumn<bool>("permitted");
        // "" : nobody logged in, who may do nothing.
        for (const char* role : {"Administrateur", "Validation", "Saisie", "Lecture", ""}) {
            for (int i = 0; i < acts().size(); ++i) {
                // Administrateur may do every act. Other roles look their role up in `allowed`, so
                // "Lecture" and "" find an empty list and get false. For example "Saisie" with
                // "valider une fiche" gives false.
                const bool permitted = qstrcmp(role, "Administrateur") == 0
                    || allowed.value(QString::fromUtf8(role)).contains(QString::fromUtf8(acts().at(i).name));
                // Rows are named like "Saisie: valider une fiche", with "sans compte" for the
                // empty role.
                QTest::addRow("%s: %s", *role ? role : "sans compte", acts().at(i).name)
                    << QString::fromUtf8(role) << i << permitted;
            }
        }
    }

    // Runs one act under one role and checks the outcome, the effect and the journal together.
    void actsOfEachRole()
    {
        QFETCH(QString, role);
        QFETCH(int, act);
        QFETCH(bool, permitted);
        // The targets are made, as administrator, before the before-values are read. Their own
        // inserts then do not count as the act's effect.
        const QVariantMap made = targets();
        const QString effect = QLatin1String(acts().at(act).effect);
        const QString before = scalar(effect);
        const qint64 journalBefore = lastJournalRow().id;

        // With nobody logged in, the store is expected to report Lecture.
        Roles::Role expected = Roles::Role::Lecture;
        if (role.isEmpty()) {
            db->session().logOut();
        } else {
            // fromName fills `expected` and fails on a name it does not know.
            QVERIFY(Roles::fromName(role, &expected));
            // login returns a non-empty result on success.
            QVERIFY(!db->accounts().login(role.toLower(), motDePasse).isEmpty());
        }
        QCOMPARE(db->accounts().currentRole(), expected);
        // Runs the act under the role just set.
        const bool done = acts().at(act).run(db, made);
        // A server's register is restored by its administrator, never by
        // the program, whatever the role.
        if (registers.onServer() && qstrcmp(acts().at(act).name, "restaurer une sauvegarde") == 0) {
            QVERIFY(!done);
            QVERIFY2(db->lastError().contains(QStringLiteral("serveur PostgreSQL")), qPrintable(db->lastError()));
            QCOMPARE(scalar(effect), before);
            return;
        }
        // The act's return value and its visible effect must both follow the permission table.
        QCOMPARE(done, permitted);
        QCOMPARE(scalar(effect) != before, permitted);
        const Journal::Row last = lastJournalRow();
        if (permitted) {
            // A permitted act must not leave a refusal as the newest journal row.
            QVERIFY(last.acte != QLatin1String("Refus"));
            return;
        }
        // Refused with its reason, recorded under the account that tried.
        const QString reason = role.isEmpty() ? QStringLiteral("Aucun compte n'est connecté : ")
                                              : QStringLiteral("Votre rôle « %1 » ne permet pas ").arg(role);
        QVERIFY2(db->lastError().startsWith(reason), qPrintable(db->lastError()));
        // A refusal must add a journal row after the one read before the act.
        QVERIFY(last.id > journalBefore);
        QCOMPARE(last.acte, QStringLiteral("Refus"));
        // The row names the pseudo that tried, or "(tst_roles)" when nobody was logged in.
        QCOMPARE(last.compte, role.isEmpty() ? QStringLiteral("(tst_roles)") : role.toLower());
        // The journal detail is the exact error text the store reported.
        QCOMPARE(last.detail, db->lastError());
    }

    // The reason reads as French: "de" before a consonant, "d'" before a vowel.
    void refusalWording_data()
    {
        // The act is carried as an int cast from Roles::Act and cast back in refusalWording.
        QTest::addColumn<int>("act");
        QTest::addColumn<QString>("reason");
        QTest::newRow("valider") << int(Roles::Act::Validate)
                                 << QStringLiteral("Votre rôle « Saisie » ne permet pas de valider une fiche.");
        QTest::newRow("importer") << int(Roles::Act::Import)
                                  << QStringLiteral("Votre rôle « Saisie » ne permet pas d'importer des fiches.");
        QTest::newRow("ajouter") << int(Roles::Act::EditAttachments)
                                 << QStringLiteral("Votre rôle « Saisie » ne permet pas d'ajouter ou retirer une"
                                                   " pièce jointe.");
        QTest::newRow("anonymiser") << int(Roles::Act::Anonymise)
                                    << QStringLiteral("Votre rôle « Saisie » ne permet pas d'anonymiser des fiches.");
    }

    void refusalWording()
    {
        QFETCH(int, act);
        QFETCH(QString, reason);
        // refusal is called with a role and an act only, with no store or session.
        QCOMPARE(Roles::refusal(Roles::Role::Saisie, Roles::Act(act)), reason);
    }

    // Accounts written by an older program have no role row: they keep the
    // rights they had, an administrator's or a validating user's.
    void accountsWithoutRoleKeepTheirRights()
    {
        // Two accounts written directly by SQL with no roles row: 'ancien' without and
        // 'ancienadmin' with the administrator flag. Each is given the password 'clair' that the
        // logins below use.
        QVERIFY(QSqlQuery().exec(QStringLiteral("INSERT INTO acces (pseudo, password, actif, administrator,"
                                                " societe_acces) VALUES ('ancien', 'clair', 1, 0, '1'),"
                                                " ('ancienadmin', 'clair', 1, 1, '')")));
        // Provides a draft to validate. It also logs in as administrator, which the login below
        // replaces.
        const QVariantMap made = targets();
        QVERIFY(!db->accounts().login(QStringLiteral("ancien"), QStringLiteral("clair")).isEmpty());
        // With no role row and the flag at 0, the role comes out as Validation.
        QCOMPARE(db->accounts().currentRole(), Roles::Role::Validation);
        QVERIFY(db->persons().validatePersonne(made.value("draft").toInt()));
        // insertSociete returns -1 when the role refuses it.
        QCOMPARE(db->references().insertSociete({{"nom", "Refusée"}}), -1);

        QVERIFY(!db->accounts().login(QStringLiteral("ancienadmin"), QStringLiteral("clair")).isEmpty());
        QCOMPARE(db->accounts().currentRole(), Roles::Role::Administrateur);
        QVERIFY(db->references().insertSociete({{"nom", "Acceptée"}}) > 0);
        // The accounts dialog shows the role they have.
        QStringList shown;
        // Only the two accounts written above are kept, in the order getAccesList returns them.
        for (const FieldMap& account : db->accounts().getAccesList(-1)) {
            if (account.value("pseudo").startsWith(QLatin1String("ancien")))
                shown << account.value("pseudo") + QLatin1Char(':') + account.value("role");
        }
        QCOMPARE(shown, QStringList({"ancien:Validation", "ancienadmin:Administrateur"}));
    }

    // "admin" stays an administrator whatever a row says, and cannot be
    // demoted, deactivated or deleted.
    void adminStaysAdministrator()
    {
        // The administrator's id, read directly from the table.
        const int adminId = scalar(QStringLiteral("SELECT id FROM acces WHERE pseudo = 'admin'")).toInt();
        QSqlQuery demote;
        // Writes 'Lecture' into roles for admin with an upsert keyed on acces_id, bypassing the
        // store's checks.
        QVERIFY(demote.prepare(SqlDialect::upsert(QStringLiteral("roles"),
                                                  {QStringLiteral("acces_id"), QStringLiteral("role")},
                                                  {QStringLiteral("acces_id")})));
        demote.addBindValue(adminId);
        demote.addBindValue(QStringLiteral("Lecture"));
        QVERIFY(demote.exec());
        // Logging in still gives Administrateur, whatever that row now says.
        QVERIFY(!db->accounts().login(QStringLiteral("admin"), TestSupport::testAdminPassword()).isEmpty());
        QCOMPARE(db->accounts().currentRole(), Roles::Role::Administrateur);

        const FieldMap demoted{{"pseudo", "admin"}, {"password", ""}, {"actif", "1"}, {"role", "Lecture"}};
        // Demoting through the store is refused with a message saying « admin » stays.
        QVERIFY(!db->accounts().updateAcces(adminId, demoted));
        QVERIFY2(db->lastError().contains(QStringLiteral("« admin » reste")), qPrintable(db->lastError()));
        // Deactivating is refused as well, even with the administrator flag kept at 1.
        QVERIFY(!db->accounts().updateAcces(
            adminId, {{"pseudo", "admin"}, {"password", ""}, {"actif", "0"}, {"administrator", "1"}}));
        QVERIFY(!db->accounts().deleteAcces(adminId));
        // actif and administrator are cast to text and joined. "11" means both are still 1 on
        // either engine.
        QCOMPARE(scalar(QStringLiteral(
                     "SELECT CAST(actif AS text) || CAST(administrator AS text) FROM acces WHERE pseudo = 'admin'")),
                 QStringLiteral("11"));
        // Its password still changes.
        QVERIFY(db->accounts().updateAcces(
            adminId,
            {{"pseudo", "admin"}, {"password", "nouveau-mot-de-passe"}, {"actif", "1"}, {"administrator", "1"}}));
        QVERIFY(!db->accounts().login(QStringLiteral("admin"), QStringLiteral("nouveau-mot-de-passe")).isEmpty());
        // Puts back the password the earlier login used, since later tests of this engine reuse
        // this register.
        QVERIFY(db->accounts().updateAcces(adminId,
                                           {{"pseudo", "admin"},
                                            {"password", TestSupport::testAdminPassword()},
                                            {"actif", "1"},
                                            {"administrator", "1"}}));
    }

    // The role and the administrator flag go together; a caller that knows
    // only the flag keeps the role it does not change. Each change of a right
    // is in the journal.
    void roleAndFlagGoTogether()
    {
        // addAccount leaves the administrator logged in, so the changes below are that account's
        // acts.
        const int id = addAccount(QStringLiteral("marie"), QStringLiteral("Saisie"));
        QCOMPARE(db->accounts().getAcces(id).value("administrator"), QStringLiteral("0"));
        QCOMPARE(db->accounts().getAcces(id).value("role"), QStringLiteral("Saisie"));

        // The map carries the flag but no role. A flag of 0 keeps the role Saisie.
        QVERIFY(db->accounts().updateAcces(
            id,
            {{"pseudo", "marie"}, {"password", ""}, {"actif", "1"}, {"administrator", "0"}, {"societe_acces", "1"}}));
        QCOMPARE(db->accounts().getAcces(id).value("role"), QStringLiteral("Saisie"));
        // Setting the flag to 1 makes the role Administrateur.
        QVERIFY(db->accounts().updateAcces(
            id, {{"pseudo", "marie"}, {"password", ""}, {"actif", "1"}, {"administrator", "1"}}));
        QCOMPARE(db->accounts().getAcces(id).value("role"), QStringLiteral("Administrateur"));
        Journal::Filter filter;
        // Reads only the rows of the account making the changes. The last two are expected to be
        // the role change, then the company list change.
        filter.compte = Journal::currentAccount();
        bool ok = false;
        const QList<Journal::Row> rows = Journal::read(filter, &ok);
        QVERIFY(ok && rows.size() >= 2);
        const Journal::Row role = rows.at(rows.size() - 2);
        QCOMPARE(role.acte, QStringLiteral("Compte modifié"));
        QCOMPARE(role.detail, QStringLiteral("« marie »"));
        QCOMPARE(QStringList({role.champ, role.avant, role.apres}), QStringList({"role", "Saisie", "Administrateur"}));
        // An administrator opens every company: the list goes.
        QCOMPARE(QStringList({rows.last().champ, rows.last().avant, rows.last().apres}),
                 QStringList({"societe_acces", "1", ""}));

        // Choosing a role other than Administrateur puts the flag back to "0".
        QVERIFY(db->accounts().updateAcces(
            id, {{"pseudo", "marie"}, {"password", ""}, {"actif", "1"}, {"role", "Lecture"}, {"societe_acces", "1"}}));
        QCOMPARE(db->accounts().getAcces(id).value("administrator"), QStringLiteral("0"));
        // A role name the store does not know is refused, and the stored role stays Lecture.
        QVERIFY(
            !db->accounts().updateAcces(id, {{"pseudo", "marie"}, {"password", ""}, {"actif", "1"}, {"role", "Chef"}}));
        QCOMPARE(db->accounts().getAcces(id).value("role"), QStringLiteral("Lecture"));

        // A role written by a later program, unknown here, gives no right.
        QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE roles SET role = 'Superviseur' WHERE acces_id = %1").arg(id)));
        QVERIFY(!db->accounts().login(QStringLiteral("marie"), motDePasse).isEmpty());
        QCOMPARE(db->accounts().currentRole(), Roles::Role::Lecture);
        // insertPersonne returns 0 on refusal here, where insertSociete returned -1.
        QCOMPARE(db->persons().insertPersonne(draftMap(QStringLiteral("REFUS"))), 0);
    }
};

// Runs the tests without a GUI application, since no window is involved.
QTEST_GUILESS_MAIN(TestRoles)
#include "tst_roles.moc"
