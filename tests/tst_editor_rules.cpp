// Rules of the person editor that need no widget: sections by contract type
// and nationality, the field map built from the form, the date checks, the
// NIR key, the person search and the attachment file names.

#include "adddialogsections.h"
#include "attachmentfolder.h"
#include "nirkey.h"
#include "personform.h"
#include "personsearch.h"
#include "personstatements.h"

#include <QtTest>

#include <functional>

// Registering these types lets QTest data tables carry them and QFETCH read them back.
Q_DECLARE_METATYPE(AddDialogSections)
Q_DECLARE_METATYPE(NirKey)
using FormChange = std::function<void(PersonForm&)>;
// Lets a data row carry a lambda that changes the complete form before the check runs.
Q_DECLARE_METATYPE(FormChange)

namespace {

// Sets the five flags in the order given; any other field of AddDialogSections keeps its default,
// which is what sectionsByType compares with ==.
AddDialogSections sections(bool autorisation, bool stage, bool stage2, bool groupement, bool interim)
{
    AddDialogSections s;
    s.autorisation = autorisation;
    s.stage = stage;
    s.stage2 = stage2;
    s.groupement = groupement;
    s.interim = interim;
    return s;
}

// A complete form of a C.D.D with every optional box filled.
PersonForm fullForm()
{
    // Every box is filled, so each test changes only the field it checks and the form is otherwise
    // accepted by saveRefusal; start and DPAE are 10/05/2018, dismissal 01/06/2018, planned end
    // 30/09/2018, and the permit runs from 01/01/2017 to 01/01/2019.
    PersonForm f;
    f.typeContrat = QStringLiteral("C.D.D");
    f.poste = QStringLiteral("serveur");
    f.service = QStringLiteral("cuisine");
    f.tempsPartiel = true;
    f.dateDebut = QDate(2018, 5, 10);
    f.dateFin = QDate(2018, 9, 30);
    f.nom = QStringLiteral("DUPONT");
    f.prenom = QStringLiteral("jean");
    f.nomNaissance = QStringLiteral("DUPONT");
    f.dateNaissance = QDate(1970, 1, 1);
    f.sexe = QStringLiteral("Homme");
    f.nationalite = QStringLiteral("Marocaine");
    f.numeroSS = QStringLiteral("185057800608491");
    f.autorisationChecked = true;
    f.dateEmbauche = QDate(2018, 5, 10);
    f.dateLicenciement = QDate(2018, 6, 1);
    f.foreignWorkerShown = true;
    f.etrTypeDoc = QStringLiteral("Carte de séjour");
    f.etrNumDoc = QStringLiteral("AB12");
    f.etrDateDebut = QDate(2017, 1, 1);
    f.etrDateFin = QDate(2019, 1, 1);
    // The shown sections follow the contract type, and any test that changes typeContrat
    // recomputes them in the same way.
    f.sections = sectionsForType(f.typeContrat);
    // Reference choices are pairs of an id and a text; the test expects the id "3" under
    // ge_societe_id.
    f.groupement = {QStringLiteral("3"), QStringLiteral("GE\nrue\n01")};
    // The text "Non défini" is expected to be sent as an empty string.
    f.interim = {QStringLiteral("4"), QStringLiteral("Non défini")};
    // The internship school, with id 5, and the apprentice school, with id 6, sit in two separate
    // fields.
    f.ecole = {QStringLiteral("5"), QStringLiteral("Lycée")};
    f.ecole2 = {QStringLiteral("6"), QStringLiteral("CFA")};
    f.dateConvention = QDate(2018, 4, 1);
    f.numeroConvention = QStringLiteral("C-1");
    f.nomTuteur = QStringLiteral("MARTIN");
    f.fonctionTuteur = QStringLiteral("chef");
    f.mission = QStringLiteral("accueil");
    f.remuneration = true;
    f.nomTuteur2 = QStringLiteral("DURAND");
    f.fonctionTuteur2 = QStringLiteral("second");
    f.lieu = QStringLiteral("Paris");
    f.commentaire = QStringLiteral("ligne 1\nligne 2");
    return f;
}

// Keys that mapKeys expects for every contract type; "cadre" and "qualification" are among them
// although fullForm sets neither.
const QStringList alwaysSent{"type_contrat", "poste",  "service",       "temps_partiel",  "cadre", "date_entree",
                             "nom",          "prenom", "nom_naissance", "date_naissance", "sexe",  "nationalite",
                             "numero_ss",    "lieu",   "commentaire",   "qualification"};

} // namespace

