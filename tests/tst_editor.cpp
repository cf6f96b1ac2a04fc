// The person editor as the user meets it: new entry defaults, text rules,
// sections, date checks, locks, reference lists, the person search and copy,
// the new contract, attachments and the NIR key hint.

#include "adddialog.h"
#include "addgedialog.h"
#include "attachmentfolder.h"
#include "frenchdateedit.h"
#include "mytablewidget.h"
#include "nouveaucontrat.h"
#include "referencechoices.h"
#include "registerstore.h"
#include "settings.h"
#include "testsupport.h"
#include "urlcatcher.h"
#include "userprompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QtTest>

using TestSupport::whileModal;

namespace {

// Looks up a descendant by object name with Qt's default recursive search and returns null when
// none matches. Callers dereference the result directly, so every name passed here must be an
// object name in the dialog's form.
template <class T> T* child(QObject* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

// Typed shortcuts over child, one per widget class the tests touch. findChild filters by class as
// well as by name, so a name that exists on a widget of another class also yields null.
QLineEdit* line(QObject* d, const char* name)
{
    return child<QLineEdit>(d, name);
}
QComboBox* combo(QObject* d, const char* name)
{
    return child<QComboBox>(d, name);
}
QDateEdit* date(QObject* d, const char* name)
{
    return child<QDateEdit>(d, name);
}
QPushButton* button(QObject* d, const char* name)
{
    return child<QPushButton>(d, name);
}
QGroupBox* box(QObject* d, const char* name)
{
    return child<QGroupBox>(d, name);
}
QCheckBox* check(QObject* d, const char* name)
{
    return child<QCheckBox>(d, name);
}

// Catches what the editor hands to its parent.
class Receiver : public QWidget
{
    Q_OBJECT
public:
    // Each map the editor passes to insertPersonneIntoDb, in arrival order. saveNew compares its
    // size before and after a click, and reads its last element.
    QList<FieldMap> inserted;
    // Each update as an (id, map) pair, in arrival order. Tests read first() after exactly one
    // save.
    QList<QPair<int, FieldMap>> updated;
public slots:
    // Declared as slots, so they appear in the meta-object. UpdateOnly and Refusing offer the same
    // slot names with other signatures, which lets parentSlots check what the editor does under
    // each kind of parent.
    void insertPersonneIntoDb(FieldMap data) { inserted << data; }
    void updatePersonneIntoDb(int id, FieldMap data) { updated << qMakePair(id, data); }
};

// A parent that only takes updates, as the permit alert dialog.
class UpdateOnly : public QWidget
{
    Q_OBJECT
public:
    // Only the ids of updates are kept; the map is dropped. This parent has no insert slot at all.
    QList<int> ids;
public slots:
    // The field map is ignored. parentSlots only checks which id arrived and that the dialog hid
    // afterwards.
    void updatePersonneIntoDb(int id, QMap<QString, QString>) { ids << id; }
};

// A parent whose store refuses every entry (and has told the user).
class Refusing : public QWidget
{
    Q_OBJECT
public:
    // Counts insert attempts, so parentSlots can check that exactly one was made before the form
    // stayed open.
    int calls = 0;
public slots:
    // The comma operator increments calls and then yields false. That false is the refusal
    // parentSlots expects the editor to honour by keeping the form open.
    bool insertPersonneIntoDb(QMap<QString, QString>) { return ++calls, false; }
};

// Returns the widget as FrenchDateEdit, so tests can read typedDate(), whose result reports
// emptiness, invalidity and the parsed date, besides the plain text.
FrenchDateEdit* typedDate(QObject* d, const char* name)
{
    return child<FrenchDateEdit>(d, name);
}

// A minimal form the editor saves as a draft: job, name, first name and the
// birth and start dates the register must state.
void fillRequired(AddDialog* d)
{
    // Job, name and first name are the three fields that enable the save button (see
    // requiredFields). Setting them programmatically is enough to enable it.
    line(d, "tEmploi")->setText(QStringLiteral("serveur"));
    line(d, "tNom")->setText(QStringLiteral("DUPONT"));
    line(d, "tPrenom")->setText(QStringLiteral("jean"));
    // setDate stores whole dates rather than typed text. Tests that need an empty, partial or
    // invalid date clear or retype the edit afterwards. The start date set below is the 02/01/2018
    // that untouchedDatesSentEmpty expects as date_entree.
    date(d, "dDateNaissance")->setDate(QDate(1985, 3, 15));
    date(d, "dDateDebut")->setDate(QDate(2018, 1, 2));
}

// Clicks an item, then double-clicks it as a user does.
void doubleClick(QListWidget* list, int row)
{
    // visualItemRect is in viewport coordinates, so the events are sent to the viewport, not to
    // the list widget itself.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    // The single click first makes the row current and selected, as a real double click would.
    // attachmentsAddAndClash relies on that selection to find the save-copy button enabled.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void click(QListWidget* list, int row)
{
    // A single click selects the row. That enables the delete and save-copy buttons for
    // attachments.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
}

// The title and text of the last box shown, if any.
QString lastShown()
{
    // takeShown drains the recorded boxes, so each call only sees boxes shown since the previous
    // take. The result is "title|text" of the newest box, or an empty string when none was shown.
    const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
    return shown.isEmpty() ? QString() : shown.last().title + QLatin1Char('|') + shown.last().text;
}

// Every box recorded since the last take, oldest first, each as "title|text". Like lastShown, it
// empties the record.
QStringList shownTexts()
{
    QStringList texts;
    for (const UserPrompt::Shown& s : UserPrompt::takeShown())
        texts << s.title + QLatin1Char('|') + s.text;
    return texts;
}

} // namespace

class TestEditor : public QObject
{
    Q_OBJECT

private:
    // Opened once in initTestCase. The register therefore persists across all test functions, so
    // rows added by one test are still there in the next; tests use distinct surnames and delete
    // reference rows they created.
    TestSupport::TestRegisters m_registers;
    // Replaced in every init, which destroys the previous temporary folder with its content. Each
    // test therefore starts with an empty attachments folder.
    QScopedPointer<QTemporaryDir> m_attachments;
    RegisterStore* db = nullptr;
    // Id of the company "Resto". init makes it the session company, and addPerson falls back to it
    // when no company is given.
    int m_societe = 0;
    // Parent of every editor openEditor creates. It receives the editor's saves, and cleanup
    // deletes whatever editors remain under it.
    QScopedPointer<Receiver> m_parent;

    // A new editor under the receiving parent, shown.
    AddDialog* openEditor()
    {
        // Parented to the Receiver, so the editor's saves land in m_parent and cleanup can find
        // it. With WA_DeleteOnClose a close deletes the dialog; tests that must see it survive a
        // refused save hold a QPointer to it.
        auto* d = new AddDialog(m_parent.data());
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->show();
        return d;
    }
    int addPerson(FieldMap fields, bool validate, int societe = 0)
    {
        // The session company is saved and restored around the insert. A person can thus be filed
        // under another company without changing the company the editor under test sees.
        const int saved = db->session().companyId();
        db->session().setCompanyId(societe ? societe : m_societe);
        // Every listed key reaches insertPersonne, empty when the caller gave none. For example,
        // parentSlots passes only poste, nom and prenom, and the rest arrive as empty texts.
        for (const char* key : {"type_contrat", "poste", "nom", "prenom", "sexe", "nationalite", "date_entree"}) {
            if (!fields.contains(QLatin1String(key)))
                fields.insert(QLatin1String(key), QString());
        }
        // An entry date that is absent or given empty becomes 02/01/2018. The birth date is filled
        // only when absent, so a caller can still store an explicitly empty one.
        if (fields.value("date_entree").isEmpty())
            fields.insert("date_entree", "02/01/2018");
        if (!fields.contains("date_naissance"))
            fields.insert("date_naissance", "15/03/1985");
        // The insert runs under the chosen company. The saved company is restored before
        // validating, so validatePersonne runs with the test's session company back in place.
        const int id = db->persons().insertPersonne(fields);
        db->session().setCompanyId(saved);
        // Without validation the entry stays a draft. searchAcrossCompanies shows that drafts are
        // not found by the search, while attachment tests use drafts freely.
        if (validate)
            db->persons().validatePersonne(id);
        return id;
    }
    FieldMap saveNew(AddDialog* d)
    {
        // Success means exactly one new insert after the click; anything else gives an empty map.
        // A refused save, or a click that led to an update instead of an insert, therefore reads
        // as empty. Tests use map.isEmpty() for that.
        const int before = m_parent->inserted.size();
        button(d, "bInfosNext")->click();
        return m_parent->inserted.size() == before + 1 ? m_parent->inserted.last() : FieldMap();
    }

private slots:
    // QtTest runs initTestCase once, and runs init and cleanup around each test function. Private
    // slots run in the order they are declared.
    void initTestCase();
    void init();
    void cleanup();

    void newEditorDefaults();
    void nameMirroredUntilLeft();
    void caseRules_data();
    void caseRules();
    void requiredFields_data();
    void requiredFields();
    void sectionsFollowType();
    void nationalityHidesPermit();
    void dateChecks_data();
    void dateChecks();
    void invalidDateBlocksSave_data();
    void invalidDateBlocksSave();
    void birthDateAskedFor();
    void untouchedDatesSentEmpty();
    void storedTextKept();
    void draftLoadedForEdit();
    void validatedEntryLocks();
    void parentSlots();
    void referenceLists();
    void referenceAddCancelled();
    void referenceManageReturn_data();
    void referenceManageReturn();
    void searchAcrossCompanies();
    void modifyOrCopy();
    void copyAsksFirst();
    void nouveauContrat_data();
    void nouveauContrat();
    void attachmentsAddAndClash();
    void attachmentsDelete();
    void attachmentFailures();
    void attachmentOutsideFolder();
    void attachmentSymlinkedFolder();
    void nirKeyLabel();
};

void TestEditor::initTestCase()
{
    // In test mode the tests answer prompts with queueAnswer and read back what was shown with
    // takeShown.
    UserPrompt::setTestMode(true);
    db = RegisterStore::getInstance();
    // A fresh register must be open before the reference lists below can be loaded into it.
    QVERIFY(m_registers.openNew());
    // Nationalities come from a list file in the build directory. The permit tests rely on some of
    // them, such as "Belge" and "Française", hiding the foreign worker box.
    db->references().loadNationalites(QStringLiteral(LEDGORA_BIN_DIR "/nationalites.lst"));
    QVERIFY(!db->references().nationalitesUE().isEmpty());
    // The company is created with empty address and telephone. A positive id confirms it was
    // stored before any person is filed under it.
    m_societe = db->references().insertSociete({{"nom", "Resto"}, {"adresse", ""}, {"telephone", ""}});
    QVERIFY(m_societe > 0);
    // The Receiver is created once and reused. init only clears its recorded inserts and updates.
    m_parent.reset(new Receiver);
}

void TestEditor::init()
{
    // reset clears queued answers and recorded boxes left by the previous test. Test mode is set
    // again right after it.
    UserPrompt::reset();
    UserPrompt::setTestMode(true);
    db->session().setCompanyId(m_societe);
    // Each test starts as an administrator with an empty access list. searchAcrossCompanies logs
    // in as a restricted user and back within the test.
    db->session().logIn({{"pseudo", "admin"}, {"administrator", "1"}, {"societe_acces", ""}});
    m_parent->inserted.clear();
    m_parent->updated.clear();
    // A new empty folder per test, recorded in the settings so the editor stores attachments
    // there. attachmentFailures points the setting elsewhere for a while and sets it back to this
    // folder.
    m_attachments.reset(new QTemporaryDir);
    Settings::setValue(Settings::attachmentDirPath, m_attachments->path());
}

void TestEditor::cleanup()
{
    // Deletes editors still alive under the Receiver. Those already closed were deleted by
    // WA_DeleteOnClose. Dialogs parented elsewhere, as in parentSlots, go with their own parents.
    for (AddDialog* d : m_parent->findChildren<AddDialog*>())
        delete d;
}

void TestEditor::newEditorDefaults()
{
    AddDialog* d = openEditor();
    // "page" is the search page and "page_2" the form. A new editor opens on the search page, and
    // "Nouveau" (pushButton_15) or a loaded entry switch to the form.
    QCOMPARE(child<QStackedWidget>(d, "stackedWidget")->currentWidget()->objectName(), QStringLiteral("page"));
    // The search page shows its headings whole before any search.
    auto* results = child<MyTableWidget>(d, "listUserWidget");
    // Each column must be at least as wide as its header's size hint, so no heading is cut. The
    // heading text is the failure message.
    for (int column = 0; column < results->columnCount(); ++column) {
        const QString heading = results->horizontalHeaderItem(column)->text();
        QVERIFY2(results->columnWidth(column) >= results->horizontalHeader()->sectionSizeHint(column),
                 qPrintable(heading));
    }
    // Nothing is invented: no contract type, no sex, no date.
    QCOMPARE(combo(d, "cType")->currentText(), QString());
    QCOMPARE(combo(d, "cType")->count(), 12);
    QCOMPARE(combo(d, "cType")->itemText(1), QStringLiteral("APPRENTI"));
    QCOMPARE(combo(d, "cSexe")->currentText(), QString());
    QCOMPARE(combo(d, "cSexe")->itemText(1), QStringLiteral("Homme"));
    QCOMPARE(combo(d, "cSexe")->itemText(2), QStringLiteral("Femme"));
    // On a new form the DPAE box is visible and checked. The internship, employer group, interim
    // and attachment boxes are hidden; attachments appear once an entry with an id is loaded.
    QVERIFY(!box(d, "gDateAutorisation")->isHidden());
    for (const char* hidden : {"gStage", "gStage2", "gGroupementEmployeur", "gInterim", "gPieceJointe"})
        QVERIFY2(box(d, hidden)->isHidden(), hidden);
    QVERIFY(box(d, "gDateAutorisation")->isChecked());
    // Each date edit starts with neither a typed date nor any text. A save therefore sends empty
    // texts for them (see untouchedDatesSentEmpty).
    for (const char* empty :
         {"dDateDebut", "dDateEmbauche", "dDateFin", "dDateLicenciement", "dDateNaissance", "dTravailleurEtrangerDebut",
          "dTravailleurEtrangerFin", "dDateConvention", "dStageDebut", "dFinPrevue"}) {
        QVERIFY2(typedDate(d, empty)->typedDate().isEmpty(), empty);
        QVERIFY2(typedDate(d, empty)->text().isEmpty(), empty);
    }
    QCOMPARE(combo(d, "cTypeDocument")->currentText(), QString());
    QCOMPARE(combo(d, "cQualification")->currentText(), QString()); // suggested, never preset
    QVERIFY(combo(d, "cQualification")->isEditable());
    // Dates are shown as day/month/year with a four-digit year, the format every saved date field
    // uses in the maps checked below.
    QCOMPARE(date(d, "dDateDebut")->displayFormat(), QStringLiteral("dd/MM/yyyy"));
    // The exit and dismissal dates stay disabled until their check boxes are ticked.
    QVERIFY(!date(d, "dDateFin")->isEnabled());
    QVERIFY(!date(d, "dDateLicenciement")->isEnabled());
    // "Ajouter" stays disabled until job, name and first name are filled in (see requiredFields).
    QVERIFY(!button(d, "bInfosNext")->isEnabled());
    QCOMPARE(button(d, "bInfosNext")->text(), QStringLiteral("Ajouter"));
    QVERIFY(!button(d, "bNouveauContrat")->isEnabled());
    // pushButton is the unlock button ("Débloquer cette fiche") seen in validatedEntryLocks.
    QVERIFY(button(d, "pushButton")->isHidden()); // nothing to unlock on a new form
    // The nationality combo holds as many entries as the list loaded in initTestCase.
    QCOMPARE(combo(d, "cNationalite")->count(), db->references().nationalites().size());
    QCOMPARE(combo(d, "comboBoxService")->itemText(0), QString());
    QCOMPARE(d->size(), QSize(788, 598));
    // editedId is 0 for a new entry. After loadPersonne it is the stored id, and after a copy it
    // stays 0.
    QCOMPARE(d->editedId(), 0);

    // The exit box drives its date.
    check(d, "chDateSortie")->setChecked(true);
    QVERIFY(date(d, "dDateFin")->isEnabled());
    check(d, "chDateLicenciement")->setChecked(true);
    QVERIFY(date(d, "dDateLicenciement")->isEnabled());
    // Typing the start date leaves the DPAE date as it was: empty, then typed.
    QTest::keyClicks(date(d, "dDateDebut"), QStringLiteral("10052018"));
    QCOMPARE(typedDate(d, "dDateDebut")->typedDate().date, QDate(2018, 5, 10));
    // Typing the start date did not fill the DPAE date. The setDate call that follows also leaves
    // the typed 31/08/2020 in place.
    QVERIFY(typedDate(d, "dDateEmbauche")->text().isEmpty());
    QTest::keyClicks(date(d, "dDateEmbauche"), QStringLiteral("31082020"));
    QCOMPARE(typedDate(d, "dDateEmbauche")->typedDate().date, QDate(2020, 8, 31));
    date(d, "dDateDebut")->setDate(QDate(2018, 9, 1));
    QCOMPARE(typedDate(d, "dDateEmbauche")->typedDate().date, QDate(2020, 8, 31));

    // "Nouveau" with nothing typed: an empty form.
    button(d, "pushButton_15")->click();
    QCOMPARE(child<QStackedWidget>(d, "stackedWidget")->currentWidget()->objectName(), QStringLiteral("page_2"));
    QVERIFY(line(d, "tNom")->text().isEmpty());
    TestSupport::saveScreenshot(d, QStringLiteral("editor-new"));

    // A draft may wait for its type and sex: they are sent empty.
    fillRequired(d);
    // Both boxes are unchecked again, so the draft carries no exit or dismissal date.
    check(d, "chDateSortie")->setChecked(false);
    check(d, "chDateLicenciement")->setChecked(false);
    const FieldMap map = saveNew(d);
    QCOMPARE(map.value("type_contrat"), QString());
    QCOMPARE(map.value("sexe"), QString());
    // The DPAE date typed into dDateEmbauche is sent as autorisation_debut, formatted 31/08/2020.
    QCOMPARE(map.value("autorisation_debut"), QStringLiteral("31/08/2020"));
}

void TestEditor::nameMirroredUntilLeft()
{
    AddDialog* d = openEditor();
    // The search box upper-cases while typing, so "dupont" reads "DUPONT".
    QTest::keyClicks(line(d, "tSearchAdd"), QStringLiteral("dupont"));
    QCOMPARE(line(d, "tSearchAdd")->text(), QStringLiteral("DUPONT"));
    button(d, "pushButton_15")->click();
    // "Nouveau" carries the search text into both the name and the birth name.
    QCOMPARE(line(d, "tNom")->text(), QStringLiteral("DUPONT"));
    QCOMPARE(line(d, "tNomNaissance")->text(), QStringLiteral("DUPONT"));

    QLineEdit* nom = line(d, "tNom");
    nom->clear();
    // While the name is being typed, the birth name follows it, also upper-cased.
    QTest::keyClicks(nom, QStringLiteral("dupond"));
    QCOMPARE(line(d, "tNomNaissance")->text(), QStringLiteral("DUPOND"));
    // After Return ends the first edit, more typing changes only the name. The birth name keeps
    // "DUPOND".
    QTest::keyClick(nom, Qt::Key_Return); // finishes editing
    QTest::keyClicks(nom, QStringLiteral("-martin"));
    QCOMPARE(nom->text(), QStringLiteral("DUPOND-MARTIN"));
    QCOMPARE(line(d, "tNomNaissance")->text(), QStringLiteral("DUPOND"));

    // Typing inside the name keeps the cursor where it was.
    QApplication::setActiveWindow(d);
    nom->setFocus();
    QTRY_VERIFY(nom->hasFocus());
    // Position 2 lies between "DU" and "POND". Inserting X gives "DUXPOND-MARTIN" with the cursor
    // at 3, so upper-casing does not move the cursor.
    nom->setCursorPosition(2);
    QTest::keyClick(nom, Qt::Key_X);
    QCOMPARE(nom->text(), QStringLiteral("DUXPOND-MARTIN"));
    QCOMPARE(nom->cursorPosition(), 3);
}

void TestEditor::caseRules_data()
{
    // Each row gives an object name, the keys typed and the text expected back. First name and job
    // are lower-cased, names and numbers upper-cased, and place and NIR kept as typed.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("first name") << "tPrenom"
                                << "Jean"
                                << "jean";
    QTest::newRow("job") << "tEmploi"
                         << "Chef De Rang"
                         << "chef de rang";
    QTest::newRow("birth name") << "tNomNaissance"
                                << "Martin"
                                << "MARTIN";
    QTest::newRow("tutor") << "tNomTuteur"
                           << "durand"
                           << "DURAND";
    QTest::newRow("apprentice tutor") << "tNomTuteur2"
                                      << "durand"
                                      << "DURAND";
    QTest::newRow("permit number") << "tNumeroOrdreDocument"
                                   << "ab12"
                                   << "AB12";
    QTest::newRow("agreement number") << "tNumeroConvention"
                                      << "c-1"
                                      << "C-1";
    QTest::newRow("place as typed") << "tLieu"
                                    << "Salle Est"
                                    << "Salle Est";
    QTest::newRow("nir as typed") << "tNumeroSS"
                                  << "1 85 a"
                                  << "1 85 a";
}

void TestEditor::caseRules()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    AddDialog* d = openEditor();
    // The fields live on the form page, so "Nouveau" is clicked before typing.
    button(d, "pushButton_15")->click();
    QLineEdit* edit = line(d, qPrintable(field));
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);
}

