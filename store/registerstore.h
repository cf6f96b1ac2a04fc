#pragma once

#include "journal.h"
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

using FieldMap = QMap<QString, QString>;
using FieldMapList = QList<FieldMap>;

// Which readers of person lists get the former values of each entry.
enum class History {
    None, // rows only (first hire, permit alerts)
    Attached, // row map followed by its history maps, newest day first (lists, registers)
    Folded // history folded into the row map with " << " (person search)
};

// The one owner of the connection to the data file. Windows and dialogs fetch
// it with getInstance(); what one user is doing lives in their Session.
class QSqlQuery;
class PersonRows;
namespace MentionCandidates {
struct Requirement;
struct Scopes;
} // namespace MentionCandidates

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

    // Person entries and their history.
    int insertPersonne(FieldMap data);
    int insertPersonne(FieldMap data, int societeId); // a draft of that company
    bool updatePersonne(int id, FieldMap data);
    bool validatePersonne(int id);
    bool deletePersonne(int id);
    int countBrouillonsAnterieurs(int id);
    FieldMap getPersonne(int id);
    // The current company's entries with that draft flag, in register order,
    // validated ones followed by their former values. `ok` (when given) tells
    // a whole read from a failed one: both may be empty. Other reads of
    // entries: PersonQueries.
    FieldMapList getPersonnesByBrouillon(int brouillon, bool* ok = nullptr);
    // The same rows in the compact form of long lists, with only `columns`.
    // Empty, with lastError() and `ok` false, when the read fails.
    PersonRows getPersonRowsByBrouillon(int brouillon, const QStringList& columns, bool* ok = nullptr);
    // Validated entries of the company, and those of them without exit date;
    // false (lastError() set) when they could not be counted.
    bool headcount(int societeId, int* present, int* total);
    QStringList getPostes();
    QStringList getServices();
    QStringList getTypesContrat() const;
    int getPremiereAnneeEntree(int societeId);

    static const QStringList& personneFields(); // the 34 writable columns, in table order
    static const QStringList& personneDateFields();
    static QString toStoredDate(const QString& date);
    static QString toShownDate(const QString& stored); // "dd/MM/yyyy", empty for anything but "yyyy-MM-dd"

    // Companies.
    int insertSociete(const FieldMap& data);
    bool updateSociete(int id, const FieldMap& data);
    bool deleteSociete(int id);
    FieldMapList getSocietes(int active);
    FieldMapList getSocietesActives();
    FieldMap getSociete(int id);

    // Temporary-work agencies, employer groups, schools.
    int insertInterim(const FieldMap& data);
    bool updateInterim(int id, const FieldMap& data);
    bool deleteInterim(int id);
    FieldMapList getInterims(int active);
    FieldMap getInterim(int id);
    int insertGroupEmployeur(const FieldMap& data);
    bool updateGroupEmployeur(int id, const FieldMap& data);
    bool deleteGroupEmployeur(int id);
    FieldMapList getGroupEmployeurs(int active);
    FieldMap getGroupEmployeur(int id);
    int insertEcole(const FieldMap& data);
    bool updateEcole(int id, const FieldMap& data);
    bool deleteEcole(int id);
    FieldMapList getEcoles(int active);
    FieldMap getEcole(int id);

    // Accounts.
    int insertAcces(const FieldMap& data);
    bool updateAcces(int id, const FieldMap& data);
    bool deleteAcces(int id);
    FieldMapList getAccesList(int actif);
    FieldMap getAcces(int id);
    FieldMap login(const QString& pseudo, const QString& password);
    // Administrators open every company, other accounts those of their "societe_acces".
    static bool mayOpenSociete(const FieldMap& account, int societeId);

    // Establishments (SIRET) of payroll declarations and the company each
    // one's entries go to, as the first import of each was told.
    QMap<QString, int> getEtablissementsDsn();
    bool rememberEtablissementDsn(const QString& siret, int societeId);

    // Runs `work` in one write transaction: what it writes is kept only when
    // it returns true and the commit succeeds; otherwise nothing is, and
    // lastError() says why. The store's own writes inside it join it.
    bool inOneTransaction(const std::function<bool()>& work);
    // Roles. Every write needs a logged-in account (the session's) whose
    // role allows it: without one, allow() refuses with its French reason in
    // lastError(). allow() records a refusal in the journal; mayDo() only
    // tells, for the buttons.
    bool allow(Roles::Act act);
    bool mayDo(Roles::Act act);
    Roles::Role currentRole() { return session().role(); }
    // Records an act in the journal, in the current write transaction if
    // there is one; false with the reason in lastError().
    // With `seal`, the row's link goes to that writer of the caller's
    // transaction.
    bool journal(const Journal::Act& act, Seal::Writer* seal = nullptr);

    // Live sessions.
    bool insertSession(const QString& pseudo, const QString& societe);
    bool updateSession(const QString& societe);
    bool deleteSession();
    FieldMapList getSessions();

    // Attachment records.
    int insertAttachement(const QString& personneId, const QString& name, const QString& filepath);
    bool deleteAttachement(const QString& id);
    FieldMapList getAttachements(const QString& personneId);
    FieldMap getAttachement(const QString& id);

    // The read of the completeness check (mentioncandidates.cpp). `ok` (when
    // given) tells a whole read from a failed one, which gives nothing and
    // sets lastError(). The company's entries that may lack one of the `requirements` (the few
    // others left out in the query), registered ones by register number then
    // drafts by id: id, num_ordre, brouillon and the requirements' columns.
    FieldMapList mentionCandidates(int societeId, const QList<MentionCandidates::Requirement>& requirements,
                                   const MentionCandidates::Scopes& scopes, bool* ok = nullptr);

    // Nationalities.
    void loadNationalites();
    void loadNationalites(const QString& filePath);

    // The nationalities the forms offer (loadNationalites), and those of the
    // European Economic Area among them.
    const FieldMapList& nationalites() const { return m_nationalites; }
    const FieldMapList& nationalitesUE() const { return m_nationalitesUE; }
    void setNationalites(const FieldMapList& all, const FieldMapList& european);

    // The session of the program using the store, which the shell owns: the
    // store takes the logged-in account from it for roles and the journal,
    // and the company for the entries it lists or drafts. Until the shell
    // gives one (or after useSession(nullptr)), an empty session: no
    // account, so no write.
    void useSession(Session* session);
    Session& session() { return *m_session; }

