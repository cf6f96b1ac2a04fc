// Entries kept past their time: the exits more than five years old, their
// anonymisation in the store, the dialog and the command.

#include "attachmentfolder.h"
#include "backupcatalog.h"
#include "journal.h"
#include "plainpages.h"
#include "registerstore.h"
#include "retention.h"
#include "retentiondialog.h"
#include "sealcheck.h"
#include "settings.h"
#include "statsqueries.h"
#include "testsupport.h"
#include "userprompt.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A fixed reference date keeps the five-year boundary the same on every run. An exit on 14/06/2021
// is more than five years before it and so due. An exit on 15/06/2021 is exactly five years before
// and not yet due.
const QDate today(2026, 6, 15); // five years before: 15/06/2021

// Every field from personneFields starts as an empty string, so insertPersonne gets a complete
// map. Fixed defaults follow. The `extra` entries are inserted last, so a key given there replaces
// the default (for example type_contrat STAGIAIRE). Dates are given in the shown dd/MM/yyyy form.
FieldMap person(const QString& nom, const QString& sortie, const FieldMap& extra = {})
{
    FieldMap map;
    for (const QString& field : PersonEntries::personneFields())
        map.insert(field, QString(""));
    map.insert("nom", nom);
    map.insert("prenom", "Camille");
    map.insert("nom_naissance", nom + "-NAISSANCE");
    map.insert("type_contrat", "C.D.I");
    map.insert("poste", "CUISINIER");
    map.insert("service", "CUISINE");
    map.insert("sexe", "F");
    map.insert("nationalite", "Française");
    map.insert("date_naissance", "17/05/1984");
    map.insert("numero_ss", "284057512345678");
    map.insert("date_entree", "01/02/2008");
    map.insert("date_sortie", sortie);
    map.insert("temps_partiel", "0");
    map.insert("cadre", "0");
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Returns the person's history rows in insertion order (ORDER BY id), each as a pair of field name
// and value, using the default connection. A person with no history gives an empty list.
QList<QStringList> historyOf(int id)
{
    QList<QStringList> rows;
    QSqlQuery query;
    query.prepare("SELECT field_name, field_value FROM personnes_updates WHERE personne_id = ? ORDER BY id");
    query.addBindValue(id);
    query.exec();
    while (query.next())
        rows << QStringList{query.value(0).toString(), query.value(1).toString()};
    return rows;
}

// Reads the whole journal with a default-constructed first argument. A failed read gives an empty
// list, so any later size comparison against a real snapshot fails instead of passing on stale
// rows.
QList<Journal::Row> journalRows()
{
    bool ok = false;
    const QList<Journal::Row> rows = Journal::read({}, &ok);
    return ok ? rows : QList<Journal::Row>();
}

// Every column of a journal row, as it was written.
QStringList written(const Journal::Row& row)
{
    // Numbers are turned into text so two rows compare as plain string lists. The personne column
    // is not included here; for the anonymisation row it is checked on its own.
    return {QString::number(row.id),         row.dateUtc, row.dateLocale, row.compte, row.poste, row.acte,
            QString::number(row.personneId), row.champ,   row.avant,      row.apres,  row.detail};
}

} // namespace

// Each slot below runs after init(), so every test starts on a new register file, a new attachment
// folder and a single company set as the session company.
class TestRetention : public QObject
{
    Q_OBJECT

private:
    // Opens a fresh register per test. It also supplies the installation ini path that the admin
    // tool is started with.
    TestSupport::TestRegisters m_registers;
    // Recreated in init(); reset() deletes the previous test's folder and its "pieces" attachment
    // subfolder.
    QScopedPointer<QTemporaryDir> m_dir;
    // Shared singleton returned by getInstance(); the test never deletes it.
    RegisterStore* db = nullptr;
    // Id of the company created in init(). dueEntries and the statistics queries are scoped to it.
    int m_societe = 0;

    // Inserts an entry and normally validates it. Passing validate = false leaves the entry
    // unvalidated, which the first test uses for BROUILLON, an entry that must never be listed.
    int add(const FieldMap& fields, bool validate = true)
    {
        const int id = db->persons().insertPersonne(fields);
        if (validate)
            db->persons().validatePersonne(id);
        return id;
    }

private slots:
    // In test mode, prompts take their answers from queueAnswer() instead of waiting on a user, so
    // the dialog and store calls never block.
    void initTestCase()
    {
        UserPrompt::setTestMode(true);
        db = RegisterStore::getInstance();
    }

