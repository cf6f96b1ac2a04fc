// ledgora-admin export, run as a separate program, against the program's own
// PDF export of the same register.

#include "ledgoraversion.h"
#include "mydatabase.h"
#include "printjob.h"
#include "registerdocument.h"
#include "testsupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

namespace {

struct Result
{
    int code;
    QString out;
    QString err;
};

using TestSupport::pdfPageCount;
using TestSupport::pdfText;

// Takes the files the program would open on the desktop.
class UrlSink : public QObject
{
    Q_OBJECT
public slots:
    void openUrl(const QUrl&) { }
};

} // namespace

class TestAdminExport : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_registers;
    UrlSink m_opened;
    myDatabase* db = nullptr;
    QString m_file;
    int m_societe = 0;

    Result run(const QStringList& args, const QByteArray& input = {})
    {
        QProcess tool;
        tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                   QStringList{QStringLiteral("--installation"), m_registers.filePath(QStringLiteral("ledgora.ini"))}
                       + args);
        tool.write(input);
        tool.closeWriteChannel();
        if (!tool.waitForFinished(180000))
            return {-1, {}, {}};
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
    }

    void addPersonne(const QString& nom, const QString& type, const QString& entree)
    {
        const int id = db->insertPersonne({{QStringLiteral("nom"), nom},
                                           {QStringLiteral("prenom"), QStringLiteral("Léa")},
                                           {QStringLiteral("type_contrat"), type},
                                           {QStringLiteral("poste"), QStringLiteral("Préparatrice")},
                                           {QStringLiteral("date_entree"), entree}});
        QVERIFY(db->validatePersonne(id));
    }

    // The same register exported by the program's pipeline.
    int programExport(RegisterKind kind, const PrintPeriod& period, const QString& pdf)
    {
        QWidget window;
        PrintJob job(&window);
        QSignalSpy finished(&job, &PrintJob::finished);
        PrintHeader header;
        header.societeName = QStringLiteral("Fournil & Cie");
        header.period = period;
        job.exportPdf(pdf, [&] { return buildRegisterHtml(kind, header, registerRows(db, m_societe, kind, period)); });
        if (!finished.wait(120000) || !finished.first().first().toBool())
            return -1;
        return job.lastPageCount();
    }

