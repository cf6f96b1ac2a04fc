// The registered list after login: history rows and colours, counts, the
// filter tab and the search, and a company switch.

#include "mainpagefixture.h"
#include "statscharts.h"

#include <QJsonArray>

#include "frenchdateedit.h"

#include <QScrollBar>
#include <QTableView>

// Each test adds people to m_atelier or m_autre through the fixture, logs in as m_atelier, then
// drives the main page's widgets by object name and reads the registered or pending table. add
// with false puts the person on the pending list instead of the register.
class TestPersonLists : public MainPageFixture
{
    Q_OBJECT

    static bool struck(const QAbstractItemView* table, int row, int column)
    {
        // Former values on history rows are drawn in a struck-out font, read here through
        // FontRole.
        return cell(table, row, column).data(Qt::FontRole).value<QFont>().strikeOut();
    }

private slots:
    // QTest runs init and cleanup around each test function and around each of its data rows, so
    // every row starts from setUpEach.
    void initTestCase() { setUpOnce(); }
    void init() { setUpEach(); }
    void cleanup() { tearDownEach(); }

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

    // Both people work part time, so the part-time box keeps Durand whatever state it ends in.
    // Only the contract type can take Insertion away.
    void anyFilterRemovesInsertion()
    {
        QFETCH(QString, control);
        add(m_atelier, person("Insertion", "CONTRAT D'INSERTION", {{"temps_partiel", "1"}}));
        add(m_atelier, person("Durand", "C.D.D", {{"temps_partiel", "1"}}));
        loginAs(m_atelier);
        // Just after login no filter is in force, so the whole register shows, the insertion
        // contract included.
        QCOMPARE(names(registered()), (QStringList{"Insertion", "Durand"}));
        QVERIFY(!lists()->filterInForce());

        // The spy catches the delayed rebuild that typing starts.
        QSignalSpy rebuilt(lists(), &PersonLists::listRebuilt);
        // Toggling the date group twice ends with no date bound, yet touching it is enough to put
        // the tab's filter in force.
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
        // Once in force, the filter uses the default boxes, and their types leave out CONTRAT
        // D'INSERTION.
        QVERIFY(lists()->filterInForce());
        QCOMPARE(names(registered()), QStringList{"Durand"});
    }

    void tousOffThenPartTime()
    {
        // The id is kept so that a change to Plein can be saved while the list is empty.
        const int plein = add(m_atelier, person("Plein", "C.D.I"));
        add(m_atelier, person("Insertion", "CONTRAT D'INSERTION", {{"temps_partiel", "1"}}));
        add(m_atelier, person("Stagiaire", "STAGIAIRE", {{"temps_partiel", "1"}}));
        add(m_atelier, person("Cadre", "C.D.I", {{"temps_partiel", "1"}, {"cadre", "1"}}));
        loginAs(m_atelier);

        // Unchecking "Tous" unchecks all eight boxes, so the state selects nothing and the list is
        // empty.
        click("chFilterTous");
        for (const char* name : contractBoxes)
            QVERIFY2(!child<QCheckBox>(name)->isChecked(), name);
        QCOMPARE(registered()->rowCount(), 0);
        // The home counts the register, not the list.
        QCOMPARE(child<QLabel>("lNbSalarie")->text(), QStringLiteral("4 présents / 4"));

        // A change saved meanwhile does not bring the whole register back.
        QVERIFY(m_window->updatePersonneIntoDb(plein, person("Plein", "C.D.I", {{"poste", "Chef"}})));
        QCOMPARE(registered()->rowCount(), 0);

        // Part time alone means any contract, so the three part-time people come back, the
        // insertion contract among them. Plein works full time and stays out.
        click("chFilterTPartiel");
        QCOMPARE(names(registered()), (QStringList{"Insertion", "Stagiaire", "Cadre"}));
        // "Tous" again: every contract box, the two "Uniquement" boxes off.
        click("chFilterTous");
        QVERIFY(!child<QCheckBox>("chFilterTPartiel")->isChecked());
        // Plein returns with the boxes, and Insertion leaves again because no box selects its
        // type.
        QCOMPARE(names(registered()), (QStringList{"Plein", "Stagiaire", "Cadre"}));
    }

