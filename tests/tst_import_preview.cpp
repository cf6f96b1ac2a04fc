// The preview of an import against a real register, and its writing: new
// drafts, changes through the store's update with history, exit dates, one
// transaction, the establishments remembered, and nothing proposed twice.

#include "dsnenvoi.h"
#include "dsnmapping.h"
#include "importpreview.h"
#include "journal.h"
#include "sealcheck.h"
#include "testsupport.h"

#include <QSqlQuery>
#include <QtTest>

using ImportPreview::Kind;
using ImportPreview::Proposal;

namespace {

// Tests ImportPreview against a freshly opened register. init seeds two companies and four
// validated people. Each test turns DSN declarations, read from fixture files or built from bytes
// with declarationHead and dsnEnvoi, into entries, previews them as proposals for one company, and
// often applies them. Results are checked through SQL counts, the store's getters, the journal and
// the seal report. Several tests then preview the same input again to show that written proposals
// are not offered twice. The two SIRET texts are the Lyon and Annecy establishments of the
// mensuelle.dsn fixture, in the order establishments() returns them.
const QString siretLyon = QStringLiteral("12345678900012");
const QString siretAnnecy = QStringLiteral("12345678900038");

// Reads a fixture under the test data directory and maps it to entries tagged with the fixture's
// own name. An unreadable fixture stops the whole run through qFatal rather than failing one test.
ImportEntries fixtureEntries(const QString& name)
{
    Dsn::File file;
    Dsn::Error error;
    if (!Dsn::readFile(QStringLiteral(LEDGORA_TEST_DATA "/dsn/") + name, &file, &error))
        qFatal("fixture not read: %s", qPrintable(error.reason));
    return DsnMapping::entries(file, name);
}

// Same as fixtureEntries for bytes built inside a test. Every entry is tagged "essai.dsn", and a
// parse failure stops the run with the parser's line and reason.
ImportEntries entriesOf(const QByteArray& bytes)
{
    Dsn::File file;
    Dsn::Error error;
    if (!Dsn::read(bytes, &file, &error))
        qFatal("declaration not read, line %d: %s", error.line, qPrintable(error.reason));
    return DsnMapping::entries(file, QStringLiteral("essai.dsn"));
}

// The head of a declaration of the Lyon establishment for June 2024,
// fraction 11, of type `type`.
QByteArray declarationHead(const char* type)
{
    // The head ends with a newline, so callers append person and contract lines directly after it.
    // Tests vary it only through the type argument or by replacing the month text "01062024".
    return QByteArray("S20.G00.05.001,'01'\nS20.G00.05.002,'") + type
        + "'\nS20.G00.05.003,'11'\nS20.G00.05.005,'01062024'\nS21.G00.06.001,'123456789'\nS21.G00.11.001,'00012'\n";
}

// Every writable key, so that an absent value is the empty text.
FieldMap person(const FieldMap& values)
{
    // The given values are inserted after the empty defaults, so they win. A key that
    // personneFields does not list is still added.
    FieldMap map;
    for (const QString& field : PersonEntries::personneFields())
        map.insert(field, QString(QLatin1String("")));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Reads the first column of the first row on the default connection. It gives -1 when there is no
// row, which includes a failed query, so an SQL error shows up as a QCOMPARE mismatch.
int count(const QString& sql)
{
    QSqlQuery query(sql);
    return query.next() ? query.value(0).toInt() : -1;
}

// The journal's rows of one act, oldest first.
QList<Journal::Row> journalRows(const QString& acte)
{
    bool ok = false;
    QList<Journal::Row> rows;
    // All rows are read and filtered here by acte, keeping the journal's order.
    for (const Journal::Row& row : Journal::read({}, &ok)) {
        if (row.acte == acte)
            rows << row;
    }
    return rows;
}

// Keeps the preview's order. Callers take first() on the result, so each of those calls relies on
// at least one proposal of that kind.
QList<Proposal> ofKind(const QList<Proposal>& proposals, Kind kind)
{
    QList<Proposal> kept;
    for (const Proposal& p : proposals) {
        if (p.kind == kind)
            kept << p;
    }
    return kept;
}

} // namespace

class TestImportPreview : public QObject
{
    Q_OBJECT

private:
    // Opened anew in init, so each test function works on its own register.
    TestSupport::TestRegisters m_registers;
    RegisterStore* db = nullptr;
    // Row ids of the two companies and of the two seeded people the tests refer to; init sets them
    // again before every test.
    int m_alpes = 0;
    int m_autre = 0;
    int m_lefevre = 0;
    int m_moreau = 0;

    // The company's register is loaded fresh on every call, so a preview taken after an apply sees
    // what apply wrote. A load failure ends the run.
    QList<Proposal> preview(const ImportEntries& entries, int societe)
    {
        ImportPreview::CompanyRegister company;
        if (!company.load(db, societe))
            qFatal("register not read");
        return ImportPreview::build(entries, company);
    }