class TestEditorRules : public QObject
{
    Q_OBJECT

private slots:
    void sectionsByType_data();
    void sectionsByType();
    void foreignWorkerBox();

    void mapKeys_data();
    void mapKeys();
    void mapValues();

    void dateChecks_data();
    void dateChecks();
    void saveRefusal_data();
    void saveRefusal();

    void nirKey_data();
    void nirKey();

    void searchQuery_data();
    void searchQuery();
    void searchRow();

    void attachmentNames_data();
    void attachmentNames();
};

// Several contract types share one section set; both the empty type and the lower-case "stagiaire"
// fall back to the plain set, with only the autorisation section shown.
void TestEditorRules::sectionsByType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<AddDialogSections>("shown");
    const AddDialogSections apprentice = sections(true, false, true, false, false);
    const AddDialogSections plain = sections(true, false, false, false, false);
    QTest::newRow("apprenti") << "APPRENTI" << apprentice;
    QTest::newRow("contrat pro") << "CONTRAT PRO." << apprentice;
    QTest::newRow("adaptation") << "CONTRAT D'ADAPTATION" << apprentice;
    QTest::newRow("stagiaire") << "STAGIAIRE" << sections(false, true, false, false, false);
    QTest::newRow("service civique") << "VOLONTAIRE SERVICE CIVIQUE" << sections(false, true, false, false, false);
    QTest::newRow("groupement") << "GROUPEMENT D'EMPLOYEUR" << sections(false, false, false, true, false);
    QTest::newRow("temporaire") << "TEMPORAIRE (EXTRA / VACATAIRE)" << sections(false, false, false, false, true);
    QTest::newRow("insertion") << "CONTRAT D'INSERTION" << plain;
    QTest::newRow("cdd") << "C.D.D" << plain;
    QTest::newRow("cdi") << "C.D.I" << plain;
    QTest::newRow("saisonnier") << "CONTRAT SAISONNIER" << plain;
    QTest::newRow("empty") << "" << plain;
    QTest::newRow("case matters") << "stagiaire" << plain;
}

void TestEditorRules::sectionsByType()
{
    QFETCH(QString, type);
    QFETCH(AddDialogSections, shown);
    // Compared with == because the whole section set must match, not a single flag.
    QVERIFY(sectionsForType(type) == shown);
}

void TestEditorRules::foreignWorkerBox()
{
    // Only the "label" entries decide the result; the "is_eu" value is never varied.
    const FieldMapList ue{{{"label", "Française"}, {"is_eu", "1"}}, {{"label", "Belge"}, {"is_eu", "1"}}};
    QVERIFY(!foreignWorkerBoxShown(QStringLiteral("Française"), ue));
    QVERIFY(!foreignWorkerBoxShown(QStringLiteral("Belge"), ue));
    QVERIFY(foreignWorkerBoxShown(QStringLiteral("Marocaine"), ue));
    // The match is exact: a label that differs only in case counts as foreign.
    QVERIFY(foreignWorkerBoxShown(QStringLiteral("française"), ue)); // exact label only
    // An empty EU list shows the box for any nationality.
    QVERIFY(foreignWorkerBoxShown(QStringLiteral("Française"), {}));
}

