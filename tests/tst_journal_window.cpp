// The journal and the seal seen from the main window: the "Journal" window
// with its filters and printout, the verification at login, the journal of
// prints and exports, and the buttons each role is offered.

#include "backupsdialog.h"
#include "configuration.h"
#include "headlessdocument.h"
#include "journal.h"
#include "journaldialog.h"
#include "journaldocument.h"
#include "mainwindow.h"
#include "mytableview.h"
#include "printjob.h"
#include "registerstore.h"
#include "retentiondialog.h"
#include "seal.h"
#include "sealalert.h"
#include "settings.h"
#include "testsupport.h"
#include "urlcatcher.h"
#include "userprompt.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateEdit>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Reads the whole journal. An unreadable journal stops the run instead of handing the tests an
// empty list.
QList<Journal::Row> journalRows()
{
    bool ok = false;
    const QList<Journal::Row> rows = Journal::read({}, &ok);
    if (!ok)
        qFatal("journal unreadable");
    return rows;
}

} // namespace

class TestJournalWindow : public QObject
{
    Q_OBJECT

private:
    // Holds each test's register and PDFs. init() replaces it, which deletes the previous folder.
    QScopedPointer<QTemporaryDir> m_dir;
    // Gives the path of the settings file that the admin tool is run with.
    TestSupport::TestRegisters m_installation;
    // Built by start() and destroyed in cleanup(), so each test gets a new main window.
    QScopedPointer<MainWindow> m_window;
    // Receives every file URL the program asks the desktop to open, because of the handler set in
    // initTestCase, so no viewer is started. It is cleared before each test.
    UrlCatcher m_opened;
    RegisterStore* db = nullptr;
    QString m_file;
    int m_societe = 0;

