// The mentions the law requires of each entry: the rules over every contract
// type, and the company's list of incomplete entries read from a register,
// which must find exactly the entries the rules say are incomplete.

#include "incompleteentries.h"
#include "legalmentions.h"
#include "registerstore.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// Nationalities that need no work permit. `missing` receives this set directly.
// `registerListAgreesWithRules` stores the same labels as `is_eu` rows, so both checks judge
// alike. Any nationality outside it, such as "Marocaine" or "Britannique", brings in the permit
// mentions.
const QSet<QString> europe{QStringLiteral("Française"), QStringLiteral("Italienne")};

// An entry with every mention of its contract type, changed by `changes`
// (an empty value stands for a mention left empty).
FieldMap entry(const QString& type, const FieldMap& changes = {})
{
    // Mentions shared by every contract type. The blocks below add what a given type also needs,
    // so `entry(type)` with no changes is complete and its expected missing list is empty.
    FieldMap p{{"nom", "DUPONT"},
               {"prenom", "jean"},
               {"nationalite", "Française"},
               {"date_naissance", "22/07/1994"},
               {"sexe", "Homme"},
               {"poste", "serveur"},
               {"type_contrat", type},
               {"date_entree", "01/02/2020"},
               {"qualification", "Employé, niveau II"}};
    // The agency text is read line by line. The cases below show that line one is the agency's
    // name and line two its address; the third line here is not required.
    if (type == QLatin1String("TEMPORAIRE (EXTRA / VACATAIRE)")) {
        p.insert("interim_societe_id", "3");
        p.insert("interim_societe_text", "Intérim Plus\n3 rue du Port\n01 02 03 04 05");
    }
    // The trailing newline leaves an empty third line. The entry stays complete because the name
    // and address lines both hold text.
    if (type == QLatin1String("GROUPEMENT D'EMPLOYEUR"))
        p.insert("ge_societe_text", "GE Sud\n5 avenue des Vignes\n");
    // Interns and volunteers get the same four fields, because the rules ask both types for the
    // same mentions.
    if (type == QLatin1String("STAGIAIRE") || type == QLatin1String("VOLONTAIRE SERVICE CIVIQUE")) {
        p.insert("stage_date_debut", "01/02/2020");
        p.insert("date_fin_prevue", "30/06/2020");
        p.insert("stage_nom_tuteur", "MARTIN Paul");
        p.insert("lieu", "Cuisine");
    }
    // `changes` goes in last, so its values replace the defaults. An empty value is inserted
    // rather than removed, so the key is present but blank.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

// A non-European nationality together with a permit's type, number and end date. Merged into an
// entry, it makes a foreign worker complete.
FieldMap permit()
{
    return {{"nationalite", "Marocaine"},
            {"etr_type_doc", "Carte de séjour"},
            {"etr_num_doc", "TS-42"},
            {"etr_date_fin", "01/01/2030"}};
}

// `a` is taken by value and `b` is copied over it, so `b` wins on shared keys. For example,
// `merged(permit(), {{"etr_date_fin", ""}})` keeps the type and number but blanks the end date.
FieldMap merged(FieldMap a, const FieldMap& b)
{
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        a.insert(it.key(), it.value());
    return a;
}

// One row shared by `missing` and `registerListAgreesWithRules`. `missing` is the exact, ordered
// list of labels the rules must return; empty means complete.
struct Case
{
    const char* name;
    FieldMap personne;
    QStringList missing;
};

// Builds the table of cases: first every contract type complete, then one change at a time with
// what it leaves missing.
QList<Case> cases()
{
    // Listed in the order `LegalMentions::missing` returns them. `QCOMPARE` on `QStringList`
    // checks order as well as content.
    const QStringList employeeMentions{"Nom",  "Prénom", "Nationalité",   "Date de naissance",
                                       "Sexe", "Emploi", "Qualification", "Date d'entrée"};
    // D1221-23 8°: the permit's type and number; its end of validity is the alerts' business.
    const QStringList permitMentions{"Type du titre de travail", "N° d'ordre du titre de travail"};
    // Blanks every shared and intern mention but keeps `type_contrat`. Applied to an apprentice it
    // yields the eight employee mentions; applied to an intern, only Nom, Prénom and the four
    // intern mentions.
    const FieldMap nothing{{"nom", ""},
                           {"prenom", ""},
                           {"nationalite", ""},
                           {"date_naissance", ""},
                           {"sexe", ""},
                           {"poste", ""},
                           {"qualification", ""},
                           {"date_entree", ""},
                           {"date_sortie", ""},
                           {"stage_nom_tuteur", ""},
                           {"lieu", ""},
                           {"stage_date_debut", ""},
                           {"date_fin_prevue", ""}};
    // The order of rows matters in the register check, where validation alternates from one case
    // to the next.
    QList<Case> all;
    // Every contract type, complete.
    for (const char* type : {"APPRENTI", "CONTRAT PRO.", "CONTRAT D'ADAPTATION", "CONTRAT D'INSERTION", "C.D.D",
                             "C.D.I", "CONTRAT SAISONNIER", "TEMPORAIRE (EXTRA / VACATAIRE)", "GROUPEMENT D'EMPLOYEUR",
                             "STAGIAIRE", "VOLONTAIRE SERVICE CIVIQUE"})
        all.append({type, entry(QLatin1String(type)), {}});
    // Blank-only values (a space, a tab) count as missing. Agency and group texts are split on
    // line ends, with "\r\n" accepted. An agency id with no text asks for both name and address,
    // while no agency at all asks for nothing. With no nationality, no permit is asked.
    all += {
        {"apprenti with nothing but its type", entry("APPRENTI", nothing), employeeMentions},
        {"no contract type", entry("", {}), {"Nature du contrat"}},
        {"qualification is not the contract type", entry("C.D.I", {{"qualification", " "}}), {"Qualification"}},
        {"blank name", entry("C.D.I", {{"nom", "  \t"}}), {"Nom"}},
        {"no birth date, no sex",
         entry("C.D.D", {{"date_naissance", ""}, {"sexe", ""}}),
         {"Date de naissance", "Sexe"}},
        {"foreign worker with permit", entry("C.D.I", permit()), {}},
        {"foreign worker without permit", entry("C.D.D", {{"nationalite", "Marocaine"}}), permitMentions},
        {"british seasonal worker without permit", entry("CONTRAT SAISONNIER", {{"nationalite", "Britannique"}}),
         permitMentions},
        {"permit's end of validity is no legal mention", entry("C.D.I", merged(permit(), {{"etr_date_fin", ""}})), {}},
        {"european needs no permit", entry("C.D.I", {{"nationalite", "Italienne"}}), {}},
        {"no nationality: no permit asked", entry("C.D.I", {{"nationalite", ""}}), {"Nationalité"}},
        {"extra hired directly has no agency",
         entry("TEMPORAIRE (EXTRA / VACATAIRE)", {{"interim_societe_id", ""}, {"interim_societe_text", ""}}),
         {}},
        {"agency chosen without its details",
         entry("TEMPORAIRE (EXTRA / VACATAIRE)", {{"interim_societe_text", ""}}),
         {"Nom de l'entreprise de travail temporaire", "Adresse de l'entreprise de travail temporaire"}},
        {"agency without address",
         entry("TEMPORAIRE (EXTRA / VACATAIRE)", {{"interim_societe_text", "Intérim Plus\n\n01 02"}}),
         {"Adresse de l'entreprise de travail temporaire"}},
        {"agency on one line",
         entry("TEMPORAIRE (EXTRA / VACATAIRE)", {{"interim_societe_text", "Intérim Plus"}}),
         {"Adresse de l'entreprise de travail temporaire"}},
        {"agency address blank",
         entry("TEMPORAIRE (EXTRA / VACATAIRE)", {{"interim_societe_text", "Intérim Plus\n \t\n01"}}),
         {"Adresse de l'entreprise de travail temporaire"}},
        {"agency details ending after the name",
         entry("TEMPORAIRE (EXTRA / VACATAIRE)", {{"interim_societe_text", "Intérim Plus\n"}}),
         {"Adresse de l'entreprise de travail temporaire"}},
        {"agency details with Windows line ends",
         entry("TEMPORAIRE (EXTRA / VACATAIRE)", {{"interim_societe_text", "Intérim Plus\r\n3 rue\r\n01"}}),
         {}},
        {"group name blank",
         entry("GROUPEMENT D'EMPLOYEUR", {{"ge_societe_text", " \n5 avenue\n01"}}),
         {"Dénomination du groupement d'employeurs"}},
        {"agency address on two lines",
         entry("TEMPORAIRE (EXTRA / VACATAIRE)", {{"interim_societe_text", "Intérim Plus\nBât. A\n3 rue\n"}}),
         {}},
        {"group without name",
         entry("GROUPEMENT D'EMPLOYEUR", {{"ge_societe_text", "\n5 avenue des Vignes\n01"}}),
         {"Dénomination du groupement d'employeurs"}},
        {"group without details",
         entry("GROUPEMENT D'EMPLOYEUR", {{"ge_societe_text", ""}}),
         {"Dénomination du groupement d'employeurs", "Adresse du groupement d'employeurs"}},
        {"intern needs no employee mention",
         entry("STAGIAIRE", {{"nationalite", "Marocaine"}, {"date_naissance", ""}, {"sexe", ""}, {"poste", ""}}),
         {}},
        {"intern without planned end, tutor, place",
         entry("STAGIAIRE", {{"date_fin_prevue", ""}, {"stage_nom_tuteur", ""}, {"lieu", " "}}),
         {"Date de fin prévue du stage", "Nom du tuteur", "Lieu de présence"}},
        {"intern's school is no legal mention", entry("STAGIAIRE", {{"stage_ecole_text", ""}}), {}},
        {"intern with nothing",
         entry("STAGIAIRE", nothing),
         {"Nom", "Prénom", "Date de début du stage", "Date de fin prévue du stage", "Nom du tuteur",
          "Lieu de présence"}},
        {"volunteer needs the interns' mentions, not the employees'",
         entry("VOLONTAIRE SERVICE CIVIQUE", {{"qualification", ""}, {"stage_date_debut", ""}}),
         {"Date de début du stage"}},
    };
    // Callers take the list fresh each time, so a case changed here reaches both data functions.
    return all;
}

} // namespace

