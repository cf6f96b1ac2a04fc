#pragma once

#include "accounts.h"
#include "attachments.h"
#include "journal.h"
#include "personentries.h"
#include "references.h"
#include "roles.h"
#include "session.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Which readers of person lists get the former values of each entry.
enum class History {
    None, // rows only (first hire, permit alerts)
    Attached, // row map followed by its history maps, newest day first (lists, registers)
    Folded // history folded into the row map with " << " (person search)
};

// The one owner of the connection to the data file. Windows and dialogs fetch
// it with getInstance(); what one user is doing lives in their Session.
class QSqlQuery;

class RegisterStore : public QObject
{
public:
    static RegisterStore* getInstance();

    // Data file, schema and backups. A register lives in a data file, or in
    // a database of a PostgreSQL server named by a URL
    // "postgresql://compte@serveur:5432/base?sslmode=verify-full": every
    // operation of the store works the same on both, except the file's own
    // keeping (backups, restore, the file's key and checks).
    bool openDataFile(const QString& path);
    // Creates a register whose first administrator is `adminName`, and logs
    // its creator in as that account (the first company goes in under it).
    bool createDataFile(const QString& path, const QString& adminPassword,
                        const QString& adminName = QStringLiteral("admin"));
    // Whether a location names a server (a URL) rather than a data file,
    // before anything is opened; for the open register, SqlDialect::onServer().
    static bool isServerLocation(const QString& location);
    // An existing data file, or a server's URL (whether it answers is seen by opening).
    static bool isRegisterLocation(const QString& location);
    // The open register: its data file, or its server's URL (never a password).
    QString registerLocation() const;
    // The password of the server's account for the next openings, kept in
    // memory only; without one, libpq reads ~/.pgpass (or PGPASSWORD).
    void setServerPassword(const QString& password);
    // The last opening of a server failed for want of the right password:
    // asking for it may let the user in.
    bool serverPasswordWanted() const { return m_serverPasswordWanted; }
    // Copies the register open from its data file, exactly (every table, id,
    // number, history, account, journal and seal row), into the empty
    // database at `url`, in one transaction; the server's ids then continue
    // after the highest ones. `copied` gets "table : rows" lines. False with
    // lastError(), and nothing written, when the database is not empty or
    // the copy fails.
    bool copyToServer(const QString& url, QStringList* copied);
    // Closes the data file; the store then has none open.
    void closeDataFile();
    // After a copy was written into the open register (a restore): the
    // statements prepared on the connection for the register it replaced go,
    // and the copy is brought to this version as at an opening (a copy older
    // than the journal and the seal gets them, sealed as it stands). False
    // with lastError().
    bool adoptRestoredCopy();
    static void backupDataFile(const QString& path);
    static QString backupFileName(const QString& path, const QDateTime& when);
    static QString backupStem(const QString& path); // the file name without any ".ldg"
    static QString backupFolderPath(); // "save/" in the per-user data folder
    // A second folder that receives the same backups at each opening (a
    // removable drive, another share); empty for none. Read by every opening.
    static void setSecondBackupFolder(const QString& folder);
    static QString secondBackupFolder();
    // Whether an opening copies the data file into the backup folders (when
    // it changed since the newest copy there); on by default. A command that
    // only reads the register turns it off: its opening then copies the file
    // only when the schema is about to be brought up to date.
    static void setBackupAtOpening(bool taken);
    // An opening that only reads (verification, journal, inventory): no
    // backup, no schema step, nothing sealed or added; the connection refuses
    // every write, so the file stays byte for byte as it was.
    static void setReadOnlyOpening(bool readOnly);
    // Why the last opening made no copy in the second folder, in French;
    // empty when it did or when none is named.
    static QString secondBackupProblem();
    // Copies the open data file into the backup folder now, under the read
    // lock (the newest backup when it holds the same bytes). Returns the
    // copy's path, or empty with lastError() set.
    QString saveCopyOfOpenFile();
    // How long every connection of the store waits for another program's
    // lock before its statement fails; 0 keeps the driver's default (10 s).
    static void setBusyTimeout(int ms);
    bool checkVersion(); // false when the version cannot be read: no step ran
    int schemaVersion(); // -1 when it cannot be read
    void migrateTo110();
    void migrateTo120();
    void migrateTo130();
    QString dataFilePassword() const;
    bool isOpen() const;
    // The data file the store has open (empty when none, or on a server).
    QString dataFilePath() const;
    // Why the last operation that failed did so, in French for the user:
    // every write reports failure by its result (false, -1, or 0 for a
    // person) and leaves its reason here.
    QString lastError() const { return m_lastError; }
    static QString failureReason(const QSqlError& error);
    // The same for the last failure of the journal, the seal or the roles
    // (AuditSql::lastFailure()), whose own reasons are French already.
    static QString auditFailureReason();
    // Runs `reads` inside one read transaction, so that every statement it
    // runs sees the register as it stood at one instant whatever other
    // programs write meanwhile. Other programs cannot write while it lasts:
    // read into memory there, build documents afterwards. False, with
    // lastError(), when the transaction could not be had or `reads` returned
    // false (after a read of the store that failed and set lastError()).
    bool readSnapshot(const std::function<bool()>& reads);