    // Checking the eight boxes one by one checks "Tous" again with the last,
    // unless "Uniquement cadre" is checked.
    void eightBoxesCheckTous_data()
    {
        QTest::addColumn<bool>("cadre");
        QTest::newRow("without cadre") << false;
        QTest::newRow("with cadre") << true;
    }

    // Starting with "Tous" off makes each box one step towards all eight. In the cadre row,
    // "Uniquement cadre" has already checked three boxes, so the loop clicks only the boxes still
    // unchecked.
    void eightBoxesCheckTous()
    {
        QFETCH(bool, cadre);
        loginAs(m_atelier);
        click("chFilterTous");
        if (cadre)
            click("chFilterCadre");
        for (const char* name : contractBoxes) {
            // Checked before each click, so "Tous" can turn on only with the last box.
            QVERIFY2(!child<QCheckBox>("chFilterTous")->isChecked(), name);
            if (!child<QCheckBox>(name)->isChecked())
                click(name);
        }
        // With cadre checked, all eight boxes still leave "Tous" off.
        QCOMPARE(child<QCheckBox>("chFilterTous")->isChecked(), !cadre);
        // Unchecking one box unchecks "Tous".
        click("chFilterCDD");
        QVERIFY(!child<QCheckBox>("chFilterTous")->isChecked());
    }

    // Each row gives the boxes checked before "Uniquement cadre", the boxes left checked after it,
    // and the names then listed. Starting from no box, all eight boxes or only the stage box,
    // cadre ends with CDI, CDD and Saisonnier; a lone CDI box is kept as it is.
    void cadreSideEffects_data()
    {
        QTest::addColumn<QStringList>("before"); // contract boxes checked before "Uniquement cadre"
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

    // Directeur and Chef are cadres on contracts among those three boxes. Employe is not a cadre,
    // and Tuteur is a cadre on a stage contract, so neither of them shows in any row.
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
        // The "all" row keeps the login state, where every box is already checked. The other rows
        // clear everything with "Tous", then check their own boxes.
        if (before.size() < 8) {
            click("chFilterTous");
            for (const QString& name : before)
                click(name.toLatin1());
        }
        click("chFilterCadre");
        // In every row, "Uniquement cadre" unchecks "Tous", even from the all-boxes state.
        QVERIFY(!child<QCheckBox>("chFilterTous")->isChecked());
        for (const char* name : contractBoxes)
            QVERIFY2(child<QCheckBox>(name)->isChecked() == after.contains(QLatin1String(name)), name);
        QCOMPARE(names(registered()), shown);
        // Unchecked again, the boxes stay as they are.
        click("chFilterCadre");
        for (const char* name : contractBoxes)
            QVERIFY2(child<QCheckBox>(name)->isChecked() == after.contains(QLatin1String(name)), name);
    }

    // Bounds are inclusive: entries on 1 and 31 March are in, while 29 February and 1 April are
    // out. On exit dates, Premier left on 31 March and Avril on 1 March, so they are the only two
    // that match, whatever their entry date.
    void dateFilterBothEnds()
    {
        add(m_atelier, person("Fevrier", "C.D.I", {{"date_entree", "29/02/2024"}}));
        add(m_atelier, person("Premier", "C.D.I", {{"date_entree", "01/03/2024"}, {"date_sortie", "31/03/2024"}}));
        add(m_atelier, person("Dernier", "C.D.I", {{"date_entree", "31/03/2024"}}));
        add(m_atelier, person("Avril", "C.D.I", {{"date_entree", "01/04/2024"}, {"date_sortie", "01/03/2024"}}));
        loginAs(m_atelier);
        // Both dates are set before the group is turned on, so the first rebuild already has both
        // bounds.
        child<QDateEdit>("dFilterDebut")->setDate(QDate(2024, 3, 1));
        child<QDateEdit>("dFilterFin")->setDate(QDate(2024, 3, 31));
        toggleDateFilter();
        QCOMPARE(names(registered()), (QStringList{"Premier", "Dernier"}));
        click("rDateFilterS");
        QCOMPARE(names(registered()), (QStringList{"Premier", "Avril"}));
        // Dates typed as people type them; an emptied end bounds nothing.
        click("rDateFilterE");
        auto* debut = child<FrenchDateEdit>("dFilterDebut");
        debut->clear();
        // Eight digits with no separators fill the field as day, month and year. With start and
        // end both on 31 March, only Dernier remains.
        QTest::keyClicks(debut, QStringLiteral("31032024"));
        QCOMPARE(names(registered()), QStringList{"Dernier"});
        child<FrenchDateEdit>("dFilterFin")->clear();
        click("rDateFilterE");
        // With no end, the range runs from 31 March onwards, which adds Avril, entered 1 April.
        QCOMPARE(names(registered()), (QStringList{"Dernier", "Avril"}));
        toggleDateFilter();
        QCOMPARE(registered()->rowCount(), 4);
    }

