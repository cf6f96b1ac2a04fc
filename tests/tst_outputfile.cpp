// Where outputs may go and how they are written; the French reasons given
// for the failures of the system and of SQLite.

#include "failurereason.h"
#include "mydatabase.h"
#include "ordinaryuser.h"
#include "outputfile.h"
#include "testsupport.h"
#include "userdatafolder.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QtTest>

#include <cerrno>

namespace {

QSqlError coded(const char* code)
{
    return QSqlError(QStringLiteral("Clé incorrecte ou fichier qui n'est pas une base de données"),
                     QStringLiteral("detail"), QSqlError::ConnectionError, QString::fromLatin1(code));
}

bool ownerOnly(const QString& path)
{
    return (QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser))
        == (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

Q_DECLARE_METATYPE(QSqlError)

class TestOutputFile : public QObject
{
    Q_OBJECT

private:
    TestSupport::TestRegisters m_registers;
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
        QVERIFY(QFile::link(m_data, path(QStringLiteral("lien.pdf"))));
        QVERIFY(QFile::link(path(QStringLiteral("sous")) + QStringLiteral("/autre.pdf"),
                            path(QStringLiteral("autre-lien.pdf"))));
        QVERIFY(QFile::link(path(QStringLiteral("sous")), path(QStringLiteral("dossier-lien"))));
        QVERIFY(QDir().mkpath(userDataFolder() + QStringLiteral("save")));
        // The second backup folder, named through a link as a user may.
        QVERIFY(QDir().mkpath(path(QStringLiteral("cle-usb"))));
        QVERIFY(QFile::link(path(QStringLiteral("cle-usb")), path(QStringLiteral("cle-lien"))));
        myDatabase::setSecondBackupFolder(path(QStringLiteral("cle-lien")));
    }

    void systemReasons_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("permission") << EACCES << "accès refusé";
        QTest::newRow("operation not permitted") << EPERM << "accès refusé";
        QTest::newRow("disk full") << ENOSPC << "disque plein";
        QTest::newRow("quota") << EDQUOT << "disque plein";
        QTest::newRow("no such folder") << ENOENT << "dossier introuvable";
        QTest::newRow("not a folder") << ENOTDIR << "dossier introuvable";
        QTest::newRow("is a folder") << EISDIR << "c'est un dossier";
        QTest::newRow("read-only disk") << EROFS << "disque en lecture seule";
        QTest::newRow("input/output") << EIO << "erreur de lecture ou d'écriture du disque";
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
        QVERIFY2(given.startsWith(reason), qPrintable(given));
        QCOMPARE(given.contains(QStringLiteral("Clé")), reason.startsWith(QStringLiteral("Clé")));
    }

    // A file that could not be opened or written, said as the user reads it,
    // from what the failed call left.
    void fileReasons_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("reason");
        QTest::newRow("reading a missing file") << "read absent.txt"
                                                << "fichier introuvable";
        QTest::newRow("writing into a missing folder") << "write absent/a.txt"
                                                       << "dossier introuvable";
        QTest::newRow("reading a folder") << "read sous"
                                          << "c'est un dossier";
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
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("reason");
        const QString folder = m_registers.folder();
        QTest::newRow("ordinary file") << path("registre.pdf") << QStringList() << QString();
        QTest::newRow("through a folder link") << path("dossier-lien/registre.pdf") << QStringList() << QString();
        QTest::newRow("the data file") << m_data << QStringList() << "c'est le fichier du registre lui-même";
        QTest::newRow("a symlink to it") << path("lien.pdf") << QStringList()
                                         << "c'est le fichier du registre lui-même";
        QTest::newRow("'..' to it") << path("sous/../paie.ldg") << QStringList()
                                    << "c'est le fichier du registre lui-même";
        QTest::newRow("its folder through a link")
            << path("dossier-lien/../paie.ldg") << QStringList() << "c'est le fichier du registre lui-même";
        QTest::newRow("its journal") << path("paie.ldg-journal") << QStringList()
                                     << "c'est le journal du fichier du registre";
        QTest::newRow("its write-ahead log")
            << path("paie.ldg-wal") << QStringList() << "c'est le journal du fichier du registre";
        QTest::newRow("one of its backups") << userDataFolder() + QStringLiteral("save/paie.20240101120000.save.ldg")
                                            << QStringList() << "c'est une sauvegarde du registre";
        QTest::newRow("one of its backups in the second folder")
            << path("cle-usb/paie.20240101120000.save.ldg") << QStringList() << "c'est une sauvegarde du registre";
        QTest::newRow("another register's copy in the second folder")
            << path("cle-usb/autre.20240101120000.save.ldg") << QStringList() << QString();
        QTest::newRow("another output") << path("a.pdf") << QStringList{path("sous/../a.pdf")}
                                        << "une autre sortie de la même commande va déjà dans ce fichier";
        QTest::newRow("a symlink to another file")
            << path("autre-lien.pdf") << QStringList() << "c'est un lien symbolique : choisissez un fichier ordinaire";
        QTest::newRow("folder missing") << path("absent/a.pdf") << QStringList() << "dossier introuvable";
        QTest::newRow("a folder") << folder << QStringList() << "c'est un dossier";
    }

    void problems()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, taken);
        QFETCH(QString, reason);
        QCOMPARE(OutputFile::problem(output, m_data, taken), reason);
    }

    // Relative to the current folder, as any command reads a path.
    void relativePath()
    {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(path(QStringLiteral("sous"))));
        const QString resolved = OutputFile::resolvedPath(QStringLiteral("../paie.ldg"));
        const QString problem = OutputFile::problem(QStringLiteral("../paie.ldg"), m_data);
        QDir::setCurrent(previous);
        QCOMPARE(resolved, QFileInfo(m_data).canonicalFilePath());
        QCOMPARE(problem, QStringLiteral("c'est le fichier du registre lui-même"));
    }

    // Written whole and owner-only, even over a file others could read.
    void writtenWholeAndOwnerOnly()
    {
        const QString target = path(QStringLiteral("ancien.html"));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("ancien contenu, bien plus long que le nouveau");
        old.close();
        QVERIFY(QFile::setPermissions(target,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther));
        QString error;
        QVERIFY2(OutputFile::writeWhole(target, "nouveau", &error), qPrintable(error));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("nouveau"));
        QVERIFY(ownerOnly(target));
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
            OrdinaryUser user;
            QVERIFY(user.isOrdinary());
            written = OutputFile::writeWhole(target, "x", &error);
        }
        QVERIFY(!written);
        QCOMPARE(error, QStringLiteral("accès refusé"));
        QVERIFY(!QFile::exists(target));
    }
};

QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
