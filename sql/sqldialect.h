#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

// A register lives either in an encrypted SQLite file (the SQLITECIPHER
// driver) or on a PostgreSQL server (Qt's QPSQL driver). Every statement of
// the program is written once, in SQL both engines read; the few pieces that
// only SQLite understands (its transaction kinds, its catalogue, its date
// functions, INSERT OR REPLACE, its DDL types) come from here, in the words
// of the engine the connection runs on.
namespace SqlDialect {

enum class Engine { File, Server };

inline const QString fileDriver = QStringLiteral("SQLITECIPHER");
inline const QString serverDriver = QStringLiteral("QPSQL");

// The engine behind a connection; without one, the store's (default) connection.
Engine engine(const QSqlDatabase& db);
Engine engine();
// Whether the register the store has open is on a server rather than in a
// data file: the one place that question is answered.
inline bool onServer()
{
    return engine() == Engine::Server;
}

// --- Transactions -----------------------------------------------------------

// Starts a write transaction that excludes every other writer of the register
// at once, as SQLite's BEGIN IMMEDIATE does: a read-then-write inside it (a
// count then a number, a head of the seal then its next link) cannot
// interleave with another program's. On the server: BEGIN, then the
// register's advisory lock, held until the transaction ends.
bool beginWrite(const QSqlDatabase& db, QSqlError* error);
// Starts a read-only transaction whose every statement sees the register as
// it stood at one instant (on the server, REPEATABLE READ READ ONLY).
bool beginSnapshot(const QSqlDatabase& db, QSqlError* error);
// Starts a read transaction that holds the register's read lock at once
// (SQLite takes it at the first read only): while it lasts, no other program
// is half-way through a write, so the data file can be copied whole.
bool beginLockedRead(const QSqlDatabase& db, QSqlError* error);
// Makes the connection refuse every write from now on (an opening that only
// reads): SQLite's query_only, the server's read-only session.
bool refuseWrites(const QSqlDatabase& db, QSqlError* error);
// Whether a transaction is open on the connection.
bool inTransaction(const QSqlDatabase& db);
// The statement that locks a company's row for the rest of the write
// transaction, before its next register number is counted; empty on the file,
// whose write transaction already holds every row.
QString lockSociete();
// Whether a failure is a conflict another program caused (lock wait too
// long, deadlock, serialization): the same work may succeed when run again.
bool isConflict(const QSqlError& error);

// --- Catalogue and schema ---------------------------------------------------

// The names of the register's tables, indexes and triggers.
bool objectNames(const QSqlDatabase& db, QSet<QString>* names, QSqlError* error);
bool tableExists(const QSqlDatabase& db, const QString& table, bool* exists, QSqlError* error);
// The names of the register's tables only (not the engine's own).
bool tableNames(const QSqlDatabase& db, QSet<QString>* names, QSqlError* error);
// A CREATE TABLE / INDEX / TRIGGER written for SQLite, in the engine's own
// words (on the server: types translated, identity columns, a trigger
// function). One statement becomes one or more.
QStringList translate(Engine engine, const QString& createStatement);
// Runs a CREATE ... IF NOT EXISTS only when its object is missing: an account
// that may only read and write rows opens a register whose tables exist.
bool ensure(const QSqlDatabase& db, const QString& createStatement, QSqlError* error);
// The object a CREATE statement makes ("journal", "idx_journal_date"...).
QString createdObject(const QString& createStatement);

// The register's mark of a file that had its seal, kept in SQLite's header
// (application_id) or, on the server, in table `config`.
bool readSealMark(const QSqlDatabase& db, qint64* mark, QSqlError* error);
bool writeSealMark(const QSqlDatabase& db, qint64 mark, QSqlError* error);

// A number the program keeps with the register to record that a one-time
// repair of its rows was done (in the data file's header, user_version; on
// the server, in table `config`); 0 until one is written.
bool readRepairMark(const QSqlDatabase& db, int* mark, QSqlError* error);
bool writeRepairMark(const QSqlDatabase& db, int mark, QSqlError* error);

// The statement that drops an index when it exists.
QString dropIndex(const QString& name);

// --- Pieces of statements ---------------------------------------------------

// INSERT that replaces the row holding the same `keys`, with one "?" per column.
QString upsert(const QString& table, const QStringList& columns, const QStringList& keys);
// The present UTC time as the register writes it ("yyyy-MM-dd hh:mm:ss"),
// and the same `minutes` ago.
QString nowUtc();
QString nowUtcMinutesAgo(int minutes);
// A stored date ("yyyy-MM-dd", or followed by a time) moved by SQLite's date
// modifiers ("-1 month", "+1 day", "start of month"...), as "yyyy-MM-dd";
// NULL when `expr` is no date. Months are moved as SQLite does: the 31st of a
// month one month later is the first days of the month after when it is short.
QString date(const QString& expr, const QStringList& modifiers = {});
// Days from `earlier` to `later` (a number, NULL when either is no date).
QString daysBetween(const QString& later, const QString& earlier);
// "yyyy" and "dd/MM/yyyy" of a stored date; NULL when it is no date.
QString year(const QString& expr);
QString dayMonthYear(const QString& expr);
// The character of a code (9, 10, 13...).
QString character(int code);
// Position (from 1) of `needle` in `text`, 0 when absent.
QString position(const QString& text, const QString& needle);
// The last character of `text`.
QString lastCharacter(const QString& text);
// LIKE that ignores the case of ASCII letters, as SQLite's LIKE does.
QString likeIgnoringCase();

// The server's functions behind date(), daysBetween(), year() and
// dayMonthYear(): SQLite's reading of a stored date and its month
// arithmetic. Created with a register on the server.
const QStringList& serverFunctions();

} // namespace SqlDialect
