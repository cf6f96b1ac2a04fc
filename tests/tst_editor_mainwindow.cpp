// The person editor opened from the main window: a new user creates a person,
// finds it on the pending page, validates it, changes it and sees the former
// value struck out; the other opening paths; a deleted draft's attachments.

#include "adddialog.h"
#include "attachmentfolder.h"
#include "frenchdateedit.h"
#include "mainwindow.h"
#include "mainwindowlogin.h"
#include "mytableview.h"
#include "permitalerts.h"
#include "personlistmodel.h"
#include "personlists.h"
#include "registerstore.h"
#include "settings.h"
#include "testsupport.h"
#include "userprompt.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

using TestSupport::whileModal;

class TestEditorMainWindow : public QObject
{
    Q_OBJECT

private:
    // Gives each test its own register file path through filePath; init asks it for a new name on
    // every run.
    TestSupport::TestRegisters m_registers;
    // Main window under test; loginAdmin creates it and cleanup resets it, so every test starts
    // from a freshly logged-in window.
    QScopedPointer<MainWindow> m_window;
    // Attachment folder for the current test; init replaces it and records its path in Settings,
    // so files written by one test never reach the next.
    QScopedPointer<QTemporaryDir> m_attachments;
    // Register singleton fetched once in initTestCase and shared by every test; each init opens a
    // new register file through TestSupport.
    RegisterStore* db = nullptr;
    // Id of the company "Atelier" that init inserts; loginAdmin logs in to it and the tests that
    // insert persons directly set it as the session company.
    int m_societe = 0;
    // Counter that numbers the register files: the first init opens editeur1.ldg and the second
    // editeur2.ldg, so no test reopens an earlier file.
    int m_files = 0;

