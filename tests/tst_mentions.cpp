// The incomplete entries from the main window: the home tab's count, the
// list with what each entry lacks, completing an entry from it, the printed
// list, and the count that follows every change.

#include "adddialog.h"
#include "frenchdateedit.h"
#include "mainwindow.h"
#include "mainwindowlogin.h"
#include "mentionsdialog.h"
#include "mentionsreport.h"
#include "personlists.h"
#include "registerstore.h"
#include "settings.h"
#include "testsupport.h"
#include "urlcatcher.h"
#include "userprompt.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QtTest>

using TestSupport::whileModal;

// Each test works on a new register made in init() that holds two companies. The first has three
// entries: a complete validated one, a validated one without birth date and sex, and a trainee
// draft without a tutor name. The second company holds one sparse entry.
class TestMentions : public QObject
{
    Q_OBJECT

private:
    // Supplies the folder the register files are made in; m_files numbers them so that each test
    // opens a new file.
    TestSupport::TestRegisters m_registers;
    // Reset in cleanup(), so each test logs in on a new window.
    QScopedPointer<MainWindow> m_window;
    RegisterStore* db = nullptr;
    // The company the tests log into, set anew in init() for each register.
    int m_societe = 0;
    int m_files = 0;
    int m_incomplete = 0; // BERNARD: no birth date, no sex

    // Finds a child by object name and stops the whole run with qFatal when it is absent, so
    // callers never receive a null pointer.
    template <class T> static T* child(QObject* parent, const char* name)
    {
        T* found = parent->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    // Searches the main window, so it is usable only after a test has created that window.
    template <class T> T* child(const char* name) const { return child<T>(m_window.data(), name); }
    // The home tab button whose text carries the count of incomplete entries.
    QPushButton* countButton() const { return child<QPushButton>("btnMentionsManquantes"); }

    // Fills every field the caller left out from a complete entry, so an explicitly empty value,
    // such as the empty birth date, counts as given and stays empty.
    int add(FieldMap personne, bool validate)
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
            // The check is contains() and not an emptiness test, so a key passed with an empty
            // value keeps that empty value.
            if (!personne.contains(it.key()))
                personne.insert(it.key(), it.value());
        }
        // The entry goes under the session's company, which init() later switches to the other
        // company, so it is set again before each insert.
        db->session().setCompanyId(m_societe);
        const int id = db->persons().insertPersonne(personne);
        // Validated entries are listed with a register number, and the others are listed as
        // drafts.
        if (validate)
            db->persons().validatePersonne(id);
        return id;
    }

    // Collects the texts of every cell of one row, left to right; each cell must hold an item.
    static QStringList rowTexts(const QTableWidget* table, int row)
    {
        QStringList texts;
        for (int c = 0; c < table->columnCount(); ++c)
            texts << table->item(row, c)->text();
        return texts;
    }

