// Backups kept for years: the second backup place, the list of copies,
// restoring one into the live register while other programs hold it open,
// the "Sauvegardes" dialog and the commands of ledgora-admin.

#include "backupcatalog.h"
#include "backupsdialog.h"
#include "configuration.h"
#include "installation.h"
#include "journal.h"
#include "mainwindow.h"
#include "registerstore.h"
#include "restore.h"
#include "sealcheck.h"
#include "settings.h"
#include "smalldisk.h"
#include "testsupport.h"
#include "userprompt.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every group and other permission bit; ANDing a file's permissions with it checks that a copy is
// readable and writable by its owner only.
constexpr QFileDevice::Permissions groupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Returns an empty array when the file cannot be opened, so comparing a missing file gives the
// same result as comparing an empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// False on a failed open or a short write; callers wrap it in QVERIFY.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Counts rows of personnes on the given connection, the default one unless another is passed. It
// returns -1 when the query fails, so a broken register never matches an expected count.
int count(const QSqlDatabase& db = QSqlDatabase::database())
{
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT count(*) FROM personnes")) && query.next() ? query.value(0).toInt() : -1;
}

// Only regular files ending in ".save.ldg", in name order; since names carry a yyyyMMddhhmmss
// stamp, name order is time order within one stem.
QStringList backupsIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.save.ldg")}, QDir::Files, QDir::Name);
}

// An empty list when Journal::read reports failure, so size checks fail instead of reading partial
// rows.
QList<Journal::Row> journalRows()
{
    bool ok = false;
    const QList<Journal::Row> rows = Journal::read({}, &ok);
    return ok ? rows : QList<Journal::Row>();
}

// Empty only when the seal report is intact and no row is unsealed; otherwise the first problem,
// or the first unsealed row's text.
QString verifyProblem()
{
    const SealCheck::Report report = SealCheck::verify(QSqlDatabase::database(), Seal::key());
    if (!report.intact())
        return report.firstProblem();
    return report.unsealed.isEmpty() ? QString() : report.unsealed.first().text;
}

} // namespace

// Before each test, init opens a new register, records its path in m_file, adds a company and
// makes it current, and leaves the backup folder empty. After each test, cleanup logs out.
class TestBackups : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_registers;
    // Recreated in init, so each test gets a fresh temporary folder and the previous one is
    // deleted.
    QScopedPointer<QTemporaryDir> m_dir;
    // The store's single instance, taken once in initTestCase and used by every test.
    RegisterStore* db = nullptr;
    // Path of the register open on the default connection, read back after openNew.
    QString m_file;
    int m_societe = 0;

    void addEntries(int n)
    {
        // Each name carries the current row count, so every call inserts names not yet in the
        // register.
        for (int i = 0; i < n; ++i)
            QVERIFY(db->persons().insertPersonne({{"nom", QStringLiteral("PERSONNE%1").arg(count())}, {"prenom", "x"}})
                    > 0);
    }

    // Entries that enter the register, one of them changed afterwards: the
    // seal covers entries and history rows.
    void addRegisteredEntries(int n)
    {
        // Each entry is inserted, then validated. The last one is then changed so the history also
        // gets a row.
        int last = 0;
        for (int i = 0; i < n; ++i) {
            last = db->persons().insertPersonne({{"nom", QStringLiteral("INSCRIT%1").arg(count())},
                                                 {"prenom", "x"},
                                                 {"type_contrat", "C.D.I"},
                                                 {"date_entree", "02/01/2024"}});
            QVERIFY(last > 0 && db->persons().validatePersonne(last));
        }
        // Date fields read back from getPersonne pass through toShownDate before updatePersonne
        // gets them. The "poste" text carries the count, so every call really changes the entry.
        FieldMap changed = db->persons().getPersonne(last);
        changed[QStringLiteral("poste")] = QStringLiteral("Chef d'atelier %1").arg(count());
        for (const QString& field : PersonEntries::personneDateFields())
            changed[field] = PersonEntries::toShownDate(changed.value(field));
        QVERIFY2(db->persons().updatePersonne(last, changed), qPrintable(db->lastError()));
    }

    // A copy of the register as it is now, under a backup name of the given
    // time, in `folder` (the backup folder unless said).
    QString copyNamed(const QString& stamp, QString folder = QString())
    {
        // An empty folder argument means the local backup folder.
        if (folder.isEmpty())
            folder = RegisterStore::backupFolderPath();
        // The name has the shape stem.yyyyMMddhhmmss.save.ldg, for example
        // "registre.20240101120000.save.ldg".
        const QString path = QDir(folder).filePath(RegisterStore::backupStem(m_file) + QLatin1Char('.') + stamp
                                                   + QStringLiteral(".save.ldg"));
        // QFile::copy does not overwrite, so a second call with the same stamp and folder returns
        // an empty path.
        return QFile::copy(m_file, path) ? path : QString();
    }

    // Exit code and output of one run of the admin tool; code -1 when it did not finish in time.
    struct Result
    {
        int code;
        QString out;
        QString err;
    };

    // The settings ledgora-admin reads: the user's, not the test mode's of
    // this program.
    const QString memoryKey = QStringLiteral("registresVus");
    static QString toolSettingsFile()
    {
        // The path is built from XDG_CONFIG_HOME, and the tool's INI file is read directly, apart
        // from this program's own settings.
        return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/MIRZOL/Ledgora.conf");
    }
    static QVariant toolSetting(const QString& key)
    {
        return QSettings(toolSettingsFile(), QSettings::IniFormat).value(key);
    }
    static void setToolSetting(const QString& key, const QVariant& value)
    {
        QSettings settings(toolSettingsFile(), QSettings::IniFormat);
        settings.setValue(key, value);
        // sync writes the value to disk before the next tool process starts and reads it.
        settings.sync();
    }

    // Runs the built admin tool against the test installation's ini file.
    Result admin(const QStringList& args, const QByteArray& input = {})
    {
        QProcess tool;
        tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                   QStringList{QStringLiteral("--installation"), m_registers.filePath("ledgora.ini")} + args);
        // The input is written to standard input and the channel is then closed, so a prompt
        // reading past it sees end of input rather than waiting.
        tool.write(input);
        tool.closeWriteChannel();
        // Allows the tool up to 60 s; on timeout the result carries code -1 and no output.
        if (!tool.waitForFinished(60000))
            return {-1, {}, {}};
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
                QString::fromUtf8(tool.readAllStandardError())};
    }

