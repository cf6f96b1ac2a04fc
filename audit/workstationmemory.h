#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What a workstation remembers of each register it opened: the register's
// public key (the key that certifies its accounts) and the newest signed head
// of each chain ("registre", "societe:<id>"). Someone holding the installation
// file can rewrite a register whole, or put back an older copy of it; they
// cannot make it carry the heads the accounts signed later. So each opening
// compares the register with what this workstation saw: the same key, and
// chains that still hold each remembered head at its position, or a signed
// restore act that says it replaced them.
//
// The memory lives in the user's settings and, when one is named, in a small
// owner-only file of the second backup folder, so that clearing one of them
// does not make the workstation forget.
namespace WorkstationMemory {

struct Head
{
    QString chain;
    qint64 position = 0;
    QByteArray link;
    bool operator==(const Head& other) const
    {
        return chain == other.chain && position == other.position && link == other.link;
    }
};

// One register as this workstation last accepted it.
struct Record
{
    QString location; // the data file's absolute path, or the server's URL
    QByteArray publicKey;
    QList<Head> heads;
    QString seenUtc; // "yyyy-MM-dd hh:mm:ss"
};

// What a register shows of itself.
struct Observed
{
    bool complete = false; // false: it could not be read (error)
    QString error;
    bool sealed = false; // it has a seal (links, or the mark of one)
    QByteArray publicKey; // empty for a register without signing keys
    QList<Head> heads; // the newest signed act of each chain
    QList<Head> held; // among the heads asked for, those its signed acts hold
    // Heads that signed restore acts of this register say they replaced.
    QList<Head> replacedByRestore;
};

// Reads the register open on `db` (nothing is written): its key, its heads,
// whether it holds each of `wanted`, and its signed restore acts.
Observed observe(const QSqlDatabase& db, const QList<Head>& wanted);
// The same on a connection of its own to the register of connection `source`,
// for a thread other than the store's.
Observed observeCopy(const QString& source, const QList<Head>& wanted, const QString& connectionName);

// How a register's place is remembered: a data file's absolute path (links
// resolved), a server's URL as given.
QString locationOf(const QString& path);

// The records of this workstation: the user's settings, completed by the file
// of `secondFolder` (empty: none).
QList<Record> load(const QString& secondFolder);
// Writes the records to both places; false with `problem` (French) when the
// file of the second folder could not be written.
bool save(const QList<Record>& records, const QString& secondFolder, QString* problem);
// The file of the second folder.
QString fileIn(const QString& secondFolder);

// The heads remembered for the register at `location` (none when it was
// never seen there): those a register there must still hold.
QList<Head> rememberedHeads(const QList<Record>& records, const QString& location);

// What the register lacks of what this workstation saw, one French phrase
// each ("la tête « registre » n° 120 (1a2b…) vue par ce poste le 14/12/2026
// est absente"); empty when it carries all of it.
QStringList missing(const QList<Record>& records, const QString& location, const Observed& observed);

// The records after a good check: the register at `location` is remembered as
// it stands now (its key, and its heads, never an older one of a chain).
QList<Record> advanced(const QList<Record>& records, const QString& location, const Observed& observed,
                       const QString& nowUtc);

// Compares the register with this workstation's memory and, when nothing is
// missing and `accept` holds (the register verified intact), remembers its
// state. Returns what is missing; `problem` gets a failure to write the memory.
QStringList checkAndRemember(const QString& location, const Observed& observed, bool accept,
                             const QString& secondFolder, QString* problem);

// The register's fingerprint, as editions, the recovery sheet and verify print
// it: "clé 1a2b3c4d5e6f7a8b ; registre n° 120 : 9f8e7d6c5b4a3b2c".
QString fingerprintText(const QByteArray& publicKey, const QList<Head>& heads);
// The fingerprint of the register the store has open; empty without a key.
QString currentFingerprint();
// What every edition prints in its foot: the seal's footer ("Sceau 1a2b… du
// 14/12/2026 10:32") and the register's fingerprint.
QString editionFooter();

// What a restore act's journal row says of the heads the restored copy
// replaced, and reading it back.
QString replacedHeadsText(const QList<Head>& heads);
QList<Head> parseReplacedHeads(const QString& detail);

} // namespace WorkstationMemory