// The birth name column is not part of the rule. With job, name and first name the button enables
// even with no birth name, and without any one of the three it stays disabled even with a birth
// name.
void TestEditor::requiredFields_data()
{
    QTest::addColumn<QString>("emploi");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("prenom");
    QTest::addColumn<QString>("naissance");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("all three") << "serveur"
                               << "DUPONT"
                               << "jean"
                               << "" << true;
    QTest::newRow("no job") << ""
                            << "DUPONT"
                            << "jean"
                            << "DUPONT" << false;
    QTest::newRow("no name") << "serveur"
                             << ""
                             << "jean"
                             << "DUPONT" << false;
    QTest::newRow("no first name") << "serveur"
                                   << "DUPONT"
                                   << ""
                                   << "DUPONT" << false;
}

void TestEditor::requiredFields()
{
    QFETCH(QString, emploi);
    QFETCH(QString, nom);
    QFETCH(QString, prenom);
    QFETCH(QString, naissance);
    QFETCH(bool, enabled);
    AddDialog* d = openEditor();
    button(d, "pushButton_15")->click();
    // setText without typing is enough, so the enabled state follows programmatic changes too.
    line(d, "tEmploi")->setText(emploi);
    line(d, "tNom")->setText(nom);
    line(d, "tPrenom")->setText(prenom);
    line(d, "tNomNaissance")->setText(naissance);
    QCOMPARE(button(d, "bInfosNext")->isEnabled(), enabled);
}

