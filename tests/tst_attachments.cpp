// Attachment files: encrypted on disk, owner-only, confined to their person
// folder, opened through private copies; older clear files and the
// encryption command of ledgora-admin.

#include "attachmentcipher.h"
#include "attachmentfolder.h"
#include "installation.h"
#include "openedcopies.h"
#include "registerstore.h"
#include "smalldisk.h"
#include "testsupport.h"
#include "userdatafolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// All group and other permission bits together; a path counts as owner-only when none of them is
// set, whatever the owner's own bits are.
constexpr QFileDevice::Permissions groupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// A PDF-looking file of `size` bytes: its header, then bytes that are the
// same at every run.
QByteArray pdfBytes(int size)
{
    // The header comes first so that clear content is easy to spot: tests check that "%PDF" never
    // appears in a stored file. For sizes below the header's length, left() cuts the header
    // itself. Size 0 skips the loop and returns an empty array, which is the "empty" row.
    QByteArray bytes("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
    // The generator is seeded with the size, so the same size always gives the same bytes. This
    // lets clearCopyPlaces compare a saved copy against a fresh pdfBytes(3000) instead of keeping
    // the original.
    QRandomGenerator generator(size);
    while (bytes.size() < size)
        bytes.append(char(generator.bounded(256)));
    return bytes.left(size);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unreadable path yields a marker instead of an empty array. A missing file therefore never
    // compares equal to an expected empty content, such as the 0-byte round trip.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<illisible>");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Succeeds only when the file opens and every byte is written. WriteOnly truncates an existing
    // file, which lets the damage tests rewrite a stored file in place.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool ownerOnly(const QString& path)
{
    // True when no group or other bit is set, read from the path's current permissions.
    return !(QFileInfo(path).permissions() & groupOrOther);
}

// Every file under a folder, with its bytes: what a test compares before and
// after an act that must leave the folder alone.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden and System entries are listed too, so a dotted temporary or special entry left behind
    // shows up in the comparison. Without FollowSymlinks, linked folders are not descended into.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, readAll(path));
    }
    return files;
}

} // namespace

// Each test gets a fresh temporary folder from init(). The registers are opened once for the whole
// run and shared by the tests that need a database.
class TestAttachments : public QObject
{
    Q_OBJECT

private:
    // Opened once in initTestCase. Its settings file is the installation file that
    // damagedFilesRefused restores and that the admin tool is pointed at.
    TestSupport::TestRegisters m_registers;
    // Replaced before every test. Resetting it deletes the previous folder with everything a test
    // left there.
    QScopedPointer<QTemporaryDir> m_dir;
    // The attachments folder under test. Person folders are created beneath it by
    // AttachmentFolder.
    QString root() const { return m_dir->filePath(QStringLiteral("pieces")); }
    // Returns an empty path when writing fails, so the add call that uses it fails instead of
    // reading a stale file.
    QString source(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir->filePath(name);
        return writeFile(path, bytes) ? path : QString();
    }

private slots:
    // Opened once: the database and settings outlive each test.
    void initTestCase() { QVERIFY(m_registers.openNew()); }

    void init()
    {
        // The new folder is made before root(), since root() builds its path from m_dir.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(QDir().mkpath(root()));
    }