    void presentAndLeft()
    {
        add(m_atelier, person("Present", "C.D.I"));
        // Parti has an exit date, which is what the Sortie status selects and the Present status
        // leaves out.
        add(m_atelier, person("Parti", "C.D.D", {{"date_sortie", "31/12/2023"}}));
        loginAs(m_atelier);
        click("rStatusPresent");
        QCOMPARE(names(registered()), QStringList{"Present"});
        click("rStatusSortie");
        QCOMPARE(names(registered()), QStringList{"Parti"});
        click("rStatusTous");
        QCOMPARE(names(registered()), (QStringList{"Present", "Parti"}));
    }

    // The search matches the start of the name, the birth name, the first name or a former name,
    // in either case. Inner letters do not match, and % and _ are taken literally, so "500 Remise"
    // and "AxB" are never found.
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
        // Renamed after being added, Garnier keeps Lefebvre only in its history, which the search
        // reads through its subquery.
        const int renamed = add(m_atelier, person("Lefebvre", "C.D.I"));
        QVERIFY(db->persons().updatePersonne(renamed, person("Garnier", "C.D.I")));
        add(m_atelier, person("50% Remise", "C.D.I"));
        add(m_atelier, person("500 Remise", "C.D.I"));
        add(m_atelier, person("A_B", "C.D.I"));
        add(m_atelier, person("AxB", "C.D.I"));
        loginAs(m_atelier);

        // Keys typed faster than a rebuild make one rebuild, for the last text.
        QSignalSpy rebuilt(lists(), &PersonLists::listRebuilt);
        QTest::keyClicks(child<QLineEdit>("tFilterSearch"), text);
        // keyClicks returns before the delay runs out, so nothing has been rebuilt yet; a single
        // rebuild then follows for the whole text.
        QCOMPARE(rebuilt.count(), 0);
        QTRY_COMPARE(rebuilt.count(), 1);
        QCOMPARE(names(registered()), found);

        // Enter and "Rechercher" apply at once.
        rebuilt.clear();
        // The extra Z makes the text match no one. Return rebuilds without the delay, so the count
        // is already 1.
        QTest::keyClick(child<QLineEdit>("tFilterSearch"), Qt::Key_Z);
        QTest::keyClick(child<QLineEdit>("tFilterSearch"), Qt::Key_Return);
        QCOMPARE(rebuilt.count(), 1);
        QCOMPARE(registered()->rowCount(), 0);
        // Backspace brings back the first text, and the button rebuilds at once: the second
        // rebuild since the spy was cleared.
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
        QVERIFY(db->persons().updatePersonne(id, person("Ancien", "C.D.I", {{"poste", "Caissier"}})));
        // Dates every history row stored so far (the job change) to a past day. The name change
        // that follows then lands on another day and makes a second history row.
        QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE personnes_updates SET date = '2024-01-10 09:00:00'")));
        QVERIFY(db->persons().updatePersonne(id, person("Nouveau", "C.D.I", {{"poste", "Caissier"}})));
        // Only the name row gets this date, so the row for 20 February holds the former name and
        // the row for 10 January holds the former job.
        QVERIFY(QSqlQuery().exec(
            QStringLiteral("UPDATE personnes_updates SET date = '2024-02-20 11:00:00' WHERE field_name = 'nom'")));
        add(m_atelier, person("Suivant", "C.D.I"));
        loginAs(m_atelier);

