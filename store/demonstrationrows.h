#pragma once

#include "journal.h"
#include "registerstore.h"

#include <QList>
#include <QString>

// The rows of a demonstration register, written at once into a new register.
namespace DemonstrationRows {

struct Entry
{
    qint64 id = 0;
    qint64 societeId = 0;
    int numOrdre = 0; // not written for a draft
    bool draft = false;
    FieldMap values; // the writable person fields, in their stored forms
    QString lastModified; // "yyyy-MM-dd hh:mm:ss"
    bool updated = false; // has history rows
};

struct HistoryRow
{
    qint64 personneId = 0;
    QString field;
    QString former; // the history's empty value for an empty one
    QString date;
};

// Writes the entries, then the history rows in their order, seals every row
// and records `act` in the journal, all in one write transaction. False with
// the failing statement's own text in `error`, nothing written.
bool write(const QList<Entry>& entries, const QList<HistoryRow>& history, const Journal::Act& act, QString* error);

} // namespace DemonstrationRows
