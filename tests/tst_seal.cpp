// The seal of a register, as an administrator checks it: `ledgora-admin
// verify` on registers changed with the stock sqlcipher shell, as anyone
// holding the installation file could change them, or on a server by its
// superuser.

#include "auditsql.h"
#include "registerstore.h"
#include "seal.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TestSupport::ProgramResult;

// A statement written for the file, as the server reads it.
QString forEngine(const QString& location, QString sql)
{
    // File registers run the statement unchanged. For a server, zeroblob(32), which PostgreSQL
    // lacks, becomes 32 zero bytes written with decode. No other text is rewritten.
    if (!RegisterStore::isServerLocation(location))
        return sql;
    return sql.replace(QStringLiteral("zeroblob(32)"), QStringLiteral("decode(repeat('00', 32), 'hex')"));
}

// The fingerprint printed in a register's footer ("Sceau 0123456789abcdef du …").
QString footerFingerprint(const QString& html)
{
    // Captures the 16 hex digits between "Sceau " and " du ", or an empty string when the footer
    // is absent. Callers check that the size is 16.
    return QRegularExpression(QStringLiteral("Sceau ([0-9a-f]{16}) du ")).match(html).captured(1);
}

// What anyone holding the installation file can do with the published format
// of the seal: change a field of an entry, then compute again its link and
// every link after it, and the head, with the key derived from the
// installation key. False when the file could not be rewritten.
bool changeAndRecomputeSeal(const QString& file, qint64 entryId, const QString& field, const QString& value)
{
    // A named connection, so the store's default connection stays in place. It is removed only
    // after the inner block has closed the database and destroyed the query, as removeDatabase
    // requires.
    const QString name = QStringLiteral("holder");
    bool done = false;
    {
        // Opens the register file with the SQLITECIPHER driver and the test installation's
        // data-file key.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), name);
        raw.setDatabaseName(file);
        raw.setPassword(TestSupport::testDataFileKey());
        // The seal key derived from the installation key. It feeds digest, origin, chainValue and
        // headCheck below.
        const QByteArray key = Seal::deriveKey(TestSupport::testDataFileKey());
        QSqlQuery query(raw);
        // Prepares, binds the values in order and executes on one shared query, so query.next()
        // reads the latest statement's result.
        const auto one = [&](const QString& sql, const QVariantList& values = {}) {
            query.prepare(sql);
            for (const QVariant& v : values)
                query.addBindValue(v);
            return query.exec();
        };
        // The field change and the rewritten seal are done in one transaction. Any failure skips
        // COMMIT, so nothing is committed before the connection closes.
        if (raw.open() && one(QStringLiteral("BEGIN"))
            && one(QStringLiteral("UPDATE personnes SET %1 = ? WHERE id = ?").arg(field), {value, entryId})
            && one(QStringLiteral("SELECT %1 FROM personnes WHERE id = ?").arg(Seal::entryFields().join(',')),
                   {entryId})
            && query.next()) {
            // Reads the entry's fields in Seal::entryFields order, as text, and digests them as a
            // Fiche element.
            QStringList values;
            for (int i = 0; i < Seal::entryFields().size(); ++i)
                values << AuditSql::text(query.value(i));
            const QByteArray digest = Seal::digest(key, Seal::Nature::Fiche, values);
            // `from` is the entry's newest link. With no link it stays 0, so nothing is rewritten
            // and the function returns false.
            qint64 from = 0;
            QByteArray previous = Seal::origin(key);
            if (one(QStringLiteral("SELECT max(id) FROM sceau WHERE nature = 'fiche' AND element_id = ?"), {entryId})
                && query.next())
                from = query.value(0).toLongLong();
            // The previous value is the link just before, taken as id `from - 1`. For example,
            // link 7 chains from the stored maillon of link 6. At link 1 it chains from the key's
            // origin.
            if (from > 1 && one(QStringLiteral("SELECT maillon FROM sceau WHERE id = ?"), {from - 1}) && query.next())
                previous = query.value(0).toByteArray();
            QList<QVariantList> links;
            // Recomputes every link from `from` to the end, in id order. Only the entry's own link
            // takes the new digest. Later links keep their empreinte but get new maillons, because
            // each chains from the one before.
            if (from > 0
                && one(QStringLiteral("SELECT id, nature, element_id, evenement, borne, empreinte, date_utc FROM sceau"
                                      " WHERE id >= ? ORDER BY id"),
                       {from})) {
                while (query.next()) {
                    const qint64 position = query.value(0).toLongLong();
                    const QByteArray contents = position == from ? digest : query.value(5).toByteArray();
                    previous = Seal::chainValue(key, previous, position, query.value(1).toString(),
                                                query.value(2).toLongLong(), query.value(3).toString(),
                                                query.value(4).toLongLong(), contents, query.value(6).toString());
                    // The three values are in the order of the UPDATE placeholders: empreinte,
                    // maillon, id.
                    links.append({contents, previous, position});
                }
            }
            // True only when there were links and each of their updates succeeded.
            done = !links.isEmpty();
            for (const QVariantList& link : qAsConst(links))
                done = done && one(QStringLiteral("UPDATE sceau SET empreinte = ?, maillon = ? WHERE id = ?"), link);
            // The head must name the last rewritten position. Its WHERE clause also requires row 1
            // to already hold that position.
            const qint64 last = links.isEmpty() ? 0 : links.last().at(2).toLongLong();
            // The head gets the final maillon and its check value, then the transaction is
            // committed.
            done = done
                && one(QStringLiteral("UPDATE sceau_tete SET maillon = ?, controle = ? WHERE id = 1 AND position = ?"),
                       {previous, Seal::headCheck(key, last, previous), last})
                && one(QStringLiteral("COMMIT"));
        }
        raw.close();
    }
    // After this, another call can add a connection under the same name.
    QSqlDatabase::removeDatabase(name);
    return done;
}

} // namespace

