#pragma once

#include "journal.h"

#include <QDate>
#include <QString>

// The printed journal: its rows as entry pairs in a hidden source table and a
// page template, cut into pages by print.js as the registers are.
QString buildJournalHtml(const QList<Journal::Row>& rows, const QString& filterLine, const QDate& today);

// "Compte admin, du 01/03/2025 au 31/03/2025": what the printed rows are.
QString journalFilterLine(const Journal::Filter& filter);

// The detail cell: the field's former and new values, then the detail text.
QString journalDetail(const Journal::Row& row);