// Each `_data` slot fills a table that the slot of the same name reads with `QFETCH`, once per
// row.
class TestLegalMentions : public QObject
{
    Q_OBJECT

private slots:
    void missing_data();
    void missing();
    void requiredToValidate_data();
    void requiredToValidate();
    void everyRuleHasItsArticle();
    void registerListAgreesWithRules_data();
    void registerListAgreesWithRules();
    void referencesAndCaption();
};

void TestLegalMentions::missing_data()
{
    // Column names must match the `QFETCH` names in `missing()`.
    QTest::addColumn<FieldMap>("personne");
    QTest::addColumn<QStringList>("expected");
    // Each case becomes one row named by the case, so a failure names the case.
    for (const Case& c : cases())
        QTest::newRow(c.name) << c.personne << c.missing;
}

void TestLegalMentions::missing()
{
    QFETCH(FieldMap, personne);
    QFETCH(QStringList, expected);
    // Compares the full ordered list, so a correct label in the wrong place fails too.
    QCOMPARE(LegalMentions::missing(personne, europe), expected);
}

void TestLegalMentions::requiredToValidate_data()
{
    // Only what blocks validation is checked here: the sex and the contract type. When both are
    // absent, "Sexe" comes before "Nature du contrat".
    QTest::addColumn<FieldMap>("personne");
    QTest::addColumn<QStringList>("expected");
    const QStringList none;
    QTest::newRow("complete employee") << entry("C.D.I") << none;
    // Both an empty value and a blank value (row below) are refused.
    QTest::newRow("employee without sex") << entry("C.D.D", {{"sexe", ""}}) << QStringList{"Sexe"};
    QTest::newRow("blank sex") << entry("C.D.I", {{"sexe", " \t"}}) << QStringList{"Sexe"};
    QTest::newRow("no type, no sex") << entry("", {{"sexe", ""}}) << QStringList{"Sexe", "Nature du contrat"};
    QTest::newRow("no type") << entry("") << QStringList{"Nature du contrat"};
    // The law asks no sex of interns and volunteers (D1221-23-1).
    QTest::newRow("intern without sex") << entry("STAGIAIRE", {{"sexe", ""}}) << none;
    QTest::newRow("volunteer without sex") << entry("VOLONTAIRE SERVICE CIVIQUE", {{"sexe", ""}}) << none;
    // Other missing mentions are asked about, never refused here.
    QTest::newRow("other mentions missing")
        << entry("C.D.I", {{"date_naissance", ""}, {"qualification", ""}, {"poste", ""}}) << none;
}