    // Runs `work` in one write transaction: what it writes is kept only when
    // it returns true and the commit succeeds; otherwise nothing is, and
    // lastError() says why. The store's own writes inside it join it.
    bool inOneTransaction(const std::function<bool()>& work);
    // Records an act in the journal, in the current write transaction if
    // there is one; false with the reason in lastError().
    // With `seal`, the row's link goes to that writer of the caller's
    // transaction.
    bool journal(const Journal::Act& act, Seal::Writer* seal = nullptr);

    // The session of the program using the store, which the shell owns: the
    // store takes the logged-in account from it for roles and the journal,
    // and the company for the entries it lists or drafts. Until the shell
    // gives one (or after useSession(nullptr)), an empty session: no
    // account, so no write.
    void useSession(Session* session);
    Session& session() { return *m_session; }

    // The register's subjects, each with its own queries and writes.
    PersonEntries& persons() { return m_persons; }
    References& references() { return m_references; }
    Accounts& accounts() { return m_accounts; }
    Attachments& attachments() { return m_attachments; }

private:
    // The named reads of person entries report their failures here.
    friend class PersonQueries;
    // The subjects share the helpers below (storesubject.h).
    friend class StoreSubject;

    RegisterStore() = default;
    ~RegisterStore() override = default;

    bool openConnection(const QString& path, bool create, QSqlError* error = nullptr);
    void closeConnection();
    // Connects to the register where it was, after a creation that failed.
    void reopen(const QString& location);
    // The server side: serverregister.cpp.
    bool openServer(const QString& url);
    bool createOnServer(const QString& url, const QString& adminPassword, const QString& adminName);
    bool connectServer(const QString& url, const QString& connectionName);
    // Whether the server's database holds a register's tables; false with
    // lastError() telling how to make one there.
    bool serverDatabaseHoldsRegister();
    static QString serverKeepsBackups();
    bool isWritableRegister(const QString& path);
    // What every opening runs once the file is known to be a register.
    bool prepareRegister();
    bool prepareForReading();
    bool writeFirstAccount(const QString& name, const QString& password);
    void maintainCurrentSchema();
    // Reads rows as field maps; a read that fails, even after some rows,
    // returns nothing and sets lastError().
    FieldMapList readMaps(const QString& sql, const QVariantList& values = {}, bool* ok = nullptr);
    FieldMap readMap(const QString& sql, const QVariantList& values = {});
    bool runStep(const QStringList& statements);
    // Set lastError() from the statement failure just met, or from a reason
    // of the store's own; both return false.
    bool failed();
    bool failed(const QString& reason);
    bool auditFailed(); // the failure the journal, the seal or the roles met
    bool succeeded();
    static QString passwordNotHashed();
    static QString entryMissing();
    // Result of an insert: the new id, or -1 with lastError() set.
    int insertedId(const QSqlQuery& query, bool ok);
    // Result of an update of one row by id: false also when no row has it.
    bool changedRow(const QSqlQuery& query, bool ok);
    // Runs a write statement and reports its failure.
    bool execWrite(const QString& sql, const QVariantList& values = {});

    QString m_lastError;
    Session m_noSession;
    Session* m_session = &m_noSession;
    bool m_inSnapshot = false;
    QString m_serverUrl; // the server's register open, when it is one
    QString m_serverPassword;
    bool m_serverPasswordWanted = false;
    PersonEntries m_persons{*this};
    References m_references{*this};
    Accounts m_accounts{*this};
    Attachments m_attachments{*this};
};