private slots:
    void initTestCase()
    {
        // Puts prompts in test mode, so that answers queued with queueAnswer are used instead of
        // waiting for a user.
        UserPrompt::setTestMode(true);
        db = RegisterStore::getInstance();
        db->references().loadNationalites(QStringLiteral(LEDGORA_BIN_DIR "/nationalites.lst"));
        // A non-empty list shows that the nationality file was found and read.
        QVERIFY(!db->references().nationalitesUE().isEmpty());
    }

    void init()
    {
        // Each test gets its own file (mentions1.ldg, mentions2.ldg and so on), so no test sees
        // the entries of another test.
        const QString path = m_registers.filePath(QStringLiteral("mentions%1.ldg").arg(++m_files));
        QVERIFY(TestSupport::createAndOpenRegister(path));
        Settings::setValue(Settings::filePath, path);
        UserPrompt::reset();
        m_societe = db->references().insertSociete({{"nom", "Atelier"}, {"adresse", ""}, {"telephone", ""}});
        const int other = db->references().insertSociete({{"nom", "Fournil"}, {"adresse", ""}, {"telephone", ""}});
        add({{"nom", "ARNAUD"}}, true);
        // The empty birth date and sex override the defaults of add(), which makes this the one
        // validated entry with missing fields.
        m_incomplete = add({{"nom", "BERNARD"}, {"date_naissance", ""}, {"sexe", ""}}, true);
        // A trainee draft that is not validated; no tutor field is given, and the list reports it
        // as missing.
        add({{"nom", "CHRAIBI"},
             {"type_contrat", "STAGIAIRE"},
             {"lieu", "Cuisine"},
             {"stage_date_debut", "01/02/2020"},
             {"date_fin_prevue", "30/06/2020"}},
            false);
        // Inserted without the defaults of add(), so it lacks most fields; it is counted only once
        // the second company is selected, where the count is 1.
        db->session().setCompanyId(other);
        QVERIFY(db->persons().insertPersonne({{"nom", "AILLEURS"}, {"type_contrat", "C.D.I"}}) > 0);
        // Clears the print answer, so no test inherits the printer setup of another.
        MentionsDialog::setPrintDialogAnswer({});
    }

    void cleanup()
    {
        // Destroying the window here means the next test logs in on a new window over its new
        // register.
        m_window.reset();
        MentionsDialog::setPrintDialogAnswer({});
    }

    // The list from the home tab; a double-click completes an entry, which
    // leaves the list and the count at once.
    void listAndCompletion()
    {
        TestSupport::startLoggedInAsAdmin(m_window, m_societe);
        // Two entries are counted: the validated entry without birth date and sex, and the draft
        // without a tutor; the complete entry and the entry of the other company are not counted.
        QCOMPARE(countButton()->text(), QStringLiteral("Mentions manquantes (2)"));
        QVERIFY(countButton()->isEnabled());

        bool listed = false;
        bool completed = false;
        // whileModal gets the code to run inside the dialog and, last, the action that opens it;
        // its result is checked so that a dialog that never opened fails the test.
        QVERIFY(whileModal<MentionsDialog>(
            m_window.data(),
            [&](MentionsDialog* dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Ledgora - Mentions manquantes"));
                QVERIFY(dialog->isSizeGripEnabled());
                // Together with the size grip, this shows that the dialog can be enlarged to the
                // size asked for.
                dialog->resize(1200, 700);
                QCOMPARE(dialog->size(), QSize(1200, 700));
                auto* table = child<QTableWidget>(dialog, "listMentionsWidget");
                QCOMPARE(table->rowCount(), 2);
                // A validated entry shows its register number, and all of its missing fields share
                // one cell, separated by commas.
                QCOMPARE(rowTexts(table, 0), (QStringList{"N° 2", "BERNARD léa", "C.D.I", "Date de naissance, Sexe"}));
                QCOMPARE(rowTexts(table, 1).mid(1), (QStringList{"CHRAIBI léa", "STAGIAIRE", "Nom du tuteur"}));
                // A draft has no number yet, so only the fixed prefix of its label is compared.
                QVERIFY(rowTexts(table, 1).first().startsWith(QStringLiteral("Brouillon ")));
                QCOMPARE(child<QLabel>(dialog, "lSociete")->text(), QStringLiteral("Société : Atelier"));
                listed = true;
                TestSupport::saveScreenshot(dialog, QStringLiteral("mentions-manquantes"));

                // The entry opens in the editor; its save completes it.
                const QPoint at = table->visualItemRect(table->item(0, 1)).center();
                QVERIFY(whileModal<AddDialog>(
                    dialog,
                    [&](AddDialog* editor) {
                        QCOMPARE(editor->editedId(), m_incomplete);
                        // Typed with dots as a user would; the stored form is checked after the
                        // dialog closes.
                        QTest::keyClicks(child<FrenchDateEdit>(editor, "dDateNaissance"), QStringLiteral("14.07.1989"));
                        child<QComboBox>(editor, "cSexe")->setCurrentText(QStringLiteral("Homme"));
                        // Saving through this button closes the editor, which the next check
                        // confirms.
                        child<QPushButton>(editor, "bInfosNext")->click();
                        QVERIFY(!editor->isVisible());
                    },
                    [&] {
                        // A click and then a double-click on the name cell of the first row open
                        // that entry in the editor.
                        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                    }));
                // The completed entry leaves the list at once, without the dialog being reopened.
                QCOMPARE(table->rowCount(), 1);
                QCOMPARE(table->item(0, 1)->text(), QStringLiteral("CHRAIBI léa"));
                completed = true;
            },
            [&] { QTest::mouseClick(countButton(), Qt::LeftButton); }));
        // These flags prove that both lambdas ran to the end, because a failed QCOMPARE inside a
        // lambda only returns from that lambda.
        QVERIFY(listed);
        QVERIFY(completed);
        const FieldMap stored = db->persons().getPersonne(m_incomplete);
        // The date typed with dots is stored in year-month-day form.
        QCOMPARE(stored.value("date_naissance"), QStringLiteral("1989-07-14"));
        QCOMPARE(stored.value("sexe"), QStringLiteral("Homme"));
        // The count on the home tab drops as soon as the dialog closes.
        QCOMPARE(countButton()->text(), QStringLiteral("Mentions manquantes (1)"));
    }

    // The count follows a new draft, its deletion and the change of company.
    void countFollowsTheRegister()
    {
        TestSupport::startLoggedInAsAdmin(m_window, m_societe);
        QCOMPARE(countButton()->text(), QStringLiteral("Mentions manquantes (2)"));
        // A new entry given only a name, a first name and a contract adds one to the count.
        QVERIFY(m_window->insertPersonneIntoDb({{"nom", "DUPUIS"}, {"prenom", "max"}, {"type_contrat", "C.D.D"}}));
        QCOMPARE(countButton()->text(), QStringLiteral("Mentions manquantes (3)"));
        auto* lists = m_window->findChild<PersonLists*>(QStringLiteral("personLists"));
        // Answers the confirmation that deletePending asks for before it deletes.
        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        lists->deletePending(lists->pendingPersonId(1));
        QCOMPARE(countButton()->text(), QStringLiteral("Mentions manquantes (2)"));

        QAction* fournil = nullptr;
        // The company is switched through the general menu action named after it, as a user would
        // do.
        for (QAction* action : m_window->findChild<QMenu*>(QStringLiteral("generalMenu"))->actions()) {
            if (action->text() == QStringLiteral("Fournil"))
                fournil = action;
        }
        QVERIFY(fournil);
        fournil->trigger();
        QCOMPARE(countButton()->text(), QStringLiteral("Mentions manquantes (1)"));

        // A register another program keeps locked is not counted as complete.
        QSqlQuery wait(QStringLiteral("PRAGMA busy_timeout"));
        // busy_timeout given no value returns the current timeout as a single row.
        const int previousWait = wait.next() ? wait.value(0).toInt() : 0;
        wait.finish();
        QSqlQuery(QStringLiteral("PRAGMA busy_timeout = 100"));
        {
            // The exclusive lock lives only inside these braces, and the count is taken while it
            // is held.
            TestSupport::ExclusiveLock other(Settings::value(Settings::filePath).toString());
            QVERIFY(other.isLocked());
            MentionsDialog::showCount(countButton());
        }
        // Restored after the lock is released, so later queries wait as long as they did before.
        QSqlQuery(QStringLiteral("PRAGMA busy_timeout = %1").arg(previousWait));
        // A register that cannot be read shows a question mark instead of a number, and the button
        // stays enabled.
        QCOMPARE(countButton()->text(), QStringLiteral("Mentions manquantes (?)"));
        QVERIFY(countButton()->isEnabled());
    }

    // The printed list, through the web engine to a PDF.
    void printedList()
    {
        TestSupport::startLoggedInAsAdmin(m_window, m_societe);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("mentions.pdf"));
        // Replaces the print dialog with an answer that sends the printer to a PDF in the
        // temporary folder and accepts.
        MentionsDialog::setPrintDialogAnswer([&](QPrinter* printer) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            return true;
        });
        UrlCatcher catcher;
        // QDesktopServices passes file URLs to the catcher's openUrl slot, so the PDF that would
        // be shown after printing is recorded instead of launched.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "openUrl");
        db->session().setCompanyId(m_societe);
        MentionsDialog dialog(m_window.data());
        QSignalSpy printed(&dialog, &MentionsDialog::reportPrinted);
        QTest::mouseClick(child<QPushButton>(&dialog, "printButton"), Qt::LeftButton);
        // Rendering runs through the web engine asynchronously, and the spy allows up to 60
        // seconds for reportPrinted.
        QVERIFY(printed.wait(60000));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // The first argument of the signal tells whether printing succeeded.
        QCOMPARE(printed.first().first().toBool(), true);
        // Exactly one URL was opened, and it is the PDF just written.
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(pdf)});
        const QString text = TestSupport::pdfText(pdf).simplified();
        QVERIFY2(text.contains(QStringLiteral("Mentions obligatoires manquantes")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Atelier")));
        QVERIFY(text.contains(QStringLiteral("BERNARD léa")));
        QVERIFY(text.contains(QStringLiteral("Date de naissance, Sexe")));
        QVERIFY(text.contains(QStringLiteral("Nom du tuteur")));
        // The complete entry must not appear in the report.
        QVERIFY(!text.contains(QStringLiteral("ARNAUD")));
        QCOMPARE(TestSupport::pdfPageCount(pdf), 1);
    }

    void reportEscapesValues()
    {
        const QString nom = QStringLiteral("<b>O'Neil & fils</b>");
        // Built directly from a company name, rows and a date, with no window or register
        // involved.
        const QString html
            = MentionsReport::build(QStringLiteral("R&D <Sud>"), {{"N° 1", nom, "C.D.I", "Sexe"}}, QDate(2026, 12, 14));
        // The raw name is absent and its escaped form is present, so its tags print as text.
        QVERIFY(!html.contains(nom));
        QVERIFY(html.contains(nom.toHtmlEscaped()));
        QVERIFY(html.contains(QStringLiteral("R&amp;D &lt;Sud&gt;")));
        // The given date is written out in French words, with the day of the week.
        QVERIFY(html.contains(QStringLiteral("lundi 14 décembre 2026")));
        QVERIFY(html.contains(QStringLiteral("Liberation Sans")));
    }
};

QTEST_MAIN(TestMentions)
#include "tst_mentions.moc"