    // Clears the queued answers and recorded prompts left over from the previous test. Then it
    // points the attachment setting at the new temporary folder and opens a new register. Entries
    // are added to the session company, so it is set here before any add().
    void init()
    {
        UserPrompt::reset();
        m_dir.reset(new QTemporaryDir);
        Settings::setValue(Settings::attachmentDirPath, m_dir->filePath("pieces"));
        QVERIFY(m_registers.openNew());
        m_societe = db->references().insertSociete({{"nom", "Brasserie"}, {"adresse", ""}, {"telephone", ""}});
        db->session().setCompanyId(m_societe);
        db->session().setCompanyName("Brasserie");
    }

    // Only registered entries whose exit is more than five years old are
    // listed, and the store refuses every other one, changing nothing.
    void onlyOldExitsAreDue()
    {
        // Six cases for the main company. Two are due: an old exit, and one exactly five years and
        // one day old. Four are not: one exactly five years old, one recent, one with no exit
        // date, and an old exit that was never validated.
        const QMap<QString, int> ids{
            {"LONGTEMPS", add(person("LONGTEMPS", "31/03/2010"))},
            {"CINQANSUNJOUR", add(person("CINQANSUNJOUR", "14/06/2021"))},
            {"CINQANSJUSTE", add(person("CINQANSJUSTE", "15/06/2021"))},
            {"RECENT", add(person("RECENT", "01/05/2025"))},
            {"PRESENT", add(person("PRESENT", ""))},
            {"BROUILLON", add(person("BROUILLON", "31/03/2010"), false)},
        };
        // AILLEURS has the oldest exit but belongs to another company, so it shows that listing is
        // scoped by company. The session is switched back so the main company is current again.
        const int other = db->references().insertSociete({{"nom", "Autre"}, {"adresse", ""}, {"telephone", ""}});
        db->session().setCompanyId(other);
        add(person("AILLEURS", "31/03/2009"));
        db->session().setCompanyId(m_societe);

        bool ok = false;
        QStringList due;
        for (const FieldMap& entry : Retention::dueEntries(m_societe, today, &ok))
            due << entry.value("nom");
        QVERIFY(ok);
        // The due entries come back in insertion order: LONGTEMPS (register number 1), then
        // CINQANSUNJOUR (number 2).
        QCOMPARE(due, (QStringList{"LONGTEMPS", "CINQANSUNJOUR"}));
        // Company 0 gives 3, which matches the two due entries here plus AILLEURS in the other
        // company.
        QCOMPARE(Retention::dueEntries(0, today, &ok).size(), 3);

        const AttachmentFolder folder(m_dir->filePath("pieces"));
        // Each entry that is not due must be refused with a non-empty reason. Its full field map
        // must be identical afterwards, so a refusal writes nothing.
        for (const QString kept : {"CINQANSJUSTE", "RECENT", "PRESENT", "BROUILLON"}) {
            const FieldMap before = db->persons().getPersonne(ids.value(kept));
            QString reason;
            QVERIFY2(!Retention::anonymise(ids.value(kept), today, folder, &reason), qPrintable(kept));
            QVERIFY(!reason.isEmpty());
            QCOMPARE(db->persons().getPersonne(ids.value(kept)), before);
        }
        QString reason;
        // One day later, on 16/06/2026, the exit of 15/06/2021 is more than five years old, so the
        // same entry is now accepted.
        QVERIFY(Retention::anonymise(ids.value("CINQANSJUSTE"), today.addDays(1), folder, &reason));
        QVERIFY2(Retention::anonymise(ids.value("LONGTEMPS"), today, folder, &reason), qPrintable(reason));
        // Done once: no longer listed.
        due.clear();
        // LONGTEMPS and CINQANSJUSTE are both anonymised now, so only CINQANSUNJOUR is left.
        for (const FieldMap& entry : Retention::dueEntries(m_societe, today, &ok))
            due << entry.value("nom");
        QCOMPARE(due, QStringList{"CINQANSUNJOUR"});
        // The describe format is "N° <num_ordre> - NOM prenom - contract - entrée <date> - sortie
        // <date>". The number 2 comes from CINQANSUNJOUR being the second entry added.
        QCOMPARE(Retention::describe(Retention::dueEntries(m_societe, today, &ok).first()),
                 QStringLiteral("N° 2 - CINQANSUNJOUR Camille - C.D.I - entrée 01/02/2008 - sortie 14/06/2021"));
    }

