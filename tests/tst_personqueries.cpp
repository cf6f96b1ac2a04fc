// The named reads of person entries: the registered list's filters, the
// printed register's entries, the first hire, the editor's search, the
// permits ending and the import's entries, on a data file and on a server.

#include "personqueries.h"
#include "registerstore.h"
#include "testsupport.h"

#include <QtTest>

#include <algorithm>

// Checks the named person reads of PersonQueries against one register that is built once for each
// engine row and then shared by every case. initTestCase_data adds the engine rows. init switches
// to the row's engine and runs buildRegister only when that engine differs from the last one
// built. buildRegister fills five companies with validated entries, drafts, a renamed entry, a
// changed contract and a deactivated company. Each data function pairs inputs with the names it
// expects; its test function sets the company ids, which are known only after the build, calls one
// PersonQueries method and compares the names in order, unless it sorts them first. Because all
// cases read the same entries, adding an entry in buildRegister can change the expected lists of
// several cases.
Q_DECLARE_METATYPE(PersonFilter)
Q_DECLARE_METATYPE(RegisterKind)

namespace {

// Every writable key present, so that an absent value is the empty text.
FieldMap person(const QString& nom, const QString& type, const FieldMap& extra = {})
{
    // Defaults go in first, then the name, contract and the two flags, then extra, so extra can
    // override temps_partiel or cadre, as Roux's "1" does.
    FieldMap map;
    for (const QString& field : PersonEntries::personneFields())
        map.insert(field, QString(""));
    map.insert(QStringLiteral("nom"), nom);
    map.insert(QStringLiteral("type_contrat"), type);
    map.insert(QStringLiteral("temps_partiel"), QStringLiteral("0"));
    map.insert(QStringLiteral("cadre"), QStringLiteral("0"));
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// The names of the entries, their former values left out.
QStringList entryNames(const FieldMapList& rows)
{
    QStringList names;
    // A row whose type is "update" carries the former values of the entry just before it; it is
    // skipped so the list holds current names only.
    for (const FieldMap& row : rows) {
        if (row.value(QStringLiteral("type")) != QLatin1String("update"))
            names << row.value(QStringLiteral("nom"));
    }
    return names;
}

// Reads column 0 of every row, which is the name because the cases ask registeredRows for the
// "nom" column alone.
QStringList names(const PersonRows& rows)
{
    QStringList names;
    for (int row = 0; row < rows.size(); ++row)
        names << rows.value(row, 0);
    return names;
}

// Starts from a default-constructed filter and lets the lambda set only the fields a data row
// cares about, so each row stays one expression.
PersonFilter filterOf(const std::function<void(PersonFilter&)>& set)
{
    PersonFilter filter;
    set(filter);
    return filter;
}

// Nine contract types; CONTRAT D'INSERTION is not among them, which is why Roux drops out when
// this list is the filter.
const QStringList everyBoxType{"C.D.D",
                               "C.D.I",
                               "APPRENTI",
                               "CONTRAT PRO.",
                               "CONTRAT D'ADAPTATION",
                               "CONTRAT SAISONNIER",
                               "TEMPORAIRE (EXTRA / VACATAIRE)",
                               "GROUPEMENT D'EMPLOYEUR",
                               "STAGIAIRE"};

} // namespace

class TestPersonQueries : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_registers;
    RegisterStore* db = RegisterStore::getInstance();
    // Stays empty until a build succeeds, so a failed build is tried again by the next case
    // instead of being taken as done.
    QString m_builtOn; // the engine the register below was built on
    // The companies of the register; a filter's company 0 stands for the workshop.
    int m_atelier = 0;
    int m_autre = 0;
    int m_cabinet = 0;
    int m_chantier = 0;
    // Deleted at the end of the build while it still holds an entry; permitsEndingBefore asks for
    // it to show that its worker is not listed.
    int m_fermee = 0;

    // The session company is set before the insert, and later checks find each entry under that
    // company. The result is the new id only when validation succeeds, otherwise 0, which every
    // caller treats as a failed build; an entry left unvalidated stays a draft.
    int validated(int societe, const FieldMap& map)
    {
        db->session().setCompanyId(societe);
        const int id = db->persons().insertPersonne(map);
        return db->persons().validatePersonne(id) ? id : 0;
    }

