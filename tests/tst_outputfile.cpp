// Where outputs may go and how they are written; the French reasons given
// for the failures of the system and of SQLite.

#include "failurereason.h"
#include "ordinaryuser.h"
#include "outputfile.h"
#include "registerstore.h"
#include "smalldisk.h"
#include "testsupport.h"
#include "userdatafolder.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QtTest>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using OutputFile::Kind;

namespace {

// Reads the whole file; a file that cannot be opened yields a fixed marker in place of its bytes.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<illisible>");
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What an output of each kind holds, as the program makes them.
QByteArray sampleOf(Kind kind)
{
    switch (kind) {
    case Kind::Pdf:
        // A minimal PDF body that ends with its end-of-file line.
        return "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";
    case Kind::Html:
        return "<!DOCTYPE html><html><body>Registre</body></html>";
    case Kind::Csv:
        // Semicolon separators and CRLF line ends after a fixed three-byte prefix, which the
        // excel.csv fixture lacks.
        return QByteArray("\xEF\xBB\xBF") + "Nom;Prénoms\r\nMARTIN;Léa\r\n";
    case Kind::Xlsx: // a workbook of this program: tst_xlsx
    case Kind::Copy:
        break;
    }
    // Xlsx and Copy fall through to this plain text.
    return "copie";
}

// Maps the kind column of the data rows; any other name, pdf included, gives Pdf.
Kind kindNamed(const QString& name)
{
    if (name == QLatin1String("csv"))
        return Kind::Csv;
    if (name == QLatin1String("html"))
        return Kind::Html;
    if (name == QLatin1String("copie"))
        return Kind::Copy;
    return Kind::Pdf;
}

// The files of a folder other than `kept`.
QStringList othersIn(const QString& folder, const QStringList& kept)
{
    // Hidden and system files are listed too, so a leftover file whose name starts with a dot is
    // not missed.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : kept)
        files.removeAll(name);
    return files;
}

// Every row gets the same wrong-key text, and only the native code passed last differs, so the
// reason must come from the code and not from the text.
QSqlError coded(const char* code)
{
    return QSqlError(QStringLiteral("Clé incorrecte ou fichier qui n'est pas une base de données"),
                     QStringLiteral("detail"), QSqlError::ConnectionError, QString::fromLatin1(code));
}

bool ownerOnly(const QString& path)
{
    // The user bits describe the current user and repeat the owner bits when the user owns the
    // file, so they are masked out; what remains must be exactly owner read and write.
    return (QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser))
        == (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

// Allows QSqlError to be a QTest data column.
Q_DECLARE_METATYPE(QSqlError)

class TestOutputFile : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_registers;
    // The register file that no output may overwrite.
    QString m_data;

    QString path(const QString& name) const { return m_registers.filePath(name); }

private slots:
    void initTestCase()
    {
        m_data = path(QStringLiteral("paie.ldg"));
        QFile data(m_data);
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("registre");
        data.close();
        QVERIFY(QDir().mkpath(path(QStringLiteral("sous"))));
        // A link to the register file, which must still be recognised as the register.
        QVERIFY(QFile::link(m_data, path(QStringLiteral("lien.pdf"))));
        // A link into sous that does not lead to the register, used for the row that refuses
        // symbolic links.
        QVERIFY(QFile::link(path(QStringLiteral("sous")) + QStringLiteral("/autre.pdf"),
                            path(QStringLiteral("autre-lien.pdf"))));
        // A folder link: an output placed through it is accepted.
        QVERIFY(QFile::link(path(QStringLiteral("sous")), path(QStringLiteral("dossier-lien"))));
        QVERIFY(QDir().mkpath(userDataFolder() + QStringLiteral("save")));
        // The second backup folder, named through a link as a user may.
        QVERIFY(QDir().mkpath(path(QStringLiteral("cle-usb"))));
        QVERIFY(QFile::link(path(QStringLiteral("cle-usb")), path(QStringLiteral("cle-lien"))));
        // Set through the link, so the folder check has to compare resolved paths for outputs
        // under cle-usb to be recognised.
        RegisterStore::setSecondBackupFolder(path(QStringLiteral("cle-lien")));
        // Files that are not outputs of this program, and earlier outputs.
        QVERIFY(QFile::copy(path(QStringLiteral("ledgora.ini")), path(QStringLiteral("copie-ini.csv"))));
        // Begins with the 16-byte SQLite header string and is padded to 4096 bytes.
        QVERIFY(writeFile(path(QStringLiteral("sqlite.pdf")),
                          QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\1')));
        // 4096 identical bytes with no recognisable header, named like a PDF.
        QVERIFY(writeFile(path(QStringLiteral("chiffre.pdf")), QByteArray(4096, '\x9c')));
        QVERIFY(writeFile(path(QStringLiteral("autre.pdf")), sampleOf(Kind::Pdf)));
        QVERIFY(writeFile(path(QStringLiteral("excel.csv")), "Nom;Prénom\r\nMARTIN;Léa\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("page.html")), sampleOf(Kind::Html)));
        QString error;
        // Outputs written by the program itself, named after the integer value of their kind; the
        // rows use precedente.0 as the PDF, .1 as the HTML page and .2 as the CSV.
        for (const Kind kind : {Kind::Pdf, Kind::Html, Kind::Csv}) {
            const QString earlier = path(QStringLiteral("precedente.") + QString::number(int(kind)));
            QVERIFY2(OutputFile::writeWhole(earlier, sampleOf(kind), kind, &error), qPrintable(error));
        }
#ifdef Q_OS_UNIX
        // A named pipe with a CSV name, to be refused as not an ordinary file.
        QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("tube.csv"))).constData(), 0600) == 0);
#endif
    }

    void systemReasons_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        // Codes of the same meaning share one reason: EACCES and EPERM, ENOSPC and EDQUOT, ENOENT
        // and ENOTDIR.
        QTest::newRow("permission") << EACCES << "accès refusé";
        QTest::newRow("operation not permitted") << EPERM << "accès refusé";
        QTest::newRow("disk full") << ENOSPC << "disque plein";
        QTest::newRow("quota") << EDQUOT << "disque plein";
        QTest::newRow("no such folder") << ENOENT << "dossier introuvable";
        QTest::newRow("not a folder") << ENOTDIR << "dossier introuvable";
        QTest::newRow("is a folder") << EISDIR << "c'est un dossier";
        QTest::newRow("read-only disk") << EROFS << "disque en lecture seule";
        QTest::newRow("input/output") << EIO << "erreur de lecture ou d'écriture du disque";
        // A code with no reason of its own gets a generic one that carries the number itself.
        QTest::newRow("other") << EDOM << "erreur du système (code 33)";
    }