void TestEditor::sectionsFollowType()
{
    AddDialog* d = openEditor();
    button(d, "pushButton_15")->click();
    fillRequired(d);
    // The service combo is editable. The typed "cuisine" is saved as "CUISINE".
    QTest::keyClicks(combo(d, "comboBoxService")->lineEdit(), QStringLiteral("cuisine"));
    // The temporary type hides the DPAE and apprentice boxes and shows the interim box.
    combo(d, "cType")->setCurrentText(QStringLiteral("TEMPORAIRE (EXTRA / VACATAIRE)"));
    QVERIFY(box(d, "gDateAutorisation")->isHidden());
    QVERIFY(!box(d, "gInterim")->isHidden());
    QVERIFY(box(d, "gStage2")->isHidden());
    date(d, "dDateEmbauche")->setDate(QDate(2018, 3, 4));

    const FieldMap map = saveNew(d);
    QCOMPARE(map.value("type_contrat"), QStringLiteral("TEMPORAIRE (EXTRA / VACATAIRE)"));
    // The hidden DPAE box still feeds autorisation_debut: the 04/03/2018 typed in dDateEmbauche is
    // sent.
    QCOMPARE(map.value("autorisation_debut"), QStringLiteral("04/03/2018"));
    QVERIFY(!map.contains("autorisation_fin"));
    QCOMPARE(map.value("service"), QStringLiteral("CUISINE"));
    QCOMPARE(map.value("nom"), QStringLiteral("DUPONT"));
    // The interim key is sent while the internship tutor key is not. The keys follow the sections
    // the type shows.
    QVERIFY(map.contains("interim_societe_id"));
    QVERIFY(!map.contains("stage_nom_tuteur"));
    QVERIFY(m_parent->updated.isEmpty());
}

void TestEditor::nationalityHidesPermit()
{
    AddDialog* d = openEditor();
    button(d, "pushButton_15")->click();
    fillRequired(d);
    // "Belge" hides the foreign worker box, and then no key starting with etr_ is sent at all.
    combo(d, "cNationalite")->setCurrentText(QStringLiteral("Belge"));
    QVERIFY(box(d, "gTravailleurEtranger")->isHidden());
    FieldMap map = saveNew(d);
    QCOMPARE(map.value("nationalite"), QStringLiteral("Belge"));
    for (const QString& key : map.keys())
        QVERIFY2(!key.startsWith(QLatin1String("etr_")), qPrintable(key));

    d = openEditor();
    button(d, "pushButton_15")->click();
    fillRequired(d);
    // "Marocaine" shows the box. Its keys are sent even when their dates were left empty.
    combo(d, "cNationalite")->setCurrentText(QStringLiteral("Marocaine"));
    QVERIFY(!box(d, "gTravailleurEtranger")->isHidden());
    combo(d, "cTypeDocument")->setCurrentText(QStringLiteral("Carte de séjour"));
    map = saveNew(d);
    QCOMPARE(map.value("etr_type_doc"), QStringLiteral("Carte de séjour"));
    QVERIFY(map.contains("etr_date_fin"));
    QCOMPARE(map.value("etr_date_fin"), QString()); // no end date typed, none invented
}

void TestEditor::dateChecks_data()
{
    // In each row the start is 10/05/2018 and the permit end is 01/01/2000. The first two rows use
    // a permit start equal to its end; the third starts one day after the end.
    QTest::addColumn<QDate>("sortie");
    QTest::addColumn<QString>("nationalite");
    QTest::addColumn<QDate>("etrDebut");
    QTest::addColumn<bool>("saved");
    const QDate start(2018, 5, 10);
    // An exit one day before the start is refused, while an exit on the start day is accepted.
    QTest::newRow("exit before start") << QDate(2018, 5, 9) << "Marocaine" << QDate(2000, 1, 1) << false;
    QTest::newRow("exit equal to start") << start << "Marocaine" << QDate(2000, 1, 1) << true;
    // "Française" hides the permit box, yet its start after its end still blocks the save.
    QTest::newRow("hidden permit still checked") << start << "Française" << QDate(2000, 1, 2) << false;
}

void TestEditor::dateChecks()
{
    QFETCH(QDate, sortie);
    QFETCH(QString, nationalite);
    QFETCH(QDate, etrDebut);
    QFETCH(bool, saved);
    AddDialog* d = openEditor();
    // The QPointer becomes null if the dialog was deleted. A refused save must leave it alive and
    // visible.
    QPointer<AddDialog> guard(d);
    button(d, "pushButton_15")->click();
    fillRequired(d);
    combo(d, "cNationalite")->setCurrentText(nationalite);
    date(d, "dDateDebut")->setDate(QDate(2018, 5, 10));
    check(d, "chDateSortie")->setChecked(true);
    date(d, "dDateFin")->setDate(sortie);
    date(d, "dTravailleurEtrangerDebut")->setDate(etrDebut);
    date(d, "dTravailleurEtrangerFin")->setDate(QDate(2000, 1, 1));

    const FieldMap map = saveNew(d);
    // An empty map from saveNew means nothing was inserted.
    QCOMPARE(!map.isEmpty(), saved);
    if (saved) {
        QCOMPARE(map.value("date_sortie"), sortie.toString(QStringLiteral("dd/MM/yyyy")));
        QVERIFY(shownTexts().isEmpty());
    } else {
        // Exactly one box, the generic date error, and nothing else.
        QCOMPARE(shownTexts(), QStringList{QStringLiteral("Erreur|Vérifiez les dates.")});
        QVERIFY(guard && guard->isVisible()); // the form stays with what was typed
        QCOMPARE(line(d, "tNom")->text(), QStringLiteral("DUPONT"));
    }
}

void TestEditor::invalidDateBlocksSave_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("label");
    // Each row is text that is not a whole date: no year, a day the month lacks, a two-digit year,
    // dots without a year, seven digits, and month 13. The label column is the field's name as the
    // error box quotes it.
    QTest::newRow("birth date without year") << "dDateNaissance"
                                             << "22/07"
                                             << "Date de naissance";
    QTest::newRow("impossible birth date") << "dDateNaissance"
                                           << "31/02/2024"
                                           << "Date de naissance";
    QTest::newRow("two-digit year") << "dDateNaissance"
                                    << "22/07/94"
                                    << "Date de naissance";
    QTest::newRow("start date") << "dDateDebut"
                                << "10.05"
                                << "Date de début";
    QTest::newRow("dpae") << "dDateEmbauche"
                          << "1005201"
                          << "DPAE";
    QTest::newRow("permit end") << "dTravailleurEtrangerFin"
                                << "01/13/2025"
                                << "Fin de validité du titre";
}