    // Checks that anonymisation clears personal data in the entry, in its mentions, history,
    // attachments and journal rows. It also checks that the seal still verifies and that a second
    // due entry is not touched.
    void personalDataReplacedEverywhere()
    {
        // The extra fields add an identity document number, a free comment, a tutor name, a
        // qualification and internship dates, all of which must be emptied afterwards.
        const int id = add(person("DUPONT", "31/03/2010",
                                  {{"etr_num_doc", "PERMIS-123"},
                                   {"commentaire", "rappel"},
                                   {"stage_nom_tuteur", "MARTIN"},
                                   {"type_contrat", "STAGIAIRE"},
                                   {"qualification", "Employé, coefficient 150"},
                                   {"stage_date_debut", "01/02/2008"},
                                   {"date_fin_prevue", "30/06/2008"}}));
        // The neighbour is also due and has its own attachment, so any erasure that spills beyond
        // the given id would show up on it.
        const int neighbour = add(person("VOISIN", "31/03/2010", {{"qualification", "Cadre"}}));
        // History rows: a former name, birth date and job.
        FieldMap changed = db->persons().getPersonne(id);
        // getPersonne returns dates in stored form. They are turned back into the shown form, the
        // same form person() feeds to insertPersonne, before updatePersonne is called.
        for (const QString& field : PersonEntries::personneDateFields())
            changed[field] = PersonEntries::toShownDate(changed.value(field));
        changed["nom"] = "DURAND";
        changed["date_naissance"] = "18/05/1984";
        changed["poste"] = "CHEF";
        // Changing the name, birth date and job writes three history rows that hold personal
        // values.
        QVERIFY(db->persons().updatePersonne(id, changed));
        // Attachments, with their files.
        const AttachmentFolder folder(m_dir->filePath("pieces"));
        // Each attachment has a file copied into the person's folder by folder.add and a row
        // inserted separately in the store. The test creates both for the person and for the
        // neighbour.
        QTemporaryDir sources;
        QFile source(sources.filePath("passeport.pdf"));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("%PDF passeport");
        source.close();
        QString reason;
        QVERIFY(folder.add(source.fileName(), id, "passeport.pdf", &reason));
        QVERIFY(db->attachments().insertAttachement(QString::number(id), "passeport", "passeport.pdf") > 0);
        QVERIFY(folder.add(source.fileName(), neighbour, "passeport.pdf", &reason));
        QVERIFY(db->attachments().insertAttachement(QString::number(neighbour), "passeport", "passeport.pdf") > 0);
        // These snapshots, taken before anonymising, are what the later assertions compare
        // against.
        const FieldMap before = db->persons().getPersonne(id);
        const QList<QStringList> historyBefore = historyOf(id);
        const QList<Journal::Row> journalBefore = journalRows();

        QVERIFY2(Retention::anonymise(id, today, folder, &reason), qPrintable(reason));
        const FieldMap after = db->persons().getPersonne(id);
        QCOMPARE(after.value("nom"), QStringLiteral("ANONYME"));
        for (const char* erased :
             {"prenom", "nom_naissance", "numero_ss", "etr_num_doc", "commentaire", "stage_nom_tuteur"})
            QCOMPARE(after.value(erased), QString());
        // The birth date keeps only its year, in stored form. For example, 18/05/1984 becomes
        // 1984-01-01.
        QCOMPARE(after.value("date_naissance"), QStringLiteral("1984-01-01"));
        // Nothing of the mentions kept beside the entry stays either.
        QCOMPARE(before.value("qualification"), QStringLiteral("Employé, coefficient 150"));
        QSqlQuery mentions;
        QVERIFY(mentions.exec(QStringLiteral("SELECT count(*) FROM personne_mentions WHERE personne_id = %1").arg(id)));
        QVERIFY(mentions.next());
        QCOMPARE(mentions.value(0).toInt(), 0);
        for (const char* erased : {"qualification", "stage_date_debut", "date_fin_prevue"})
            QCOMPARE(after.value(erased), QString());
        // Register number, contract, dates, job, service, sex, company, draft flag and nationality
        // are kept. These are the fields that numbering and the statistics read.
        for (const char* kept : {"num_ordre", "type_contrat", "date_entree", "date_sortie", "poste", "service", "sexe",
                                 "societe_id", "brouillon", "nationalite"})
            QCOMPARE(after.value(kept), before.value(kept));

        // History rows of the erased fields lose their values; the others
        // keep theirs.
        const QList<QStringList> history = historyOf(id);
        // History rows are emptied, not deleted, so their count stays the same.
        QCOMPARE(history.size(), historyBefore.size());
        for (const QStringList& row : history) {
            // field_value holds the value before each change. So the poste row still reads
            // CUISINIER, which is kept, while the nom and date_naissance rows become empty.
            if (row.first() == "nom" || row.first() == "date_naissance")
                QCOMPARE(row.last(), QString());
            else if (row.first() == "poste")
                QCOMPARE(row.last(), QStringLiteral("CUISINIER"));
        }
        for (const QStringList& row : history)
            QVERIFY(!row.last().contains("DUPONT") && !row.last().contains("DURAND"));

        QVERIFY(db->attachments().getAttachements(QString::number(id)).isEmpty());
        QVERIFY(!QFileInfo::exists(folder.personFolder(id)));

        // One journal row names the register number and nothing personal;
        // the rows written before about the person lose their values and
        // keep everything else; the other rows stay as they were.
        const QList<Journal::Row> journal = journalRows();
        // Exactly one journal row is added. Every earlier row is compared column by column at the
        // same position.
        QCOMPARE(journal.size(), journalBefore.size() + 1);
        int erasedRows = 0;
        // Rows about this person lose before, after and detail, and keep their id, dates, account,
        // workstation and act. Rows about anyone else must match exactly.
        for (int i = 0; i < journalBefore.size(); ++i) {
            Journal::Row expected = journalBefore.at(i);
            if (expected.personneId == id) {
                expected.avant.clear();
                expected.apres.clear();
                expected.detail.clear();
                ++erasedRows;
            }
            QCOMPARE(written(journal.at(i)), written(expected));
        }
        // At least three earlier rows concern the person: the insertion, the validation and the
        // update.
        QVERIFY(erasedRows >= 3); // written, validated, changed
        const Journal::Row act = journal.last();
        QCOMPARE(act.acte, QStringLiteral("Anonymisation"));
        QCOMPARE(act.detail, QStringLiteral("fiche n° 1 : données personnelles et pièces jointes effacées"));
        QCOMPARE(act.personneId, qint64(id));
        QCOMPARE(act.personne, QStringLiteral("ANONYME"));
        // All written columns are joined and searched for each personal fragment. "1984-05"
        // catches a birth month left in stored form.
        for (const char* personal : {"DUPONT", "DURAND", "Camille", "284057512345678", "1984-05", "PERMIS"})
            QVERIFY2(!written(act).join(QLatin1Char('|')).contains(QString::fromUtf8(personal)), personal);
        // The rewritten entry and history rows are sealed again.
        const SealCheck::Report report = SealCheck::verify(QSqlDatabase::database(), Seal::key());
        QVERIFY2(report.intact(), qPrintable(report.firstProblem()));
        QVERIFY(report.unsealed.isEmpty());
        // The same data file is also checked by the admin tool's verify command, started with this
        // register's ini; success is exit code 0.
        const TestSupport::ProgramResult verified = TestSupport::runAdmin(
            m_registers.filePath("ledgora.ini"), {"verify", QSqlDatabase::database().databaseName()});
        QVERIFY2(verified.code == 0, qPrintable(verified.out + verified.err));
        // The neighbour keeps everything.
        QCOMPARE(db->persons().getPersonne(neighbour).value("nom"), QStringLiteral("VOISIN"));
        QCOMPARE(db->persons().getPersonne(neighbour).value("qualification"), QStringLiteral("Cadre"));
        QCOMPARE(db->attachments().getAttachements(QString::number(neighbour)).size(), 1);
        QVERIFY(QFileInfo::exists(folder.filePath(neighbour, "passeport.pdf")));
    }