// Runs the administration program against copies of a demonstration register, per engine, and
// checks its exit codes and messages.
class TestSeal : public QObject
{
    Q_OBJECT

private:
    // Gives server or file locations per engine, copies of registers, and reads or changes them
    // outside the store.
    TestSupport::TestRegisters m_registers;
    // Holds the test installation, its ini, the file demonstration register and the exported HTML.
    QTemporaryDir m_dir;
    // The ini path every admin() run is given.
    QString m_ini;
    // A demonstration register per engine, never changed: each test works on a copy.
    QMap<QString, QString> m_demos;
    // Set in initTestCase, after the test installation is in place.
    RegisterStore* db = nullptr;

    // `input` is written to the program's standard input. The tests answer its password prompt
    // with "Mot de passe\n" or a wrong one.
    ProgramResult admin(const QStringList& args, const QByteArray& input = QByteArray())
    {
        return TestSupport::runAdmin(m_ini, args, input);
    }

    QString readValue(const QString& location, const QString& sql) { return m_registers.valueIn(location, sql); }

    // Applies the statement outside the program, after forEngine. The code is 0 when no error text
    // came back and 1 otherwise, so callers test it like an exit code.
    ProgramResult runSqlcipherShell(const QString& location, const QString& sql)
    {
        ProgramResult result;
        result.err = m_registers.changeOutside(location, forEngine(location, sql));
        result.code = result.err.isEmpty() ? 0 : 1;
        return result;
    }

    // Makes the engine's demonstration register on first use: 80 entries, made under the account
    // admin. A failure stops the whole run with qFatal, since no test can go on without it.
    QString demo()
    {
        QFETCH_GLOBAL(QString, engine);
        if (!m_demos.contains(engine)) {
            m_registers.setEngine(engine);
            const QString location
                = m_registers.onServer() ? m_registers.newLocation() : m_dir.filePath(QStringLiteral("demo.ldg"));
            const ProgramResult made
                = admin({"demo", location, "--entries", "80", "--account", "admin"}, "Mot de passe\n");
            if (made.code != 0)
                qFatal("demo: %s", qPrintable(made.err));
            m_demos.insert(engine, location);
        }
        return m_demos.value(engine);
    }

    // Every test changes a copy, so the demonstration stays as it was made for the tests that
    // follow.
    QString copyOfDemo()
    {
        const QString copy = m_registers.copyOf(demo());
        if (copy.isEmpty())
            qFatal("cannot copy the demonstration register");
        return copy;
    }

    // A register as the program kept it, then stripped of what this version
    // adds: the file an older version of the program leaves.
    QString olderProgramsFile()
    {
        const QString file = copyOfDemo();
        if (RegisterStore::isServerLocation(file))
            return QString();
        const ProgramResult stripped = runSqlcipherShell(
            file,
            QStringLiteral("DROP TRIGGER sceau_validation; DROP TABLE sceau_validations; DROP TABLE sceau;"
                           " DROP TABLE sceau_tete; DROP TABLE journal; DROP TABLE roles; DROP TABLE actes_signes;"
                           " DROP TABLE cles_comptes; DROP TABLE cle_registre; DROP TABLE cle_registre_enveloppes;"
                           " PRAGMA application_id = 0;"));
        if (stripped.code != 0)
            qFatal("sqlcipher: %s", qPrintable(stripped.err));
        return file;
    }

    // `acte` goes into the SQL between quotes, so callers pass fixed texts without quotes.
    int journalCount(const QString& file, const QString& acte)
    {
        return readValue(file, QStringLiteral("SELECT count(*) FROM journal WHERE acte = '%1'").arg(acte)).toInt();
    }

private slots:
    void initTestCase_data() { TestSupport::addEngineRows(); }

    void initTestCase()
    {
        // Points the program and the store at a test installation inside m_dir. Its ledgora.ini is
        // the file admin() passes.
        TestSupport::useTestInstallation(m_dir.path());
        m_ini = m_dir.filePath(QStringLiteral("ledgora.ini"));
        db = RegisterStore::getInstance();
    }

    // A fresh copy verifies with exit 0, "Registre intact." and nothing on the error stream.
    void demoRegisterVerifies()
    {
        const ProgramResult verify = admin({"verify", copyOfDemo()});
        QCOMPARE(verify.code, 0);
        QVERIFY2(verify.out.contains(QStringLiteral("Registre intact.")), qPrintable(verify.out));
        QVERIFY(verify.err.isEmpty());
        // Every registered entry and history row of the demonstration is sealed.
        const QString entries = readValue(demo(), QStringLiteral("SELECT count(*) FROM personnes WHERE brouillon = 0"));
        // The counts are read from the demonstration itself, which the copy equals. They must
        // appear in the summary line.
        const QString history = readValue(demo(), QStringLiteral("SELECT count(*) FROM personnes_updates"));
        QVERIFY(entries.toInt() > 0 && history.toInt() > 0);
        QVERIFY2(
            verify.out.contains(QStringLiteral("%1 fiches du registre, %2 lignes d'historique").arg(entries, history)),
            qPrintable(verify.out));
    }

