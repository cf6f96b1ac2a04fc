#pragma once

#include "seal.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

// Verification of a register's seal: the chain is computed again from its
// links, and every registered entry, history row and journal row is compared
// with the link that sealed it. What another program may lawfully have written
// (an older version of this program validating an entry, or changing one with
// its history rows) is reported as not sealed; anything else that differs is
// an alteration made outside the program.
namespace SealCheck {

struct Finding
{
    qint64 order = 0; // position in the chain; elements without a link come last
    QString text; // French: "la fiche n° 12 de « Boulangerie » (DUPONT Jean) a été modifiée"
    qint64 entryId = 0; // an entry not sealed as it stands: its id
    bool entryHadLink = false; // and whether an earlier state of it was sealed
};

struct Report
{
    bool complete = false; // false: the register could not be read (see error)
    QString error;
    qint64 links = 0;
    qint64 entries = 0; // registered entries
    qint64 historyRows = 0;
    qint64 journalRows = 0;
    QList<Finding> altered; // first alteration first
    QList<Finding> unsealed;
    // History rows no link covers (written by another program), oldest first.
    QVector<qint64> unlinkedHistory;
    // False for a register that never had a seal (kept by an older version of
    // the program until now): nothing in it is sealed, nothing is checked.
    bool sealed = true;
    // Signed acts: how many, the newest link one covers, the links written
    // after it without a signature (no account logged in), and the accounts'
    // keys no administrator certified yet.
    qint64 signedActs = 0;
    qint64 lastSignedLink = 0;
    qint64 unsignedLinks = 0;
    // Those links, oldest first: "le maillon n° 12 (fiche d'identifiant 40), écrit le …".
    QList<Finding> unsignedAfterLastAct;
    qint64 uncertifiedKeys = 0;
    Seal::Fingerprint fingerprint;
    bool fingerprintFound = false; // the fingerprint asked for is one of the chain's states
    QDateTime fingerprintUtc; // when that state was sealed

    bool intact() const { return complete && altered.isEmpty(); }
    // "la fiche n° 12 … a été modifiée" : the first alteration, or the reason
    // the verification could not be made.
    QString firstProblem() const;
};

// Whether the verification takes its own read snapshot, or reads inside the
// caller's transaction (one that is about to seal what it finds).
enum class Snapshot { Own, Caller };

// Verifies the register open on `db`, in one read snapshot; nothing is
// written. `fingerprint`, when given, is looked for among the chain's states
// (a printed footer).
Report verify(const QSqlDatabase& db, const QByteArray& key, const QString& fingerprint = QString(),
              Snapshot snapshot = Snapshot::Own);

// The same on a connection of its own to the register of connection `source`
// (the store's), for a thread other than the store's.
Report verifyCopy(const QString& source, const QString& installationKey, const QString& connectionName);

} // namespace SealCheck