    // No former value is left anywhere in the data file, free pages
    // included, and the seal verifies: history and journal rows keep their
    // values' commitments. A row of the older form is sealed again.
    void noFormerValueLeftInTheFile()
    {
        // Values that must appear in the file before and nowhere after: the first name, the given
        // name, the later name, the social security number and the document number.
        const QStringList former{"ZORGLUBIEN", "Philibertine", "WQXKMNAZ", "287057512399988", "PASSE-77Q"};
        const int id
            = add(person("ZORGLUBIEN", "31/03/2010", {{"prenom", "Philibertine"}, {"numero_ss", "287057512399988"}}));
        // This update puts the first name and the document number into history rows as former
        // values.
        FieldMap changed = db->persons().getPersonne(id);
        for (const QString& field : PersonEntries::personneDateFields())
            changed[field] = PersonEntries::toShownDate(changed.value(field));
        changed["nom"] = "WQXKMNAZ";
        changed["etr_num_doc"] = "PASSE-77Q";
        QVERIFY(db->persons().updatePersonne(id, changed));
        // A journal row as older versions sealed it: every value in its link.
        {
            // The journal row is inserted with raw SQL, so no application code clears it. Its
            // detail carries personal values.
            QSqlQuery insert;
            QVERIFY(insert.exec(QStringLiteral("INSERT INTO journal (date_utc, date_locale, compte, poste, acte,"
                                               " personne_id, detail) VALUES ('2019-01-02 10:00:00',"
                                               " '2019-01-02 11:00:00', 'admin', 'poste', 'Import', %1,"
                                               " 'ZORGLUBIEN 287057512399988')")
                                    .arg(id)));
            // The row id of the raw insert is used to read the row back and seal it with all its
            // current values.
            const qint64 row = insert.lastInsertId().toLongLong();
            QStringList values;
            Seal::Writer writer;
            QVERIFY(Seal::readRow(Seal::Nature::Journal, row, &values));
            QVERIFY(writer.add(Seal::Nature::Journal, row, Seal::ajout, 0, values) && writer.finish());
        }
        const QString file = QSqlDatabase::database().databaseName();
        // The whole data file, free pages included, is decrypted with the test key. The former
        // values found are returned in the order of `former`. If decryption yields nothing, the
        // list holds only the error text, so a comparison fails and shows why.
        const auto leftIn = [&] {
            QString error;
            const QByteArray plain = PlainPages::decrypt(file, TestSupport::testDataFileKey(), &error);
            QStringList found;
            if (plain.isEmpty())
                return QStringList{error};
            for (const QString& value : former) {
                if (plain.contains(value.toUtf8()))
                    found << value;
            }
            return found;
        };
        // The reading sees every value before.
        QCOMPARE(leftIn(), former);

        const AttachmentFolder folder(m_dir->filePath("pieces"));
        QString reason;
        QVERIFY2(Retention::anonymise(id, today, folder, &reason), qPrintable(reason));
        QCOMPARE(leftIn(), QStringList());
        const SealCheck::Report report = SealCheck::verify(QSqlDatabase::database(), Seal::key());
        QVERIFY2(report.intact(), qPrintable(report.firstProblem()));
        QVERIFY(report.unsealed.isEmpty());
        const TestSupport::ProgramResult verified
            = TestSupport::runAdmin(m_registers.filePath("ledgora.ini"), {"verify", file});
        QVERIFY2(verified.code == 0, qPrintable(verified.out + verified.err));

        // An erased value written back is an alteration, in either form.
        const QString erasedRows[] = {
            QStringLiteral("journal SET detail = '%1' WHERE personne_id = %2 AND acte <> 'Anonymisation'"),
            QStringLiteral("personnes_updates SET field_value = '%1' WHERE personne_id = %2 AND field_name = 'nom'")};
        for (const QString& rows : erasedRows) {
            QSqlQuery query;
            // Writing the erased name back into a journal detail or a history value must break the
            // seal, so the seal commits to the emptied form.
            QVERIFY(query.exec(QStringLiteral("UPDATE ") + rows.arg("ZORGLUBIEN").arg(id)));
            QVERIFY(!SealCheck::verify(QSqlDatabase::database(), Seal::key()).intact());
            // Writing the empty value back restores an intact seal, so the next template starts
            // from a verified state.
            QVERIFY(query.exec(QStringLiteral("UPDATE ") + rows.arg("").arg(id)));
            QVERIFY(SealCheck::verify(QSqlDatabase::database(), Seal::key()).intact());
        }
    }