// A date that is not whole stops the save with a box naming the field; the
// form keeps everything typed, the wrong date included.
void TestEditor::invalidDateBlocksSave()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, label);
    AddDialog* d = openEditor();
    QPointer<AddDialog> guard(d);
    button(d, "pushButton_15")->click();
    fillRequired(d);
    // "Marocaine" makes the permit box visible, so its end date can be typed in the last row.
    combo(d, "cNationalite")->setCurrentText(QStringLiteral("Marocaine"));
    FrenchDateEdit* edit = typedDate(d, qPrintable(field));
    // Clearing first makes the keys replace the date fillRequired set.
    edit->clear();
    QTest::keyClicks(edit, typed);
    // The edit reports the text as invalid and shows its sibling label "<field>Invalide" before
    // any save is tried.
    QVERIFY(edit->typedDate().isInvalid());
    auto* message = d->findChild<QLabel*>(field + QStringLiteral("Invalide"));
    QVERIFY(message && !message->isHidden());
    QCOMPARE(message->text(), QStringLiteral("Date invalide"));

    if (field == QLatin1String("dDateNaissance") && typed == QLatin1String("22/07"))
        TestSupport::saveScreenshot(d, QStringLiteral("editor-date-invalide"));
    QVERIFY(saveNew(d).isEmpty());
    const QStringList shown = shownTexts();
    QCOMPARE(shown.size(), 1);
    // Only the start of the text is checked; the box may say more after the first sentence.
    QVERIFY2(shown.first().startsWith(QStringLiteral("Erreur|« %1 » : date invalide.").arg(label)),
             qPrintable(shown.first()));
    QVERIFY(guard && guard->isVisible());
    // The wrong text stays in the edit, so the user can correct it.
    QCOMPARE(edit->text(), typed);
    QCOMPARE(line(d, "tNom")->text(), QStringLiteral("DUPONT"));
}

void TestEditor::birthDateAskedFor()
{
    AddDialog* d = openEditor();
    button(d, "pushButton_15")->click();
    fillRequired(d);
    // With the birth date cleared the save is refused with a single warning box. The form remains,
    // so the same dialog is used again below.
    typedDate(d, "dDateNaissance")->clear();
    QVERIFY(saveNew(d).isEmpty());
    const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().icon, QMessageBox::Warning); // an error, not a question
    QCOMPARE(shown.first().title + QLatin1Char('|') + shown.first().text,
             QStringLiteral("Erreur|Saisissez la « Date de naissance » : le registre doit l'indiquer."));
    // Once a birth date is typed the save goes through, and 22071994 is sent as 22/07/1994.
    QTest::keyClicks(date(d, "dDateNaissance"), QStringLiteral("22071994"));
    QCOMPARE(saveNew(d).value("date_naissance"), QStringLiteral("22/07/1994"));
}

// Dates nobody typed go to the store as empty texts; a foreign worker's
// permit box left untouched sends nothing but empty texts.
void TestEditor::untouchedDatesSentEmpty()
{
    AddDialog* d = openEditor();
    button(d, "pushButton_15")->click();
    fillRequired(d);
    // C.D.D with "Marocaine" shows the DPAE and permit boxes, none of whose dates were typed.
    combo(d, "cType")->setCurrentText(QStringLiteral("C.D.D"));
    combo(d, "cNationalite")->setCurrentText(QStringLiteral("Marocaine"));
    FieldMap map = saveNew(d);
    QCOMPARE(map.value("date_entree"), QStringLiteral("02/01/2018"));
    QCOMPARE(map.value("date_naissance"), QStringLiteral("15/03/1985"));
    for (const char* key : {"autorisation_debut", "etr_type_doc", "etr_num_doc", "etr_date_debut", "etr_date_fin"}) {
        QVERIFY2(map.contains(QLatin1String(key)), key);
        QVERIFY2(map.value(QLatin1String(key)).isEmpty(), key);
    }
    // The exit date and autorisation_fin, which fills dDateLicenciement when loaded (see
    // validatedEntryLocks), are left out while their dates are disabled.
    QVERIFY(!map.contains("date_sortie"));
    QVERIFY(!map.contains("autorisation_fin"));

    d = openEditor();
    button(d, "pushButton_15")->click();
    fillRequired(d);
    // The internship type sends its agreement date as an empty text when none was typed.
    combo(d, "cType")->setCurrentText(QStringLiteral("STAGIAIRE"));
    map = saveNew(d);
    QVERIFY(map.contains("stage_date_conv"));
    QVERIFY(map.value("stage_date_conv").isEmpty());
}

// An entry stored with a date that is not one, or a permit type the list does
// not offer, shows them as they are: saving never replaces them unseen.
void TestEditor::storedTextKept()
{
    const int id = addPerson({{"type_contrat", "C.D.D"},
                              {"poste", "serveur"},
                              {"nom", "ANCIEN"},
                              {"prenom", "paul"},
                              {"nationalite", "Marocaine"},
                              {"etr_type_doc", "Visa long séjour"},
                              {"etr_num_doc", "V1"}},
                             false);
    QSqlQuery query;
    // The raw SQL update stores texts the editor does not produce: a date without leading zeros
    // and a year 1700 permit start.
    QVERIFY(query.exec(QStringLiteral("UPDATE personnes SET date_naissance = '1985-3-1', etr_date_debut = '1700-01-01'"
                                      " WHERE id = %1")
                           .arg(id)));
    AddDialog* d = openEditor();
    d->loadPersonne(db->persons().getPersonne(id));
    // The permit type is shown even though the list does not offer it.
    QCOMPARE(combo(d, "cTypeDocument")->currentText(), QStringLiteral("Visa long séjour"));
    // Stored text is shown unchanged. The birth date counts as invalid, so the first save below is
    // refused and names that field.
    QCOMPARE(typedDate(d, "dDateNaissance")->text(), QStringLiteral("1985-3-1"));
    QVERIFY(typedDate(d, "dDateNaissance")->typedDate().isInvalid());
    QCOMPARE(typedDate(d, "dTravailleurEtrangerDebut")->text(), QStringLiteral("1700-01-01"));
    button(d, "bInfosNext")->click();
    QVERIFY(m_parent->updated.isEmpty());
    QVERIFY(lastShown().startsWith(QStringLiteral("Erreur|« Date de naissance » : date invalide.")));

    // After both dates are set properly the update goes through with the unlisted permit type
    // unchanged.
    typedDate(d, "dDateNaissance")->setDate(QDate(1985, 3, 1));
    typedDate(d, "dTravailleurEtrangerDebut")->setDate(QDate(2017, 1, 1));
    button(d, "bInfosNext")->click();
    QCOMPARE(m_parent->updated.size(), 1);
    QCOMPARE(m_parent->updated.first().second.value("etr_type_doc"), QStringLiteral("Visa long séjour"));
}

void TestEditor::draftLoadedForEdit()
{
    const int id = addPerson({{"type_contrat", "STAGIAIRE"},
                              {"poste", "stagiaire"},
                              {"nom", "DURAND"},
                              {"prenom", "paul"},
                              {"nom_naissance", "DURAND"},
                              {"service", "SALLE"},
                              {"stage_nom_tuteur", "MARTIN"},
                              {"stage_date_conv", "01/04/2018"},
                              {"stage_remuneration", "1"},
                              {"commentaire", "rien"}},
                             false);
    AddDialog* d = openEditor();
    d->loadPersonne(db->persons().getPersonne(id));
    QCOMPARE(d->editedId(), id);
    // Loading an entry opens the form page directly, with the attachment box visible and the
    // button reading "Modifier".
    QCOMPARE(child<QStackedWidget>(d, "stackedWidget")->currentWidget()->objectName(), QStringLiteral("page_2"));
    QVERIFY(!box(d, "gPieceJointe")->isHidden());
    QCOMPARE(button(d, "bInfosNext")->text(), QStringLiteral("Modifier"));
    QVERIFY(!box(d, "gStage")->isHidden());
    QCOMPARE(line(d, "tNomTuteur")->text(), QStringLiteral("MARTIN"));
    // Both tutor fields show the same stored stage_nom_tuteur.
    QCOMPARE(line(d, "tNomTuteur2")->text(), QStringLiteral("MARTIN"));
    QCOMPARE(date(d, "dDateConvention")->date(), QDate(2018, 4, 1));
    QCOMPARE(combo(d, "comboBoxService")->currentText(), QStringLiteral("SALLE"));
    // A draft keeps its type editable and offers no new contract; validatedEntryLocks shows the
    // opposite for a validated present entry.
    QVERIFY(combo(d, "cType")->isEnabled());
    QVERIFY(!button(d, "bNouveauContrat")->isEnabled());
    // With no DPAE stored the box is unchecked, and the save below sends no autorisation_debut.
    QVERIFY(!box(d, "gDateAutorisation")->isChecked()); // no DPAE stored

    // A loaded name is no longer mirrored.
    line(d, "tNom")->setText(QStringLiteral("DURANT"));
    QCOMPARE(line(d, "tNomNaissance")->text(), QStringLiteral("DURAND"));
    button(d, "bInfosNext")->click();
    QCOMPARE(m_parent->updated.size(), 1);
    QCOMPARE(m_parent->updated.first().first, id);
    const FieldMap map = m_parent->updated.first().second;
    QCOMPARE(map.value("nom"), QStringLiteral("DURANT"));
    // Stored values such as the internship pay and the comment come back in the update.
    QCOMPARE(map.value("stage_remuneration"), QStringLiteral("1"));
    QCOMPARE(map.value("commentaire"), QStringLiteral("rien"));
    QVERIFY(!map.contains("autorisation_debut"));
}