void TestEditorRules::mapKeys_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<bool>("autorisation");
    QTest::addColumn<bool>("licenciement");
    QTest::addColumn<bool>("sortie");
    QTest::addColumn<QStringList>("extra");

    // Groups of keys added to alwaysSent by each row.
    const QStringList etr{"etr_type_doc", "etr_num_doc", "etr_date_debut", "etr_date_fin"};
    const QStringList stage{"stage_ecole_id",   "stage_ecole_text",      "stage_date_conv", "stage_num_conv",
                            "stage_nom_tuteur", "stage_fonction_tuteur", "stage_mission",   "stage_remuneration",
                            "stage_date_debut", "date_fin_prevue"};
    const QStringList stage2{"stage_ecole_id", "stage_ecole_text", "stage_nom_tuteur", "stage_fonction_tuteur"};
    const QStringList aut{"autorisation_debut"};
    const QStringList autFin{"autorisation_debut", "autorisation_fin"};

    // With the permit box shown and the DPAE box checked, a C.D.D adds the four permit keys and
    // autorisation_debut.
    QTest::newRow("cdd, permit, dpae") << "C.D.D" << true << true << false << false << etr + aut;
    // autorisation_fin needs both the DPAE box and the dismissal box; date_sortie needs the exit
    // box.
    QTest::newRow("cdd, exit, dismissal")
        << "C.D.D" << false << true << true << true << autFin + QStringList{"date_sortie"};
    // With the DPAE box unchecked, dismissal adds no key at all.
    QTest::newRow("dismissal without dpae box") << "C.D.I" << false << false << true << false << QStringList();
    QTest::newRow("ue: no etr key") << "C.D.I" << false << true << false << false << aut;
    // A temporary contract still sends the DPAE start, together with the interim company keys.
    QTest::newRow("temporaire still sends dpae") << "TEMPORAIRE (EXTRA / VACATAIRE)" << false << true << false << false
                                                 << aut + QStringList{"interim_societe_id", "interim_societe_text"};
    QTest::newRow("groupement") << "GROUPEMENT D'EMPLOYEUR" << false << false << false << false
                                << QStringList{"ge_societe_id", "ge_societe_text"};
    // Interns send the school, agreement, tutor, mission and planned-end keys but no DPAE key,
    // even though fullForm filled one.
    QTest::newRow("stagiaire") << "STAGIAIRE" << false << false << false << false << stage;
    QTest::newRow("service civique") << "VOLONTAIRE SERVICE CIVIQUE" << false << false << false << false << stage;
    // The apprentice box sends only the school and tutor keys.
    QTest::newRow("apprenti") << "APPRENTI" << false << true << false << false << aut + stage2;
}

void TestEditorRules::mapKeys()
{
    QFETCH(QString, type);
    QFETCH(bool, foreign);
    QFETCH(bool, autorisation);
    QFETCH(bool, licenciement);
    QFETCH(bool, sortie);
    QFETCH(QStringList, extra);

    PersonForm form = fullForm();
    form.typeContrat = type;
    form.sections = sectionsForType(type);
    form.foreignWorkerShown = foreign;
    form.autorisationChecked = autorisation;
    form.licenciementChecked = licenciement;
    form.dateSortieChecked = sortie;

    // The list comparison is sensitive to order, so the expected keys are deduplicated and sorted;
    // the test relies on keys() giving sorted keys without repeats.
    QStringList expected = alwaysSent + extra;
    expected.removeDuplicates();
    expected.sort();
    QStringList keys = personMapFromForm(form).keys();
    QCOMPARE(keys, expected);
}

