#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Mentions of an entry kept beside `personnes`, in `personne_mentions` (one
// row per entry that has any): older copies of the program read and write
// `personnes` as it was and ignore this table. In the entry's field map they
// travel under their Vocabulary::Field names like every column.
namespace PersonMentions {

inline constexpr char table[] = "personne_mentions";

// The table, created when a register is opened.
inline const QString createTable
    = QStringLiteral("CREATE TABLE IF NOT EXISTS [personne_mentions] ( [personne_id] integer PRIMARY KEY NOT NULL,"
                     " [qualification] text NULL, [stage_date_debut] text NULL, [date_fin_prevue] text NULL )");

// qualification, stage_date_debut, date_fin_prevue.
const QStringList& fields();
// Those of fields() that hold a date.
const QStringList& dateFields();
bool isMention(const QString& field);

// Whether the open register has the table (an opening that may not create
// it reads the mentions as empty).
bool present();
void setPresent(bool present);

// Inside the caller's write transaction: deletes the entry's row of
// mentions, so that none of its values stays (anonymisation). False when the
// statement fails (statementFailure()).
bool erase(qint64 personneId);

// What reads an entry with its mentions selects from: `personnes` under
// `alias` (or its own name), joined to its row of mentions.
QString columns(const QString& alias = QString());
QString tables(const QString& alias = QString());

} // namespace PersonMentions