    // Numbering and the statistics of the tab stay the same, now and at a
    // past date when the person was on the staff.
    void numberingAndStatisticsUnchanged()
    {
        // Three entries with different sex, birth date, contract and exit. Only PARTI is
        // anonymised.
        const int gone = add(person("PARTI", "31/03/2010", {{"sexe", "M"}}));
        add(person("RESTE", "", {{"date_naissance", "03/11/1990"}}));
        add(person("AUTRE", "15/09/2011", {{"type_contrat", "C.D.D"}}));
        // Statistics are gathered at today and on 01/06/2009, when PARTI (entered 01/02/2008, left
        // in 2010) was on the staff. Ages are taken at today only: born 17/05/1984 or reduced to
        // 01/01/1984, the age on 15/06/2026 is 42 either way.
        const auto figures = [&] {
            QList<FieldMapList> all;
            for (const QDate& day : {today, QDate(2009, 6, 1)}) {
                StatsFilter filter;
                filter.today = day;
                all << StatsQueries::getStatsEffectifs(m_societe, "sexe", filter)
                    << StatsQueries::getStatsEmbauches(m_societe, "type_contrat", filter)
                    << StatsQueries::getStatsRepartition(m_societe, "sexe", "type_contrat", filter)
                    << StatsQueries::getStatsRepartition(m_societe, "poste", "", filter)
                    << StatsQueries::getStatsAnciennete(m_societe, "sexe", filter);
            }
            StatsFilter now;
            now.today = today;
            all << StatsQueries::getStatsAge(m_societe, "sexe", now);
            return all;
        };
        // QCOMPARE on the lists needs every group and every value to be equal before and after.
        const QList<FieldMapList> before = figures();
        QString reason;
        QVERIFY(Retention::anonymise(gone, today, AttachmentFolder(m_dir->filePath("pieces")), &reason));
        QCOMPARE(figures(), before);

        // The next entry gets number 4 after three entries, and the anonymised entry keeps number
        // 1, so no number is freed or reused.
        const int next = add(person("NOUVEAU", ""));
        QCOMPARE(db->persons().getPersonne(next).value("num_ordre"), QStringLiteral("4"));
        QCOMPARE(db->persons().getPersonne(gone).value("num_ordre"), QStringLiteral("1"));
    }