void TestLegalMentions::requiredToValidate()
{
    QFETCH(FieldMap, personne);
    QFETCH(QStringList, expected);
    // The expected list is compared in order, as in `missing()`.
    QCOMPARE(LegalMentions::requiredToValidate(personne), expected);
}

void TestLegalMentions::everyRuleHasItsArticle()
{
    // Collects each rule's label to check both the count and uniqueness.
    QStringList labels;
    for (const LegalMentions::Rule& rule : LegalMentions::rules()) {
        // Each rule must name its article and what it concerns; a failure prints the rule's label.
        QVERIFY2(!rule.article.isEmpty() && !rule.concerns.isEmpty(), qPrintable(rule.label));
        // The column a rule reads must be a real field of a person entry, or the rule could never
        // see a value.
        QVERIFY2(PersonEntries::personneFields().contains(rule.column), qPrintable(rule.column));
        labels << rule.label;
    }
    // The same count of 19 before and after `removeDuplicates` means the labels are unique. Adding
    // or removing a rule means updating both numbers.
    QCOMPARE(labels.size(), 19);
    labels.removeDuplicates();
    QCOMPARE(labels.size(), 19);
}

void TestLegalMentions::registerListAgreesWithRules_data()
{
    // Adds one row per storage engine, read below as the `engine` column.
    TestSupport::addEngineRows();
}

