// `ledgora-admin demo`: a register a new user can try at once, run as a
// separate program, then read back as the program reads it.

#include "registerstore.h"
#include "testsupport.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Each test runs ledgora-admin as a child process against a throwaway installation, then opens the
// register it wrote through the shared store and checks it with SQL.
class TestDemoRegister : public QObject
{
    Q_OBJECT

private:
    // Holds the installation file and every register the tests create; QTemporaryDir removes the
    // directory when the test object goes away.
    QTemporaryDir m_dir;
    QString m_ini;
    // The store instance taken in initTestCase; each test reopens it on the register it checks.
    RegisterStore* db = nullptr;

    // Outcome of one run of the tool, with its standard output and error decoded as UTF-8.
    struct Result
    {
        // -1 when the tool timed out or did not exit normally, so it never matches the exit codes
        // the tests expect.
        int code;
        QString out;
        QString err;
    };

    // Starts the tool with the test installation ahead of the given arguments, feeds input on
    // standard input and waits up to two minutes. Closing the write channel gives the tool
    // end-of-file right after the input, so an empty input reads as a missing password.
    Result run(const QStringList& args, const QByteArray& input)
    {
        QProcess tool;
        tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                   QStringList{QStringLiteral("--installation"), m_ini} + args);
        tool.write(input);
        tool.closeWriteChannel();
        if (!tool.waitForFinished(120000))
            return {-1, {}, {}};
        // exitCode only means something after a normal exit; a crash is reported as -1.
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
    }

    // Runs a query on the default database connection and returns the integer in the first column
    // of its first row, or -1 when there is no row.
    static int count(const QString& sql)
    {
        QSqlQuery query(sql);
        return query.next() ? query.value(0).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        // Test mode sends QStandardPaths locations to test directories, so the runs stay away from
        // the user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        TestSupport::useTestInstallation(m_dir.path());
        // The installation file passed to every run as --installation.
        m_ini = m_dir.filePath(QStringLiteral("ledgora.ini"));
        db = RegisterStore::getInstance();
    }

    // A run stopped half-way leaves no register under the name asked for,
    // and nothing in the way of the next run.
    void stoppedHalfWay()
    {
        const QString file = m_dir.filePath(QStringLiteral("coupe.ldg"));
        QProcess tool;
        // A million entries keeps the tool writing long enough for it to be killed before it
        // finishes.
        tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                   {QStringLiteral("--installation"), m_ini, QStringLiteral("demo"), file, QStringLiteral("--entries"),
                    QStringLiteral("1000000"), QStringLiteral("--account"), QStringLiteral("admin")});
        tool.write("Mot de passe demo\n");
        tool.closeWriteChannel();
        // Stopped as soon as it has started writing.
        const auto started = [this] {
            // Matches hidden files and any name containing coupe.ldg, so a work file written
            // beside the target also counts as a start.
            return !QDir(m_dir.path()).entryList({QStringLiteral("*coupe.ldg*")}, QDir::Files | QDir::Hidden).isEmpty();
        };
        // Waits at most a minute for writing to begin, or for the tool to have already ended.
        QTRY_VERIFY_WITH_TIMEOUT(started() || tool.state() == QProcess::NotRunning, 60000);
        tool.kill();
        QVERIFY(tool.waitForFinished(30000));
        QVERIFY(!QFile::exists(file));

        // A second, small run to the same name must succeed, so nothing left by the killed run may
        // block it.
        const Result again = run({"demo", file, "--entries", "30", "--account", "admin"}, "Mot de passe demo\n");
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QVERIFY(QFile::exists(file));
        QVERIFY(db->openDataFile(file));
        QCOMPARE(count("SELECT count(*) FROM personnes"), 30);
    }

    void demoRegister()
    {
        const QString file = m_dir.filePath(QStringLiteral("demo.ldg"));
        const Result result = run({"demo", file, "--entries", "120", "--account", "admin"}, "Mot de passe demo\n");
        QVERIFY2(result.code == 0, qPrintable(result.err));
        // The summary on standard output gives the entry count, and the password fed on standard
        // input must never be echoed.
        QVERIFY(result.out.contains(QStringLiteral("Personnes : 120")));
        QVERIFY(!result.out.contains(QStringLiteral("Mot de passe demo")));

        QVERIFY(db->openDataFile(file));
        // The account named on the command line must log in with the password that was fed on
        // standard input.
        QCOMPARE(db->accounts().login(QStringLiteral("admin"), QStringLiteral("Mot de passe demo")).value("pseudo"),
                 QStringLiteral("admin"));
        QCOMPARE(count("SELECT count(*) FROM personnes"), 120);
        // At least one entry is left as a draft; drafts are kept out of the type and numbering
        // checks below.
        QVERIFY(count("SELECT count(*) FROM personnes WHERE brouillon = 1") >= 1);

        // Every contract type is in the register.
        QSet<QString> types;
        QSqlQuery typeQuery(QStringLiteral("SELECT DISTINCT type_contrat FROM personnes WHERE brouillon = 0"));
        while (typeQuery.next())
            types << typeQuery.value(0).toString();
        QStringList all = db->persons().getTypesContrat();
        // The demonstration has no civic-service volunteer.
        all.removeAll(QStringLiteral("VOLONTAIRE SERVICE CIVIQUE"));
        // A set comparison: order and repeats do not matter, but each listed type must appear and
        // no other.
        QCOMPARE(types, QSet<QString>(all.cbegin(), all.cend()));

        // Interns with their school and agreement, temporary workers with
        // their agency, lent workers with their group, foreign workers with
        // their permit.
        QCOMPARE(count("SELECT count(*) FROM personnes WHERE type_contrat = 'STAGIAIRE' AND (stage_ecole_text = ''"
                       " OR stage_ecole_id NOT IN (SELECT id FROM ecoles) OR stage_num_conv = ''"
                       " OR stage_nom_tuteur = '')"),
                 0);
        // A temporary worker whose agency id has no row in the interim table is counted.
        QCOMPARE(count("SELECT count(*) FROM personnes WHERE type_contrat LIKE 'TEMPORAIRE%' AND"
                       " interim_societe_id NOT IN (SELECT id FROM interim)"),
                 0);
        // The same rule for lent workers and the group_employeur table.
        QCOMPARE(count("SELECT count(*) FROM personnes WHERE type_contrat LIKE 'GROUPEMENT%' AND"
                       " ge_societe_id NOT IN (SELECT id FROM group_employeur)"),
                 0);
        // The nationality lists must be loaded from the file installed beside the tool before they
        // can be read.
        db->references().loadNationalites(QStringLiteral(LEDGORA_BIN_DIR "/nationalites.lst"));
        QStringList labels, europe;
        for (const FieldMap& n : qAsConst(db->references().nationalites()))
            labels << n.value("label");
        for (const FieldMap& n : qAsConst(db->references().nationalitesUE()))
            europe << n.value("label");
        int foreign = 0;
        QSqlQuery people(QStringLiteral("SELECT nom, prenom, nationalite, etr_type_doc, etr_date_fin, numero_ss,"
                                        " date_entree, date_sortie FROM personnes"));
        while (people.next()) {
            QVERIFY(!people.value(0).toString().isEmpty() && !people.value(1).toString().isEmpty());
            const QString nationalite = people.value(2).toString();
            QVERIFY2(labels.contains(nationalite), qPrintable(nationalite));
            // A nationality outside the European list counts as foreign and needs a permit type
            // and an ISO permit end date.
            if (!europe.contains(nationalite)) {
                ++foreign;
                QVERIFY(!people.value(3).toString().isEmpty());
                QVERIFY(QDate::fromString(people.value(4).toString(), Qt::ISODate).isValid());
            }
            // A social-security number with its key.
            const QString ss = people.value(5).toString();
            QCOMPARE(ss.size(), 15);
            // The key is 97 minus the first thirteen digits modulo 97; for 1000000000000, 10^12
            // mod 97 is 50, so the key is 47.
            QCOMPARE(97 - ss.left(13).toLongLong() % 97, ss.right(2).toLongLong());
            const QString sortie = people.value(7).toString();
            // An empty exit date means the person is still employed; otherwise exit and entry are
            // compared as text.
            QVERIFY(sortie.isEmpty() || sortie >= people.value(6).toString());
        }
        QVERIFY(foreign > 0);

        // Register numbers run 1, 2, 3 … in each company; some entries were
        // changed on several days, and the list shows those days.
        QCOMPARE(count("SELECT count(*) FROM (SELECT societe_id, count(*) c, max(num_ordre) m FROM personnes"
                       " WHERE brouillon = 0 GROUP BY societe_id) WHERE c <> m"),
                 0);
        // The first ten characters of each update date give its day; at least one person must have
        // been updated on two distinct days.
        QVERIFY(count("SELECT count(*) FROM (SELECT personne_id FROM personnes_updates"
                      " GROUP BY personne_id HAVING count(DISTINCT substr(date, 1, 10)) >= 2)")
                > 0);
        // The person list is read for one company, the one with the smallest id.
        db->session().setCompanyId(count("SELECT min(id) FROM societe"));
        int historyMaps = 0;
        for (const FieldMap& row : db->persons().getPersonnesByBrouillon(0))
            historyMaps += row.value("type") == QLatin1String("update") ? 1 : 0;
        QVERIFY(historyMaps > 0);
    }

    void refusals_data()
    {
        // Each row gives the --entries value, the standard input, whether the target exists
        // beforehand, and the exit code expected.
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("code");
        // Bad entry counts exit with 1; a missing password or an existing target exits with 4.
        QTest::newRow("not a number") << "beaucoup" << QByteArray("pw\n") << false << 1;
        QTest::newRow("zero") << "0" << QByteArray("pw\n") << false << 1;
        QTest::newRow("no password") << "10" << QByteArray() << false << 4;
        QTest::newRow("existing file") << "10" << QByteArray("pw\n") << true << 4;
    }

    void refusals()
    {
        QFETCH(QString, entries);
        QFETCH(QByteArray, input);
        QFETCH(bool, existing);
        QFETCH(int, code);
        // The file is named after the row tag with spaces turned into dashes, e.g. "not a number"
        // gives refus-not-a-number.ldg.
        const QString file
            = m_dir.filePath(QStringLiteral("refus-%1.ldg").arg(QTest::currentDataTag()).replace(' ', '-'));
        if (existing) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("contenu");
        }
        const Result result = run({"demo", file, "--entries", entries, "--account", "admin"}, input);
        QCOMPARE(result.code, code);
        // Every refusal must explain itself on standard error.
        QVERIFY(!result.err.isEmpty());
        // The target exists afterwards exactly when it existed before, and an existing file keeps
        // its content byte for byte.
        QCOMPARE(QFileInfo::exists(file), existing);
        if (existing) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("contenu"));
        }
    }
};

// Runs the tests with a core application and no GUI; the moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDemoRegister)
#include "tst_demoregister.moc"