    // Each change made outside the program gives exit 8 and names what was
    // changed, deleted or inserted. `target` picks the element in the
    // untouched register; `%1` in the statement and the expected text is its
    // value, `%2` (in the text) the register number of the entry concerned.
    void alterationsAreNamed_data()
    {
        // A query whose value is the element changed, and which fills `%1`.
        QTest::addColumn<QString>("target");
        // An optional query giving the entry's register number for `%2`. It is empty when the text
        // has no `%2`.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("named");
        // Limited to company 1, whose name the expected texts quote.
        const QString firstRegistered
            = QStringLiteral("SELECT min(id) FROM personnes WHERE brouillon = 0 AND societe_id = 1");
        const QString firstHistory = QStringLiteral("SELECT min(id) FROM personnes_updates");
        // Changing one field of a registered entry must name its register number, company and new
        // name.
        QTest::newRow("one field of a registered entry changed")
            << firstRegistered << QStringLiteral("SELECT num_ordre FROM personnes WHERE id = %1")
            << QStringLiteral("UPDATE personnes SET nom = 'FALSIFIÉ' WHERE id = %1;")
            << QStringLiteral("la fiche n° %2 de « Boulangerie Martin et Fils » (FALSIFIÉ ");
        QTest::newRow("one history row deleted")
            << firstHistory
            << QStringLiteral("SELECT num_ordre FROM personnes WHERE id = (SELECT personne_id FROM personnes_updates"
                              " WHERE id = %1)")
            << QStringLiteral("DELETE FROM personnes_updates WHERE id = %1;")
            << QStringLiteral("la ligne d'historique n° %1 de la fiche n° %2 ");
        // The target is the next free register number, so `%1` is both the inserted number and the
        // one named.
        QTest::newRow("one entry inserted with a register number")
            << QStringLiteral("SELECT max(num_ordre) + 1 FROM personnes WHERE societe_id = 1") << QString()
            << QStringLiteral("INSERT INTO personnes (societe_id, num_ordre, nom, prenom, brouillon)"
                              " VALUES (1, %1, 'INTRUS', 'Jean', 0);")
            << QStringLiteral("la fiche n° %1 de « Boulangerie Martin et Fils » (INTRUS Jean");
        // A changed history row is named by its own id and field.
        QTest::newRow("a history row changed")
            << firstHistory << QString()
            << QStringLiteral("UPDATE personnes_updates SET field_value = 'Autre' WHERE id = %1;")
            << QStringLiteral("la ligne d'historique n° %1 (champ « ");
        // A history row added with no matching change is named by its field and the entry's
        // register number.
        QTest::newRow("a history row inserted without a change")
            << firstRegistered << QStringLiteral("SELECT num_ordre FROM personnes WHERE id = %1")
            << QStringLiteral("INSERT INTO personnes_updates (personne_id, field_name, field_value, date)"
                              " VALUES (%1, 'nom', 'ANCIEN NOM', '2020-01-01 10:00:00');")
            << QStringLiteral("champ « nom ») de la fiche n° %2 ");
        QTest::newRow("a registered entry put back among the drafts")
            << firstRegistered << QStringLiteral("SELECT num_ordre FROM personnes WHERE id = %1")
            << QStringLiteral("UPDATE personnes SET brouillon = 1 WHERE id = %1;")
            << QStringLiteral("la fiche n° %2 de « Boulangerie Martin et Fils »");
        // A deleted entry has no register number left, so it is named by its id and sealing date.
        QTest::newRow("a registered entry deleted")
            << firstRegistered << QString() << QStringLiteral("DELETE FROM personnes WHERE id = %1;")
            << QStringLiteral("la fiche d'identifiant %1, scellée le ");
        QTest::newRow("a journal row deleted") << QStringLiteral("SELECT min(id) FROM journal") << QString()
                                               << QStringLiteral("DELETE FROM journal WHERE id = %1;")
                                               << QStringLiteral("la ligne du journal n° %1, scellée le ");
        QTest::newRow("a journal row changed") << QStringLiteral("SELECT min(id) FROM journal") << QString()
                                               << QStringLiteral("UPDATE journal SET compte = 'autre' WHERE id = %1;")
                                               << QStringLiteral("la ligne du journal n° %1 (");
        // Sets the first entry link's empreinte to 32 zero bytes. The report names the chain as
        // changed from that link on.
        QTest::newRow("a link of the seal changed")
            << QStringLiteral("SELECT min(id) FROM sceau WHERE nature = 'fiche'") << QString()
            << QStringLiteral("UPDATE sceau SET empreinte = zeroblob(32) WHERE id = %1;")
            << QStringLiteral("le sceau a été modifié à partir de son maillon n° %1 ");
        // Deletes the last link and the journal row whose id is that link's element_id. It then
        // moves the head back one position, onto the previous maillon, so what remains is a
        // consistent shorter chain.
        QTest::newRow("the end of the seal cut off, with the element it sealed")
            << QStringLiteral("SELECT max(id) FROM sceau") << QString()
            << QStringLiteral("DELETE FROM journal WHERE id = (SELECT element_id FROM sceau WHERE id = %1);"
                              " DELETE FROM sceau WHERE id = %1;"
                              " UPDATE sceau_tete SET position = %1 - 1, maillon = (SELECT maillon FROM sceau"
                              " WHERE id = %1 - 1);")
            << QStringLiteral("la fin du sceau a été retirée ou modifiée");
    }