    void systemReasons()
    {
        QFETCH(int, code);
        QFETCH(QString, reason);
        QCOMPARE(FailureReason::ofSystem(code), reason);
    }

    // A lock, a read-only file or a damaged file is never called a wrong key.
    void openingReasons_data()
    {
        QTest::addColumn<QSqlError>("error");
        QTest::addColumn<QString>("reason");
        // The code string is the native code of the error, the only field that differs between
        // rows.
        QTest::newRow("busy") << coded("5") << "Le registre est occupé par un autre poste";
        QTest::newRow("locked") << coded("6") << "Le registre est occupé par un autre poste";
        QTest::newRow("read-only") << coded("8") << "le registre est en lecture seule";
        QTest::newRow("read-only, journal left by a crash") << coded("776") << "le registre est en lecture seule";
        QTest::newRow("permission") << coded("3") << "accès refusé";
        QTest::newRow("damaged") << coded("11") << "fichier endommagé";
        QTest::newRow("unreachable") << coded("14") << "le fichier du registre n'a pas pu être lu";
        QTest::newRow("disk full") << coded("13") << "disque plein";
        QTest::newRow("not a database: wrong key") << coded("26") << "Clé incorrecte";
    }

    void openingReasons()
    {
        QFETCH(QSqlError, error);
        QFETCH(QString, reason);
        const QString given = FailureReason::ofOpening(error);
        // Only the start is compared, so a row fixes the leading words and the reason may go on
        // with more detail.
        QVERIFY2(given.startsWith(reason), qPrintable(given));
        // The word Clé appears only in the wrong-key reason, so no other cause mentions the key.
        QCOMPARE(given.contains(QStringLiteral("Clé")), reason.startsWith(QStringLiteral("Clé")));
    }