void TestEditor::validatedEntryLocks()
{
    // A validated entry with an exit date, that is a person who has left.
    const int left = addPerson({{"type_contrat", "C.D.D"},
                                {"poste", "serveur"},
                                {"nom", "LEBLANC"},
                                {"prenom", "anne"},
                                {"date_entree", "01/02/2018"},
                                {"date_sortie", "30/06/2018"},
                                {"autorisation_debut", "01/02/2018"}},
                               true);
    AddDialog* d = openEditor();
    d->loadPersonne(db->persons().getPersonne(left));
    // Identity fields and the contract, DPAE, permit and apprentice boxes are locked; the comment
    // and attachments stay open.
    for (const char* name : {"tNom", "tPrenom", "tEmploi", "tNomNaissance", "tNumeroSS", "tLieu"})
        QVERIFY2(!line(d, name)->isEnabled(), name);
    for (const char* name : {"gContrat", "gDateAutorisation", "gTravailleurEtranger", "gStage2"})
        QVERIFY2(!box(d, name)->isEnabled(), name);
    QVERIFY(!combo(d, "cNationalite")->isEnabled());
    QVERIFY(!check(d, "chDateSortie")->isEnabled());
    QVERIFY(check(d, "chDateSortie")->isChecked());
    QVERIFY(!button(d, "bNouveauContrat")->isEnabled());
    QVERIFY(child<QPlainTextEdit>(d, "tCommentaire")->isEnabled());
    QVERIFY(button(d, "bAjouterPieceJointe")->isEnabled());

    // "Débloquer cette fiche" opens everything but the contract type, then goes.
    QVERIFY(!button(d, "pushButton")->isHidden());
    button(d, "pushButton")->click();
    QVERIFY(button(d, "pushButton")->isHidden());
    QVERIFY(line(d, "tNom")->isEnabled());
    QVERIFY(box(d, "gContrat")->isEnabled());
    QVERIFY(date(d, "dDateFin")->isEnabled());
    QVERIFY(!combo(d, "cType")->isEnabled());
    QVERIFY(!button(d, "bNouveauContrat")->isEnabled());
    QVERIFY(!date(d, "dDateEmbauche")->isEnabled()); // a DPAE once set stays

    child<QPlainTextEdit>(d, "tCommentaire")->setPlainText(QStringLiteral("parti"));
    button(d, "bInfosNext")->click();
    QCOMPARE(m_parent->updated.size(), 1);
    const FieldMap map = m_parent->updated.first().second;
    QCOMPARE(map.value("commentaire"), QStringLiteral("parti"));
    // The update keeps the stored exit date and contract type while sending the new comment.
    QCOMPARE(map.value("date_sortie"), QStringLiteral("30/06/2018"));
    QCOMPARE(map.value("type_contrat"), QStringLiteral("C.D.D"));

    // Present: the type is frozen, a new contract is offered, the exit open.
    const int present = addPerson({{"type_contrat", "C.D.I"},
                                   {"poste", "chef"},
                                   {"nom", "LENOIR"},
                                   {"prenom", "luc"},
                                   {"autorisation_debut", "02/01/2018"},
                                   {"autorisation_fin", "02/03/2018"}},
                                  true);
    d = openEditor();
    d->loadPersonne(db->persons().getPersonne(present));
    QVERIFY(!combo(d, "cType")->isEnabled());
    QVERIFY(button(d, "bNouveauContrat")->isEnabled());
    QVERIFY(button(d, "pushButton")->isHidden()); // nothing locked to open
    QVERIFY(line(d, "tNom")->isEnabled());
    QVERIFY(check(d, "chDateSortie")->isEnabled());
    QVERIFY(!check(d, "chDateSortie")->isChecked());
    // The stored DPAE checks its box, which then stays disabled, and 02/03/2018 appears in
    // dDateLicenciement.
    QVERIFY(box(d, "gDateAutorisation")->isChecked());
    QVERIFY(!box(d, "gDateAutorisation")->isEnabled());
    QCOMPARE(date(d, "dDateLicenciement")->date(), QDate(2018, 3, 2));
}

void TestEditor::parentSlots()
{
    // Validated with default fields, so the editor treats it as an existing entry to update.
    const int id = addPerson({{"poste", "plongeur"}, {"nom", "PETIT"}, {"prenom", "max"}}, true);
    // A stack parent with only an update slot. The save sends the loaded id there and the dialog
    // hides.
    UpdateOnly parent;
    auto* d = new AddDialog(&parent);
    d->loadPersonne(db->persons().getPersonne(id));
    d->show();
    button(d, "bInfosNext")->click();
    QCOMPARE(parent.ids, QList<int>{id});
    QVERIFY(!d->isVisible());

    // An entry the parent could not store leaves the form open as it was.
    Refusing refusing;
    // The parent refuses the insert. One call is made and the form stays visible with its name,
    // ready for another try.
    d = new AddDialog(&refusing);
    d->show();
    button(d, "pushButton_15")->click();
    fillRequired(d);
    button(d, "bInfosNext")->click();
    QCOMPARE(refusing.calls, 1);
    QVERIFY(d->isVisible());
    QCOMPARE(line(d, "tNom")->text(), QStringLiteral("DUPONT"));
}

void TestEditor::referenceLists()
{
    // No active row: "Choisissez", "Ajouter" and "Non défini".
    AddDialog* d = openEditor();
    // With no employer group rows the combo holds just the two entries. "Ajouter" carries -2 as
    // its data, and the first entry is current.
    QComboBox* ge = combo(d, "cGroupementEmployeur");
    QCOMPARE(ge->count(), 2);
    QCOMPARE(ge->itemText(0), QStringLiteral("Choisissez"));
    QCOMPARE(ge->itemData(1).toInt(), -2);
    QCOMPARE(ge->currentIndex(), 0);
    QCOMPARE(child<QPlainTextEdit>(d, "tGroupementEmployeur")->toPlainText(), QStringLiteral("Non défini"));
    // Deleted directly; this dialog was never closed.
    delete d;

    // Active rows: no current entry, and nothing chosen sends empty texts.
    const int a = db->references().insertEcole(
        {{"nom", "Lycée A"}, {"adresse", "1 rue"}, {"telephone", "01"}, {"active", "1"}});
    db->references().insertEcole({{"nom", "Lycée Caché"}, {"adresse", ""}, {"telephone", ""}, {"active", "0"}});
    d = openEditor();
    QComboBox* ecole = combo(d, "cEtablissementScolaire");
    QCOMPARE(ecole->count(), 3); // the hidden school is not offered
    // Index -1: nothing is chosen until the user picks a school.
    QCOMPARE(ecole->currentIndex(), -1);
    button(d, "pushButton_15")->click();
    fillRequired(d);
    combo(d, "cType")->setCurrentText(QStringLiteral("STAGIAIRE"));
    ecole->setCurrentIndex(1);
    // The details box joins name, address and telephone, one per line.
    QCOMPARE(child<QPlainTextEdit>(d, "tEtablissement")->toPlainText(), QStringLiteral("Lycée A\n1 rue\n01"));
    // Each school list shows its own details.
    QCOMPARE(child<QPlainTextEdit>(d, "tEtablissement2")->toPlainText(), QStringLiteral("Non défini"));
    FieldMap map = saveNew(d);
    // The chosen school is sent as its id in decimal text, together with its details text.
    QCOMPARE(map.value("stage_ecole_id"), QString::number(a));
    QCOMPARE(map.value("stage_ecole_text"), QStringLiteral("Lycée A\n1 rue\n01"));

    d = openEditor();
    button(d, "pushButton_15")->click();
    fillRequired(d);
    // The apprentice type also sends the school keys, empty while nothing is chosen.
    combo(d, "cType")->setCurrentText(QStringLiteral("APPRENTI"));
    map = saveNew(d); // the apprentice box feeds the school keys
    QVERIFY(map.contains("stage_ecole_id"));
    QCOMPARE(map.value("stage_ecole_id"), QString());
    QCOMPARE(map.value("stage_ecole_text"), QString());
    // The register persists across tests, so the school is removed to keep later tests' lists as
    // they expect.
    db->references().deleteEcole(a);
}

void TestEditor::referenceAddCancelled()
{
    AddDialog* d = openEditor();
    button(d, "pushButton_15")->click();
    fillRequired(d);
    combo(d, "cType")->setCurrentText(QStringLiteral("GROUPEMENT D'EMPLOYEUR"));
    QComboBox* ge = combo(d, "cGroupementEmployeur");
    QString title;
    // whileModal is given the editor, a lambda working on the AddGEDialog while it is open, and a
    // lambda that opens it, here by choosing "Ajouter".
    QVERIFY(whileModal<AddGEDialog>(
        d, [&](AddGEDialog* dialog) { title = dialog->windowTitle(); }, [&] { ge->setCurrentIndex(1); }));
    QCOMPARE(title, QStringLiteral("Ajouter un groupement d'employeurs"));
    // After the add dialog goes without a new row the combo stays on "Ajouter", and the save sends
    // its -2 as ge_societe_id.
    QCOMPARE(ge->currentText(), QStringLiteral("Ajouter"));
    const FieldMap map = saveNew(d);
    QCOMPARE(map.value("ge_societe_id"), QStringLiteral("-2"));
}

void TestEditor::referenceManageReturn_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("selected");
    // With two interim rows the id returned from management is selected; with three it is not.
    QTest::newRow("two rows") << 2 << true;
    QTest::newRow("three rows") << 3 << false;
}

