#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Seal {
class Writer;
}

// The journal of a register: one row per act, with who (the account), when
// (UTC and the machine's local time) and where (the machine's name). The
// program only ever adds rows; each row is sealed with the act it records.
//
// Recording an act is one call:
//     Journal::record({Journal::Kind::Import, QStringLiteral("12 fiches de paie.dsn")});
// It joins the caller's write transaction when there is one (the act and its
// row then stand or fall together), else runs its own. Refused acts are
// recorded by the store itself (Kind::Refus).
namespace Journal {

enum class Kind {
    Connexion,
    Deconnexion,
    BrouillonCree,
    BrouillonModifie,
    BrouillonSupprime,
    Validation,
    FicheModifiee,
    RegistreImprime,
    RegistreExporte,
    ListeImprimee,
    Import,
    Restauration,
    Anonymisation,
    CompteCree,
    CompteModifie,
    CompteSupprime,
    SocieteCreee,
    SocieteModifiee,
    SocieteSupprimee,
    Refus,
    RegistreCree,
    RegistreScelle,
    RegistreAltere,
    RegistreDemonstration,
    PieceJointeAjoutee,
    PieceJointeRetiree,
    CodeSecoursRenouvele,
};

// The French name stored in the journal ("Validation", "Fiche modifiée"...).
QString label(Kind kind);

struct Act
{
    Act(Kind kind, const QString& detail = QString(), qint64 societeId = 0, qint64 personneId = 0,
        const QString& champ = QString(), const QString& avant = QString(), const QString& apres = QString())
        : kind(kind)
        , detail(detail)
        , societeId(societeId)
        , personneId(personneId)
        , champ(champ)
        , avant(avant)
        , apres(apres)
    {
    }

    Kind kind;
    QString detail; // French, as read in the journal
    qint64 societeId = 0; // 0: no company
    qint64 personneId = 0; // 0: no person
    QString champ; // a changed field: its column, former and new values
    QString avant;
    QString apres;
};

// Who acts: the logged-in account, set by the store. Without one the
// program's own name is recorded ("ledgora-admin").
void setAccountSource(std::function<QString()> source);
QString currentAccount();
QString machineName();

// Records the act; false when it could not be written (AuditSql::lastFailure()).
// With `seal`, the row's link goes to that writer of the caller's
// transaction, which the caller finishes.
bool record(const Act& act, Seal::Writer* seal = nullptr);

struct Row
{
    qint64 id = 0;
    QString dateUtc;
    QString dateLocale;
    QString compte;
    QString poste;
    QString acte;
    qint64 societeId = 0;
    qint64 personneId = 0;
    QString champ;
    QString avant;
    QString apres;
    QString detail;
    QString personne; // the person's current name, when the act concerns one
};

struct Filter
{
    QString personne; // part of a surname or first name
    QString compte; // exact account; empty: all
    QDate from; // local dates, both included; invalid: open
    QDate to;
};

// Rows in the order they were written; `ok` false when the read failed.
QList<Row> read(const Filter& filter, bool* ok);
// Every account named in the journal, sorted.
QStringList accounts(bool* ok);

// One line of text per row, for the command line and the tests.
QString line(const Row& row);

} // namespace Journal