    // A file that could not be opened or written, said as the user reads it,
    // from what the failed call left.
    void fileReasons_data()
    {
        // Each act is a verb and a path separated by a space; a path starting with a slash is used
        // as is, and any other path lies in the test folder.
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("reason");
        QTest::newRow("reading a missing file") << "read absent.txt"
                                                << "fichier introuvable";
        QTest::newRow("writing into a missing folder") << "write absent/a.txt"
                                                       << "dossier introuvable";
        QTest::newRow("reading a folder") << "read sous"
                                          << "c'est un dossier";
        // Writes 4 KB unbuffered to a device whose every write fails as a full disk.
        QTest::newRow("writing to a full disk") << "fill /dev/full"
                                                << "disque plein";
    }

    void fileReasons()
    {
        QFETCH(QString, act);
        QFETCH(QString, reason);
        const QString verb = act.section(QLatin1Char(' '), 0, 0);
        const QString name = act.section(QLatin1Char(' '), 1);
        QFile file(name.startsWith(QLatin1Char('/')) ? name : path(name));
        // Cleared, so what the call below leaves behind is all that ofFile can read.
        errno = 0;
        bool done = false;
        if (verb == QLatin1String("read"))
            done = file.open(QIODevice::ReadOnly);
        else if (verb == QLatin1String("write"))
            done = file.open(QIODevice::WriteOnly);
        else
            done = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(QByteArray(4096, 'x')) == 4096;
        QVERIFY(!done);
        QCOMPARE(FailureReason::ofFile(file), reason);
    }

