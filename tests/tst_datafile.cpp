// Data file: creation, version steps, backups.

#include "backupkeeping.h"
#include "installation.h"
#include "ordinaryuser.h"
#include "password.h"
#include "registerstore.h"
#include "schema.h"
#include "testsupport.h"
#include "userdatafolder.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <future>
#include <thread>

namespace {

QStringList tableColumns(const QString& table)
{
    QStringList columns;
    QSqlQuery query;
    // Table names come from the tests themselves.
    query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (query.next())
        columns << query.value(1).toString();
    return columns;
}

QStringList schemaObjects(const QString& type)
{
    QStringList names;
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? ORDER BY name"));
    query.addBindValue(type);
    query.exec();
    while (query.next())
        names << query.value(0).toString();
    return names;
}

QString scalar(const QString& sql)
{
    QSqlQuery query(sql);
    return query.next() ? query.value(0).toString() : QStringLiteral("<none>");
}

void exec(const QString& sql)
{
    QSqlQuery query;
    QVERIFY2(query.exec(sql), qPrintable(sql));
}

bool readableByOthers(const QString& path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (QFileInfo(path).permissions() & others) != 0;
}

} // namespace

class TestDataFile : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters registers;
    RegisterStore* db = RegisterStore::getInstance();

    QString path(const QString& name) const { return registers.filePath(name); }
    QString saveFolder() const { return userDataFolder() + QStringLiteral("save/"); }

    // A version-100 register holding old-style data: a "STAGE" entry with
    // history, a tutor written in lower case.
    void makeVersion100(const QString& file)
    {
        QVERIFY(db->createDataFile(file, TestSupport::testAdminPassword()));
        exec(QStringLiteral("INSERT INTO societe (nom, active) VALUES ('Société A', 1)"));
        exec(QStringLiteral("INSERT INTO personnes (id, societe_id, num_ordre, type_contrat, nom, stage_nom_tuteur,"
                            " brouillon, updated) VALUES (1, 1, 1, 'STAGE', 'Durand', 'mme éloïse martin', 0, 1)"));
        exec(QStringLiteral("INSERT INTO personnes_updates (personne_id, field_name, field_value, date)"
                            " VALUES (1, 'type_contrat', 'STAGE', '2019-05-02 10:00:00')"));
        exec(QStringLiteral("INSERT INTO personnes_updates (personne_id, field_name, field_value, date)"
                            " VALUES (1, 'stage_nom_tuteur', 'm. petit', '2019-05-02 10:00:00')"));
    }