    void alterationsAreNamed()
    {
        QFETCH(QString, target);
        QFETCH(QString, number);
        QFETCH(QString, statement);
        QFETCH(QString, named);
        const QString file = copyOfDemo();
        // The target is read on the copy before it is changed.
        const QString value = readValue(file, target);
        QVERIFY(!value.isEmpty());
        // The register number is also read before the change, since a deletion would remove it.
        const QString registerNumber = number.isEmpty() ? QString() : readValue(file, number.arg(value));
        // `%1` in the statement is replaced by the target value.
        const ProgramResult shell = runSqlcipherShell(file, statement.arg(value));
        QVERIFY2(shell.code == 0, qPrintable(shell.err));

        const ProgramResult verify = admin({"verify", file});
        // Exit 8 means the register was altered.
        QCOMPARE(verify.code, 8);
        // Uses replace rather than arg because some texts hold `%2` alone. arg would put the value
        // into the lowest placeholder present, so "fiche n° %2" would wrongly get the target id.
        const QString expected
            = QString(named).replace(QStringLiteral("%1"), value).replace(QStringLiteral("%2"), registerNumber);
        // The first alteration is the one reported on the error stream.
        QVERIFY2(verify.err.startsWith(QStringLiteral("Erreur : Registre modifié hors du programme : ")),
                 qPrintable(verify.err));
        // The expected text is printed on failure to show what was looked for.
        QVERIFY2(verify.err.contains(expected), qPrintable(verify.err + QStringLiteral("\nattendu : ") + expected));
        QVERIFY(!verify.out.contains(QStringLiteral("Registre intact.")));
    }

    // What an older version of the program, or anyone with the installation
    // file, writes into the register as the program would (a draft
    // validated, an entry changed with its history row) is listed as not
    // sealed, exit 9, until an administrator looks at it and seals it.
    void writesOutsideTheProgramWaitForAnAdministrator()
    {
        // Writes made outside the program that follow its rules are reported as unsealed, not as
        // alterations.
        const QString file = copyOfDemo();
        const QString changed = readValue(file, QStringLiteral("SELECT min(id) FROM personnes WHERE brouillon = 0"));
        const QString number = readValue(file, QStringLiteral("SELECT num_ordre FROM personnes WHERE id = ") + changed);
        // Adds a draft, then validates it with the next register number (count + 1). It also gives
        // the first registered entry two poste history rows: its old value ('[[empty]]' when
        // empty), then an intermediate value. Finally it changes poste and sets updated.
        const ProgramResult older = runSqlcipherShell(
            file,
            QStringLiteral("INSERT INTO personnes (societe_id, nom, prenom, type_contrat, brouillon)"
                           " VALUES (1, 'ANCIEN', 'Programme', 'C.D.I', 1);"
                           " UPDATE personnes SET brouillon = 0, num_ordre = (SELECT count(*) + 1 FROM personnes"
                           " WHERE societe_id = 1 AND brouillon = 0) WHERE nom = 'ANCIEN';"
                           " INSERT INTO personnes_updates (personne_id, field_name, field_value, date)"
                           " SELECT id, 'poste', CASE poste WHEN '' THEN '[[empty]]' ELSE poste END,"
                           " '2025-03-01 10:00:00' FROM personnes WHERE id = %1;"
                           " INSERT INTO personnes_updates (personne_id, field_name, field_value, date)"
                           " VALUES (%1, 'poste', 'Poste intermédiaire', '2025-03-02 10:00:00');"
                           " UPDATE personnes SET poste = 'Nouveau poste', updated = 1 WHERE id = %1;")
                .arg(changed));
        QVERIFY2(older.code == 0, qPrintable(older.err));

        const ProgramResult verify = admin({"verify", file});
        // Exit 9: two writes unsealed, the validation and the change with its history.
        QCOMPARE(verify.code, 9);
        QVERIFY2(verify.err.contains(QStringLiteral("écritures non scellées : 2 ")), qPrintable(verify.err));
        QVERIFY2(verify.out.contains(QStringLiteral("Non scellé (écrit par un autre programme) : 2")),
                 qPrintable(verify.out));
        QVERIFY(verify.out.contains(QStringLiteral("(ANCIEN Programme, identifiant ")));
        QVERIFY(verify.out.contains(QStringLiteral(" a été validée par un autre programme")));
        QVERIFY(verify.out.contains(QStringLiteral("la fiche n° %1 ").arg(number)));
        QVERIFY(verify.out.contains(QStringLiteral(" a été modifiée par un autre programme, avec son historique")));
        QVERIFY(!verify.out.contains(QStringLiteral("Registre intact.")));

        // Sealed by a named administrator, with the ids in the journal.
        QCOMPARE(admin({"seal", file, "--account", "admin"}, "mauvais mot de passe\n").code, 4);
        QCOMPARE(journalCount(file, QStringLiteral("Registre scellé")), 0);
        const ProgramResult sealed = admin({"seal", file, "--account", "admin"}, "Mot de passe\n");
        QVERIFY2(sealed.code == 0, qPrintable(sealed.err));
        QCOMPARE(readValue(file, QStringLiteral("SELECT compte FROM journal WHERE acte = 'Registre scellé'")),
                 QStringLiteral("admin"));
        // The sealing act is recorded under admin. Its detail counts what was sealed and names the
        // changed entry's id.
        const QString detail
            = readValue(file, QStringLiteral("SELECT detail FROM journal WHERE acte = 'Registre scellé'"));
        QVERIFY2(
            detail.startsWith(QStringLiteral("2 fiches et 2 lignes d'historique écrites hors du programme scellées"))
                && detail.contains(changed),
            qPrintable(detail));
        // Once sealed, the register verifies intact.
        const ProgramResult after = admin({"verify", file});
        QCOMPARE(after.code, 0);
        QVERIFY2(after.out.contains(QStringLiteral("Registre intact.")), qPrintable(after.out));

        // A change without its history row is an alteration, and is never sealed.
        QCOMPARE(
            runSqlcipherShell(file, QStringLiteral("UPDATE personnes SET prenom = 'Autre' WHERE id = %1;").arg(changed))
                .code,
            0);
        const ProgramResult again = admin({"verify", file});
        QCOMPARE(again.code, 8);
        QVERIFY2(again.err.contains(QStringLiteral("la fiche n° %1 ").arg(number)), qPrintable(again.err));
        // seal refuses with exit 8 and seals nothing. The journal still holds the one earlier
        // sealing, and verify still gives 8.
        const ProgramResult refused = admin({"seal", file, "--account", "admin"}, "Mot de passe\n");
        QCOMPARE(refused.code, 8);
        QVERIFY2(refused.err.contains(QStringLiteral("rien n'a été scellé")), qPrintable(refused.err));
        QCOMPARE(journalCount(file, QStringLiteral("Registre scellé")), 1);
        QCOMPARE(admin({"verify", file}).code, 8);
    }

