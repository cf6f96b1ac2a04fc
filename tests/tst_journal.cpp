// The journal of acts: one row per act with the account, the time (UTC and
// local) and the machine, written by the store in the act's own transaction,
// read back with filters and by `ledgora-admin journal`; on both engines (a
// data file, a PostgreSQL server).

#include "journal.h"
#include "registerstore.h"
#include "seal.h"
#include "sealcheck.h"
#include "testsupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QtTest>

namespace {

// Reads the whole journal or only the part that a filter selects. An unreadable journal stops the
// whole run with qFatal, so the tests never compare against an empty list that only stands for a
// failure.
QList<Journal::Row> readJournal(const Journal::Filter& filter = {})
{
    bool ok = false;
    const QList<Journal::Row> rows = Journal::read(filter, &ok);
    if (!ok)
        qFatal("journal unreadable");
    return rows;
}

// Act, company, person, field, former and new values, detail: what a row says.
QStringList summary(const Journal::Row& row)
{
    // Leaves out the times, the account and the machine, which differ between runs and are checked
    // separately. The ids become text so that one QStringList can be compared with an expected
    // row; the expected rows use "0" for acts that concern no company or no person.
    return {row.acte,  QString::number(row.societeId), QString::number(row.personneId), row.champ, row.avant, row.apres,
            row.detail};
}

QDateTime stored(const QString& text, Qt::TimeSpec spec)
{
    // Journal times are stored as text in this pattern. If the stored text does not fit it,
    // fromString returns an invalid date, which the validity check in actsAreJournaled catches.
    QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // setTimeSpec keeps the clock fields and changes only how they are read, so the same
    // "10:00:00" stands for 10:00 UTC or for 10:00 local time.
    when.setTimeSpec(spec);
    return when;
}

FieldMap person(const QString& nom, const QString& poste)
{
    // The first name, contract type and entry date are fixed, so two calls differ only in surname
    // and post. These are the fields whose changes the update acts are expected to record.
    return {{QStringLiteral("nom"), nom},
            {QStringLiteral("prenom"), QStringLiteral("Jeanne")},
            {QStringLiteral("poste"), poste},
            {QStringLiteral("type_contrat"), QStringLiteral("C.D.I")},
            {QStringLiteral("date_entree"), QStringLiteral("01/09/2023")}};
}

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters registers;
    // The store is one shared instance. What it writes to depends on the engine chosen in init()
    // for the current data row.
    RegisterStore* db = RegisterStore::getInstance();

private slots:
    // Each test runs once for each row added here, one row per engine.
    void initTestCase_data() { TestSupport::addEngineRows(); }
    void init() { registers.useEngineOfRow(); }
    // Ending the session after each test means the next test does not start under an account left
    // logged in.
    void cleanup() { db->session().logOut(); }

