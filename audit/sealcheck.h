#pragma once

#include "seal.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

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
    Seal::Fingerprint fingerprint;
    bool fingerprintFound = false; // the fingerprint asked for is one of the chain's states
    QDateTime fingerprintUtc; // when that state was sealed

    bool intact() const { return complete && altered.isEmpty(); }
    // "la fiche n° 12 … a été modifiée" : the first alteration, or the reason
    // the verification could not be made.
    QString firstProblem() const;
};

// Verifies the register open on `db`, in one read snapshot. `fingerprint`,
// when given, is looked for among the chain's states (a printed footer).
Report verify(const QSqlDatabase& db, const QByteArray& key, const QString& fingerprint = QString());

// The same on a connection of its own to the register of connection `source`
// (the store's), for a thread other than the store's.
Report verifyCopy(const QString& source, const QString& installationKey, const QString& connectionName);

} // namespace SealCheck