void TestEditor::referenceManageReturn()
{
    QFETCH(int, rows);
    QFETCH(bool, selected);
    QList<int> ids;
    // Ids are kept in insertion order. The last is returned as Managed and the first as Added
    // below.
    for (int i = 0; i < rows; ++i)
        ids << db->references().insertInterim({{"nom", QStringLiteral("Interim %1").arg(i)},
                                               {"adresse", "rue"},
                                               {"telephone", "02"},
                                               {"commentaire", ""},
                                               {"active", "1"}});
    AddDialog* d = openEditor();
    QComboBox* interim = combo(d, "cInterim");
    auto* references = d->findChild<ReferenceChoices*>();
    QVERIFY(references);
    // Back from the management list.
    references->refresh(ReferenceChoices::Kind::Interim, ids.last(), ReferenceChoices::Origin::Managed);
    QCOMPARE(interim->currentData().toInt() == ids.last(), selected);
    // An add dialog's id is always selected.
    references->refresh(ReferenceChoices::Kind::Interim, ids.first(), ReferenceChoices::Origin::Added);
    QCOMPARE(interim->currentData().toInt(), ids.first());
    // The details box shows the first row's name, address and telephone.
    QCOMPARE(child<QPlainTextEdit>(d, "tInterim")->toPlainText(), QStringLiteral("Interim 0\nrue\n02"));
    for (int id : ids)
        db->references().deleteInterim(id);
}

void TestEditor::searchAcrossCompanies()
{
    // "Bistro" is reachable by the restricted user, "Fermée" is deleted after one person is filed
    // there, and "Interdite" is missing from the access list.
    const int other = db->references().insertSociete({{"nom", "Bistro"}, {"adresse", ""}, {"telephone", ""}});
    const int closed = db->references().insertSociete({{"nom", "Fermée"}, {"adresse", ""}, {"telephone", ""}});
    const int forbidden = db->references().insertSociete({{"nom", "Interdite"}, {"adresse", ""}, {"telephone", ""}});
    addPerson({{"nom", "DUPONT"}, {"prenom", "jean"}, {"nom_naissance", "DUPONT"}}, true);
    addPerson({{"nom", "DUPUIS"}, {"prenom", "marie"}, {"nom_naissance", "DUPUIS"}}, true, other);
    const int renamed = addPerson({{"nom", "DUPRÉ"}, {"prenom", "eva"}, {"nom_naissance", "DUPRÉ"}}, true);
    // The entry is renamed to MARTIN, keeping DUPRÉ as its birth name, and its birth date is sent
    // empty.
    FieldMap changed = db->persons().getPersonne(renamed);
    changed.insert("nom", "MARTIN");
    changed.insert("date_entree", "02/01/2018");
    changed.insert("date_naissance", "");
    db->persons().updatePersonne(renamed, changed);
    // A draft, so no search may list it.
    addPerson({{"nom", "DUPOND"}, {"prenom", "brouillon"}}, false);
    addPerson({{"nom", "DUPIN"}, {"prenom", "ferme"}}, true, closed);
    QVERIFY(db->references().deleteSociete(closed));
    addPerson({{"nom", "DUPLAT"}, {"prenom", "interdit"}}, true, forbidden);
    // The access list is company ids joined by "|", including the deleted company's id.
    db->session().logIn({{"pseudo", "chef"},
                         {"administrator", "0"},
                         {"societe_acces", QStringLiteral("%1|%2|%3").arg(m_societe).arg(other).arg(closed)}});

    AddDialog* d = openEditor();
    auto* table = child<MyTableWidget>(d, "listUserWidget");
    // Column 2 holds the name and column 4 the first name; modifyOrCopy reads the latter.
    QCOMPARE(table->columnCount(), 23);
    // "dup" lists DUPONT here, DUPUIS from the accessible company, and the renamed person matched
    // on DUPRÉ and shown as "MARTIN << DUPRÉ". The draft, the deleted company's person and the
    // forbidden one are absent.
    QTest::keyClicks(line(d, "tSearchAdd"), QStringLiteral("dup"));
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << table->item(row, 2)->text();
    names.sort();
    QCOMPARE(names, (QStringList{"DUPONT", "DUPUIS", "MARTIN << DUPRÉ"}));
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Nom"));
    QVERIFY(!button(d, "bCopyOrEditPersonne")->isEnabled());
    TestSupport::saveScreenshot(d, QStringLiteral("editor-search"));

    // An administrator sees the forbidden company too; never the drafts.
    db->session().logIn({{"pseudo", "admin"}, {"administrator", "1"}, {"societe_acces", ""}});
    table->selectRow(0);
    QVERIFY(button(d, "bCopyOrEditPersonne")->isEnabled());
    // Searching "DU" as administrator gives 4 rows: the three above plus DUPLAT from the forbidden
    // company. A new search also drops the selection.
    line(d, "tSearchAdd")->setText(QStringLiteral("DU"));
    QCOMPARE(table->rowCount(), 4);
    QVERIFY(!button(d, "bCopyOrEditPersonne")->isEnabled());
    line(d, "tSearchAdd")->setText(QStringLiteral("BROUILLON"));
    // The draft is not found by its first name either, and an empty search lists nothing.
    QCOMPARE(table->rowCount(), 0);
    line(d, "tSearchAdd")->clear();
    QCOMPARE(table->rowCount(), 0);
}

void TestEditor::modifyOrCopy()
{
    const int other = db->references().insertSociete({{"nom", "Brasserie"}, {"adresse", ""}, {"telephone", ""}});
    // One present here, one who left ("ancien"), and one present in another company ("ailleurs").
    const int here = addPerson({{"nom", "ZOLA"}, {"prenom", "emile"}}, true);
    addPerson({{"nom", "ZOLA"}, {"prenom", "ancien"}, {"date_sortie", "01/03/2018"}}, true);
    addPerson({{"nom", "ZOLA"}, {"prenom", "ailleurs"}}, true, other);
    // Back after an exit date was removed: present again.
    const int back = addPerson({{"nom", "ZOLA"}, {"prenom", "revenu"}, {"date_sortie", "01/03/2018"}}, true);
    // The update map holds no date_sortie, and afterwards the stored exit date is empty.
    QVERIFY(db->persons().updatePersonne(back, {{"nom", "ZOLA"}, {"prenom", "revenu"}, {"date_entree", "02/01/2018"}}));
    QVERIFY(db->persons().getPersonne(back).value("date_sortie").isEmpty());

    AddDialog* d = openEditor();
    auto* table = child<MyTableWidget>(d, "listUserWidget");
    line(d, "tSearchAdd")->setText(QStringLiteral("ZOLA"));
    QCOMPARE(table->rowCount(), 4);
    QMap<QString, QString> buttonText;
    // Maps each first name (column 4) to the button's text while its row is selected.
    for (int row = 0; row < table->rowCount(); ++row) {
        table->selectRow(row);
        buttonText.insert(table->item(row, 4)->text(), button(d, "bCopyOrEditPersonne")->text());
    }
    // Present in this company gives "Modifier"; left, or in another company, gives "Copier".
    QCOMPARE(buttonText.value("emile"), QStringLiteral("Modifier"));
    QCOMPARE(buttonText.value("ancien"), QStringLiteral("Copier"));
    QCOMPARE(buttonText.value("ailleurs"), QStringLiteral("Copier"));
    QCOMPARE(buttonText.value("revenu"), QStringLiteral("Modifier"));

    // "Modifier" edits the entry itself.
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 4)->text() == QLatin1String("emile"))
            table->selectRow(row);
    }
    // "Modifier" loads the entry itself, so editedId is its id.
    button(d, "bCopyOrEditPersonne")->click();
    QCOMPARE(d->editedId(), here);
    QCOMPARE(button(d, "bInfosNext")->text(), QStringLiteral("Modifier"));

    // A former entry of this company is copied without a question.
    d = openEditor();
    table = child<MyTableWidget>(d, "listUserWidget");
    line(d, "tSearchAdd")->setText(QStringLiteral("ZOLA"));
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 4)->text() == QLatin1String("ancien"))
            table->selectRow(row);
    }
    // A copy of a former entry of this company shows no box and fills the form as a new entry
    // (editedId 0).
    button(d, "bCopyOrEditPersonne")->click();
    QVERIFY(shownTexts().isEmpty());
    QCOMPARE(d->editedId(), 0);
    QCOMPARE(line(d, "tPrenom")->text(), QStringLiteral("ancien"));
}

