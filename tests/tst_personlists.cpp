// The main page's person lists after login: the registered list with its
// history rows and colours, the filter tab and the search, the pending list
// with its validation and deletion, and what the window does with the
// person maps the editor sends.

#include "mainwindow.h"
#include "mydatabase.h"
#include "mytablewidget.h"
#include "personlistfill.h"
#include "personlists.h"
#include "settings.h"
#include "testsupport.h"
#include "userprompt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

const QString attention = QStringLiteral(
    "Attention !\n\nUne fois la validation d'un employé effectuée, toutes les modifications ultérieures le concernant "
    "seront tracées et fugureront dans le registre.\n\nVoulez vous continuer ?");
const QString deleteQuestion = QStringLiteral("Êtes-vous sûr de vouloir supprimer cette personne ?");
const char* const contractBoxes[]
    = {"chFilterCDI",   "chFilterCDD",        "chFilterVacataire",  "chFilterApprenti",
       "chFilterStage", "chFilterContratPro", "chFilterSaisonnier", "chFilterGroupementEmployeur"};

// Every writable key present, so that an absent value is the empty text.
FieldMap person(const QString& nom, const QString& type, const FieldMap& extra = {})
{
    FieldMap map;
    for (const QString& field : myDatabase::personneFields())
        map.insert(field, QString(""));
    map.insert(QStringLiteral("nom"), nom);
    map.insert(QStringLiteral("prenom"), QStringLiteral("Claude"));
    map.insert(QStringLiteral("type_contrat"), type);
    map.insert(QStringLiteral("temps_partiel"), QStringLiteral("0"));
    map.insert(QStringLiteral("cadre"), QStringLiteral("0"));
    map.insert(QStringLiteral("date_entree"), QStringLiteral("01/09/2020"));
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QStringList texts(const QList<UserPrompt::Shown>& shown)
{
    QStringList list;
    for (const UserPrompt::Shown& s : shown)
        list << s.title + QStringLiteral(": ") + s.text;
    return list;
}

} // namespace

