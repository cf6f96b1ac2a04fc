// The registered list's filter and statement built from the filter tab's
// state, and the text of each list cell. What the filters select in a
// register: tst_personqueries.

#include "filterquery.h"
#include "personlistmodel.h"
#include "personstatements.h"
#include "registerstore.h"

#include <QtTest>

// Lets FilterState travel through a QTest data column, as filterOfState_data and filterOfState
// need for addColumn<FilterState> and QFETCH.
Q_DECLARE_METATYPE(FilterState)

namespace {

// Starts from a default FilterState, whose contract boxes are all checked, and clears all eight of
// them. A row can then turn on just the boxes it tests; the other fields keep their defaults.
FilterState noContract()
{
    FilterState state;
    state.cdd = state.cdi = state.apprenti = state.contratPro = state.saisonnier = state.vacataire = state.groupement
        = state.stage = false;
    return state;
}

// A filter as one line per value, for readable comparisons.
QStringList described(const PersonFilter& filter)
{
    // A null QDate gives an empty string here, so a filter with no bounds reads "entry .." and one
    // with only an end reads "exit ..2024-03-31".
    const auto day = [](const QDate& date) { return date.toString(Qt::ISODate); };
    // An unset contractTypes prints "any contract", while a set but empty list prints "contracts "
    // with nothing after it, so the two cases read differently in a comparison. The bools print as
    // 0 or 1 and the status as its enum number.
    return {QStringLiteral("societe %1").arg(filter.societeId),
            filter.contractTypes ? QStringLiteral("contracts ") + filter.contractTypes->join(QLatin1Char('|'))
                                 : QStringLiteral("any contract"),
            QStringLiteral("cadre %1, part time %2").arg(filter.cadreOnly).arg(filter.partTimeOnly),
            QStringLiteral("%1 %2..%3")
                .arg(filter.dateField == PersonFilter::DateField::Sortie ? "exit" : "entry", day(filter.from),
                     day(filter.to)),
            QStringLiteral("status %1").arg(int(filter.status)),
            QStringLiteral("name ") + filter.nameStart};
}

// The types expected when every box is checked: ten types from eight boxes, as some boxes select
// two, the contrat pro box among them. CONTRAT D'INSERTION is in none of them, so a filter built
// from the tab leaves it out.
const QString everyBox = QStringLiteral("contracts C.D.D|C.D.I|APPRENTI|CONTRAT PRO.|CONTRAT D'ADAPTATION|"
                                        "CONTRAT SAISONNIER|TEMPORAIRE (EXTRA / VACATAIRE)|GROUPEMENT D'EMPLOYEUR|"
                                        "STAGIAIRE|VOLONTAIRE SERVICE CIVIQUE");

} // namespace

// Runs the list's pure parts with no window and no register. personFilter turns the tab's state
// into a PersonFilter, PersonStatements::registered turns that into SQL and bound values, and
// PersonListModel::cellText gives each cell's text.
class TestPersonListLogic : public QObject
{
    Q_OBJECT

private slots:
    // Leaves cdi and contratPro checked from the defaults, so three types are bound: C.D.I and the
    // two that the contrat pro box selects. The Present status becomes the empty date_sortie test.
    // The search text is bound as a prefix pattern four times: once for each name column and once
    // for the history subquery.
    void statement()
    {
        FilterState state;
        state.cdd = state.apprenti = state.saisonnier = state.vacataire = state.groupement = state.stage = false;
        state.cadre = true;
        state.byDate = true;
        state.from = QDate(2024, 3, 1);
        state.to = QDate(2024, 3, 31);
        state.status = FilterState::Status::Present;
        state.search = QStringLiteral("O'B");
        // 7 is the company id; it is the first bound value.
        const PersonStatement query = PersonStatements::registered(personFilter(state, 7));
        QCOMPARE(query.sql,
                 // No register open: the mentions kept beside the table read as empty.
                 QStringLiteral("SELECT personnes.*, '' AS qualification, '' AS stage_date_debut, '' AS date_fin_prevue"
                                " FROM personnes WHERE societe_id = ? AND brouillon = 0 AND type_contrat IN (?,?,?)"
                                " AND cadre = '1' AND date_entree BETWEEN ? AND ? AND coalesce(date_sortie, '') = ''"
                                " AND (nom LIKE ? ESCAPE '\\' OR nom_naissance LIKE ? ESCAPE '\\' OR prenom LIKE ?"
                                " ESCAPE '\\' OR id IN (SELECT personne_id FROM personnes_updates WHERE field_name IN"
                                " ('nom', 'prenom', 'nom_naissance') AND field_value LIKE ? ESCAPE '\\'))"
                                " ORDER BY num_ordre ASC, id ASC"));
        // The typed text never reaches the statement text.
        QVERIFY(!query.sql.contains(QStringLiteral("O'B")));
        // Values in placeholder order: company, the three types, the two bounds as ISO dates, then
        // the same pattern for each of the four LIKEs.
        const QVariantList expected{
            7,      "C.D.I", "CONTRAT PRO.", "CONTRAT D'ADAPTATION", "2024-03-01", "2024-03-31", "O'B%",
            "O'B%", "O'B%",  "O'B%"};
        QCOMPARE(query.values, expected);
    }