    // Looks a widget up by object name and stops the whole run with qFatal when it is absent, so a
    // renamed widget fails loudly here instead of crashing later on a null pointer.
    template <class T> T* child(QObject* parent, const char* name) const
    {
        T* found = parent->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    template <class T> T* child(const char* name) const { return child<T>(m_window.data(), name); }
    // Table of validated persons, found by object name in the main window.
    MyTableView* registered() const { return child<MyTableView>("listUserWidget"); }
    // Table of drafts waiting for validation.
    MyTableView* pending() const { return child<MyTableView>("listUserAttenteWidget"); }

    // Reads through the table's model, so the row and column refer to the model's rows rather than
    // to pixels on screen.
    static QModelIndex cell(const QAbstractItemView* table, int row, int column)
    {
        return table->model()->index(row, column);
    }

    void loginAdmin() { TestSupport::startLoggedInAsAdmin(m_window, m_societe); }

    // Searches only the widget set in column 0 of the pending row and matches a button by its
    // exact text; returns null when the row has no cell widget or no button carries that text.
    QPushButton* pendingButton(int row, const QString& text) const
    {
        QWidget* cell = pending()->cellWidget(row, 0);
        for (QPushButton* button : cell ? cell->findChildren<QPushButton*>() : QList<QPushButton*>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    // Gives the point in viewport coordinates, because the mouse events below are sent to the
    // table's viewport.
    static QPoint cellCentre(QTableView* table, int row, int column)
    {
        return table->visualRect(table->model()->index(row, column)).center();
    }

    // A double-click as a user makes it: a click, then the second press.
    static void doubleClick(QTableView* table, int row, int column)
    {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(table, row, column));
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(table, row, column));
    }

    // Runs `action` on the editor that `trigger` opens from the main window.
    bool inEditor(const std::function<void(AddDialog*)>& action, const std::function<void()>& trigger)
    {
        // Returns whatever whileModal reports; each test wraps the call in QVERIFY, so an editor
        // that never opens fails the test.
        return whileModal<AddDialog>(m_window.data(), action, trigger);
    }

private slots:
    void initTestCase()
    {
        // Prompt test mode is set once for the whole run; the tests then queue answers with
        // queueAnswer and read the prompts shown with takeShown.
        UserPrompt::setTestMode(true);
        db = RegisterStore::getInstance();
        // The program's nationality list (none beside the test program).
        db->references().loadNationalites(QStringLiteral(LEDGORA_BIN_DIR "/nationalites.lst"));
        // Stops early if the list has no EU nationalities, because the foreign-worker test needs
        // "Marocaine" to be absent from a non-empty EU list.
        QVERIFY(!db->references().nationalitesUE().isEmpty());
    }

    void init()
    {
        // The pre-increment means the first test uses editeur1.ldg.
        const QString path = m_registers.filePath(QStringLiteral("editeur%1.ldg").arg(++m_files));
        QVERIFY(TestSupport::createAndOpenRegister(path));
        // The register path and attachment folder go into Settings before any window exists;
        // loginAdmin only runs later, inside each test.
        Settings::setValue(Settings::filePath, path);
        m_attachments.reset(new QTemporaryDir);
        Settings::setValue(Settings::attachmentDirPath, m_attachments->path());
        // Clears the answers and prompts left over from the previous test.
        UserPrompt::reset();
        // The address and telephone are inserted empty; only the returned id is kept.
        m_societe = db->references().insertSociete({{"nom", "Atelier"}, {"adresse", ""}, {"telephone", ""}});
    }

    void cleanup()
    {
        // Destroys the window before the next init opens another register.
        m_window.reset();
        UserPrompt::reset();
    }

    void newPersonFromCreationToChange()
    {
        loginAdmin();

        // "Ajouter un salarié": search page, "Nouveau", the form, "Ajouter".
        QString title;
        QVERIFY(inEditor(
            [&](AddDialog* editor) {
                title = editor->windowTitle();
                // The editor opens on its search page, index 0 of its stack.
                QCOMPARE(child<QStackedWidget>(editor, "stackedWidget")->currentIndex(), 0);
                QTest::keyClicks(child<QLineEdit>(editor, "tSearchAdd"), QStringLiteral("martin"));
                // The name comes only from the search box: nothing is typed into tNom, yet
                // "martin" shows as "MARTIN" on the pending row.
                child<QPushButton>(editor, "pushButton_15")->click();
                child<QComboBox>(editor, "cType")->setCurrentText(QStringLiteral("C.D.D"));
                child<QComboBox>(editor, "cSexe")->setCurrentText(QStringLiteral("Homme"));
                QTest::keyClicks(child<FrenchDateEdit>(editor, "dDateDebut"), QStringLiteral("01/09/2020"));
                QTest::keyClicks(child<QLineEdit>(editor, "tEmploi"), QStringLiteral("Serveur"));
                child<QComboBox>(editor, "cQualification")->setCurrentText(QStringLiteral("Employé"));
                QTest::keyClicks(child<QLineEdit>(editor, "tPrenom"), QStringLiteral("Paul"));
                QTest::keyClicks(child<FrenchDateEdit>(editor, "dDateNaissance"), QStringLiteral("22/07/1994"));
                child<QPushButton>(editor, "bInfosNext")->click();
                // A successful save closes the editor.
                QVERIFY(!editor->isVisible());
            },
            [&] { child<QPushButton>("addButton")->click(); }));
        QCOMPARE(title, QStringLiteral("Ledgora - Ajouter un(e) salarié(e)"));

        // The draft waits on the pending page.
        QCOMPARE(child<QTabWidget>("menuTabWidget")->currentIndex(), 1);
        // After saving, the main window has switched to the pending page: tab 1 and stack page 1.
        QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 1);
        QCOMPARE(pending()->rowCount(), 1);
        QCOMPARE(cell(pending(), 0, 1).data().toString(), QStringLiteral("MARTIN"));
        // The job is stored in lower case: "Serveur" as typed reads back as "serveur".
        QCOMPARE(cell(pending(), 0, 6).data().toString(), QStringLiteral("serveur"));
        // The link button shows the number of drafts in brackets.
        QCOMPARE(child<QCommandLinkButton>("btnListeEnAttente")->text(),
                 QStringLiteral("En attente de validation (1)"));

        // Validated, it joins the register.
        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        // The "Oui" queued just above answers the confirmation that this click raises.
        QTest::mouseClick(pendingButton(0, QStringLiteral("Valider")), Qt::LeftButton);
        QCOMPARE(pending()->rowCount(), 0);
        QCOMPARE(registered()->rowCount(), 1);
        QCOMPARE(cell(registered(), 0, 1).data().toString(), QStringLiteral("MARTIN"));
        // The person id comes from idRole on column 0, not from the displayed text.
        const int id = cell(registered(), 0, 0).data(PersonListModel::idRole).toInt();
        // In a fresh register, the first person validated receives the order number 1.
        QCOMPARE(db->persons().getPersonne(id).value("num_ordre"), QStringLiteral("1"));

        // Changed through "Modifier": the contract type is frozen, the job changes.
        QTest::mouseClick(registered()->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(registered(), 0, 1));
        QVERIFY(child<QPushButton>("editButton")->isEnabled());
        QVERIFY(inEditor(
            [&](AddDialog* editor) {
                title = editor->windowTitle();
                QCOMPARE(editor->editedId(), id);
                // For a person already in the register, the contract type cannot be changed.
                QVERIFY(!child<QComboBox>(editor, "cType")->isEnabled());
                QLineEdit* emploi = child<QLineEdit>(editor, "tEmploi");
                // Without clearing first, the typed text would be added to the job already in the
                // field.
                emploi->clear();
                QTest::keyClicks(emploi, QStringLiteral("Chef De Rang"));
                child<QPushButton>(editor, "bInfosNext")->click();
            },
            [&] { child<QPushButton>("editButton")->click(); }));
        QCOMPARE(title, QStringLiteral("Ledgora - Éditer un(e) salarié(e)"));

        // The register shows the new job, the former one struck out below it.
        QCOMPARE(registered()->rowCount(), 2);
        QCOMPARE(cell(registered(), 0, 6).data().toString(), QStringLiteral("chef de rang"));
        // rowTypeRole marks row 1 as a history row of the person on row 0.
        QCOMPARE(cell(registered(), 1, 0).data(PersonListModel::rowTypeRole).toString(), QStringLiteral("child"));
        const QModelIndex former = cell(registered(), 1, 6);
        QVERIFY(former.isValid());
        QCOMPARE(former.data().toString(), QStringLiteral("serveur"));
        // The former value is drawn with a struck-out font.
        QVERIFY(former.data(Qt::FontRole).value<QFont>().strikeOut());
        TestSupport::saveScreenshot(m_window.data(), QStringLiteral("editor-history"));

        // A double-click on the history row opens its person.
        int opened = 0;
        // Double-clicking the history row opens the person it belongs to, with the same id as on
        // row 0.
        QVERIFY(inEditor([&](AddDialog* editor) { opened = editor->editedId(); },
                         [&] { doubleClick(registered(), 1, 1); }));
        QCOMPARE(opened, id);
    }

