// ledgora-admin import-dsn, import-csv and export --csv, run as separate
// programs on a real register: the preview writes nothing, --apply writes the
// drafts, a second import proposes nothing, a malformed file is refused with
// its line and leaves the register's bytes as they were.

#include "csvformat.h"
#include "registerstore.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Outcome of one run of the tool. A timeout or a crash is reported as code -1 with empty output,
// so it can never match an expected exit code.
struct Result
{
    // The process exit code on a normal exit, otherwise -1.
    int code;
    QString out;
    QString err;
};

// LEDGORA_TEST_DATA is a string literal joined to the folder at compile time, so dsn("x.dsn")
// gives that data folder's dsn/x.dsn.
QString dsn(const QString& name)
{
    return QStringLiteral(LEDGORA_TEST_DATA "/dsn/") + name;
}

QString csv(const QString& name)
{
    return QStringLiteral(LEDGORA_TEST_DATA "/csv/") + name;
}

// Returns an empty array when the file cannot be opened. A missing file therefore compares equal
// to an empty one, and its hash is the hash of no bytes.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the 1-based number of the first line containing needle. For bytes "A\nB x\n" and needle
// "x", index 1 matches and 2 is returned. If nothing matches, it falls back to 1, which is also
// the line expected for an empty file. The bytes are decoded as Latin-1, one character per byte,
// so only ASCII needles are reliable.
int lineOf(const QByteArray& bytes, const QString& needle)
{
    const QStringList lines = QString::fromLatin1(bytes.constData(), bytes.size()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(needle))
            return i + 1;
    }
    return 1;
}