private slots:
    void initTestCase()
    {
        // The program's export opens its PDF: not in a test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "openUrl");
        db = myDatabase::getInstance();
        QVERIFY(m_registers.openNew());
        m_file = m_registers.filePath(QStringLiteral("r1.ldg"));
        db->currentSocieteId = m_societe
            = db->insertSociete({{QStringLiteral("nom"), QStringLiteral("Fournil & Cie")}});
        for (int i = 1; i <= 60; ++i)
            addPersonne(QStringLiteral("Salarié%1").arg(i), QStringLiteral("C.D.I"),
                        QStringLiteral("%1/03/2016").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        addPersonne(QStringLiteral("Stagiaire1"), QStringLiteral("STAGIAIRE"), QStringLiteral("01/09/2017"));
        addPersonne(QStringLiteral("Nguyễn"), QStringLiteral("STAGIAIRE"), QStringLiteral("01/09/2017"));
    }

    void samePagesAsTheProgram_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("name");
        QTest::newRow("employees") << QStringList{"--register", "employees"} << int(RegisterKind::Salaries)
                                   << int(PrintPeriod::All) << 0 << 1 << "Salarié60";
        QTest::newRow("interns, a year") << QStringList{"--register", "interns", "--year", "2017"}
                                         << int(RegisterKind::Stagiaires) << int(PrintPeriod::Year) << 2017 << 1
                                         << "Nguyễn";
        QTest::newRow("employees, a month")
            << QStringList{"--month", "2016-03", "--register", "employees"} << int(RegisterKind::Salaries)
            << int(PrintPeriod::Month) << 2016 << 3 << "Salarié1";
    }

    void samePagesAsTheProgram()
    {
        QFETCH(QStringList, args);
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(QString, name);
        const QString toolPdf = m_registers.filePath(QStringLiteral("outil.pdf"));
        const Result result = run(QStringList{QStringLiteral("export"), m_file, QStringLiteral("--company"),
                                              QString::number(m_societe), QStringLiteral("--pdf"), toolPdf}
                                  + args);
        QVERIFY2(result.code == 0, qPrintable(result.err));
        const int pages = pdfPageCount(toolPdf);
        QVERIFY(pages >= 1);
        QVERIFY2(result.out.contains(QStringLiteral("(%1 pages)").arg(pages)), qPrintable(result.out));
        const QString text = pdfText(toolPdf);
        QVERIFY(text.contains(name));
        QVERIFY(text.contains(QStringLiteral("Fournil & Cie")));

        const QString programPdf = m_registers.filePath(QStringLiteral("programme.pdf"));
        const int programPages
            = programExport(RegisterKind(kind), PrintPeriod{PrintPeriod::Mode(mode), year, month}, programPdf);
        QCOMPARE(programPages, pages);
        QCOMPARE(pdfPageCount(programPdf), pages);
    }

    void htmlStandsAlone()
    {
        const QString html = m_registers.filePath(QStringLiteral("registre.html"));
        const Result result
            = run({QStringLiteral("export"), m_file, QStringLiteral("--company"), QString::number(m_societe),
                   QStringLiteral("--register"), QStringLiteral("interns"), QStringLiteral("--html"), html});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        QFile file(html);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains(QStringLiteral("Nguyễn")));
        QVERIFY(text.contains(QStringLiteral("PAGE_HEIGHT_LIMIT")));
        QVERIFY(!text.contains(QStringLiteral("qrc:")));
    }

    // Copying or searching a PDF gives back the letters printed: no ligature
    // glyph stands for "ff", "fi", "fl", "ffi" or "ffl", whatever the fonts of
    // the machine. The footer names the program's one version.
    void exactLettersAndVersion()
    {
        const int societe = db->insertSociete({{QStringLiteral("nom"), QStringLiteral("Affinerie du Soufflet")}});
        const int previous = db->currentSocieteId;
        db->currentSocieteId = societe;
        const QStringList words{QStringLiteral("Griffon"),  QStringLiteral("Sofiane"),  QStringLiteral("Chauffeur"),
                                QStringLiteral("Officier"), QStringLiteral("Soufflet"), QStringLiteral("Réflexologue")};
        for (int i = 0; i + 1 < words.size(); i += 2) {
            const int id = db->insertPersonne({{QStringLiteral("nom"), words.at(i)},
                                               {QStringLiteral("prenom"), QStringLiteral("Effie")},
                                               {QStringLiteral("type_contrat"), QStringLiteral("C.D.I")},
                                               {QStringLiteral("poste"), words.at(i + 1)},
                                               {QStringLiteral("date_entree"), QStringLiteral("02/05/2019")}});
            QVERIFY(db->validatePersonne(id));
        }
        db->currentSocieteId = previous;

        const QString pdf = m_registers.filePath(QStringLiteral("lettres.pdf"));
        const Result result
            = run({QStringLiteral("export"), m_file, QStringLiteral("--company"), QString::number(societe),
                   QStringLiteral("--register"), QStringLiteral("employees"), QStringLiteral("--pdf"), pdf});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        const QString text = TestSupport::rawPdfText(pdf);
        for (const QString& word : words + QStringList{QStringLiteral("Effie"), QStringLiteral("Affinerie")})
            QVERIFY2(text.contains(word), qPrintable(word + QStringLiteral(" missing from: ") + text));
        for (const QChar c : text)
            QVERIFY2(c.unicode() < 0xFB00 || c.unicode() > 0xFB06, qPrintable(QString::number(c.unicode(), 16)));

        QVERIFY2(text.contains(QStringLiteral("Ledgora " LEDGORA_VERSION)), qPrintable(text));
        const Result version = run({QStringLiteral("--version")});
        QCOMPARE(version.code, 0);
        QCOMPARE(version.out, QStringLiteral("ledgora-admin " LEDGORA_VERSION "\n"));
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString out = m_registers.filePath(QStringLiteral("refus.pdf"));
        const QString company = QString::number(m_societe);
        QTest::newRow("unknown company") << QStringList{"--company", "999", "--register", "employees", "--pdf", out}
                                         << 4 << "aucune société n'a l'identifiant 999";
        QTest::newRow("company not a number") << QStringList{"--company", "x", "--register", "employees", "--pdf", out}
                                              << 1 << "identifiant de société invalide";
        QTest::newRow("month 13") << QStringList{"--company", company,   "--register", "employees",
                                                 "--month",   "2018-13", "--pdf",      out}
                                  << 1 << "mois invalide";
        QTest::newRow("month without zero")
            << QStringList{"--company", company, "--register", "employees", "--month", "2018-3", "--pdf", out} << 1
            << "mois invalide";
        QTest::newRow("bad year") << QStringList{"--company", company, "--register", "employees",
                                                 "--year",    "18",    "--pdf",      out}
                                  << 1 << "année invalide";
        QTest::newRow("two periods") << QStringList{"--company", company,   "--register", "employees", "--year",
                                                    "2018",      "--month", "2018-03",    "--pdf",     out}
                                     << 1 << "une seule période";
        QTest::newRow("unknown register")
            << QStringList{"--company", company, "--register", "cadres", "--pdf", out} << 1 << "registre inconnu";
        QTest::newRow("no output") << QStringList{"--company", company, "--register", "employees"} << 1
                                   << "--pdf ou --html manquant";
        QTest::newRow("output folder missing")
            << QStringList{"--company", company, "--register",
                           "employees", "--pdf", m_registers.filePath(QStringLiteral("absent/r.pdf"))}
            << 5 << "le dossier n'existe pas";
        QTest::newRow("output is a folder")
            << QStringList{"--company", company, "--register", "employees", "--html", m_registers.folder()} << 5
            << "c'est un dossier";
    }

    void refused()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        const Result result = run(QStringList{QStringLiteral("export"), m_file} + args);
        QCOMPARE(result.code, code);
        QVERIFY2(
            result.err.contains(QRegularExpression(QStringLiteral("^Erreur : "), QRegularExpression::MultilineOption)),
            qPrintable(result.err));
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY(!QFile::exists(m_registers.filePath(QStringLiteral("refus.pdf"))));
    }

    void missingRegisterFile()
    {
        const Result result = run({QStringLiteral("export"), m_registers.filePath(QStringLiteral("absent.ldg")),
                                   QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--register"),
                                   QStringLiteral("employees"), QStringLiteral("--pdf"),
                                   m_registers.filePath(QStringLiteral("x.pdf"))});
        QCOMPARE(result.code, 2);
        QVERIFY(result.err.contains(QStringLiteral("fichier introuvable")));
    }

    // Last: the test process then works on the demonstration register.
    void demoRegister()
    {
        const QString demo = m_registers.filePath(QStringLiteral("demo.ldg"));
        const Result created = run({QStringLiteral("demo"), demo, QStringLiteral("--entries"), QStringLiteral("300")},
                                   "Mot de passe admin\n");
        QVERIFY2(created.code == 0, qPrintable(created.err));
        QVERIFY(db->openDataFile(demo));
        const FieldMapList societes = db->getSocietesActives();
        QVERIFY(!societes.isEmpty());
        m_societe = societes.first().value(QStringLiteral("id")).toInt();

        const QString toolPdf = m_registers.filePath(QStringLiteral("demo-outil.pdf"));
        const Result result
            = run({QStringLiteral("export"), demo, QStringLiteral("--company"), QString::number(m_societe),
                   QStringLiteral("--register"), QStringLiteral("employees"), QStringLiteral("--pdf"), toolPdf});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        const int pages = pdfPageCount(toolPdf);
        QVERIFY(pages > 1);
        const QString programPdf = m_registers.filePath(QStringLiteral("demo-programme.pdf"));
        QCOMPARE(programExport(RegisterKind::Salaries, PrintPeriod::all(), programPdf), pages);
        QCOMPARE(pdfPageCount(programPdf), pages);
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestAdminExport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_admin_export.moc"