    // A file an older version kept (or one stripped of its seal to look like
    // it) is reported as not sealed; sealing it is an administrator's act,
    // once, and no other command writes into it meanwhile.
    void olderFileIsSealedByAnAdministrator()
    {
        // Only a file has an older version to compare with. On a server the test is skipped.
        const QString file = olderProgramsFile();
        if (file.isEmpty())
            QSKIP("Aucune version antérieure du programme n'a tenu de registre sur un serveur.");
        // Exit 9 with "registre non scellé". The sceau table still being absent shows verify
        // created nothing.
        const ProgramResult first = admin({"verify", file});
        QCOMPARE(first.code, 9);
        QVERIFY2(first.err.contains(QStringLiteral("registre non scellé")), qPrintable(first.err));
        QVERIFY(first.out.contains(QStringLiteral("Registre non scellé : ")));
        QCOMPARE(readValue(file, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sceau'")),
                 QStringLiteral("0"));

        // No write of the command line goes into it before it is sealed.
        const ProgramResult import = admin({"import-csv", file, "--company", "1", "--apply", "--account", "admin",
                                            QStringLiteral(LEDGORA_TEST_DATA "/csv/personnel-utf8-virgule.csv")},
                                           "Mot de passe\n");
        QVERIFY2(import.code != 0, qPrintable(import.out));
        QVERIFY2(import.err.contains(QStringLiteral("n'est pas encore scellé")), qPrintable(import.err));
        QCOMPARE(admin({"verify", file}).code, 9);

        // Sealing records one act whose detail counts the registered entries and history rows read
        // from the file.
        const ProgramResult sealed = admin({"seal", file, "--account", "admin"}, "Mot de passe\n");
        QVERIFY2(sealed.code == 0, qPrintable(sealed.err));
        const QString entries = readValue(file, QStringLiteral("SELECT count(*) FROM personnes WHERE brouillon = 0"));
        QCOMPARE(readValue(file, QStringLiteral("SELECT detail FROM journal WHERE acte = 'Registre scellé'")),
                 QStringLiteral("%1 fiches du registre et %2 lignes d'historique scellées")
                     .arg(entries, readValue(file, QStringLiteral("SELECT count(*) FROM personnes_updates"))));
        QCOMPARE(readValue(file, QStringLiteral("SELECT compte FROM journal WHERE acte = 'Registre scellé'")),
                 QStringLiteral("admin"));
        const ProgramResult verify = admin({"verify", file});
        QVERIFY2(verify.code == 0, qPrintable(verify.err));
        QVERIFY2(verify.out.contains(QStringLiteral("Registre intact.")), qPrintable(verify.out));

        // Sealing again exits 0 with "Rien à sceller". It adds no journal row and no link: fiche
        // links still equal the registered entries.
        const ProgramResult twice = admin({"seal", file, "--account", "admin"}, "Mot de passe\n");
        QCOMPARE(twice.code, 0);
        QVERIFY(twice.out.contains(QStringLiteral("Rien à sceller")));
        QCOMPARE(journalCount(file, QStringLiteral("Registre scellé")), 1);
        QCOMPARE(readValue(file, QStringLiteral("SELECT count(*) FROM sceau WHERE nature = 'fiche'")), entries);
    }

    // Reports and verifications never write: the data file is byte for byte
    // the same after each, whether the register is sealed, never sealed, or
    // stripped of its seal.
    void readingCommandsLeaveTheFileUntouched_data()
    {
        // Twelve rows: three states times four commands. verifyCode is what verify itself must
        // return in that state.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("verifyCode");
        for (const QString& state : {QStringLiteral("sealed"), QStringLiteral("older"), QStringLiteral("stripped")}) {
            // Sealed gives 0, older gives 9, stripped gives 8. For example, "stripped, verify"
            // expects 8.
            const int code = state == QLatin1String("sealed") ? 0 : state == QLatin1String("older") ? 9 : 8;
            for (const char* command : {"verify", "journal", "info", "check"})
                QTest::addRow("%s, %s", qPrintable(state), command) << state << QStringList{command} << code;
        }
    }

    void readingCommandsLeaveTheFileUntouched()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, command);
        QFETCH(int, verifyCode);
        // olderProgramsFile is empty on a server, so the emptiness check covers that case as well.
        QString file = state == QLatin1String("older") ? olderProgramsFile() : copyOfDemo();
        if (RegisterStore::isServerLocation(file) || file.isEmpty())
            QSKIP("Les octets d'un fichier de registre seulement.");
        // Stripped means only the seal tables are dropped, while the journal and keys stay.
        if (state == QLatin1String("stripped"))
            QCOMPARE(runSqlcipherShell(file, QStringLiteral("DROP TABLE sceau; DROP TABLE sceau_tete;")).code, 0);
        // The bytes and the modification time are taken before the command runs.
        QFile before(file);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        const QDateTime modified = QFileInfo(file).lastModified();