void TestEditorRules::mapValues()
{
    PersonForm form = fullForm();
    form.dateSortieChecked = true;
    form.licenciementChecked = true;
    FieldMap map = personMapFromForm(form);
    // Service is sent in upper case, "cuisine" becoming "CUISINE"; booleans are sent as "1" or
    // "0", and dates as dd/MM/yyyy.
    QCOMPARE(map.value("service"), QStringLiteral("CUISINE"));
    QCOMPARE(map.value("temps_partiel"), QStringLiteral("1"));
    QCOMPARE(map.value("cadre"), QStringLiteral("0"));
    QCOMPARE(map.value("date_entree"), QStringLiteral("10/05/2018"));
    // date_sortie takes dateFin (30/09/2018), and autorisation_fin takes the dismissal date
    // (01/06/2018).
    QCOMPARE(map.value("date_sortie"), QStringLiteral("30/09/2018"));
    QCOMPARE(map.value("autorisation_fin"), QStringLiteral("01/06/2018"));
    QCOMPARE(map.value("etr_date_fin"), QStringLiteral("01/01/2019"));
    // The social security number and the multi-line comment are sent unchanged.
    QCOMPARE(map.value("numero_ss"), QStringLiteral("185057800608491"));
    QCOMPARE(map.value("commentaire"), QStringLiteral("ligne 1\nligne 2"));

    // Reference choices: the id as text, "Non défini" sent as empty.
    form.typeContrat = QStringLiteral("TEMPORAIRE (EXTRA / VACATAIRE)");
    form.sections = sectionsForType(form.typeContrat);
    map = personMapFromForm(form);
    QCOMPARE(map.value("interim_societe_id"), QStringLiteral("4"));
    // The key is present even though its value is empty, so the stored text is cleared rather than
    // left as it was.
    QVERIFY(map.contains("interim_societe_text"));
    QCOMPARE(map.value("interim_societe_text"), QString());

    // The internship box and the apprentice box feed the same keys.
    form.typeContrat = QStringLiteral("STAGIAIRE");
    form.sections = sectionsForType(form.typeContrat);
    map = personMapFromForm(form);
    // A STAGIAIRE reads the internship school (id 5) and the tutor MARTIN.
    QCOMPARE(map.value("stage_ecole_id"), QStringLiteral("5"));
    QCOMPARE(map.value("stage_nom_tuteur"), QStringLiteral("MARTIN"));
    QCOMPARE(map.value("stage_date_conv"), QStringLiteral("01/04/2018"));
    QCOMPARE(map.value("stage_remuneration"), QStringLiteral("1"));
    form.typeContrat = QStringLiteral("CONTRAT PRO.");
    form.sections = sectionsForType(form.typeContrat);
    map = personMapFromForm(form);
    // A CONTRAT PRO. reads the second school (6, "CFA") and the second tutor, DURAND, under the
    // same keys.
    QCOMPARE(map.value("stage_ecole_id"), QStringLiteral("6"));
    QCOMPARE(map.value("stage_ecole_text"), QStringLiteral("CFA"));
    QCOMPARE(map.value("stage_nom_tuteur"), QStringLiteral("DURAND"));
    QCOMPARE(map.value("stage_fonction_tuteur"), QStringLiteral("second"));

    form.groupement = {};
    form.typeContrat = QStringLiteral("GROUPEMENT D'EMPLOYEUR");
    form.sections = sectionsForType(form.typeContrat);
    map = personMapFromForm(form);
    // An empty groupement choice still sends ge_societe_id, with an empty value.
    QVERIFY(map.contains("ge_societe_id"));
    QCOMPARE(map.value("ge_societe_id"), QString());
}

void TestEditorRules::dateChecks_data()
{
    QTest::addColumn<bool>("sortieChecked");
    QTest::addColumn<QDate>("fin");
    QTest::addColumn<bool>("licenciementChecked");
    QTest::addColumn<QDate>("licenciement");
    QTest::addColumn<QDate>("etrFin");
    QTest::addColumn<bool>("accepted");

    // Start 10/05/2018, DPAE 10/05/2018, permit from 01/01/2017.
    const QDate d(2018, 5, 10);
    const QDate ok(2019, 1, 1);
    // The bounds are inclusive: an exit one day before the start is refused, while an exit on the
    // start day is accepted.
    QTest::newRow("exit before start") << true << QDate(2018, 5, 9) << false << d << ok << false;
    QTest::newRow("exit equal to start") << true << d << false << d << ok << true;
    // An unchecked box is never checked, even when it holds a date out of order.
    QTest::newRow("exit before start, box unchecked") << false << QDate(2018, 5, 9) << false << d << ok << true;
    QTest::newRow("dismissal before dpae") << false << d << true << QDate(2018, 5, 9) << ok << false;
    QTest::newRow("dismissal equal to dpae") << false << d << true << d << ok << true;
    QTest::newRow("dismissal box unchecked") << false << d << false << QDate(2018, 5, 9) << ok << true;
    // The permit starts on 01/01/2017, so an end on 31/12/2016 is refused while an end on
    // 01/01/2017 is accepted.
    QTest::newRow("permit ends before it starts") << false << d << false << d << QDate(2016, 12, 31) << false;
    QTest::newRow("permit of one day") << false << d << false << d << QDate(2017, 1, 1) << true;
    // A missing date is asked for elsewhere; it is never out of order.
    QTest::newRow("exit checked without date") << true << QDate() << false << d << ok << true;
    QTest::newRow("dismissal checked without date") << false << d << true << QDate() << ok << true;
    QTest::newRow("permit without end") << false << d << false << d << QDate() << true;
}