    // Every act of the store leaves its row, in order, under the account
    // logged in and the machine's name.
    void actsAreJournaled()
    {
        QVERIFY(registers.openNew());
        const int societe = db->references().insertSociete({{"nom", "Boulangerie"}});
        db->session().setCompanyId(societe);
        db->session().setCompanyName(QStringLiteral("Boulangerie"));
        // The rows written while the register and the company are created have ids up to this one.
        // Only later rows are compared, so the expected list starts with the login.
        const qint64 start = readJournal().last().id;

        QVERIFY(!db->accounts().login(QStringLiteral("admin"), TestSupport::testAdminPassword()).isEmpty());
        // The session row, not the login call, writes "Connexion" with the company name as detail.
        // In filters(), the login on its own adds no row.
        QVERIFY(db->accounts().insertSession(QStringLiteral("admin"), QStringLiteral("Boulangerie")));
        const int draft = db->persons().insertPersonne(person(QStringLiteral("MARTIN"), QStringLiteral("Vendeuse")));
        QVERIFY(db->persons().updatePersonne(draft, person(QStringLiteral("MARTINE"), QStringLiteral("Vendeuse"))));
        const int other = db->persons().insertPersonne(person(QStringLiteral("PETIT"), QString()));
        QVERIFY(db->persons().deletePersonne(other));
        QVERIFY(db->persons().validatePersonne(draft));
        FieldMap changed = person(QStringLiteral("MARTINE"), QStringLiteral("Boulangère"));
        changed.insert(QStringLiteral("commentaire"), QStringLiteral("promue"));
        QVERIFY(db->persons().updatePersonne(draft, changed));
        const int account = db->accounts().insertAcces({{"pseudo", "paul"},
                                                        {"password", "x"},
                                                        {"actif", "1"},
                                                        {"role", "Saisie"},
                                                        {"societe_acces", QString::number(societe)}});
        QVERIFY(db->accounts().updateAcces(account,
                                           {{"pseudo", "paul"},
                                            {"password", "y"},
                                            {"actif", "0"},
                                            {"role", "Saisie"},
                                            {"societe_acces", QString::number(societe)}}));
        QVERIFY(db->accounts().deleteAcces(account));
        QVERIFY(db->accounts().deleteSession());

        // Ids rise with each act, so the rows after start, taken in read order, are the acts of
        // this test in the order they were done.
        QList<Journal::Row> rows;
        for (const Journal::Row& row : readJournal()) {
            if (row.id > start)
                rows << row;
        }
        const QString s = QString::number(societe);
        const QString d = QString::number(draft);
        const QString o = QString::number(other);
        // A draft's update gives one row without a field. An update of a registered entry gives
        // one row per changed field, here the post and then the comment, with the former and new
        // values. A password change is recorded without its values.
        const QList<QStringList> expected{
            {"Connexion", s, "0", "", "", "", "Boulangerie"},
            {"Fiche en attente créée", s, d, "", "", "", "MARTIN Jeanne"},
            {"Fiche en attente modifiée", s, d, "", "", "", "MARTINE Jeanne"},
            {"Fiche en attente créée", s, o, "", "", "", "PETIT Jeanne"},
            {"Fiche en attente supprimée", s, o, "", "", "", "PETIT Jeanne"},
            {"Validation", s, d, "", "", "", "numéro d'ordre 1"},
            {"Fiche du registre modifiée", s, d, "poste", "Vendeuse", "Boulangère", "MARTINE Jeanne"},
            {"Fiche du registre modifiée", s, d, "commentaire", "", "promue", "MARTINE Jeanne"},
            {"Compte créé", "0", "0", "", "", "", QStringLiteral("« paul », rôle Saisie, actif, sociétés : ") + s},
            {"Compte modifié", "0", "0", "actif", "1", "0", "« paul »"},
            {"Compte modifié", "0", "0", "", "", "", "« paul » : mot de passe changé"},
            {"Compte supprimé", "0", "0", "", "", "",
             QStringLiteral("« paul », rôle Saisie, inactif, sociétés : ") + s},
            {"Déconnexion", s, "0", "", "", "", "Boulangerie"},
        };
        // The sizes are compared first, so that a missing or extra row fails on the count before
        // any row-by-row comparison.
        QCOMPARE(rows.size(), expected.size());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(summary(rows.at(i)), expected.at(i));
            QCOMPARE(rows.at(i).compte, QStringLiteral("admin"));
            QCOMPARE(rows.at(i).poste, QSysInfo::machineHostName());
            // One moment, told in UTC and in the machine's time.
            const QDateTime utc = stored(rows.at(i).dateUtc, Qt::UTC);
            const QDateTime local = stored(rows.at(i).dateLocale, Qt::LocalTime);
            QVERIFY(utc.isValid() && local.isValid());
            // Both texts describe one moment, so once each is read in its own time zone they must
            // give the same instant. For example, "09:00:00" UTC and "10:00:00" local on a machine
            // one hour ahead differ by 0 seconds. One second is allowed in case the two texts were
            // formatted across a second boundary.
            QVERIFY2(qAbs(utc.secsTo(local)) <= 1, qPrintable(rows.at(i).dateUtc + " / " + rows.at(i).dateLocale));
        }
        // The register's creation is the act of its first administrator.
        QCOMPARE(readJournal().first().acte, QStringLiteral("Registre créé"));
        QCOMPARE(readJournal().first().compte, QStringLiteral("admin"));

