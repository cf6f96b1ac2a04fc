// ledgora-admin export, run as a separate program, against the program's own
// PDF export of the same register.

#include "ledgoraversion.h"
#include "printjob.h"
#include "registerdocument.h"
#include "registerstore.h"
#include "smalldisk.h"
#include "testsupport.h"
#include "xlsxreader.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Exit code of one run, or -1 after a timeout or a crash, with its standard output and standard
// error decoded from UTF-8.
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
    // The URL is ignored; initTestCase registers this slot as the handler of the file scheme.
    void openUrl(const QUrl&) { }
};

// A file that cannot be opened yields empty bytes, which tests guard against with isEmpty where it
// matters.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Spoils the first page of the entries table in the file at `path` (a copy
// of the register the store has open), as a disk fault would.
void damageEntriesPage(const QString& path)
{
    // The query runs on the default connection, on the register the store has open; the copy was
    // just taken from that file, so its page numbers and page size apply to the copy too.
    QSqlQuery root(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'personnes'"));
    QVERIFY(root.next());
    const qint64 page = root.value(0).toLongLong();
    QSqlQuery size(QStringLiteral("PRAGMA page_size"));
    QVERIFY(size.next());
    const qint64 pageSize = size.value(0).toLongLong();
    // SQLite numbers its pages from 1, and page 1 holds the schema, so requiring page > 1 keeps
    // the write inside the table's own page.
    QVERIFY(page > 1 && pageSize > 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The byte offset of page n is (n - 1) * pageSize, and the write starts half a page in: page 3
    // with 4096-byte pages gives 8192 + 2048 = 10240.
    QVERIFY(file.seek((page - 1) * pageSize + pageSize / 2));
    // 64 bytes of 0x5a overwrite what was there; a short write fails the test at once.
    QCOMPARE(file.write(QByteArray(64, '\x5a')), qint64(64));
}

} // namespace

class TestAdminExport : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_registers;
    // Receiver of the desktop URL handler for file URLs, so the program's own export opens nothing
    // while the test runs.
    UrlSink m_opened;
    RegisterStore* db = nullptr;
    QString m_file;
    int m_societe = 0;

    // run() and the killed-export test set XDG_DATA_HOME to this folder, so the tool's print
    // folder (toolPrintFolder) and any leftovers land here and not in the user's data.
    QTemporaryDir m_toolData; // the tool's own user data folder
    // Empty by default; relativePaths sets it for one run so the tool starts there, then clears
    // it.
    QString m_workingFolder;

    QString toolPrintFolder() const { return m_toolData.filePath(QStringLiteral("MIRZOL/Ledgora")); }

    // Same contract as the check test's run, plus the redirected data folder, an optional working
    // folder and input written to stdin before the channel is closed; the wait is 180 s because
    // PDF rendering is slow.
    Result run(const QStringList& args, const QByteArray& input = {})
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_toolData.path());
        tool.setProcessEnvironment(environment);
        if (!m_workingFolder.isEmpty())
            tool.setWorkingDirectory(m_workingFolder);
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

    // Entries go to the session's current company. A failed QVERIFY here returns from this helper
    // only, but the failure is still recorded against the running test.
    void addPersonne(const QString& nom, const QString& type, const QString& entree)
    {
        const int id = db->persons().insertPersonne({{QStringLiteral("nom"), nom},
                                                     {QStringLiteral("prenom"), QStringLiteral("Léa")},
                                                     {QStringLiteral("type_contrat"), type},
                                                     {QStringLiteral("poste"), QStringLiteral("Préparatrice")},
                                                     {QStringLiteral("date_entree"), entree}});
        QVERIFY(db->persons().validatePersonne(id));
    }

    // The same register exported by the program's pipeline.
    int programExport(RegisterKind kind, const PrintPeriod& period, const QString& pdf)
    {
        // Parent widget for the job; it is never shown.
        QWidget window;
        PrintJob job(&window);
        // The spy records the finished signal, whose first argument is the success flag read
        // below.
        QSignalSpy finished(&job, &PrintJob::finished);
        PrintHeader header;
        header.societeName = QStringLiteral("Fournil & Cie");
        header.period = period;
        // The callback reads the register with the same readRegister and buildRegisterHtml as the
        // program, and fills the header's first-hire date and establishment from what it read
        // before building the HTML.
        job.exportPdf(pdf, [&](QString* html, QString* error) {
            RegisterContent content;
            if (!readRegister(db, m_societe, kind, period, &content, error))
                return false;
            header.premiereEmbauche = content.premiereEmbauche;
            header.establishment = content.establishment;
            *html = buildRegisterHtml(kind, header, content.rows);
            return true;
        });
        // -1 when the job neither finishes within 120 s nor reports success; otherwise the page
        // count of the PDF it made, which callers compare with the tool's.
        if (!finished.wait(120000) || !finished.first().first().toBool())
            return -1;
        return job.lastPageCount();
    }