        MyTableView* table = registered();
        QCOMPARE(table->rowCount(), 4);
        const QStringList dates{"20/02/2024", "10/01/2024"};
        // Rows 1 and 2 are the history rows, newest day first. Each carries its owner's id, so
        // registeredPersonId resolves them to the entry above.
        for (int row = 1; row <= 2; ++row) {
            const QModelIndex status = cell(table, row, 0);
            QCOMPARE(status.data().toString(), dates.at(row - 1));
            QCOMPARE(status.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(160, 160, 160, 80));
            QCOMPARE(status.data(PersonListModel::idRole).toInt(), id);
            QCOMPARE(status.data(PersonListModel::rowTypeRole).toString(), QStringLiteral("child"));
            QCOMPARE(lists()->registeredPersonId(row), id);
        }
        QCOMPARE(text(table, 1, 1), QStringLiteral("Ancien"));
        QVERIFY(struck(table, 1, 1));
        QVERIFY(text(table, 1, 6).isEmpty()); // the job did not change that day
        QCOMPARE(text(table, 2, 6), QStringLiteral("Vendeur"));
        QVERIFY(struck(table, 2, 6));
        // On the older day only the job changed, so the name cell on that row is empty.
        QVERIFY(text(table, 2, 1).isEmpty());
        // The entry row shows the current name, not struck out.
        QCOMPARE(text(table, 0, 1), QStringLiteral("Nouveau"));
        QVERIFY(!struck(table, 0, 1));
        QCOMPARE(cell(table, 0, 0).data(PersonListModel::rowTypeRole).toString(), QStringLiteral("parent"));
        QCOMPARE(text(table, 3, 1), QStringLiteral("Suivant"));
        // History rows are not counted.
        QCOMPARE(child<QLabel>("lNbSalarie")->text(), QStringLiteral("2 présents / 2"));
    }

    // The qualification, kept beside the entry, is read with the rows: its
    // current value on the entry, a former one struck out on its history
    // row, a draft's on the pending list.
    void qualificationColumn()
    {
        const int id = add(m_atelier, person("Qualifie", "C.D.I", {{"qualification", "Employé"}}));
        QVERIFY(
            db->persons().updatePersonne(id, person("Qualifie", "C.D.I", {{"qualification", "Agent de maîtrise"}})));
        add(m_atelier, person("Sans", "C.D.I"));
        // false puts this person on the pending list, so the qualification shows there and not on
        // the register.
        add(m_atelier, person("Brouillon", "C.D.D", {{"qualification", "Cadre"}}), false);
        loginAs(m_atelier);
        const int column = PersonListModel::Qualification;
        MyTableView* table = registered();
        QCOMPARE(table->model()->headerData(column, Qt::Horizontal).toString(), QStringLiteral("Qualification"));
        // Three rows: the entry, its one history row, and Sans.
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(text(table, 0, column), QStringLiteral("Agent de maîtrise"));
        QVERIFY(!struck(table, 0, column));
        QCOMPARE(text(table, 1, column), QStringLiteral("Employé"));
        QVERIFY(struck(table, 1, column));
        // Sans has no qualification, so its cell is empty.
        QCOMPARE(text(table, 2, column), QString());
        click("btnListeEnAttente");
        QCOMPARE(text(pending(), 0, column), QStringLiteral("Cadre"));
    }

    void statusCellsAndCounts()
    {
        // Twelve people, of whom numbers 3 and 7 have an exit date, giving 10 present of 12. Rows
        // keep the order they were added in, so row 3 is one of those who left.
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
        // The other company's person and the draft are counted nowhere: neither the list, the home
        // label nor the session counts include them.
        add(m_autre, person("Ailleurs", "C.D.I"));
        add(m_atelier, person("Brouillon", "C.D.I"), false);
        loginAs(m_atelier);

        MyTableView* table = registered();
        QCOMPARE(table->rowCount(), 12);
        QCOMPARE(child<QLabel>("lNbSalarie")->text(), QStringLiteral("10 présents / 12"));
        QCOMPARE(db->session().totalCount(), 12);
        QCOMPARE(db->session().presentCount(), 10);
        // Status column: PRÉSENT on green and SORTIE on red, both centred.
        QCOMPARE(text(table, 0, 0), QStringLiteral("PRÉSENT"));
        QCOMPARE(cell(table, 0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(178, 255, 198, 100));
        QCOMPARE(text(table, 3, 0), QStringLiteral("SORTIE"));
        QCOMPARE(cell(table, 3, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 178, 178, 100));
        QCOMPARE(cell(table, 0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QCOMPARE(text(table, 0, 4), QStringLiteral("F"));
        QCOMPARE(text(table, 0, 5), QStringLiteral("05/01/1990"));
        QCOMPARE(text(table, 0, 9), QStringLiteral("Oui"));
        // cadre is not set for these people, so the cell reads Non.
        QCOMPARE(text(table, 0, 10), QStringLiteral("Non"));
        QCOMPARE(text(table, 3, 13), QStringLiteral("30/06/2024"));
        QCOMPARE(text(table, 0, 21), QStringLiteral("Interim Plus"));
        // Each column is at least as wide as its widest value.
        QVERIFY(table->columnWidth(21) >= table->fontMetrics().horizontalAdvance(QStringLiteral("Interim Plus")));

        // Clicking a row selects the person for "Modifier".
        QVERIFY(!child<QPushButton>("editButton")->isEnabled());
        // A click on a row's name cell selects that person and enables editButton.
        const QRect cell = table->visualRect(table->model()->index(2, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(child<QPushButton>("editButton")->isEnabled());
    }

    // The home's "N présents / M", the statistics' total and the permit
    // alerts count the register: a filter of the list changes none of them.
    void countsIgnoreTheListFilter_data()
    {
        QTest::addColumn<QString>("control");
        for (const char* name : {"rStatusPresent", "rStatusSortie", "chFilterCDD", "chFilterTPartiel"})
            QTest::newRow(name) << name;
        QTest::newRow("search text") << "tFilterSearch";
    }

    void countsIgnoreTheListFilter()
    {
        QFETCH(QString, control);
        // Leaving aside the other company's person and the draft, m_atelier's register holds four
        // people. Parti has left, so the home reads 3 of 4, and Permis, foreign with a permit
        // ending in ten days, gives one alert.
        add(m_atelier, person("Insertion", "CONTRAT D'INSERTION"));
        add(m_atelier, person("Durand", "C.D.D", {{"temps_partiel", "1"}}));
        add(m_atelier, person("Parti", "C.D.I", {{"date_sortie", "30/06/2024"}}));
        add(m_atelier,
            person("Permis", "C.D.I",
                   {{"nationalite", "Marocaine"},
                    {"etr_date_fin", QDate::currentDate().addDays(10).toString(QStringLiteral("dd/MM/yyyy"))}}));
        add(m_autre, person("Ailleurs", "C.D.I"));
        add(m_atelier, person("Brouillon", "C.D.I"), false);
        loginAs(m_atelier);
        const QString home = QStringLiteral("3 présents / 4");
        QCOMPARE(child<QLabel>("lNbSalarie")->text(), home);
        const QString alerts = m_window->findChild<QPushButton*>(QStringLiteral("statusButtonEtranger"))->text();
        QVERIFY(alerts.endsWith(QStringLiteral("(1)")));

        // The search rebuilds after a delay, hence QTRY.
        if (control == QLatin1String("tFilterSearch")) {
            child<QLineEdit>("tFilterSearch")->setText(QStringLiteral("Durand"));
            QTRY_COMPARE(names(registered()), QStringList{"Durand"});
        } else {
            click(control.toLatin1());
        }
        QVERIFY(lists()->filterInForce());
        // Every control tried leaves fewer than four names, so the list is really filtered before
        // the counts are read again.
        QVERIFY(names(registered()).size() < 4);

        QCOMPARE(child<QLabel>("lNbSalarie")->text(), home);
        QCOMPARE(m_window->findChild<QPushButton*>(QStringLiteral("statusButtonEtranger"))->text(), alerts);
        StatsFilter filter;
        // Drawn with a default StatsFilter, the age chart passes 3 to setNbSalarie, the same
        // present count as the home.
        const QList<ScriptCall> age = StatsCharts::drawAge(filter);
        const auto total = std::find_if(age.cbegin(), age.cend(),
                                        [](const ScriptCall& call) { return call.function == "setNbSalarie"; });
        QVERIFY(total != age.cend());
        QCOMPARE(total->arguments, QJsonArray{QStringLiteral("3")});
    }

    void spaceTogglesOnRegisteredListOnly()
    {
        add(m_atelier, person("Valide", "C.D.I"));
        add(m_atelier, person("Brouillon", "C.D.I"), false);
        loginAs(m_atelier);

        MyTableView* table = registered();
        // Space on the registered list toggles the check state in column 0, even though the
        // current cell is in column 3.
        table->setFocus();
        table->setCurrentIndex(cell(table, 0, 3));
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(cell(table, 0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(cell(table, 0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        click("btnListeEnAttente");
        MyTableView* drafts = pending();
        // On the pending list, Space only emits toggleSelection: column 0 there has no check
        // state, only a cell widget.
        QSignalSpy toggles(drafts, SIGNAL(toggleSelection()));
        drafts->setCurrentIndex(cell(drafts, 0, 3));
        QTest::keyClick(drafts, Qt::Key_Space);
        QCOMPARE(toggles.count(), 1);
        QVERIFY(!cell(drafts, 0, 0).data(Qt::CheckStateRole).isValid());
        QVERIFY(drafts->cellWidget(0, 0));
    }

    // A company switch rebuilds both lists with the filters shown.
    void companySwitchKeepsFilters()
    {
        // The Present status chosen on m_atelier is kept after the switch to Autre, so AutreParti
        // stays hidden. Autre's draft fills the pending list, and its count shows on the button.
        add(m_atelier, person("AtelierPresent", "C.D.I"));
        add(m_autre, person("AutrePresent", "C.D.I"));
        add(m_autre, person("AutreParti", "C.D.I", {{"date_sortie", "01/01/2024"}}));
        add(m_autre, person("AutreBrouillon", "C.D.I"), false);
        loginAs(m_atelier);
        click("rStatusPresent");
        QCOMPARE(names(registered()), QStringList{"AtelierPresent"});

        // Company entries are actions of generalMenu named after the company.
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

    // A click on a head sorts the entries, ascending then descending; each
    // history row stays right under its entry, newest day first. Names sort
    // without accents nor case; a rebuild keeps the order.
    void sortKeepsHistoryUnderItsEntry_data()
    {
        // Each row gives the column clicked, the number of clicks and the expected order of entry
        // names. Names ignore accents and case, so "Émond" falls between "dupont" and "Martin".
        // Entry dates run dupont 2018, Martin 2019, Bernard 2020, Émond 2021. Numbers follow the
        // adding order, Martin 1 to Bernard 4, so descending puts Bernard first.
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("entries");
        const int nom = PersonListModel::Nom;
        const int entree = PersonListModel::DateEntree;
        QTest::newRow("name, ascending") << nom << 1 << QStringList{"Bernard", "dupont", "Émond", "Martin"};
        QTest::newRow("name, descending") << nom << 2 << QStringList{"Martin", "Émond", "dupont", "Bernard"};
        QTest::newRow("entry date, ascending") << entree << 1 << QStringList{"dupont", "Martin", "Bernard", "Émond"};
        QTest::newRow("entry date, descending") << entree << 2 << QStringList{"Émond", "Bernard", "Martin", "dupont"};
        QTest::newRow("number, descending")
            << int(PersonListModel::Numero) << 2 << QStringList{"Bernard", "dupont", "Émond", "Martin"};
    }

    void sortKeepsHistoryUnderItsEntry()
    {
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(QStringList, entries);
        const int martin = add(m_atelier, person("Martin", "C.D.I", {{"date_entree", "01/05/2019"}, {"poste", "A"}}));
        const int emond = add(m_atelier, person("Émond", "C.D.I", {{"date_entree", "15/01/2021"}, {"poste", "X"}}));
        add(m_atelier, person("dupont", "C.D.I", {{"date_entree", "10/03/2018"}}));
        add(m_atelier, person("Bernard", "C.D.I", {{"date_entree", "20/07/2020"}}));
        // Martin changed on two days, Émond on one.
        QVERIFY(db->persons().updatePersonne(
            martin, person("Martin", "C.D.I", {{"date_entree", "01/05/2019"}, {"poste", "B"}})));
        // Dates Martin's first change to a past day, so his second change makes a separate history
        // row: Martin gets two history rows and Émond one.
        QVERIFY(QSqlQuery().exec(QStringLiteral("UPDATE personnes_updates SET date = '2023-01-10 09:00:00'")));
        QVERIFY(db->persons().updatePersonne(
            martin, person("Martin", "C.D.I", {{"date_entree", "01/05/2019"}, {"poste", "C"}})));
        QVERIFY(db->persons().updatePersonne(
            emond, person("Émond", "C.D.I", {{"date_entree", "15/01/2021"}, {"poste", "Y"}})));
        loginAs(m_atelier);
        MyTableView* table = registered();
        // Four entries plus three history rows.
        QCOMPARE(table->rowCount(), 7);

        // One click sorts ascending; a second click sorts descending.
        for (int click = 0; click < clicks; ++click)
            clickHead(table, column);
        // The arrow shows on the head clicked.
        QVERIFY(table->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), column);
        QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(),
                 clicks == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
        // Each history row must carry the id of the entry row above its block, found as the row
        // minus one minus the history rows already seen for that entry. Column 6 holds the former
        // job.
        const auto checkOrder = [&] {
            QCOMPARE(names(table), entries);
            // Under each entry, its own history rows, newest first.
            QMap<QString, QStringList> formerJobs;
            QString entry;
            for (int row = 0; row < table->rowCount(); ++row) {
                if (cell(table, row, 0).data(PersonListModel::rowTypeRole).toString() == QLatin1String("parent")) {
                    entry = text(table, row, 1);
                    continue;
                }
                QCOMPARE(lists()->registeredPersonId(row),
                         lists()->registeredPersonId(row - 1 - formerJobs[entry].size()));
                formerJobs[entry] << text(table, row, 6);
            }
            QCOMPARE(formerJobs.value("Martin"), (QStringList{"B", "A"}));
            QCOMPARE(formerJobs.value("Émond"), QStringList{"X"});
            QCOMPARE(formerJobs.size(), 2);
        };
        checkOrder();
        // A failed QCOMPARE inside the lambda returns only from the lambda, so the test has to
        // stop here on its own.
        if (QTest::currentTestFailed())
            return;
        // A filter rebuilds the list in the same order.
        click("rStatusPresent");
        checkOrder();
    }

    // The register number shows next to the status cell, on entries only,
    // and stays in view with the names.
    void registerNumberColumn()
    {
        // Premier changes once, so a history row sits between Premier and Second.
        const int first = add(m_atelier, person("Premier", "C.D.I", {{"poste", "A"}}));
        add(m_atelier, person("Second", "C.D.D"));
        add(m_atelier, person("Troisieme", "C.D.D"));
        QVERIFY(db->persons().updatePersonne(first, person("Premier", "C.D.I", {{"poste", "B"}})));
        loginAs(m_atelier);
        MyTableView* table = registered();
        const int numero = PersonListModel::Numero;
        QCOMPARE(table->model()->headerData(numero, Qt::Horizontal).toString(), QStringLiteral("N°"));
        // Visual index 1 puts the number right after the status cell, and the frozen view keeps it
        // shown.
        QCOMPARE(table->horizontalHeader()->visualIndex(numero), 1);
        QVERIFY(!table->frozenView()->isColumnHidden(numero));
        QStringList numbers;
        for (int row = 0; row < table->rowCount(); ++row)
            numbers << text(table, row, numero);
        // Numbers follow the adding order; the history row has none.
        QCOMPARE(numbers, (QStringList{"1", "", "2", "3"}));
        QSqlQuery stored(QStringLiteral("SELECT num_ordre FROM personnes WHERE nom = 'Troisieme'"));
        QVERIFY(stored.next());
        QCOMPARE(stored.value(0).toString(), QStringLiteral("3"));
        // The pending list has no number.
        QCOMPARE(pending()->model()->columnCount(), int(PersonListModel::sharedColumnCount));
    }

    // Scrolled sideways, the list keeps its status, number and name columns
    // (the pending list: its buttons and names) in view, and a click on a
    // name there selects its row.
    void frozenColumnsAfterSidewaysScroll_data()
    {
        QTest::addColumn<bool>("drafts");
        QTest::addColumn<QList<int>>("frozen");
        // Each row gives the logical columns the frozen view must show, in visual order.
        QTest::newRow("registered") << false << QList<int>{0, PersonListModel::Numero, 1, 2, 3};
        QTest::newRow("pending") << true << QList<int>{0, 1, 2, 3};
    }

    void frozenColumnsAfterSidewaysScroll()
    {
        QFETCH(bool, drafts);
        QFETCH(QList<int>, frozen);
        // A mission this long makes the table wider than the window, so it can scroll sideways.
        const QString wide = QStringLiteral("Une mission d'une longueur certaine ").repeated(4);
        // !drafts puts both people on whichever list the row tests.
        add(m_atelier, person("Lefebvre", "STAGIAIRE", {{"stage_mission", wide}, {"prenom", "Camille"}}), !drafts);
        add(m_atelier, person("Roux", "STAGIAIRE"), !drafts);
        loginAs(m_atelier);
        if (drafts)
            click("btnListeEnAttente");
        MyTableView* table = drafts ? pending() : registered();
        QTableView* names = table->frozenView();
        QVERIFY(names->isVisible());
        QList<int> shown;
        // Visual positions are mapped to logical columns, so the order checked is the order shown;
        // hidden columns are skipped.
        for (int visual = 0; visual < names->horizontalHeader()->count(); ++visual) {
            const int column = names->horizontalHeader()->logicalIndex(visual);
            if (!names->isColumnHidden(column))
                shown << column;
        }
        QCOMPARE(shown, frozen);

        QScrollBar* sideways = table->horizontalScrollBar();
        QVERIFY(sideways->maximum() > 0);
        // Scrolled fully right, the first-name cell of the main view sits under the frozen view,
        // which shows it instead.
        sideways->setValue(sideways->maximum());
        const QModelIndex name = cell(table, 0, PersonListModel::Prenom);
        QVERIFY(table->visualRect(name).right() < table->frozenWidth()); // under the frozen view
        const QRect shownName = names->visualRect(name);
        QVERIFY(names->viewport()->rect().contains(shownName));
        // A point on the shown name hits the frozen viewport, so clicks there go to the frozen
        // view and not to the covered cell below.
        QCOMPARE(table->childAt(names->viewport()->mapTo(table, shownName.center())), names->viewport());
        QCOMPARE(names->indexAt(shownName.center()).data().toString(), QStringLiteral("Camille"));
        if (drafts) {
            // On the pending list, the row's Modifier button lives in the frozen viewport, so it
            // stays in view.
            QPushButton* modifier = rowButton(0, QStringLiteral("Modifier"));
            QVERIFY(modifier->isVisible());
            QVERIFY(names->viewport()->isAncestorOf(modifier));
        } else {
            QVERIFY(!child<QPushButton>("editButton")->isEnabled());
            // A click on the frozen name selects row 0 in the main table's selection model and
            // enables editButton.
            QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, shownName.center());
            QVERIFY(child<QPushButton>("editButton")->isEnabled());
            QCOMPARE(table->selectionModel()->selectedRows(), QModelIndexList{cell(table, 0, 0)});
        }
    }

    // Fills both lists with a renamed person, a trainee who has left and a draft on an insertion
    // contract, then saves an image of each list. The pending list must hold the draft.
    void screenshots()
    {
        const int id = add(m_atelier,
                           person("Lefebvre", "C.D.I",
                                  {{"prenom", "Camille"},
                                   {"sexe", "Femme"},
                                   {"poste", "Vendeuse"},
                                   {"service", "VENTE"},
                                   {"date_naissance", "12/04/1990"}}));
        QVERIFY(db->persons().updatePersonne(id,
                                             person("Moreau", "C.D.I",
                                                    {{"prenom", "Camille"},
                                                     {"sexe", "Femme"},
                                                     {"poste", "Responsable"},
                                                     {"service", "VENTE"},
                                                     {"nom_naissance", "Lefebvre"},
                                                     {"date_naissance", "12/04/1990"}})));
        add(m_atelier,
            person("Diop", "STAGIAIRE",
                   {{"prenom", "Moussa"},
                    {"sexe", "Homme"},
                    {"nationalite", "Sénégalaise"},
                    {"stage_ecole_text", "IUT Lumière"},
                    {"date_sortie", "31/12/2020"}}));
        add(m_atelier, person("Girard", "CONTRAT D'INSERTION", {{"prenom", "Paul"}}), false);
        loginAs(m_atelier);
        TestSupport::saveScreenshot(m_window.data(), QStringLiteral("main-liste"));
        click("btnListeEnAttente");
        TestSupport::saveScreenshot(m_window.data(), QStringLiteral("main-en-attente"));
        QCOMPARE(pending()->rowCount(), 1);
    }
};

QTEST_MAIN(TestPersonLists)
#include "tst_personlists.moc"