        // The journal is sealed with the acts.
        const SealCheck::Report report = SealCheck::verify(QSqlDatabase::database(), Seal::key());
        QVERIFY2(report.intact(), qPrintable(report.firstProblem()));
    }

    // A later act never changes the rows before it.
    void rowsStayAsWritten()
    {
        QVERIFY(registers.openNew());
        db->session().setCompanyId(db->references().insertSociete({{"nom", "Atelier"}}));
        const int id = db->persons().insertPersonne(person(QStringLiteral("DURAND"), QStringLiteral("Soudeur")));
        QVERIFY(db->persons().validatePersonne(id));
        QList<QStringList> before;
        for (const Journal::Row& row : readJournal())
            before << summary(row) + QStringList{row.dateUtc, row.dateLocale, row.compte, row.poste};
        QVERIFY(db->persons().updatePersonne(id, person(QStringLiteral("DURAND"), QStringLiteral("Chef soudeur"))));
        QVERIFY(db->references().deleteSociete(db->references().insertSociete({{"nom", "Éphémère"}})));
        QList<QStringList> after;
        for (const Journal::Row& row : readJournal())
            after << summary(row) + QStringList{row.dateUtc, row.dateLocale, row.compte, row.poste};
        // The earlier rows must come back unchanged. Exactly three rows must follow them: the post
        // change of the registered entry, the new company's creation and its deletion.
        QCOMPARE(after.mid(0, before.size()), before);
        QCOMPARE(after.size(), before.size() + 3);
    }

    // Filters by person, account and dates, as the journal window offers them.
    void filters_data()
    {
        QTest::addColumn<QString>("personne");
        QTest::addColumn<QString>("compte");
        // Values are in days from today, so -1 means yesterday.
        QTest::addColumn<int>("fromDays"); // from today; 100 means no limit
        QTest::addColumn<int>("toDays");
        QTest::addColumn<QStringList>("actes");
        // The rows expected with no filter, in order: the company's creation, the two drafts typed
        // by paul, the admin's session and the validation.
        const QStringList all{"Société créée", "Fiche en attente créée", "Fiche en attente créée", "Connexion",
                              "Validation"};
        QTest::newRow("everything") << ""
                                    << "" << 100 << 100 << all;
        // "lefè" must match the surname "LEFÈVRE" whatever the case, including the accented
        // letter.
        QTest::newRow("a person by part of the surname")
            << "lefè"
            << "" << 100 << 100 << QStringList{"Fiche en attente créée", "Validation"};
        // Part of the first name after the surname narrows the match to the one draft that fits
        // both.
        QTest::newRow("a person by first name and surname")
            << "bonnet jea"
            << "" << 100 << 100 << QStringList{"Fiche en attente créée"};
        // If "%" were used as a SQL LIKE wildcard it would match every person. The empty result
        // shows that it is matched as a plain character.
        QTest::newRow("wildcards are letters") << "%"
                                               << "" << 100 << 100 << QStringList();
        // The drafts typed under paul are left out; the company's creation, the session and the
        // validation are counted under admin.
        QTest::newRow("an account") << ""
                                    << "admin" << 100 << 100 << QStringList{"Société créée", "Connexion", "Validation"};
        QTest::newRow("from today") << ""
                                    << "" << 0 << 100 << all;
        // Every act happens today, so an end date of yesterday leaves nothing, and so does a start
        // date of tomorrow.
        QTest::newRow("until yesterday") << ""
                                         << "" << 100 << -1 << QStringList();
        QTest::newRow("from tomorrow") << ""
                                       << "" << 1 << 100 << QStringList();
    }

    void filters()
    {
        QFETCH(QString, personne);
        QFETCH(QString, compte);
        QFETCH(int, fromDays);
        QFETCH(int, toDays);
        QFETCH(QStringList, actes);
        QVERIFY(registers.openNew());
        // The drafts are typed by another account than the one filtered on.
        QVERIFY(db->accounts().insertAcces({{"pseudo", "paul"},
                                            {"password", "mot de passe de paul"},
                                            {"actif", "1"},
                                            {"role", "Saisie"},
                                            {"societe_acces", ""}})
                > 0);
        // The starting id is taken after paul's account is created, so that account's creation row
        // is not among the rows compared.
        const qint64 start = readJournal().last().id;
        db->session().setCompanyId(db->references().insertSociete({{"nom", "Atelier"}}));
        QVERIFY(!db->accounts().login(QStringLiteral("paul"), QStringLiteral("mot de passe de paul")).isEmpty());
        db->persons().insertPersonne(person(QStringLiteral("BONNET"), QString()));
        const int lefevre = db->persons().insertPersonne(person(QStringLiteral("LEFÈVRE"), QString()));
        QVERIFY(!db->accounts().login(QStringLiteral("admin"), TestSupport::testAdminPassword()).isEmpty());
        QVERIFY(db->accounts().insertSession(QStringLiteral("admin"), QStringLiteral("Atelier")));
        QVERIFY(db->persons().validatePersonne(lefevre));

        Journal::Filter filter;
        filter.personne = personne;
        filter.compte = compte;
        const QDate today = QDate::currentDate();
        // The value 100 leaves that end of the date range unset.
        if (fromDays != 100)
            filter.from = today.addDays(fromDays);
        if (toDays != 100)
            filter.to = today.addDays(toDays);
        QStringList shown;
        for (const Journal::Row& row : readJournal(filter)) {
            if (row.id > start)
                shown << row.acte;
        }
        QCOMPARE(shown, actes);
        // Ends the admin session opened for the validation; cleanup() logs out as well.
        db->accounts().deleteSession();
    }

    // `ledgora-admin journal` prints the rows, from a date when asked; an
    // export by the tool is an act of the journal.
    void commandLine()
    {
        // The admin tool runs as a separate program with its own settings file in the test's
        // register folder.
        const QString ini = registers.folder() + QStringLiteral("/ledgora.ini");
        const QString file = registers.newLocation();
        // "demo" builds a register of 20 entries as admin. The last argument is fed to the
        // program's standard input, and success is exit code 0.
        QCOMPARE(
            TestSupport::runAdmin(ini, {"demo", file, "--entries", "20", "--account", "admin"}, "Mot de passe admin\n")
                .code,
            0);
        const QString html = registers.filePath(QStringLiteral("registre.html"));
        // An export by the tool must leave its own journal row naming the register, the year and
        // the output path, as the last-line check below shows.
        QCOMPARE(
            TestSupport::runAdmin(
                ini, {"export", file, "--company", "1", "--register", "employees", "--year", "2099", "--html", html})
                .code,
            0);

        const TestSupport::ProgramResult all = TestSupport::runAdmin(ini, {"journal", file});
        QCOMPARE(all.code, 0);
        const QStringList lines = all.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // At least five lines are needed: the register's creation, the acts of the demo and the
        // export.
        QVERIFY2(lines.size() >= 5, qPrintable(all.out));
        // Each line gives its columns separated by " | ": first the time, then the account, the
        // machine, the act and the detail.
        QVERIFY(lines.first().contains(
            QStringLiteral(" | admin | %1 | Registre créé | ").arg(QSysInfo::machineHostName())));
        QVERIFY2(lines.last().contains(QStringLiteral("| Registre exporté | registre des salariés, entrées de 2099, ")
                                       + html),
                 qPrintable(lines.last()));

        const TestSupport::ProgramResult since = TestSupport::runAdmin(ini, {"journal", file, "--since", "2000-01-01"});
        // A start date far in the past must print exactly the full journal. A date far in the
        // future prints nothing and still exits with 0.
        QCOMPARE(since.out, all.out);
        const TestSupport::ProgramResult later = TestSupport::runAdmin(ini, {"journal", file, "--since", "2999-01-01"});
        QCOMPARE(later.code, 0);
        QVERIFY(later.out.isEmpty());
        // A date not written year-month-day is refused with exit code 1, and the error names the
        // expected form.
        const TestSupport::ProgramResult wrong = TestSupport::runAdmin(ini, {"journal", file, "--since", "01/01/2000"});
        QCOMPARE(wrong.code, 1);
        QVERIFY(wrong.err.contains(QStringLiteral("AAAA-MM-JJ")));
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
