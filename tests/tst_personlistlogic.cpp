// The filter query built from the filter tab's state, run on a small
// register, and the text of each list cell.

#include "filterquery.h"
#include "mydatabase.h"
#include "personlistmodel.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QtTest>

Q_DECLARE_METATYPE(FilterState)

namespace {

// Every writable key present, so that an absent value is the empty text.
FieldMap person(const QString& nom, const QString& type, const FieldMap& extra = {})
{
    FieldMap map;
    for (const QString& field : myDatabase::personneFields())
        map.insert(field, QString(""));
    map.insert(QStringLiteral("nom"), nom);
    map.insert(QStringLiteral("type_contrat"), type);
    map.insert(QStringLiteral("temps_partiel"), QStringLiteral("0"));
    map.insert(QStringLiteral("cadre"), QStringLiteral("0"));
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

FilterState noContract()
{
    FilterState state;
    state.cdd = state.cdi = state.apprenti = state.contratPro = state.saisonnier = state.vacataire = state.groupement
        = state.stage = false;
    return state;
}

} // namespace

class TestPersonListLogic : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_registers;
    myDatabase* db = nullptr;
    int m_societe = 0;

    QStringList namesFor(const FilterState& state)
    {
        const FilterQuery query = buildFilterQuery(state, m_societe);
        QStringList names;
        for (const FieldMap& row : db->getPersonnesFromSql(query.sql, History::None, query.values))
            names << row.value(QStringLiteral("nom"));
        return names;
    }

private slots:
    void initTestCase()
    {
        db = myDatabase::getInstance();
        QVERIFY(m_registers.openNew());
        m_societe = db->insertSociete({{"nom", "Atelier"}, {"adresse", ""}, {"telephone", ""}});
        const int other = db->insertSociete({{"nom", "Autre"}, {"adresse", ""}, {"telephone", ""}});

        const QList<FieldMap> validated{
            person("Dupont", "C.D.I", {{"prenom", "Jean"}, {"date_entree", "01/03/2024"}, {"cadre", "1"}}),
            person("Abdulah", "C.D.D",
                   {{"prenom", "Karim"}, {"date_entree", "31/03/2024"}, {"date_sortie", "30/06/2024"}}),
            person("Bernard", "CONTRAT D'ADAPTATION", {{"nom_naissance", "Duval"}, {"date_entree", "29/02/2024"}}),
            person("Roux", "CONTRAT D'INSERTION",
                   {{"prenom", "Dulcie"}, {"temps_partiel", "1"}, {"date_entree", "01/04/2024"}}),
            person("50%Remise", "STAGIAIRE"),
            person("500Remise", "STAGIAIRE"),
            person("A_B", "APPRENTI"),
            person("AxB", "APPRENTI"),
            person("Back\\slash", "TEMPORAIRE (EXTRA / VACATAIRE)"),
            person("Petit", "GROUPEMENT D'EMPLOYEUR", {{"temps_partiel", "1"}, {"date_sortie", "15/05/2024"}}),
            person("Leroy", "CONTRAT SAISONNIER", {{"cadre", "1"}}),
        };
        db->currentSocieteId = m_societe;
        for (const FieldMap& map : validated)
            QVERIFY(db->validatePersonne(db->insertPersonne(map)));
        // A name changed on a validated entry is still found by its former value.
        const int renamed = db->insertPersonne(person("Lefebvre", "C.D.I"));
        QVERIFY(db->validatePersonne(renamed));
        QVERIFY(db->updatePersonne(renamed, person("Garnier", "C.D.I")));
        // Neither a draft nor another company's entry is listed.
        db->insertPersonne(person("Dubois", "C.D.I"));
        db->currentSocieteId = other;
        QVERIFY(db->validatePersonne(db->insertPersonne(person("Durand", "C.D.I"))));
        db->currentSocieteId = m_societe;
    }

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
        const FilterQuery query = buildFilterQuery(state, 7);
        QCOMPARE(
            query.sql,
            QStringLiteral("SELECT * FROM personnes WHERE societe_id = ? AND brouillon = 0 AND type_contrat IN (?,?,?)"
                           " AND cadre = '1' AND date_entree BETWEEN ? AND ? AND coalesce(date_sortie, '') = ''"
                           " AND (nom LIKE ? ESCAPE '\\' OR nom_naissance LIKE ? ESCAPE '\\' OR prenom LIKE ?"
                           " ESCAPE '\\' OR id IN (SELECT personne_id FROM personnes_updates WHERE field_name IN"
                           " ('nom', 'prenom', 'nom_naissance') AND field_value LIKE ? ESCAPE '\\'))"
                           " ORDER BY num_ordre ASC, id ASC"));
        // The typed text never reaches the statement text.
        QVERIFY(!query.sql.contains(QStringLiteral("O'B")));
        const QVariantList expected{
            7,      "C.D.I", "CONTRAT PRO.", "CONTRAT D'ADAPTATION", "2024-03-01", "2024-03-31", "O'B%",
            "O'B%", "O'B%",  "O'B%"};
        QCOMPARE(query.values, expected);
    }

    void noConditionNoStatement()
    {
        FilterState none = noContract();
        QVERIFY(buildFilterQuery(none, 1).sql.isEmpty());
        QVERIFY(!none.selectsAnything());
        none.tempsPartiel = true;
        QVERIFY(none.selectsAnything());
        QVERIFY(FilterState().allContractBoxes());
    }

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
        QCOMPARE(likePrefixPattern(text), pattern);
    }

    void rowsFound_data()
    {
        QTest::addColumn<FilterState>("state");
        QTest::addColumn<QStringList>("names");

        const FilterState all;
        QTest::newRow("all boxes: no insertion contract")
            << all << QStringList{"Dupont", "Abdulah",     "Bernard", "50%Remise", "500Remise", "A_B",
                                  "AxB",    "Back\\slash", "Petit",   "Leroy",     "Garnier"};

        FilterState partTime = noContract();
        partTime.tempsPartiel = true;
        QTest::newRow("part time only, any contract") << partTime << QStringList{"Roux", "Petit"};

        FilterState cadre = noContract();
        cadre.cdi = cadre.cdd = cadre.saisonnier = cadre.cadre = true;
        QTest::newRow("cadre") << cadre << QStringList{"Dupont", "Leroy"};

        FilterState contratPro = noContract();
        contratPro.contratPro = true;
        QTest::newRow("contrat pro box takes adaptation") << contratPro << QStringList{"Bernard"};

        FilterState entree;
        entree.byDate = true;
        entree.from = QDate(2024, 3, 1);
        entree.to = QDate(2024, 3, 31);
        QTest::newRow("entry between, both ends") << entree << QStringList{"Dupont", "Abdulah"};

        FilterState sortie = entree;
        sortie.onExitDate = true;
        sortie.to = QDate(2024, 6, 30);
        QTest::newRow("exit between") << sortie << QStringList{"Abdulah", "Petit"};

        // A date field left empty bounds nothing.
        FilterState fromOnly = entree;
        fromOnly.from = QDate(2024, 3, 1);
        fromOnly.to = QDate();
        QTest::newRow("entry from, no end") << fromOnly << QStringList{"Dupont", "Abdulah"};
        FilterState untilOnly = sortie;
        untilOnly.from = QDate();
        untilOnly.to = QDate(2024, 5, 31);
        QTest::newRow("exit until, no start: only those who left") << untilOnly << QStringList{"Petit"};
        FilterState noBound = entree;
        noBound.from = noBound.to = QDate();
        QTest::newRow("by date, both empty")
            << noBound << QStringList{"Dupont", "Abdulah",     "Bernard", "50%Remise", "500Remise", "A_B",
                                      "AxB",    "Back\\slash", "Petit",   "Leroy",     "Garnier"};

        FilterState present;
        present.status = FilterState::Status::Present;
        QTest::newRow("present") << present << QStringList{"Dupont", "Bernard",     "50%Remise", "500Remise", "A_B",
                                                           "AxB",    "Back\\slash", "Leroy",     "Garnier"};
        FilterState left;
        left.status = FilterState::Status::Sortie;
        QTest::newRow("left") << left << QStringList{"Abdulah", "Petit"};

        const auto search = [](const char* text) {
            FilterState state;
            state.search = QString::fromUtf8(text);
            return state;
        };
        QTest::newRow("first letters, any case") << search("du") << QStringList{"Dupont", "Bernard"};
        QTest::newRow("not inner letters") << search("ulah") << QStringList{};
        QTest::newRow("first name") << search("Kar") << QStringList{"Abdulah"};
        QTest::newRow("former name") << search("Lef") << QStringList{"Garnier"};
        QTest::newRow("percent is literal") << search("50%") << QStringList{"50%Remise"};
        QTest::newRow("underscore is literal") << search("A_") << QStringList{"A_B"};
        QTest::newRow("backslash is literal") << search("Back\\") << QStringList{"Back\\slash"};
        QTest::newRow("quote") << search("O'") << QStringList{};
    }

    void rowsFound()
    {
        QFETCH(FilterState, state);
        QFETCH(QStringList, names);
        QCOMPARE(namesFor(state), names);
    }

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
        QTest::newRow("partner: school wins")
            << FieldMap{{"ge_societe_text", "GE"}, {"interim_societe_text", "Interim"}, {"stage_ecole_text", "Ecole"}}
            << 21 << "Ecole";
        QTest::newRow("partner: last filled")
            << FieldMap{{"ge_societe_text", "GE"}, {"interim_societe_text", "Interim"}} << 21 << "Interim";
        QTest::newRow("partner: group only")
            << FieldMap{{"ge_societe_text", "GE"}, {"stage_ecole_text", ""}} << 21 << "GE";
        QTest::newRow("place") << FieldMap{{"lieu", "Lyon"}} << 28 << "Lyon";
        QTest::newRow("permit end") << FieldMap{{"etr_date_fin", "2026-12-31"}} << 20 << "31/12/2026";
        QTest::newRow("register number") << FieldMap{{"num_ordre", "12"}} << 29 << "12";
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