    // Inserts the person as an entry of the company and then validates it. It returns 0 if either
    // step fails, so init's QVERIFY calls catch a failed seed.
    int validated(const FieldMap& values, int societe)
    {
        const int id = db->persons().insertPersonne(person(values), societe);
        return id > 0 && db->persons().validatePersonne(id) ? id : 0;
    }

private slots:
    // A company that already holds three of the declaration's people, and
    // another company holding a fourth.
    void init()
    {
        // QtTest runs init before every test function, so each test starts from a newly opened
        // register holding the same four people.
        db = RegisterStore::getInstance();
        QVERIFY(m_registers.openNew());
        m_alpes
            = db->references().insertSociete({{"nom", "Boulangerie des Alpes"}, {"adresse", ""}, {"telephone", ""}});
        m_autre = db->references().insertSociete({{"nom", "Autre"}, {"adresse", ""}, {"telephone", ""}});
        // Same NIR and contract, a former job title.
        m_lefevre = validated({{"nom", "Lefèvre"},
                               {"prenom", "Bénédicte"},
                               {"numero_ss", "2 85 03 69 123 045 79"},
                               {"date_naissance", "14/03/1985"},
                               {"type_contrat", "C.D.I"},
                               {"poste", "Acheteuse"},
                               {"cadre", "1"},
                               {"temps_partiel", "0"},
                               {"date_entree", "01/09/2015"},
                               {"nationalite", "Française"}},
                              m_alpes);
        // No NIR: found by name (her birth name in the register), first name
        // and birth date; accents and case differ from the declaration.
        m_moreau = validated({{"nom", "Moreau"},
                              {"nom_naissance", "Durand"},
                              {"prenom", "HELENE"},
                              {"date_naissance", "05/01/1992"},
                              {"type_contrat", "C.D.D"},
                              {"poste", "Vendeuse"},
                              {"cadre", "0"},
                              {"temps_partiel", "1"},
                              {"date_entree", "02/01/2024"}},
                             m_alpes);
        // Known person, an earlier contract: the declaration's is a new one.
        QVERIFY(validated({{"nom", "Petit"},
                           {"prenom", "Lucas"},
                           {"numero_ss", "105076912310180"},
                           {"date_naissance", "22/07/2005"},
                           {"type_contrat", "STAGIAIRE"},
                           {"date_entree", "01/06/2023"},
                           {"date_sortie", "30/06/2023"}},
                          m_alpes));
        // The same person in another company is not this company's.
        QVERIFY(validated({{"nom", "Garcia"},
                           {"prenom", "Inès"},
                           {"numero_ss", "299059935201421"},
                           {"type_contrat", "CONTRAT PRO."},
                           {"date_entree", "15/03/2024"}},
                          m_autre));
        // Only these two ids are kept for later tests; the other two seeds are checked where they
        // are created.
        QVERIFY(m_lefevre > 0 && m_moreau > 0);
    }

    void previewCounts()
    {
        // Taken before the preview and compared at the end, to show that building proposals
        // inserts no row.
        const int rows = count("SELECT count(*) FROM personnes");
        const QList<Proposal> proposals = preview(fixtureEntries(QStringLiteral("mensuelle.dsn")), m_alpes);
        const ImportPreview::Counts counts = ImportPreview::count(proposals);
        // For m_alpes the 7 new entries include Petit, whose seeded contract ended in 2023, and
        // Garcia, who is seeded only in m_autre. Lefèvre gives the one change and Moreau the one
        // exit.
        QCOMPARE(counts.newEntries, 7);
        QCOMPARE(counts.changes, 1);
        QCOMPARE(counts.exits, 1);

        const Proposal change = ofKind(proposals, Kind::Change).first();
        QCOMPARE(change.personneId, m_lefevre);
        // Only the differing field is proposed, not the whole declared record, and the detail text
        // names both the old and the new job.
        QCOMPARE(change.values, FieldMap({{"poste", "Responsable des achats"}}));
        QVERIFY2(change.detail.contains(QStringLiteral("Emploi : « Acheteuse » → « Responsable des achats »")),
                 qPrintable(change.detail));
        const Proposal exit = ofKind(proposals, Kind::Exit).first();
        QCOMPARE(exit.personneId, m_moreau);
        // Proposal values keep the dd/MM/yyyy form; stored rows use yyyy-MM-dd, as the apply test
        // checks.
        QCOMPARE(exit.values, FieldMap({{"date_sortie", "31/01/2024"}}));
        QVERIFY(exit.detail.contains(QStringLiteral("fin de CDD (031)")));
        const QList<Proposal> news = ofKind(proposals, Kind::NewEntry);
        // People are found by the "NOM Prénom" text the preview renders. A known person with a new
        // contract gets a different action label from an unknown person.
        const auto petit = std::find_if(news.cbegin(), news.cend(),
                                        [](const Proposal& p) { return p.person == QLatin1String("PETIT Lucas"); });
        QVERIFY(petit != news.cend());
        QCOMPARE(petit->action, QStringLiteral("Nouveau contrat (brouillon)"));
        const auto diop = std::find_if(news.cbegin(), news.cend(),
                                       [](const Proposal& p) { return p.person == QLatin1String("DIOP Moussa"); });
        QVERIFY(diop != news.cend());
        // The agency declares its own temporary worker: no agency to name.
        QCOMPARE(diop->values.value("type_contrat"), QStringLiteral("C.D.D"));
        QVERIFY(!diop->missing.contains(QStringLiteral("Entreprise de travail temporaire")));
        QCOMPARE(diop->action, QStringLiteral("Nouvelle personne (brouillon)"));
        // A preview writes nothing.
        QCOMPARE(count("SELECT count(*) FROM personnes"), rows);
        // The SIRET-to-company map is stored only by apply, so it is still empty after a preview.
        QVERIFY(db->references().getEtablissementsDsn().isEmpty());
    }