// Runs sql on the default connection and returns the first column of the first row. It returns -1
// when there is no row, for example a failed query, so a broken query never passes as a count of
// 0.
int count(const QString& sql)
{
    QSqlQuery query(sql);
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// Each test starts from a fresh register made by init, whose connection is closed again. The tool
// then works on the file as a separate process, and the tests call reopen to read what it left.
class TestAdminImport : public QObject
{
    Q_OBJECT

private:
    // Owns the register and the installation file ledgora.ini that every run passes with
    // --installation.
    TestSupport::TestRegisters m_registers;
    // The store singleton, fetched again in each init.
    RegisterStore* db = nullptr;
    // Path of the register's database file, taken from the default connection while it was open.
    QString m_file;
    // Ids of the two companies inserted by init. m_other is used to show that what one company
    // imported is not given to the other.
    int m_societe = 0;
    int m_other = 0;

    // Only a writing run gets the admin account arguments and its password on standard input.
    // Closing the write channel gives the tool end-of-file instead of leaving it waiting for
    // input. After 180 seconds, or on a crash, the result carries code -1.
    Result run(const QStringList& args)
    {
        // An import that writes acts as "admin".
        const bool writes = args.contains(QStringLiteral("--apply"));
        QProcess tool;
        tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                   QStringList{QStringLiteral("--installation"), m_registers.filePath(QStringLiteral("ledgora.ini"))}
                       + args + (writes ? TestSupport::adminAccountArgs() : QStringList()));
        if (writes)
            tool.write(TestSupport::adminAccountInput());
        tool.closeWriteChannel();
        if (!tool.waitForFinished(180000))
            return {-1, {}, {}};
        // A crash yields -1 rather than a leftover exit code, so a crashing tool fails every
        // comparison with an expected code.
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
    }

    // The register as the tool left it, read by this program.
    void reopen() { QVERIFY(db->openDataFile(m_file)); }

private slots:
    // Runs before every test. It opens a new register and records its file name. It then adds two
    // companies with empty address and phone, and closes the connection so that this program holds
    // none while the tool runs.
    void init()
    {
        db = RegisterStore::getInstance();
        QVERIFY(m_registers.openNew());
        m_file = QSqlDatabase::database().databaseName();
        m_societe
            = db->references().insertSociete({{"nom", "Boulangerie des Alpes"}, {"adresse", ""}, {"telephone", ""}});
        m_other = db->references().insertSociete({{"nom", "Hôtel du Lac"}, {"adresse", ""}, {"telephone", ""}});
        // insertSociete gives a positive id on success, so both must be above 0.
        QVERIFY(m_societe > 0 && m_other > 0);
        QSqlDatabase::database().close();
    }

    // An import that writes names its account and its password; without
    // them, or with an account the register refuses or whose role may not
    // import, nothing is written.
    void applyNeedsAnAccount_data()
    {
        // Columns: extra account arguments, the bytes fed to standard input, the expected exit
        // code and a fragment of the expected message. Code 4 covers a missing or refused account,
        // 5 a role that may not import, and 1 a malformed command line.
        QTest::addColumn<QStringList>("account");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no account") << QStringList() << TestSupport::adminAccountInput() << 4
                                    << QStringLiteral("nommez le compte qui en répond avec --account NOM");
        QTest::newRow("no password") << QStringList{"--account", "admin"} << QByteArray() << 4
                                     << QStringLiteral("aucun mot de passe du compte « admin »");
        QTest::newRow("wrong password") << QStringList{"--account", "admin"} << QByteArray("Mauvais mot de passe\n")
                                        << 4
                                        << QStringLiteral("compte « admin » inconnu, inactif ou mot de passe refusé");
        QTest::newRow("unknown account") << QStringList{"--account", "personne"} << TestSupport::adminAccountInput()
                                         << 4 << QStringLiteral("compte « personne » inconnu");
        QTest::newRow("reading role") << QStringList{"--account", "lecteur"} << QByteArray("Mot de passe lecteur\n")
                                      << 5 << QStringLiteral("Votre rôle « Lecture » ne permet pas");
        QTest::newRow("account without its name") << QStringList{"--account"} << TestSupport::adminAccountInput() << 1
                                                  << QStringLiteral("nom de compte attendu après --account");
    }

    // The process is started here rather than through run, because run always adds the admin
    // account to an --apply. A reading-role account is created first so that a known account can
    // be refused for its role alone.
    void applyNeedsAnAccount()
    {
        QFETCH(QStringList, account);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QString, reason);
        reopen();
        QVERIFY(db->accounts().insertAcces({{"pseudo", "lecteur"},
                                            {"password", "Mot de passe lecteur"},
                                            {"actif", "1"},
                                            {"role", "Lecture"},
                                            {"societe_acces", QString::number(m_societe)}})
                > 0);
        // Refusals may themselves be journaled, so only the other acts are counted. Their number
        // must not change.
        const int journalBefore = count("SELECT count(*) FROM journal WHERE acte <> 'Refus'");
        QSqlDatabase::database().close();

        QProcess tool;
        tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                   QStringList{"--installation", m_registers.filePath(QStringLiteral("ledgora.ini")), "import-dsn",
                               m_file, "--company", QString::number(m_societe), "--apply", dsn("mensuelle.dsn")}
                       + account);
        // An empty input still ends with closeWriteChannel, so the "no password" row sees
        // end-of-file on standard input.
        tool.write(input);
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(180000));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitCode(), code);
        // Every refusal must start with "Erreur : " and carry the row's reason. On failure, the
        // whole error text is printed.
        QVERIFY2(err.startsWith(QStringLiteral("Erreur : ")) && err.contains(reason), qPrintable(err));

        reopen();
        // After each refusal there must be no person, no attached establishment and no new journal
        // act.
        QCOMPARE(count("SELECT count(*) FROM personnes"), 0);
        QVERIFY(db->references().getEtablissementsDsn().isEmpty());
        QCOMPARE(count("SELECT count(*) FROM journal WHERE acte <> 'Refus'"), journalBefore);
    }

    // Four runs on one file. The preview lists nine drafts and writes nothing. --apply writes the
    // nine drafts and attaches two establishments. A second --apply proposes nothing. The other
    // company gets nothing, because the establishments now belong to the first.
    void previewThenApplyThenNothing()
    {
        const QString company = QString::number(m_societe);
        Result result = run({"import-dsn", m_file, "--company", company, dsn("mensuelle.dsn")});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        QCOMPARE(result.out.count(QStringLiteral("Nouvelle personne (brouillon) : ")), 9);
        QVERIFY(result.out.contains(QStringLiteral("Nouvelle personne (brouillon) : LEFÈVRE Bénédicte")));
        QVERIFY(result.out.contains(QStringLiteral("manque : N° de sécurité sociale (absent de la DSN)")));
        QVERIFY(result.out.contains(QStringLiteral("Établissement 12345678900012 : nouveau")));
        QVERIFY(result.out.contains(QStringLiteral("rien n'a été écrit")));
        reopen();
        QCOMPARE(count("SELECT count(*) FROM personnes"), 0);
        QVERIFY(db->references().getEtablissementsDsn().isEmpty());
        QSqlDatabase::database().close();

        result = run({"import-dsn", m_file, "--company", company, "--apply", dsn("mensuelle.dsn")});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        QVERIFY(result.out.contains(QStringLiteral("Import enregistré : 9 brouillon(s)")));
        reopen();
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM personnes WHERE brouillon = 1 AND societe_id = %1")
                           .arg(m_societe)),
                 9);
        // The draft with birth name DURAND and usage name MOREAU is checked field by field. Dates
        // are stored in the year-month-day form.
        QSqlQuery draft;
        QVERIFY(draft.exec("SELECT * FROM personnes WHERE nom_naissance = 'DURAND'") && draft.next());
        QCOMPARE(draft.value("nom").toString(), QStringLiteral("MOREAU"));
        QCOMPARE(draft.value("prenom").toString(), QStringLiteral("Hélène"));
        QCOMPARE(draft.value("type_contrat").toString(), QStringLiteral("C.D.D"));
        QCOMPARE(draft.value("poste").toString(), QStringLiteral("Vendeuse"));
        QCOMPARE(draft.value("temps_partiel").toString(), QStringLiteral("1"));
        QCOMPARE(draft.value("cadre").toString(), QStringLiteral("0"));
        QCOMPARE(draft.value("numero_ss").toString(), QStringLiteral("292013845607824"));
        QCOMPARE(draft.value("date_entree").toString(), QStringLiteral("2024-01-02"));
        QCOMPARE(draft.value("date_sortie").toString(), QStringLiteral("2024-01-31"));
        QCOMPARE(draft.value("date_naissance").toString(), QStringLiteral("1992-01-05"));
        QCOMPARE(draft.value("sexe").toString(), QStringLiteral("Femme"));
        QCOMPARE(draft.value("nationalite").toString(), QStringLiteral("Française"));
        // A draft is written without a num_ordre.
        QVERIFY(draft.value("num_ordre").isNull());
        // finish() releases the active result before the connection is closed below.
        draft.finish();
        // The two establishments are now attached; before --apply there were none.
        QCOMPARE(db->references().getEtablissementsDsn().size(), 2);
        QSqlDatabase::database().close();

        result = run({"import-dsn", m_file, "--company", company, "--apply", dsn("mensuelle.dsn")});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        QVERIFY(result.out.contains(QStringLiteral("Propositions : 0 nouvelle(s) fiche(s), 0 modification(s), 0 date(s)"
                                                   " de sortie")));
        QVERIFY(result.out.contains(QStringLiteral("Rien à importer")));

        // The establishments now belong to the first company: another
        // company gets nothing of them.
        result = run({"import-dsn", m_file, "--company", QString::number(m_other), "--apply", dsn("mensuelle.dsn")});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        // One "left aside" message per establishment, two in all, and not a single person written
        // for m_other.
        QCOMPARE(result.out.count(QStringLiteral("ses contrats sont laissés de côté")), 2);
        reopen();
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM personnes WHERE societe_id = %1").arg(m_other)), 0);
    }

    // Each import with --apply is one act of the journal, naming its files;
    // the entries it changes in the register keep the seal whole.
    void importsJournaledAndSealed()
    {
        // Two writing imports follow: the monthly declaration, then the end-of-contract report.
        const QString company = QString::number(m_societe);
        Result result = run({"import-dsn", m_file, "--company", company, "--apply", dsn("mensuelle.dsn")});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        // The drafts enter the register; the end of contract then changes one.
        reopen();
        // The session's company is set before the drafts are listed. Validating all nine makes
        // them entries that the second import can then change.
        db->session().setCompanyId(m_societe);
        const FieldMapList drafts = db->persons().getPersonnesByBrouillon(1);
        QCOMPARE(drafts.size(), 9);
        for (const FieldMap& draft : drafts)
            QVERIFY2(db->persons().validatePersonne(draft.value("id").toInt()), qPrintable(db->lastError()));
        QSqlDatabase::database().close();
        result = run({"import-dsn", m_file, "--company", company, "--apply", dsn("fin-de-contrat.dsn")});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        // The second import proposes exactly one exit date.
        QVERIFY2(result.out.contains(QStringLiteral("1 date(s) de sortie.")), qPrintable(result.out));

        // verify must succeed after both imports. Any failure output is shown.
        result = run({"verify", m_file});
        QVERIFY2(result.code == 0, qPrintable(result.out + result.err));
        result = run({"journal", m_file});
        QCOMPARE(result.code, 0);
        // Only journal lines carrying " | Import | " are kept. There are two, in the order the
        // imports ran. The second also names the admin account that applied it.
        const QStringList imports = result.out.split(QLatin1Char('\n')).filter(QStringLiteral(" | Import | "));
        QCOMPARE(imports.size(), 2);
        QVERIFY2(imports.at(0).endsWith(QStringLiteral("mensuelle.dsn : 9 fiche(s) en attente créée(s), 0"
                                                       " modification(s), 0 date(s) de sortie, 2 établissement(s)"
                                                       " rattaché(s)")),
                 qPrintable(imports.at(0)));
        QVERIFY2(imports.at(1).contains(QStringLiteral("fin-de-contrat.dsn : 0 fiche(s) en attente créée(s)")),
                 qPrintable(imports.at(1)));
        QVERIFY(imports.at(1).contains(QStringLiteral(" | admin | ")));
    }

    void malformedInputWritesNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("lineText");
        QTest::newRow("line without ,'") << "sans-virgule.dsn"
                                         << "S21.G00.30.004 'H";
        QTest::newRow("unclosed quote") << "apostrophe-non-fermee.dsn"
                                        << "S21.G00.40.006,'Serveur";
        QTest::newRow("block out of order") << "contrat-avant-individu.dsn"
                                            << "S21.G00.40.001,'01092015'";
        QTest::newRow("impossible date") << "date-impossible.dsn"
                                         << "31022024";
        QTest::newRow("NIR of 12 characters") << "nir-trop-court.dsn"
                                              << "'105076912310'";
        QTest::newRow("empty") << "vide.dsn" << QString();
        QTest::newRow("binary") << "binaire.dsn"
                                << "IHDR";
        QTest::newRow("no end of envoi") << "sans-fin-envoi.dsn"
                                         << "S21.G00.40.014,'10'\nEND";
        QTest::newRow("wrong count of rubriques") << "compte-faux.dsn"
                                                  << "S90.G00.90.001";
        QTest::newRow("cut in a record") << "coupe.dsn"
                                         << "'Responsable";
    }

    // One malformed file among good ones stops everything.
    void malformedInputWritesNothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, lineText);
        const QString path = dsn(QStringLiteral("malformed/") + file);
        // "…\nEND": the file's last line.
        const int line = lineText.isEmpty()             ? 1
            : lineText.endsWith(QLatin1String("\nEND")) ? int(bytesOf(path).count('\n'))
                                                        : lineOf(bytesOf(path), lineText);
        // The register's bytes are hashed before the run, so any write at all, even one that
        // changes nothing visible, is caught.
        const QByteArray before = QCryptographicHash::hash(bytesOf(m_file), QCryptographicHash::Sha256);
        // A valid declaration is given first and the malformed one second. The valid one must not
        // be written either.
        const Result result = run({"import-dsn", m_file, "--company", QString::number(m_societe), "--apply",
                                   dsn("fin-de-contrat.dsn"), path});
        // Exit code 7 marks a malformed input. The message names the file and the line as "path,
        // ligne N : ".
        QCOMPARE(result.code, 7);
        QVERIFY2(result.err.contains(QStringLiteral("%1, ligne %2 : ").arg(path).arg(line)), qPrintable(result.err));
        // Nothing reaches standard output: no partial preview is printed before the refusal.
        QVERIFY(result.out.isEmpty());
        QCOMPARE(QCryptographicHash::hash(bytesOf(m_file), QCryptographicHash::Sha256), before);
    }

    // A deposit as a payroll program sends it: its envelope around three
    // envois, each imported.
    void wholeDeposit()
    {
        // A single file holding three envois is imported with --apply in one run.
        const Result result = run(
            {"import-dsn", m_file, "--company", QString::number(m_societe), "--apply", dsn("depot-trois-envois.dsn")});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        reopen();
        // The monthly declaration's nine people, the seasonal worker's exit
        // from the end-of-contract report, and the third envoi's newcomer.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM personnes WHERE brouillon = 1")), 10);
        // Exactly one MARTIN Paul: the third envoi's newcomer.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM personnes WHERE nom = 'MARTIN' AND prenom = 'Paul'")), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM personnes WHERE nom = 'FAURE'"
                                      " AND date_sortie = '2024-09-30'")),
                 1);
    }

    // What needs a choice (two identities under one number, a date after
    // the declared month) is listed with its line, and --apply writes nothing.
    void undecidedLinesRefuseApply()
    {
        // The preview still exits with 0 while listing what needs a choice. The line it cites is
        // found in the file by the date's text.
        const QString company = QString::number(m_societe);
        Result result = run({"import-dsn", m_file, "--company", company, dsn("a-decider.dsn")});
        QCOMPARE(result.code, 0);
        const QByteArray bytes = bytesOf(dsn("a-decider.dsn"));
        QVERIFY2(result.out.contains(QStringLiteral("ligne %1 : date d'entrée 01/01/2099 postérieure au mois déclaré"
                                                    " (06/2024)")
                                         .arg(lineOf(bytes, QStringLiteral("'01012099'")))),
                 qPrintable(result.out));
        QVERIFY2(result.out.contains(QStringLiteral("même N° de sécurité sociale que MARCHAND Julie")),
                 qPrintable(result.out));
        QVERIFY2(result.out.contains(QStringLiteral("même N° de sécurité sociale que LEFÈVRE Bénédicte")),
                 qPrintable(result.out));
        const QByteArray before = QCryptographicHash::hash(bytesOf(m_file), QCryptographicHash::Sha256);
        result = run({"import-dsn", m_file, "--company", company, "--apply", dsn("a-decider.dsn")});
        // Exit code 4 with the three undecided proposals counted, and the register's hash
        // unchanged.
        QCOMPARE(result.code, 4);
        QVERIFY2(result.err.contains(QStringLiteral("3 proposition(s) marquée(s) « à décider »")),
                 qPrintable(result.err));
        QCOMPARE(QCryptographicHash::hash(bytesOf(m_file), QCryptographicHash::Sha256), before);
    }

    // REGISTRE, DSN and CSV are placeholders replaced by real paths in exitCodes. Codes seen: 1
    // for command-line errors, 2 for a missing file, 3 when the register cannot be opened (here a
    // declaration is given in its place), and 4 for an unknown company.
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no company") << QStringList{"import-dsn", "REGISTRE", "DSN"} << 1 << "--company manquant";
        QTest::newRow("no input") << QStringList{"import-dsn", "REGISTRE", "--company", "1"} << 1
                                  << "aucun fichier à importer";
        QTest::newRow("unknown option") << QStringList{"import-csv", "REGISTRE", "--company", "1", "--force", "CSV"}
                                        << 1 << "option inconnue";
        QTest::newRow("two spreadsheets")
            << QStringList{"import-csv", "REGISTRE", "--company", "1", "CSV", "CSV"} << 1 << "un seul tableau";
        QTest::newRow("missing declaration")
            << QStringList{"import-dsn", "REGISTRE", "--company", "1", "/nulle/part.dsn"} << 2 << "fichier introuvable";
        QTest::newRow("missing register")
            << QStringList{"import-dsn", "/nulle/part.ldg", "--company", "1", "DSN"} << 2 << "fichier introuvable";
        QTest::newRow("unreadable register")
            << QStringList{"import-dsn", "DSN", "--company", "1", "DSN"} << 3 << "impossible d'ouvrir";
        QTest::newRow("unknown company") << QStringList{"import-csv", "REGISTRE", "--company", "99", "CSV"} << 4
                                         << "aucune société n'a l'identifiant 99";
    }

    void exitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // replaceInStrings is case-sensitive. "import-dsn" and "/nulle/part.dsn" keep their
        // lowercase "dsn" and are not turned into paths. None of these rows has --apply, so run
        // adds no account.
        args.replaceInStrings(QStringLiteral("REGISTRE"), m_file);
        args.replaceInStrings(QStringLiteral("DSN"), dsn(QStringLiteral("mensuelle.dsn")));
        args.replaceInStrings(QStringLiteral("CSV"), csv(QStringLiteral("personnel-utf8-virgule.csv")));
        const Result result = run(args);
        QCOMPARE(result.code, code);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
    }

    // The spreadsheet: bad rows named on standard error, the others written.
    void importCsv()
    {
        // A Windows-1252 table with ";" separators. Rows 7 and 11 are refused on standard error,
        // yet the run exits with 0 and writes the six other rows.
        const Result result = run({"import-csv", m_file, "--company", QString::number(m_societe), "--apply",
                                   csv(QStringLiteral("personnel-windows1252-pointvirgule.csv"))});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        QVERIFY(result.err.contains(QStringLiteral("Ligne 7 non importée : Date de naissance « 31/02/1999 »")));
        QVERIFY(result.err.contains(QStringLiteral("Ligne 11 non importée")));
        // A column the importer does not know is reported by its title and skipped.
        QVERIFY(result.err.contains(QStringLiteral("Colonnes ignorées : Couleur préférée")));
        QVERIFY(result.out.contains(QStringLiteral("Import enregistré : 6 brouillon(s)")));
        reopen();
        QCOMPARE(count("SELECT count(*) FROM personnes WHERE brouillon = 1"), 6);
        // Accents must survive the Windows-1252 decoding: "Lefèvre" is found by its stored name.
        QSqlQuery row;
        QVERIFY(row.exec("SELECT * FROM personnes WHERE nom = 'Lefèvre'") && row.next());
        QCOMPARE(row.value("prenom").toString(), QStringLiteral("Bénédicte"));
        QCOMPARE(row.value("cadre").toString(), QStringLiteral("1"));
        QCOMPARE(row.value("service").toString(), QStringLiteral("ACHATS"));
        // finish() releases the query before the connection is closed for the next run.
        row.finish();
        QSqlDatabase::database().close();
        // The same table again proposes nothing.
        const Result again = run({"import-csv", m_file, "--company", QString::number(m_societe),
                                  csv(QStringLiteral("personnel-utf8-bom-pointvirgule.csv"))});
        QVERIFY(again.out.contains(QStringLiteral("Propositions : 0 nouvelle(s) fiche(s)")));
    }

    // The register as CSV, read back by the program's own reader: every
    // entry and history row, the accents, and a formula kept as text.
    void exportCsv()
    {
        // Two entries are made directly through the store. One has a job that looks like a
        // formula. The other's job is then changed, so the export holds a history row.
        reopen();
        db->session().setCompanyId(m_societe);
        const auto add = [this](const QString& nom, const QString& poste) {
            FieldMap map;
            // Every person field is present as an empty string before the few used here are set.
            for (const QString& field : PersonEntries::personneFields())
                map.insert(field, QString(QLatin1String("")));
            map.insert(QStringLiteral("nom"), nom);
            map.insert(QStringLiteral("prenom"), QStringLiteral("Hélène"));
            map.insert(QStringLiteral("type_contrat"), QStringLiteral("C.D.I"));
            map.insert(QStringLiteral("poste"), poste);
            map.insert(QStringLiteral("date_entree"), QStringLiteral("02/01/2024"));
            const int id = db->persons().insertPersonne(map);
            // Returns 0 when either the insert or the validation fails, so a single QVERIFY
            // catches both.
            return id > 0 && db->persons().validatePersonne(id) ? id : 0;
        };
        QVERIFY(add(QStringLiteral("Lefèvre"), QStringLiteral("=1+1")));
        const int moreau = add(QStringLiteral("Moreau"), QStringLiteral("Vendeuse"));
        QVERIFY(moreau);
        FieldMap changed = db->persons().getPersonne(moreau);
        changed[QStringLiteral("poste")] = QStringLiteral("Chef de rayon");
        // The entry date is set again in the same day/month/year form used at insertion, together
        // with the new job.
        changed[QStringLiteral("date_entree")] = QStringLiteral("02/01/2024");
        QVERIFY(db->persons().updatePersonne(moreau, changed));
        QSqlDatabase::database().close();

        // The CSV is written next to the register, inside the folder m_registers provides.
        const QString out = m_registers.filePath(QStringLiteral("registre.csv"));
        const Result result
            = run({"export", m_file, "--company", QString::number(m_societe), "--register", "employees", "--csv", out});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        // The exported file must give no read permission to the group or to others.
        QCOMPARE(QFile(out).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        const QByteArray bytes = bytesOf(out);
        // The bytes start with the UTF-8 byte-order mark and use CRLF line ends. The formula-like
        // job is written as the cell '=1+1, with a leading apostrophe.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("\r\n"));
        QVERIFY(bytes.contains(";'=1+1;"));
        Csv::Table table;
        Csv::Error error;
        // The program's own reader must accept the file and detect ";" as its separator.
        QVERIFY(Csv::read(bytes, &table, &error));
        QCOMPARE(table.separator, QLatin1Char(';'));
        QCOMPARE(table.rows.size(), 4); // header, two entries, one day of changes
        const QStringList header = table.rows.first();
        // Columns are found by their header titles, not by fixed positions.
        const int nom = header.indexOf(QStringLiteral("Nom"));
        const int prenom = header.indexOf(QStringLiteral("Prénoms"));
        const int emploi = header.indexOf(QStringLiteral("Emploi"));
        QCOMPARE(table.rows.at(1).at(nom), QStringLiteral("Lefèvre"));
        QCOMPARE(table.rows.at(1).at(prenom), QStringLiteral("Hélène"));
        // unprotectCell removes the apostrophe and gives back the job as entered.
        QCOMPARE(Csv::unprotectCell(table.rows.at(1).at(emploi)), QStringLiteral("=1+1"));
        QCOMPARE(table.rows.at(2).at(nom), QStringLiteral("Moreau"));
        QCOMPARE(table.rows.at(2).at(emploi), QStringLiteral("Chef de rayon"));
        // The last row is labelled "Valeurs antérieures" and holds Moreau's former job,
        // "Vendeuse". Its second cell must not be empty.
        QCOMPARE(table.rows.at(3).first(), QStringLiteral("Valeurs antérieures"));
        QCOMPARE(table.rows.at(3).at(emploi), QStringLiteral("Vendeuse"));
        QVERIFY(!table.rows.at(3).at(1).isEmpty());
    }

    // The register exported as CSV and as .xlsx by one command: importing
    // either into the other company proposes the same persons, line for line;
    // a broken workbook is refused as a malformed file.
    void exportedWorkbookImportsAsItsCsv()
    {
        reopen();
        db->session().setCompanyId(m_societe);
        // Each row lists name, first name, job, social security number, birth date and entry date.
        // "=1+1" and "-Vendeuse" both begin like formulas, and Moreau has no number.
        const QList<QStringList> people{
            {"Lefèvre", "Bénédicte", "=1+1", "285036912304579", "14/03/1985", "01/09/2015"},
            {"Moreau", "Hélène", "-Vendeuse", "", "05/01/1992", "02/01/2024"},
        };
        for (const QStringList& person : people) {
            FieldMap map;
            for (const QString& field : PersonEntries::personneFields())
                map.insert(field, QString(QLatin1String("")));
            map.insert(QStringLiteral("nom"), person.at(0));
            map.insert(QStringLiteral("prenom"), person.at(1));
            map.insert(QStringLiteral("poste"), person.at(2));
            map.insert(QStringLiteral("numero_ss"), person.at(3));
            map.insert(QStringLiteral("date_naissance"), person.at(4));
            map.insert(QStringLiteral("date_entree"), person.at(5));
            map.insert(QStringLiteral("type_contrat"), QStringLiteral("C.D.I"));
            map.insert(QStringLiteral("nationalite"), QStringLiteral("Française"));
            const int id = db->persons().insertPersonne(map);
            QVERIFY(id > 0 && db->persons().validatePersonne(id));
        }
        QSqlDatabase::database().close();

        const QString csvOut = m_registers.filePath(QStringLiteral("registre.csv"));
        const QString xlsxOut = m_registers.filePath(QStringLiteral("registre.xlsx"));
        // One export writes both the CSV and the workbook. The output names the workbook's path.
        const Result exported = run({"export", m_file, "--company", QString::number(m_societe), "--register",
                                     "employees", "--csv", csvOut, "--xlsx", xlsxOut});
        QVERIFY2(exported.code == 0, qPrintable(exported.err));
        QVERIFY(exported.out.contains(QStringLiteral("Classeur écrit : ") + xlsxOut));
        QCOMPARE(QFile(xlsxOut).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        // Both files are previewed into the other company. Each preview names its own input file,
        // so the two names are replaced by TABLEAU before the outputs are compared in full.
        // Standard error must match as it is.
        const QString other = QString::number(m_other);
        const Result fromCsv = run({"import-csv", m_file, "--company", other, csvOut});
        const Result fromXlsx = run({"import-csv", m_file, "--company", other, xlsxOut});
        QVERIFY2(fromCsv.code == 0, qPrintable(fromCsv.err));
        QVERIFY2(fromXlsx.code == 0, qPrintable(fromXlsx.err));
        QCOMPARE(fromXlsx.out.count(QStringLiteral("Nouvelle personne (brouillon) : ")), 2);
        QVERIFY2(fromXlsx.out.contains(QStringLiteral("Lefèvre Bénédicte — C.D.I, =1+1, entrée le 01/09/2015")),
                 qPrintable(fromXlsx.out));
        QCOMPARE(QString(fromXlsx.out).replace(QStringLiteral("registre.xlsx"), QStringLiteral("TABLEAU")),
                 QString(fromCsv.out).replace(QStringLiteral("registre.csv"), QStringLiteral("TABLEAU")));
        QCOMPARE(fromXlsx.err, fromCsv.err);

        // Applied, the formula-looking job is stored as the text it was.
        const Result applied = run({"import-csv", m_file, "--company", other, "--apply", xlsxOut});
        QVERIFY2(applied.code == 0, qPrintable(applied.err));
        reopen();
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM personnes WHERE societe_id = %1 AND poste = '=1+1' AND "
                                      "numero_ss = '285036912304579' AND date_naissance = '1985-03-14'")
                           .arg(m_other)),
                 1);
        QSqlDatabase::database().close();

        // A broken workbook made of the first 300 bytes of the real one. The write check also
        // requires the real workbook to be at least that long.
        const QString broken = m_registers.filePath(QStringLiteral("casse.xlsx"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytesOf(xlsxOut).left(300)) == 300);
        file.close();
        // The whole register file is kept, and it must come back byte for byte after the refusal.
        const QByteArray before = bytesOf(m_file);
        const Result refused = run({"import-csv", m_file, "--company", other, "--apply", broken});
        // An unreadable workbook gets the same exit code, 7, as a malformed declaration.
        QCOMPARE(refused.code, 7);
        QVERIFY2(refused.err.contains(QStringLiteral("ce n'est pas un classeur .xlsx lisible")),
                 qPrintable(refused.err));
        QCOMPARE(bytesOf(m_file), before);
    }

    // A CSV never replaces the register itself nor follows a symbolic link.
    void csvOutputIsConfined()
    {
        // Naming the register itself as the CSV output is refused with code 1, and the register's
        // bytes stay as they were.
        const QByteArray before = bytesOf(m_file);
        const QString company = QString::number(m_societe);
        Result result = run({"export", m_file, "--company", company, "--register", "employees", "--csv", m_file});
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains(QStringLiteral("fichier du registre")), qPrintable(result.err));
        QCOMPARE(bytesOf(m_file), before);

        const QString target = m_registers.filePath(QStringLiteral("ailleurs.txt"));
        const QString link = m_registers.filePath(QStringLiteral("lien.csv"));
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("à garder") > 0);
        other.close();
        // On Unix, QFile::link makes lien.csv a symbolic link to ailleurs.txt. The export through
        // it is refused, and the target keeps its text.
        QVERIFY(QFile::link(target, link));
        result = run({"export", m_file, "--company", company, "--register", "employees", "--csv", link});
        QCOMPARE(result.code, 1);
        QVERIFY2(result.err.contains(QStringLiteral("lien symbolique")), qPrintable(result.err));
        QCOMPARE(bytesOf(target), QStringLiteral("à garder").toUtf8());
    }
};

// QTEST_MAIN provides main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestAdminImport)
#include "tst_admin_import.moc"