    // With no contract box and no part time no row can match, so registered returns an empty
    // statement instead of one with an empty IN list. A search or a status adds no contract, so
    // the statement stays empty.
    void noConditionNoStatement()
    {
        FilterState none = noContract();
        QVERIFY(PersonStatements::registered(personFilter(none, 1)).sql.isEmpty());
        none.search = QStringLiteral("Dup");
        none.status = FilterState::Status::Present;
        QVERIFY(PersonStatements::registered(personFilter(none, 1)).sql.isEmpty());
        QVERIFY(!none.selectsAnything());
        // Part time alone lifts the contract restriction (see "part time only, any contract"), so
        // the state selects again and a statement is built.
        none.tempsPartiel = true;
        QVERIFY(none.selectsAnything());
        QVERIFY(!PersonStatements::registered(personFilter(none, 1)).sql.isEmpty());
        // A default state has every box checked, as the tab does right after login.
        QVERIFY(FilterState().allContractBoxes());
    }

    // The backslash is the statement's ESCAPE character, so %, _ and the backslash itself each get
    // one in front, before the trailing % that makes a prefix match. For example, "50%" gives
    // "50\%%", which matches "50% Remise" but not "500 Remise".
    void likePattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("plain") << "Dup"
                               << "Dup%";
        QTest::newRow("percent") << "50%"
                                 << "50\\%%";
        QTest::newRow("underscore") << "A_"
                                    << "A\\_%";
        QTest::newRow("backslash") << "a\\b"
                                   << "a\\\\b%";
    }

    void likePattern()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QCOMPARE(PersonStatements::likePrefixPattern(text), pattern);
    }

    // What the tab's controls ask of the store.
    void filterOfState_data()
    {
        QTest::addColumn<FilterState>("state");
        QTest::addColumn<QStringList>("filter");

        QTest::newRow("all boxes: listed types, no insertion contract")
            << FilterState()
            << QStringList{"societe 3", everyBox, "cadre 0, part time 0", "entry ..", "status 0", "name "};

        // No box gives an empty contract list, which selects no one, not "any contract".
        FilterState nothing = noContract();
        QTest::newRow("no box at all: no entry")
            << nothing
            << QStringList{"societe 3", "contracts ", "cadre 0, part time 0", "entry ..", "status 0", "name "};

        // With part time checked and no box, the contract condition is dropped instead of being
        // left empty.
        FilterState partTime = noContract();
        partTime.tempsPartiel = true;
        QTest::newRow("part time only, any contract")
            << partTime
            << QStringList{"societe 3", "any contract", "cadre 0, part time 1", "entry ..", "status 0", "name "};

        FilterState cadre = noContract();
        // Set in any order, the types come out in the boxes' own order.
        cadre.cdi = cadre.cdd = cadre.saisonnier = cadre.cadre = true;
        QTest::newRow("cadre") << cadre << QStringList{"societe 3",
                                                       "contracts C.D.D|C.D.I|CONTRAT SAISONNIER",
                                                       "cadre 1, part time 0",
                                                       "entry ..",
                                                       "status 0",
                                                       "name "};

        FilterState contratPro = noContract();
        contratPro.contratPro = true;
        QTest::newRow("contrat pro box takes adaptation")
            << contratPro << QStringList{"societe 3",
                                         "contracts CONTRAT PRO.|CONTRAT D'ADAPTATION",
                                         "cadre 0, part time 0",
                                         "entry ..",
                                         "status 0",
                                         "name "};

        FilterState entree;
        entree.byDate = true;
        entree.from = QDate(2024, 3, 1);
        entree.to = QDate(2024, 3, 31);
        QTest::newRow("entry between")
            << entree << QStringList{"societe 3", everyBox, "cadre 0, part time 0", "entry 2024-03-01..2024-03-31",
                                     "status 0",  "name "};

        FilterState sortie = entree;
        // onExitDate switches the bounded field to the exit date; the cleared start leaves the
        // range open below.
        sortie.onExitDate = true;
        sortie.from = QDate();
        QTest::newRow("exit until") << sortie << QStringList{"societe 3",         everyBox,   "cadre 0, part time 0",
                                                             "exit ..2024-03-31", "status 0", "name "};

        FilterState dateOff = sortie;
        // With "Par date" off, the dates stay in the state but bound nothing. The field reads
        // entry again even though onExitDate is still set.
        dateOff.byDate = false;
        QTest::newRow("dates without \"Par date\": no bound")
            << dateOff << QStringList{"societe 3", everyBox, "cadre 0, part time 0", "entry ..", "status 0", "name "};

        FilterState present;
        present.status = FilterState::Status::Present;
        // The search is kept as typed; the prefix pattern is made later, by the statement.
        present.search = QStringLiteral("du");
        QTest::newRow("present, searched")
            << present << QStringList{"societe 3", everyBox, "cadre 0, part time 0", "entry ..", "status 1", "name du"};

        FilterState left;
        left.status = FilterState::Status::Sortie;
        QTest::newRow("left") << left << QStringList{"societe 3", everyBox,   "cadre 0, part time 0",
                                                     "entry ..",  "status 2", "name "};
    }

    void filterOfState()
    {
        QFETCH(FilterState, state);
        QFETCH(QStringList, filter);
        QCOMPARE(described(personFilter(state, 3)), filter);
    }

    // Columns go by number. A date that is not a full ISO date, a flag that is neither "1" nor
    // "0", and a missing field all give an empty cell.
    void cellText_data()
    {
        QTest::addColumn<FieldMap>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");

        QTest::newRow("name") << FieldMap{{"nom", "Dupont"}} << 1 << "Dupont";
        QTest::newRow("sex, first letter") << FieldMap{{"sexe", "Femme"}} << 4 << "F";
        QTest::newRow("date") << FieldMap{{"date_naissance", "1980-01-05"}} << 5 << "05/01/1980";
        QTest::newRow("not a date") << FieldMap{{"date_entree", "2024-01"}} << 12 << "";
        QTest::newRow("yes") << FieldMap{{"temps_partiel", "1"}} << 9 << "Oui";
        QTest::newRow("no") << FieldMap{{"cadre", "0"}} << 10 << "Non";
        QTest::newRow("neither yes nor no") << FieldMap{{"stage_remuneration", ""}} << 24 << "";
        QTest::newRow("missing field") << FieldMap{} << 28 << "";
        // Column 21 shows one partner: the school wins over the interim company, which wins over
        // the group. An empty school falls through to the next filled field.
        QTest::newRow("partner: school wins")
            << FieldMap{{"ge_societe_text", "GE"}, {"interim_societe_text", "Interim"}, {"stage_ecole_text", "Ecole"}}
            << 21 << "Ecole";
        QTest::newRow("partner: last filled")
            << FieldMap{{"ge_societe_text", "GE"}, {"interim_societe_text", "Interim"}} << 21 << "Interim";
        QTest::newRow("partner: group only")
            << FieldMap{{"ge_societe_text", "GE"}, {"stage_ecole_text", ""}} << 21 << "GE";
        QTest::newRow("place") << FieldMap{{"lieu", "Lyon"}} << 28 << "Lyon";
        QTest::newRow("permit end") << FieldMap{{"etr_date_fin", "2026-12-31"}} << 20 << "31/12/2026";
        QTest::newRow("qualification") << FieldMap{{"qualification", "Technicien"}} << 29 << "Technicien";
        QTest::newRow("register number") << FieldMap{{"num_ordre", "12"}} << 30 << "12";
        // cellText gives nothing for column 0, even for someone with an empty exit date. The
        // PRÉSENT or SORTIE text that tst_personlists reads from the list's column 0 therefore
        // does not come from this function.
        QTest::newRow("status is not a value") << FieldMap{{"date_sortie", ""}} << 0 << "";
    }

    void cellText()
    {
        QFETCH(FieldMap, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QCOMPARE(PersonListModel::cellText(row, column), text);
    }
};

QTEST_MAIN(TestPersonListLogic)
#include "tst_personlistlogic.moc"