    // Only the establishments of the company go to it.
    void establishmentsChooseTheCompany()
    {
        const ImportEntries entries = fixtureEntries(QStringLiteral("mensuelle.dsn"));
        QCOMPARE(ImportPreview::establishments(entries), QStringList({siretLyon, siretAnnecy}));
        // Lyon carries 5 entries and Annecy 4. With Annecy mapped elsewhere or not mapped at all,
        // m_alpes keeps 5; an empty map keeps none; both SIRETs mapped to m_alpes keep 9.
        QCOMPARE(ImportPreview::entriesFor(entries, {{siretLyon, m_alpes}, {siretAnnecy, m_autre}}, m_alpes).size(), 5);
        QCOMPARE(ImportPreview::entriesFor(entries, {{siretLyon, m_alpes}}, m_alpes).size(), 5);
        QCOMPARE(ImportPreview::entriesFor(entries, {}, m_alpes).size(), 0);
        QCOMPARE(ImportPreview::entriesFor(entries, {{siretLyon, m_alpes}, {siretAnnecy, m_alpes}}, m_alpes).size(), 9);
    }

    // The checked lines are written: drafts with the declaration's values,
    // the change with its history row, the exit date; an unchecked line is
    // not. The same declaration then proposes nothing.
    void applyWritesAndSecondImportProposesNothing()
    {
        const ImportEntries entries = fixtureEntries(QStringLiteral("mensuelle.dsn"));
        QList<Proposal> proposals = preview(entries, m_alpes);
        // Unchecking happens on the proposal list between preview and apply, and apply must skip
        // it.
        for (Proposal& p : proposals) {
            if (p.person == QLatin1String("NGUYEN Van An"))
                p.checked = false;
        }
        const int before = count("SELECT count(*) FROM personnes");
        QString error;
        // Both SIRETs go to m_alpes, and this map is what getEtablissementsDsn returns afterwards.
        // The file name reappears at the start of the journal's import detail.
        QVERIFY2(ImportPreview::apply(db, m_alpes, proposals, {{siretLyon, m_alpes}, {siretAnnecy, m_alpes}},
                                      {QStringLiteral("mensuelle.dsn")}, &error),
                 qPrintable(error));
        // 7 new entries minus the unchecked NGUYEN gives 6 inserted rows, all drafts of m_alpes.
        // The change and the exit update existing rows instead of adding any.
        QCOMPARE(count("SELECT count(*) FROM personnes"), before + 6);
        QCOMPARE(
            count(
                QStringLiteral("SELECT count(*) FROM personnes WHERE brouillon = 1 AND societe_id = %1").arg(m_alpes)),
            6);
        QCOMPARE(count("SELECT count(*) FROM personnes WHERE nom = 'NGUYEN'"), 0);
        QCOMPARE(db->references().getEtablissementsDsn(),
                 (QMap<QString, int>{{siretLyon, m_alpes}, {siretAnnecy, m_alpes}}));

        QSqlQuery draft;
        // Draft values come straight from the declaration, with dates converted to yyyy-MM-dd, and
        // a draft gets no num_ordre.
        QVERIFY(draft.exec("SELECT * FROM personnes WHERE nom = 'FAURE'") && draft.next());
        QCOMPARE(draft.value("type_contrat").toString(), QStringLiteral("CONTRAT SAISONNIER"));
        QCOMPARE(draft.value("prenom").toString(), QStringLiteral("Théo"));
        QCOMPARE(draft.value("numero_ss").toString(), QStringLiteral("198072A00401247"));
        QCOMPARE(draft.value("date_entree").toString(), QStringLiteral("2024-06-01"));
        QCOMPARE(draft.value("date_naissance").toString(), QStringLiteral("1998-07-19"));
        QCOMPARE(draft.value("sexe").toString(), QStringLiteral("Homme"));
        QCOMPARE(draft.value("nationalite").toString(), QStringLiteral("Française"));
        QCOMPARE(draft.value("brouillon").toInt(), 1);
        QVERIFY(draft.value("num_ordre").isNull());
        // Releases the query's result before the store runs its own statements on the same
        // connection.
        draft.finish();

        const FieldMap lefevre = db->persons().getPersonne(m_lefevre);
        QCOMPARE(lefevre.value("poste"), QStringLiteral("Responsable des achats"));
        // The update sets the updated flag and writes exactly one history row, holding the old
        // job; a second row would mean another field had been rewritten.
        QCOMPARE(lefevre.value("updated"), QStringLiteral("1"));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM personnes_updates WHERE personne_id = %1 AND field_name ="
                                      " 'poste' AND field_value = 'Acheteuse'")
                           .arg(m_lefevre)),
                 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM personnes_updates WHERE personne_id = %1").arg(m_lefevre)),
                 1);
        QCOMPARE(db->persons().getPersonne(m_moreau).value("date_sortie"), QStringLiteral("2024-01-31"));
        // The exit keeps Moreau's order number; 2 matches her being the second person validated in
        // m_alpes by init.
        QCOMPARE(db->persons().getPersonne(m_moreau).value("num_ordre"), QStringLiteral("2"));

        // One row in the journal for the import as a whole, beside those of
        // each entry; every change of the register is sealed.
        const QList<Journal::Row> imports = journalRows(QStringLiteral("Import"));
        QCOMPARE(imports.size(), 1);
        QCOMPARE(imports.first().detail,
                 QStringLiteral("mensuelle.dsn : 6 fiche(s) en attente créée(s), 1 modification(s), 1 date(s) de"
                                " sortie, 2 établissement(s) rattaché(s)"));
        QCOMPARE(imports.first().societeId, qint64(m_alpes));
        // The four insertions made by init plus the six drafts written by this import.
        QCOMPARE(journalRows(QStringLiteral("Fiche en attente créée")).size(), 4 + 6);
        // Verifies the whole database with the seal key. It requires no broken or unsealed row and
        // counts the 2 history rows written so far.
        const SealCheck::Report report = SealCheck::verify(QSqlDatabase::database(), Seal::key());
        QVERIFY2(report.intact(), qPrintable(report.firstProblem()));
        QVERIFY(report.unsealed.isEmpty());
        QCOMPARE(report.historyRows, qint64(2));

        // Only the line left unchecked comes back.
        const QList<Proposal> again = preview(entries, m_alpes);
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.first().person, QStringLiteral("NGUYEN Van An"));
        // And the end-of-contract report of the seasonal worker proposes his exit.
        const QList<Proposal> end = preview(fixtureEntries(QStringLiteral("fin-de-contrat.dsn")), m_alpes);
        QCOMPARE(end.size(), 1);
        QCOMPARE(end.first().kind, Kind::Exit);
        QVERIFY(end.first().draft);
        QCOMPARE(end.first().values, FieldMap({{"date_sortie", "30/09/2024"}}));
    }

    // The same contract in two months' declarations is proposed once, with
    // the exit date only one of them gives.
    void repeatedContractsProposedOnce()
    {
        ImportEntries entries = fixtureEntries(QStringLiteral("mensuelle.dsn"));
        // FAURE appears in both fixtures. Against m_autre nothing matches, so his two entries must
        // merge into one new-entry proposal that carries the exit date from fin-de-contrat.
        entries << fixtureEntries(QStringLiteral("fin-de-contrat.dsn"));
        const QList<Proposal> proposals = preview(entries, m_autre);
        const auto faure = std::count_if(proposals.cbegin(), proposals.cend(),
                                         [](const Proposal& p) { return p.person == QStringLiteral("FAURE Théo"); });
        QCOMPARE(faure, 1);
        for (const Proposal& p : proposals) {
            if (p.person == QStringLiteral("FAURE Théo"))
                QCOMPARE(p.values.value("date_sortie"), QStringLiteral("30/09/2024"));
        }
    }

    // A failure half-way leaves the register as it was: the drafts written
    // before it and the establishments are undone with it.
    void oneTransaction()
    {
        // The preview is taken before the move, so its change proposal still targets Lefèvre as an
        // m_alpes entry.
        QList<Proposal> proposals = preview(fixtureEntries(QStringLiteral("mensuelle.dsn")), m_alpes);
        const int before = count("SELECT count(*) FROM personnes");
        const int history = count("SELECT count(*) FROM personnes_updates");
        // The entry the change is for is moved away after the preview.
        QVERIFY(QSqlQuery().exec(
            QStringLiteral("UPDATE personnes SET societe_id = %1, num_ordre = (SELECT coalesce(max(num_ordre), 0) + 1"
                           " FROM personnes WHERE societe_id = %1) WHERE id = %2")
                .arg(m_autre)
                .arg(m_lefevre)));
        QString error;
        // Apply must refuse the change with the message below, and the counts after it show that
        // nothing else was kept: drafts, exit date, history, journal and establishment map are all
        // unchanged.
        QVERIFY(!ImportPreview::apply(db, m_alpes, proposals, {{siretLyon, m_alpes}}, {QStringLiteral("mensuelle.dsn")},
                                      &error));
        QVERIFY2(error.contains(QStringLiteral("n'est plus dans cette société")), qPrintable(error));
        QCOMPARE(count("SELECT count(*) FROM personnes"), before);
        QVERIFY(journalRows(QStringLiteral("Import")).isEmpty());
        QCOMPARE(count("SELECT count(*) FROM personnes_updates"), history);
        QVERIFY(db->references().getEtablissementsDsn().isEmpty());
        QCOMPARE(db->persons().getPersonne(m_moreau).value("date_sortie"), QString());

        // Another program holding the write lock: nothing is written either,
        // and the store's own writes work again afterwards.
        QVERIFY(QSqlQuery().exec(
            QStringLiteral("UPDATE personnes SET societe_id = %1, num_ordre = (SELECT coalesce(max(num_ordre), 0) + 1"
                           " FROM personnes WHERE societe_id = %1) WHERE id = %2")
                .arg(m_alpes)
                .arg(m_lefevre)));
        {
            // The lock is held until the closing brace, and released there.
            TestSupport::OtherProgramLock lock;
            QVERIFY(lock.isLocked());
            QVERIFY(!ImportPreview::apply(db, m_alpes, proposals, {}, {QStringLiteral("mensuelle.dsn")}, &error));
            QVERIFY(!error.isEmpty());
        }
        QCOMPARE(count("SELECT count(*) FROM personnes"), before);
        QVERIFY(journalRows(QStringLiteral("Import")).isEmpty());
        // Once the lock is gone the same proposals apply in full: 7 drafts, since none was
        // unchecked this time.
        QVERIFY2(ImportPreview::apply(db, m_alpes, proposals, {}, {QStringLiteral("mensuelle.dsn")}, &error),
                 qPrintable(error));
        QCOMPARE(count("SELECT count(*) FROM personnes"), before + 7);
        QCOMPARE(journalRows(QStringLiteral("Import")).size(), 1);
    }

    // A change of a draft updates it and leaves no history.
    void draftsStayDrafts()
    {
        // Inserted but not validated, so this FAURE entry is a draft; its NIR and first day match
        // the fin-de-contrat declaration.
        const int draft = db->persons().insertPersonne(person({{"nom", "FAURE"},
                                                               {"prenom", "Théo"},
                                                               {"numero_ss", "198072A00401247"},
                                                               {"type_contrat", "C.D.D"},
                                                               {"poste", "Serveur"},
                                                               {"cadre", "0"},
                                                               {"temps_partiel", "0"},
                                                               {"date_entree", "01/06/2024"}}),
                                                       m_alpes);
        QVERIFY(draft > 0);
        const QList<Proposal> proposals = preview(fixtureEntries(QStringLiteral("fin-de-contrat.dsn")), m_alpes);
        // One proposal changes the contract type and the other writes the exit date checked below.
        QCOMPARE(proposals.size(), 2);
        QCOMPARE(ofKind(proposals, Kind::Change).first().values, FieldMap({{"type_contrat", "CONTRAT SAISONNIER"}}));
        QString error;
        QVERIFY2(ImportPreview::apply(db, m_alpes, proposals, {}, {QStringLiteral("mensuelle.dsn")}, &error),
                 qPrintable(error));
        const FieldMap stored = db->persons().getPersonne(draft);
        QCOMPARE(stored.value("brouillon"), QStringLiteral("1"));
        QCOMPARE(stored.value("type_contrat"), QStringLiteral("CONTRAT SAISONNIER"));
        QCOMPARE(stored.value("date_sortie"), QStringLiteral("2024-09-30"));
        // No history row is written for a draft, unlike the Lefèvre change in the apply test.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM personnes_updates WHERE personne_id = %1").arg(draft)), 0);
    }

    // A cancelling declaration undoes what the declaration it cancels wrote:
    // the drafts it created go, the changes and exit go back, an entry
    // validated since is only shown. Imported again, it proposes nothing.
    void cancellingDeclarationUndoes()
    {
        QString error;
        // Applies all of mensuelle.dsn with both establishments, so the cancel below has drafts, a
        // change and an exit to undo.
        QVERIFY2(ImportPreview::apply(db, m_alpes, preview(fixtureEntries(QStringLiteral("mensuelle.dsn")), m_alpes),
                                      {{siretLyon, m_alpes}, {siretAnnecy, m_alpes}}, {QStringLiteral("mensuelle.dsn")},
                                      &error),
                 qPrintable(error));
        QSqlQuery roux;
        QVERIFY(roux.exec("SELECT id FROM personnes WHERE nom = 'ROUX'") && roux.next());
        const int validatedSince = roux.value(0).toInt();
        roux.finish();
        // ROUX is validated after the import, so the undo must only flag this entry and not remove
        // it.
        QVERIFY(db->persons().validatePersonne(validatedSince));

        // A head with no people: one declaration-only entry for the Lyon establishment, June 2024,
        // fraction 11. This is the same establishment and month as the mensuelle Lyon declaration
        // written above.
        const ImportEntries cancel = entriesOf(dsnEnvoi(declarationHead("04")));
        QCOMPARE(cancel.size(), 1);
        QVERIFY(cancel.first().declarationOnly);
        const QList<Proposal> undo = preview(cancel, m_alpes);
        QStringList seen;
        for (const Proposal& p : undo)
            seen << p.action + QStringLiteral(" : ") + p.person;
        seen.sort();
        // Sorted labels: the two Lyon drafts are removed, Lefèvre and Moreau go back to their
        // earlier values, and ROUX is only shown.
        QCOMPARE(seen,
                 QStringList({QStringLiteral("Brouillon retiré : GARCIA Inès"),
                              QStringLiteral("Brouillon retiré : PETIT Lucas"),
                              QStringLiteral("Retour à l'état antérieur : Lefèvre Bénédicte"),
                              QStringLiteral("Retour à l'état antérieur : Moreau HELENE"),
                              QStringLiteral("À vérifier : ROUX Chloé")}));
        // Returns a copy of the first proposal for that person.
        const auto find = [&](const QString& person) {
            return *std::find_if(undo.cbegin(), undo.cend(), [&](const Proposal& p) { return p.person == person; });
        };
        QCOMPARE(find(QStringLiteral("Lefèvre Bénédicte")).values, FieldMap({{"poste", "Acheteuse"}}));
        // An empty date_sortie is the earlier state; after apply it reads back as an empty string.
        QCOMPARE(find(QStringLiteral("Moreau HELENE")).values, FieldMap({{"date_sortie", ""}}));
        // ROUX's proposal kind is not writable, so apply leaves that entry as it is.
        QVERIFY(!ImportPreview::writable(find(QStringLiteral("ROUX Chloé")).kind));

        const int before = count("SELECT count(*) FROM personnes");
        QVERIFY2(ImportPreview::apply(db, m_alpes, undo, {}, {QStringLiteral("annule.dsn")}, &error),
                 qPrintable(error));
        // Drafts go; nothing registered is deleted.
        QCOMPARE(count("SELECT count(*) FROM personnes"), before - 2);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM personnes WHERE id = %1").arg(validatedSince)), 1);
        QCOMPARE(db->persons().getPersonne(m_lefevre).value("poste"), QStringLiteral("Acheteuse"));
        QCOMPARE(db->persons().getPersonne(m_moreau).value("date_sortie"), QString());
        // The Annecy establishment's drafts are another declaration's.
        QCOMPARE(count("SELECT count(*) FROM personnes WHERE nom IN ('DIOP', 'FAURE', 'BLANC', 'NGUYEN')"), 4);

        // With the undo applied, the cancel gives only a notice.
        const QList<Proposal> again = preview(cancel, m_alpes);
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.first().kind, Kind::Notice);
    }

    // A replacing declaration replaces: what it still declares is compared
    // as usual (no duplicate), what it no longer declares is undone; "néant"
    // imports nothing.
    void replacingAndNothingDeclarations()
    {
        // Type 01 declaration with two people, each with a contract from 01/06/2024.
        const QByteArray lyon = dsnEnvoi(declarationHead("01")
                                         + "S21.G00.30.001,'1900575123456'\nS21.G00.30.002,'MARTIN'\n"
                                           "S21.G00.30.004,'Paul'\nS21.G00.30.006,'10051990'\n"
                                           "S21.G00.40.001,'01062024'\nS21.G00.40.007,'01'\n"
                                           "S21.G00.30.001,'2900575123457'\nS21.G00.30.002,'BERNARD'\n"
                                           "S21.G00.30.004,'Anne'\nS21.G00.30.006,'11051990'\n"
                                           "S21.G00.40.001,'01062024'\nS21.G00.40.007,'02'\n");
        QString error;
        QVERIFY2(ImportPreview::apply(db, m_alpes, preview(entriesOf(lyon), m_alpes), {{siretLyon, m_alpes}},
                                      {QStringLiteral("juin.dsn")}, &error),
                 qPrintable(error));
        // Both people are written as drafts of m_alpes; a second preview of the same bytes
        // proposes nothing.
        QCOMPARE(count("SELECT count(*) FROM personnes WHERE nom IN ('MARTIN', 'BERNARD')"), 2);
        // The same declaration again: nothing.
        QCOMPARE(preview(entriesOf(lyon), m_alpes).size(), 0);

        // Its replacement drops Anne Bernard and gives Paul Martin another job.
        QByteArray replacement = QByteArray(lyon).replace("S20.G00.05.002,'01'", "S20.G00.05.002,'03'");
        replacement = replacement.left(replacement.indexOf("S21.G00.30.001,'2900575123457'"));
        // Starting at the head drops what dsnEnvoi put before it, and the body is wrapped again.
        // Martin's contract now also declares the job Chauffeur.
        replacement
            = dsnEnvoi(replacement.mid(replacement.indexOf("S20.G00.05.001"))
                           .replace("S21.G00.40.007,'01'\n", "S21.G00.40.006,'Chauffeur'\nS21.G00.40.007,'01'\n"));
        QList<Proposal> proposals = preview(entriesOf(replacement), m_alpes);
        // Martin gets a change for his new job and Bernard, no longer declared, loses his draft;
        // there is no duplicate new entry.
        QCOMPARE(proposals.size(), 2);
        QCOMPARE(ofKind(proposals, Kind::Change).first().person, QStringLiteral("MARTIN Paul"));
        QCOMPARE(ofKind(proposals, Kind::RemoveDraft).first().person, QStringLiteral("BERNARD Anne"));

        // A type 02 head alone maps to no entries at all, so nothing can be proposed.
        QCOMPARE(entriesOf(dsnEnvoi(declarationHead("02"))).size(), 0);
    }

    // Nothing is dropped without a word: two identities under one number,
    // a date after the declared month and a value too long to print are
    // each named, and their proposals wait for the user's choice.
    void undecidedProposals()
    {
        // 300 characters, longer than the 80 the preview keeps for the name.
        const QByteArray longName(300, 'A');
        // MARTIN and MARTINEZ share one NIR with different identities; Anne's contract starts on
        // 01/07/2024, after the declared June.
        const QByteArray bytes = dsnEnvoi(declarationHead("01")
                                          + "S21.G00.30.001,'1900575123456'\nS21.G00.30.002,'MARTIN'\n"
                                            "S21.G00.30.004,'Paul'\nS21.G00.30.006,'10051990'\n"
                                            "S21.G00.40.001,'01062024'\nS21.G00.40.007,'01'\n"
                                            "S21.G00.30.001,'1900575123456'\nS21.G00.30.002,'MARTINEZ'\n"
                                            "S21.G00.30.004,'Pablo'\nS21.G00.30.006,'10051991'\n"
                                            "S21.G00.40.001,'01062024'\nS21.G00.40.007,'01'\n"
                                            "S21.G00.30.001,'2900575123457'\nS21.G00.30.002,'"
                                          + longName
                                          + "'\nS21.G00.30.004,'Anne'\nS21.G00.30.006,'11051990'\n"
                                            "S21.G00.40.001,'01072024'\nS21.G00.40.007,'02'\n");
        // m_autre holds none of these people, so all three are new entries.
        const QList<Proposal> proposals = preview(entriesOf(bytes), m_autre);
        QCOMPARE(proposals.size(), 3);
        for (const Proposal& p : proposals) {
            // Each proposal carries at least one issue and starts unchecked, so nothing is written
            // unless the user chooses it.
            QVERIFY2(!p.issues.isEmpty(), qPrintable(p.person));
            QVERIFY(!p.checked);
        }
        // Each of the two people sharing the NIR names the other one; the first message also gives
        // the other's birth date.
        QVERIFY2(proposals.at(0).issues.join(' ').contains(QStringLiteral("même N° de sécurité sociale que MARTINEZ"
                                                                          " Pablo, né(e) le 10/05/1991")),
                 qPrintable(proposals.at(0).issues.join(' ')));
        QVERIFY(
            proposals.at(1).issues.join(' ').contains(QStringLiteral("même N° de sécurité sociale que MARTIN Paul")));
        const QString anne = proposals.at(2).issues.join(' ');
        // Anne has two issues at once: the name length and the entry date that falls after the
        // declared month.
        QVERIFY2(anne.contains(QStringLiteral("de 300 caractères, plus que les 80")), qPrintable(anne));
        QVERIFY2(
            anne.contains(QStringLiteral("ligne 24 : date d'entrée 01/07/2024 postérieure au mois déclaré (06/2024)")),
            qPrintable(anne));
        // The proposed name is truncated to 80 characters, while the issue reports the original
        // 300.
        QCOMPARE(proposals.at(2).values.value("nom").size(), 80);
        // undecided counts all three proposals that carry issues.
        QCOMPARE(ImportPreview::undecided(proposals), 3);
    }

    // A person under two contracts that start on the same day: a later
    // declaration ends or changes each by its payroll number, even once the
    // register's first day of one was corrected by hand.
    void contractsFoundByTheirNumber_data()
    {
        QTest::addColumn<QByteArray>("july");
        QTest::addColumn<bool>("startCorrected");
        QTest::addColumn<QString>("poste");
        QTest::addColumn<FieldMap>("values");
        // Both contracts start on 01/03/2024 with the same 40.007 value; they differ only in job
        // and in the 40.009 numbers C001 and C002.
        const QByteArray first = "S21.G00.40.001,'01032024'\nS21.G00.40.006,'Cuisinier'\nS21.G00.40.007,'01'\n"
                                 "S21.G00.40.009,'C001'\n";
        const QByteArray second = "S21.G00.40.001,'01032024'\nS21.G00.40.006,'Serveur'\nS21.G00.40.007,'01'\n"
                                  "S21.G00.40.009,'C002'\n";
        // The block is placed after the contract it ends, so its position decides which contract
        // ends.
        const QByteArray end = "S21.G00.62.001,'20072024'\nS21.G00.62.002,'059'\n";
        // End after the second contract, so the Serveur entry ends.
        QTest::newRow("the second ends") << first + second + end << false << "Serveur"
                                         << FieldMap{{"date_sortie", "20/07/2024"}};
        // End placed after the first contract, so the Cuisinier entry ends.
        QTest::newRow("the first ends") << first + end + second << false << "Cuisinier"
                                        << FieldMap{{"date_sortie", "20/07/2024"}};
        // No end block; only the second contract's job differs from June.
        QTest::newRow("the second's job changes") << first + QByteArray(second).replace("'Serveur'", "'Chef de rang'")
                                                  << false << "Serveur" << FieldMap{{"poste", "Chef de rang"}};
        // Same July bytes as the first row, but the register's first day of the Serveur entry is
        // edited before the preview.
        QTest::newRow("first day corrected in the register")
            << first + second + end << true << "Serveur" << FieldMap{{"date_sortie", "20/07/2024"}};
    }

    void contractsFoundByTheirNumber()
    {
        QFETCH(QByteArray, july);
        QFETCH(bool, startCorrected);
        QFETCH(QString, poste);
        QFETCH(FieldMap, values);
        const QByteArray person = "S21.G00.30.001,'1900575123456'\nS21.G00.30.002,'MARTIN'\n"
                                  "S21.G00.30.004,'Paul'\nS21.G00.30.006,'10051990'\n";
        // June declares both contracts for the same person, which gives two new entries in
        // m_autre.
        const QByteArray june
            = dsnEnvoi(declarationHead("01") + person
                       + "S21.G00.40.001,'01032024'\nS21.G00.40.006,'Cuisinier'\nS21.G00.40.007,'01'\n"
                         "S21.G00.40.009,'C001'\nS21.G00.40.001,'01032024'\nS21.G00.40.006,'Serveur'\n"
                         "S21.G00.40.007,'01'\nS21.G00.40.009,'C002'\n");
        const QList<Proposal> created = preview(entriesOf(june), m_autre);
        QCOMPARE(ofKind(created, Kind::NewEntry).size(), 2);
        QString error;
        QVERIFY2(
            ImportPreview::apply(db, m_autre, created, {{siretLyon, m_autre}}, {QStringLiteral("juin.dsn")}, &error),
            qPrintable(error));
        QSqlQuery entry;
        // The expected target is found by its June job; the poste text is quoted directly into the
        // SQL.
        QVERIFY(entry.exec(QStringLiteral("SELECT id FROM personnes WHERE nom = 'MARTIN' AND poste = '%1'").arg(poste))
                && entry.next());
        const int wanted = entry.value(0).toInt();
        entry.finish();
        // Moves the stored first day to 2024-03-04, so matching on the start date alone could not
        // find this entry.
        if (startCorrected)
            QVERIFY(entry.exec(
                QStringLiteral("UPDATE personnes SET date_entree = '2024-03-04' WHERE id = %1").arg(wanted)));

        // Same head with the month replaced by July, followed by the same person and the row's
        // contract lines.
        const QList<Proposal> proposals = preview(
            entriesOf(dsnEnvoi(QByteArray(declarationHead("01")).replace("01062024", "01072024") + person + july)),
            m_autre);
        // Exactly one proposal, aimed at the wanted entry, with no new entry for the other
        // contract.
        QCOMPARE(proposals.size(), 1);
        QVERIFY(proposals.first().kind != Kind::NewEntry);
        QCOMPARE(proposals.first().personneId, wanted);
        QCOMPARE(proposals.first().values, values);
        QVERIFY2(ImportPreview::apply(db, m_autre, proposals, {}, {QStringLiteral("juillet.dsn")}, &error),
                 qPrintable(error));
        const FieldMap written = db->persons().getPersonne(wanted);
        // When the row declares no exit, both sides are toStoredDate of an empty value.
        QCOMPARE(written.value("date_sortie"), PersonEntries::toStoredDate(values.value("date_sortie")));
        // When no job change is expected, the June job passed as the default must still be stored.
        QCOMPARE(written.value("poste"), values.value("poste", poste));
        // Only the ended contract gets an exit date; the other MARTIN entry keeps an empty one.
        QCOMPARE(count("SELECT count(*) FROM personnes WHERE nom = 'MARTIN' AND date_sortie <> ''"),
                 values.contains("date_sortie") ? 1 : 0);
    }
};

// QTEST_MAIN provides main for this class, and the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestImportPreview)
#include "tst_import_preview.moc"
