// What a workstation remembers of each register (its key and signed heads):
// what a register lacks of it, and where the memory is kept.

#include "settings.h"
#include "workstationmemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using WorkstationMemory::Head;
using WorkstationMemory::Observed;
using WorkstationMemory::Record;

// Lets these types be carried in test data columns and fetched with QFETCH.
Q_DECLARE_METATYPE(Observed)
Q_DECLARE_METATYPE(Record)

namespace {

// The place of the register being checked; every record made by seen() is for this place.
const QString place = QStringLiteral("/registres/atelier.ldg");

// A byte array of n copies of c; a different filler character gives a different key or hash.
QByteArray bytes(char c, int n = 32)
{
    return QByteArray(n, c);
}

Record seen(const QList<Head>& heads)
{
    // Every seen record carries the key bytes('k'), the one most rows give the register too.
    return {place, bytes('k'), heads, QStringLiteral("2026-12-01 09:00:00")};
}

Observed register_(const QByteArray& key, const QList<Head>& heads, const QList<Head>& held,
                   const QList<Head>& restores = {}, bool sealed = true)
{
    // Every observed register is complete; only the row that strips the seal passes sealed as
    // false.
    Observed observed;
    observed.complete = true;
    observed.sealed = sealed;
    observed.publicKey = key;
    observed.heads = heads;
    observed.held = held;
    // Through the journal's text, as the restore act writes it.
    observed.replacedByRestore = WorkstationMemory::parseReplacedHeads(
        QStringLiteral("copie du … ; ") + WorkstationMemory::replacedHeadsText(restores));
    return observed;
}

} // namespace

class TestWorkstationMemory : public QObject
{
    Q_OBJECT

private slots:
    // Each row: what the workstation saw, what the register shows, and the
    // start of the first missing phrase (empty: nothing missing).
    void missingFromTheRegister_data()
    {
        // Each row pairs the workstation's records with one observed register and the expected
        // start of the first missing phrase.
        QTest::addColumn<QList<Record>>("records");
        QTest::addColumn<Observed>("observed");
        QTest::addColumn<QString>("missing");
        // A head is a chain name, a number and 32 bytes; saw is what the workstation remembers of
        // the main chain.
        const Head saw{QStringLiteral("registre"), 120, bytes('a')};
        const Head company{QStringLiteral("societe:3"), 40, bytes('c')};
        const Head newer{QStringLiteral("registre"), 130, bytes('b')};
        const Head older{QStringLiteral("registre"), 90, bytes('o')};
        const QByteArray key = bytes('k');
        // With no record the workstation has nothing to miss, even from an older head.
        QTest::newRow("never seen here") << QList<Record>{} << register_(key, {older}, {}) << QString();
        // The register moved its main chain from 120 to 130, keeps the company chain, and holds
        // both heads seen, so nothing is missing.
        QTest::newRow("chains that extend what was seen")
            << QList<Record>{seen({saw, company})} << register_(key, {newer, company}, {saw, company}) << QString();
        // A record of another location is ignored even with the same key.
        QTest::newRow("a record of another place does not count")
            << QList<Record>{{QStringLiteral("/ailleurs.ldg"), key, {saw}, QString()}} << register_(key, {older}, {})
            << QString();
        // The register shows main head 90 though 120 was seen, so that head is reported missing.
        QTest::newRow("an older copy in its place")
            << QList<Record>{seen({saw})} << register_(key, {older}, {})
            << QStringLiteral("la tête « registre » n° 120 (6161616161616161) que ce poste a vue le ");
        QTest::newRow("one company's chain cut")
            << QList<Record>{seen({saw, company})} << register_(key, {newer}, {saw})
            << QStringLiteral("la tête « societe:3 » n° 40 ");
        // A signed restore that replaced head 125, at or past the 120 seen, explains why the
        // register is back at 90.
        QTest::newRow("rolled back by a signed restore that replaced it")
            << QList<Record>{seen({saw})}
            << register_(key, {older}, {}, {Head{QStringLiteral("registre"), 125, bytes('z')}}) << QString();
        // A restore that replaced head 100, below the 120 seen, does not cover the seen head,
        // which is still reported.
        QTest::newRow("a restore that replaced an older head explains nothing")
            << QList<Record>{seen({saw})}
            << register_(key, {older}, {}, {Head{QStringLiteral("registre"), 100, bytes('z')}})
            << QStringLiteral("la tête « registre » n° 120 ");
        QTest::newRow("a restore of another chain explains nothing")
            << QList<Record>{seen({saw})}
            << register_(key, {older}, {}, {Head{QStringLiteral("societe:1"), 500, bytes('z')}})
            << QStringLiteral("la tête « registre » n° 120 ");
        // Same heads but another key: the register itself was replaced.
        QTest::newRow("another register in its place")
            << QList<Record>{seen({saw})} << register_(bytes('x'), {saw}, {saw})
            << QStringLiteral(
                   "le registre porte la clé d'administrateur 7878787878787878, pas la clé 6b6b6b6b6b6b6b6b");
        QTest::newRow("keys stripped") << QList<Record>{seen({saw})} << register_(QByteArray(), {}, {})
                                       << QStringLiteral("le registre n'a plus la clé de son administrateur");
        QTest::newRow("seal stripped, keys left")
            << QList<Record>{seen({saw})} << register_(key, {}, {}, {}, false)
            << QStringLiteral("le registre n'est plus scellé, alors que ce poste l'a vu scellé le ");
    }

