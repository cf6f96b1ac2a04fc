// The main window's print tab and list printout: print dialog, busy window,
// PDF export, completion and failures, the year lists.

#include "mainwindow.h"
#include "printjob.h"
#include "registerstore.h"
#include "settings.h"
#include "testsupport.h"
#include "urlcatcher.h"
#include "userdatafolder.h"
#include "userprompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDesktopServices>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

namespace {

using TestSupport::pdfPageCount;
using TestSupport::pdfText;

// Lists the .html files in the user data folder; each printing test expects an empty list once the
// job is done.
QStringList documentFilesLeft()
{
    return QDir(userDataFolder()).entryList({QStringLiteral("*.html")}, QDir::Files);
}

} // namespace

// Drives a logged-in MainWindow through its print and export buttons. UserPrompt answers prompts
// from a queue, a lambda stands in for PrintJob's print dialog, and m_opened catches the files the
// window tries to open.
class TestPrintPipeline : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_installation;
    // Recreated in init before each test; it holds that test's register file and output PDFs.
    QScopedPointer<QTemporaryDir> m_dir;
    // Destroyed in cleanup, so each test starts with a new window.
    QScopedPointer<MainWindow> m_window;
    // initTestCase routes every file URL that QDesktopServices would open to this object, so an
    // opened PDF is recorded instead of shown.
    UrlCatcher m_opened;
    RegisterStore* db = nullptr;
    // Id of the company that startLoggedIn fills; addPersonne files people under it.
    int m_societe = 0;

    // Looks up a window child by object name. If it is absent, qFatal stops the whole run, rather
    // than letting a test fail later on a null pointer.
    template <class T> T* child(const char* name) const
    {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    // The window's PrintJob, found by type; tests read its running state and its last page count.
    PrintJob* job() const { return m_window->findChild<PrintJob*>(); }

    // Inserts a company with only a name and returns its id.
    int addSociete(const QString& nom) { return db->references().insertSociete({{QStringLiteral("nom"), nom}}); }

    // The session's company is switched to m_societe only for the insert and then restored. With
    // validated false the person stays unvalidated, as the "Brouillon" entry requires.
    void addPersonne(const QString& nom, const QString& type, const QString& entree, bool validated = true)
    {
        const int saved = db->session().companyId();
        db->session().setCompanyId(m_societe);
        const int id = db->persons().insertPersonne({{QStringLiteral("nom"), nom},
                                                     {QStringLiteral("prenom"), QStringLiteral("Anna")},
                                                     {QStringLiteral("type_contrat"), type},
                                                     {QStringLiteral("date_entree"), entree}});
        db->session().setCompanyId(saved);
        if (validated)
            QVERIFY(db->persons().validatePersonne(id));
    }

    // A register whose company has `count` employees, the first one with a
    // name outside Latin-1; the window is logged in on it.
    void startLoggedIn(int count = 3, const QString& societe = QStringLiteral("Atelier"))
    {
        // The register file lives in this test's temporary folder, and Settings makes it the file
        // the window opens.
        const QString path = m_dir->filePath(QStringLiteral("registre.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(path));
        Settings::setValue(Settings::filePath, path);
        m_societe = addSociete(societe);
        // The entry date 01/02/2015 makes 2015 the first year that yearLists expects.
        addPersonne(QStringLiteral("Łukasz Nguyễn"), QStringLiteral("C.D.I"), QStringLiteral("01/02/2015"));
        for (int i = 2; i <= count; ++i)
            addPersonne(QStringLiteral("Salarie%1").arg(i), QStringLiteral("C.D.D"), QStringLiteral("01/03/2016"));
        // Unvalidated and dated 2001. It must stay out of the export and the registered list, and
        // yearLists shows that it does not pull the year lists below 2015.
        addPersonne(QStringLiteral("Brouillon"), QStringLiteral("C.D.I"), QStringLiteral("01/01/2001"), false);
        // A second company with nobody in it, chosen from the general menu in yearLists.
        addSociete(QStringLiteral("Vide"));

        m_window.reset(new MainWindow);
        m_window->show();
        // Waits until the window shows page 1 of its stack and enables the login button before
        // typing.
        QTRY_COMPARE(child<QStackedWidget>("mainStackedWidget")->currentIndex(), 1);
        QTRY_VERIFY(child<QPushButton>("bConnexion")->isEnabled());
        child<QLineEdit>("tPseudo")->setText(QStringLiteral("admin"));
        child<QLineEdit>("tPassword")->setText(TestSupport::testAdminPassword());
        child<QPushButton>("bConnexion")->click();
        // Logging in switches the stack to page 2 at once, with no wait.
        QCOMPARE(child<QStackedWidget>("mainStackedWidget")->currentIndex(), 2);
    }

    // True when any progress dialog under the window is visible.
    bool busyWindowShown() const
    {
        const auto dialogs = m_window->findChildren<QProgressDialog*>();
        return std::any_of(dialogs.cbegin(), dialogs.cend(), [](QProgressDialog* d) { return d->isVisible(); });
    }

    // takeShown drains every recorded prompt, so calling this also discards the non-error ones;
    // only prompts titled "Erreur" are returned.
    QList<UserPrompt::Shown> errors()
    {
        QList<UserPrompt::Shown> found;
        for (const UserPrompt::Shown& shown : UserPrompt::takeShown()) {
            if (shown.title == QLatin1String("Erreur"))
                found << shown;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        // Prompts are recorded for takeShown and answered from what queueAnswer supplied.
        UserPrompt::setTestMode(true);
        db = RegisterStore::getInstance();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "openUrl");
    }

    void init()
    {
        // Cleared before each test, so a company chosen in an earlier test does not carry over.
        Settings::setValue(Settings::lastSocieteId, 0);
        UserPrompt::reset();
        m_opened.urls.clear();
        // Resetting deletes the previous test's folder along with its files.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // The window is destroyed before the runner is cleared. Clearing the runner matters
        // because the runners capture local variables of the test that just ended.
        m_window.reset();
        PrintJob::setPrintDialogRunner(nullptr);
        UserPrompt::reset();
    }

    void exportPdf()
    {
        // A session without a desktop folder: the dialog starts in the documents.
        const QString home = QDir::homePath();
        // With Desktop removed, the proposed folder becomes Documents, as the prompt text checked
        // below shows.
        QVERIFY(QDir(home + QStringLiteral("/Desktop")).removeRecursively());
        QVERIFY(QDir(home).mkpath(QStringLiteral("Documents")));
        startLoggedIn(40);
        const QString pdf = m_dir->filePath(QStringLiteral("registre.pdf"));
        // The queued answer is the path the save prompt returns.
        UserPrompt::queueAnswer(pdf);
        child<QCommandLinkButton>("btnExportPDF")->click();
        // Right after the click, before the PDF exists, the busy window is already visible and
        // window-modal.
        auto* busy = child<QProgressDialog>("progressDialog");
        QVERIFY(busy->isVisible());
        QCOMPARE(busy->labelText(), QStringLiteral("Génération du PDF en cours..."));
        QCOMPARE(busy->windowModality(), Qt::WindowModal);

        // Allows up to 120 s for the finished PDF to reach the URL handler.
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.urls.size(), 1, 120000);
        QCOMPARE(m_opened.urls.first(), QUrl::fromLocalFile(pdf));
        QTRY_VERIFY(!busyWindowShown());
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        // Only the save prompt was shown, and its text is the proposed path, built from the prefix
        // Salaries and the company Atelier.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Exporter le registre unique du personnel"));
        QCOMPARE(shown.first().text, home + QStringLiteral("/Documents/Salaries-Atelier.pdf"));
        // The status bar names the file, whether a viewer opened it or not.
        QCOMPARE(m_window->statusBar()->currentMessage(), QStringLiteral("Fichier enregistré : ") + pdf);

        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Łukasz Nguyễn")), qPrintable(text.left(2000)));
        QVERIFY(text.contains(QStringLiteral("Salarie40")));
        QVERIFY(text.contains(QStringLiteral("Registre unique du personnel / Salariés")));
        // The unvalidated entry is left out of the export.
        QVERIFY(!text.contains(QStringLiteral("Brouillon")));
        QVERIFY(job()->lastPageCount() > 1);
        // The job's page count must equal the PDF's. The last page's number is accepted with
        // either one or two spaces after "page".
        QCOMPARE(pdfPageCount(pdf), job()->lastPageCount());
        QVERIFY(text.contains(QStringLiteral("page %1 / %1").arg(job()->lastPageCount()))
                || text.contains(QStringLiteral("page  %1 / %1").arg(job()->lastPageCount())));
        QCOMPARE(documentFilesLeft(), QStringList());
    }

    void exportCancelledAndProposedName()
    {
        const QString desktop = QDir::homePath() + QStringLiteral("/Desktop");
        QVERIFY(QDir().mkpath(desktop));
        // The company name contains slashes. The proposed file name turns each slash into an
        // underscore, which gives Boulangerie_.._Nord.
        startLoggedIn(1, QStringLiteral("Boulangerie/../Nord"));
        // Switches to the trainee register, so the proposed name starts with Stagiaire.
        child<QCommandLinkButton>("btnSelectStagiaire")->click();
        // An empty answer cancels the save prompt.
        UserPrompt::queueAnswer(QString());
        child<QCommandLinkButton>("btnExportPDF")->click();
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().text, desktop + QStringLiteral("/Stagiaire-Boulangerie_.._Nord.pdf"));
        QVERIFY(!job()->isRunning());
        QVERIFY(!busyWindowShown());
        // A cancelled export never creates the print view.
        QVERIFY(!m_window->findChild<QWidget*>(QStringLiteral("printView"))); // no page made, nothing rendered
    }

    void pdfWriteFails()
    {
        startLoggedIn();
        // The folder "absent" is never created, so writing the PDF there fails.
        const QString pdf = m_dir->filePath(QStringLiteral("absent/registre.pdf"));
        UserPrompt::queueAnswer(pdf);
        child<QCommandLinkButton>("btnExportPDF")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!job()->isRunning(), 120000);
        const QList<UserPrompt::Shown> shown = errors();
        QCOMPARE(shown.size(), 1);
        // The error message names the target path in native separators.
        QVERIFY2(shown.first().text.contains(QDir::toNativeSeparators(pdf)), qPrintable(shown.first().text));
        QVERIFY(m_opened.urls.isEmpty());
        QTRY_VERIFY(!busyWindowShown());
        QCOMPARE(documentFilesLeft(), QStringList());
    }

    // The document reaches the web engine from memory: a user data folder
    // that takes no file stops nothing, and no document file is written.
    void documentNeedsNoFile()
    {
        startLoggedIn();
        // The folder is moved aside and a plain file put at its path, so nothing can be created
        // inside it.
        const QString folder = QDir::cleanPath(userDataFolder());
        const QString saved = folder + QStringLiteral(".saved");
        QVERIFY(QDir().rename(folder, saved));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        const QString pdf = m_dir->filePath(QStringLiteral("registre.pdf"));
        UserPrompt::queueAnswer(pdf);
        child<QCommandLinkButton>("btnExportPDF")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!job()->isRunning(), 120000);
        const QList<UserPrompt::Shown> shown = errors();
        // The folder is restored before any check, so a failing check cannot leave the file in its
        // place.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(saved, folder));
        QCOMPARE(shown.size(), 0);
        QVERIFY(TestSupport::pdfPageCount(pdf) >= 1);
        QCOMPARE(documentFilesLeft(), QStringList());
    }

    // "Exporter PDF" never writes over the register the program has open.
    void exportOverTheRegisterRefused()
    {
        startLoggedIn();
        const QString path = db->dataFilePath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Bytes read now, to prove at the end that nothing was written over the register.
        const QByteArray before = file.readAll();
        file.close();
        const QString link = m_dir->filePath(QStringLiteral("lien.pdf"));
        // A symbolic link to the register, so the refusal has to cover a second path that leads to
        // the same file.
        QVERIFY(QFile::link(path, link));
        for (const QString& answer : {path, link}) {
            UserPrompt::queueAnswer(answer);
            child<QCommandLinkButton>("btnExportPDF")->click();
            // The refusal comes straight from the click, before any job starts, so no wait is
            // needed.
            const QList<UserPrompt::Shown> shown = errors();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().text.contains(QStringLiteral("fichier du registre lui-même")),
                     qPrintable(shown.first().text));
            QVERIFY(!job()->isRunning());
            QVERIFY(!busyWindowShown());
        }
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QVERIFY(m_opened.urls.isEmpty());
    }

    // A register another program keeps locked for too long gives no
    // document: an "Erreur" box with the reason, and no file.
    void lockedRegisterGivesNoDocument_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("export") << "btnExportPDF";
        QTest::newRow("print") << "btnPrint";
    }

    void lockedRegisterGivesNoDocument()
    {
        QFETCH(QString, button);
        startLoggedIn(5);
        const QString pdf = m_dir->filePath(QStringLiteral("verrou.pdf"));
        // Both routes aim at the same file: the dialog runner points the printer at it and the
        // save prompt answers it. Whichever button runs, a document would appear at pdf.
        PrintJob::setPrintDialogRunner([&](QPrinter* printer, QWidget*) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return true;
        });
        UserPrompt::queueAnswer(pdf);
        // Sets busy_timeout to 200 ms on the default database connection, so a statement that
        // meets the lock gives up after that time.
        QVERIFY(QSqlQuery(QStringLiteral("PRAGMA busy_timeout = 200")).isActive());
        {
            // The lock is held only inside this block and is released after the job has stopped.
            TestSupport::ExclusiveLock other(db->dataFilePath());
            QVERIFY(other.isLocked());
            m_window->findChild<QAbstractButton*>(button)->click();
            QTRY_VERIFY_WITH_TIMEOUT(!job()->isRunning(), 60000);
        }
        const QList<UserPrompt::Shown> shown = errors();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(QStringLiteral("occupé par un autre poste")),
                 qPrintable(shown.first().text));
        QVERIFY(!busyWindowShown());
        // No file exists at pdf: neither route wrote anything.
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(m_opened.urls.isEmpty());
        QVERIFY(!m_window->findChild<QWidget*>(QStringLiteral("printView"))); // no page made, nothing rendered
    }

    void printDialogCancelled()
    {
        startLoggedIn();
        int asked = 0;
        // Counts each time the dialog is asked for; returning false stands for a cancelled dialog.
        PrintJob::setPrintDialogRunner([&asked](QPrinter*, QWidget*) {
            ++asked;
            return false;
        });
        child<QCommandLinkButton>("btnPrint")->click();
        child<QPushButton>("printButton")->click();
        // Both the register button and the list's print button ask for the dialog, and neither
        // starts a job.
        QCOMPARE(asked, 2);
        QVERIFY(!job()->isRunning());
        QVERIFY(!busyWindowShown());
        QVERIFY(!m_window->findChild<QWidget*>(QStringLiteral("printView"))); // no page made, nothing rendered
    }

    void printAccepted_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("title");
        // Both rows expect the busy window to be up right after the click.
        QTest::newRow("register") << "btnPrint" << true << "Registre unique du personnel / Salariés";
        QTest::newRow("list") << "printButton" << true << "Société : Atelier";
    }

    void printAccepted()
    {
        QFETCH(QString, button);
        QFETCH(bool, busy);
        QFETCH(QString, title);
        startLoggedIn();
        const QString output = m_dir->filePath(QStringLiteral("imprime.pdf"));
        QWidget* dialogParent = nullptr;
        QPageLayout layout;
        bool fullPage = false;
        int resolution = 0;
        // Records the printer's settings as the dialog receives them, then turns the printer into
        // a PDF file.
        PrintJob::setPrintDialogRunner([&](QPrinter* printer, QWidget* parent) {
            dialogParent = parent;
            layout = printer->pageLayout();
            fullPage = printer->fullPage();
            resolution = printer->resolution();
            // The "printer" of this test is a file.
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(output);
            return true;
        });
        m_window->findChild<QAbstractButton*>(button)->click();
        // The dialog's parent is the main window.
        QCOMPARE(dialogParent, static_cast<QWidget*>(m_window.data()));
        QCOMPARE(layout.orientation(), QPageLayout::Landscape);
        QCOMPARE(layout.pageSize().id(), QPageSize::A4);
        QCOMPARE(layout.margins(), QMarginsF(0, 0, 0, 0));
        QVERIFY(fullPage); // duplex depends on the printer: the offscreen one has none
        // Sharp on paper: the printer's own resolution, never the screen's.
        QVERIFY2(resolution >= 300, qPrintable(QString::number(resolution)));
        QCOMPARE(busyWindowShown(), busy);
        QTRY_VERIFY_WITH_TIMEOUT(!job()->isRunning(), 120000);
        QTRY_VERIFY(!busyWindowShown());
        QCOMPARE(errors().size(), 0);
        QCOMPARE(pdfPageCount(output), job()->lastPageCount());
        // A PDF printer gets text, not pictures of it: searchable and sharp.
        const QString text = pdfText(output);
        QVERIFY2(text.contains(title), qPrintable(text.left(2000)));
        // Masking out the current-user bits leaves only the owner's read and write. A 0600 file
        // passes; a 0644 file keeps ReadGroup and ReadOther and fails.
        QCOMPARE(QFileInfo(output).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(text.contains(QStringLiteral("Łukasz Nguyễn")));
        QVERIFY(text.contains(QStringLiteral("Salarie3")));
        // The one-page printout is numbered with either one or two spaces after "page".
        QVERIFY(text.contains(QStringLiteral("page  1 / 1")) || text.contains(QStringLiteral("page 1 / 1")));
        QVERIFY(m_opened.urls.isEmpty());
        QCOMPARE(documentFilesLeft(), QStringList());
    }

    void listPrintoutShowsTheListShown_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("left");
        // The first row filters down to Salarie2, so the other employees and the draft must be
        // absent. The second row shows the pending list, which holds only the draft.
        QTest::newRow("registered, filtered") << "Salarie2" << false << QStringList{"Salarie2", "PRÉSENT"}
                                              << QStringList{"Salarie3", "Nguy", "Brouillon"};
        QTest::newRow("pending") << "" << true << QStringList{"Brouillon", "Personnes en attente de validation"}
                                 << QStringList{"Salarie2", "PRÉSENT"};
    }

    void listPrintoutShowsTheListShown()
    {
        QFETCH(QString, search);
        QFETCH(bool, pending);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, left);
        startLoggedIn();
        if (!search.isEmpty()) {
            child<QLineEdit>("tFilterSearch")->setText(search);
            // Waits until the filter leaves a single row.
            QTRY_COMPARE(child<QAbstractItemView>("listUserWidget")->model()->rowCount(), 1);
        }
        if (pending)
            child<QCommandLinkButton>("btnListeEnAttente")->click();
        const QString output = m_dir->filePath(QStringLiteral("liste.pdf"));
        PrintJob::setPrintDialogRunner([&](QPrinter* printer, QWidget*) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(output);
            return true;
        });
        child<QPushButton>("printButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!job()->isRunning(), 120000);
        QString text;
        // toPlainText answers through a callback; the QTRY that follows waits until the callback
        // has filled text.
        child<QWebEngineView>("printView")->page()->toPlainText([&text](const QString& t) { text = t; });
        QTRY_VERIFY(!text.isEmpty());
        for (const QString& expected : printed)
            QVERIFY2(text.contains(expected), qPrintable(expected));
        for (const QString& absent : left)
            QVERIFY2(!text.contains(absent), qPrintable(absent));
    }

    // Sorted by name, descending, by two clicks on the head: the printout
    // lists the entries in that order, a changed one with its former value
    // right after it.
    void listPrintoutFollowsTheSort()
    {
        startLoggedIn();
        // Registered with a job, changed once: one former value to show.
        const int saved = db->session().companyId();
        db->session().setCompanyId(m_societe);
        const int id = db->persons().insertPersonne({{QStringLiteral("nom"), QStringLiteral("Salarie25")},
                                                     {QStringLiteral("type_contrat"), QStringLiteral("C.D.D")},
                                                     {QStringLiteral("poste"), QStringLiteral("Poste d'avant")},
                                                     {QStringLiteral("date_entree"), QStringLiteral("01/03/2016")}});
        db->session().setCompanyId(saved);
        QVERIFY(db->persons().validatePersonne(id));
        FieldMap changed = db->persons().getPersonne(id);
        changed.insert(QStringLiteral("poste"), QStringLiteral("Poste actuel"));
        // Dates read back go through toShownDate before updatePersonne, which puts them in the
        // same form in which addPersonne passes its dates.
        for (const QString& date : PersonEntries::personneDateFields())
            changed[date] = PersonEntries::toShownDate(changed.value(date));
        QVERIFY(db->persons().updatePersonne(id, changed));
        child<QPushButton>("bSearch")->click(); // the list read again, with the change
        auto* list = child<QTableView>("listUserWidget");
        QCOMPARE(list->model()->rowCount(), 5);
        // The name column sits in the frozen-columns view, so its header is the one clicked.
        QTableView* frozen = list->findChild<QTableView*>(QStringLiteral("frozenColumns"));
        QHeaderView* head = frozen->horizontalHeader();
        // Centre of section 1 of that header, the point both clicks land on.
        const QPoint nameHead(head->sectionViewportPosition(1) + head->sectionSize(1) / 2, head->height() / 2);
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, nameHead);
        QTest::mouseClick(head->viewport(), Qt::LeftButton, {}, nameHead);

        const QString output = m_dir->filePath(QStringLiteral("liste.pdf"));
        PrintJob::setPrintDialogRunner([&](QPrinter* printer, QWidget*) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(output);
            return true;
        });
        child<QPushButton>("printButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!job()->isRunning(), 120000);
        QString text;
        child<QWebEngineView>("printView")->page()->toPlainText([&text](const QString& t) { text = t; });
        QTRY_VERIFY(!text.isEmpty());
        QList<int> positions;
        // Each text must appear after the previous one: Salarie3, then Salarie25 followed by its
        // former job, then Łukasz.
        for (const char* shown : {"Salarie3", "Salarie25", "Poste d'avant", "Łukasz"}) {
            positions << text.indexOf(QString::fromUtf8(shown));
            QVERIFY2(positions.last() >= 0, shown);
        }
        QVERIFY2(std::is_sorted(positions.cbegin(), positions.cend()), qPrintable(text.left(2000)));
        // The current job is printed once, on the entry itself.
        QCOMPARE(text.count(QStringLiteral("Poste actuel")), 1);
    }

    void yearLists()
    {
        startLoggedIn();
        const int current = QDate::currentDate().year();
        for (const char* name : {"cPrintByMonthYear", "cPrintByYearYear"}) {
            auto* years = child<QComboBox>(name);
            // Both year lists start at 2015, the earliest entry year, run to the current year and
            // show it selected.
            QCOMPARE(years->itemText(0), QStringLiteral("2015"));
            QCOMPARE(years->count(), current - 2015 + 1);
            QCOMPARE(years->currentText(), QString::number(current));
        }
        // An empty company, chosen from the general menu.
        QAction* entry = nullptr;
        for (QAction* action : child<QMenu>("generalMenu")->actions()) {
            if (action->text() == QLatin1String("Vide"))
                entry = action;
        }
        QVERIFY(entry);
        entry->trigger();
        auto* years = child<QComboBox>("cPrintByYearYear");
        // With no entries the list starts at 1980 instead, still ending at the current year.
        QCOMPARE(years->itemText(0), QStringLiteral("1980"));
        QCOMPARE(years->count(), current - 1980 + 1);
        QCOMPARE(years->currentText(), QString::number(current));
    }
};

int main(int argc, char* argv[])
{
    // Set before the application object is created, as Qt WebEngine requires.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestPrintPipeline test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_print_pipeline.moc"