    // One register per engine, shared by every case.
    bool buildRegister()
    {
        // Every company and entry below goes into this new register, so the ids start afresh for
        // each engine.
        if (!m_registers.openNew())
            return false;
        m_atelier = db->references().insertSociete({{"nom", "Atelier"}});
        m_autre = db->references().insertSociete({{"nom", "Autre"}});
        m_cabinet = db->references().insertSociete({{"nom", "Cabinet"}});
        m_chantier = db->references().insertSociete({{"nom", "Chantier"}});
        m_fermee = db->references().insertSociete({{"nom", "Fermée"}});

        // The entry dates sit on the edges of March 2024 (29/02, 01/03, 31/03, 01/04), so the date
        // rows can show which bound is included.
        const QList<FieldMap> atelier{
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
        // Any failed validation stops the build; init then reports db->lastError().
        for (const FieldMap& map : atelier) {
            if (!validated(m_atelier, map))
                return false;
        }
        // A name changed on a validated entry is still found by its former value.
        const int renamed = validated(m_atelier, person("Lefebvre", "C.D.I"));
        // The renamed entry is validated as Lefebvre first, so the update leaves Lefebvre as a
        // former value. The "former name" search row and registeredRowsWithHistory rely on it.
        if (!renamed || !db->persons().updatePersonne(renamed, person("Garnier", "C.D.I")))
            return false;
        // Neither a draft nor another company's entry is listed.
        db->persons().insertPersonne(person("Dubois", "C.D.I"));
        // Durand is the only entry of Autre; the search rows use it to tell company access and
        // exclusion apart.
        if (!validated(m_autre, person("Durand", "C.D.I")))
            return false;

        // The printed registers and their first hires. A former intern stays in
        // the interns' register.
        const int former
            = validated(m_cabinet, person("Ancienne stagiaire", "STAGIAIRE", {{"date_entree", "01/09/2023"}}));
        // Validated as an intern, then moved to C.D.D. registerEntries expects it in both
        // registers with a STAGIAIRE former row, and firstHire's interns row expects it to be left
        // out.
        if (!former
            || !db->persons().updatePersonne(former,
                                             person("Ancienne stagiaire", "C.D.D", {{"date_entree", "01/09/2023"}})))
            return false;
        // "Salarié sans date" has no entry date, so it appears only in the unbounded employees row
        // and is never a first hire.
        for (const FieldMap& map :
             {person("Salarié sans date", "C.D.I"), person("Salarié", "C.D.I", {{"date_entree", "20/11/2023"}}),
              person("Stagiaire", "STAGIAIRE", {{"date_entree", "15/01/2024"}})}) {
            if (!validated(m_cabinet, map))
                return false;
        }

        // Permits of foreign workers.
        const auto worker = [](const char* nom, const char* nationalite, const char* fin, const char* sortie = "") {
            // Every worker is on a C.D.I; sortie defaults to empty, so only Parti has left.
            return person(QString::fromUtf8(nom), QStringLiteral("C.D.I"),
                          {{"nationalite", QString::fromUtf8(nationalite)},
                           {"etr_date_fin", QString::fromUtf8(fin)},
                           {"date_sortie", QString::fromUtf8(sortie)}});
        };
        // For the 01/04/2025 limit with Italienne as European, Second (05/01) and Premier (10/03)
        // remain. Parti has left, Sans fin has no end date and Européen is excluded by
        // nationality.
        for (const FieldMap& map :
             {worker("Premier", "Marocaine", "10/03/2025"), worker("Second", "Marocaine", "05/01/2025"),
              worker("Européen", "Italienne", "01/01/2025"), worker("Parti", "Marocaine", "02/01/2025", "01/12/2024"),
              worker("Sans fin", "Marocaine", "")}) {
            if (!validated(m_chantier, map))
                return false;
        }
        // The draft is filed under Chantier with a permit ending before every limit; no expected
        // list holds it, so drafts are never listed.
        db->session().setCompanyId(m_chantier);
        db->persons().insertPersonne(worker("Brouillon", "Marocaine", "04/01/2025"));
        // Fermé's permit ends on 03/01/2025, before most limits; it is left out only because its
        // company is deactivated.
        if (!validated(m_fermee, worker("Fermé", "Marocaine", "03/01/2025")))
            return false;
        // It has entries: deactivated.
        return db->references().deleteSociete(m_fermee);
    }

private slots:
    // Each row is one engine, and QtTest runs every case once per row.
    void initTestCase_data() { TestSupport::addEngineRows(); }

    void init()
    {
        // The engine is switched on every case, but the register is rebuilt only when the row
        // moves to another engine.
        m_registers.useEngineOfRow();
        QFETCH_GLOBAL(QString, engine);
        if (m_builtOn != engine) {
            // Cleared before building, so a build that fails midway leaves no engine marked as
            // built.
            m_builtOn.clear();
            QVERIFY2(buildRegister(), qPrintable(db->lastError()));
            m_builtOn = engine;
        }
    }

    void registeredRows_data()
    {
        QTest::addColumn<PersonFilter>("filter");
        QTest::addColumn<QStringList>("names");

        // The expected order is the order of validation, with Garnier last. QCOMPARE on lists
        // makes that order part of every check.
        const QStringList atelier{"Dupont", "Abdulah", "Bernard",     "Roux",  "50%Remise", "500Remise",
                                  "A_B",    "AxB",     "Back\\slash", "Petit", "Leroy",     "Garnier"};
        QTest::newRow("no condition: the company's validated entries") << PersonFilter() << atelier;
        QStringList boxed = atelier;
        // Roux's contract is not in everyBoxType, so listing those types drops Roux alone.
        boxed.removeOne("Roux");
        QTest::newRow("contract types listed")
            << filterOf([](PersonFilter& f) { f.contractTypes = everyBoxType; }) << boxed;
        // An explicitly empty contract list matches nothing, while the default filter of the first
        // row matches every entry.
        QTest::newRow("empty contract list: nothing")
            << filterOf([](PersonFilter& f) { f.contractTypes = QStringList(); }) << QStringList();
        // Only Roux and Petit have temps_partiel "1". Roux is listed because no contract list
        // restricts this row.
        QTest::newRow("part time only, any contract")
            << filterOf([](PersonFilter& f) { f.partTimeOnly = true; }) << QStringList{"Roux", "Petit"};
        // Dupont (C.D.I) and Leroy (CONTRAT SAISONNIER) are the cadres among the three listed
        // types.
        QTest::newRow("cadre among some contracts") << filterOf([](PersonFilter& f) {
            f.contractTypes = QStringList{"C.D.I", "C.D.D", "CONTRAT SAISONNIER"};
            f.cadreOnly = true;
        }) << QStringList{"Dupont", "Leroy"};
        QTest::newRow("one contract type")
            << filterOf([](PersonFilter& f) { f.contractTypes = QStringList{"CONTRAT D'ADAPTATION"}; })
            << QStringList{"Bernard"};

        // The inner lambda captures from and to by reference; that holds only because filterOf
        // calls it at once, before entered returns.
        const auto entered = [](QDate from, QDate to) {
            return filterOf([&](PersonFilter& f) {
                f.from = from;
                f.to = to;
            });
        };
        // From 01/03 to 31/03 keeps Dupont (01/03) and Abdulah (31/03) and drops Bernard (29/02)
        // and Roux (01/04), so both ends count.
        QTest::newRow("entry between, both ends included")
            << entered(QDate(2024, 3, 1), QDate(2024, 3, 31)) << QStringList{"Dupont", "Abdulah"};
        QTest::newRow("entry from, no end")
            << entered(QDate(2024, 3, 1), QDate()) << QStringList{"Dupont", "Abdulah", "Roux"};
        // With no start, an upper bound of 01/03 keeps Dupont and Bernard, while entries without a
        // date are left out.
        QTest::newRow("entry until, no start: only dated entries")
            << entered(QDate(), QDate(2024, 3, 1)) << QStringList{"Dupont", "Bernard"};
        // With neither bound, undated entries come back too, so the full workshop list is
        // expected.
        QTest::newRow("no date bound") << entered(QDate(), QDate()) << atelier;
        // The Sortie date field moves the bounds onto the exit date: Abdulah left on 30/06 (the
        // upper end, included) and Petit on 15/05.
        QTest::newRow("exit between") << filterOf([](PersonFilter& f) {
            f.dateField = PersonFilter::DateField::Sortie;
            f.from = QDate(2024, 3, 1);
            f.to = QDate(2024, 6, 30);
        }) << QStringList{"Abdulah", "Petit"};
        // Abdulah's exit on 30/06 is after the 31/05 bound, so only Petit remains, and those who
        // never left are not matched.
        QTest::newRow("exit until, no start: only those who left") << filterOf([](PersonFilter& f) {
            f.dateField = PersonFilter::DateField::Sortie;
            f.to = QDate(2024, 5, 31);
        }) << QStringList{"Petit"};

        // Present means no exit date among these entries; Abdulah and Petit are the two with one.
        QStringList present = atelier;
        present.removeOne("Abdulah");
        present.removeOne("Petit");
        QTest::newRow("present") << filterOf([](PersonFilter& f) { f.status = PersonFilter::Status::Present; })
                                 << present;
        QTest::newRow("left") << filterOf([](PersonFilter& f) { f.status = PersonFilter::Status::Left; })
                              << QStringList{"Abdulah", "Petit"};

        // nameStart matches the start of the name, first name, birth name or a former name, in any
        // case. For "du", Dupont matches by name, Bernard by birth name Duval and Roux by first
        // name Dulcie.
        const auto search = [](const char* text) {
            return filterOf([text](PersonFilter& f) { f.nameStart = QString::fromUtf8(text); });
        };
        QTest::newRow("first letters of any name, any case")
            << search("du") << QStringList{"Dupont", "Bernard", "Roux"};
        // "ulah" sits inside Abdulah, not at its start, so nothing matches.
        QTest::newRow("not inner letters") << search("ulah") << QStringList{};
        QTest::newRow("first name") << search("Kar") << QStringList{"Abdulah"};
        QTest::newRow("former name") << search("Lef") << QStringList{"Garnier"};
        // "50%" must not match 500Remise, "A_" must not match AxB and "Back\\" must not fail, so
        // these characters are matched as plain text.
        QTest::newRow("percent is literal") << search("50%") << QStringList{"50%Remise"};
        QTest::newRow("underscore is literal") << search("A_") << QStringList{"A_B"};
        QTest::newRow("backslash is literal") << search("Back\\") << QStringList{"Back\\slash"};
        // A quote in the text yields no rows, and the call must still report success through ok.
        QTest::newRow("quote") << search("O'") << QStringList{};
        // Abdulah has left, Dubois is a draft and Durand belongs to another company, so only
        // Dupont meets all four conditions.
        QTest::newRow("conditions together") << filterOf([](PersonFilter& f) {
            f.contractTypes = QStringList{"C.D.I", "C.D.D"};
            f.status = PersonFilter::Status::Present;
            f.from = QDate(2024, 1, 1);
            f.nameStart = QStringLiteral("D");
        }) << QStringList{"Dupont"};
    }

    void registeredRows()
    {
        QFETCH(PersonFilter, filter);
        QFETCH(QStringList, names);
        // QtTest builds the data rows before init runs for them, so the workshop's id is set here,
        // once the register exists.
        filter.societeId = m_atelier;
        bool ok = false;
        // ok starts false so the QVERIFY proves the call set it.
        const PersonRows rows = PersonQueries(db).registeredRows(filter, {QStringLiteral("nom")}, History::None, &ok);
        QVERIFY(ok);
        QCOMPARE(::names(rows), names);
    }

    // The former values follow their entry when asked for.
    void registeredRowsWithHistory()
    {
        PersonFilter filter;
        filter.societeId = m_atelier;
        filter.nameStart = QStringLiteral("Garn");
        // With History::Attached, the former value is the row just after its entry, marked by
        // isHistory.
        const PersonRows rows = PersonQueries(db).registeredRows(filter, {QStringLiteral("nom")}, History::Attached);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.value(0, 0), QStringLiteral("Garnier"));
        QVERIFY(rows.isHistory(1));
        QCOMPARE(rows.value(1, 0), QStringLiteral("Lefebvre"));
    }

