// ledgora-admin check, run as a separate program on a small register whose
// gaps are known: the exact lines it prints and its exit codes.

#include "registerstore.h"
#include "testsupport.h"

#include <QProcess>
#include <QtTest>

class TestAdminCheck : public QObject
{
    Q_OBJECT

private:
    // Temporary installation and register files: filePath gives the paths of ledgora.ini, passed
    // to every run through --installation, and of r1.ldg, the register that check reads.
    TestSupport::TestRegisters m_registers;
    // The store through which this process writes the fixture entries; the tool then reads the
    // same file as a separate process.
    RegisterStore* db = nullptr;
    QString m_file;
    // Ids returned by insertSociete, later formatted into the expected headings and passed as
    // --company values.
    int m_atelier = 0;
    int m_fournil = 0;
    int m_complet = 0;
    // Id of the unvalidated entry, which appears in its expected "Brouillon" line in place of an
    // N°.
    int m_draft = 0;

    // One run of the tool: its exit code, or -1 after a timeout or a crash, and its two output
    // streams, read separately.
    struct Result
    {
        int code;
        QString out;
        QString err;
    };

    Result run(const QStringList& args)
    {
        QProcess tool;
        // Standard output and standard error are kept apart, so the expected report lines and the
        // error summary are checked on their own streams.
        tool.setProcessChannelMode(QProcess::SeparateChannels);
        tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                   QStringList{QStringLiteral("--installation"), m_registers.filePath(QStringLiteral("ledgora.ini"))}
                       + args);
        // Closing the input tells the tool that no input follows, so it cannot wait on stdin until
        // the 60 s timeout.
        tool.closeWriteChannel();
        if (!tool.waitForFinished(60000))
            return {-1, {}, {}};
        // The exit code counts only on a normal exit; a crash yields -1, which matches no expected
        // code.
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
    }

    // Each field of `complete` that personne lacks is added, while a field that personne gives,
    // even as "", is kept. BERNARD passes date_naissance and sexe as "" and so misses exactly
    // "Date de naissance, Sexe".
    int add(int societe, FieldMap personne, bool validate)
    {
        const FieldMap complete{{"prenom", "léa"},
                                {"nationalite", "Française"},
                                {"date_naissance", "03/04/1990"},
                                {"sexe", "Femme"},
                                {"poste", "commis"},
                                {"type_contrat", "C.D.I"},
                                {"date_entree", "01/02/2020"},
                                {"qualification", "Employé"}};
        for (auto it = complete.cbegin(); it != complete.cend(); ++it) {
            if (!personne.contains(it.key()))
                personne.insert(it.key(), it.value());
        }
        // The company is set on the session before the insert, because insertPersonne takes no
        // company argument.
        db->session().setCompanyId(societe);
        const int id = db->persons().insertPersonne(personne);
        // Left unvalidated, an entry is reported as "Brouillon <id>" rather than with an N°, as
        // the expected lines show.
        if (validate)
            db->persons().validatePersonne(id);
        return id;
    }

private slots:
    void initTestCase()
    {
        db = RegisterStore::getInstance();
        QVERIFY(m_registers.openNew());
        m_file = m_registers.filePath(QStringLiteral("r1.ldg"));
        m_atelier = db->references().insertSociete({{"nom", "Atelier"}});
        m_fournil = db->references().insertSociete({{"nom", "Fournil"}});
        m_complet = db->references().insertSociete({{"nom", "Complet"}});
        // N° counts within each company: EVRARD, the only entry of Fournil, is reported as N° 1.
        add(m_atelier, {{"nom", "ARNAUD"}}, true); // N° 1, complete
        add(m_atelier, {{"nom", "BERNARD"}, {"date_naissance", ""}, {"sexe", ""}}, true); // N° 2
        add(m_atelier,
            {{"nom", "CHRAIBI"},
             {"prenom", "amine"},
             {"nationalite", "Marocaine"},
             {"etr_type_doc", "Carte de séjour"}},
            true); // N° 3
        // A STAGIAIRE contract brings its own mandatory fields; none is given here, so the draft
        // misses the three internship fields.
        m_draft = add(m_atelier, {{"nom", "DURAND"}, {"type_contrat", "STAGIAIRE"}, {"lieu", "Cuisine"}}, false);
        add(m_fournil, {{"nom", "EVRARD"}, {"poste", ""}}, true);
        add(m_complet, {{"nom", "FABRE"}}, true);
    }

    void linesAndExitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("lines");
        const QString atelier = QString::number(m_atelier);
        const QStringList atelierLines{
            "N° 2 BERNARD léa : Date de naissance, Sexe",
            // D1221-23 8°: the permit's end of validity is the alerts' business.
            "N° 3 CHRAIBI amine : N° d'ordre du titre de travail",
            QStringLiteral(
                "Brouillon %1 DURAND léa : Date de début du stage, Date de fin prévue du stage, Nom du tuteur")
                .arg(m_draft)};
        // Exit code 6 when some entry lacks a mandatory mention; 0 when none does, with the single
        // reassuring line.
        QTest::newRow("one company") << QStringList{"--company", atelier} << 6 << atelierLines;
        QTest::newRow("complete company") << QStringList{"--company", QString::number(m_complet)} << 0
                                          << QStringList{"Aucune mention obligatoire ne manque."};
        // Without --company each company that has gaps gets a heading "Société <nom> (<id>) :"
        // followed by its lines, while Complet has none and so gets no heading.
        QTest::newRow("every company") << QStringList{} << 6
                                       << QStringList{QStringLiteral("Société Atelier (%1) :").arg(m_atelier)}
                + atelierLines
                + QStringList{QStringLiteral("Société Fournil (%1) :").arg(m_fournil), "N° 1 EVRARD léa : Emploi"};
    }

    void linesAndExitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QStringList, lines);
        const Result result = run(QStringList{QStringLiteral("check"), m_file} + args);
        QCOMPARE(result.code, code);
        // SkipEmptyParts drops the empty piece after the final newline, so only the printed lines
        // are compared.
        QCOMPARE(result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), lines);
        // When entries are incomplete the summary goes to standard error; otherwise standard error
        // must stay empty.
        if (code == 6)
            QVERIFY2(result.err.contains(QStringLiteral("fiches incomplètes")), qPrintable(result.err));
        else
            QVERIFY(result.err.isEmpty());
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        // Exit codes for refusals: 4 for an unknown company id, 1 for bad arguments or options, 2
        // for a register file that is absent.
        QTest::newRow("unknown company") << QStringList{"--company", "999"} << 4;
        QTest::newRow("company not a number") << QStringList{"--company", "trois"} << 1;
        QTest::newRow("option without value") << QStringList{"--company"} << 1;
        QTest::newRow("unknown option") << QStringList{"--societe", "1"} << 1;
        QTest::newRow("missing file") << QStringList{"@absent"} << 2;
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        // The "@absent" marker swaps the register path for one that does not exist and is then
        // removed, so it never reaches the tool as an argument.
        const QString file = args.value(0) == QLatin1String("@absent") ? m_registers.filePath("absent.ldg") : m_file;
        if (args.value(0) == QLatin1String("@absent"))
            args.removeFirst();
        const Result result = run(QStringList{QStringLiteral("check"), file} + args);
        QCOMPARE(result.code, code);
        // A refusal writes nothing on standard output, only a line beginning with "Erreur : " on
        // standard error.
        QVERIFY(result.out.isEmpty());
        QVERIFY(result.err.startsWith(QStringLiteral("Erreur : ")));
    }
};

QTEST_GUILESS_MAIN(TestAdminCheck)
#include "tst_admin_check.moc"
