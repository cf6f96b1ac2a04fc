// Which backups stay in a backup folder, and what killed runs left there.

#include "backupkeeping.h"
#include "jobfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// "stem@yyyy-MM-dd hh:mm" as a backup of `stem` made then.
QList<BackupKeeping::Stamped> stamped(const QStringList& backups)
{
    // Each entry splits at '@' into stem and time, so "r@2024-03-10 09:00" becomes stem "r" made
    // at 09:00 on 10 March 2024. The list keeps input order, because the expected indices refer to
    // positions in the input.
    QList<BackupKeeping::Stamped> list;
    for (const QString& backup : backups) {
        const QStringList parts = backup.split(QLatin1Char('@'));
        list << BackupKeeping::Stamped{parts.at(0),
                                       QDateTime::fromString(parts.at(1), QStringLiteral("yyyy-MM-dd hh:mm"))};
    }
    return list;
}

// QVERIFY inside a void helper returns only from the helper. A failed write marks the test as
// failed, but the caller keeps going. The default content gives every file the same five bytes.
void writeFile(const QString& path, const QByteArray& bytes = "copie")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Comparing against the full size makes a short write fail here rather than leave a truncated
    // file.
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

} // namespace

class TestBackupKeeping : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives backups, the day taken as today, and the input indices thinned must report
    // for removal. The rows show the rules: one copy a day for 31 days, then one a month, nothing
    // past a year, and each stem on its own.
    void thinned_data()
    {
        QTest::addColumn<QStringList>("backups");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QList<int>>("removed");

        // All three copies fall on one day, so only the newest, 17:30 at index 1, stays; indices 0
        // and 2 go even though the input is not in time order.
        QTest::newRow("one day: its newest copy stays")
            << QStringList{"r@2024-03-10 09:00", "r@2024-03-10 17:30", "r@2024-03-10 12:00"} << "2024-03-10"
            << QList<int>{0, 2};
        QTest::newRow("two days of changes: two copies")
            << QStringList{"r@2024-03-09 10:00", "r@2024-03-10 10:00"} << "2024-03-10" << QList<int>{};
        // February 2024 has 29 days, so 2024-02-09 is 30 days before 2024-03-10 and still inside
        // the daily window. Of its two copies only 08:00, index 0, goes; 02-10 and 03-10 are alone
        // on their days.
        QTest::newRow("31 days: one a day")
            << QStringList{"r@2024-02-09 08:00", "r@2024-02-09 18:00", "r@2024-03-10 08:00", "r@2024-02-10 23:59"}
            << "2024-03-10" << QList<int>{0};
        // Counted back from 2024-03-31, 03-01 is 30 days and daily, but 02-29 is 31 days and
        // already counts as monthly. It is February's newest, so 02-28 (index 2) goes. January
        // keeps 01-31, so 01-02 (index 4) goes.
        QTest::newRow("beyond 31 days: the newest of each month")
            << QStringList{"r@2024-03-01 10:00", "r@2024-02-29 10:00", "r@2024-02-28 10:00", "r@2024-01-31 10:00",
                           "r@2024-01-02 10:00"}
            << "2024-03-31" << QList<int>{2, 4};
        // From 2025-01-10, 12-11 is 30 days back and kept as a daily copy. 12-09 and 12-01 fall
        // past the window, so December's monthly newest is 12-09 and only 12-01, index 2, goes.
        QTest::newRow("a month split by the 31 days: each side keeps its own")
            << QStringList{"r@2024-12-11 10:00", "r@2024-12-09 10:00", "r@2024-12-01 10:00"} << "2025-01-10"
            << QList<int>{2};
        // The span crosses 29 February 2024, so 2023-03-10 is 366 days back and goes, while
        // 2023-03-11 at 365 days stays.
        QTest::newRow("kept up to 366 days")
            << QStringList{"r@2023-03-11 10:00", "r@2023-03-10 23:59"} << "2024-03-10" << QList<int>{1};
        // The two "paie" copies share a day, so 09:00 (index 0) goes; the lone "atelier" copy is
        // not compared with them.
        QTest::newRow("each data file its own copies")
            << QStringList{"paie@2024-03-10 09:00", "atelier@2024-03-10 08:00", "paie@2024-03-10 10:00"} << "2024-03-10"
            << QList<int>{0};
        // A copy dated after today is kept, and the copy of today stays beside it.
        QTest::newRow("a copy from the future (clock set back) stays")
            << QStringList{"r@2024-03-12 09:00", "r@2024-03-10 09:00"} << "2024-03-10" << QList<int>{};
    }

    void thinned()
    {
        QFETCH(QStringList, backups);
        QFETCH(QString, today);
        QFETCH(QList<int>, removed);
        // The comparison is between QList<int> values, so the order of indices counts as well as
        // their set; every expected list here is ascending.
        QCOMPARE(BackupKeeping::thinned(stamped(backups), QDate::fromString(today, Qt::ISODate)), removed);
    }

    // A row with an empty stem means the name must be refused; otherwise stem and time are those
    // the name carries.
    void parseName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("made");
        QTest::newRow("backup") << "registre.20240310173000.save.ldg"
                                << "registre"
                                << "2024-03-10T17:30:00";
        // The stem keeps its own dots: only the fourteen digits before ".save.ldg" are taken as
        // the stamp.
        QTest::newRow("stem with dots") << "paie.2024.20240310173000.save.ldg"
                                        << "paie.2024"
                                        << "2024-03-10T17:30:00";
        // A trailing ".partiel" marks a copy not yet finished, so it is not a backup.
        QTest::newRow("copy being written") << "registre.20240310173000.save.ldg.partiel" << QString() << QString();
        // Month 13 has the right shape but is no date, so parsing fails.
        QTest::newRow("impossible date") << "registre.20241340173000.save.ldg" << QString() << QString();
        QTest::newRow("data file") << "registre.ldg" << QString() << QString();
    }

    void parseName()
    {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QFETCH(QString, made);
        BackupKeeping::Stamped parsed;
        // The returned bool must match whether the row expects a stem; the parsed fields are read
        // only when the name is accepted.
        QCOMPARE(BackupKeeping::parseName(name, &parsed), !stem.isEmpty());
        if (!stem.isEmpty()) {
            QCOMPARE(parsed.stem, stem);
            QCOMPARE(parsed.made, QDateTime::fromString(made, Qt::ISODate));
        }
    }

    // In a real folder: only regular files named as backups go; links and
    // other files stay, whatever their age.
    void thinFolder()
    {
        // The second temporary folder holds a link target outside the backup folder, to show that
        // thinning does not reach through links.
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QDir folder(dir.path());
        // Taken on 2024-03-10, the 09:00 copy loses to 17:00 of the same day, and the 2023-01-01
        // copy is over a year old. The .txt file and r.ldg carry no backup name and stay.
        for (const char* name : {"r.20240310090000.save.ldg", "r.20240310170000.save.ldg", "r.20230101000000.save.ldg",
                                 "notes.20230101000000.txt", "r.ldg"})
            writeFile(folder.filePath(QLatin1String(name)));
        const QString target = QDir(outside.path()).filePath(QStringLiteral("r.20230102000000.save.ldg"));
        writeFile(target);
        // The link is named like a backup from over a year ago, so only its not being a regular
        // file keeps it.
        QVERIFY(QFile::link(target, folder.filePath(QStringLiteral("r.20230102000000.save.ldg"))));

        // The count is the files removed: the 09:00 copy and the 2023-01-01 one.
        QCOMPARE(BackupKeeping::thinFolder(dir.path(), QDate(2024, 3, 10)), 2);
        // QDir::System is added so the listing also shows entries that are not plain files, such
        // as the link.
        QStringList left = folder.entryList(QDir::Files | QDir::System);
        left.sort();
        QCOMPARE(left,
                 QStringList(
                     {"notes.20230101000000.txt", "r.20230102000000.save.ldg", "r.20240310170000.save.ldg", "r.ldg"}));
        // The file the link points to is untouched.
        QVERIFY(QFileInfo::exists(target));
    }

    // A copy cut short by a killed run goes at the next opening, under the
    // names both ways of writing a copy give it; one that another running
    // copy of the program is writing stays, and a link is never followed.
    void leftoverCopies()
    {
        QTemporaryDir dir;
        QTemporaryDir outside;
        const QDir folder(dir.path());
        // Both leftover names end in ".partiel", one with an extra part before it; each holds 8192
        // bytes.
        const QStringList leftovers{"r.20240310090000.save.ldg.partiel", "r.20240310090000.save.ldg.Ab12Cd.partiel"};
        for (const QString& name : leftovers)
            writeFile(folder.filePath(name), QByteArray(8192, 'r'));
        // This copy is held open and marked in use below, standing for a copy another running
        // program is writing.
        const QString written = folder.filePath(QStringLiteral("r.20240310100000.save.ldg.partiel"));
        writeFile(written);
        // The name ends in ".partiel" but is no backup name, so it is not treated as a leftover
        // copy.
        const QString other = folder.filePath(QStringLiteral("rapport.partiel"));
        writeFile(other);
        const QString target = QDir(outside.path()).filePath(QStringLiteral("ailleurs"));
        writeFile(target);
        // The link is named like a leftover copy; it must survive as a link, and its target must
        // survive too.
        const QString link = folder.filePath(QStringLiteral("r.20240310110000.save.ldg.partiel"));
        QVERIFY(QFile::link(target, link));
        QFile beingWritten(written);
        QVERIFY(beingWritten.open(QIODevice::ReadWrite));
        // The mark lasts while the handle stays open: the same file is removed below once it is
        // closed.
        QVERIFY(JobFiles::markInUse(beingWritten));

        // Only the two unmarked leftovers are counted and removed.
        QCOMPARE(BackupKeeping::removeLeftoverCopies(dir.path()), 2);
        for (const QString& name : leftovers)
            QVERIFY2(!QFileInfo::exists(folder.filePath(name)), qPrintable(name));
        QVERIFY(QFileInfo::exists(written));
        QVERIFY(QFileInfo::exists(other));
        // isSymLink checks the link itself is still there, not just a file at that path.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(target));

        beingWritten.close();
        // With the handle closed, the same copy is now a leftover, and it is the only one left to
        // remove.
        QCOMPARE(BackupKeeping::removeLeftoverCopies(dir.path()), 1);
        QVERIFY(!QFileInfo::exists(written));
    }

    void fingerprint()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a"));
        const QString b = dir.filePath(QStringLiteral("b"));
        // Two files of the same 200 KiB give equal fingerprints.
        QByteArray bytes(200 * 1024, 'x');
        writeFile(a, bytes);
        writeFile(b, bytes);
        QVERIFY(BackupKeeping::fingerprintOf(a).isValid());
        QVERIFY(BackupKeeping::fingerprintOf(a) == BackupKeeping::fingerprintOf(b));
        // The first page differs (a register written since): another state.
        bytes[24] = 'y';
        writeFile(b, bytes);
        QVERIFY(!(BackupKeeping::fingerprintOf(a) == BackupKeeping::fingerprintOf(b)));
        // The same first page, another size: another state.
        writeFile(b, QByteArray(100 * 1024, 'x'));
        QVERIFY(!(BackupKeeping::fingerprintOf(a) == BackupKeeping::fingerprintOf(b)));
        // A missing file gives an invalid fingerprint rather than one that could equal another.
        QVERIFY(!BackupKeeping::fingerprintOf(dir.filePath(QStringLiteral("absent"))).isValid());
    }
};

// The tests run under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestBackupKeeping)
#include "tst_backupkeeping.moc"