// Each case stored in a register, as a draft and validated: the company's list
// holds exactly the incomplete ones, with what the rules say they lack; in a
// data file and on a server alike.
void TestLegalMentions::registerListAgreesWithRules()
{
    QFETCH(QString, engine);
    // `registers` owns the new register for this test and is set to the row's engine before
    // opening.
    TestSupport::TestRegisters registers;
    registers.setEngine(engine);
    QVERIFY(registers.openNew());
    RegisterStore* db = RegisterStore::getInstance();
    // Registers the `europe` labels as European, so the list read back from the store judges
    // permits by the same set as `missing()`. The first argument passes the current nationalities
    // back unchanged.
    FieldMapList european;
    for (const QString& label : europe)
        european.append({{"label", label}, {"is_eu", "1"}});
    db->references().setNationalites(db->references().nationalites(), european);
    // Two companies: the company under test, and another one holding an incomplete entry that must
    // not show in the first one's list.
    const int societe = db->references().insertSociete({{"nom", "Atelier"}, {"adresse", ""}, {"telephone", ""}});
    const int other = db->references().insertSociete({{"nom", "Autre"}, {"adresse", ""}, {"telephone", ""}});
    // `insertPersonne` files an entry under the session's company, so the company is set before
    // each insertion.
    db->session().setCompanyId(other);
    // Missing its sex; if `forSociete` ignored the company, this id would appear in `got` and the
    // comparison would fail.
    QVERIFY(db->persons().insertPersonne(entry("C.D.I", {{"sexe", ""}})) > 0); // another company's gap

    db->session().setCompanyId(societe);
    // Maps entry id to the labels the rules say it lacks. Only incomplete cases go in, so complete
    // entries must be absent from the found list.
    QMap<int, QStringList> expected; // by id
    bool validate = false;
    for (const Case& c : cases()) {
        const int id = db->persons().insertPersonne(c.personne);
        QVERIFY(id > 0);
        // Assigns and tests at once: the first case is validated, the second stays a draft, and so
        // on. Both states are stored across the cases.
        if ((validate = !validate))
            QVERIFY(db->persons().validatePersonne(id));
        if (!c.missing.isEmpty())
            expected.insert(id, c.missing);
    }

    bool ok = false;
    // Success is reported through `ok`; a failed read gives `false` here.
    const QList<IncompleteEntries::Entry> found = IncompleteEntries::forSociete(db, societe, &ok);
    QVERIFY(ok);
    QMap<int, QStringList> got;
    // Validated entries must come first. Once a draft is seen, every later entry must be a draft.
    // For example, validated, draft, validated fails at the third entry, because `draft` is false
    // while `seenDraft` is true.
    bool draftsLast = true;
    bool seenDraft = false;
    for (const IncompleteEntries::Entry& e : found) {
        got.insert(e.personne.value("id").toInt(), e.missing);
        const bool draft = e.personne.value("brouillon") == QLatin1String("1");
        draftsLast = draftsLast && (draft || !seenDraft);
        seenDraft = seenDraft || draft;
    }
    // `QMap` equality compares ids and each ordered list, so both extra and missing entries fail.
    QCOMPARE(got, expected);
    QVERIFY(draftsLast);
    // Drafts were stored, so at least one must be listed; otherwise the ordering check would pass
    // with nothing to order.
    QVERIFY(seenDraft);
}

void TestLegalMentions::referencesAndCaption()
{
    // A draft is named by its id, a validated entry by its register number.
    QCOMPARE(IncompleteEntries::reference({{"id", "7"}, {"brouillon", "1"}, {"num_ordre", "0"}}),
             QStringLiteral("Brouillon 7"));
    QCOMPARE(IncompleteEntries::reference({{"id", "7"}, {"brouillon", "0"}, {"num_ordre", "12"}}),
             QStringLiteral("N° 12"));
    QCOMPARE(IncompleteEntries::name({{"nom", "DUPONT"}, {"prenom", "jean"}}), QStringLiteral("DUPONT jean"));
    // With an empty surname, only the first name is shown, with no leading space.
    QCOMPARE(IncompleteEntries::name({{"nom", ""}, {"prenom", "jean"}}), QStringLiteral("jean"));
    // The button's caption carries the count in brackets.
    QCOMPARE(IncompleteEntries::buttonCaption(3), QStringLiteral("Mentions manquantes (3)"));
}

// No widget is made, so the application runs without a GUI.
QTEST_GUILESS_MAIN(TestLegalMentions)
#include "tst_legalmentions.moc"