    void dialogAnonymisesAfterConfirmation()
    {
        // In a fresh register ANCIEN gets id 1, which the later getPersonne(1) relies on.
        add(person("ANCIEN", "31/03/2010"));
        add(person("ACTUEL", ""));
        RetentionDialog dialog;
        dialog.show();
        // The widgets are found by object name. Column 1 holds the name and column 5 the exit
        // date.
        auto* table = dialog.findChild<QTableWidget*>("tableDeparts");
        auto* anonymiser = dialog.findChild<QPushButton*>("bAnonymiser");
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("ANCIEN"));
        QCOMPARE(table->item(0, 5)->text(), QStringLiteral("31/03/2010"));
        TestSupport::saveScreenshot(&dialog, QStringLiteral("departs-5-ans"));

        // With Non answered, exactly one prompt is shown, its default button is Non and its text
        // names the entry. The row stays, and anonymised() stays false.
        UserPrompt::queueAnswer("Non");
        anonymiser->click();
        QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().defaultButton, QStringLiteral("Non"));
        QVERIFY(shown.first().text.contains(QStringLiteral("N° 1 - ANCIEN Camille")));
        QCOMPARE(table->rowCount(), 1);
        QVERIFY(!dialog.anonymised());

        // With Oui the row goes away, the button is disabled once the table is empty, and entry 1
        // now reads ANONYME.
        UserPrompt::queueAnswer("Oui");
        anonymiser->click();
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(!anonymiser->isEnabled());
        QVERIFY(dialog.anonymised());
        QCOMPARE(db->persons().getPersonne(1).value("nom"), QStringLiteral("ANONYME"));
    }

    void command()
    {
        add(person("ANCIEN", "31/03/2010"));
        add(person("ACTUEL", ""));
        const QString file = QSqlDatabase::database().databaseName();
        // The admin tool is started from the build folder with this register's installation ini.
        // The input goes to stdin and the channel is closed so the tool sees end of input. The
        // call waits up to 60 s and returns the exit code and standard output.
        const auto run = [&](const QStringList& args, const QByteArray& input) {
            QProcess tool;
            tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                       QStringList{"--installation", m_registers.filePath("ledgora.ini")} + args);
            tool.write(input);
            tool.closeWriteChannel();
            tool.waitForFinished(60000);
            return qMakePair(tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()));
        };
        const QString company = QString::number(m_societe);
        // Listing succeeds with two non-empty lines, and the first describes entry 1. An unknown
        // company id makes the tool exit with 4.
        const auto listed = run({"retention", file, "--company", company}, {});
        QCOMPARE(listed.first, 0);
        const QStringList lines = listed.second.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.first().startsWith(QStringLiteral("N° 1 - ANCIEN")), qPrintable(lines.first()));
        QCOMPARE(run({"retention", file, "--company", "999"}, {}).first, 4);

        // Answering "non" after the account input ends with exit code 4, and entry 1 keeps its
        // name.
        QCOMPARE(run({"retention", file, "--company", company, "--anonymise", "--account", "admin"},
                     TestSupport::adminAccountInput() + "non\n")
                     .first,
                 4);
        QCOMPARE(db->persons().getPersonne(1).value("nom"), QStringLiteral("ANCIEN"));
        // The backups made before keep the data: removed only when asked.
        const auto holdsName = [&](const QString& copy) {
            QString error;
            const QByteArray plain = PlainPages::decrypt(copy, TestSupport::testDataFileKey(), &error);
            return plain.isEmpty() ? error : QString(plain.contains("ANCIEN") ? "ANCIEN" : "");
        };
        // Even with "oui", a run with neither --company nor --remove-older-backups exits with 4
        // and anonymises nothing.
        const auto withoutConsent
            = run({"retention", file, "--anonymise", "--account", "admin"}, TestSupport::adminAccountInput() + "oui\n");
        QCOMPARE(withoutConsent.first, 4);
        QCOMPARE(db->persons().getPersonne(1).value("nom"), QStringLiteral("ANCIEN"));
        // The copies ledgora-admin made, in the user's data folder.
        const auto copiesOfTool = [&] {
            QStandardPaths::setTestModeEnabled(false);
            const QList<BackupCatalog::Copy> copies = BackupCatalog::copiesOf(file);
            QStandardPaths::setTestModeEnabled(true);
            return copies;
        };
        // At least one copy made before anonymisation still holds the name, which is why removing
        // them has to be asked for.
        const QList<BackupCatalog::Copy> older = copiesOfTool();
        QVERIFY(!older.isEmpty());
        QVERIFY(std::any_of(older.cbegin(), older.cend(),
                            [&](const BackupCatalog::Copy& copy) { return holdsName(copy.path) == "ANCIEN"; }));
        // With --remove-older-backups the run succeeds and reports both the anonymised entry and
        // the removed copies. Exactly one copy is left; it does not hold the name and it verifies.
        const auto done = run({"retention", file, "--anonymise", "--remove-older-backups", "--account", "admin"},
                              TestSupport::adminAccountInput() + "oui\n");
        QCOMPARE(done.first, 0);
        QVERIFY(done.second.contains(QStringLiteral("N° 1 anonymisée")));
        QVERIFY(done.second.contains(QStringLiteral("sauvegarde(s) faite(s) avant l'anonymisation supprimée(s)")));
        const QList<BackupCatalog::Copy> left = copiesOfTool();
        QCOMPARE(left.size(), 1);
        for (const BackupCatalog::Copy& copy : older)
            QVERIFY(!QFileInfo::exists(copy.path));
        QCOMPARE(holdsName(left.first().path), QString());
        QCOMPARE(run({"verify", left.first().path}, {}).first, 0);
        bool read = false;
        QVERIFY(Journal::read({}, &read).last().detail.contains(
            QStringLiteral("avant l'anonymisation supprimée(s) : elles gardaient")));
        // Only entry 1 changed. The data file verifies, no longer holds the name, and its last
        // journal row is an Anonymisation by account admin.
        QCOMPARE(db->persons().getPersonne(1).value("nom"), QStringLiteral("ANONYME"));
        QCOMPARE(db->persons().getPersonne(2).value("nom"), QStringLiteral("ACTUEL"));
        QCOMPARE(run({"verify", file}, {}).first, 0);
        QCOMPARE(journalRows().last().acte, QStringLiteral("Anonymisation"));
        QCOMPARE(holdsName(file), QString());
        QCOMPARE(journalRows().last().compte, QStringLiteral("admin"));
    }
};

// A QApplication is needed because the dialog test creates widgets. qExec runs initTestCase once,
// then init() before each test slot.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TestRetention test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_retention.moc"