private slots:
    void initTestCase()
    {
        // The program's export opens its PDF: not in a test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "openUrl");
        // The store writes r1.ldg directly, and the tool reads the same file in each run.
        db = RegisterStore::getInstance();
        QVERIFY(m_registers.openNew());
        m_file = m_registers.filePath(QStringLiteral("r1.ldg"));
        // The new company is made current at once, so every addPersonne below lands in it.
        db->session().setCompanyId(
            m_societe = db->references().insertSociete({{QStringLiteral("nom"), QStringLiteral("Fournil & Cie")}}));
        // Sixty CDI employees enter in March 2016 on day 1 + i % 28: i = 1 gives 02, i = 27 gives
        // 28, i = 28 gives 01, i = 60 gives 05. Enough rows to span several pages.
        for (int i = 1; i <= 60; ++i)
            addPersonne(QStringLiteral("Salarié%1").arg(i), QStringLiteral("C.D.I"),
                        QStringLiteral("%1/03/2016").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        addPersonne(QStringLiteral("Stagiaire1"), QStringLiteral("STAGIAIRE"), QStringLiteral("01/09/2017"));
        // An intern whose name holds letters outside Latin-1, to follow the text through UTF-8
        // into the PDF and HTML.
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
        // kind, mode, year and month rebuild the same choice for programExport; name is an entry
        // that must appear in the tool's PDF text.
        QTest::newRow("employees") << QStringList{"--register", "employees"} << int(RegisterKind::Salaries)
                                   << int(PrintPeriod::All) << 0 << 1 << "Salarié60";
        QTest::newRow("interns, a year") << QStringList{"--register", "interns", "--year", "2017"}
                                         << int(RegisterKind::Stagiaires) << int(PrintPeriod::Year) << 2017 << 1
                                         << "Nguyễn";
        // --month placed before --register: the options are read in any order.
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
        // The tool reports its page count as "(N pages)", and N must be the real page count of the
        // file.
        QVERIFY2(result.out.contains(QStringLiteral("(%1 pages)").arg(pages)), qPrintable(result.out));
        const QString text = pdfText(toolPdf);
        QVERIFY(text.contains(name));
        QVERIFY(text.contains(QStringLiteral("Fournil & Cie")));

        const QString programPdf = m_registers.filePath(QStringLiteral("programme.pdf"));
        const int programPages
            = programExport(RegisterKind(kind), PrintPeriod{PrintPeriod::Mode(mode), year, month}, programPdf);
        // Both pipelines must paginate the same content identically, which the program's reported
        // count and its actual PDF confirm.
        QCOMPARE(programPages, pages);
        QCOMPARE(pdfPageCount(programPdf), pages);
    }

    // The HTML export must not reference qrc: resources, which exist only inside the program, so
    // the file stands alone; the PAGE_HEIGHT_LIMIT text is expected within it.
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
        // A separate company holds the ligature-prone words. The session's company is restored
        // afterwards, so later tests still insert into m_societe.
        const int societe
            = db->references().insertSociete({{QStringLiteral("nom"), QStringLiteral("Affinerie du Soufflet")}});
        const int previous = db->session().companyId();
        db->session().setCompanyId(societe);
        const QStringList words{QStringLiteral("Griffon"),  QStringLiteral("Sofiane"),  QStringLiteral("Chauffeur"),
                                QStringLiteral("Officier"), QStringLiteral("Soufflet"), QStringLiteral("Réflexologue")};
        // Words are taken in pairs, name then job: Griffon and Sofiane, Chauffeur and Officier,
        // Soufflet and Réflexologue, so three entries.
        for (int i = 0; i + 1 < words.size(); i += 2) {
            const int id
                = db->persons().insertPersonne({{QStringLiteral("nom"), words.at(i)},
                                                {QStringLiteral("prenom"), QStringLiteral("Effie")},
                                                {QStringLiteral("type_contrat"), QStringLiteral("C.D.I")},
                                                {QStringLiteral("poste"), words.at(i + 1)},
                                                {QStringLiteral("date_entree"), QStringLiteral("02/05/2019")}});
            QVERIFY(db->persons().validatePersonne(id));
        }
        db->session().setCompanyId(previous);

        const QString pdf = m_registers.filePath(QStringLiteral("lettres.pdf"));
        const Result result
            = run({QStringLiteral("export"), m_file, QStringLiteral("--company"), QString::number(societe),
                   QStringLiteral("--register"), QStringLiteral("employees"), QStringLiteral("--pdf"), pdf});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        // rawPdfText reads the text of the PDF; every word, including the first name and the
        // company name, must come back letter for letter.
        const QString text = TestSupport::rawPdfText(pdf);
        for (const QString& word : words + QStringList{QStringLiteral("Effie"), QStringLiteral("Affinerie")})
            QVERIFY2(text.contains(word), qPrintable(word + QStringLiteral(" missing from: ") + text));
        // U+FB00 to U+FB06 is the Unicode block of Latin ligatures (ff, fi, fl, ffi, ffl and two
        // st forms); no character of the text may fall within it.
        for (const QChar c : text)
            QVERIFY2(c.unicode() < 0xFB00 || c.unicode() > 0xFB06, qPrintable(QString::number(c.unicode(), 16)));

        // The footer version and the tool's --version output both come from LEDGORA_VERSION, so
        // they must agree.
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
        // Exit codes: 4 for an unknown company id, 1 for a bad argument, 5 for an output folder
        // that does not exist. Each row's message is a fragment of the error text.
        QTest::newRow("unknown company") << QStringList{"--company", "999", "--register", "employees", "--pdf", out}
                                         << 4 << "aucune société n'a l'identifiant 999";
        QTest::newRow("company not a number") << QStringList{"--company", "x", "--register", "employees", "--pdf", out}
                                              << 1 << "identifiant de société invalide";
        QTest::newRow("month 13") << QStringList{"--company", company,   "--register", "employees",
                                                 "--month",   "2018-13", "--pdf",      out}
                                  << 1 << "mois invalide";
        // A month without its leading zero is refused like month 13.
        QTest::newRow("month without zero")
            << QStringList{"--company", company, "--register", "employees", "--month", "2018-3", "--pdf", out} << 1
            << "mois invalide";
        // A two-digit year is refused.
        QTest::newRow("bad year") << QStringList{"--company", company, "--register", "employees",
                                                 "--year",    "18",    "--pdf",      out}
                                  << 1 << "année invalide";
        // --year and --month together are refused.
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
            << 5 << "dossier introuvable";
        // The output path names the registers folder itself.
        QTest::newRow("output is a folder")
            << QStringList{"--company", company, "--register", "employees", "--html", m_registers.folder()} << 1
            << "c'est un dossier";
    }

    void refused()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // MultilineOption lets "^Erreur : " match at the start of any line of the error text;
        // refus.pdf must never be created, whatever the row.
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
        // With the register file absent, the tool exits with 2 and "fichier introuvable".
        const Result result = run({QStringLiteral("export"), m_registers.filePath(QStringLiteral("absent.ldg")),
                                   QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--register"),
                                   QStringLiteral("employees"), QStringLiteral("--pdf"),
                                   m_registers.filePath(QStringLiteral("x.pdf"))});
        QCOMPARE(result.code, 2);
        QVERIFY(result.err.contains(QStringLiteral("fichier introuvable")));
    }

    // The outputs are the user's: readable by their owner only, whole.
    void outputsAreOwnerOnly()
    {
        const QString html = m_registers.filePath(QStringLiteral("prive.html"));
        const QString pdf = m_registers.filePath(QStringLiteral("prive.pdf"));
        const QString xlsx = m_registers.filePath(QStringLiteral("prive.xlsx"));
        const Result result
            = run({QStringLiteral("export"), m_file, QStringLiteral("--company"), QString::number(m_societe),
                   QStringLiteral("--register"), QStringLiteral("employees"), QStringLiteral("--html"), html,
                   QStringLiteral("--pdf"), pdf, QStringLiteral("--xlsx"), xlsx});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        // The mask removes the ReadUser and WriteUser bits, which Qt sets for the current user;
        // what remains must be exactly owner read and write, with no execute bit and no access for
        // group or others. Each file must also be non-empty.
        for (const QString& file : {html, pdf, xlsx}) {
            QVERIFY(QFileInfo(file).size() > 0);
            QCOMPARE(QFileInfo(file).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        // No temporary file is left beside them.
        QCOMPARE(QDir(m_registers.folder()).entryList({QStringLiteral("prive.*")}, QDir::Files).size(), 3);
    }

    // An output is never written over the register, its journal or backups,
    // nor twice in one run: refused before anything is written.
    void outputOverTheRegisterRefused_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        // A non-empty `second` adds an --html output alongside `option`; otherwise only one output
        // is asked for.
        QTest::newRow("the register as PDF") << "--pdf"
                                             << "r1.ldg" << QString() << "fichier du registre lui-même";
        QTest::newRow("the register as HTML") << "--html"
                                              << "r1.ldg" << QString() << "fichier du registre lui-même";
        // lien.pdf is a symbolic link to r1.ldg, made before each row.
        QTest::newRow("through a symlink") << "--pdf"
                                           << "lien.pdf" << QString() << "fichier du registre lui-même";
        // sous/../r1.ldg names the register through an existing subfolder.
        QTest::newRow("through '..'") << "--pdf"
                                      << "sous/../r1.ldg" << QString() << "fichier du registre lui-même";
        QTest::newRow("its journal") << "--html"
                                     << "r1.ldg-journal" << QString() << "journal du fichier du registre";
        QTest::newRow("PDF and HTML in one file") << "--pdf"
                                                  << "double.out"
                                                  << "double.out"
                                                  << "une autre sortie de la même commande";
        QTest::newRow("the same file by two names") << "--pdf"
                                                    << "double.out"
                                                    << "sous/../double.out"
                                                    << "une autre sortie de la même commande";
    }

    void outputOverTheRegisterRefused()
    {
        QFETCH(QString, option);
        QFETCH(QString, output);
        QFETCH(QString, second);
        QFETCH(QString, message);
        // The subfolder must exist for "sous/.." to resolve. The link is removed and recreated
        // because QFile::link does not replace an existing file.
        QDir(m_registers.folder()).mkpath(QStringLiteral("sous"));
        QFile::remove(m_registers.filePath(QStringLiteral("lien.pdf")));
        QVERIFY(QFile::link(m_file, m_registers.filePath(QStringLiteral("lien.pdf"))));
        // Bytes of the register before the run; they must be identical afterwards.
        const QByteArray before = fileBytes(m_file);
        QVERIFY(!before.isEmpty());

        QStringList args{QStringLiteral("export"),
                         m_file,
                         QStringLiteral("--company"),
                         QString::number(m_societe),
                         QStringLiteral("--register"),
                         QStringLiteral("employees"),
                         option,
                         m_registers.filePath(output)};
        if (!second.isEmpty())
            args << QStringLiteral("--html") << m_registers.filePath(second);
        const Result result = run(args);
        // Every case is a refusal with exit code 1.
        QCOMPARE(result.code, 1);
        QVERIFY2(
            result.err.contains(QRegularExpression(QStringLiteral("^Erreur : "), QRegularExpression::MultilineOption)),
            qPrintable(result.err));
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        // Refused before anything is written: the register keeps its bytes, double.out and the
        // journal are never created, and lien.pdf is still a link and not a new file.
        QCOMPARE(fileBytes(m_file), before);
        QVERIFY(!QFile::exists(m_registers.filePath(QStringLiteral("double.out"))));
        QVERIFY(!QFile::exists(m_registers.filePath(QStringLiteral("r1.ldg-journal"))));
        QVERIFY(QFileInfo(m_registers.filePath(QStringLiteral("lien.pdf"))).isSymLink());
    }

    // Relative paths and ".." lead where they lead in any command.
    void relativePaths_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("PDF") << "--pdf";
        QTest::newRow("HTML") << "--html";
    }

    void relativePaths()
    {
        QFETCH(QString, option);
        // The tool starts in travail, so "../r1.ldg" and "../relatif.*" resolve to the registers
        // folder.
        QDir(m_registers.folder()).mkpath(QStringLiteral("travail"));
        m_workingFolder = m_registers.filePath(QStringLiteral("travail"));
        // mid(2) drops the leading "--": "--pdf" gives "relatif.pdf", "--html" gives
        // "relatif.html".
        const QString name = QStringLiteral("relatif.") + option.mid(2);
        const Result result = run({QStringLiteral("export"), QStringLiteral("../r1.ldg"), QStringLiteral("--company"),
                                   QString::number(m_societe), QStringLiteral("--register"),
                                   QStringLiteral("employees"), option, QStringLiteral("../") + name});
        // Cleared before any check, so a failure below cannot leave later runs in travail.
        m_workingFolder.clear();
        QVERIFY2(result.code == 0, qPrintable(result.err));
        QVERIFY(QFileInfo(m_registers.filePath(name)).size() > 0);
        if (option == QLatin1String("--pdf"))
            QVERIFY(pdfText(m_registers.filePath(name)).contains(QStringLiteral("Salarié60")));
    }

    // A register that cannot be read whole gives no document: neither one
    // locked by another program for too long, nor one with a damaged page.
    void unreadableRegisterGivesNoFile_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // Both faults end with exit code 3, each with its own message.
        QTest::newRow("damaged page of the entries") << true << 3 << "endommagé";
        QTest::newRow("locked by another program") << false << 3 << "occupé par un autre poste";
    }

    void unreadableRegisterGivesNoFile()
    {
        QFETCH(bool, damaged);
        QFETCH(int, code);
        QFETCH(QString, message);
        // Each row works on a fresh copy, so the damage or the lock never touches r1.ldg.
        const QString copy = m_registers.filePath(QStringLiteral("copie.ldg"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(m_file, copy));
        // The lock, when made, is held for the whole run and released when the scoped pointer
        // leaves scope at the end of the test.
        QScopedPointer<TestSupport::ExclusiveLock> lock;
        if (damaged)
            damageEntriesPage(copy);
        else
            lock.reset(new TestSupport::ExclusiveLock(copy));
        // lock is dereferenced only when damaged is false, which is exactly when it was set.
        QVERIFY(damaged || lock->isLocked());

        const QString pdf = m_registers.filePath(QStringLiteral("illisible.pdf"));
        const QString html = m_registers.filePath(QStringLiteral("illisible.html"));
        const Result result
            = run({QStringLiteral("export"), copy, QStringLiteral("--company"), QString::number(m_societe),
                   QStringLiteral("--register"), QStringLiteral("employees"), QStringLiteral("--pdf"), pdf,
                   QStringLiteral("--html"), html});
        QCOMPARE(result.code, code);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        // No "écrit" line and neither output file: the test requires that nothing be produced.
        QVERIFY(!result.out.contains(QStringLiteral("écrit")));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(!QFile::exists(html));
    }

    // Values of any length: the page count the tool reports is the PDF's.
    void reportedPagesOfLongValues_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("1,000 characters") << 1000;
        QTest::newRow("100,000 characters") << 100000;
    }

    void reportedPagesOfLongValues()
    {
        QFETCH(int, length);
        // Each row uses its own company, named after its length, so the two rows' interns never
        // mix.
        const int societe = db->references().insertSociete(
            {{QStringLiteral("nom"), QStringLiteral("Longue Mission %1").arg(length)}});
        const int previous = db->session().companyId();
        db->session().setCompanyId(societe);
        for (int i = 0; i < 8; ++i) {
            // Only the fourth intern (i == 3) has the long mission. The sentence is 38 characters
            // long, so for 1000 it is repeated 1000 / 38 + 1 = 27 times, giving 1026 characters,
            // and then cut to exactly 1000.
            const QString mission = i == 3
                ? QStringLiteral("Accueil, vente et conseil en magasin. ").repeated(length / 38 + 1).left(length)
                : QStringLiteral("Vente");
            const int id
                = db->persons().insertPersonne({{QStringLiteral("nom"), QStringLiteral("Stagiaire%1").arg(i)},
                                                {QStringLiteral("type_contrat"), QStringLiteral("STAGIAIRE")},
                                                {QStringLiteral("stage_mission"), mission},
                                                {QStringLiteral("date_entree"), QStringLiteral("02/05/2019")}});
            QVERIFY(db->persons().validatePersonne(id));
        }
        db->session().setCompanyId(previous);
        const QString pdf = m_registers.filePath(QStringLiteral("longue.pdf"));
        const Result result
            = run({QStringLiteral("export"), m_file, QStringLiteral("--company"), QString::number(societe),
                   QStringLiteral("--register"), QStringLiteral("interns"), QStringLiteral("--pdf"), pdf});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        const int pages = pdfPageCount(pdf);
        QVERIFY(pages >= 1);
        // With a very long value the reported count must still be the PDF's real page count.
        QVERIFY2(result.out.contains(QStringLiteral("(%1 pages)").arg(pages)), qPrintable(result.out));
        // The last intern must still be printed after the long value.
        QVERIFY(pdfText(pdf).contains(QStringLiteral("Stagiaire7")));
    }

    // A change is entered with its date: the struck-out former value of the
    // paper register carries it.
    void historyDatedOnPaper()
    {
        const int societe = db->references().insertSociete({{QStringLiteral("nom"), QStringLiteral("Historique")}});
        const int previous = db->session().companyId();
        db->session().setCompanyId(societe);
        const int id = db->persons().insertPersonne({{QStringLiteral("nom"), QStringLiteral("Ancien")},
                                                     {QStringLiteral("type_contrat"), QStringLiteral("C.D.I")},
                                                     {QStringLiteral("date_entree"), QStringLiteral("02/05/2019")}});
        QVERIFY(db->persons().validatePersonne(id));
        // The stored entry is read back and changed in one field, so updatePersonne receives every
        // other field as it was.
        FieldMap changed = db->persons().getPersonne(id);
        changed.insert(QStringLiteral("nom"), QStringLiteral("Nouveau"));
        QVERIFY(db->persons().updatePersonne(id, changed));
        // The change recorded by updatePersonne is found in personnes_updates by personne_id and
        // given a fixed timestamp, which the PDF must show in day/month/year form beside the
        // former name.
        QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE personnes_updates SET date = '2021-03-04 10:00:00'"
                                                " WHERE personne_id = %1")
                                     .arg(id)));
        db->session().setCompanyId(previous);
        const QString pdf = m_registers.filePath(QStringLiteral("historique.pdf"));
        const Result result
            = run({QStringLiteral("export"), m_file, QStringLiteral("--company"), QString::number(societe),
                   QStringLiteral("--register"), QStringLiteral("employees"), QStringLiteral("--pdf"), pdf});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Nouveau")));
        QVERIFY(text.contains(QStringLiteral("Ancien")));
        QVERIFY2(text.contains(QStringLiteral("04/03/2021")), qPrintable(text));
    }

    // Print files of a job that was killed hold personal data: the next run
    // removes them, and nothing else of the folder.
    void leftoverPrintFilesRemoved()
    {
        // The folder is made if absent, so the test does not rely on an earlier run having made
        // it.
        QVERIFY(QDir().mkpath(toolPrintFolder()));
        const QDir folder(toolPrintFolder());
        // Only leftover matches the print files' name pattern; notes.html does not, and cible.html
        // lies outside the folder.
        const QString leftover = folder.filePath(QStringLiteral("impression-Ab12Cd.html"));
        const QString other = folder.filePath(QStringLiteral("notes.html"));
        const QString outside = m_registers.filePath(QStringLiteral("cible.html"));
        // A link named like a print file but pointing outside the folder; it must survive as a
        // link, and its target must survive too.
        const QString link = folder.filePath(QStringLiteral("impression-Lien01.html"));
        for (const QString& file : {leftover, other, outside}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Sample personal content, so a remaining file would matter.
            f.write("<html>Dupont 1 80 01 75 123 456</html>");
        }
        QFile::remove(link);
        QVERIFY(QFile::link(outside, link));
        // The info command is enough: the cleanup happens on a run that exports nothing.
        const Result result = run({QStringLiteral("info"), m_file});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(other));
        QVERIFY(QFile::exists(outside));
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // An export killed (kill -9) while the engine renders its document
    // leaves no file holding a name in clear, before and after the next run:
    // the document reaches the engine from memory.
    void killedExportLeavesNothingReadable()
    {
        // TMPDIR and the working folder are temporary folders, so every place the tool may write
        // can be searched afterwards.
        QTemporaryDir temporary;
        QTemporaryDir working;
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_toolData.path());
        environment.insert(QStringLiteral("TMPDIR"), temporary.path());
        tool.setProcessEnvironment(environment);
        tool.setWorkingDirectory(working.path());
        tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                   {QStringLiteral("--installation"), m_registers.filePath(QStringLiteral("ledgora.ini")),
                    QStringLiteral("export"), m_file, QStringLiteral("--company"), QString::number(m_societe),
                    QStringLiteral("--register"), QStringLiteral("employees"), QStringLiteral("--pdf"),
                    working.filePath(QStringLiteral("registre.pdf"))});
        QVERIFY(tool.waitForStarted());
        // The web engine runs: the register is read and its document made.
        while (tool.state() == QProcess::Running && !TestSupport::hasWebEngineProcess(tool.processId()))
            tool.waitForFinished(20);
        // Had the export finished first, the kill would prove nothing, so the test fails instead.
        QVERIFY2(tool.state() == QProcess::Running, "the export ended before its document was rendered");
        QVERIFY(::kill(pid_t(tool.processId()), SIGKILL) == 0);
        QVERIFY(tool.waitForFinished(60000));
        // CrashExit confirms that the kill, not a normal exit, ended the run.
        QCOMPARE(tool.exitStatus(), QProcess::CrashExit);

        const QStringList folders{m_toolData.path(), temporary.path(), working.path()};
        const QByteArray name = QStringLiteral("Salarié1").toUtf8();
        // filesHolding searches the three folders for the UTF-8 bytes of an entry's name; no file
        // may hold it, either right after the kill or after the next run.
        QCOMPARE(TestSupport::filesHolding(folders, name), QStringList());
        const Result next = run({QStringLiteral("info"), m_file});
        QVERIFY2(next.code == 0, qPrintable(next.err));
        QCOMPARE(TestSupport::filesHolding(folders, name), QStringList());
    }

    // Last: the test process then works on the demonstration register.
    // An output replaces only an earlier output of its kind: never the
    // installation file, a register under another name, a device or a folder,
    // each left as it was.
    void outputsReplaceOnlyTheirOwn_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        // cle.csv is a copy of ledgora.ini under a CSV name; copie-registre.pdf is a copy of the
        // register under a PDF name; dossier is a folder holding garde.txt.
        QTest::newRow("the installation file")
            << "--csv" << m_registers.filePath(QStringLiteral("ledgora.ini")) << "c'est le fichier d'installation";
        QTest::newRow("a copy of the installation file")
            << "--csv" << m_registers.filePath(QStringLiteral("cle.csv")) << "c'est un fichier d'installation";
        QTest::newRow("the register under another name")
            << "--pdf" << m_registers.filePath(QStringLiteral("copie-registre.pdf"))
            << "ce fichier n'est pas un PDF écrit par Ledgora";
        QTest::newRow("/dev/null") << "--pdf"
                                   << "/dev/null"
                                   << "ce n'est pas un fichier ordinaire";
        QTest::newRow("/dev/full") << "--html"
                                   << "/dev/full"
                                   << "ce n'est pas un fichier ordinaire";
        QTest::newRow("a folder") << "--html" << m_registers.filePath(QStringLiteral("dossier")) << "c'est un dossier";
    }

    void outputsReplaceOnlyTheirOwn()
    {
        QFETCH(QString, option);
        QFETCH(QString, target);
        QFETCH(QString, message);
        // The copies are remade for each row so every row starts from the same files.
        QFile::remove(m_registers.filePath(QStringLiteral("cle.csv")));
        QVERIFY(QFile::copy(m_registers.filePath(QStringLiteral("ledgora.ini")),
                            m_registers.filePath(QStringLiteral("cle.csv"))));
        QFile::remove(m_registers.filePath(QStringLiteral("copie-registre.pdf")));
        QVERIFY(QFile::copy(m_file, m_registers.filePath(QStringLiteral("copie-registre.pdf"))));
        QVERIFY(QDir().mkpath(m_registers.filePath(QStringLiteral("dossier"))));
        // QFile::copy does not overwrite, so from the second row on garde.txt already exists and
        // the copy fails; either way the file must be there.
        QVERIFY(QFile::copy(m_registers.filePath(QStringLiteral("cle.csv")),
                            m_registers.filePath(QStringLiteral("dossier/garde.txt")))
                || QFile::exists(m_registers.filePath(QStringLiteral("dossier/garde.txt"))));
        // Snapshot of the target's kind and its bytes or entries. /dev/null and /dev/full are
        // neither files nor folders, so for them only their existence is compared.
        const QFileInfo before(target);
        const QByteArray bytes = before.isFile() ? fileBytes(target) : QByteArray();
        const QStringList entries = before.isDir() ? QDir(target).entryList(QDir::AllEntries) : QStringList();

        const Result result
            = run({QStringLiteral("export"), m_file, QStringLiteral("--company"), QString::number(m_societe),
                   QStringLiteral("--register"), QStringLiteral("employees"), option, target});
        QCOMPARE(result.code, 1);
        // Every case is refused with the prefix "Erreur : sortie refusée : " on a line of its own,
        // then the row's reason.
        QVERIFY2(result.err.contains(QRegularExpression(QStringLiteral("^Erreur : sortie refusée : "),
                                                        QRegularExpression::MultilineOption)),
                 qPrintable(result.err));
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        const QFileInfo after(target);
        QCOMPARE(after.isFile(), before.isFile());
        QCOMPARE(after.isDir(), before.isDir());
        QCOMPARE(after.exists(), before.exists());
        if (before.isFile())
            QCOMPARE(fileBytes(target), bytes);
        if (before.isDir())
            QCOMPARE(QDir(target).entryList(QDir::AllEntries), entries);
        // The next command still finds the installation's key.
        const Result info = run({QStringLiteral("info"), m_file});
        QVERIFY2(info.code == 0, qPrintable(info.err));
    }

    // Its own earlier output is replaced: the interns over the employees.
    void earlierOutputReplaced_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("PDF") << "--pdf";
        QTest::newRow("HTML") << "--html";
        QTest::newRow("CSV") << "--csv";
        QTest::newRow("XLSX") << "--xlsx";
    }

    void earlierOutputReplaced()
    {
        QFETCH(QString, option);
        // mid(2) turns "--csv" into "csv", so each format gets its own target, removed first so
        // the first run writes a new file.
        const QString target = m_registers.filePath(QStringLiteral("remplace.") + option.mid(2));
        QFile::remove(target);
        // Employees first, then interns into the same target; the second run must replace the
        // first output.
        for (const char* kind : {"employees", "interns"}) {
            const Result result
                = run({QStringLiteral("export"), m_file, QStringLiteral("--company"), QString::number(m_societe),
                       QStringLiteral("--register"), QLatin1String(kind), option, target});
            QVERIFY2(result.code == 0, qPrintable(result.err));
        }
        // PDF text comes from pdfText, HTML and CSV are read as UTF-8; XLSX is parsed by
        // XlsxReader, and its rows are joined with ';' to be searched.
        QString text = option == QLatin1String("--pdf") ? pdfText(target) : QString::fromUtf8(fileBytes(target));
        if (option == QLatin1String("--xlsx")) {
            Csv::Table table;
            Csv::Error error;
            QVERIFY2(XlsxReader::read(fileBytes(target), &table, &error), qPrintable(error.reason));
            text.clear();
            for (const QStringList& row : qAsConst(table.rows))
                text += row.join(QLatin1Char(';')) + QLatin1Char('\n');
        }
        // The intern is there and the last employee is gone: the file holds only the second
        // export.
        QVERIFY2(text.contains(QStringLiteral("Stagiaire1")), qPrintable(text.left(400)));
        QVERIFY(!text.contains(QStringLiteral("Salarié60")));
        // Only the target itself matches its name followed by anything: no temporary or backup
        // copy is left beside it.
        QCOMPARE(QDir(m_registers.folder()).entryList({QFileInfo(target).fileName() + QLatin1Char('*')}, QDir::Files),
                 QStringList{QFileInfo(target).fileName()});
    }

    // On a full disk each output says "disque plein" (exit 5); its earlier
    // copy stays byte for byte, and no file is cut short or left half-way.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("earlier");
        for (const char* option : {"--pdf", "--html", "--csv", "--xlsx"}) {
            QTest::addRow("%s over an earlier one", option) << option << true;
            QTest::addRow("%s, a new file", option) << option << false;
        }
    }

    void fullDisk()
    {
        QFETCH(QString, option);
        QFETCH(bool, earlier);
        // A 4 MiB disk for the outputs.
        SmallDisk disk(4 * 1024 * 1024);
        SMALLDISK_OR_SKIP(disk);
        const QString name = QStringLiteral("registre.") + option.mid(2);
        const QString target = disk.filePath(name);
        const QStringList interns{QStringLiteral("export"),
                                  m_file,
                                  QStringLiteral("--company"),
                                  QString::number(m_societe),
                                  QStringLiteral("--register"),
                                  QStringLiteral("interns"),
                                  option,
                                  target};
        // With earlier set, a first export puts a complete output on the disk before it is filled.
        if (earlier) {
            const Result first = run(interns);
            QVERIFY2(first.code == 0, qPrintable(first.err));
        }
        // Empty when there was no earlier output.
        const QByteArray before = fileBytes(target);
        QVERIFY(disk.fill());

        const Result result = run(interns);
        // Exit code 5 and "disque plein", with no "écrit" line.
        QCOMPARE(result.code, 5);
        QVERIFY2(result.err.contains(QStringLiteral("disque plein")), qPrintable(result.err));
        QVERIFY(!result.out.contains(QStringLiteral("écrit")));
        // The target exists after the run only if it existed before, and then with its earlier
        // bytes.
        QCOMPARE(QFileInfo::exists(target), earlier);
        if (earlier)
            QCOMPARE(fileBytes(target), before);
        // Hidden files are listed too; apart from .remplissage, which the test leaves out, only
        // the earlier output may remain.
        QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral(".remplissage"));
        QCOMPARE(left, earlier ? QStringList{name} : QStringList());
    }

    void demoRegister()
    {
        const QString demo = m_registers.filePath(QStringLiteral("demo.ldg"));
        // The demo command makes demo.ldg with 300 entries and an admin account, reading the
        // password from the line written to stdin.
        const Result created = run({QStringLiteral("demo"), demo, QStringLiteral("--entries"), QStringLiteral("300"),
                                    QStringLiteral("--account"), QStringLiteral("admin")},
                                   "Mot de passe admin\n");
        QVERIFY2(created.code == 0, qPrintable(created.err));
        // The store switches to demo.ldg, so programExport reads the same file as the tool.
        QVERIFY(db->openDataFile(demo));
        const FieldMapList societes = db->references().getSocietesActives();
        QVERIFY(!societes.isEmpty());
        // The first active company of the demo register; m_societe is overwritten, and later calls
        // to run use this id.
        m_societe = societes.first().value(QStringLiteral("id")).toInt();

        const QString toolPdf = m_registers.filePath(QStringLiteral("demo-outil.pdf"));
        const Result result
            = run({QStringLiteral("export"), demo, QStringLiteral("--company"), QString::number(m_societe),
                   QStringLiteral("--register"), QStringLiteral("employees"), QStringLiteral("--pdf"), toolPdf});
        QVERIFY2(result.code == 0, qPrintable(result.err));
        const int pages = pdfPageCount(toolPdf);
        // The demo's employees need more than one page.
        QVERIFY(pages > 1);
        const QString programPdf = m_registers.filePath(QStringLiteral("demo-programme.pdf"));
        // The program's export must give the tool's page count, both as it reports it and as the
        // PDF shows.
        QCOMPARE(programExport(RegisterKind::Salaries, PrintPeriod::all(), programPdf), pages);
        QCOMPARE(pdfPageCount(programPdf), pages);
    }
};

int main(int argc, char* argv[])
{
    // A QApplication is needed because programExport makes a QWidget and a PrintJob; context
    // sharing must be set before the application object exists, as Qt WebEngine requires.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestAdminExport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_admin_export.moc"