    void problems_data()
    {
        // output is the checked path, taken holds outputs of the same command already placed,
        // reason is the expected refusal (empty when the path is accepted), and kind names the
        // output kind.
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("kind");
        const QString folder = m_registers.folder();
        QTest::newRow("ordinary file") << path("registre.pdf") << QStringList() << QString() << "pdf";
        QTest::newRow("through a folder link")
            << path("dossier-lien/registre.pdf") << QStringList() << QString() << "pdf";
        QTest::newRow("the data file") << m_data << QStringList() << "c'est le fichier du registre lui-même"
                                       << "pdf";
        QTest::newRow("a symlink to it") << path("lien.pdf") << QStringList() << "c'est le fichier du registre lui-même"
                                         << "pdf";
        // Paths using '..' and links are resolved before they are compared with the register file.
        QTest::newRow("'..' to it") << path("sous/../paie.ldg") << QStringList()
                                    << "c'est le fichier du registre lui-même"
                                    << "pdf";
        QTest::newRow("its folder through a link")
            << path("dossier-lien/../paie.ldg") << QStringList() << "c'est le fichier du registre lui-même"
            << "pdf";
        // Files named after the register with -journal or -wal appended are refused as its
        // journal.
        QTest::newRow("its journal") << path("paie.ldg-journal") << QStringList()
                                     << "c'est le journal du fichier du registre"
                                     << "pdf";
        QTest::newRow("its write-ahead log")
            << path("paie.ldg-wal") << QStringList() << "c'est le journal du fichier du registre"
            << "pdf";
        // Backups named after the register are refused in either backup folder.
        QTest::newRow("one of its backups") << userDataFolder() + QStringLiteral("save/paie.20240101120000.save.ldg")
                                            << QStringList() << "c'est une sauvegarde du registre"
                                            << "pdf";
        QTest::newRow("one of its backups in the second folder")
            << path("cle-usb/paie.20240101120000.save.ldg") << QStringList() << "c'est une sauvegarde du registre"
            << "pdf";
        // A backup of another register is refused as lying in a program folder, not as a backup of
        // this register.
        QTest::newRow("another register's copy in the second folder")
            << path("cle-usb/autre.20240101120000.save.ldg") << QStringList()
            << "c'est un dossier du programme (second dossier de sauvegarde)"
            << "pdf";
        // taken reaches the same file through '..', so the clash is found only after resolving.
        QTest::newRow("another output") << path("a.pdf") << QStringList{path("sous/../a.pdf")}
                                        << "une autre sortie de la même commande va déjà dans ce fichier"
                                        << "pdf";
        // A link that does not lead to the register is refused outright rather than followed.
        QTest::newRow("a symlink to another file")
            << path("autre-lien.pdf") << QStringList() << "c'est un lien symbolique : choisissez un fichier ordinaire"
            << "pdf";
        QTest::newRow("folder missing") << path("absent/a.pdf") << QStringList() << "dossier introuvable"
                                        << "pdf";
        QTest::newRow("a folder") << folder << QStringList() << "c'est un dossier"
                                  << "pdf";
        // Only an earlier output of the same kind is replaced.
        const QString notOurs = QStringLiteral(" : il n'est pas remplacé");
        // The installation file itself gets its own reason with no suffix, while a copy under
        // another name is recognised by its content.
        QTest::newRow("the installation file") << path("ledgora.ini") << QStringList()
                                               << "c'est le fichier d'installation (ledgora.ini, la clé des registres)"
                                               << "pdf";
        QTest::newRow("a copy of the installation file")
            << path("copie-ini.csv") << QStringList()
            << "c'est un fichier d'installation (ledgora.ini, la clé des registres)" + notOurs << "csv";
        QTest::newRow("a SQLite file") << path("sqlite.pdf") << QStringList()
                                       << "c'est un registre ou une sauvegarde (fichier SQLite)" + notOurs << "pdf";
        // Content that is neither SQLite nor a PDF written by the program is refused, whatever the
        // extension.
        QTest::newRow("an encrypted register under another name")
            << path("chiffre.pdf") << QStringList() << "ce fichier n'est pas un PDF écrit par Ledgora" + notOurs
            << "pdf";
        QTest::newRow("a PDF of another program")
            << path("autre.pdf") << QStringList() << "ce fichier n'est pas un PDF écrit par Ledgora" + notOurs << "pdf";
        QTest::newRow("a CSV of a spreadsheet")
            << path("excel.csv") << QStringList() << "ce fichier n'est pas un tableau CSV écrit par Ledgora" + notOurs
            << "csv";
        QTest::newRow("an HTML page of another program")
            << path("page.html") << QStringList() << "ce fichier n'est pas une page HTML écrite par Ledgora" + notOurs
            << "html";
        // Earlier outputs of the same kind are accepted, so they may be replaced.
        QTest::newRow("an earlier PDF") << path("precedente.0") << QStringList() << QString() << "pdf";
        QTest::newRow("an earlier HTML page") << path("precedente.1") << QStringList() << QString() << "html";
        QTest::newRow("an earlier CSV") << path("precedente.2") << QStringList() << QString() << "csv";
        // The same earlier CSV is refused as a PDF, so the kind has to match as well.
        QTest::newRow("an earlier CSV as PDF") << path("precedente.2") << QStringList()
                                               << "ce fichier n'est pas un PDF écrit par Ledgora" + notOurs << "pdf";
        // A copy never replaces an existing file, not even an earlier output of the program.
        QTest::newRow("an earlier PDF as a copy")
            << path("precedente.0") << QStringList() << "un fichier de ce nom existe déjà : choisissez un autre nom"
            << "copie";
        // Devices are refused as outputs even though they exist and accept writes.
        QTest::newRow("/dev/null") << "/dev/null" << QStringList()
                                   << "ce n'est pas un fichier ordinaire (périphérique, tube)" + notOurs << "pdf";
        QTest::newRow("/dev/full") << "/dev/full" << QStringList()
                                   << "ce n'est pas un fichier ordinaire (périphérique, tube)" + notOurs << "csv";
#ifdef Q_OS_UNIX
        QTest::newRow("a pipe") << path("tube.csv") << QStringList()
                                << "ce n'est pas un fichier ordinaire (périphérique, tube)" + notOurs << "csv";
#endif
        // A new file is refused inside the program's own folders as well.
        QTest::newRow("the program's data folder")
            << userDataFolder() + QStringLiteral("save/nouveau.pdf") << QStringList()
            << "c'est un dossier du programme (sauvegardes et fichiers de travail)"
            << "pdf";
        QTest::newRow("the second backup folder") << path("cle-usb/registre.pdf") << QStringList()
                                                  << "c'est un dossier du programme (second dossier de sauvegarde)"
                                                  << "pdf";
        QTest::newRow("the attachments folder") << defaultAttachmentsFolder() + QStringLiteral("/12/contrat.pdf")
                                                << QStringList() << "c'est un dossier du programme (pièces jointes)"
                                                << "pdf";
    }