    // Dates typed as people type them reach the register as that date; the
    // dates nobody typed are stored empty.
    void typedBirthDateStored_data()
    {
        // Each row types the same date with a different separator, or with none at all.
        QTest::addColumn<QString>("typed");
        QTest::newRow("slashes") << "22/07/1994";
        QTest::newRow("dashes") << "22-07-1994";
        QTest::newRow("dots") << "22.07.1994";
        QTest::newRow("eight digits") << "22071994";
    }

    void typedBirthDateStored()
    {
        QFETCH(QString, typed);
        loginAdmin();
        QVERIFY(inEditor(
            [&](AddDialog* editor) {
                QTest::keyClicks(child<QLineEdit>(editor, "tSearchAdd"), QStringLiteral("durand"));
                child<QPushButton>(editor, "pushButton_15")->click();
                child<QComboBox>(editor, "cType")->setCurrentText(QStringLiteral("C.D.I"));
                QTest::keyClicks(child<FrenchDateEdit>(editor, "dDateDebut"), QStringLiteral("01/09/2020"));
                QTest::keyClicks(child<QLineEdit>(editor, "tEmploi"), QStringLiteral("Commis"));
                QTest::keyClicks(child<QLineEdit>(editor, "tPrenom"), QStringLiteral("Lea"));
                // Only the birth date varies between rows; the start date is typed as 01/09/2020
                // every time.
                QTest::keyClicks(child<FrenchDateEdit>(editor, "dDateNaissance"), typed);
                child<QPushButton>(editor, "bInfosNext")->click();
                QVERIFY(!editor->isVisible());
            },
            [&] { child<QPushButton>("addButton")->click(); }));
        QCOMPARE(pending()->rowCount(), 1);
        // The draft's id is taken from PersonLists for pending row 0.
        const FieldMap stored = db->persons().getPersonne(child<PersonLists>("personLists")->pendingPersonId(0));
        QCOMPARE(stored.value("nom"), QStringLiteral("DURAND"));
        // Every written form is stored as 1994-07-22, just as 01/09/2020 becomes 2020-09-01.
        QCOMPARE(stored.value("date_naissance"), QStringLiteral("1994-07-22"));
        QCOMPARE(stored.value("date_entree"), QStringLiteral("2020-09-01"));
        // Date fields the user never touched come back empty rather than holding a default date.
        for (const char* empty : {"autorisation_debut", "autorisation_fin", "date_sortie", "etr_type_doc",
                                  "etr_date_debut", "etr_date_fin", "stage_date_conv"})
            QVERIFY2(stored.value(QLatin1String(empty)).isEmpty(), empty);
    }