    // from is included and before is excluded. Ancienne stagiaire (01/09/2023) is in the 01/09 to
    // 01/10 range, while Salarié (20/11/2023) is outside the range that ends on 20/11.
    void registerEntries_data()
    {
        QTest::addColumn<QString>("societe");
        QTest::addColumn<RegisterKind>("kind");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("before");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("employees, all") << "Cabinet" << RegisterKind::Salaries << QDate() << QDate()
                                        << QStringList{"Ancienne stagiaire", "Salarié sans date", "Salarié"};
        QTest::newRow("interns, former ones too") << "Cabinet" << RegisterKind::Stagiaires << QDate() << QDate()
                                                  << QStringList{"Ancienne stagiaire", "Stagiaire"};
        QTest::newRow("interns of a year") << "Cabinet" << RegisterKind::Stagiaires << QDate(2024, 1, 1)
                                           << QDate(2025, 1, 1) << QStringList{"Stagiaire"};
        QTest::newRow("employees of a month: first day in") << "Cabinet" << RegisterKind::Salaries << QDate(2023, 9, 1)
                                                            << QDate(2023, 10, 1) << QStringList{"Ancienne stagiaire"};
        QTest::newRow("employees of a month: next month's first day out")
            << "Cabinet" << RegisterKind::Salaries << QDate(2023, 10, 1) << QDate(2023, 11, 20) << QStringList{};
        // The workshop's two interns have no entry date, yet the unbounded row lists them.
        QTest::newRow("another company") << "Atelier" << RegisterKind::Stagiaires << QDate() << QDate()
                                         << QStringList{"50%Remise", "500Remise"};
    }