void TestEditorRules::dateChecks()
{
    QFETCH(bool, sortieChecked);
    QFETCH(QDate, fin);
    QFETCH(bool, licenciementChecked);
    QFETCH(QDate, licenciement);
    QFETCH(QDate, etrFin);
    QFETCH(bool, accepted);

    PersonForm form = fullForm();
    form.dateSortieChecked = sortieChecked;
    form.dateFin = fin;
    form.licenciementChecked = licenciementChecked;
    form.dateLicenciement = licenciement;
    form.etrDateFin = etrFin;
    QCOMPARE(datesAreConsistent(form), accepted);

    // The checks do not depend on which boxes the contract shows.
    form.autorisationChecked = false;
    form.foreignWorkerShown = false;
    form.sections = sectionsForType(QStringLiteral("TEMPORAIRE (EXTRA / VACATAIRE)"));
    QCOMPARE(datesAreConsistent(form), accepted);
}

// Each row changes the complete form and gives the message expected from saveRefusal, or an empty
// string when the save is allowed.
void TestEditorRules::saveRefusal_data()
{
    QTest::addColumn<FormChange>("change");
    QTest::addColumn<QString>("refusal");
    const QString noBirth = QStringLiteral("Saisissez la « Date de naissance » : le registre doit l'indiquer.");
    // Builds the expected message for a date that does not parse, from the field's label.
    const auto invalid = [](const char* label) { return invalidDateMessage(QString::fromUtf8(label)); };

    QTest::newRow("complete") << FormChange([](PersonForm&) {}) << QString();
    QTest::newRow("birth date not a date")
        << FormChange([](PersonForm& f) { f.dateNaissance = TypedDate::invalid(); }) << invalid("Date de naissance");
    QTest::newRow("no birth date") << FormChange([](PersonForm& f) { f.dateNaissance = {}; }) << noBirth;
    // A locked form does not require the birth date.
    QTest::newRow("no birth date, entry locked") << FormChange([](PersonForm& f) {
        f.dateNaissance = {};
        f.locked = true;
    }) << QString();
    QTest::newRow("no start date") << FormChange([](PersonForm& f) {
        f.dateDebut = {};
    }) << QStringLiteral("Saisissez la « Date de début » : le registre doit indiquer la date d'entrée.");
    QTest::newRow("start date not a date")
        << FormChange([](PersonForm& f) { f.dateDebut = TypedDate::invalid(); }) << invalid("Date de début");
    QTest::newRow("exit not a date, box unchecked") << FormChange([](PersonForm& f) {
        f.dateSortieChecked = false;
        f.dateFin = TypedDate::invalid();
    }) << QString();
    QTest::newRow("exit checked without date") << FormChange([](PersonForm& f) {
        f.dateSortieChecked = true;
        f.dateFin = {};
    }) << QStringLiteral("Saisissez la « Date de sortie », ou décochez-la.");
    QTest::newRow("dismissal checked without date") << FormChange([](PersonForm& f) {
        f.licenciementChecked = true;
        f.dateLicenciement = {};
    }) << QStringLiteral("Saisissez la date de « Licenciement », ou décochez-la.");
    // Without its DPAE box, a checked dismissal with no date is not refused.
    QTest::newRow("dismissal without its dpae box") << FormChange([](PersonForm& f) {
        f.autorisationChecked = false;
        f.licenciementChecked = true;
        f.dateLicenciement = {};
    }) << QString();
    QTest::newRow("permit end not a date") << FormChange([](PersonForm& f) { f.etrDateFin = TypedDate::invalid(); })
                                           << invalid("Fin de validité du titre");
    // A permit end that does not parse is ignored while the permit box is hidden.
    QTest::newRow("permit end not a date, box hidden") << FormChange([](PersonForm& f) {
        f.etrDateFin = TypedDate::invalid();
        f.foreignWorkerShown = false;
    }) << QString();
    QTest::newRow("agreement date not a date, intern") << FormChange([](PersonForm& f) {
        f.typeContrat = QStringLiteral("STAGIAIRE");
        f.sections = sectionsForType(f.typeContrat);
        f.dateConvention = TypedDate::invalid();
    }) << invalid("Date de convention");
    // A DPAE date that does not parse is reported before the empty birth date.
    QTest::newRow("a wrong date before a missing one") << FormChange([](PersonForm& f) {
        f.dateNaissance = {};
        f.dateEmbauche = TypedDate::invalid();
    }) << invalid("DPAE");
    // Dates that parse but come out of order get the general "Vérifiez les dates." message.
    QTest::newRow("exit before start") << FormChange([](PersonForm& f) {
        f.dateSortieChecked = true;
        f.dateFin = QDate(2018, 5, 9);
    }) << QStringLiteral("Vérifiez les dates.");
    QTest::newRow("planned end not a date, intern") << FormChange([](PersonForm& f) {
        f.typeContrat = QStringLiteral("STAGIAIRE");
        f.sections = sectionsForType(f.typeContrat);
        f.finPrevue = TypedDate::invalid();
    }) << invalid("Fin prévue du stage");
    // An internship that starts on 01/06/2018 and is planned to end on 31/05/2018 is out of order.
    QTest::newRow("internship ends before it starts") << FormChange([](PersonForm& f) {
        f.typeContrat = QStringLiteral("STAGIAIRE");
        f.sections = sectionsForType(f.typeContrat);
        f.stageDebut = QDate(2018, 6, 1);
        f.finPrevue = QDate(2018, 5, 31);
    }) << QStringLiteral("Vérifiez les dates.");
    // The planned end is neither sent nor checked outside the intern sections.
    QTest::newRow("planned end, not an intern: not sent, not checked")
        << FormChange([](PersonForm& f) { f.finPrevue = TypedDate::invalid(); }) << QString();
}