void TestEditor::copyAsksFirst()
{
    const int other = db->references().insertSociete({{"nom", "Café"}, {"adresse", ""}, {"telephone", ""}});
    // A validated, present entry in another company, with identity, permit and comment filled in.
    const int source = addPerson({{"type_contrat", "C.D.I"},
                                  {"poste", "barman"},
                                  {"nom", "HUGO"},
                                  {"prenom", "victor"},
                                  {"nom_naissance", "HUGUES"},
                                  {"numero_ss", "185057800608491"},
                                  {"sexe", "Femme"},
                                  {"nationalite", "Marocaine"},
                                  {"date_naissance", "26/02/1980"},
                                  {"etr_type_doc", "Carte de séjour"},
                                  {"etr_num_doc", "X1"},
                                  {"etr_date_fin", "01/01/2030"},
                                  {"commentaire", "ne pas copier"}},
                                 true, other);
    const FieldMap before = db->persons().getPersonne(source);
    const QString alert = QStringLiteral(
        "Alerte|Attention : Cette personne est toujours active dans d'autres sociétés !\n Voulez-vous continuer ?");

    AddDialog* d = openEditor();
    line(d, "tSearchAdd")->setText(QStringLiteral("HUGO"));
    child<MyTableWidget>(d, "listUserWidget")->selectRow(0);
    QCOMPARE(button(d, "bCopyOrEditPersonne")->text(), QStringLiteral("Copier"));
    // The answer "Non" to the alert leaves the editor on the search page with nothing loaded.
    UserPrompt::queueAnswer(QStringLiteral("Non"));
    button(d, "bCopyOrEditPersonne")->click();
    QCOMPARE(shownTexts(), QStringList{alert});
    QCOMPARE(child<QStackedWidget>(d, "stackedWidget")->currentWidget()->objectName(), QStringLiteral("page"));
    QCOMPARE(d->editedId(), 0);
    QVERIFY(line(d, "tPrenom")->text().isEmpty());
    // "Nouveau" then save: a new entry, the other one untouched.
    button(d, "pushButton_15")->click();
    line(d, "tEmploi")->setText(QStringLiteral("barman"));
    line(d, "tPrenom")->setText(QStringLiteral("victor"));
    QTest::keyClicks(date(d, "dDateNaissance"), QStringLiteral("26/02/1980"));
    QTest::keyClicks(date(d, "dDateDebut"), QStringLiteral("01/03/2018"));
    QCOMPARE(saveNew(d).value("nom"), QStringLiteral("HUGO"));
    QVERIFY(m_parent->updated.isEmpty());

    d = openEditor();
    line(d, "tSearchAdd")->setText(QStringLiteral("HUGO"));
    child<MyTableWidget>(d, "listUserWidget")->selectRow(0);
    // "Oui" copies identity and permit fields into a new form. Contract type, start date and
    // comment are left empty.
    UserPrompt::queueAnswer(QStringLiteral("Oui"));
    button(d, "bCopyOrEditPersonne")->click();
    QCOMPARE(shownTexts(), QStringList{alert});
    QCOMPARE(child<QStackedWidget>(d, "stackedWidget")->currentWidget()->objectName(), QStringLiteral("page_2"));
    QCOMPARE(line(d, "tNom")->text(), QStringLiteral("HUGO"));
    QCOMPARE(line(d, "tNomNaissance")->text(), QStringLiteral("HUGUES"));
    QCOMPARE(line(d, "tNumeroSS")->text(), QStringLiteral("185057800608491"));
    QCOMPARE(date(d, "dDateNaissance")->date(), QDate(1980, 2, 26));
    QCOMPARE(combo(d, "cSexe")->currentText(), QStringLiteral("Femme"));
    QCOMPARE(combo(d, "cTypeDocument")->currentText(), QStringLiteral("Carte de séjour"));
    QCOMPARE(combo(d, "cType")->currentText(), QString()); // the contract is not copied
    // The copy is a new entry, so attachments are hidden and the button reads "Ajouter".
    QVERIFY(box(d, "gPieceJointe")->isHidden());
    QCOMPARE(button(d, "bInfosNext")->text(), QStringLiteral("Ajouter"));
    QVERIFY(typedDate(d, "dDateDebut")->text().isEmpty()); // nor its start
    QTest::keyClicks(date(d, "dDateDebut"), QStringLiteral("01/03/2018"));
    const FieldMap map = saveNew(d);
    QCOMPARE(map.value("etr_num_doc"), QStringLiteral("X1"));
    QCOMPARE(map.value("etr_date_fin"), QStringLiteral("01/01/2030"));
    QCOMPARE(map.value("commentaire"), QString());
    // The source entry is unchanged in the register.
    QCOMPARE(db->persons().getPersonne(source), before);
}

void TestEditor::nouveauContrat_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("expectedType");
    QTest::addColumn<QDate>("expectedStart");
    // Same type: the stored start 01/02/2018 is kept. Other type: the new start 01/09/2018
    // replaces it. Both keep the DPAE 25/01/2018.
    QTest::newRow("same type") << "C.D.D" << QDate(2018, 9, 1) << "C.D.D" << QDate(2018, 2, 1);
    QTest::newRow("other type") << "C.D.I" << QDate(2018, 9, 1) << "C.D.I" << QDate(2018, 9, 1);
}

void TestEditor::nouveauContrat()
{
    QFETCH(QString, type);
    QFETCH(QDate, start);
    QFETCH(QString, expectedType);
    QFETCH(QDate, expectedStart);
    const int id = addPerson({{"type_contrat", "C.D.D"},
                              {"poste", "serveur"},
                              {"nom", "ROUX"},
                              {"prenom", "lea"},
                              {"date_entree", "01/02/2018"},
                              {"autorisation_debut", "25/01/2018"}},
                             true);
    AddDialog* d = openEditor();
    d->loadPersonne(db->persons().getPersonne(id));
    QString title;
    QString offered;
    QVERIFY(whileModal<NouveauContrat>(
        d,
        [&](NouveauContrat* dialog) {
            // QVERIFY and QCOMPARE in this lambda return from the lambda alone, but a failure is
            // still recorded for the test.
            title = dialog->windowTitle();
            offered = combo(dialog, "cType")->currentText();
            // The dialog offers today's date as the start.
            QCOMPARE(date(dialog, "dDateDebut")->date(), QDate::currentDate());
            combo(dialog, "cType")->setCurrentText(type);
            // A start that is not a whole date is refused; the dialog stays.
            typedDate(dialog, "dDateDebut")->clear();
            QTest::keyClicks(date(dialog, "dDateDebut"), QStringLiteral("01/09"));
            button(dialog, "bOk")->click();
            QVERIFY(dialog->isVisible());
            QVERIFY(lastShown().startsWith(QStringLiteral("Erreur|« Date de début » : date invalide.")));
            date(dialog, "dDateDebut")->setDate(start);
            button(dialog, "bOk")->click();
        },
        [&] { button(d, "bNouveauContrat")->click(); }));
    QCOMPARE(title, QStringLiteral("Nouveau contrat"));
    // The dialog offers the entry's current type, C.D.D.
    QCOMPARE(offered, QStringLiteral("C.D.D"));
    QCOMPARE(combo(d, "cType")->currentText(), expectedType);
    QCOMPARE(date(d, "dDateDebut")->date(), expectedStart);
    QCOMPARE(date(d, "dDateEmbauche")->date(), QDate(2018, 1, 25)); // the DPAE stays
}