private slots:

    void createdFileHasVersion100AndAdmin()
    {
        const QString file = path(QStringLiteral("new.ldg"));
        QVERIFY(db->createDataFile(file, QStringLiteral("s3cret-du-registre")));
        QCOMPARE(db->schemaVersion(), 100);
        // And sqlite_sequence, and the tables of the journal, the seal, the
        // roles, the signed acts, the recovery code and the commitments of
        // personal values.
        const QStringList tables = schemaObjects(QStringLiteral("table"));
        QCOMPARE(tables.size(), 8 + 1 + 11);
        for (const char* audit :
             {"journal", "sceau", "sceau_tete", "sceau_validations", "roles", "cle_registre", "cles_comptes",
              "cle_registre_enveloppes", "actes_signes", "cle_registre_secours", "valeurs_personnelles"})
            QVERIFY2(tables.contains(QLatin1String(audit)), audit);
        QCOMPARE(schemaObjects(QStringLiteral("index")).size(), 17 + 1 + 5); // the UNIQUE of acces, the audit's

        QSqlQuery admin(QStringLiteral("SELECT pseudo, password, actif, administrator, societe_acces FROM acces"));
        QVERIFY(admin.next());
        QCOMPARE(admin.value(0).toString(), QStringLiteral("admin"));
        QVERIFY(Password::isHashed(admin.value(1).toString()));
        QVERIFY(Password::verify(admin.value(1).toString(), QStringLiteral("s3cret-du-registre")));
        QCOMPARE(admin.value(2).toInt(), 1);
        QCOMPARE(admin.value(3).toInt(), 1);
        QVERIFY(admin.value(4).isNull());
        QVERIFY(!admin.next());

        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QVERIFY(!raw.read(16).startsWith("SQLite format 3"));
        QVERIFY(!readableByOthers(file));
    }

    void createRefusesExistingFile()
    {
        const QString file = path(QStringLiteral("existing.ldg"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        QVERIFY(!db->createDataFile(file, QStringLiteral("x")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep me"));
        QVERIFY(!db->createDataFile(QString(), QStringLiteral("x")));
    }

    void failedCreationKeepsTheOpenFile()
    {
        QVERIFY(TestSupport::createAndOpenRegister(path(QStringLiteral("current.ldg"))));
        QVERIFY(db->references().insertSociete({{"nom", "En cours"}}) > 0);
        const QString unreachable = path(QStringLiteral("absent-folder/new.ldg"));
        QVERIFY(!db->createDataFile(unreachable, TestSupport::testAdminPassword()));
        QVERIFY(!QFileInfo::exists(unreachable));
        QVERIFY(!db->lastError().isEmpty());
        QCOMPARE(db->references().getSocietesActives().value(0).value("nom"), QStringLiteral("En cours"));
    }

    void emptyAdminPasswordTakesInstallationDefault()
    {
        QVERIFY(db->createDataFile(path(QStringLiteral("default.ldg")), QString()));
        QVERIFY(db->accounts().login(QStringLiteral("admin"), Installation::defaultAdminPassword()).value("pseudo")
                == "admin");
    }

    void version100ReachesVersion130()
    {
        const QString file = path(QStringLiteral("v100.ldg"));
        makeVersion100(file);
        QVERIFY(db->openDataFile(file));

        QCOMPARE(db->schemaVersion(), 130);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM config")), QStringLiteral("1"));
        QCOMPARE(tableColumns(QStringLiteral("personnes")), Schema::personneColumns());
        QCOMPARE(tableColumns(QStringLiteral("personnes")).size(), 41);
        QCOMPARE(tableColumns(QStringLiteral("interim")),
                 QStringList({"id", "nom", "adresse", "telephone", "commentaire", "active"}));
        // Data survives the rebuilds, renamed and upper-cased.
        QCOMPARE(scalar(QStringLiteral("SELECT type_contrat FROM personnes WHERE id = 1")),
                 QStringLiteral("STAGIAIRE"));
        QCOMPARE(scalar(QStringLiteral("SELECT stage_nom_tuteur FROM personnes WHERE id = 1")),
                 QStringLiteral("MME éLOïSE MARTIN")); // SQLite's upper() changes ASCII only
        QCOMPARE(scalar(QStringLiteral("SELECT field_value FROM personnes_updates WHERE field_name = 'type_contrat'")),
                 QStringLiteral("STAGIAIRE"));
        QCOMPARE(scalar(QStringLiteral("SELECT field_value FROM personnes_updates WHERE field_name = "
                                       "'stage_nom_tuteur'")),
                 QStringLiteral("M. PETIT"));
        QCOMPARE(scalar(QStringLiteral("SELECT date FROM personnes_updates WHERE field_name = 'type_contrat'")),
                 QStringLiteral("2019-05-02 10:00:00"));
        QCOMPARE(db->accounts().login(QStringLiteral("admin"), TestSupport::testAdminPassword()).value("pseudo"),
                 QStringLiteral("admin"));

        const QStringList indexes = schemaObjects(QStringLiteral("index"));
        for (const char* expected :
             {"idx_personne_search", "idx_personne_poste", "idx_personne_service", "idx_personne_brouillon",
              "idx_personne_num_ordre", "idx_personne_type_contrat", "idx_personne_cadre", "idx_personne_temps_partiel",
              "idx_personne_date_entree", "idx_personne_date_sortie", "idx_unq_attachement", "idx_ecoles",
              "idx_group_employeur", "idx_session_search", "idx_societe"})
            QVERIFY2(indexes.contains(QLatin1String(expected)), expected);
        QVERIFY(!indexes.contains(QStringLiteral("idx_acces")));
        QVERIFY(!indexes.contains(QStringLiteral("idx_personnes_updates")));
        // Two accounts may now share one company list.
        exec(QStringLiteral("INSERT INTO acces (pseudo, password, actif, administrator, societe_acces)"
                            " VALUES ('a', 'x', 1, 0, '1'), ('b', 'y', 1, 0, '1')"));
        // Date defaults are CURRENT_TIMESTAMP after the rebuild.
        exec(QStringLiteral("INSERT INTO personnes (societe_id, nom) VALUES (1, 'Neuf')"));
        QVERIFY(scalar(QStringLiteral("SELECT date_creation FROM personnes WHERE nom = 'Neuf'")).startsWith("20"));
    }

    // The statements a login runs on a large register find their rows
    // through an index: the list in register order, a company's first entry
    // without sorting the company, its first entry year without its rows.
    void loginStatementsUseIndexes_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("index");
        QTest::newRow("list") << "SELECT * FROM personnes WHERE societe_id = 1 AND brouillon = 0"
                                 " ORDER BY num_ordre ASC, id ASC"
                              << "USING INDEX idx_personne_numerotation";
        QTest::newRow("first hire") << "SELECT * FROM personnes WHERE societe_id = 1 AND brouillon = 0"
                                       " AND type_contrat <> 'STAGIAIRE' AND ifnull(date_entree, '') <> ''"
                                       " ORDER BY date_entree ASC LIMIT 1"
                                    << "USING INDEX idx_personne_premiere_embauche";
        QTest::newRow("first year") << "SELECT min(strftime('%Y', date_entree)) FROM personnes WHERE societe_id = 1"
                                       " AND brouillon = 0 AND ifnull(date_entree, '') <> ''"
                                    << "USING COVERING INDEX idx_personne_premiere_embauche";
    }

    void loginStatementsUseIndexes()
    {
        QFETCH(QString, statement);
        QFETCH(QString, index);
        QVERIFY(TestSupport::createAndOpenRegister(
            path(QStringLiteral("plans-%1.ldg").arg(QString::fromLatin1(QTest::currentDataTag())))));
        QSqlQuery plan(QStringLiteral("EXPLAIN QUERY PLAN ") + statement);
        QStringList steps;
        while (plan.next())
            steps << plan.value(3).toString();
        QVERIFY2(steps.size() == 1 && steps.first().contains(index), qPrintable(steps.join(QLatin1String(" | "))));
    }

    // The first hire of a company is shown on the login page: its statement
    // walks an index in date order and stops at the first match, instead of
    // reading and sorting every entry of the company.
    void firstHireReadsAnIndexInDateOrder_data()
    {
        QTest::addColumn<QString>("comparison");
        QTest::newRow("employees") << "<>";
        QTest::newRow("interns") << "=";
    }

    void firstHireReadsAnIndexInDateOrder()
    {
        QFETCH(QString, comparison);
        QVERIFY(registers.openNew());
        QSqlQuery plan;
        plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN select * from personnes where societe_id = ? and brouillon = 0 "
                                    "and type_contrat %1 ? and ifnull(date_entree, '') <> '' order by date_entree ASC "
                                    "limit 1")
                         .arg(comparison));
        plan.addBindValue(1);
        plan.addBindValue(QStringLiteral("STAGIAIRE"));
        QVERIFY2(plan.exec(), qPrintable(plan.lastError().text()));
        QStringList steps;
        while (plan.next())
            steps << plan.value(plan.record().count() - 1).toString();
        QVERIFY2(steps.join(QLatin1Char(' ')).contains(QStringLiteral("USING INDEX idx_personne_premiere_embauche")),
                 qPrintable(steps.join(QLatin1Char('\n'))));
        QVERIFY2(!steps.join(QLatin1Char(' ')).contains(QStringLiteral("TEMP B-TREE")),
                 qPrintable(steps.join(QLatin1Char('\n'))));
    }

    // An earlier build added an index on the first columns of the first-hire
    // index; SQLite would keep choosing it, so opening the file drops it.
    void supersededIndexIsDropped()
    {
        const QString file = path(QStringLiteral("superseded.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(file));
        exec(QStringLiteral("CREATE INDEX [idx_personne_societe_entree] ON [personnes]"
                            " ([societe_id] ASC, [brouillon] ASC, [date_entree] ASC)"));
        QVERIFY(db->openDataFile(file));
        const QStringList indexes = schemaObjects(QStringLiteral("index"));
        QVERIFY(!indexes.contains(QStringLiteral("idx_personne_societe_entree")));
        QVERIFY(indexes.contains(QStringLiteral("idx_personne_premiere_embauche")));
        QSqlQuery plan(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM personnes WHERE societe_id = 1"
                                      " AND brouillon = 0 AND type_contrat = 'STAGIAIRE'"
                                      " AND ifnull(date_entree, '') <> '' ORDER BY date_entree ASC LIMIT 1"));
        QVERIFY(plan.next());
        QVERIFY2(plan.value(3).toString().contains(QStringLiteral("USING INDEX idx_personne_premiere_embauche")),
                 qPrintable(plan.value(3).toString()));
    }

    void laterVersionsGetOnlyTheirSteps_data()
    {
        QTest::addColumn<QString>("storedVersion");
        QTest::addColumn<int>("expected");
        QTest::newRow("120 gets step 130") << "120" << 130;
        QTest::newRow("130 gets nothing") << "130" << 130;
        QTest::newRow("140 gets nothing") << "140" << 140;
    }

    void laterVersionsGetOnlyTheirSteps()
    {
        QFETCH(QString, storedVersion);
        QFETCH(int, expected);
        const QString file = path(QStringLiteral("later-%1.ldg").arg(storedVersion));
        QVERIFY(TestSupport::createAndOpenRegister(file));
        // Undo what step 130 adds, then claim the version under test.
        for (const char* index :
             {"idx_personne_brouillon", "idx_personne_num_ordre", "idx_personne_type_contrat", "idx_personne_cadre",
              "idx_personne_temps_partiel", "idx_personne_date_entree", "idx_personne_date_sortie"})
            exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
        QSqlQuery set;
        set.prepare(QStringLiteral("UPDATE config SET value = ? WHERE name = 'version'"));
        set.addBindValue(storedVersion);
        QVERIFY(set.exec());
        const QStringList tablesBefore = schemaObjects(QStringLiteral("table"));

        QVERIFY(db->openDataFile(file));
        QCOMPARE(db->schemaVersion(), expected);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM config")), QStringLiteral("1"));
        QCOMPARE(schemaObjects(QStringLiteral("table")), tablesBefore);
        const bool step130Ran = schemaObjects(QStringLiteral("index")).contains(QStringLiteral("idx_personne_cadre"));
        QCOMPARE(step130Ran, storedVersion == QLatin1String("120"));
    }

    // A step whose statement fails is rolled back whole; later steps do not
    // run and the file opens at its former version with its data intact.
    void failingStepLeavesFormerVersion_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<int>("expectedVersion");
        QTest::addColumn<int>("expectedColumns");
        QTest::newRow("step 110 fails") << "CREATE TABLE interim (x integer)" << 100 << 39;
        QTest::newRow("step 120 fails") << "CREATE TABLE tmpTable2 (x integer)" << 110 << 41;
    }

    void failingStepLeavesFormerVersion()
    {
        QFETCH(QString, obstacle);
        QFETCH(int, expectedVersion);
        QFETCH(int, expectedColumns);
        const QString file = path(QStringLiteral("failing-%1.ldg").arg(expectedVersion));
        makeVersion100(file);
        if (expectedVersion == 110) {
            db->migrateTo110();
            QCOMPARE(db->schemaVersion(), 110);
        }
        exec(obstacle);

        QVERIFY(db->openDataFile(file));
        QCOMPARE(db->schemaVersion(), expectedVersion);
        QCOMPARE(tableColumns(QStringLiteral("personnes")).size(), expectedColumns);
        QCOMPARE(scalar(QStringLiteral("SELECT nom FROM personnes WHERE id = 1")), QStringLiteral("Durand"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM personnes_updates")), QStringLiteral("2"));
        QCOMPARE(scalar(QStringLiteral("SELECT pseudo FROM acces")), QStringLiteral("admin"));
        const QStringList tables = schemaObjects(QStringLiteral("table"));
        QVERIFY(!tables.contains(QStringLiteral("tmpTable")));
        QVERIFY(!tables.contains(QStringLiteral("acces_old")));
        QCOMPARE(tables.contains(QStringLiteral("config")), expectedVersion >= 110);
        // The connection is usable and outside any transaction.
        exec(QStringLiteral("INSERT INTO societe (nom, active) VALUES ('Après', 1)"));
    }

    void backupNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        const QDateTime when(QDate(2026, 3, 7), QTime(15, 4, 9));
        QTest::newRow("paie.ldg") << "/x/paie.ldg"
                                  << "paie.20260307150409.save.ldg";
        QTest::newRow("a.ldg.ldg") << "/x/a.ldg.ldg"
                                   << "a.20260307150409.save.ldg";
        QTest::newRow("no extension") << "C:/x/registre"
                                      << "registre.20260307150409.save.ldg";
    }

    void backupNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QCOMPARE(RegisterStore::backupFileName(file, QDateTime(QDate(2026, 3, 7), QTime(15, 4, 9))), expected);
    }

    void openingBacksUpARestorableCopy()
    {
        const QString file = path(QStringLiteral("paie.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(file));
        QVERIFY(db->references().insertSociete({{"nom", "Boulangerie"}}) > 0);
        QDir(saveFolder()).removeRecursively();

        QVERIFY(db->openDataFile(file));
        const QStringList copies = QDir(saveFolder()).entryList({QStringLiteral("paie.*")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^paie\\.\\d{14}\\.save\\.ldg$")).match(copies.first()).hasMatch(),
                 qPrintable(copies.first()));

        // The copy is a whole register, still encrypted.
        QVERIFY(db->openDataFile(saveFolder() + copies.first()));
        QCOMPARE(db->references().getSocietesActives().value(0).value("nom"), QStringLiteral("Boulangerie"));
    }

    // The copy waits for another program's write to end instead of taking the
    // file in the middle of it: here the writer spills uncommitted pages into
    // the file, then rolls back; only a copy taken after that is sound.
    void backupWaitsForAWriterToFinish()
    {
        const QString file = path(QStringLiteral("busy.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(file));
        QVERIFY(db->references().insertSociete({{"nom", "Avant"}}) > 0);
        QDir(saveFolder()).removeRecursively();

        std::promise<void> writing;
        std::thread writer([&] {
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), QStringLiteral("w"));
                other.setDatabaseName(file);
                other.setPassword(TestSupport::testDataFileKey());
                other.open();
                QSqlQuery query(other);
                query.exec(QStringLiteral("PRAGMA cache_size = 2"));
                query.exec(QStringLiteral("BEGIN EXCLUSIVE"));
                for (int i = 0; i < 300; ++i)
                    query.exec(QStringLiteral("INSERT INTO societe (nom, active) VALUES (hex(randomblob(400)), 1)"));
                writing.set_value();
                QThread::msleep(500);
                query.exec(QStringLiteral("ROLLBACK"));
                query.finish();
                other.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("w"));
        });
        writing.get_future().wait();
        RegisterStore::backupDataFile(file);
        writer.join();

        const QStringList copies = QDir(saveFolder()).entryList({QStringLiteral("busy.*")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QVERIFY(db->openDataFile(saveFolder() + copies.first()));
        QCOMPARE(scalar(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM societe")), QStringLiteral("1"));
    }

    // Another program writing for longer than the wait: the backup is not
    // taken at all rather than torn, and the next opening takes it.
    void backupUnderALongLockIsPostponed()
    {
        const QString file = path(QStringLiteral("long-lock.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(file));
        QVERIFY(db->references().insertSociete({{"nom", "Avant"}}) > 0);
        QDir(saveFolder()).removeRecursively();
        RegisterStore::setBusyTimeout(200);
        {
            TestSupport::ExclusiveLock other(file);
            QVERIFY(other.isLocked());
            RegisterStore::backupDataFile(file);
            QVERIFY(!db->openDataFile(file));
            QVERIFY2(db->lastError().contains(QStringLiteral("occupé par un autre poste")),
                     qPrintable(db->lastError()));
        }
        RegisterStore::setBusyTimeout(0);
        QCOMPARE(QDir(saveFolder()).entryList({QStringLiteral("long-lock.*")}, QDir::Files), QStringList());

        QVERIFY(db->openDataFile(file));
        const QStringList copies = QDir(saveFolder()).entryList({QStringLiteral("long-lock.*")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QVERIFY(db->openDataFile(saveFolder() + copies.first()));
        QCOMPARE(scalar(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(db->references().getSocietesActives().value(0).value("nom"), QStringLiteral("Avant"));
    }

    // A file the key does not open is still kept, but readable by its owner
    // only, in a folder that only its owner may enter.
    void backupOfAnUnkeyedFileIsOwnerOnly()
    {
        QDir(saveFolder()).removeRecursively();
        const QString file = path(QStringLiteral("plain.ldg"));
        {
            QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
            plain.setDatabaseName(file);
            if (!plain.open()) {
                QFile f(file); // no plain SQLite driver: any bytes the key does not open
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(QByteArray(4096, 'p'));
            } else {
                QVERIFY(QSqlQuery(QStringLiteral("CREATE TABLE personnes (nom text)"), plain).isActive());
                plain.close();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
        QVERIFY(QFile::setPermissions(file, QFileInfo(file).permissions() | QFileDevice::ReadOther));

        QVERIFY(!db->openDataFile(file));
        const QStringList copies = QDir(saveFolder()).entryList({QStringLiteral("plain.*")}, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QVERIFY(!readableByOthers(saveFolder() + copies.first()));
        QVERIFY(!readableByOthers(saveFolder()));
    }

    // A copy is taken at an opening only when the register changed since the
    // newest copy; each day keeps its newest, in both backup folders.
    void backupsFollowChangesAndDays()
    {
        QDateTime now = QDateTime(QDate(2024, 3, 9), QTime(10, 0));
        BackupKeeping::setClock([&now] { return now; });
        const QString file = path(QStringLiteral("unchanged.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(file));
        QDir(saveFolder()).removeRecursively();
        QTemporaryDir second;
        RegisterStore::setSecondBackupFolder(second.path());
        const auto openAt = [&](const QString& when) {
            now = QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd hh:mm"));
            QVERIFY(db->openDataFile(file));
        };
        const auto copies = [&](const QString& folder) {
            return QDir(folder).entryList({QStringLiteral("unchanged.*")}, QDir::Files, QDir::Name);
        };
        const auto expect = [&](const QStringList& stamps) {
            QStringList names;
            for (const QString& stamp : stamps)
                names << QStringLiteral("unchanged.%1.save.ldg").arg(stamp);
            QCOMPARE(copies(saveFolder()), names);
            QCOMPARE(copies(second.path()), names);
        };

        openAt(QStringLiteral("2024-03-09 10:00"));
        expect({"20240309100000"});
        openAt(QStringLiteral("2024-03-09 11:00"));
        openAt(QStringLiteral("2024-03-09 12:00"));
        expect({"20240309100000"});

        // The same day, changed: the day keeps its newest copy.
        QVERIFY(db->references().insertSociete({{"nom", "Changement"}}) > 0);
        openAt(QStringLiteral("2024-03-09 15:00"));
        expect({"20240309150000"});

        // Two days of changes keep two copies.
        QVERIFY(db->references().insertSociete({{"nom", "Lendemain"}}) > 0);
        openAt(QStringLiteral("2024-03-10 09:00"));
        openAt(QStringLiteral("2024-03-10 17:00"));
        expect({"20240309150000", "20240310090000"});

        // The copy kept restores the register as it was then.
        QVERIFY(db->openDataFile(saveFolder() + QStringLiteral("unchanged.20240309150000.save.ldg")));
        QCOMPARE(db->references().getSocietesActives().size(), 1);
        BackupKeeping::setClock({});
        RegisterStore::setSecondBackupFolder(QString());
    }

    // An opening that only reads takes no copy, changed register or not.
    void openingWithoutBackup()
    {
        const QString file = path(QStringLiteral("reads.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(file));
        QVERIFY(db->references().insertSociete({{"nom", "Changement"}}) > 0);
        QDir(saveFolder()).removeRecursively();
        RegisterStore::setBackupAtOpening(false);
        const bool opened = db->openDataFile(file);
        RegisterStore::setBackupAtOpening(true);
        QVERIFY(opened);
        QCOMPARE(QDir(saveFolder()).entryList({QStringLiteral("reads.*")}, QDir::Files), QStringList());
        QVERIFY(db->openDataFile(file));
        QCOMPARE(QDir(saveFolder()).entryList({QStringLiteral("reads.*")}, QDir::Files).size(), 1);
    }

    // A register nobody could change is refused at opening rather than opened
    // with every later change lost.
    void readOnlyRegisterIsRefused_data()
    {
        QTest::addColumn<bool>("folderReadOnly");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only folder") << true;
    }

    void readOnlyRegisterIsRefused()
    {
        QFETCH(bool, folderReadOnly);
        // A folder an ordinary user can reach, holding the installation too.
        QTemporaryDir shared;
        const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(shared.path(), open));
        TestSupport::useTestInstallation(shared.path());
        QVERIFY(QFile::setPermissions(shared.filePath(QStringLiteral("ledgora.ini")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        const QString file = shared.filePath(QStringLiteral("protege.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(file));
        const QFileDevice::Permissions everyone
            = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(file,
                                      folderReadOnly ? everyone | QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                              | QFileDevice::WriteOther
                                                     : everyone));
        if (folderReadOnly)
            QVERIFY(QFile::setPermissions(shared.path(), open & ~QFileDevice::WriteOwner));

        bool opened = true;
        QString reason;
        {
            OrdinaryUser user;
            QVERIFY(user.isOrdinary());
            opened = db->openDataFile(file);
            reason = db->lastError();
        }
        QFile::setPermissions(shared.path(), open);
        TestSupport::useTestInstallation(registers.folder());
        QVERIFY(!opened);
        QVERIFY(!db->isOpen());
        QVERIFY2(reason.contains(QStringLiteral("lecture seule")), qPrintable(reason));
    }

    // A file keyed like a register but holding something else.
    void keyedFileThatIsNoRegisterIsRefused()
    {
        const QString file = path(QStringLiteral("autre-chose.ldg"));
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), QStringLiteral("other"));
            other.setDatabaseName(file);
            other.setPassword(TestSupport::testDataFileKey());
            other.setConnectOptions(QStringLiteral("QSQLITE_CREATE_KEY"));
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(QStringLiteral("CREATE TABLE societe (nom text)"), other).isActive());
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QVERIFY(!db->openDataFile(file));
        QVERIFY(!db->isOpen());
        QVERIFY2(db->lastError().contains(QStringLiteral("n'est pas un registre")), qPrintable(db->lastError()));
        QVERIFY(TestSupport::createAndOpenRegister(path(QStringLiteral("after-other.ldg"))));
    }

    void missingFileMakesNoBackupAndNoConnection()
    {
        QDir(saveFolder()).removeRecursively();
        QVERIFY(!db->openDataFile(path(QStringLiteral("absent.ldg"))));
        QVERIFY(!db->openDataFile(QString()));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("absent.ldg"))));
        QCOMPARE(QDir(saveFolder()).entryList(QDir::Files).size(), 0);
    }

    // Copies of any register past a year go at an opening; other files stay.
    void rotationDeletesCopiesOlderThanAYear()
    {
        QDir().mkpath(saveFolder());
        for (const char* name :
             {"old.20240101000000.save.ldg", "kept.20240102000000.save.ldg", "notes.txt", "other.ldg"}) {
            QFile f(saveFolder() + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        BackupKeeping::setClock([] { return QDateTime(QDate(2025, 1, 1), QTime(12, 0)); });
        const QString file = path(QStringLiteral("rotation.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(file));
        RegisterStore::backupDataFile(file);
        BackupKeeping::setClock({});

        QVERIFY(!QFileInfo::exists(saveFolder() + QStringLiteral("old.20240101000000.save.ldg")));
        QVERIFY(QFileInfo::exists(saveFolder() + QStringLiteral("kept.20240102000000.save.ldg")));
        QVERIFY(QFileInfo::exists(saveFolder() + QStringLiteral("notes.txt")));
        QVERIFY(QFileInfo::exists(saveFolder() + QStringLiteral("other.ldg")));
    }

    // A copy cut short by a run killed during the opening backup goes at the
    // next opening, in both folders.
    void leftoverCopiesGoAtOpening()
    {
        QTemporaryDir second;
        RegisterStore::setSecondBackupFolder(second.path());
        const QString file = path(QStringLiteral("killed.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(file));
        QVERIFY(db->references().insertSociete({{"nom", "Dupont"}}) > 0);
        db->closeDataFile();
        QStringList leftovers;
        for (const QString& folder : {saveFolder(), second.path() + QLatin1Char('/')}) {
            leftovers << folder + QStringLiteral("killed.20240310090000.save.ldg.partiel")
                      << folder + QStringLiteral("killed.20240310090000.save.ldg.Xy12Zt.partiel");
        }
        for (const QString& leftover : qAsConst(leftovers))
            QVERIFY(QFile::copy(file, leftover));
        RegisterStore::setBackupAtOpening(false);
        const bool opened = db->openDataFile(file);
        RegisterStore::setBackupAtOpening(true);
        RegisterStore::setSecondBackupFolder(QString());
        QVERIFY(opened);
        for (const QString& leftover : qAsConst(leftovers))
            QVERIFY2(!QFileInfo::exists(leftover), qPrintable(leftover));
    }

    void wrongKeyOrForeignFileDoesNotOpen()
    {
        const QString file = path(QStringLiteral("keyed.ldg"));
        QVERIFY(TestSupport::createAndOpenRegister(file));
        const QString otherIni = path(QStringLiteral("other.ini"));
        {
            QSettings ini(otherIni, QSettings::IniFormat);
            ini.setValue(QStringLiteral("dataFileKey"), QStringLiteral("une autre clé"));
        }
        Installation::setFilePath(otherIni);
        QVERIFY(!db->openDataFile(file));
        QVERIFY(!db->isOpen());
        QVERIFY(!db->lastError().isEmpty());
        TestSupport::useTestInstallation(registers.folder());

        const QString foreign = path(QStringLiteral("foreign.ldg"));
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'z'));
        f.close();
        QVERIFY(!db->openDataFile(foreign));
        QVERIFY(TestSupport::createAndOpenRegister(path(QStringLiteral("after.ldg"))));
    }
};

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
