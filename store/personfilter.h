#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The two registers: employees (every contract but "STAGIAIRE") and interns.
enum class RegisterKind { Salaries, Stagiaires };

// Which validated entries of a company a registered list shows: what the
// "FILTRES" tab asks for, as values. Every value reaches the statement as a
// bound parameter; the rows come in register order (number, then id).
struct PersonFilter
{
    enum class Status { All, Present, Left };
    enum class DateField { Entree, Sortie };

    int societeId = 0;
    // Entries with one of these contract types; std::nullopt for any type
    // (none included), an empty list for no entry at all.
    std::optional<QStringList> contractTypes;
    bool cadreOnly = false;
    bool partTimeOnly = false;
    // Entries whose entry or exit date lies between `from` and `to`, both
    // included; a null date bounds nothing, and an upper bound alone keeps
    // only entries that have that date.
    DateField dateField = DateField::Entree;
    QDate from;
    QDate to;
    Status status = Status::All;
    // A current or former name, birth name or first name beginning with this
    // text, letters compared without their case; empty for any.
    QString nameStart;
};

// The companies an account may open: every one for an administrator (`all`
// true, `ids` empty), else the ids of its "societe_acces".
struct SocieteAccess
{
    bool all = false;
    QList<int> ids;
};