    void missingFromTheRegister()
    {
        QFETCH(QList<Record>, records);
        QFETCH(Observed, observed);
        QFETCH(QString, missing);
        // Only the start of the first phrase is checked, so the wording after it may change.
        const QStringList found = WorkstationMemory::missing(records, place, observed);
        if (missing.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
            return;
        }
        QVERIFY(!found.isEmpty());
        QVERIFY2(found.first().startsWith(missing), qPrintable(found.first()));
    }

    // After a good check the register is remembered as it stands; the other
    // places' records stay.
    void advancedKeepsOtherPlaces()
    {
        const Head saw{QStringLiteral("registre"), 120, bytes('a')};
        const Head newer{QStringLiteral("registre"), 130, bytes('b')};
        const Record elsewhere{QStringLiteral("/ailleurs.ldg"), bytes('e'), {saw}, QString()};
        const QList<Record> after
            = WorkstationMemory::advanced({seen({saw}), elsewhere}, place, register_(bytes('k'), {newer}, {saw}),
                                          QStringLiteral("2026-12-02 10:00:00"));
        // The other location's record comes first and unchanged; this place's record is last, with
        // the new head and the new time.
        QCOMPARE(after.size(), 2);
        QCOMPARE(after.first().location, elsewhere.location);
        QCOMPARE(after.last().heads, QList<Head>{newer});
        QCOMPARE(after.last().seenUtc, QStringLiteral("2026-12-02 10:00:00"));
    }

    // The memory is in the user's settings and in an owner-only file of the
    // second backup folder: cleared settings do not make the workstation
    // forget, and the file completes them chain by chain.
    void secondFolderKeepsTheMemory()
    {
        QTemporaryDir second;
        const Head saw{QStringLiteral("registre"), 120, bytes('a')};
        const Head company{QStringLiteral("societe:3"), 40, bytes('c')};
        QString problem;
        // The memory is written to the settings and to the file in the second folder.
        QVERIFY2(WorkstationMemory::save({seen({saw, company})}, second.path(), &problem), qPrintable(problem));
        const QString file = WorkstationMemory::fileIn(second.path());
        const QFileDevice::Permissions groupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY(QFile::exists(file));
        // None of the group or other permission bits may be set on the file.
        QVERIFY(!(QFile(file).permissions() & groupOrOther));

        // Clearing the settings key leaves the file as the only source of the memory.
        Settings::setValue(QStringLiteral("registresVus"), QString());
        QList<Record> loaded = WorkstationMemory::load(second.path());
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().heads, (QList<Head>{saw, company}));
        QCOMPARE(loaded.first().publicKey, bytes('k'));

        // Settings that lost a chain, or hold it older, are completed.
        const Head olderSaw{QStringLiteral("registre"), 100, bytes('o')};
        // Saving with no folder writes only the settings, here with an older main head and no
        // company chain.
        QVERIFY(WorkstationMemory::save({seen({olderSaw})}, QString(), &problem));
        loaded = WorkstationMemory::load(second.path());
        // Loading with the folder prefers the file's newer head 120 over the settings' 100 and
        // restores the company chain the settings lost.
        QCOMPARE(loaded.first().heads, (QList<Head>{saw, company}));
        QCOMPARE(WorkstationMemory::load(QString()).first().heads, QList<Head>{olderSaw});

        // Never written through a link.
        QVERIFY(QFile::remove(file));
        // The file is replaced by a link to a file that does not exist; save must refuse it and
        // must not create the link's target.
        QVERIFY(QFile::link(second.filePath(QStringLiteral("ailleurs.json")), file));
        QVERIFY(!WorkstationMemory::save({seen({saw})}, second.path(), &problem));
        QVERIFY2(problem.contains(QStringLiteral("est un lien")), qPrintable(problem));
        QVERIFY(!QFile::exists(second.filePath(QStringLiteral("ailleurs.json"))));
    }
};

QTEST_GUILESS_MAIN(TestWorkstationMemory)
#include "tst_workstationmemory.moc"