    // Finds a named child of the main window. A missing child stops the run at once, before any
    // null pointer is used.
    template <class T> T* child(const char* name) const
    {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    // A register of one company with two registered entries and one draft,
    // and an account of each role.
    void newRegister()
    {
        // The file path and the company id are written to the settings, so the main window opens
        // this register and this company when it starts.
        m_file = m_dir->filePath(QStringLiteral("registre.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(m_file));
        Settings::setValue(Settings::filePath, m_file);
        m_societe = db->references().insertSociete({{QStringLiteral("nom"), QStringLiteral("Atelier")}});
        Settings::setValue(Settings::lastSocieteId, m_societe);
        db->session().setCompanyId(m_societe);
        // The first two names are validated in order and get order numbers 1 and 2; the third
        // stays a draft. Later checks rely on this order: "numéro d'ordre 2" and "fiche n° 2".
        for (const char* nom : {"DUPONT", "LEROY", "BROUILLON"}) {
            const int id
                = db->persons().insertPersonne({{QStringLiteral("nom"), QString::fromUtf8(nom)},
                                                {QStringLiteral("prenom"), QStringLiteral("Anne")},
                                                {QStringLiteral("type_contrat"), QStringLiteral("C.D.I")},
                                                {QStringLiteral("date_entree"), QStringLiteral("01/02/2020")}});
            // qstrcmp compares the C strings, so only the third name is left unvalidated.
            if (qstrcmp(nom, "BROUILLON") != 0)
                QVERIFY(db->persons().validatePersonne(id));
        }
        // A person who left long ago, whose entry may be anonymised.
        const int parti = db->persons().insertPersonne({{QStringLiteral("nom"), QStringLiteral("PARTI")},
                                                        {QStringLiteral("prenom"), QStringLiteral("Paul")},
                                                        {QStringLiteral("type_contrat"), QStringLiteral("C.D.D")},
                                                        {QStringLiteral("date_entree"), QStringLiteral("01/02/2008")},
                                                        {QStringLiteral("date_sortie"), QStringLiteral("31/12/2010")}});
        // This entry is the one departure older than the retention limit, so the retention dialog
        // lists exactly one row.
        QVERIFY(db->persons().validatePersonne(parti));
        // Each pseudo is its role in lower case (validation, saisie, lecture), with access to the
        // one company. The data rows of buttonsFollowTheRole use these pseudos.
        for (const char* role : {"Validation", "Saisie", "Lecture"})
            QVERIFY(db->accounts().insertAcces({{"pseudo", QString::fromUtf8(role).toLower()},
                                                {"password", "secret"},
                                                {"actif", "1"},
                                                {"role", QString::fromUtf8(role)},
                                                {"societe_acces", QString::number(m_societe)}})
                    > 0);
    }

    void start()
    {
        m_window.reset(new MainWindow);
        m_window->show();
        // Waits until the stack shows page 1 and the login button is enabled, the state login()
        // starts from.
        QTRY_COMPARE(child<QStackedWidget>("mainStackedWidget")->currentIndex(), 1);
        QTRY_VERIFY(child<QPushButton>("bConnexion")->isEnabled());
    }

    // Logs in and waits for the verification of the seal to end.
    void login(const QString& pseudo, const QString& password)
    {
        auto* alert = m_window->findChild<SealAlert*>();
        QVERIFY(alert);
        // The spy is made before the click, so that the checked signal cannot be missed.
        QSignalSpy checked(alert, &SealAlert::checked);
        child<QLineEdit>("tPseudo")->setText(pseudo);
        child<QLineEdit>("tPassword")->setText(password);
        child<QPushButton>("bConnexion")->click();
        // Page 2 must be showing as soon as click() returns.
        QCOMPARE(child<QStackedWidget>("mainStackedWidget")->currentIndex(), 2);
        // The list is painted first; the seal is verified after it.
        QVERIFY(!alert->isChecking());
        // Exactly one checked signal is expected, and up to 30 seconds are allowed for the
        // verification.
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 30000);
    }

    void logout()
    {
        // Triggers every action with that text. If the entry is missing nothing happens, and the
        // next login() then fails on its page check.
        for (QAction* action : child<QMenu>("generalMenu")->actions()) {
            if (action->text() == QLatin1String("Fermer la session"))
                action->trigger();
        }
    }

    // Returns nullptr when the entry is missing, which is how the tests see that a role is not
    // offered it.
    QAction* menuEntry(const QString& text) const
    {
        for (QAction* action : child<QMenu>("generalMenu")->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    QList<UserPrompt::Shown> alerts()
    {
        QList<UserPrompt::Shown> found;
        // takeShown() empties the record of prompts, so each call sees only prompts shown since
        // the last call. Only those titled "Alerte" are kept.
        for (const UserPrompt::Shown& shown : UserPrompt::takeShown()) {
            if (shown.title == QLatin1String("Alerte"))
                found << shown;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        // In test mode, prompts are recorded for takeShown() and answered from queueAnswer(),
        // instead of waiting for a person.
        UserPrompt::setTestMode(true);
        db = RegisterStore::getInstance();
        // Each file URL opened through QDesktopServices goes to the openUrl slot of m_opened
        // instead of the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opened, "openUrl");
    }

    void init()
    {
        // Prompts, queued answers, caught URLs, the folder and the register are all new for each
        // test, so no test sees another's leftovers.
        UserPrompt::reset();
        m_opened.urls.clear();
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        newRegister();
    }

    void cleanup()
    {
        // The window is destroyed and the print dialog runner is reset, so later tests use the
        // normal print dialog.
        m_window.reset();
        PrintJob::setPrintDialogRunner(nullptr);
        UserPrompt::reset();
    }

    // "Journal" lists the acts with the filters' choice, and prints them.
    void journalWindowFiltersAndPrints()
    {
        start();
        login(QStringLiteral("lecture"), QStringLiteral("secret"));
        // The reading account is not offered the journal. The admin then logs in, in the same
        // window, after a logout.
        QVERIFY(!menuEntry(QStringLiteral("Journal")));
        logout();
        login(QStringLiteral("admin"), TestSupport::testAdminPassword());
        QAction* entry = menuEntry(QStringLiteral("Journal"));
        QVERIFY(entry);

        const QString pdf = m_dir->filePath(QStringLiteral("journal.pdf"));
        // Replaces the print dialog: the printer writes a PDF to this path, and returning true
        // stands for an accepted dialog.
        PrintJob::setPrintDialogRunner([pdf](QPrinter* printer, QWidget*) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return true;
        });
        // Counted before the dialog opens; with no filter, the table must show every row.
        const int total = journalRows().size();
        bool printed = false;
        QString printedText;
        // whileModal runs the last lambda to open the dialog and the first one while the dialog is
        // shown; it returns whether that first lambda ran.
        const bool ran = TestSupport::whileModal<JournalDialog>(
            m_window.data(),
            [&](JournalDialog* dialog) {
                auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tableJournal"));
                QCOMPARE(table->rowCount(), total);
                QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("lNombre"))->text(),
                         QStringLiteral("%1 actes").arg(total));

                // The account "lecture": its login and its logout.
                auto* compte = dialog->findChild<QComboBox*>(QStringLiteral("cCompte"));
                compte->setCurrentIndex(compte->findText(QStringLiteral("lecture")));
                // The reading account has exactly two rows, its login and its logout earlier in
                // this test. Column 2 is the account and column 4 the act.
                QTRY_COMPARE(table->rowCount(), 2);
                QCOMPARE(table->item(0, 4)->text(), QStringLiteral("Connexion"));
                QCOMPARE(table->item(1, 4)->text(), QStringLiteral("Déconnexion"));
                QCOMPARE(table->item(0, 2)->text(), QStringLiteral("lecture"));

                // One person, whoever acted on it.
                compte->setCurrentIndex(0);
                dialog->findChild<QLineEdit*>(QStringLiteral("tPersonne"))->setText(QStringLiteral("leroy"));
                // QTRY waits for the table to refill after the text changes. Columns 5 and 6 hold
                // the person and the detail.
                QTRY_COMPARE(table->item(0, 4)->text(), QStringLiteral("Fiche en attente créée"));
                QCOMPARE(table->rowCount(), 2);
                QCOMPARE(table->item(1, 4)->text(), QStringLiteral("Validation"));
                QCOMPARE(table->item(1, 5)->text(), QStringLiteral("LEROY Anne"));
                QCOMPARE(table->item(1, 6)->text(), QStringLiteral("numéro d'ordre 2"));

                // Dates: nothing was done before today.
                dialog->findChild<QCheckBox*>(QStringLiteral("chDates"))->setChecked(true);
                auto* fin = dialog->findChild<QDateEdit*>(QStringLiteral("dFin"));
                fin->setDate(QDate::currentDate().addDays(-1));
                // All acts happened today, so an end date of yesterday empties the table, and
                // printing is then disabled.
                QTRY_COMPARE(table->rowCount(), 0);
                QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("bImprimer"))->isEnabled());
                fin->setDate(QDate::currentDate());
                // With the end date back to today, the person filter still applies, so the same
                // two rows return.
                QTRY_COMPARE(table->rowCount(), 2);

                QSignalSpy done(dialog->printJob(), &PrintJob::finished);
                dialog->findChild<QPushButton*>(QStringLiteral("bImprimer"))->click();
                QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 60000);
                // The first argument of finished tells whether printing succeeded.
                printed = done.first().first().toBool();
                QCOMPARE(TestSupport::pdfPageCount(pdf), dialog->printJob()->lastPageCount());
                // Printing draws the pages as pictures: the text is read from the page printed.
                auto* view = qobject_cast<QWebEngineView*>(dialog->printJob()->printView());
                QVERIFY(view);
                // toPlainText answers through a callback, later; QTRY waits until the callback has
                // filled the text.
                view->page()->toPlainText([&printedText](const QString& t) { printedText = t; });
                QTRY_VERIFY(!printedText.isEmpty());
            },
            [&] { entry->trigger(); });
        QVERIFY(ran);
        QVERIFY(printed);
        QVERIFY2(printedText.contains(QStringLiteral("Journal des actes")), qPrintable(printedText));
        // The printout states the person filter as it was typed, and rows about other people are
        // left out.
        QVERIFY(printedText.contains(QStringLiteral("personne « leroy »")));
        QVERIFY(printedText.contains(QStringLiteral("numéro d'ordre 2")));
        QVERIFY(printedText.contains(QStringLiteral("page  1 / 1"))
                || printedText.contains(QStringLiteral("page 1 / 1")));
        QVERIFY(!printedText.contains(QStringLiteral("DUPONT")));
    }

    // A long journal is cut into pages like the registers, every value
    // printed as typed.
    void journalPrintoutIsPaginated()
    {
        // 120 rows are built without a register, only to check how the printout is paginated. The
        // person's text holds '&' and tags, which must be printed as typed, not read as markup.
        QList<Journal::Row> rows;
        for (int i = 1; i <= 120; ++i) {
            Journal::Row row;
            row.id = i;
            row.dateUtc = QStringLiteral("2025-03-01 09:00:00");
            row.dateLocale = QStringLiteral("2025-03-01 10:00:00");
            row.compte = QStringLiteral("marie");
            row.poste = QStringLiteral("POSTE-1");
            row.acte = QStringLiteral("Fiche du registre modifiée");
            row.personne = QStringLiteral("DUPONT & <b>Fils</b> %1").arg(i);
            row.champ = QStringLiteral("poste");
            row.avant = QStringLiteral("Vendeur");
            row.apres = QStringLiteral("Responsable");
            rows << row;
        }
        HeadlessDocument document;
        QString error;
        // Besides the rows, the description of the filters and the date printed on the page are
        // passed.
        QVERIFY2(document.load(buildJournalHtml(rows, QStringLiteral("Tous les actes"), QDate(2025, 3, 4)), &error),
                 qPrintable(error));
        const int pages = document.pageCount();
        // 120 rows must take at least three pages.
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        const QString pdf = m_dir->filePath(QStringLiteral("journal-long.pdf"));
        QVERIFY(document.printToPdf(pdf));
        // The PDF must have as many pages as the document reports.
        QCOMPARE(TestSupport::pdfPageCount(pdf), pages);
        const QString text = TestSupport::pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("DUPONT & <b>Fils</b> 120")));
        // A field change prints as the field name, then the former and new values in guillemets
        // with an arrow between them.
        QVERIFY(text.contains(QStringLiteral("poste : « Vendeur » → « Responsable »")));
        QVERIFY(text.contains(QStringLiteral("mardi 04 mars 2025")));
        // The last page must show its number out of the total; both spacings of the page mark are
        // accepted.
        QVERIFY(text.contains(QStringLiteral("page %1 / %1").arg(pages))
                || text.contains(QStringLiteral("page  %1 / %1").arg(pages)));
    }

    // At login the seal is verified; an administrator is told of a change
    // made outside the program, and the journal keeps it.
    void alterationShownToAdministratorsAtLogin()
    {
        // Logged out first, so no session is open while the file is changed from outside.
        db->session().logOut();
        // Raw SQL renames a person without any journal or history row, as another program would.
        QVERIFY(TestSupport::runSqlcipherShell(m_file,
                                               QStringLiteral("UPDATE personnes SET nom = 'FAUX' WHERE nom ="
                                                              " 'LEROY';"))
                    .code
                == 0);
        start();
        login(QStringLiteral("validation"), QStringLiteral("secret"));
        // The validation account sees no alert, yet the journal keeps the alteration under that
        // account's name.
        QVERIFY(alerts().isEmpty());
        QCOMPARE(journalRows().last().acte, QStringLiteral("Registre modifié hors du programme"));
        QCOMPARE(journalRows().last().compte, QStringLiteral("validation"));
        logout();

        login(QStringLiteral("admin"), TestSupport::testAdminPassword());
        const QList<UserPrompt::Shown> shown = alerts();
        QCOMPARE(shown.size(), 1);
        // The administrator's alert names the entry's order number, the company, the name as
        // altered and the identifier.
        QCOMPARE(shown.first().text,
                 QStringLiteral("Registre modifié hors du programme : la fiche n° 2 de « Atelier » (FAUX Anne,"
                                " identifiant 2) a été modifiée hors du programme"));
    }

    // A change written by another program with its history row is no
    // alteration, but an administrator is told it is not sealed.
    void unsealedWritesShownToAdministratorsAtLogin()
    {
        db->session().logOut();
        // This time a history row is written before the post is changed, so the change is recorded
        // but not sealed.
        QVERIFY(TestSupport::runSqlcipherShell(
                    m_file,
                    QStringLiteral("INSERT INTO personnes_updates (personne_id, field_name, field_value, date)"
                                   " SELECT id, 'poste', CASE poste WHEN '' THEN '[[empty]]' ELSE poste END,"
                                   " '2025-03-01 10:00:00' FROM personnes WHERE nom = 'LEROY';"
                                   " UPDATE personnes SET poste = 'Nouveau poste' WHERE nom = 'LEROY';"))
                    .code
                == 0);
        start();
        login(QStringLiteral("validation"), QStringLiteral("secret"));
        // The validation account sees no alert for writes that are not sealed; only the
        // administrator is told.
        QVERIFY(alerts().isEmpty());
        logout();

        login(QStringLiteral("admin"), TestSupport::testAdminPassword());
        const QList<UserPrompt::Shown> shown = alerts();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Alerte"));
        QVERIFY2(shown.first().text.startsWith(
                     QStringLiteral("Écritures non scellées : 1 écrite(s) hors du programme, dont la fiche n° 2 de"
                                    " « Atelier » (LEROY Anne, identifiant 2) a été modifiée par un autre programme")),
                 qPrintable(shown.first().text));
        // A recorded write is not treated as an alteration, so no alteration row is added to the
        // journal.
        QVERIFY(journalRows().last().acte != QLatin1String("Registre modifié hors du programme"));
    }

    void intactRegisterRaisesNoAlert()
    {
        start();
        login(QStringLiteral("admin"), TestSupport::testAdminPassword());
        QVERIFY(alerts().isEmpty());
        // An intact register gives no alert and adds no alteration row.
        QVERIFY(journalRows().last().acte != QLatin1String("Registre modifié hors du programme"));
    }

    // The workstation remembers the heads it saw at each login: a register
    // put back to an older copy of itself outside the program is named to
    // whoever logs in next, whatever the role, and the journal keeps it.
    void olderCopyPutInPlaceShownAtLogin()
    {
        db->session().logOut();
        // The copy is made before the login that makes this workstation remember the register's
        // heads.
        const QString older = m_dir->filePath(QStringLiteral("ancien.ldg"));
        QVERIFY(QFile::copy(m_file, older));
        start();
        login(QStringLiteral("validation"), QStringLiteral("secret"));
        QVERIFY(alerts().isEmpty());
        // The window is destroyed and the data file closed before the file is replaced, so the old
        // copy is put back while nothing has the file open.
        m_window.reset();
        db->closeDataFile();
        QVERIFY(QFile::remove(m_file));
        QVERIFY(QFile::copy(older, m_file));

        start();
        login(QStringLiteral("lecture"), QStringLiteral("secret"));
        const QList<UserPrompt::Shown> shown = alerts();
        QCOMPARE(shown.size(), 1);
        // The reading account is told as well, because a restored older copy is reported to
        // whoever logs in, whatever the role.
        QVERIFY2(shown.first().text.startsWith(QStringLiteral("Ce registre n'est plus celui que ce poste a vu : la tête"
                                                              " « registre » n° ")),
                 qPrintable(shown.first().text));
        QCOMPARE(journalRows().last().acte, QStringLiteral("Registre modifié hors du programme"));
        QVERIFY(journalRows().last().detail.startsWith(
            QStringLiteral("le registre ne porte plus ce que ce poste en a vu : la tête « registre » n° ")));
    }

    // A register kept by an older version is not sealed at its opening: an
    // administrator is asked at login, and sealing is then a signed act of
    // the journal; other accounts are told an administrator must seal it.
    void olderRegisterSealedOnAnAdministratorsAnswer()
    {
        // With the store's file closed, the shell drops the seal, journal and key tables and sets
        // application_id to 0, which makes the file look like a register kept by an older version.
        db->session().logOut();
        db->closeDataFile();
        QVERIFY(TestSupport::runSqlcipherShell(
                    m_file,
                    QStringLiteral("DROP TABLE sceau; DROP TABLE sceau_tete; DROP TABLE journal;"
                                   " DROP TABLE actes_signes; DROP TABLE cles_comptes; DROP TABLE cle_registre;"
                                   " DROP TABLE cle_registre_enveloppes; PRAGMA application_id = 0;"))
                    .code
                == 0);
        start();
        login(QStringLiteral("validation"), QStringLiteral("secret"));
        // All prompts are taken here, not only alerts: the validation account gets exactly one, an
        // alert.
        QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Alerte"));
        QVERIFY2(shown.first().text.startsWith(QStringLiteral("Ce registre, tenu par une version antérieure du"
                                                              " programme, n'est pas scellé : aucune modification")),
                 qPrintable(shown.first().text));
        logout();

        // The queued "Non" answers the confirmation, so nothing is sealed and the journal stays
        // empty.
        UserPrompt::queueAnswer(QStringLiteral("Non"));
        login(QStringLiteral("admin"), TestSupport::testAdminPassword());
        shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Confirmation"));
        QVERIFY(journalRows().isEmpty());
        logout();

        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        login(QStringLiteral("admin"), TestSupport::testAdminPassword());
        shown = UserPrompt::takeShown();
        // The "Oui" gives two prompts: the confirmation, then the notice "Registre scellé". The
        // journal then holds one row, the sealing, under admin.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last().title, QStringLiteral("Registre scellé"));
        const QList<Journal::Row> rows = journalRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().acte, QStringLiteral("Registre scellé"));
        QCOMPARE(rows.first().compte, QStringLiteral("admin"));
        const TestSupport::ProgramResult verified
            = TestSupport::runAdmin(m_installation.filePath(QStringLiteral("ledgora.ini")), {"verify", m_file});
        QVERIFY2(verified.code == 0, qPrintable(verified.out + verified.err));
        // The rows sealed, then the journal's row: both signed by the administrator.
        QVERIFY2(verified.out.contains(QStringLiteral("Actes signés par leur compte : 2 ; maillons écrits après le"
                                                      " dernier acte signé, sans compte connecté : 0")),
                 qPrintable(verified.out));
    }

    // A register printed or exported as PDF, or the list printed, is an act
    // of the journal, with what was printed and its pages.
    void printsAreJournaled_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("acte");
        // In the detail, %1 stands for the PDF path and %2 for the page count; both are replaced
        // before the comparison.
        QTest::addColumn<QString>("detail");
        QTest::newRow("register exported") << "btnExportPDF"
                                           << "Registre exporté"
                                           << "registre des salariés, toutes les entrées, PDF %1, %2 page(s)";
        QTest::newRow("register printed") << "btnPrint"
                                          << "Registre imprimé"
                                          << "registre des salariés, toutes les entrées, %2 page(s)";
        QTest::newRow("list printed") << "printButton"
                                      << "Liste imprimée"
                                      << "liste des personnes du registre, %2 page(s)";
    }

    void printsAreJournaled()
    {
        QFETCH(QString, button);
        QFETCH(QString, acte);
        QFETCH(QString, detail);
        start();
        login(QStringLiteral("lecture"), QStringLiteral("secret"));
        const QString pdf = m_dir->filePath(QStringLiteral("sortie.pdf"));
        // Only the export asks for a file name; the queued answer gives it the PDF path.
        if (button == QLatin1String("btnExportPDF"))
            UserPrompt::queueAnswer(pdf);
        PrintJob::setPrintDialogRunner([pdf](QPrinter* printer, QWidget*) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return true;
        });
        // The spy watches the main window's print job, so the finished signal of any of the three
        // buttons is seen.
        auto* job = m_window->findChild<PrintJob*>();
        QSignalSpy done(job, &PrintJob::finished);
        m_window->findChild<QAbstractButton*>(button)->click();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 60000);
        QVERIFY(done.first().first().toBool());
        const Journal::Row row = journalRows().last();
        QCOMPARE(row.acte, acte);
        QCOMPARE(row.compte, QStringLiteral("lecture"));
        // The row is filed under the company being shown, and under the account that printed it.
        QCOMPARE(row.societeId, m_societe);
        QCOMPARE(row.detail,
                 QString(detail)
                     .replace(QStringLiteral("%1"), pdf)
                     .replace(QStringLiteral("%2"), QString::number(job->lastPageCount())));
        // The page count in the detail must match the pages actually written to the PDF.
        QCOMPARE(TestSupport::pdfPageCount(pdf), job->lastPageCount());
        // An exported PDF carries the register's fingerprint in its footer.
        if (button == QLatin1String("btnExportPDF"))
            QVERIFY(TestSupport::pdfText(pdf).contains(Seal::currentFingerprint().footerText()));
    }

    // Each role is offered the buttons and menu entries of its acts: the
    // import, the anonymisation, the restore of a copy, the journal. Before
    // login, nobody is offered the restore.
    void buttonsFollowTheRole_data()
    {
        QTest::addColumn<QString>("pseudo");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("validate");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("import");
        QTest::addColumn<bool>("administrate");
        QTest::newRow("Administrateur") << "admin" << true << true << true << true << true;
        QTest::newRow("Validation") << "validation" << true << true << true << true << false;
        QTest::newRow("Saisie") << "saisie" << true << false << false << false << false;
        QTest::newRow("Lecture") << "lecture" << false << false << false << false << false;
    }

    void buttonsFollowTheRole()
    {
        QFETCH(QString, pseudo);
        QFETCH(bool, add);
        QFETCH(bool, validate);
        QFETCH(bool, remove);
        QFETCH(bool, import);
        QFETCH(bool, administrate);
        // As in the program, whose configuration is reachable before login.
        start();
        {
            // Opened before login: restoring a copy is offered to nobody yet.
            Configuration configuration(m_window.data());
            QVERIFY(!configuration.findChild<QPushButton*>(QStringLiteral("bSauvegardes"))->isEnabled());
        }
        login(pseudo, pseudo == QLatin1String("admin") ? TestSupport::testAdminPassword() : QStringLiteral("secret"));
        QCOMPARE(child<QPushButton>("addButton")->isEnabled(), add);
        // The first row of the drafts list is the one draft. Its Modifier button is enabled for
        // every role, while Valider and Supprimer follow the role.
        QWidget* cell = child<MyTableView>("listUserAttenteWidget")->cellWidget(0, 0);
        QVERIFY(cell);
        QMap<QString, bool> enabled;
        for (QPushButton* button : cell->findChildren<QPushButton*>())
            enabled.insert(button->text(), button->isEnabled());
        QCOMPARE(enabled, (QMap<QString, bool>{{"Modifier", true}, {"Valider", validate}, {"Supprimer", remove}}));

        QCOMPARE(child<QPushButton>("btnImportDsn")->isEnabled(), import);
        QCOMPARE(menuEntry(QStringLiteral("Importer une DSN…")) != nullptr, import);
        QCOMPARE(menuEntry(QStringLiteral("Importer un tableau (CSV)…")) != nullptr, import);
        QCOMPARE(menuEntry(QStringLiteral("Départs de plus de 5 ans")) != nullptr, administrate);
        QCOMPARE(menuEntry(QStringLiteral("Journal")) != nullptr, administrate);
        RetentionDialog retention(m_window.data());
        // The one old departure is listed for every role; only an administrator may anonymise it.
        QCOMPARE(retention.findChild<QTableWidget*>(QStringLiteral("tableDeparts"))->rowCount(), 1);
        QCOMPARE(retention.findChild<QPushButton*>(QStringLiteral("bAnonymiser"))->isEnabled(), administrate);
        Configuration configuration(m_window.data());
        QCOMPARE(configuration.findChild<QPushButton*>(QStringLiteral("bSauvegardes"))->isEnabled(), administrate);
        BackupsDialog backups(m_window.data());
        auto* copies = backups.findChild<QTableWidget*>(QStringLiteral("tableSauvegardes"));
        // At least one backup copy must exist. With its row selected, the restore button is
        // enabled only for an administrator.
        QVERIFY(copies->rowCount() > 0);
        copies->selectRow(0);
        QCOMPARE(backups.findChild<QPushButton*>(QStringLiteral("bRestaurer"))->isEnabled(), administrate);
    }
};

QTEST_MAIN(TestJournalWindow)
#include "tst_journal_window.moc"