class TestPersonLists : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_registers;
    QScopedPointer<MainWindow> m_window;
    myDatabase* db = nullptr;
    int m_atelier = 0;
    int m_autre = 0;
    int m_files = 0;

    template <class T> T* child(const char* name) const
    {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }
    MyTableWidget* registered() const { return child<MyTableWidget>("listUserWidget"); }
    MyTableWidget* pending() const { return child<MyTableWidget>("listUserAttenteWidget"); }
    PersonLists* lists() const { return child<PersonLists>("personLists"); }
    int listPage() const { return child<QStackedWidget>("stackedWidget")->currentIndex(); }

    int add(int societe, const FieldMap& map, bool validated = true)
    {
        const int saved = db->currentSocieteId;
        db->currentSocieteId = societe;
        const int id = db->insertPersonne(map);
        db->currentSocieteId = saved;
        if (validated && !db->validatePersonne(id))
            return -1;
        return id;
    }

    void loginAs(int societe)
    {
        Settings::setValue(Settings::lastSocieteId, societe);
        m_window.reset(new MainWindow);
        m_window->show();
        QTRY_COMPARE(child<QStackedWidget>("mainStackedWidget")->currentIndex(), 1);
        child<QLineEdit>("tPseudo")->setText(QStringLiteral("admin"));
        child<QLineEdit>("tPassword")->setText(TestSupport::testAdminPassword());
        QTest::mouseClick(child<QPushButton>("bConnexion"), Qt::LeftButton);
        QCOMPARE(child<QStackedWidget>("mainStackedWidget")->currentIndex(), 2);
    }

    // Column 1 of the person rows of a list, history rows left out.
    static QStringList names(const QTableWidget* table)
    {
        QStringList list;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem* status = table->item(row, 0);
            if (status && status->data(PersonListFill::rowTypeRole).toString() == QLatin1String("child"))
                continue;
            const QTableWidgetItem* name = table->item(row, 1);
            list << (name ? name->text() : QString());
        }
        return list;
    }

    QPushButton* pendingButton(int row, const QString& text) const
    {
        QWidget* cell = pending()->cellWidget(row, 0);
        if (!cell)
            return nullptr;
        for (QPushButton* button : cell->findChildren<QPushButton*>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    int pendingRowOf(int id) const
    {
        for (int row = 0; row < pending()->rowCount(); ++row) {
            if (lists()->pendingPersonId(row) == id)
                return row;
        }
        return -1;
    }

    void click(const char* name) { child<QAbstractButton>(name)->click(); }

    // The "Par date" box is a group box: its title is its check box.
    void toggleDateFilter()
    {
        auto* group = child<QGroupBox>("gFilterDate");
        group->setChecked(!group->isChecked());
    }

private slots:
    void initTestCase()
    {
        UserPrompt::setTestMode(true);
        db = myDatabase::getInstance();
    }

    void init()
    {
        const QString path = m_registers.filePath(QStringLiteral("liste%1.ldg").arg(++m_files));
        QVERIFY(TestSupport::createAndOpenRegister(path));
        Settings::setValue(Settings::filePath, path);
        UserPrompt::reset();
        m_atelier = db->insertSociete({{"nom", "Atelier"}, {"adresse", ""}, {"telephone", ""}});
        m_autre = db->insertSociete({{"nom", "Autre"}, {"adresse", ""}, {"telephone", ""}});
    }

    void cleanup()
    {
        m_window.reset();
        UserPrompt::reset();
    }

    // The real question box: "Oui" and "Non", Escape answers "Non", no
    // parent window, fixed size.
    void confirmationBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("defaultNo");
        QTest::addColumn<bool>("answer");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << false << true;
        QTest::newRow("Return, default Non") << int(Qt::Key_Return) << true << false;
    }

    void confirmationBox()
    {
        QFETCH(int, key);
        QFETCH(bool, defaultNo);
        QFETCH(bool, answer);
        UserPrompt::setTestMode(false);
        // Read in the box's own loop, checked once it is closed.
        bool seen = false;
        QStringList captions;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool parentless = false;
        bool fixedSize = false;
        std::function<void()> answerBox = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(10, answerBox);
                return;
            }
            seen = true;
            for (QAbstractButton* button : box->buttons())
                captions << button->text();
            title = box->windowTitle();
            icon = box->icon();
            parentless = !box->parentWidget();
            fixedSize = box->windowFlags() & Qt::MSWindowsFixedSizeDialogHint;
            QTest::keyClick(box, Qt::Key(key));
        };
        QTimer::singleShot(10, answerBox);
        const bool result = UserPrompt::confirm(nullptr, QStringLiteral("Confirmation"), deleteQuestion, defaultNo);
        UserPrompt::setTestMode(true);
        QVERIFY(seen);
        captions.sort();
        QCOMPARE(captions, (QStringList{"Non", "Oui"}));
        QCOMPARE(title, QStringLiteral("Confirmation"));
        QCOMPARE(icon, QMessageBox::Question);
        QVERIFY(parentless);
        QVERIFY(fixedSize);
        QCOMPARE(result, answer);
    }

    // Right after login nothing filters the register: entries of type
    // "CONTRAT D'INSERTION" are listed; any filter control removes them.
    void anyFilterRemovesInsertion_data()
    {
        QTest::addColumn<QString>("control");
        for (const char* name :
             {"chFilterCDD", "chFilterTous", "chFilterTPartiel", "rStatusTous", "rStatusPresent", "bSearch"})
            QTest::newRow(name) << name;
        QTest::newRow("gFilterDate") << "gFilterDate";
        QTest::newRow("search text") << "tFilterSearch";
    }

    void anyFilterRemovesInsertion()
    {
        QFETCH(QString, control);
        add(m_atelier, person("Insertion", "CONTRAT D'INSERTION", {{"temps_partiel", "1"}}));
        add(m_atelier, person("Durand", "C.D.D", {{"temps_partiel", "1"}}));
        loginAs(m_atelier);
        QCOMPARE(names(registered()), (QStringList{"Insertion", "Durand"}));
        QVERIFY(!lists()->filterInForce());

        QSignalSpy rebuilt(lists(), &PersonLists::listRebuilt);
        if (control == QLatin1String("gFilterDate")) {
            toggleDateFilter();
            toggleDateFilter();
        } else if (control == QLatin1String("tFilterSearch")) {
            QTest::keyClicks(child<QLineEdit>("tFilterSearch"), QStringLiteral("x"));
            QTest::keyClick(child<QLineEdit>("tFilterSearch"), Qt::Key_Backspace);
            QTRY_VERIFY(!rebuilt.isEmpty());
        } else if (control.startsWith(QLatin1String("chFilter"))) {
            click(control.toLatin1()); // on and off again
            click(control.toLatin1());
        } else {
            click(control.toLatin1());
        }
        QVERIFY(lists()->filterInForce());
        QCOMPARE(names(registered()), QStringList{"Durand"});
    }

    void tousOffThenPartTime()
    {
        add(m_atelier, person("Plein", "C.D.I"));
        add(m_atelier, person("Insertion", "CONTRAT D'INSERTION", {{"temps_partiel", "1"}}));
        add(m_atelier, person("Stagiaire", "STAGIAIRE", {{"temps_partiel", "1"}}));
        add(m_atelier, person("Cadre", "C.D.I", {{"temps_partiel", "1"}, {"cadre", "1"}}));
        loginAs(m_atelier);

        click("chFilterTous");
        for (const char* name : contractBoxes)
            QVERIFY2(!child<QCheckBox>(name)->isChecked(), name);
        QCOMPARE(registered()->rowCount(), 0);
        QCOMPARE(child<QLabel>("lNbSalarie")->text(), QStringLiteral("0 présents / 0"));

        click("chFilterTPartiel");
        QCOMPARE(names(registered()), (QStringList{"Insertion", "Stagiaire", "Cadre"}));
        // "Tous" again: every contract box, the two "Uniquement" boxes off.
        click("chFilterTous");
        QVERIFY(!child<QCheckBox>("chFilterTPartiel")->isChecked());
        QCOMPARE(names(registered()), (QStringList{"Plein", "Stagiaire", "Cadre"}));
    }

    // Checking the eight boxes one by one checks "Tous" again with the last,
    // unless "Uniquement Cadre" is checked.
    void eightBoxesCheckTous_data()
    {
        QTest::addColumn<bool>("cadre");
        QTest::newRow("without cadre") << false;
        QTest::newRow("with cadre") << true;
    }

    void eightBoxesCheckTous()
    {
        QFETCH(bool, cadre);
        loginAs(m_atelier);
        click("chFilterTous");
        if (cadre)
            click("chFilterCadre");
        for (const char* name : contractBoxes) {
            QVERIFY2(!child<QCheckBox>("chFilterTous")->isChecked(), name);
            if (!child<QCheckBox>(name)->isChecked())
                click(name);
        }
        QCOMPARE(child<QCheckBox>("chFilterTous")->isChecked(), !cadre);
        // Unchecking one box unchecks "Tous".
        click("chFilterCDD");
        QVERIFY(!child<QCheckBox>("chFilterTous")->isChecked());
    }

    void cadreSideEffects_data()
    {
        QTest::addColumn<QStringList>("before"); // contract boxes checked before "Uniquement Cadre"
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("shown");
        const QStringList three{"chFilterCDI", "chFilterCDD", "chFilterSaisonnier"};
        QTest::newRow("none: the three") << QStringList{} << three << QStringList{"Directeur", "Chef"};
        QStringList all;
        for (const char* name : contractBoxes)
            all << QLatin1String(name);
        QTest::newRow("all: five off") << all << three << QStringList{"Directeur", "Chef"};
        QTest::newRow("CDI only stays") << QStringList{"chFilterCDI"} << QStringList{"chFilterCDI"}
                                        << QStringList{"Directeur"};
        QTest::newRow("stage only: the three")
            << QStringList{"chFilterStage"} << three << QStringList{"Directeur", "Chef"};
    }

    void cadreSideEffects()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, shown);
        add(m_atelier, person("Directeur", "C.D.I", {{"cadre", "1"}}));
        add(m_atelier, person("Chef", "CONTRAT SAISONNIER", {{"cadre", "1"}}));
        add(m_atelier, person("Employe", "C.D.I"));
        add(m_atelier, person("Tuteur", "STAGIAIRE", {{"cadre", "1"}}));
        loginAs(m_atelier);
        if (before.size() < 8) {
            click("chFilterTous");
            for (const QString& name : before)
                click(name.toLatin1());
        }
        click("chFilterCadre");
        QVERIFY(!child<QCheckBox>("chFilterTous")->isChecked());
        for (const char* name : contractBoxes)
            QVERIFY2(child<QCheckBox>(name)->isChecked() == after.contains(QLatin1String(name)), name);
        QCOMPARE(names(registered()), shown);
        // Unchecked again, the boxes stay as they are.
        click("chFilterCadre");
        for (const char* name : contractBoxes)
            QVERIFY2(child<QCheckBox>(name)->isChecked() == after.contains(QLatin1String(name)), name);
    }

    void dateFilterBothEnds()
    {
        add(m_atelier, person("Fevrier", "C.D.I", {{"date_entree", "29/02/2024"}}));
        add(m_atelier, person("Premier", "C.D.I", {{"date_entree", "01/03/2024"}, {"date_sortie", "31/03/2024"}}));
        add(m_atelier, person("Dernier", "C.D.I", {{"date_entree", "31/03/2024"}}));
        add(m_atelier, person("Avril", "C.D.I", {{"date_entree", "01/04/2024"}, {"date_sortie", "01/03/2024"}}));
        loginAs(m_atelier);
        child<QDateEdit>("dFilterDebut")->setDate(QDate(2024, 3, 1));
        child<QDateEdit>("dFilterFin")->setDate(QDate(2024, 3, 31));
        toggleDateFilter();
        QCOMPARE(names(registered()), (QStringList{"Premier", "Dernier"}));
        click("rDateFilterS");
        QCOMPARE(names(registered()), (QStringList{"Premier", "Avril"}));
        toggleDateFilter();
        QCOMPARE(registered()->rowCount(), 4);
    }

    void presentAndLeft()
    {
        add(m_atelier, person("Present", "C.D.I"));
        add(m_atelier, person("Parti", "C.D.D", {{"date_sortie", "31/12/2023"}}));
        loginAs(m_atelier);
        click("rStatusPresent");
        QCOMPARE(names(registered()), QStringList{"Present"});
        click("rStatusSortie");
        QCOMPARE(names(registered()), QStringList{"Parti"});
        click("rStatusTous");
        QCOMPARE(names(registered()), (QStringList{"Present", "Parti"}));
    }

    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("first letters of a name") << "Dup" << QStringList{"Dupont"};
        QTest::newRow("either case") << "dup" << QStringList{"Dupont"};
        QTest::newRow("birth name") << "Mar" << QStringList{"Lambert"};
        QTest::newRow("first name") << "Ody" << QStringList{"Roux"};
        QTest::newRow("former name") << "Lef" << QStringList{"Garnier"};
        QTest::newRow("inner letters") << "pont" << QStringList{};
        QTest::newRow("percent literal") << "50%" << QStringList{"50% Remise"};
        QTest::newRow("underscore literal") << "A_" << QStringList{"A_B"};
    }

    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        add(m_atelier, person("Dupont", "C.D.I"));
        add(m_atelier, person("Lambert", "C.D.I", {{"nom_naissance", "Martin"}}));
        add(m_atelier, person("Roux", "C.D.I", {{"prenom", "Odyssée"}}));
        const int renamed = add(m_atelier, person("Lefebvre", "C.D.I"));
        QVERIFY(db->updatePersonne(renamed, person("Garnier", "C.D.I")));
        add(m_atelier, person("50% Remise", "C.D.I"));
        add(m_atelier, person("500 Remise", "C.D.I"));
        add(m_atelier, person("A_B", "C.D.I"));
        add(m_atelier, person("AxB", "C.D.I"));
        loginAs(m_atelier);

        // Keys typed faster than a rebuild make one rebuild, for the last text.
        QSignalSpy rebuilt(lists(), &PersonLists::listRebuilt);
        QTest::keyClicks(child<QLineEdit>("tFilterSearch"), text);
        QCOMPARE(rebuilt.count(), 0);
        QTRY_COMPARE(rebuilt.count(), 1);
        QCOMPARE(names(registered()), found);

        // Enter and "Rechercher" apply at once.
        rebuilt.clear();
        QTest::keyClick(child<QLineEdit>("tFilterSearch"), Qt::Key_Z);
        QTest::keyClick(child<QLineEdit>("tFilterSearch"), Qt::Key_Return);
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(registered()->rowCount(), 0);
        QTest::keyClick(child<QLineEdit>("tFilterSearch"), Qt::Key_Backspace);
        click("bSearch");
        QCOMPARE(rebuilt.count(), 2);
        QCOMPARE(names(registered()), found);
    }

    // A person changed on two days shows its row followed by two grey rows,
    // newest first, with the former values struck out.
    void historyRows()
    {
        const int id = add(m_atelier, person("Ancien", "C.D.I", {{"poste", "Vendeur"}}));
        QVERIFY(db->updatePersonne(id, person("Ancien", "C.D.I", {{"poste", "Caissier"}})));
        QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE personnes_updates SET date = '2024-01-10 09:00:00'")));
        QVERIFY(db->updatePersonne(id, person("Nouveau", "C.D.I", {{"poste", "Caissier"}})));
        QVERIFY(QSqlQuery().exec(
            QStringLiteral("UPDATE personnes_updates SET date = '2024-02-20 11:00:00' WHERE field_name = 'nom'")));
        add(m_atelier, person("Suivant", "C.D.I"));
        loginAs(m_atelier);

        QTableWidget* table = registered();
        QCOMPARE(table->rowCount(), 4);
        const QStringList dates{"20-02-2024", "10-01-2024"};
        for (int row = 1; row <= 2; ++row) {
            const QTableWidgetItem* status = table->item(row, 0);
            QCOMPARE(status->text(), dates.at(row - 1));
            QCOMPARE(status->background().color(), QColor(160, 160, 160, 80));
            QCOMPARE(status->data(PersonListFill::idRole).toInt(), id);
            QCOMPARE(status->data(PersonListFill::rowTypeRole).toString(), QStringLiteral("child"));
            QCOMPARE(lists()->registeredPersonId(row), id);
        }
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("Ancien"));
        QVERIFY(table->item(1, 1)->font().strikeOut());
        QVERIFY(!table->item(1, 6)); // the job did not change that day
        QCOMPARE(table->item(2, 6)->text(), QStringLiteral("Vendeur"));
        QVERIFY(table->item(2, 6)->font().strikeOut());
        QVERIFY(!table->item(2, 1));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Nouveau"));
        QVERIFY(!table->item(0, 1)->font().strikeOut());
        QCOMPARE(table->item(0, 0)->data(PersonListFill::rowTypeRole).toString(), QStringLiteral("parent"));
        QCOMPARE(table->item(3, 1)->text(), QStringLiteral("Suivant"));
        // History rows are not counted.
        QCOMPARE(child<QLabel>("lNbSalarie")->text(), QStringLiteral("2 présents / 2"));
    }

    void statusCellsAndCounts()
    {
        for (int i = 0; i < 12; ++i) {
            const bool left = i == 3 || i == 7;
            add(m_atelier,
                person(QStringLiteral("Nom%1").arg(i), "C.D.I",
                       {{"date_sortie", left ? "30/06/2024" : ""},
                        {"sexe", "Femme"},
                        {"date_naissance", "05/01/1990"},
                        {"temps_partiel", "1"},
                        {"interim_societe_text", "Interim Plus"}}));
        }
        add(m_autre, person("Ailleurs", "C.D.I"));
        add(m_atelier, person("Brouillon", "C.D.I"), false);
        loginAs(m_atelier);

        QTableWidget* table = registered();
        QCOMPARE(table->rowCount(), 12);
        QCOMPARE(child<QLabel>("lNbSalarie")->text(), QStringLiteral("10 présents / 12"));
        QCOMPARE(db->nbTotal, 12);
        QCOMPARE(db->nbPresents, 10);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("PRESENT"));
        QCOMPARE(table->item(0, 0)->background().color(), QColor(178, 255, 198, 100));
        QCOMPARE(table->item(3, 0)->text(), QStringLiteral("SORTIE"));
        QCOMPARE(table->item(3, 0)->background().color(), QColor(255, 178, 178, 100));
        QCOMPARE(table->item(0, 0)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(table->item(0, 4)->text(), QStringLiteral("F"));
        QCOMPARE(table->item(0, 5)->text(), QStringLiteral("05/01/1990"));
        QCOMPARE(table->item(0, 9)->text(), QStringLiteral("Oui"));
        QCOMPARE(table->item(0, 10)->text(), QStringLiteral("Non"));
        QCOMPARE(table->item(3, 13)->text(), QStringLiteral("30/06/2024"));
        QCOMPARE(table->item(0, 21)->text(), QStringLiteral("Interim Plus"));
        // Each column is at least as wide as its widest value.
        QVERIFY(table->columnWidth(21) >= table->fontMetrics().horizontalAdvance(QStringLiteral("Interim Plus")));

        // Clicking a row selects the person for "Modifier".
        QVERIFY(!child<QPushButton>("editButton")->isEnabled());
        const QRect cell = table->visualRect(table->model()->index(2, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(child<QPushButton>("editButton")->isEnabled());
    }

    void spaceTogglesOnRegisteredListOnly()
    {
        add(m_atelier, person("Valide", "C.D.I"));
        add(m_atelier, person("Brouillon", "C.D.I"), false);
        loginAs(m_atelier);

        QTableWidget* table = registered();
        table->setFocus();
        table->setCurrentCell(0, 3);
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(table->item(0, 0)->checkState(), Qt::Checked);
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(table->item(0, 0)->checkState(), Qt::Unchecked);

        click("btnListeEnAttente");
        QTableWidget* drafts = pending();
        QSignalSpy toggles(drafts, SIGNAL(toggleSelection()));
        drafts->setCurrentCell(0, 3);
        QTest::keyClick(drafts, Qt::Key_Space);
        QCOMPARE(toggles.count(), 1);
        QVERIFY(!drafts->item(0, 0));
        QVERIFY(drafts->cellWidget(0, 0));
    }

    void pendingButton_data()
    {
        QTest::addColumn<int>("drafts");
        QTest::newRow("none") << 0;
        QTest::newRow("two") << 2;
    }

    void pendingButton()
    {
        QFETCH(int, drafts);
        add(m_atelier, person("Valide", "C.D.I"));
        QList<int> ids;
        for (int i = 0; i < drafts; ++i)
            ids << add(m_atelier, person(QStringLiteral("Brouillon%1").arg(i), "C.D.D"), false);
        add(m_autre, person("Ailleurs", "C.D.D"), false);
        loginAs(m_atelier);

        auto* button = child<QPushButton>("btnListeEnAttente");
        QCOMPARE(button->text(), QStringLiteral("En attente de validation (%1)").arg(drafts));
        QCOMPARE(button->isEnabled(), drafts > 0);
        QCOMPARE(listPage(), 0);
        QVERIFY(child<QPushButton>("btnListeActive")->isChecked());
        QCOMPARE(pending()->rowCount(), drafts);
        for (int row = 0; row < drafts; ++row) {
            QCOMPARE(lists()->pendingPersonId(row), ids.at(row));
            QWidget* cell = pending()->cellWidget(row, 0);
            QCOMPARE(cell->property("type").toString(), QStringLiteral("parent"));
            QStringList captions;
            for (QPushButton* b : cell->findChildren<QPushButton*>()) {
                captions << b->text();
                QCOMPARE(PersonLists::buttonPersonId(b), ids.at(row));
            }
            QCOMPARE(captions, (QStringList{"Modifier", "Valider", "Supprimer"}));
            QCOMPARE(pending()->item(row, 1)->text(), QStringLiteral("Brouillon%1").arg(row));
        }
        if (drafts > 0)
            QCOMPARE(pending()->columnWidth(0), 250);
    }

    // What the editor sends for a new entry lands last on the pending page.
    void newEntryLandsOnPendingPage()
    {
        add(m_atelier, person("Premier", "C.D.I"), false);
        loginAs(m_atelier);
        child<QTabWidget>("menuTabWidget")->setCurrentIndex(2);

        QVERIFY(m_window->insertPersonneIntoDb(person("Nouveau", "C.D.D", {{"date_entree", "05/01/2025"}})));
        QCOMPARE(child<QTabWidget>("menuTabWidget")->currentIndex(), 1);
        QCOMPARE(listPage(), 1);
        auto* button = child<QPushButton>("btnListeEnAttente");
        QVERIFY(button->isChecked());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->styleSheet(), QStringLiteral("font-weight: bold;"));
        QCOMPARE(button->text(), QStringLiteral("En attente de validation (2)"));
        QCOMPARE(names(pending()), (QStringList{"Premier", "Nouveau"}));
        QCOMPARE(pending()->item(1, 12)->text(), QStringLiteral("05/01/2025"));
        const FieldMap stored = db->getPersonne(lists()->pendingPersonId(1));
        QCOMPARE(stored.value("societe_id").toInt(), m_atelier);
        QCOMPARE(stored.value("brouillon"), QStringLiteral("1"));
    }

    void insertRefusedByStore()
    {
        loginAs(m_atelier);
        QVERIFY(QSqlQuery().exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON personnes BEGIN SELECT RAISE(ABORT, 'refus'); END")));
        UserPrompt::takeShown();
        QVERIFY(!m_window->insertPersonneIntoDb(person("Refuse", "C.D.D")));
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QVERIFY(shown.first().text.startsWith(QStringLiteral("La personne n'a pas été enregistrée.")));
        QCOMPARE(listPage(), 0);
        QCOMPARE(pending()->rowCount(), 0);
    }

    void updateFromEditor()
    {
        const int validated = add(m_atelier, person("Valide", "C.D.I"));
        const int draft = add(m_atelier, person("Brouillon", "C.D.I"), false);
        loginAs(m_atelier);

        // The list of the page shown is rebuilt.
        QVERIFY(m_window->updatePersonneIntoDb(validated, person("Valide", "C.D.I", {{"poste", "Chef"}})));
        QCOMPARE(registered()->item(0, 6)->text(), QStringLiteral("Chef"));
        QCOMPARE(registered()->rowCount(), 1); // a former empty value shows no history row
        click("btnListeEnAttente");
        QVERIFY(m_window->updatePersonneIntoDb(draft, person("Brouillon", "C.D.I", {{"poste", "Aide"}})));
        QCOMPARE(pending()->item(0, 6)->text(), QStringLiteral("Aide"));
        QCOMPARE(listPage(), 1);

        // A draft deleted meanwhile by another program: the store refuses.
        QVERIFY(db->deletePersonne(draft));
        UserPrompt::takeShown();
        QVERIFY(!m_window->updatePersonneIntoDb(draft, person("Brouillon", "C.D.I", {{"poste", "Perdu"}})));
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("Erreur"));
        QCOMPARE(pending()->rowCount(), 0);
    }

    void validationQuestions_data()
    {
        QTest::addColumn<int>("earlier");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("validated");
        const QString one = QStringLiteral("Une autre personne ayant une date d'entrée antérieur est en attente de "
                                           "validation.\n\nÊtes-vous sûr de vouloir valider cette personne ?");
        const QString two = QStringLiteral("2 autres personnes ayant une date d'entrée antérieur sont en attente de "
                                           "validation.\nÊtes-vous sûr de vouloir valider cette personne ?");
        QTest::newRow("none earlier") << 0 << QStringList{"Oui"} << QStringList{attention} << true;
        QTest::newRow("none earlier, Non") << 0 << QStringList{"Non"} << QStringList{attention} << false;
        QTest::newRow("one earlier") << 1 << QStringList{"Oui", "Oui"} << QStringList{one, attention} << true;
        QTest::newRow("two earlier, Non") << 2 << QStringList{"Non"} << QStringList{two} << false;
        QTest::newRow("two earlier, then Non")
            << 2 << QStringList{"Oui", "Non"} << QStringList{two, attention} << false;
        QTest::newRow("two earlier, Escape") << 2 << QStringList{""} << QStringList{two} << false;
    }

    void validationQuestions()
    {
        QFETCH(int, earlier);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, asked);
        QFETCH(bool, validated);
        add(m_atelier, person("Valide", "C.D.I"));
        // Earlier drafts count in every company; the same day does not.
        for (int i = 0; i < earlier; ++i)
            add(i == 0 ? m_atelier : m_autre,
                person(QStringLiteral("Avant%1").arg(i), "C.D.I", {{"date_entree", "01/01/2021"}}), false);
        add(m_autre, person("MemeJour", "C.D.I", {{"date_entree", "01/06/2021"}}), false);
        const int id = add(m_atelier, person("Candidat", "C.D.I", {{"date_entree", "01/06/2021"}}), false);
        loginAs(m_atelier);
        click("btnListeEnAttente");

        UserPrompt::takeShown();
        for (const QString& answer : answers)
            UserPrompt::queueAnswer(answer);
        QTest::mouseClick(pendingButton(pendingRowOf(id), QStringLiteral("Valider")), Qt::LeftButton);
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QStringList questions;
        for (const UserPrompt::Shown& s : shown) {
            QCOMPARE(s.title, QStringLiteral("Confirmation"));
            questions << s.text;
        }
        QCOMPARE(questions, asked);
        const FieldMap stored = db->getPersonne(id);
        QCOMPARE(stored.value("brouillon"), validated ? QStringLiteral("0") : QStringLiteral("1"));
        if (validated) {
            QCOMPARE(stored.value("num_ordre"), QStringLiteral("2"));
            QCOMPARE(names(registered()), (QStringList{"Valide", "Candidat"}));
            QCOMPARE(pendingRowOf(id), -1);
        } else {
            QVERIFY(pendingRowOf(id) >= 0);
            QCOMPARE(registered()->rowCount(), 1);
        }
    }

    void validatingLastDraftShowsRegister()
    {
        for (int i = 0; i < 3; ++i)
            add(m_atelier, person(QStringLiteral("Valide%1").arg(i), "C.D.I"));
        const int id = add(m_atelier, person("Dernier", "C.D.I"), false);
        loginAs(m_atelier);
        click("btnListeEnAttente");
        QCOMPARE(listPage(), 1);

        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        QTest::mouseClick(pendingButton(0, QStringLiteral("Valider")), Qt::LeftButton);
        QCOMPARE(db->getPersonne(id).value("num_ordre"), QStringLiteral("4"));
        QCOMPARE(names(registered()).last(), QStringLiteral("Dernier"));
        QCOMPARE(pending()->rowCount(), 0);
        QCOMPARE(listPage(), 0);
        QVERIFY(child<QPushButton>("btnListeActive")->isChecked());
        QVERIFY(!child<QPushButton>("btnListeEnAttente")->isEnabled());
        QCOMPARE(child<QPushButton>("btnListeEnAttente")->text(), QStringLiteral("En attente de validation (0)"));
        QCOMPARE(child<QLabel>("lNbSalarie")->text(), QStringLiteral("4 présents / 4"));
    }

    void deletion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Oui") << "Oui";
        QTest::newRow("Non") << "Non";
    }

    void deletion()
    {
        QFETCH(QString, answer);
        const int kept = add(m_atelier, person("Garde", "C.D.I"), false);
        const int id = add(m_atelier, person("Efface", "C.D.I"), false);
        loginAs(m_atelier);
        click("btnListeEnAttente");
        UserPrompt::takeShown();
        UserPrompt::queueAnswer(answer);
        QTest::mouseClick(pendingButton(pendingRowOf(id), QStringLiteral("Supprimer")), Qt::LeftButton);
        const QStringList shown = texts(UserPrompt::takeShown());
        QCOMPARE(shown, QStringList{QStringLiteral("Confirmation: ") + deleteQuestion});
        const bool removed = answer == QLatin1String("Oui");
        QCOMPARE(db->getPersonne(id).isEmpty(), removed);
        QCOMPARE(pendingRowOf(id) == -1, removed);
        QVERIFY(pendingRowOf(kept) >= 0);
        QCOMPARE(child<QPushButton>("btnListeEnAttente")->text(),
                 QStringLiteral("En attente de validation (%1)").arg(removed ? 1 : 2));
    }

    // Another program validated or deleted the draft a moment earlier: the
    // user is told, and the entry gets no second number.
    void refusedByStore_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("reason");
        QTest::newRow("validated, then validate") << "Valider"
                                                  << "validate"
                                                  << "(numéro d'ordre 2)";
        QTest::newRow("validated, then delete") << "Supprimer"
                                                << "validate"
                                                << "(numéro d'ordre 2)";
        QTest::newRow("deleted, then validate") << "Valider"
                                                << "delete"
                                                << "supprimée depuis un autre poste";
        QTest::newRow("locked, then validate") << "Valider"
                                               << "trigger"
                                               << "";
    }

    void refusedByStore()
    {
        QFETCH(QString, button);
        QFETCH(QString, meanwhile);
        QFETCH(QString, reason);
        add(m_atelier, person("Valide", "C.D.I"));
        const int id = add(m_atelier, person("Disputee", "C.D.I"), false);
        loginAs(m_atelier);
        click("btnListeEnAttente");
        QPushButton* action = pendingButton(0, button);

        if (meanwhile == QLatin1String("validate"))
            QVERIFY(db->validatePersonne(id));
        else if (meanwhile == QLatin1String("delete"))
            QVERIFY(db->deletePersonne(id));
        else
            QVERIFY(QSqlQuery().exec(QStringLiteral(
                "CREATE TRIGGER refuse BEFORE UPDATE ON personnes BEGIN SELECT RAISE(ABORT, 'refus'); END")));
        UserPrompt::takeShown();
        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        QTest::mouseClick(action, Qt::LeftButton);
        const QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().title, QStringLiteral("Erreur"));
        QVERIFY2(shown.last().text.contains(reason), qPrintable(shown.last().text));

        QSqlQuery numbers(QStringLiteral("SELECT num_ordre FROM personnes WHERE brouillon = 0 ORDER BY id"));
        QStringList given;
        while (numbers.next())
            given << numbers.value(0).toString();
        const QStringList expected = meanwhile == QLatin1String("validate") ? QStringList{"1", "2"} : QStringList{"1"};
        QCOMPARE(given, expected);
        // The lists show the register as it is.
        QCOMPARE(pending()->rowCount(), meanwhile == QLatin1String("trigger") ? 1 : 0);
        QCOMPARE(registered()->rowCount(), meanwhile == QLatin1String("validate") ? 2 : 1);
    }

    // A company switch rebuilds both lists with the filters shown.
    void companySwitchKeepsFilters()
    {
        add(m_atelier, person("AtelierPresent", "C.D.I"));
        add(m_autre, person("AutrePresent", "C.D.I"));
        add(m_autre, person("AutreParti", "C.D.I", {{"date_sortie", "01/01/2024"}}));
        add(m_autre, person("AutreBrouillon", "C.D.I"), false);
        loginAs(m_atelier);
        click("rStatusPresent");
        QCOMPARE(names(registered()), QStringList{"AtelierPresent"});

        QAction* entry = nullptr;
        for (QAction* action : child<QMenu>("generalMenu")->actions()) {
            if (action->text() == QLatin1String("Autre"))
                entry = action;
        }
        QVERIFY(entry);
        entry->trigger();
        QCOMPARE(names(registered()), QStringList{"AutrePresent"});
        QCOMPARE(names(pending()), QStringList{"AutreBrouillon"});
        QCOMPARE(child<QPushButton>("btnListeEnAttente")->text(), QStringLiteral("En attente de validation (1)"));
    }
};

QTEST_MAIN(TestPersonLists)
#include "tst_personlists.moc"