    // The rows cover empty, small, exactly 65536 bytes, one byte past it, and several multiples.
    // For example, 300000 is four blocks of 65536 (262144) plus 37856 bytes.
    void encryptedRoundTrip_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("small scan") << 2000;
        QTest::newRow("one chunk exactly") << 65536;
        QTest::newRow("one byte more") << 65537;
        QTest::newRow("several chunks") << 300000;
    }

    void encryptedRoundTrip()
    {
        QFETCH(int, size);
        const QByteArray clear = pdfBytes(size);
        const AttachmentFolder folder(root());
        QString error;
        // Stores the source under person 42 with the given name. On failure the reason is written
        // to error and printed by QVERIFY2.
        QVERIFY2(folder.add(source("Titre de séjour.pdf", clear), 42, "Titre de séjour.pdf", &error),
                 qPrintable(error));

        // On disk: the header, no trace of the PDF, owner-only.
        const QString stored = folder.filePath(42, "Titre de séjour.pdf");
        const QByteArray onDisk = readAll(stored);
        // The stored file must start with the cipher's magic header, and isEncrypted must agree
        // with it.
        QVERIFY(onDisk.startsWith(AttachmentCipher::magic()));
        QVERIFY(!onDisk.contains("%PDF"));
        QVERIFY(AttachmentCipher::isEncrypted(stored));
        QVERIFY(ownerOnly(stored));
        QVERIFY(ownerOnly(folder.personFolder(42)));
        // Only the stored file is left in the person folder, hidden files included.
        QCOMPARE(QDir(folder.personFolder(42)).entryList(QDir::Files | QDir::Hidden).size(), 1); // no leftover

        // Opened: a private copy, byte for byte.
        const QString opened
            = OpenedCopies::open(folder.existingFile(42, "Titre de séjour.pdf", &error), "Titre de séjour.pdf", &error);
        QVERIFY2(!opened.isEmpty(), qPrintable(error));
        QCOMPARE(readAll(opened), clear);
        QVERIFY(ownerOnly(opened));
        // The copy's folder and the run folder are both checked, not just the copy.
        QVERIFY(ownerOnly(QFileInfo(opened).path()));
        QVERIFY(ownerOnly(OpenedCopies::runFolder()));

        // Saved as a clear copy elsewhere.
        const QString copy = m_dir->filePath("copie.pdf");
        // The destination is outside the attachments folder, so a clear copy is allowed there.
        QVERIFY2(folder.saveClearCopy(42, "Titre de séjour.pdf", copy, &error), qPrintable(error));
        QCOMPARE(readAll(copy), clear);
        QVERIFY(ownerOnly(copy));
    }

    // A stored file changed, cut short, grown or read under another
    // installation's key is refused, never handed out as it stands.
    void damagedFilesRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("one byte changed") << "flip";
        QTest::newRow("last chunk cut") << "truncate";
        QTest::newRow("bytes added") << "append";
        QTest::newRow("header only") << "header";
        QTest::newRow("another installation") << "key";
    }

    // The file is stored intact first, then each row damages it in one way before opening and
    // saving are tried.
    void damagedFilesRefused()
    {
        QFETCH(QString, damage);
        const AttachmentFolder folder(root());
        QString error;
        QVERIFY(folder.add(source("permis.pdf", pdfBytes(100000)), 7, "permis.pdf", &error));
        const QString stored = folder.filePath(7, "permis.pdf");
        QByteArray bytes = readAll(stored);
        // Flips the low bit of the middle byte; the length stays the same.
        if (damage == "flip")
            bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x01);
        else if (damage == "truncate")
            bytes.chop(100);
        else if (damage == "append")
            bytes.append("tail");
        else if (damage == "header")
            bytes = AttachmentCipher::magic();
        // The "key" row leaves the bytes unchanged, so only the key differs.
        QVERIFY(writeFile(stored, bytes));

        const QString ini = m_dir->filePath("autre.ini");
        // A fresh settings file with another dataFileKey becomes the installation file, so
        // decryption uses a different key.
        if (damage == "key") {
            QSettings(ini, QSettings::IniFormat).setValue("dataFileKey", "une autre installation");
            Installation::setFilePath(ini);
        }
        // Both calls run before the installation file is restored.
        const QString opened = OpenedCopies::open(stored, "permis.pdf", &error);
        const bool saved = folder.saveClearCopy(7, "permis.pdf", m_dir->filePath("copie.pdf"), &error);
        // Restored before any check, so a failing check cannot leave the other key in place for
        // later tests.
        Installation::setFilePath(m_registers.filePath("ledgora.ini"));
        QVERIFY(opened.isEmpty());
        QVERIFY(!saved);
        QVERIFY(!error.isEmpty());
        // A refused save must not leave a partial copy behind.
        QVERIFY(!QFileInfo::exists(m_dir->filePath("copie.pdf")));
    }

    // A person folder replaced by a link to another folder: adding, opening
    // and deleting are refused, and the link's target is left as it was.
    void symlinkedPersonFolderRefused()
    {
        // A real folder holding one file, which the person folder 5 will link to.
        const QString target = m_dir->filePath("ailleurs");
        QVERIFY(QDir().mkpath(target));
        QVERIFY(writeFile(target + "/contrat.pdf", "ne pas toucher"));
        // Person folder 5 is created as a link to that folder.
        QVERIFY(QFile::link(target, root() + "/5"));
        // Taken before any call, to prove the target is untouched afterwards.
        const QMap<QString, QByteArray> before = snapshot(target);
        const AttachmentFolder folder(root());

        QString error;
        // The error must name the symbolic link, not just report a failure.
        QVERIFY(!folder.add(source("nouveau.pdf", pdfBytes(500)), 5, "nouveau.pdf", &error));
        QVERIFY2(error.contains("lien symbolique"), qPrintable(error));
        error.clear();
        // The file exists through the link, yet it is not handed out.
        QVERIFY(folder.existingFile(5, "contrat.pdf", &error).isEmpty());
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!folder.saveClearCopy(5, "contrat.pdf", m_dir->filePath("copie.pdf"), &error));
        error.clear();
        QVERIFY(!folder.remove(5, "contrat.pdf", &error));
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!folder.removePersonFolder(5, &error));
        QVERIFY(!error.isEmpty());

        QCOMPARE(snapshot(target), before);
        // The link itself is kept too: removePersonFolder removed nothing.
        QVERIFY(QFileInfo(root() + "/5").isSymLink());
    }

    // Inside a real person folder: a file that is a link is refused on open
    // and delete; deleting the draft removes the link itself, not its target.
    void symlinkedFileRefused()
    {
        const QString outside = m_dir->filePath("secret.txt");
        QVERIFY(writeFile(outside, "hors du dossier"));
        const AttachmentFolder folder(root());
        QString error;
        QVERIFY(folder.add(source("a.pdf", pdfBytes(300)), 9, "a.pdf", &error));
        // The link is placed inside a real person folder that already holds a.pdf.
        QVERIFY(QFile::link(outside, folder.personFolder(9) + "/lien.pdf"));

        QVERIFY(folder.existingFile(9, "lien.pdf", &error).isEmpty());
        QVERIFY(error.contains("lien symbolique"));
        QVERIFY(!folder.remove(9, "lien.pdf", &error));
        // Adding under the link's name is refused, so nothing is written through it to the outside
        // file.
        QVERIFY(!folder.add(source("lien.pdf", pdfBytes(300)), 9, "lien.pdf", &error));

        // Here removal succeeds and the whole folder goes, including the link entry. The last
        // check shows the target kept its bytes.
        QVERIFY2(folder.removePersonFolder(9, &error), qPrintable(error));
        QVERIFY(!QFileInfo::exists(folder.personFolder(9)));
        QCOMPARE(readAll(outside), QByteArray("hors du dossier"));
    }

    // A person folder that resolves outside the attachments folder through a
    // link higher up is refused too; names are checked before any path is made.
    void pathsLeavingTheFolderRefused()
    {
        const AttachmentFolder folder(root());
        QString error;
        // Covers a dot name, an empty name, a parent step and an embedded newline. Each is refused
        // by adding, finding and removing alike.
        for (const QString& name : {QString("."), QString(""), QString("../x"), QString("a\nb.pdf")}) {
            QVERIFY2(!folder.add(source("ok.pdf", "x"), 3, name, &error), qPrintable(name));
            QVERIFY(folder.existingFile(3, name, &error).isEmpty());
            QVERIFY(!folder.remove(3, name, &error));
        }
        // Person id 0 is refused as well.
        QVERIFY(!folder.add(source("ok.pdf", "x"), 0, "ok.pdf", &error));
        // The root stays empty, so no refused call created a person folder on its way to failing.
        QVERIFY(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // A register whose attachments folder never existed has nothing to
    // delete; one whose folder is a link to nothing (a share not mounted)
    // cannot say so and is refused.
    void missingAttachmentsFolder()
    {
        QString error;
        // The root does not exist, and both removals report success since there is nothing to
        // delete. The last check shows they did not create the root.
        QVERIFY(AttachmentFolder(m_dir->filePath("jamais")).removePersonFolder(4, &error));
        QVERIFY(AttachmentFolder(m_dir->filePath("jamais")).remove(4, "a.pdf", &error));
        // A dangling link stands in for the attachments folder; the removal below must fail with a
        // reason.
        QVERIFY(QFile::link(m_dir->filePath("partage-absent"), m_dir->filePath("lien-partage")));
        QVERIFY(!AttachmentFolder(m_dir->filePath("lien-partage")).removePersonFolder(4, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir->filePath("jamais")));
    }

    // Files attached in clear by older versions open as they are, and the
    // command encrypts them in place.
    void clearFilesOpenAndTheCommandEncryptsThem()
    {
        // A company is created and made the session's company before the person is inserted.
        RegisterStore* db = RegisterStore::getInstance();
        const int societe = db->references().insertSociete({{"nom", "Ancienne"}, {"adresse", ""}, {"telephone", ""}});
        db->session().setCompanyId(societe);
        const int id
            = db->persons().insertPersonne({{"nom", "ANCIEN"}, {"prenom", "a"}, {"date_entree", "01/02/2015"}});
        QVERIFY(id > 0);
        const AttachmentFolder folder(root());
        // Files are written straight into the person folder, bypassing add, so they are clear as
        // older versions left them.
        QVERIFY(QDir().mkpath(folder.personFolder(id)));
        const QByteArray clear = pdfBytes(150000);
        QVERIFY(writeFile(folder.filePath(id, "ancien.pdf"), clear));
        QVERIFY(writeFile(folder.filePath(id, "deja.pdf"), "x"));
        QVERIFY(db->attachments().insertAttachement(QString::number(id), "ancien", "ancien.pdf") > 0);
        // This record has no file on disk.
        QVERIFY(db->attachments().insertAttachement(QString::number(id), "absent", "absent.pdf") > 0);
        QString error;
        // The clear placeholder is removed and the file is stored again through add, so deja.pdf
        // is encrypted.
        QVERIFY(QFile::remove(folder.filePath(id, "deja.pdf")));
        QVERIFY(folder.add(source("deja.pdf", "chiffré"), id, "deja.pdf", &error));
        QVERIFY(db->attachments().insertAttachement(QString::number(id), "deja", "deja.pdf") > 0);

        // A clear file is opened as it stands, without decryption.
        const QString opened = OpenedCopies::open(folder.existingFile(id, "ancien.pdf", &error), "ancien.pdf", &error);
        QCOMPARE(readAll(opened), clear);

        // Runs the admin tool against the registers' settings file. The account input goes on
        // stdin, which is closed so the tool sees its end. The tool gets up to 60 s to finish.
        // Returns the exit code and standard output.
        const auto admin = [&](const QStringList& args) {
            QProcess tool;
            tool.start(QStringLiteral(LEDGORA_BIN_DIR "/ledgora-admin"),
                       QStringList{"--installation", m_registers.filePath("ledgora.ini")} + args);
            tool.write(TestSupport::adminAccountInput());
            tool.closeWriteChannel();
            tool.waitForFinished(60000);
            return qMakePair(tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()));
        };
        // The database file that the tool reads the attachment records from.
        const QString file = QSqlDatabase::database().databaseName();
        // Without --encrypt the tool only reports the state of each recorded file.
        const auto listed = admin({"attachments", file, "--folder", root()});
        QCOMPARE(listed.first, 0);
        QVERIFY2(listed.second.contains(QString("%1/ancien.pdf : en clair").arg(id)), qPrintable(listed.second));
        QVERIFY(listed.second.contains(QString("%1/deja.pdf : chiffré").arg(id)));
        // Only the prefix is checked for the record whose file is absent.
        QVERIFY(listed.second.contains(QString("%1/absent.pdf : ").arg(id)));
        QVERIFY(!AttachmentCipher::isEncrypted(folder.filePath(id, "ancien.pdf"))); // listing changes nothing

        // The same listing with --encrypt and an account encrypts clear files in place.
        const auto encrypted = admin({"attachments", file, "--folder", root(), "--encrypt", "--account", "admin"});
        QCOMPARE(encrypted.first, 0);
        QVERIFY(encrypted.second.contains(QString("%1/ancien.pdf : chiffré maintenant").arg(id)));
        QVERIFY(encrypted.second.contains(QString("%1/deja.pdf : déjà chiffré").arg(id)));
        const QString stored = folder.filePath(id, "ancien.pdf");
        QVERIFY(AttachmentCipher::isEncrypted(stored));
        QVERIFY(!readAll(stored).contains("%PDF"));
        QVERIFY(ownerOnly(stored));
        // Only ancien.pdf and deja.pdf remain; the absent record added no file.
        QCOMPARE(QDir(folder.personFolder(id)).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left
        // The newly encrypted file and the one added earlier both decrypt to their first bytes.
        QCOMPARE(readAll(OpenedCopies::open(stored, "ancien.pdf", &error)), clear);
        QCOMPARE(readAll(OpenedCopies::open(folder.filePath(id, "deja.pdf"), "deja.pdf", &error)),
                 QByteArray("chiffré"));

        // A link among the files stops the command with exit 4, its target untouched.
        const QString outside = m_dir->filePath("hors.pdf");
        QVERIFY(writeFile(outside, "hors"));
        // A link is placed among the recorded files, pointing outside, and given its own record.
        QVERIFY(QFile::link(outside, folder.filePath(id, "lien.pdf")));
        QVERIFY(db->attachments().insertAttachement(QString::number(id), "lien", "lien.pdf") > 0);
        QCOMPARE(admin({"attachments", file, "--folder", root(), "--encrypt", "--account", "admin"}).first, 4);
        QCOMPARE(readAll(outside), QByteArray("hors"));
    }

    // On a full disk an attachment is never lost: encrypting an old clear
    // file leaves it byte for byte and says so with exit 5; adding one or
    // saving its clear copy writes nothing half-way. Only what was there
    // before is left on the disk.
    void fullDiskKeepsTheOriginal()
    {
        // A 1 MiB disk; the next line skips the test when one cannot be made.
        SmallDisk disk(1024 * 1024);
        SMALLDISK_OR_SKIP(disk);
        RegisterStore* db = RegisterStore::getInstance();
        const int societe
            = db->references().insertSociete({{"nom", "Disque plein"}, {"adresse", ""}, {"telephone", ""}});
        db->session().setCompanyId(societe);
        const int id = db->persons().insertPersonne({{"nom", "PLEIN"}, {"prenom", "p"}, {"date_entree", "01/02/2015"}});
        QVERIFY(id > 0);
        // The attachments folder lives on the small disk, so every write below competes for its
        // space.
        const AttachmentFolder folder(disk.filePath("pieces"));
        QVERIFY(QDir().mkpath(folder.personFolder(id)));
        const QByteArray clear = pdfBytes(150000);
        const QString original = folder.filePath(id, "contrat.pdf");
        QVERIFY(writeFile(original, clear));
        QVERIFY(db->attachments().insertAttachement(QString::number(id), "contrat", "contrat.pdf") > 0);
        QString error;
        QVERIFY(folder.add(source("avenant.pdf", pdfBytes(2000)), id, "avenant.pdf", &error));
        QVERIFY(db->attachments().insertAttachement(QString::number(id), "avenant", "avenant.pdf") > 0);
        // Everything stored before the disk fills; the last checks compare against it.
        const QMap<QString, QByteArray> before = snapshot(folder.root());
        // A page left: the encrypted copy starts, then the disk is full.
        QVERIFY(disk.fill(4096));

        // The 150000-byte file cannot be encrypted into the 4096 bytes left, so the tool must stop
        // with exit 5.
        const TestSupport::ProgramResult encrypted = TestSupport::runAdminAsAdmin(
            m_registers.filePath("ledgora.ini"),
            {"attachments", QSqlDatabase::database().databaseName(), "--folder", folder.root(), "--encrypt"});
        QCOMPARE(encrypted.code, 5);
        QVERIFY2(encrypted.out.contains(QString("%1/contrat.pdf : non chiffré, le fichier d'origine est resté tel"
                                                " qu'il était : ")
                                            .arg(id)),
                 qPrintable(encrypted.out));
        QVERIFY2(encrypted.out.contains("disque plein"), qPrintable(encrypted.out));
        QVERIFY2(encrypted.err.startsWith("Erreur : "), qPrintable(encrypted.err));
        // The clear original is still byte for byte as written.
        QCOMPARE(readAll(original), clear);

        // A 20000-byte add cannot fit either; the error must say the disk is full.
        QVERIFY(!folder.add(source("nouveau.pdf", pdfBytes(20000)), id, "nouveau.pdf", &error));
        QVERIFY2(error.contains("disque plein"), qPrintable(error));
        QVERIFY(disk.fill());
        const QString copy = disk.filePath("copie.pdf");
        // Saving a clear copy onto the same disk is refused for the same reason.
        QVERIFY(!folder.saveClearCopy(id, "avenant.pdf", copy, &error));
        QVERIFY2(error.contains("disque plein"), qPrintable(error));

        // No stored file changed, and none was added.
        QCOMPARE(snapshot(folder.root()), before);
        // At the disk's top level only the filler file remains, so no copy or temporary was left
        // there.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{".remplissage"});
    }

    // The private copies of runs that are over go at the next start; those of
    // a run still going (its lock held) and this run's stay.
    void leftoverCopiesRemoved()
    {
        QString error;
        // A copy from this run, which removeLeftovers must keep.
        const QString own = OpenedCopies::open(source("a.pdf", "a"), "a.pdf", &error);
        QVERIFY(!own.isEmpty());
        // The parent of this run's folder, where each run keeps its own folder.
        const QString base = QFileInfo(OpenedCopies::runFolder()).path();
        // A finished run: a folder holding a clear copy, with no lock held.
        QVERIFY(QDir().mkpath(base + "/run-fini/1"));
        QVERIFY(writeFile(base + "/run-fini/1/contrat.pdf", "clair"));
        const QString outside = m_dir->filePath("garde.txt");
        QVERIFY(writeFile(outside, "garde"));
        // A link inside the finished run points at the test folder. Removing the run must delete
        // the link without following it.
        QVERIFY(QFile::link(m_dir->path(), base + "/run-fini/lien"));
        QVERIFY(QDir().mkpath(base + "/run-vivant"));
        // A run still going, shown by a lock held in its folder. tryLock(0) does not wait.
        QLockFile alive(base + "/run-vivant/.en-cours");
        QVERIFY(alive.tryLock(0));

        OpenedCopies::removeLeftovers();
        QVERIFY(!QFileInfo::exists(base + "/run-fini"));
        QVERIFY(QFileInfo::exists(base + "/run-vivant"));
        QVERIFY(QFileInfo::exists(own));
        // The file reachable through the link survived the cleanup.
        QCOMPARE(readAll(outside), QByteArray("garde"));
        // The lock is released and the folder removed by hand, so later runs do not find it.
        alive.unlock();
        QVERIFY(QDir(base + "/run-vivant").removeRecursively());

        // Removes this run's own copies, which removeLeftovers kept.
        OpenedCopies::removeOwnCopies();
        QVERIFY(!QFileInfo::exists(own));
    }

    // "Enregistrer une copie…" writes in clear where the user chooses, but
    // never over the register's own files, through a link, into a folder that
    // is missing, nor among the encrypted attachments; what it refuses is left
    // as it was.
    void clearCopyPlaces_data()
    {
        QTest::addColumn<QString>("where");
        // An empty reason means the copy must be written; otherwise it is the text expected after
        // the path in the error.
        QTest::addColumn<QString>("reason"); // empty: written
        QTest::newRow("a folder of the user") << "documents" << QString();
        QTest::newRow("the register") << "register"
                                      << "c'est le fichier du registre lui-même";
        QTest::newRow("the register through ..") << "register-dotdot"
                                                 << "c'est le fichier du registre lui-même";
        QTest::newRow("the register's journal") << "journal"
                                                << "c'est le journal du fichier du registre";
        QTest::newRow("a backup of the register") << "backup"
                                                  << "c'est une sauvegarde du registre";
        QTest::newRow("a backup in the second folder") << "second-backup"
                                                       << "c'est une sauvegarde du registre";
        QTest::newRow("a symbolic link") << "link"
                                         << "c'est un lien symbolique";
        QTest::newRow("a missing folder") << "missing"
                                          << "dossier introuvable";
        QTest::newRow("the attachments folder") << "attachments"
                                                << "c'est le dossier des pièces jointes";
    }

    void clearCopyPlaces()
    {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        const QString file = QSqlDatabase::database().databaseName();
        // The stem that backup file names start with, used to build backup paths below.
        const QString stem = RegisterStore::backupStem(file);
        const QString second = m_dir->filePath("cle-usb");
        QVERIFY(QDir().mkpath(second));
        // A second backup folder is set so a backup there is recognised as well. It is cleared
        // right after the save, before any check can fail.
        RegisterStore::setSecondBackupFolder(second);
        QVERIFY(QDir().mkpath(RegisterStore::backupFolderPath()));
        QVERIFY(QDir().mkpath(m_dir->filePath("documents")));
        const QString kept = m_dir->filePath("garde.txt");
        QVERIFY(writeFile(kept, "garde"));
        // A link to a kept file, used as the "link" destination.
        QVERIFY(QFile::link(kept, m_dir->filePath("lien.pdf")));
        // For "register-dotdot", a register at /t/reg/r.ldg is reached as /t/reg/../reg/r.ldg: the
        // same file, spelled differently.
        const QMap<QString, QString> paths{
            {"documents", m_dir->filePath("documents/copie.pdf")},
            {"register", file},
            {"register-dotdot",
             QFileInfo(file).path() + "/../" + QFileInfo(QFileInfo(file).path()).fileName() + "/"
                 + QFileInfo(file).fileName()},
            {"journal", file + "-journal"},
            {"backup", RegisterStore::backupFolderPath() + stem + ".20240101120000.save.ldg"},
            {"second-backup", second + "/" + stem + ".20240101120000.save.ldg"},
            {"link", m_dir->filePath("lien.pdf")},
            {"missing", m_dir->filePath("absent/copie.pdf")},
            {"attachments", root() + "/copie.pdf"},
        };
        const QString target = paths.value(where);
        const AttachmentFolder folder(root());
        QString error;
        // Person 8 gets one encrypted attachment to copy out.
        QVERIFY2(folder.add(source("contrat.pdf", pdfBytes(3000)), 8, "contrat.pdf", &error), qPrintable(error));
        const QByteArray registerBefore = readAll(file);
        // isSymLink counts the link row as existing, whatever exists() reports for its target.
        const bool existed = QFileInfo(target).exists() || QFileInfo(target).isSymLink();

        const bool saved = folder.saveClearCopy(8, "contrat.pdf", target, &error);
        RegisterStore::setSecondBackupFolder(QString());
        if (reason.isEmpty()) {
            QVERIFY2(saved, qPrintable(error));
            // Since pdfBytes is seeded, regenerating 3000 bytes gives the expected clear content.
            QCOMPARE(readAll(target), pdfBytes(3000));
            return;
        }
        QVERIFY(!saved);
        // The error starts with the destination in native separators, followed by the row's
        // reason.
        QVERIFY2(error.startsWith(QStringLiteral("La copie ne peut pas être enregistrée dans %1 : %2")
                                      .arg(QDir::toNativeSeparators(target), reason)),
                 qPrintable(error));
        QCOMPARE(readAll(file), registerBefore);
        QCOMPARE(readAll(kept), QByteArray("garde"));
        // When the destination did not exist before, a refusal must not create it.
        if (!existed)
            QVERIFY(!QFileInfo::exists(target));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestAttachments)
#include "tst_attachments.moc"