        // The command is given only the file, with no account and no input.
        const ProgramResult result = admin(QStringList{command.first(), file});
        // Only verify's code is compared. check's code is not tested, and the other commands must
        // succeed.
        if (command.first() == QLatin1String("verify"))
            QCOMPARE(result.code, verifyCode);
        else if (command.first() != QLatin1String("check"))
            QVERIFY2(result.code == 0, qPrintable(result.err));
        QFile after(file);
        QVERIFY(after.open(QIODevice::ReadOnly));
        // Same bytes, same modification time, and no SQLite "-journal" file left beside the
        // register.
        QVERIFY2(after.readAll() == bytes, "le fichier du registre a changé");
        QCOMPARE(QFileInfo(file).lastModified(), modified);
        QVERIFY(!QFileInfo::exists(file + QStringLiteral("-journal")));
    }

    // The changes an account makes to its entries, through the program.
    void changePoste(int id, const QString& poste)
    {
        FieldMap entry = db->persons().getPersonne(id);
        // Each date field is turned into its shown form with toShownDate before the entry goes
        // back to updatePersonne.
        for (const QString& field : PersonEntries::personneDateFields())
            entry[field] = PersonEntries::toShownDate(entry.value(field));
        entry[QStringLiteral("poste")] = poste;
        QVERIFY2(db->persons().updatePersonne(id, entry), qPrintable(db->lastError()));
    }

    // Anyone holding the installation file can recompute the whole chain of
    // keyed hashes after changing an entry; the heads the accounts signed
    // then no longer match, and verify refuses the register.
    void recomputedSealIsRefused()
    {
        // The installation file opens only file registers, so this is skipped on a server.
        const QString file = copyOfDemo();
        if (RegisterStore::isServerLocation(file))
            QSKIP("Le fichier d'installation ouvre un fichier de registre ; un serveur a ses propres comptes.");
        const int id = readValue(file, QStringLiteral("SELECT min(id) FROM personnes WHERE brouillon = 0")).toInt();
        // The demonstration's signed acts, counted before the change below adds one.
        const int demoActs = readValue(file, QStringLiteral("SELECT count(*) FROM actes_signes")).toInt();
        QVERIFY(demoActs > 0);
        // Changes an entry through the store as admin, so the change is a signed act. The file is
        // then closed before the program reads it.
        QVERIFY(db->openDataFile(file));
        QVERIFY(!db->accounts().login(QStringLiteral("admin"), QStringLiteral("Mot de passe")).isEmpty());
        changePoste(id, QStringLiteral("Poste signé"));
        db->session().logOut();
        db->closeDataFile();
        // Before the forgery, verify counts the demonstration's acts plus this change as signed.
        const ProgramResult signedOnce = admin({"verify", file});
        QCOMPARE(signedOnce.code, 0);
        // The demonstration's acts by its administrator, then the change.
        QVERIFY2(signedOnce.out.contains(QStringLiteral("Actes signés par leur compte : %1 ;").arg(demoActs + 1)),
                 qPrintable(signedOnce.out));

        // Rewrites the entry's name and recomputes the chain and head with the installation key.
        QVERIFY(changeAndRecomputeSeal(file, id, QStringLiteral("nom"), QStringLiteral("FALSIFIÉ")));
        // Exit 8. The error names the recomputed link, the signed act and the account admin.
        const ProgramResult forged = admin({"verify", file});
        QCOMPARE(forged.code, 8);
        QVERIFY2(forged.err.contains(QStringLiteral("le sceau a été recalculé : le maillon n° ")),
                 qPrintable(forged.err));
        QVERIFY2(forged.err.contains(QStringLiteral("que l'acte signé n° ")), qPrintable(forged.err));
        QVERIFY2(forged.err.contains(QStringLiteral(" (compte « admin », ")), qPrintable(forged.err));
        // The recomputed chain holds as a chain: the signatures tell.
        QVERIFY(!forged.out.contains(QStringLiteral("le sceau a été modifié à partir")));
    }

    // A new account's key is certified by the register's key at once; a
    // password an administrator sets gives the account a new certified key,
    // which signs its later acts. A key swapped in by SQL is refused.
    void accountKeysAreCertifiedAndRenewed()
    {
        // Creates marie as admin, which must certify her key at once: one certified key.
        const QString file = copyOfDemo();
        QVERIFY(db->openDataFile(file));
        QVERIFY(!db->accounts().login(QStringLiteral("admin"), QStringLiteral("Mot de passe")).isEmpty());
        const int marie = db->accounts().insertAcces({{"pseudo", "marie"},
                                                      {"password", "secret"},
                                                      {"actif", "1"},
                                                      {"role", "Validation"},
                                                      {"societe_acces", "1"}});
        QVERIFY2(marie > 0, qPrintable(db->lastError()));
        const QString certifiedKeys
            = QStringLiteral("SELECT count(*) FROM cles_comptes WHERE pseudo = 'marie' AND certificat IS NOT NULL");
        QCOMPARE(readValue(file, certifiedKeys), QStringLiteral("1"));
        // A new password set through updateAcces gives her a second certified key.
        FieldMap account = db->accounts().getAcces(marie);
        account[QStringLiteral("password")] = QStringLiteral("nouveau secret");
        account[QStringLiteral("role")] = QStringLiteral("Validation");
        QVERIFY2(db->accounts().updateAcces(marie, account), qPrintable(db->lastError()));
        QCOMPARE(readValue(file, certifiedKeys), QStringLiteral("2"));

        // After logging in with the new password, her next change is signed with her newest key,
        // the one with the highest id.
        QVERIFY(!db->accounts().login(QStringLiteral("marie"), QStringLiteral("nouveau secret")).isEmpty());
        const int id = readValue(file,
                                 QStringLiteral("SELECT min(id) FROM personnes WHERE brouillon = 0"
                                                " AND societe_id = 1"))
                           .toInt();
        changePoste(id, QStringLiteral("Poste de Marie"));
        QCOMPARE(readValue(file,
                           QStringLiteral("SELECT CASE WHEN a.cle_id = (SELECT max(id) FROM cles_comptes WHERE"
                                          " pseudo = 'marie') THEN 1 ELSE 0 END FROM actes_signes a"
                                          " ORDER BY a.id DESC LIMIT 1")),
                 QStringLiteral("1"));
        // The store's session and file are closed before the program verifies.
        db->session().logOut();
        db->closeDataFile();
        const ProgramResult verify = admin({"verify", file});
        QCOMPARE(verify.code, 0);
        QVERIFY2(verify.out.contains(QStringLiteral("Actes signés par leur compte : ")), qPrintable(verify.out));

        // Replaces marie's public keys with admin's key by SQL. Verify gives exit 8 and says her
        // key is not certified by the register's key.
        QCOMPARE(runSqlcipherShell(file,
                                   QStringLiteral("UPDATE cles_comptes SET cle_publique = (SELECT cle_publique"
                                                  " FROM cles_comptes WHERE pseudo = 'admin') WHERE pseudo ="
                                                  " 'marie';"))
                     .code,
                 0);
        const ProgramResult swapped = admin({"verify", file});
        QCOMPARE(swapped.code, 8);
        QVERIFY2(swapped.err.contains(QStringLiteral("du compte « marie » n'est pas certifiée par la clé du registre")),
                 qPrintable(swapped.err));
    }

    // Each verification remembers the register's key and newest signed
    // heads on this workstation. Changes the seal alone finds intact or only
    // unsigned (`withoutMemory`) then give exit 8, naming what the register
    // lacks of what this workstation saw.
    void workstationRemembersTheSignedHeads_data()
    {
        // Applied the same way to two copies. An empty statement means the file is deleted and a
        // new five-entry demonstration is made at its place.
        QTest::addColumn<QString>("statement");
        // What verify returns on a copy never verified on this workstation.
        QTest::addColumn<int>("withoutMemory");
        QTest::addColumn<QString>("named");
        QTest::newRow("newest signed act removed")
            << QStringLiteral("DELETE FROM actes_signes WHERE id = (SELECT max(id) FROM actes_signes);") << 9
            << QStringLiteral("la tête « registre » n° ");
        QTest::newRow("another register in its place")
            << QString() << 0 << QStringLiteral("le registre porte la clé d'administrateur ");
        QTest::newRow("seal, journal and keys stripped, header reset")
            << QStringLiteral("DROP TABLE sceau; DROP TABLE sceau_tete; DROP TABLE journal; DROP TABLE actes_signes;"
                              " DROP TABLE cles_comptes; DROP TABLE cle_registre; DROP TABLE cle_registre_enveloppes;"
                              " PRAGMA application_id = 0;")
            << 9 << QStringLiteral("le registre n'a plus la clé de son administrateur");
    }

    void workstationRemembersTheSignedHeads()
    {
        QFETCH(QString, statement);
        QFETCH(int, withoutMemory);
        QFETCH(QString, named);
        // `unseen` is never verified before the change, while `seen` is verified first so the
        // workstation remembers it.
        const QString unseen = copyOfDemo();
        const bool server = RegisterStore::isServerLocation(unseen);
        // On a server only the DELETE row runs, since the other two replace a file or reset its
        // header.
        if (server && !statement.startsWith(QLatin1String("DELETE")))
            QSKIP("Un fichier remplacé ou dont l'en-tête est remis à zéro.");
        const QString seen = copyOfDemo();
        QCOMPARE(admin({"verify", seen}).code, 0);
        // Returns whether the change succeeded, whether by statement or by a new register.
        const auto change = [&](const QString& location) {
            if (!statement.isEmpty())
                return runSqlcipherShell(location, statement).code == 0;
            return QFile::remove(location)
                && admin({"demo", location, "--entries", "5", "--account", "admin"}, "Mot de passe\n").code == 0;
        };
        QVERIFY(change(unseen));
        QVERIFY(change(seen));

        const ProgramResult alone = admin({"verify", unseen});
        QVERIFY2(alone.code == withoutMemory, qPrintable(alone.out + alone.err));
        // Removing the newest signed act leaves links signed by no account. verify lists them and
        // exits 9.
        if (withoutMemory == 9 && statement.startsWith(QLatin1String("DELETE"))) {
            // The links after the last signed act are listed.
            QVERIFY2(alone.out.contains(QStringLiteral("Maillons écrits après le dernier acte signé, sans signature"
                                                       " d'un compte : ")),
                     qPrintable(alone.out));
            QVERIFY(alone.out.contains(QStringLiteral("  - le maillon n° ")));
            QVERIFY2(alone.err.contains(QStringLiteral("sans signature d'un compte après le dernier acte signé")),
                     qPrintable(alone.err));
        }
        // On the copy this workstation saw, the same change is exit 8, naming what the register
        // lacks.
        const ProgramResult remembered = admin({"verify", seen});
        QCOMPARE(remembered.code, 8);
        QVERIFY2(remembered.err.startsWith(
                     QStringLiteral("Erreur : le registre ne porte plus ce que ce poste en a vu : ") + named),
                 qPrintable(remembered.err));
        QVERIFY(remembered.out.contains(QStringLiteral("Ce poste a vu ce registre autrement : ")));
    }

    // A seal removed from a sealed file is not replaced by a new one: the
    // verification says so, and the program refuses to write into it.
    void removedSealIsNotSealedAgain()
    {
        // Drops the seal and the journal of a sealed file. This is reported as a removed seal,
        // exit 8, not as an older unsealed file.
        const QString file = copyOfDemo();
        QVERIFY(!file.isEmpty());
        QVERIFY(
            runSqlcipherShell(file, QStringLiteral("DROP TABLE sceau; DROP TABLE sceau_tete; DROP TABLE journal;")).code
            == 0);
        const ProgramResult verify = admin({"verify", file});
        QCOMPARE(verify.code, 8);
        QVERIFY2(verify.err.contains(QStringLiteral("le sceau du registre a été supprimé")), qPrintable(verify.err));
        QCOMPARE(journalCount(file, QStringLiteral("Registre scellé")), 0);

        // The store also refuses to write: insertSociete returns -1, names the changed seal, and
        // adds no company.
        QVERIFY(db->openDataFile(file));
        QVERIFY(TestSupport::logIn(QStringLiteral("admin"), QStringLiteral("Mot de passe")));
        QCOMPARE(db->references().insertSociete({{QStringLiteral("nom"), QStringLiteral("Nouvelle")}}), -1);
        QVERIFY2(db->lastError().contains(QStringLiteral("Le sceau du registre a été modifié hors du programme")),
                 qPrintable(db->lastError()));
        QCOMPARE(readValue(file, QStringLiteral("SELECT count(*) FROM societe WHERE nom = 'Nouvelle'")),
                 QStringLiteral("0"));
    }

    // The footer of an exported register carries the seal's fingerprint: it
    // changes with the register, and verify tells whether a printed one is a
    // state of this register.
    void footerFingerprintFollowsTheRegister()
    {
        const QString file = copyOfDemo();
        const QString before = m_dir.filePath(QStringLiteral("avant.html"));
        // Exported under the administrator's account: the journal row of each
        // export is signed (a row sealed without an account's signature would
        // be listed by verify, exit 9).
        const QStringList exportArgs{"export",    file,        "--company", "1",     "--register",
                                     "employees", "--account", "admin",     "--html"};
        // Verified before exporting, so its register fingerprint is the state the export printed.
        const ProgramResult beforeExport = admin({"verify", file});
        QCOMPARE(admin(exportArgs + QStringList{before}, "Mot de passe\n").code, 0);
        QFile firstFile(before);
        QVERIFY(firstFile.open(QIODevice::ReadOnly));
        const QString first = footerFingerprint(QString::fromUtf8(firstFile.readAll()));
        QCOMPARE(first.size(), 16);
        // Verify after the export prints the footer's fingerprint.
        const ProgramResult current = admin({"verify", file});
        QVERIFY2(current.out.contains(QStringLiteral("Empreinte : Sceau ") + first), qPrintable(current.out));
        // The register's own fingerprint, its key and signed heads, is in the
        // foot of every edition as verify prints it (the state printed, before
        // the export's own act).
        QFile printed(before);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        // Captures "clé <16 hex> ; registre n° <n> : <16 hex>" from the edition. It must equal the
        // line verify printed before the export.
        const QString registerPrint
            = QRegularExpression(QStringLiteral("empreinte : (clé [0-9a-f]{16} ; registre n° \\d+ : [0-9a-f]{16})"))
                  .match(QString::fromUtf8(printed.readAll()))
                  .captured(1);
        QVERIFY(!registerPrint.isEmpty());
        QVERIFY2(beforeExport.out.contains(QStringLiteral("Empreinte du registre : ") + registerPrint),
                 qPrintable(beforeExport.out + registerPrint));

        // Printing changes nothing of the register: the same fingerprint.
        const QString again = m_dir.filePath(QStringLiteral("encore.html"));
        // A second export without any change prints the same footer fingerprint.
        QCOMPARE(admin(exportArgs + QStringList{again}, "Mot de passe\n").code, 0);
        QFile againFile(again);
        QVERIFY(againFile.open(QIODevice::ReadOnly));
        QCOMPARE(footerFingerprint(QString::fromUtf8(againFile.readAll())), first);

        // A change of an entry through the program gives another one.
        QVERIFY(db->openDataFile(file));
        QVERIFY(TestSupport::logIn(QStringLiteral("admin"), QStringLiteral("Mot de passe")));
        const int id = readValue(file, QStringLiteral("SELECT min(id) FROM personnes WHERE brouillon = 0")).toInt();
        FieldMap entry = db->persons().getPersonne(id);
        for (const QString& field : PersonEntries::personneDateFields())
            entry[field] = PersonEntries::toShownDate(entry.value(field));
        entry[QStringLiteral("poste")] = QStringLiteral("Poste changé pour l'essai");
        QVERIFY2(db->persons().updatePersonne(id, entry), qPrintable(db->lastError()));
        const QString after = m_dir.filePath(QStringLiteral("apres.html"));
        QCOMPARE(admin(exportArgs + QStringList{after}, "Mot de passe\n").code, 0);
        QFile afterFile(after);
        QVERIFY(afterFile.open(QIODevice::ReadOnly));
        const QString second = footerFingerprint(QString::fromUtf8(afterFile.readAll()));
        QCOMPARE(second.size(), 16);
        QVERIFY(second != first);

        // The earlier edition is an earlier state of the same register.
        const ProgramResult earlier = admin({"verify", file, "--fingerprint", first});
        QVERIFY2(earlier.code == 0, qPrintable(earlier.out + earlier.err));
        QVERIFY2(earlier.out.contains(QStringLiteral("L'empreinte %1 est celle du registre scellé le ").arg(first)),
                 qPrintable(earlier.out));
        // A fingerprint not found in the seal gives exit 8.
        const ProgramResult foreign = admin({"verify", file, "--fingerprint", "0123456789abcdef"});
        QCOMPARE(foreign.code, 8);
        QVERIFY(foreign.out.contains(QStringLiteral("ne figure pas dans le sceau")));
    }
};

// Runs the tests without a GUI application; the store and the admin program are used with no
// window.
QTEST_GUILESS_MAIN(TestSeal)
#include "tst_seal.moc"