void TestEditor::attachmentsAddAndClash()
{
    QTemporaryDir sources;
    // Three source files, each holding the bytes "scan".
    for (const char* name : {"Contrat CDD.pdf", "contrat.pdf", "contrat.jpg"}) {
        QFile file(sources.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("scan");
    }
    const int first = addPerson({{"nom", "BLEU"}, {"prenom", "a"}}, false);
    const int second = addPerson({{"nom", "VERT"}, {"prenom", "b"}}, false);
    AddDialog* d = openEditor();
    d->loadPersonne(db->persons().getPersonne(first));
    auto* list = child<QListWidget>(d, "listPieceJointe");

    // The queued answer is the file picked in the open dialog, recorded with kind "open".
    UserPrompt::queueAnswer(sources.filePath("Contrat CDD.pdf"));
    button(d, "bAjouterPieceJointe")->click();
    // The file is stored under a folder named by the person's id. The record's name drops the
    // extension while filepath keeps it, relative to that folder.
    const QString folder = m_attachments->filePath(QString::number(first));
    QVERIFY(QFile::exists(folder + "/Contrat CDD.pdf"));
    FieldMapList records = db->attachments().getAttachements(QString::number(first));
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().value("name"), QStringLiteral("Contrat CDD"));
    QCOMPARE(records.first().value("filepath"), QStringLiteral("Contrat CDD.pdf"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Contrat CDD"));
    const QList<UserPrompt::Shown> asked = UserPrompt::takeShown();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, QStringLiteral("open"));
    QCOMPARE(asked.first().title, QStringLiteral("Ajouter une pièce jointe"));

    // The same name again on this entry is refused.
    UserPrompt::queueAnswer(sources.filePath("Contrat CDD.pdf"));
    button(d, "bAjouterPieceJointe")->click();
    QCOMPARE(lastShown(),
             QStringLiteral(
                 "Impossible|Un fichier ayant le même nom est déjà présent dans le dossier de cette personne..."));
    QCOMPARE(db->attachments().getAttachements(QString::number(first)).size(), 1);

    // contrat.pdf and contrat.jpg both list as contrat.
    for (const char* name : {"contrat.pdf", "contrat.jpg"}) {
        UserPrompt::queueAnswer(sources.filePath(QLatin1String(name)));
        button(d, "bAjouterPieceJointe")->click();
    }
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(1)->text(), QStringLiteral("contrat"));
    QCOMPARE(list->item(2)->text(), QStringLiteral("contrat"));

    // Cancelling the form keeps them.
    button(d, "bInfosAnnuler")->click();
    QCOMPARE(db->attachments().getAttachements(QString::number(first)).size(), 3);

    // The same file name on another entry is accepted.
    d = openEditor();
    d->loadPersonne(db->persons().getPersonne(second));
    UserPrompt::queueAnswer(sources.filePath("Contrat CDD.pdf"));
    button(d, "bAjouterPieceJointe")->click();
    QCOMPARE(db->attachments().getAttachements(QString::number(second)).size(), 1);
    QVERIFY(QFile::exists(m_attachments->filePath(QString::number(second) + "/Contrat CDD.pdf")));

    // Opening hands the desktop a private clear copy, never the stored file.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "openUrl");
    list = child<QListWidget>(d, "listPieceJointe");
    doubleClick(list, 0);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls.size(), 1);
    // The opened copy lies outside the attachments folder and holds "scan", while the stored
    // file's bytes differ from the source.
    const QString opened = catcher.urls.first().toLocalFile();
    QCOMPARE(QFileInfo(opened).fileName(), QStringLiteral("Contrat CDD.pdf"));
    QVERIFY(!opened.startsWith(m_attachments->path()));
    QFile copy(opened);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("scan"));
    QFile stored(m_attachments->filePath(QString::number(second) + "/Contrat CDD.pdf"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QVERIFY(stored.readAll() != QByteArray("scan"));

    // "Enregistrer une copie…" writes the clear file where the user chooses.
    QPushButton* saveCopy = button(d, "bEnregistrerPieceJointe");
    // The item is selected because the double click made it current.
    QVERIFY(saveCopy->isEnabled()); // the item is selected
    const QString target = sources.filePath("copie.pdf");
    // Drains earlier boxes so first() below is the save dialog.
    UserPrompt::takeShown();
    UserPrompt::queueAnswer(target);
    saveCopy->click();
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("scan"));
    // 0x0077 masks the group and other permission bits of QFileDevice::Permissions. None are set,
    // so only the owner may read the copy.
    QCOMPARE(saved.permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(UserPrompt::takeShown().first().title, QStringLiteral("Enregistrer une copie"));
    // Never over the register itself.
    const QString registerFile = QSqlDatabase::database().databaseName();
    const QByteArray before = [&] {
        QFile f(registerFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Choosing the register as the target gives an error box and leaves its bytes unchanged.
    UserPrompt::queueAnswer(registerFile);
    saveCopy->click();
    QVERIFY(lastShown().startsWith(QLatin1String("Erreur|")));
    QFile registerAfter(registerFile);
    QVERIFY(registerAfter.open(QIODevice::ReadOnly));
    QCOMPARE(registerAfter.readAll(), before);

    // A deleted draft takes its folder along.
    QString reason;
    // Removing the first draft's folder deletes it with its three files. reason would receive the
    // cause of a failure.
    QVERIFY(AttachmentFolder(m_attachments->path()).removePersonFolder(first, &reason));
    QVERIFY(!QFileInfo::exists(folder));
}

void TestEditor::attachmentsDelete()
{
    // Folder, empty file and record are made directly, without the editor.
    const int id = addPerson({{"nom", "ROSE"}, {"prenom", "c"}}, false);
    const QString folder = m_attachments->filePath(QString::number(id));
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + "/permis.pdf");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    db->attachments().insertAttachement(QString::number(id), "permis", "permis.pdf");

    AddDialog* d = openEditor();
    d->loadPersonne(db->persons().getPersonne(id));
    auto* list = child<QListWidget>(d, "listPieceJointe");
    QPushButton* supprimer = button(d, "bSupprimerPieceJointe");
    // Delete and save-copy stay disabled until a row is selected.
    QVERIFY(!supprimer->isEnabled());
    QVERIFY(!button(d, "bEnregistrerPieceJointe")->isEnabled());
    click(list, 0);
    QVERIFY(supprimer->isEnabled());
    QVERIFY(button(d, "bEnregistrerPieceJointe")->isEnabled());

    // "Non" keeps the file and the row.
    UserPrompt::queueAnswer(QStringLiteral("Non"));
    supprimer->click();
    QCOMPARE(shownTexts(), QStringList{QStringLiteral("Confirmation|Êtes-vous sûr de vouloir SUPPRIMER ce fichier ?")});
    QVERIFY(QFile::exists(folder + "/permis.pdf"));
    QCOMPARE(list->count(), 1);

    // "Oui" removes the file and its record, empties the list and disables both buttons again.
    UserPrompt::queueAnswer(QStringLiteral("Oui"));
    supprimer->click();
    QVERIFY(!QFile::exists(folder + "/permis.pdf"));
    QVERIFY(db->attachments().getAttachements(QString::number(id)).isEmpty());
    QCOMPARE(list->count(), 0);
    QVERIFY(!supprimer->isEnabled());
    QVERIFY(!button(d, "bEnregistrerPieceJointe")->isEnabled());
}

void TestEditor::attachmentFailures()
{
    QTemporaryDir sources;
    // An empty source file. Its path also serves below as a folder that cannot be created.
    QFile source(sources.filePath("bulletin.pdf"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.close();
    const int id = addPerson({{"nom", "GRIS"}, {"prenom", "d"}}, false);
    AddDialog* d = openEditor();
    d->loadPersonne(db->persons().getPersonne(id));

    // An unreadable source and an attachments folder that cannot exist: an
    // "Erreur" box and no record.
    UserPrompt::queueAnswer(sources.filePath("absent.pdf"));
    button(d, "bAjouterPieceJointe")->click();
    QVERIFY(lastShown().startsWith(QLatin1String("Erreur|")));
    // The attachments folder is set beneath a regular file, so it cannot be created and the add
    // fails.
    Settings::setValue(Settings::attachmentDirPath, source.fileName() + "/pieces");
    UserPrompt::queueAnswer(source.fileName());
    button(d, "bAjouterPieceJointe")->click();
    QVERIFY(lastShown().startsWith(QLatin1String("Erreur|")));
    QVERIFY(db->attachments().getAttachements(QString::number(id)).isEmpty());
    QCOMPARE(child<QListWidget>(d, "listPieceJointe")->count(), 0);

    // A file that cannot be removed keeps its record.
    Settings::setValue(Settings::attachmentDirPath, m_attachments->path());
    const QString stuck = m_attachments->filePath(QString::number(id) + "/bloque.pdf");
    // A directory with content stands at the file's path, so removing it as a file fails.
    QVERIFY(QDir().mkpath(stuck + "/dedans")); // a folder cannot be removed as a file
    db->attachments().insertAttachement(QString::number(id), "bloque", "bloque.pdf");
    // Reloading the entry lists the record inserted just above.
    d->loadPersonne(db->persons().getPersonne(id));
    auto* list = child<QListWidget>(d, "listPieceJointe");
    click(list, 0);
    UserPrompt::queueAnswer(QStringLiteral("Oui"));
    button(d, "bSupprimerPieceJointe")->click();
    // The error leaves the record and the row in place.
    QVERIFY(lastShown().startsWith(QLatin1String("Erreur|")));
    QCOMPARE(db->attachments().getAttachements(QString::number(id)).size(), 1);
    QCOMPARE(list->count(), 1);
}

void TestEditor::attachmentOutsideFolder()
{
    const int id = addPerson({{"nom", "NOIR"}, {"prenom", "e"}}, false);
    QVERIFY(QDir().mkpath(m_attachments->filePath(QString::number(id))));
    QFile outside(m_attachments->filePath("x"));
    QVERIFY(outside.open(QIODevice::WriteOnly));
    outside.close();
    // The record's path climbs out of the person's folder to a file in the attachments root.
    db->attachments().insertAttachement(QString::number(id), "x", "../x");

    AddDialog* d = openEditor();
    d->loadPersonne(db->persons().getPersonne(id));
    auto* list = child<QListWidget>(d, "listPieceJointe");
    QCOMPARE(list->count(), 1);
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "openUrl");
    // Opening it is refused with an error and nothing reaches the desktop.
    doubleClick(list, 0);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(catcher.urls.isEmpty());
    QVERIFY(lastShown().startsWith(QLatin1String("Erreur|")));

    // Deleting it is refused too; the file and the record remain.
    click(list, 0);
    UserPrompt::queueAnswer(QStringLiteral("Oui"));
    button(d, "bSupprimerPieceJointe")->click();
    QVERIFY(lastShown().startsWith(QLatin1String("Erreur|")));
    QVERIFY(outside.exists());
    QCOMPARE(db->attachments().getAttachements(QString::number(id)).size(), 1);
}

// A person folder replaced by a link to another folder (the attachments
// folder may sit on a shared drive): adding, opening and deleting say
// "Erreur", and the folder the link points at is left as it was.
void TestEditor::attachmentSymlinkedFolder()
{
    const int id = addPerson({{"nom", "LIEN"}, {"prenom", "f"}}, false);
    QTemporaryDir elsewhere;
    QFile kept(elsewhere.filePath("contrat.pdf"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("autre dossier");
    kept.close();
    // The person's folder is a link to another temporary folder holding contrat.pdf, and a record
    // names that file.
    QVERIFY(QFile::link(elsewhere.path(), m_attachments->filePath(QString::number(id))));
    db->attachments().insertAttachement(QString::number(id), "contrat", "contrat.pdf");
    QTemporaryDir sources;
    QFile source(sources.filePath("nouveau.pdf"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.close();

    AddDialog* d = openEditor();
    d->loadPersonne(db->persons().getPersonne(id));
    // Adding through the link is refused, and the record count stays 1.
    UserPrompt::queueAnswer(source.fileName());
    button(d, "bAjouterPieceJointe")->click();
    QVERIFY(lastShown().startsWith(QLatin1String("Erreur|")));
    QCOMPARE(db->attachments().getAttachements(QString::number(id)).size(), 1);

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "openUrl");
    auto* list = child<QListWidget>(d, "listPieceJointe");
    doubleClick(list, 0);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(catcher.urls.isEmpty());
    // The open error names "lien symbolique".
    QVERIFY(lastShown().contains(QStringLiteral("lien symbolique")));

    click(list, 0);
    UserPrompt::queueAnswer(QStringLiteral("Oui"));
    button(d, "bSupprimerPieceJointe")->click();
    QVERIFY(lastShown().startsWith(QLatin1String("Erreur|")));
    QCOMPARE(db->attachments().getAttachements(QString::number(id)).size(), 1);

    // The linked folder still holds only contrat.pdf with its original bytes.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"contrat.pdf"});
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("autre dossier"));
}

void TestEditor::nirKeyLabel()
{
    AddDialog* d = openEditor();
    button(d, "pushButton_15")->click();
    QLabel* label = child<QLabel>(d, "lCleNir");
    QLineEdit* nir = line(d, "tNumeroSS");
    // A full 15-digit number with a matching key shows "Clé correcte". Changing the last digit
    // shows "Clé incorrecte", and a short number clears the label.
    QTest::keyClicks(nir, QStringLiteral("185057800608491"));
    QCOMPARE(label->text(), QStringLiteral("Clé correcte"));
    nir->setText(QStringLiteral("185057800608492"));
    QCOMPARE(label->text(), QStringLiteral("Clé incorrecte"));
    nir->setText(QStringLiteral("1850578"));
    QCOMPARE(label->text(), QString());
    // Nothing changes in what is saved.
    nir->setText(QStringLiteral("185057800608492"));
    fillRequired(d);
    QCOMPARE(saveNew(d).value("numero_ss"), QStringLiteral("185057800608492"));
}

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