    void problems()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, taken);
        QFETCH(QString, reason);
        QFETCH(QString, kind);
        // Anything that is not a file (a folder, a device or a missing path) reads as empty both
        // times, so the comparison holds.
        const QByteArray before = QFileInfo(output).isFile() ? bytesOf(output) : QByteArray();
        QCOMPARE(OutputFile::problem(output, m_data, kindNamed(kind), taken), reason);
        // The check itself must leave any existing file unchanged.
        QCOMPARE(QFileInfo(output).isFile() ? bytesOf(output) : QByteArray(), before);
    }

    // Relative to the current folder, as any command reads a path.
    void relativePath()
    {
        const QString previous = QDir::currentPath();
        // The current folder becomes sous, so ../paie.ldg names the register; it is restored
        // before the comparisons, because a failing QCOMPARE returns at once and would leave it
        // changed.
        QVERIFY(QDir::setCurrent(path(QStringLiteral("sous"))));
        const QString resolved = OutputFile::resolvedPath(QStringLiteral("../paie.ldg"));
        const QString problem = OutputFile::problem(QStringLiteral("../paie.ldg"), m_data, Kind::Pdf);
        QDir::setCurrent(previous);
        // The resolved path is canonical, with links and '..' removed.
        QCOMPARE(resolved, QFileInfo(m_data).canonicalFilePath());
        QCOMPARE(problem, QStringLiteral("c'est le fichier du registre lui-même"));
    }

    // Written whole and owner-only, even over a file others could read.
    void writtenWholeAndOwnerOnly()
    {
        const QString target = path(QStringLiteral("ancien.html"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Longer than the new content, so any tail left from the old file would show in the
        // comparison.
        old.write("ancien contenu, bien plus long que le nouveau");
        old.close();
        // Readable by group and others beforehand; the new file must lose those rights.
        QVERIFY(QFile::setPermissions(target,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther));
        QString error;
        QVERIFY2(OutputFile::writeWhole(target, "nouveau", Kind::Html, &error), qPrintable(error));
        // A marker comment follows the content, and the result then counts as an earlier HTML
        // output.
        QCOMPARE(bytesOf(target), QByteArray("nouveau\n<!-- Ledgora -->\n"));
        QVERIFY(OutputFile::isEarlierOutput(target, Kind::Html));
        QVERIFY(ownerOnly(target));
        // No temporary or leftover file stays beside the target.
        QCOMPARE(QDir(m_registers.folder()).entryList({QStringLiteral("ancien*")}, QDir::Files),
                 QStringList{"ancien.html"});
    }

    // The reason is French, whatever the system says.
    void refusedWriteSaysWhy()
    {
        const QString target = path(QStringLiteral("interdit.pdf"));
        bool written = true;
        QString error;
        {
            // Scoped to these braces, so it ends before the checks run.
            OrdinaryUser user;
            QVERIFY(user.isOrdinary());
            written = OutputFile::writeWhole(target, "x", Kind::Pdf, &error);
        }
        QVERIFY(!written);
        // The reason is given in French whatever the system's own message says.
        QCOMPARE(error, QStringLiteral("accès refusé"));
        // Nothing is created when the write fails.
        QVERIFY(!QFile::exists(target));
    }

    // On a full disk nothing is reported written and nothing is cut short: the
    // earlier output stays byte for byte, no temporary file is left. A disk
    // with one page left takes the first 4 KB of a small output, one with none
    // takes nothing: both only fail at the write that no longer fits.
    void fullDisk_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("size");
        for (const char* kind : {"pdf", "html", "csv"}) {
            // room is the number of bytes left on the disk after filling, and size is the total
            // size of the output.
            QTest::addRow("%s, 7 KB on a disk with a page left", kind) << kind << 4096 << 7000;
            QTest::addRow("%s, 300 bytes on a full disk", kind) << kind << 0 << 300;
            QTest::addRow("%s, 200 KB on a disk with a page left", kind) << kind << 4096 << 200000;
        }
    }

    void fullDisk()
    {
        QFETCH(QString, kind);
        QFETCH(int, room);
        QFETCH(int, size);
        SmallDisk disk;
        // Skips the row when no small disk can be set up.
        SMALLDISK_OR_SKIP(disk);
        const QString target = disk.filePath(QStringLiteral("registre.") + kind);
        QString error;
        // A first write on the empty disk makes the earlier output that the failed write must
        // leave intact.
        QVERIFY2(OutputFile::writeWhole(target, sampleOf(kindNamed(kind)), kindNamed(kind), &error), qPrintable(error));
        const QByteArray before = bytesOf(target);
        QVERIFY(disk.fill(room));

        QByteArray bytes = sampleOf(kindNamed(kind));
        // Padded with x up to size after the sample's start, so the content still reads as that
        // kind.
        bytes += QByteArray(size - bytes.size(), 'x');
        QVERIFY(!OutputFile::writeWhole(target, bytes, kindNamed(kind), &error));
        QCOMPARE(error, QStringLiteral("disque plein"));
        QCOMPARE(bytesOf(target), before);
        // Besides the target only .remplissage may remain, so a temporary file left by the failed
        // write would show up here.
        QCOMPARE(othersIn(disk.path(), {QStringLiteral("registre.") + kind, QStringLiteral(".remplissage")}),
                 QStringList());
    }

    // A check that refuses the written file (as an attachment that does not
    // read back) stops the commit: the target keeps its bytes.
    void refusedCheckKeepsTheTarget()
    {
        const QString target = path(QStringLiteral("verifie.bin"));
        QVERIFY(writeFile(target, "avant"));
        WholeFile file(target);
        QVERIFY(file.open());
        // The count is six bytes because the accented letter takes two bytes in UTF-8.
        QCOMPARE(file.write("après"), qint64(6));
        QString seen;
        // commit passes the temporary file's path to the check before replacing the target, and a
        // false answer cancels the replacement.
        QVERIFY(!file.commit([&](const QString& temporary) {
            seen = QString::fromUtf8(bytesOf(temporary));
            return false;
        }));
        QCOMPARE(seen, QStringLiteral("après"));
        QCOMPARE(bytesOf(target), QByteArray("avant"));
        // The temporary file is removed after the refusal.
        QCOMPARE(QDir(m_registers.folder()).entryList({QStringLiteral("verifie*")}, QDir::Files),
                 QStringList{"verifie.bin"});
    }
};

// No widgets are used here, so a core application is enough.
QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