    // A Moroccan worker saved without touching the permit box: no permit is
    // stored, so no alert is raised; the register says what is missing.
    void foreignWorkerWithoutPermitData()
    {
        loginAdmin();
        QVERIFY(inEditor(
            [&](AddDialog* editor) {
                // No name is searched and the search box stays empty; the name is typed into tNom
                // later instead.
                child<QPushButton>(editor, "pushButton_15")->click();
                child<QComboBox>(editor, "cType")->setCurrentText(QStringLiteral("C.D.I"));
                child<QComboBox>(editor, "cSexe")->setCurrentText(QStringLiteral("Homme"));
                QTest::keyClicks(child<FrenchDateEdit>(editor, "dDateDebut"), QStringLiteral("01/09/2020"));
                // "Marocaine" is not one of the EU nationalities loaded in initTestCase.
                child<QComboBox>(editor, "cNationalite")->setCurrentText(QStringLiteral("Marocaine"));
                QTest::keyClicks(child<QLineEdit>(editor, "tNom"), QStringLiteral("Alaoui"));
                QTest::keyClicks(child<QLineEdit>(editor, "tEmploi"), QStringLiteral("Plongeur"));
                QTest::keyClicks(child<QLineEdit>(editor, "tPrenom"), QStringLiteral("Amine"));
                QTest::keyClicks(child<FrenchDateEdit>(editor, "dDateNaissance"), QStringLiteral("03.04.1990"));
                child<QPushButton>(editor, "bInfosNext")->click();
                QVERIFY(!editor->isVisible());
            },
            [&] { child<QPushButton>("addButton")->click(); }));
        // The draft already counts one missing mention before it is validated.
        QCOMPARE(child<QPushButton>("btnMentionsManquantes")->text(), QStringLiteral("Mentions manquantes (1)"));

        // Empties the record of prompts shown so far; the two answers that follow are queued in
        // the order the validation prompts are expected: first past the warning, then the
        // confirmation.
        UserPrompt::takeShown();
        UserPrompt::queueAnswer(QStringLiteral("Valider quand même"));
        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        QTest::mouseClick(pendingButton(0, QStringLiteral("Valider")), Qt::LeftButton);
        QCOMPARE(registered()->rowCount(), 1);
        const FieldMap stored
            = db->persons().getPersonne(cell(registered(), 0, 0).data(PersonListModel::idRole).toInt());
        // Once validated, the person is no longer a draft: brouillon is "0".
        QCOMPARE(stored.value("brouillon"), QStringLiteral("0"));
        QCOMPARE(stored.value("nationalite"), QStringLiteral("Marocaine"));
        // None of the permit fields was filled, so all four are stored empty.
        for (const char* empty : {"etr_type_doc", "etr_num_doc", "etr_date_debut", "etr_date_fin"})
            QVERIFY2(stored.value(QLatin1String(empty)).isEmpty(), empty);
        // With no permit stored, there is nothing to raise an alert about, and the foreigner
        // status button stays hidden.
        QVERIFY(PermitAlerts::alertPersonnes(db).isEmpty());
        QVERIFY(child<QPushButton>("statusButtonEtranger")->isHidden());
        // Validation leaves the missing-mentions count unchanged at 1.
        QCOMPARE(child<QPushButton>("btnMentionsManquantes")->text(), QStringLiteral("Mentions manquantes (1)"));
    }

    // A row clicked, then the list sorted: "Modifier" opens the person
    // clicked, wherever the sort put it.
    void sortedListOpensTheClickedPerson()
    {
        // The session company is set before the inserts, because the persons are added straight to
        // the register rather than through the editor.
        db->session().setCompanyId(m_societe);
        QList<int> ids;
        // Inserted in the order ZOLA, ARAGON, MAURIAC, so ids.first() is ZOLA's id and ZOLA sits
        // on row 0 before any sort.
        for (const char* nom : {"ZOLA", "ARAGON", "MAURIAC"}) {
            ids << db->persons().insertPersonne(
                {{"nom", nom}, {"type_contrat", "C.D.I"}, {"date_entree", "01/09/2020"}});
            // Each person is validated at once so that it appears on the registered list, not the
            // pending one.
            QVERIFY(db->persons().validatePersonne(ids.last()));
        }
        loginAdmin();
        // Selects row 0, which is ZOLA, by clicking its column 6.
        QTest::mouseClick(registered()->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(registered(), 0, 6));
        // The sort click goes to the frozen view's header, where column 1 lies.
        QHeaderView* head = registered()->frozenView()->horizontalHeader();
        QTest::mouseClick(head->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(head->sectionViewportPosition(1) + head->sectionSize(1) / 2, head->height() / 2));
        // Sorted by name, the order is ARAGON, MAURIAC, ZOLA, which puts ZOLA on row 2.
        QCOMPARE(cell(registered(), 2, 1).data().toString(), QStringLiteral("ZOLA"));
        int opened = 0;
        QVERIFY(inEditor([&](AddDialog* editor) { opened = editor->editedId(); },
                         [&] { child<QPushButton>("editButton")->click(); }));
        // "Modifier" opens ZOLA even though ZOLA has moved from row 0 to row 2.
        QCOMPARE(opened, ids.first());
    }