    void registerEntries()
    {
        QFETCH(QString, societe);
        QFETCH(RegisterKind, kind);
        QFETCH(QDate, from);
        QFETCH(QDate, before);
        QFETCH(QStringList, names);
        bool ok = false;
        const FieldMapList rows = PersonQueries(db).registerEntries(
            societe == QLatin1String("Cabinet") ? m_cabinet : m_atelier, kind, from, before, &ok);
        QVERIFY(ok);
        QCOMPARE(entryNames(rows), names);
        // The former intern's change of contract follows its entry.
        if (names.value(0) == QLatin1String("Ancienne stagiaire")) {
            // The former row comes right after its entry and holds the contract the entry had
            // before the change.
            QCOMPARE(rows.at(1).value("type"), QStringLiteral("update"));
            QCOMPARE(rows.at(1).value("type_contrat"), QStringLiteral("STAGIAIRE"));
        }
    }

    void firstHire_data()
    {
        QTest::addColumn<QString>("societe");
        QTest::addColumn<RegisterKind>("kind");
        QTest::addColumn<QString>("nom"); // empty: none
        QTest::addColumn<QString>("date");

        // The first hire's date comes back as yyyy-MM-dd, while entries were typed as dd/MM/yyyy.
        QTest::newRow("employees: earliest dated entry, by its current contract")
            << "Cabinet" << RegisterKind::Salaries << "Ancienne stagiaire"
            << "2023-09-01";
        QTest::newRow("interns: current interns only") << "Cabinet" << RegisterKind::Stagiaires << "Stagiaire"
                                                       << "2024-01-15";
        // Among the workshop's non-interns, Bernard's 29/02/2024 is the earliest entry date.
        QTest::newRow("employees of another company") << "Atelier" << RegisterKind::Salaries << "Bernard"
                                                      << "2024-02-29";
        // An empty nom marks the case where no first hire exists.
        QTest::newRow("interns without entry date: none") << "Atelier" << RegisterKind::Stagiaires << ""
                                                          << "";
    }