void TestEditorRules::saveRefusal()
{
    QFETCH(FormChange, change);
    QFETCH(QString, refusal);
    PersonForm form = fullForm();
    change(form);
    // The global scope operator calls the free function rather than this class's slot of the same
    // name.
    QCOMPARE(::saveRefusal(form), refusal);
}

void TestEditorRules::nirKey_data()
{
    QTest::addColumn<QString>("numero");
    QTest::addColumn<NirKey>("status");
    // The rows cover a correct key, a changed last digit, spaces inside the number, a Corsican
    // department written 2A or 2b, the 2B key given with 2A, lengths of 14 and 16, a letter
    // elsewhere, the department 2C and an empty string.
    QTest::newRow("valid") << "185057800608491" << NirKey::Valid;
    QTest::newRow("valid with spaces") << "1 85 05 78 006 084 91" << NirKey::Valid;
    QTest::newRow("wrong key") << "185057800608492" << NirKey::Invalid;
    QTest::newRow("corse 2A") << "290122A12345644" << NirKey::Valid;
    QTest::newRow("corse 2b lower case") << "290122b12345671" << NirKey::Valid;
    QTest::newRow("corse 2A with the 2B key") << "290122A12345671" << NirKey::Invalid;
    QTest::newRow("14 characters") << "18505780060849" << NirKey::NotApplicable;
    QTest::newRow("16 characters") << "1850578006084910" << NirKey::NotApplicable;
    QTest::newRow("letter elsewhere") << "18505780060A491" << NirKey::NotApplicable;
    QTest::newRow("2C is no department") << "290122C12345644" << NirKey::NotApplicable;
    QTest::newRow("empty") << "" << NirKey::NotApplicable;
}