private:
    // The named reads of person entries report their failures here.
    friend class PersonQueries;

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
    // Accounts: the role asked for, the journal's account lines.
    bool accountRole(const FieldMap& data, const FieldMap& before, Roles::Role* role);
    void withRole(FieldMap& account);
    static QString adminStays();
    static QString accountText(const FieldMap& account);
    bool journalAccountChanges(const FieldMap& before, const FieldMap& after, bool passwordChanged);
    void maintainCurrentSchema();
    // Reads rows as field maps; a read that fails, even after some rows,
    // returns nothing and sets lastError().
    FieldMapList readMaps(const QString& sql, const QVariantList& values = {}, bool* ok = nullptr);
    FieldMap readMap(const QString& sql, const QVariantList& values = {});
    bool runStep(const QStringList& statements);
    // Reference-table family: one implementation for the four tables.
    int insertReference(const QString& table, const FieldMap& data);
    bool updateReference(const QString& table, int id, const FieldMap& data);
    bool deleteReference(const QString& table, int id);
    FieldMapList getReferences(const QString& table, int active);
    FieldMap getReference(const QString& table, int id);

    // Set lastError() from the statement failure just met, or from a reason
    // of the store's own; both return false.
    bool failed();
    bool failed(const QString& reason);
    bool auditFailed(); // the failure the journal, the seal or the roles met
    bool refuse(Roles::Role role, Roles::Act act);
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
    FieldMapList m_nationalites;
    FieldMapList m_nationalitesUE;
    bool m_inSnapshot = false;
    QString m_serverUrl; // the server's register open, when it is one
    QString m_serverPassword;
    bool m_serverPasswordWanted = false;
};