private slots:
    void initTestCase()
    {
        // In test mode, tests queue answers with queueAnswer and read what was shown with
        // takeShown instead of showing real dialogs.
        UserPrompt::setTestMode(true);
        db = RegisterStore::getInstance();
    }

    void init()
    {
        UserPrompt::reset();
        m_dir.reset(new QTemporaryDir);
        // Clears the second backup folder both in the store and in the settings, so no test
        // inherits one set by another.
        RegisterStore::setSecondBackupFolder(QString());
        Settings::setValue(Settings::secondBackupDirPath, QString());
        // The backup folder is emptied before opening, so copies from the previous test cannot
        // remain.
        QDir(RegisterStore::backupFolderPath()).removeRecursively();
        QVERIFY(m_registers.openNew());
        m_file = QSqlDatabase::database().databaseName();
        m_societe = db->references().insertSociete({{"nom", "Atelier"}, {"adresse", ""}, {"telephone", ""}});
        db->session().setCompanyId(m_societe);
        // Emptied again after the opening and the company insert, and recreated, so each test
        // starts with no backups at all.
        QDir(RegisterStore::backupFolderPath()).removeRecursively();
        QVERIFY(QDir().mkpath(RegisterStore::backupFolderPath()));
    }

    void cleanup() { db->session().logOut(); }

    void secondPlaceReceivesACopy()
    {
        // The second place is a plain folder in the temporary directory.
        const QString second = m_dir->filePath("cle-usb");
        QVERIFY(QDir().mkpath(second));
        RegisterStore::setSecondBackupFolder(second);
        addEntries(2);
        // Opening a changed register is what writes the copies, here and in the local folder.
        QVERIFY(db->openDataFile(m_file));
        QCOMPARE(RegisterStore::secondBackupProblem(), QString());
        const QStringList copies = backupsIn(second);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readAll(second + "/" + copies.first()), readAll(m_file));
        // The copy in the second place is readable by its owner only.
        QVERIFY(!(QFileInfo(second + "/" + copies.first()).permissions() & groupOrOther));
        QCOMPARE(backupsIn(RegisterStore::backupFolderPath()).size(), 1); // the local copy too

        // Unchanged: no second copy there either.
        QVERIFY(db->openDataFile(m_file));
        QCOMPARE(backupsIn(second).size(), 1);

        // Copies older than a year are pruned there as here.
        const QString old = second + "/" + RegisterStore::backupStem(m_file) + ".20000101000000.save.ldg";
        QVERIFY(writeFile(old, "ancienne"));
        QFile oldFile(old);
        QVERIFY(oldFile.open(QIODevice::ReadWrite));
        QVERIFY(oldFile.setFileTime(QDateTime::currentDateTime().addDays(-400), QFileDevice::FileModificationTime));
        oldFile.close();
        QVERIFY(db->openDataFile(m_file));
        // Removed at the next opening, as in the local folder.
        QVERIFY(!QFileInfo::exists(old));
    }

    // A drive that is not plugged in: the opening goes on, says so, and
    // never creates the folder on the local disk.
    void unreachableSecondPlaceReported()
    {
        // A folder under the temporary directory that is never created, standing for a drive that
        // is absent.
        const QString absent = m_dir->filePath("media/cle-absente");
        RegisterStore::setSecondBackupFolder(absent);
        QVERIFY(db->openDataFile(m_file));
        // The message names the folder with the platform's separators.
        QVERIFY(RegisterStore::secondBackupProblem().contains(QDir::toNativeSeparators(absent)));
        QVERIFY(!QFileInfo::exists(absent));
        // The local copy is still written.
        QCOMPARE(backupsIn(RegisterStore::backupFolderPath()).size(), 1);

        // The main window says it in its status bar and carries on to the login page.
        Settings::setValue(Settings::filePath, m_file);
        Settings::setValue(Settings::secondBackupDirPath, absent);
        QScopedPointer<MainWindow> window(new MainWindow);
        window->show();
        auto* pages = window->findChild<QStackedWidget*>(QStringLiteral("mainStackedWidget"));
        // QTRY waits until the stack shows page 1, the login page, since the window reaches it
        // after showing.
        QTRY_COMPARE(pages->currentIndex(), 1);
        QTRY_VERIFY(window->findChild<QPushButton*>(QStringLiteral("bConnexion"))->isEnabled());
        QVERIFY2(window->statusBar()->currentMessage().contains(QStringLiteral("inaccessible")),
                 qPrintable(window->statusBar()->currentMessage()));
        QVERIFY(!QFileInfo::exists(absent));
    }

    void copiesListedNewestFirst()
    {
        addEntries(1);
        // The older copy holds 1 entry and goes into the local folder.
        const QString older = copyNamed("20240102030405");
        addEntries(2);
        const QString second = m_dir->filePath("partage");
        QVERIFY(QDir().mkpath(second));
        // Only the setting names the second folder here, and copiesOf finds the copy there.
        Settings::setValue(Settings::secondBackupDirPath, second);
        const QString newer = copyNamed("20250607080910", second);
        // Another stem's backup and this stem with another extension must both stay out of the
        // list.
        QVERIFY(writeFile(RegisterStore::backupFolderPath() + "/autre.20250101000000.save.ldg", "autre registre"));
        QVERIFY(
            writeFile(RegisterStore::backupFolderPath() + "/" + RegisterStore::backupStem(m_file) + ".txt", "note"));

        const QList<BackupCatalog::Copy> copies = BackupCatalog::copiesOf(m_file);
        // Only the two copies of this register are counted.
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies.at(0).path, newer);
        QVERIFY(copies.at(0).secondPlace);
        // The time comes from the stamp in the name: 20250607080910 gives 7 June 2025, 08:09:10.
        QCOMPARE(copies.at(0).made, QDateTime(QDate(2025, 6, 7), QTime(8, 9, 10)));
        QCOMPARE(copies.at(0).size, QFileInfo(newer).size());
        QCOMPARE(copies.at(1).path, older);
        // The newer copy was made after two more entries, so it holds 3.
        QCOMPARE(BackupCatalog::inspect(newer, true).entries, 3);
        QCOMPARE(BackupCatalog::inspect(older, false).entries, 1);
    }

    // Copies of different contents made within one second (an opening that
    // changed the file, then the safety copy of a restore) are both kept,
    // the newer under the later name; an unchanged file makes no new copy.
    void copiesOfOneSecondBothKept()
    {
        addEntries(1);
        const QString first = db->saveCopyOfOpenFile();
        addEntries(1);
        const QString second = db->saveCopyOfOpenFile();
        QVERIFY2(!first.isEmpty() && !second.isEmpty(), qPrintable(db->lastError()));
        // Both copies fall within one second, so they need different names, and the later one
        // sorts after the first.
        QVERIFY(QFileInfo(second).fileName() > QFileInfo(first).fileName());
        QCOMPARE(BackupCatalog::inspect(first, false).entries, 1);
        QCOMPARE(BackupCatalog::inspect(second, false).entries, 2);
        // Nothing changed since, so the last copy's path is returned and no file is added.
        QCOMPARE(db->saveCopyOfOpenFile(), second);
        // The catalog lists newest first, so the later name comes first.
        QCOMPARE(BackupCatalog::copiesOf(m_file).first().path, second);
    }

    // Another program has the register open while a copy is written back:
    // it reads the restored content, and its writes land in the same file.
    void restoreSeenByAnotherProgram()
    {
        addEntries(2);
        const QString copy = copyNamed("20240101120000");
        addEntries(3);
        // 2 entries are in the copy and 3 more after it.
        QCOMPARE(count(), 5);

        {
            // A second connection of its own on the same file, with the same driver and key,
            // stands for another program.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), "autre-programme");
            other.setDatabaseName(m_file);
            other.setPassword(TestSupport::testDataFileKey());
            QVERIFY(other.open());
            QCOMPARE(count(other), 5);
            // Both programs are logged in: their sessions outlive the restore.
            QVERIFY(db->accounts().insertSession(QStringLiteral("admin"), QStringLiteral("Atelier")));
            QVERIFY(
                QSqlQuery(QStringLiteral("INSERT INTO sessions (pseudo, societe) VALUES ('marie', 'Atelier')"), other)
                    .isActive());
            const FieldMapList sessions = db->accounts().getSessions();
            QCOMPARE(sessions.size(), 2);
            // The bytes before the restore, to check the safety copy keeps them exactly.
            const QByteArray current = readAll(m_file);

            const Restore::Outcome outcome = Restore::fromCopy(copy);
            QVERIFY2(outcome.restored, qPrintable(outcome.reason));
            QCOMPARE(count(), 2);
            // The other connection sees the restored content without reopening.
            QCOMPARE(count(other), 2);
            QCOMPARE(db->accounts().getSessions(), sessions);
            // The register as it was is kept among the backups.
            QVERIFY(outcome.safetyCopy.startsWith(RegisterStore::backupFolderPath()));
            QCOMPARE(readAll(outcome.safetyCopy), current);
            // The safety copy holds all 5 entries of the register as it was.
            QCOMPARE(BackupCatalog::inspect(outcome.safetyCopy, true).entries, 5);

            QSqlQuery write(other);
            QVERIFY(write.exec(
                QStringLiteral("INSERT INTO personnes (societe_id, nom, brouillon) VALUES (1, 'APRES', 1)")));
            // A row written through the other connection appears on the default one, so both still
            // share the file.
            QCOMPARE(count(), 3);
            // The connection is closed and the local handle goes out of scope before
            // removeDatabase, which Qt expects when no handle to the connection is left.
            other.close();
        }
        QSqlDatabase::removeDatabase("autre-programme");
        // After reopening, the row written by the other program is still there.
        QVERIFY(db->openDataFile(m_file));
        QCOMPARE(count(), 3);
    }

    // The restored register carries its copy's seal, or gets one when the
    // copy is older than the seal (restored on an administrator's reason);
    // the restore is the journal's last act, ledgora-admin verify passes,
    // and the next changes are sealed.
    void restoredRegisterVerifies_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("copy of the sealed register") << false;
        QTest::newRow("copy made before the register was sealed") << true;
    }

    void restoredRegisterVerifies()
    {
        QFETCH(bool, older);
        addRegisteredEntries(2);
        const QString copy = copyNamed("20240101120000");
        if (older) {
            // Dropping the seal, journal, role and key tables and zeroing application_id makes the
            // copy look like one made before the register was sealed.
            const TestSupport::ProgramResult stripped = TestSupport::runSqlcipherShell(
                copy,
                QStringLiteral("DROP TRIGGER sceau_validation; DROP TABLE sceau_validations; DROP TABLE sceau;"
                               " DROP TABLE sceau_tete; DROP TABLE journal; DROP TABLE roles; DROP TABLE actes_signes;"
                               " DROP TABLE cles_comptes; DROP TABLE cle_registre; DROP TABLE cle_registre_enveloppes;"
                               " DROP TABLE valeurs_personnelles; DROP TABLE cle_registre_secours;"
                               " PRAGMA application_id = 0;"));
            QVERIFY2(stripped.code == 0, qPrintable(stripped.err));
        }
        // The journal rows the copy already holds; 0 when the journal table was dropped from it.
        const int copyRows = older ? 0 : journalRows().size();
        addRegisteredEntries(3);
        QCOMPARE(count(), 5);

        // A copy older than the seal proves nothing: only an administrator's
        // reason restores it.
        const Restore::Outcome outcome
            = Restore::fromCopy(copy, {older, older ? QStringLiteral("Seule copie d'avant le sceau") : QString()});
        QVERIFY2(outcome.restored, qPrintable(outcome.reason));
        QVERIFY2(outcome.warning.isEmpty(), qPrintable(outcome.warning));
        QCOMPARE(count(), 2);

        const QList<Journal::Row> rows = journalRows();
        // The restore adds one act; an older copy also gets a "Registre scellé" act just before
        // it, as the register is sealed again.
        QCOMPARE(rows.size(), copyRows + (older ? 2 : 1));
        if (older)
            QCOMPARE(rows.at(rows.size() - 2).acte, QStringLiteral("Registre scellé"));
        QCOMPARE(rows.last().acte, QStringLiteral("Restauration"));
        // The detail starts with the copy's date and its path with the platform's separators.
        QVERIFY2(rows.last().detail.startsWith(
                     QStringLiteral("copie du 01/01/2024 12:00:00 (%1)").arg(QDir::toNativeSeparators(copy))),
                 qPrintable(rows.last().detail));
        QVERIFY(rows.last().detail.contains(QStringLiteral("registre d'avant gardé dans ")
                                            + QDir::toNativeSeparators(outcome.safetyCopy)));
        // The restore act names the head it replaced, for the workstations
        // that saw it.
        QVERIFY2(rows.last().detail.contains(QStringLiteral(" ; têtes remplacées : registre n° ")),
                 qPrintable(rows.last().detail));
        // Checked both in this process and by the admin tool, then again after new sealed changes.
        QCOMPARE(verifyProblem(), QString());
        TestSupport::ProgramResult verified
            = TestSupport::runAdmin(m_registers.filePath("ledgora.ini"), {"verify", m_file});
        QVERIFY2(verified.code == 0, qPrintable(verified.out + verified.err));

        addRegisteredEntries(1);
        QCOMPARE(verifyProblem(), QString());
        verified = TestSupport::runAdmin(m_registers.filePath("ledgora.ini"), {"verify", m_file});
        QVERIFY2(verified.code == 0, qPrintable(verified.out + verified.err));
    }

    // In the program, the configuration offers the copies before anyone has
    // logged in: restoring one waits for an administrator, whom the journal
    // names. Other roles are refused; nothing is changed, not even a copy made.
    void programRestoresForAnAdministratorOnly()
    {
        addEntries(1);
        const QString copy = copyNamed("20240305101112");
        addEntries(2);
        QVERIFY(db->accounts().insertAcces({{"pseudo", "marie"},
                                            {"password", "secret"},
                                            {"actif", "1"},
                                            {"role", "Validation"},
                                            {"societe_acces", QString::number(m_societe)}})
                > 0);
        // Each refusal must leave everything as it was: 3 entries, only the copy in the backup
        // folder (so no safety copy was made), and a "Refus" act whose detail is the reason. The
        // copy itself is sound, so badCopy stays false.
        const auto refused = [&](const QString& reason) {
            QVERIFY(!db->accounts().mayDo(Roles::Act::Restore));
            const Restore::Outcome outcome = Restore::fromCopy(copy);
            QVERIFY(!outcome.restored);
            QVERIFY(!outcome.badCopy);
            QVERIFY2(outcome.reason.startsWith(reason), qPrintable(outcome.reason));
            QCOMPARE(count(), 3);
            QCOMPARE(backupsIn(RegisterStore::backupFolderPath()), QStringList{QFileInfo(copy).fileName()});
            QCOMPARE(journalRows().last().acte, QStringLiteral("Refus"));
            QCOMPARE(journalRows().last().detail, outcome.reason);
        };
        // First with no account logged in.
        db->session().logOut();
        refused(QStringLiteral("Aucun compte n'est connecté : connectez-vous avec un compte dont le rôle permet de"
                               " restaurer une sauvegarde"));
        // Then with an account whose role is Validation.
        QVERIFY(!db->accounts().login(QStringLiteral("marie"), QStringLiteral("secret")).isEmpty());
        refused(QStringLiteral("Votre rôle « Validation » ne permet pas de restaurer une sauvegarde du registre."));

        // The administrator account holds the restore right, so the same copy is restored.
        QVERIFY(!db->accounts().login(QStringLiteral("admin"), TestSupport::testAdminPassword()).isEmpty());
        QVERIFY(db->accounts().mayDo(Roles::Act::Restore));
        const Restore::Outcome outcome = Restore::fromCopy(copy);
        QVERIFY2(outcome.restored, qPrintable(outcome.reason));
        QCOMPARE(count(), 1);
        QCOMPARE(journalRows().last().acte, QStringLiteral("Restauration"));
        // The journal names the account that restored.
        QCOMPARE(journalRows().last().compte, QStringLiteral("admin"));
    }

    // Refused with a reason in French, never the system's words.
    void damagedCopyRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        const QString notOpened = QStringLiteral("La copie ne s'ouvre pas avec la clé de l'installation : ");
        QTest::newRow("a byte changed in a page")
            << "flip"
            << "La copie est endommagée : elle ne passe pas le contrôle d'intégrité.";
        QTest::newRow("cut short") << "truncate" << notOpened + "fichier endommagé.";
        QTest::newRow("another installation's key")
            << "key" << notOpened + "Clé incorrecte ou fichier qui n'est pas une base de données.";
        QTest::newRow("not a database") << "garbage"
                                        << notOpened + "Clé incorrecte ou fichier qui n'est pas une base de données.";
        QTest::newRow("missing") << "missing"
                                 << "La copie est introuvable.";
    }

    void damagedCopyRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        addEntries(30);
        QString copy = copyNamed("20240101120000");
        QByteArray bytes = readAll(copy);
        // The root page of personnes comes from sqlite_master, read from the last line of the
        // shell's output.
        if (damage == "flip") {
            // A page of the entries' table: the opening, which reads the
            // schema's pages, goes through; the integrity check does not.
            const TestSupport::ProgramResult root = TestSupport::runSqlcipherShell(
                copy, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'personnes';"));
            QVERIFY2(root.code == 0, qPrintable(root.err));
            const int page = root.out.trimmed().split(QLatin1Char('\n')).last().toInt();
            // Page 1 holds the schema, so a page above it leaves the opening able to read the
            // schema.
            QVERIFY(page > 1);
            // With 4096-byte pages this lands halfway into the table's root page: root page 3
            // gives byte 8192 + 2048 = 10240.
            const int at = (page - 1) * 4096 + 2048;
            QVERIFY(at < bytes.size());
            // XOR with 0x20 flips a single bit of that byte.
            bytes[at] = char(bytes.at(at) ^ 0x20);
            QVERIFY(writeFile(copy, bytes));
        } else if (damage == "truncate") {
            // Removes the last 1500 bytes of the file.
            QVERIFY(writeFile(copy, bytes.left(bytes.size() - 1500)));
        } else if (damage == "garbage") {
            // 8192 bytes of 'x': the size of two pages, with no database content.
            QVERIFY(writeFile(copy, QByteArray(8192, 'x')));
        } else if (damage == "missing") {
            QVERIFY(QFile::remove(copy));
        } else if (damage == "key") {
            // The copy is recreated as a real encrypted database under another key, with
            // QSQLITE_CREATE_KEY set so the open creates it.
            QVERIFY(QFile::remove(copy));
            QSqlDatabase foreign = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), "autre-cle");
            foreign.setDatabaseName(copy);
            foreign.setPassword(QStringLiteral("une autre installation"));
            foreign.setConnectOptions(QStringLiteral("QSQLITE_CREATE_KEY"));
            QVERIFY(foreign.open());
            QVERIFY(QSqlQuery(QStringLiteral("CREATE TABLE personnes (id integer)"), foreign).isActive());
            foreign.close();
            // The handle is dropped before removeDatabase, so no open handle to the connection
            // remains.
            foreign = QSqlDatabase();
            QSqlDatabase::removeDatabase("autre-cle");
        }
        // One more entry makes the register, now 31 entries, differ from the copy.
        addEntries(1);
        const QByteArray before = readAll(m_file);
        const QStringList backupsBefore = backupsIn(RegisterStore::backupFolderPath());

        const Restore::Outcome outcome = Restore::fromCopy(copy);
        QVERIFY(!outcome.restored);
        QVERIFY(outcome.badCopy);
        QCOMPARE(outcome.reason, reason);
        QCOMPARE(readAll(m_file), before);
        QCOMPARE(count(), 31);
        QCOMPARE(backupsIn(RegisterStore::backupFolderPath()), backupsBefore); // not even a safety copy

        // The command: exit 3, nothing changed.
        const Result refused = admin(QStringList{"restore", m_file, copy} + TestSupport::adminAccountArgs(),
                                     TestSupport::adminAccountInput());
        // A missing copy ends with exit 2. Every other damage ends with exit 3 and the same French
        // reason after "Erreur : ".
        if (damage == "missing") {
            QCOMPARE(refused.code, 2);
        } else {
            QCOMPARE(refused.code, 3);
            QCOMPARE(refused.err.trimmed(), QStringLiteral("Erreur : ") + reason);
        }
        QCOMPARE(count(), 31);
    }

    // A copy is restored only when it is a copy of this register (its key),
    // verifies intact and carries signed acts: a planted unsealed copy, an
    // altered one or another register's copy is refused (exit 3, nothing
    // changed) unless an administrator forces it with a reason, which the
    // journal keeps in the administrator's signed restore act.
    void unprovenCopyRefusedUnlessForced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // The last column is the exit code the verify command is expected to give once the copy
        // has been forced in.
        QTest::addColumn<int>("verifiedAfterForcing");
        QTest::newRow("planted unsealed copy")
            << "unsealed"
            << "Cette copie ne porte pas la clé du registre : elle vient d'une version antérieure" << 0;
        QTest::newRow("altered copy") << "altered"
                                      << "Cette copie a été modifiée hors du programme : la fiche n° 1 de « Atelier »"
                                      << 8;
        // The administrator's key is not certified by that register's key:
        // the restore act cannot be signed there, and verify says so.
        QTest::newRow("another register's copy") << "foreign"
                                                 << "Cette copie n'est pas une copie de ce registre : sa clé (" << 9;
    }

    void unprovenCopyRefusedUnlessForced()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(int, verifiedAfterForcing);
        addRegisteredEntries(2);
        QString copy = copyNamed("20240101120000");
        // The same tables as in restoredRegisterVerifies are dropped, leaving a copy with no key
        // of this register.
        if (kind == QLatin1String("unsealed")) {
            QVERIFY(TestSupport::runSqlcipherShell(
                        copy,
                        QStringLiteral("DROP TRIGGER sceau_validation; DROP TABLE sceau_validations;"
                                       " DROP TABLE sceau; DROP TABLE sceau_tete; DROP TABLE journal;"
                                       " DROP TABLE roles; DROP TABLE actes_signes; DROP TABLE cles_comptes;"
                                       " DROP TABLE cle_registre; DROP TABLE cle_registre_enveloppes;"
                                       " DROP TABLE valeurs_personnelles; DROP TABLE cle_registre_secours;"
                                       " PRAGMA application_id = 0;"))
                        .code
                    == 0);
        } else if (kind == QLatin1String("altered")) {
            // The first entry is changed outside the program, while its seal stays as it was.
            QVERIFY(TestSupport::runSqlcipherShell(
                        copy, QStringLiteral("UPDATE personnes SET nom = 'FALSIFIÉ' WHERE num_ordre = 1;"))
                        .code
                    == 0);
        } else {
            // In place of the copy, the admin tool creates a new register with its own key.
            QVERIFY(QFile::remove(copy));
            const Result created = admin(QStringList{"create", copy} + TestSupport::adminAccountArgs(),
                                         TestSupport::adminAccountInput());
            QVERIFY2(created.code == 0, qPrintable(created.err));
        }
        addRegisteredEntries(1);
        const QByteArray before = readAll(m_file);
        const QStringList backupsBefore = backupsIn(RegisterStore::backupFolderPath());

        const Restore::Outcome outcome = Restore::fromCopy(copy);
        QVERIFY(!outcome.restored);
        // The copy is refused as bad but may still be forced, unlike the damaged copies.
        QVERIFY(outcome.badCopy && outcome.forceable);
        QVERIFY2(outcome.reason.startsWith(reason), qPrintable(outcome.reason));
        QVERIFY(outcome.reason.endsWith(QStringLiteral("en donnant la raison, que le journal garde.")));
        const Result refused = admin(QStringList{"restore", m_file, copy} + TestSupport::adminAccountArgs(),
                                     TestSupport::adminAccountInput());
        QCOMPARE(refused.code, 3);
        QVERIFY2(refused.err.startsWith(QStringLiteral("Erreur : ") + reason), qPrintable(refused.err));
        // --force without --reason ends with exit 1 and changes neither the register nor the
        // backups.
        const Result withoutReason
            = admin(QStringList{"restore", m_file, copy, "--force"} + TestSupport::adminAccountArgs(),
                    TestSupport::adminAccountInput());
        QCOMPARE(withoutReason.code, 1);
        QCOMPARE(readAll(m_file), before);
        QCOMPARE(backupsIn(RegisterStore::backupFolderPath()), backupsBefore);

        const QString why = QStringLiteral("Disque du serveur perdu, seule copie restante");
        const Result forced
            = admin(QStringList{"restore", m_file, copy, "--force", "--reason", why} + TestSupport::adminAccountArgs(),
                    TestSupport::adminAccountInput());
        QVERIFY2(forced.code == 0, qPrintable(forced.err));
        const QString file = m_file;
        // Reads one value from the register file through the test registers' helper.
        const auto value = [&](const QString& sql) { return m_registers.valueIn(file, sql); };
        QCOMPARE(value(QStringLiteral("SELECT acte FROM journal ORDER BY id DESC LIMIT 1")),
                 QStringLiteral("Restauration"));
        QCOMPARE(value(QStringLiteral("SELECT compte FROM journal ORDER BY id DESC LIMIT 1")), QStringLiteral("admin"));
        const QString detail = value(QStringLiteral("SELECT detail FROM journal ORDER BY id DESC LIMIT 1"));
        // The detail keeps both the refusal that was overridden and the administrator's reason.
        QVERIFY2(detail.contains(QStringLiteral("restauration forcée malgré : ") + reason), qPrintable(detail));
        QVERIFY2(detail.contains(QStringLiteral("raison : ") + why), qPrintable(detail));
        const Result verified = admin({"verify", m_file});
        QVERIFY2(verified.code == verifiedAfterForcing, qPrintable(verified.out + verified.err));
        // When verify passes, the last signed act is signed with the administrator's key.
        if (verifiedAfterForcing == 0) {
            // Signed by the administrator, over the head the restore produced.
            QCOMPARE(value(QStringLiteral("SELECT k.pseudo FROM actes_signes a JOIN cles_comptes k ON k.id = a.cle_id"
                                          " ORDER BY a.id DESC LIMIT 1")),
                     QStringLiteral("admin"));
            QVERIFY2(verified.out.contains(QStringLiteral("Registre intact.")), qPrintable(verified.out));
        }
    }

    // A workstation remembers the signed heads it saw (user settings, and a
    // file of the second backup folder): it accepts the rollback a signed
    // restore explains, and refuses a register put back to an older copy
    // outside the program, even once its settings are cleared.
    void rollbackAcceptedOnlyWhenARestoreExplainsIt()
    {
        const QString second = m_dir->filePath(QStringLiteral("cle-usb"));
        QVERIFY(QDir().mkpath(second));
        // The second folder is set only in the tool's settings, since the tool does the
        // remembering here.
        setToolSetting(Settings::secondBackupDirPath, second);
        addRegisteredEntries(2);
        const QString copy = copyNamed("20240101120000");
        // A plain copy outside the backup folder, made at the same time as the backup copy, for
        // putting the register back by hand later.
        const QString plainCopy = m_dir->filePath(QStringLiteral("ancien.ldg"));
        QVERIFY(QFile::copy(m_file, plainCopy));
        addRegisteredEntries(2);

        // Verify records the heads it saw, both in the tool's settings and in one owner-only json
        // file in the second folder.
        const Result seen = admin({"verify", m_file});
        QCOMPARE(seen.code, 0);
        QVERIFY2(seen.out.contains(QStringLiteral("Empreinte du registre : clé ")), qPrintable(seen.out));
        QVERIFY2(seen.out.contains(QStringLiteral(" ; registre n° ")), qPrintable(seen.out));
        const QVariant sawNewest = toolSetting(memoryKey);
        QVERIFY(sawNewest.toString().contains(QStringLiteral("\"registre\"")));
        const QStringList memoryFiles = QDir(second).entryList({QStringLiteral("ledgora-poste-*.json")}, QDir::Files);
        QCOMPARE(memoryFiles.size(), 1);
        QVERIFY(!(QFileInfo(second + QLatin1Char('/') + memoryFiles.first()).permissions() & groupOrOther));

        const Result restored = admin(QStringList{"restore", m_file, copy} + TestSupport::adminAccountArgs(),
                                      TestSupport::adminAccountInput());
        QVERIFY2(restored.code == 0, qPrintable(restored.err));
        // Another workstation, which saw the heads the restore replaced.
        setToolSetting(memoryKey, sawNewest);
        const Result accepted = admin({"verify", m_file});
        QVERIFY2(accepted.code == 0, qPrintable(accepted.out + accepted.err));
        QVERIFY(toolSetting(memoryKey) != sawNewest);

        // The older file copied in its place: no signed act explains it. The
        // settings cleared, the second folder still remembers.
        db->closeDataFile();
        QVERIFY(QFile::remove(m_file));
        QVERIFY(QFile::copy(plainCopy, m_file));
        // The settings are cleared, yet the file in the second folder still makes verify refuse,
        // with exit 8.
        setToolSetting(memoryKey, QString());
        const Result rolledBack = admin({"verify", m_file});
        QCOMPARE(rolledBack.code, 8);
        QVERIFY2(rolledBack.err.contains(QStringLiteral("le registre ne porte plus ce que ce poste en a vu : la tête"
                                                        " « registre » n° ")),
                 qPrintable(rolledBack.err));
        QVERIFY(rolledBack.err.contains(QStringLiteral("aucune restauration signée ne l'explique")));
        // The tool's second folder is cleared and the register reopened so the following tests
        // start from an open register.
        setToolSetting(Settings::secondBackupDirPath, QString());
        QVERIFY(db->openDataFile(m_file));
    }

    // The commands work on the same file this program holds open.
    void commandsListAndRestore()
    {
        addEntries(4);
        // The backup folder the tool uses under XDG_DATA_HOME, emptied and recreated so only this
        // test's copy is in it.
        const QString toolSave = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/MIRZOL/Ledgora/save/");
        QDir(toolSave).removeRecursively();
        QVERIFY(QDir().mkpath(toolSave));
        // Made yesterday: a copy the thinning at the opening keeps.
        const QDateTime made = QDateTime(QDate::currentDate().addDays(-1), QTime(6, 7, 8));
        const QString copy = copyNamed(made.toString(QStringLiteral("yyyyMMddhhmmss")), toolSave);
        addEntries(2);

        const Result listed = admin({"backups", m_file});
        QCOMPARE(listed.code, 0);
        QVERIFY2(listed.out.contains(made.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))), qPrintable(listed.out));
        // The copy held 4 entries.
        QVERIFY(listed.out.contains(QStringLiteral("4 fiches")));
        QVERIFY(listed.out.contains(QStringLiteral("1 sauvegarde(s)")));

        const Result restored = admin(QStringList{"restore", m_file, copy} + TestSupport::adminAccountArgs(),
                                      TestSupport::adminAccountInput());
        QCOMPARE(restored.code, 0);
        QVERIFY2(restored.out.contains(QStringLiteral("Registre restauré")), qPrintable(restored.err));
        // The register is back to the copy's 4 entries.
        QCOMPARE(count(), 4);
        // The tool acts as the account named: the journal names it.
        QCOMPARE(journalRows().last().acte, QStringLiteral("Restauration"));
        QCOMPARE(journalRows().last().compte, QStringLiteral("admin"));
        // Without a copy path the command ends with exit 1.
        QCOMPARE(
            admin(QStringList{"restore", m_file} + TestSupport::adminAccountArgs(), TestSupport::adminAccountInput())
                .code,
            1);
    }

    // On a full disk a backup is never cut short nor reported made: the
    // restore, which first keeps a copy of the register, says "disque plein"
    // (exit 5) and changes nothing; no partial copy is left behind.
    void fullDiskBackupRefused()
    {
        // A 1 MiB disk for the tool's backups.
        SmallDisk disk(1024 * 1024);
        SMALLDISK_OR_SKIP(disk);
        addEntries(4);
        // The copy to restore lies in the temporary folder, so only the tool's safety copy needs
        // space on the full disk.
        const QString copy = copyNamed("20230405060708", m_dir->path() + QLatin1Char('/'));
        QVERIFY(!copy.isEmpty());
        addEntries(2);
        const QString save = disk.filePath(QStringLiteral("MIRZOL/Ledgora/save"));
        QVERIFY(QDir().mkpath(save));
        // The backup folder exists on the disk before it is filled.
        QVERIFY(disk.fill());

        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // XDG_DATA_HOME points at the small disk, so the tool writes its safety copy there.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), disk.path());
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                   {QStringLiteral("--installation"), m_registers.filePath("ledgora.ini"), QStringLiteral("restore"),
                    m_file, copy, QStringLiteral("--account"), QStringLiteral("admin")});
        tool.write(TestSupport::adminAccountInput());
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(60000));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitCode(), 5);
        QVERIFY2(err.contains(QStringLiteral("Erreur : La copie de sécurité du registre actuel n'a pas pu être faite")),
                 qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("disque plein")), qPrintable(err));
        // All 6 entries are still in the register.
        QCOMPARE(count(), 6);
        // QDir::Hidden is included so a hidden partial copy would show too.
        QCOMPARE(QDir(save).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void dialogRestoresAfterYes()
    {
        addEntries(1);
        QVERIFY(!copyNamed("20240305101112").isEmpty());
        addEntries(2);

        BackupsDialog dialog;
        dialog.show();
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("tableSauvegardes"));
        auto* restaurer = dialog.findChild<QPushButton*>(QStringLiteral("bRestaurer"));
        QCOMPARE(table->rowCount(), 1);
        // Column 0 shows the copy's time taken from its name.
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("05/03/2024 10:11:12"));
        // Column 2 is checked with QTRY, which retries until the entry count is shown.
        QTRY_COMPARE(table->item(0, 2)->text(), QStringLiteral("1"));
        TestSupport::saveScreenshot(&dialog, QStringLiteral("sauvegardes"));
        QCOMPARE(table->item(0, 3)->text(), QStringLiteral("Ce poste"));
        // Restaurer is enabled only once a row is selected.
        QVERIFY(!restaurer->isEnabled());
        table->selectRow(0);
        QVERIFY(restaurer->isEnabled());

        // Answering "Non" to a single prompt, whose default is also "Non", leaves the 3 entries in
        // place and the dialog open.
        UserPrompt::queueAnswer(QStringLiteral("Non"));
        restaurer->click();
        QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().defaultButton, QStringLiteral("Non"));
        QVERIFY(shown.first().text.contains(QStringLiteral("05/03/2024 10:11:12")));
        QCOMPARE(count(), 3);
        QVERIFY(!dialog.restored());

        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        restaurer->click();
        // After "Oui", the register holds the copy's single entry and the dialog closes.
        QCOMPARE(count(), 1);
        QVERIFY(dialog.restored());
        shown = UserPrompt::takeShown();
        QCOMPARE(shown.last().title, QStringLiteral("Restauration"));
        QVERIFY(!dialog.isVisible());
    }

    // In the program, a copy the checks refuse is restored only when the
    // administrator says so and gives the reason, which the journal keeps.
    void dialogForcesARefusedCopyWithAReason()
    {
        addRegisteredEntries(1);
        const QString copy = copyNamed("20240305101112");
        // Every name in the copy is changed outside the program, so the checks refuse it as
        // altered.
        QVERIFY(TestSupport::runSqlcipherShell(copy, QStringLiteral("UPDATE personnes SET nom = 'FAUX';")).code == 0);
        addEntries(2);
        BackupsDialog dialog;
        dialog.show();
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("tableSauvegardes"));
        auto* restaurer = dialog.findChild<QPushButton*>(QStringLiteral("bRestaurer"));
        table->selectRow(0);

        // Asked, then no reason given: nothing restored.
        for (const QString& answer : {QStringLiteral("Oui"), QStringLiteral("Oui"), QStringLiteral("")})
            UserPrompt::queueAnswer(answer);
        restaurer->click();
        QList<UserPrompt::Shown> shown = UserPrompt::takeShown();
        QCOMPARE(shown.size(), 4);
        QCOMPARE(shown.at(1).title, QStringLiteral("ATTENTION !!"));
        QVERIFY2(shown.at(1).text.startsWith(QStringLiteral("Cette copie a été modifiée hors du programme : ")),
                 qPrintable(shown.at(1).text));
        QCOMPARE(shown.at(1).defaultButton, QStringLiteral("Non"));
        QCOMPARE(shown.at(2).kind, QStringLiteral("text"));
        QCOMPARE(shown.at(3).title, QStringLiteral("Erreur"));
        QCOMPARE(count(), 3);
        QVERIFY(!dialog.restored());

        const QString why = QStringLiteral("Seule copie après la panne du disque");
        // The same two answers and a non-empty reason force the restore.
        for (const QString& answer : {QStringLiteral("Oui"), QStringLiteral("Oui"), why})
            UserPrompt::queueAnswer(answer);
        restaurer->click();
        QVERIFY(dialog.restored());
        QCOMPARE(count(), 1);
        QCOMPARE(journalRows().last().acte, QStringLiteral("Restauration"));
        QVERIFY2(journalRows().last().detail.contains(QStringLiteral("raison : ") + why),
                 qPrintable(journalRows().last().detail));
    }

    // From the configuration: "Sauvegardes…" opens the dialog, and a restore
    // ends with the program starting again on the register.
    void configurationOpensBackups()
    {
        addEntries(1);
        QVERIFY(!copyNamed("20240305101112").isEmpty());
        addEntries(1);
        Settings::setValue(Settings::filePath, m_file);
        Configuration configuration;
        int restarts = 0;
        // restartProgram is replaced by a counter, so the restart the restore triggers is seen
        // here instead of happening.
        configuration.restartProgram = [&] { ++restarts; };
        configuration.show();
        auto* sauvegardes = configuration.findChild<QPushButton*>(QStringLiteral("bSauvegardes"));
        QVERIFY(sauvegardes->isEnabled());
        // Answers the confirmation prompt the restore shows.
        UserPrompt::queueAnswer(QStringLiteral("Oui"));
        // The last function opens the modal dialog by clicking "Sauvegardes…", and the middle one
        // acts in it while it is open.
        QVERIFY(TestSupport::whileModal<BackupsDialog>(
            &configuration,
            [](BackupsDialog* dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Sauvegardes"));
                auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tableSauvegardes"));
                table->selectRow(0);
                dialog->findChild<QPushButton*>(QStringLiteral("bRestaurer"))->click();
            },
            [&] { sauvegardes->click(); }));
        QCOMPARE(restarts, 1);
        QCOMPARE(count(), 1);
    }
};

int main(int argc, char* argv[])
{
    // This attribute must be set before the QApplication is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A QApplication, not a core one, because the tests build windows and dialogs.
    QApplication app(argc, argv);
    TestBackups test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_backups.moc"