    void pendingRowOpensAndDeletes()
    {
        FieldMap draft{{"nom", "BRUN"}, {"prenom", "lea"}, {"poste", "commis"}, {"date_entree", "01/09/2020"}};
        db->session().setCompanyId(m_societe);
        // Inserted but not validated, so the person stays a draft on the pending list.
        const int id = db->persons().insertPersonne(draft);
        QVERIFY(id > 0);
        loginAdmin();
        // The window is switched to the pending page before its row buttons are used.
        child<QCommandLinkButton>("btnListeEnAttente")->click();
        QCOMPARE(pending()->rowCount(), 1);

        QString title;
        int opened = 0;
        QVERIFY(inEditor(
            [&](AddDialog* editor) {
                title = editor->windowTitle();
                opened = editor->editedId();
            },
            [&] { QTest::mouseClick(pendingButton(0, QStringLiteral("Modifier")), Qt::LeftButton); }));
        QCOMPARE(title, QStringLiteral("Ledgora - Éditer un(e) salarié(e)"));
        QCOMPARE(opened, id);

        QVERIFY(
            inEditor([&](AddDialog* editor) { title = editor->windowTitle(); }, [&] { doubleClick(pending(), 0, 1); }));
        QCOMPARE(title, QStringLiteral("Ledgora - Éditer un(e) salarié(e)"));

        // Deleting the draft removes its attachments with it.
        const QString folder = AttachmentFolder::fromSettings().personFolder(id);
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/contrat.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Records the attachment in the register as well, so that its removal can be checked after
        // the delete.
        QVERIFY(db->attachments().insertAttachement(QString::number(id), "contrat", "contrat.pdf") > 0);
        // Answering "Non" cancels the delete, and the folder stays.
        UserPrompt::queueAnswer(QStringLiteral("Non"));
        QTest::mouseClick(pendingButton(0, QStringLiteral("Supprimer")), Qt::LeftButton);
        QVERIFY(QFileInfo::exists(folder));
        // Answering "Oui" removes the person, the folder and the attachment records.
        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        QTest::mouseClick(pendingButton(0, QStringLiteral("Supprimer")), Qt::LeftButton);
        QVERIFY(db->persons().getPersonne(id).isEmpty());
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(db->attachments().getAttachements(QString::number(id)).isEmpty());

        // A draft whose folder is a link: the draft goes, the link's target
        // keeps its files, and the user is told.
        const int linked = db->persons().insertPersonne(draft);
        QVERIFY(linked > 0);
        QTemporaryDir elsewhere;
        QFile kept(elsewhere.filePath(QStringLiteral("contrat.pdf")));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        // The person's folder is created as a link to the temporary directory that holds the file.
        QVERIFY(QFile::link(elsewhere.path(), AttachmentFolder::fromSettings().personFolder(linked)));
        // The second draft was inserted after the list was shown, so the list is reloaded to
        // display it.
        m_window->findChild<PersonLists*>()->refreshPersonList(PersonLists::Pending);
        QCOMPARE(pending()->rowCount(), 1);
        // Empties the shown prompts, so that last() below is the prompt raised by this delete.
        UserPrompt::takeShown();
        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        QTest::mouseClick(pendingButton(0, QStringLiteral("Supprimer")), Qt::LeftButton);
        QVERIFY(db->persons().getPersonne(linked).isEmpty());
        // The delete still goes through, but the last prompt shown is titled "Erreur".
        QCOMPARE(UserPrompt::takeShown().last().title, QStringLiteral("Erreur"));
        // The file in the link's target survives the delete.
        QVERIFY(kept.exists());
    }
};

// Uses QTEST_MAIN because the tests create widgets.
QTEST_MAIN(TestEditorMainWindow)
#include "tst_editor_mainwindow.moc"