void TestEditorRules::nirKey()
{
    QFETCH(QString, numero);
    QFETCH(NirKey, status);
    QCOMPARE(nirKeyStatus(numero), status);
    // nirKeyLabel is empty exactly for NotApplicable and has text for both Valid and Invalid.
    QCOMPARE(nirKeyLabel(status).isEmpty(), status == NirKey::NotApplicable);
}

void TestEditorRules::searchQuery_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<FieldMap>("account");
    QTest::addColumn<QList<int>>("deactivated");
    // values holds the bound parameters, in order; an empty list means that no query is built.
    QTest::addColumn<QVariantList>("values"); // empty: nothing to read

    const FieldMap admin{{"administrator", "1"}, {"societe_acces", ""}};
    const FieldMap limited{{"administrator", "0"}, {"societe_acces", "2|5"}};
    const FieldMap none{{"administrator", "0"}, {"societe_acces", ""}};
    const QString p = QStringLiteral("DUP%");
    // The name becomes the prefix pattern "DUP%", bound four times.
    QTest::newRow("administrator") << "DUP" << admin << QList<int>() << QVariantList{p, p, p, p};
    // The ids of deactivated companies are bound before the name patterns.
    QTest::newRow("deactivated excluded") << "DUP" << admin << QList<int>{7} << QVariantList{7, p, p, p, p};
    // "2|5" grants companies 2 and 5, bound after the deactivated id and before the four patterns.
    QTest::newRow("limited account") << "DUP" << limited << QList<int>{7} << QVariantList{7, 2, 5, p, p, p, p};
    // An account with no company access and no administrator flag gets no query, as does an empty
    // name.
    QTest::newRow("no company") << "DUP" << none << QList<int>() << QVariantList();
    QTest::newRow("empty name") << "" << admin << QList<int>() << QVariantList();
    // The apostrophe stays inside the bound value.
    QTest::newRow("quote bound") << "D'AR" << admin << QList<int>() << QVariantList{"D'AR%", "D'AR%", "D'AR%", "D'AR%"};
}

void TestEditorRules::searchQuery()
{
    QFETCH(QString, name);
    QFETCH(FieldMap, account);
    QFETCH(QList<int>, deactivated);
    QFETCH(QVariantList, values);

    const PersonStatement query = PersonStatements::search(name, societeAccess(account), deactivated);
    QCOMPARE(query.values, values);
    // The SQL is empty exactly when nothing is bound, and the count of ? placeholders equals the
    // number of bound values.
    QCOMPARE(query.sql.isEmpty(), values.isEmpty());
    // The searched name must never appear in the SQL text itself.
    QVERIFY(!query.sql.contains(name.isEmpty() ? QStringLiteral("\x01") : name));
    QCOMPARE(query.sql.count(QLatin1Char('?')), values.size());
}