    void firstHire()
    {
        QFETCH(QString, societe);
        QFETCH(RegisterKind, kind);
        QFETCH(QString, nom);
        QFETCH(QString, date);
        bool ok = false;
        const FieldMap first
            = PersonQueries(db).firstHire(societe == QLatin1String("Cabinet") ? m_cabinet : m_atelier, kind, &ok);
        QVERIFY(ok);
        QCOMPARE(first.value("nom"), nom);
        QCOMPARE(first.value("date_entree"), date);
        // When there is no first hire, the whole map is empty, not a map of empty values.
        QCOMPARE(first.isEmpty(), nom.isEmpty());
    }

    void searchPersons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("everyCompany");
        QTest::addColumn<QStringList>("opened"); // company names, when not every one
        QTest::addColumn<QStringList>("excluded");
        QTest::addColumn<QStringList>("names"); // sorted

        // Every company is searched: Durand comes from Autre, and the others are matched as in
        // registeredRows.
        QTest::newRow("every company, any name, any case")
            << "du" << true << QStringList() << QStringList() << QStringList{"Bernard", "Dupont", "Durand", "Roux"};
        QTest::newRow("companies the account opens")
            << "Du" << false << QStringList{"Autre"} << QStringList() << QStringList{"Durand"};
        QTest::newRow("excluded company")
            << "Du" << true << QStringList() << QStringList{"Autre"} << QStringList{"Bernard", "Dupont", "Roux"};
        // The expected nom shows the current and former names together in one value.
        QTest::newRow("former name, folded")
            << "Lef" << true << QStringList() << QStringList() << QStringList{"Garnier << Lefebvre"};
        // Dubois is a draft, so the search never finds it.
        QTest::newRow("no draft") << "Dub" << true << QStringList() << QStringList() << QStringList();
        // An empty text returns nothing rather than every entry.
        QTest::newRow("empty text: nothing") << "" << true << QStringList() << QStringList() << QStringList();
        // With all set to false and no ids, the account opens no company and nothing is found.
        QTest::newRow("no company opened: nothing") << "Du" << false << QStringList() << QStringList() << QStringList();
    }

    void searchPersons()
    {
        QFETCH(QString, text);
        QFETCH(bool, everyCompany);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, excluded);
        QFETCH(QStringList, names);
        // Only these two companies are mapped; an unknown name would give id 0.
        const QHash<QString, int> ids{{"Atelier", m_atelier}, {"Autre", m_autre}};
        SocieteAccess access;
        access.all = everyCompany;
        for (const QString& societe : opened)
            access.ids << ids.value(societe);
        QList<int> excludedIds;
        for (const QString& societe : excluded)
            excludedIds << ids.value(societe);

        bool ok = false;
        const FieldMapList found = PersonQueries(db).searchPersons(text, access, excludedIds, &ok);
        QVERIFY(ok);
        QStringList foundNames;
        for (const FieldMap& row : found) {
            foundNames << row.value("nom");
            // Each row carries the name of the company its societe_id points to, and only Autre
            // and the workshop can appear.
            QCOMPARE(row.value("nom_societe"),
                     row.value("societe_id").toInt() == m_autre ? QStringLiteral("Autre") : QStringLiteral("Atelier"));
        }
        // The search order is not part of the check, so the names are sorted before comparing.
        std::sort(foundNames.begin(), foundNames.end());
        QCOMPARE(foundNames, names);
    }

    void permitsEndingBefore_data()
    {
        QTest::addColumn<QDate>("limit");
        QTest::addColumn<bool>("withClosed"); // the deactivated company asked for too
        QTest::addColumn<QStringList>("european");
        QTest::addColumn<QStringList>("names"); // in the order given

        QTest::newRow("soonest first, European and those who left out")
            << QDate(2025, 4, 1) << true << QStringList{"Italienne"} << QStringList{"Second", "Premier"};
        // Premier's permit ends on 10/03/2025, the limit itself, so the limit is excluded.
        QTest::newRow("limit excluded") << QDate(2025, 3, 10) << false << QStringList{"Italienne"}
                                        << QStringList{"Second"};
        // With no European list, Européen's Italian nationality no longer excludes it, and its
        // 01/01/2025 end date comes first.
        QTest::newRow("no European list")
            << QDate(2025, 4, 1) << false << QStringList() << QStringList{"Européen", "Second", "Premier"};
        // The earliest end among listed workers is 01/01/2025, equal to the limit, so nothing
        // qualifies.
        QTest::newRow("nothing before") << QDate(2025, 1, 1) << true << QStringList() << QStringList();
    }

    void permitsEndingBefore()
    {
        QFETCH(QDate, limit);
        QFETCH(bool, withClosed);
        QFETCH(QStringList, european);
        QFETCH(QStringList, names);
        QList<int> societes{m_chantier};
        // Asking for the deactivated company still lists none of its workers, as the names and the
        // Chantier check below show.
        if (withClosed)
            societes << m_fermee;
        bool ok = false;
        const FieldMapList found = PersonQueries(db).permitsEndingBefore(limit, societes, european, &ok);
        QVERIFY(ok);
        QCOMPARE(entryNames(found), names);
        for (const FieldMap& row : found)
            QCOMPARE(row.value("nom_societe"), QStringLiteral("Chantier"));
        // An empty company list yields no rows rather than every company's.
        QVERIFY(PersonQueries(db).permitsEndingBefore(limit, {}, european, &ok).isEmpty());
        QVERIFY(ok);
    }

    // Validated entries, then drafts, each by id, with the columns an import compares.
    void entriesForImportMatching()
    {
        bool ok = false;
        // Twelve validated workshop entries (the eleven and Garnier) come first, then the
        // workshop's one draft. Chantier's draft is not counted.
        const FieldMapList rows = PersonQueries(db).entriesForImportMatching(m_atelier, &ok);
        QVERIFY(ok);
        QCOMPARE(rows.size(), 13);
        QCOMPARE(rows.first().value("nom"), QStringLiteral("Dupont"));
        QCOMPARE(rows.at(11).value("nom"), QStringLiteral("Garnier"));
        QCOMPARE(rows.last().value("nom"), QStringLiteral("Dubois"));
        QCOMPARE(rows.last().value("brouillon"), QStringLiteral("1"));
        QVERIFY(rows.first().contains("numero_ss"));
        // Rows hold the columns an import compares, numero_ss among them, but not the company id,
        // which is the argument.
        QVERIFY(!rows.first().contains("societe_id"));
    }
};

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is declared
// in this file.
QTEST_GUILESS_MAIN(TestPersonQueries)
#include "tst_personqueries.moc"