void TestEditorRules::searchRow()
{
    // Values with " << " keep a former value after the current one.
    FieldMap p{{"nom_societe", "Resto"},
               {"nom", "DUPRÉ << DUPONT"},
               {"sexe", "Femme"},
               {"date_naissance", "1980-02-03"},
               {"date_entree", "2018-05-10 << 2017-01-02"},
               {"temps_partiel", "1"},
               {"etr_date_fin", "fin 2019"},
               {"stage_ecole_text", "Lycée"},
               {"ge_societe_text", "GE"},
               {"stage_remuneration", "1"}};
    QStringList texts = searchRowTexts(p);
    // Returns 23 texts per row, whatever fields the map holds.
    QCOMPARE(texts.size(), 23);
    // Without an exit date, column 0 reads "Présent".
    QCOMPARE(texts.at(0), QStringLiteral("Présent"));
    QCOMPARE(texts.at(1), QStringLiteral("Resto"));
    // The name is shown whole, former value included.
    QCOMPARE(texts.at(2), QStringLiteral("DUPRÉ << DUPONT"));
    QCOMPARE(texts.at(5), QStringLiteral("F"));
    QCOMPARE(texts.at(6), QStringLiteral("03/02/1980"));
    QCOMPARE(texts.at(9), QStringLiteral("Oui"));
    // Only the current part of the entry date is shown, converted from 2018-05-10 to 10/05/2018.
    QCOMPARE(texts.at(10), QStringLiteral("10/05/2018"));
    QCOMPARE(texts.at(11), QString());
    // A permit end that is not a date is shown as it stands.
    QCOMPARE(texts.at(17), QStringLiteral("fin 2019"));
    QCOMPARE(texts.at(18), QStringLiteral("Lycée"));
    // Column 19 shows the pay flag as its raw value "1".
    QCOMPARE(texts.at(19), QStringLiteral("1"));

    // An exit date that was removed since: present.
    p.insert("date_sortie", " << 2019-01-31");
    QCOMPARE(searchRowTexts(p).at(0), QStringLiteral("Présent"));
    QCOMPARE(searchRowTexts(p).at(11), QString());

    p.insert("date_sortie", "2019-01-31");
    p.insert("interim_societe_text", "Interim");
    p.insert("temps_partiel", "0");
    texts = searchRowTexts(p);
    // With a current exit date, column 0 reads "Ancien" and the date is shown as 31/01/2019.
    QCOMPARE(texts.at(0), QStringLiteral("Ancien"));
    QCOMPARE(texts.at(11), QStringLiteral("31/01/2019"));
    // Once an interim text is set, column 18 shows it instead of the school.
    QCOMPARE(texts.at(18), QStringLiteral("Interim"));
    QCOMPARE(texts.at(9), QStringLiteral("Non"));
}

// Only a single plain name passes: any name with a separator, an absolute path, "." or "..", an
// empty string, a line feed or another control character is not confined.
void TestEditorRules::attachmentNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("confined");
    QTest::addColumn<QString>("base");
    QTest::newRow("pdf") << "Contrat CDD.pdf" << true << "Contrat CDD";
    // The base name stops at the first dot: "scan.2018.pdf" gives "scan", and "../x" gives "".
    QTest::newRow("two dots") << "scan.2018.pdf" << true << "scan";
    QTest::newRow("no extension") << "permis" << true << "permis";
    QTest::newRow("parent") << "../x" << false << "";
    QTest::newRow("dots alone") << ".." << false << "";
    QTest::newRow("folder") << "a/b.pdf" << false << "a/b";
    QTest::newRow("backslash") << "a\\b.pdf" << false << "a\\b";
    // With no dot, the whole string is returned, even for a name that is not confined.
    QTest::newRow("absolute") << "/etc/passwd" << false << "/etc/passwd";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("dot alone") << "." << false << "";
    QTest::newRow("line feed") << "scan\n.pdf" << false << "scan\n";
    QTest::newRow("escape") << QString("a\x1b[2J.pdf") << false << QString("a\x1b[2J");
    QTest::newRow("delete character") << QString("a\x7f.pdf") << false << QString("a\x7f");
    QTest::newRow("accents and spaces") << "Titre de séjour.jpg" << true << "Titre de séjour";
}

void TestEditorRules::attachmentNames()
{
    QFETCH(QString, fileName);
    QFETCH(bool, confined);
    QFETCH(QString, base);
    QCOMPARE(AttachmentFolder::isConfinedFileName(fileName), confined);
    QCOMPARE(AttachmentFolder::baseName(fileName), base);
}

// Runs without a GUI, because these rules create no widget.
QTEST_GUILESS_MAIN(TestEditorRules)
#include "tst_editor_rules.moc"
