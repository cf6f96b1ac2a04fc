#include "registerstore.h"
#include "numbering.h"
#include "personmentions.h"
#include "serversession.h"

#include "accountkeys.h"
#include "auditregister.h"
#include "auditsql.h"
#include "backupkeeping.h"
#include "failurereason.h"
#include "installation.h"
#include "jobfiles.h"
#include "password.h"
#include "privatefiles.h"
#include "schema.h"
#include "serveraddress.h"
#include "sqlrows.h"
#include "userdatafolder.h"
#include "wholefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>

namespace {

const QString driverName = QStringLiteral("SQLITECIPHER");
const QString backupConnection = QStringLiteral("ledgora_backup");
constexpr int pageCacheKiB = -65536; // negative: a size in KiB, here 64 MiB

int& busyTimeoutMs()
{
    static int ms = 0; // 0: the driver's own default
    return ms;
}

QString connectOptions(bool create)
{
    QStringList options;
    if (create)
        options << QStringLiteral("QSQLITE_CREATE_KEY");
    if (busyTimeoutMs() > 0)
        options << QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs());
    return options.join(QLatin1Char(';'));
}

bool isBusy(const QSqlError& error)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == 5 || code == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

// The backup folder and the folders above it that are missing, created
// readable by their owner only: backups hold the whole register.
QString backupFolder()
{
    const QString save = RegisterStore::backupFolderPath();
    // Every folder made here is owner-only, up to the first that exists
    // (QDir::cdUp refuses to climb into a folder that does not exist yet).
    QStringList missing;
    for (QString path = QDir(save).absolutePath(); !QFileInfo::exists(path);) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString& path : qAsConst(missing)) {
        if (QDir().mkdir(path))
            PrivateFiles::restrictFolder(path);
    }
    return save;
}

// The most recent backup of the data file at `path`, if any.
QString newestBackup(const QString& folder, const QString& path)
{
    const QString stem = RegisterStore::backupStem(path);
    const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(stem)
                                     + QStringLiteral("\\.\\d{14}\\.save\\.ldg$"));
    QStringList backups = QDir(folder).entryList({stem + QStringLiteral(".*.save.ldg")}, QDir::Files);
    backups = backups.filter(pattern);
    if (backups.isEmpty())
        return {};
    std::sort(backups.begin(), backups.end());
    return folder + backups.last();
}

using Chunks = std::function<bool(const char* data, int size)>;

// Reads the file at `path` in chunks, through `source` when given: the data
// file's own handle in the connection, since opening and closing the file
// by any other handle would drop the locks SQLite holds on it.
bool readChunks(sqlite3_file* source, const QString& path, const Chunks& sink)
{
    constexpr int chunkSize = 1 << 20;
    if (!source) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(chunkSize);
            if (chunk.isEmpty() || !sink(chunk.constData(), chunk.size()))
                return false;
        }
        return true;
    }
    sqlite3_int64 size = 0;
    if (source->pMethods->xFileSize(source, &size) != SQLITE_OK)
        return false;
    QByteArray chunk(chunkSize, '\0');
    for (sqlite3_int64 offset = 0; offset < size; offset += chunkSize) {
        const int length = int(std::min<sqlite3_int64>(chunkSize, size - offset));
        if (source->pMethods->xRead(source, chunk.data(), length, offset) != SQLITE_OK
            || !sink(chunk.constData(), length))
            return false;
    }
    return true;
}

qint64 fileSize(sqlite3_file* source, const QString& path)
{
    sqlite3_int64 size = -1;
    if (source && source->pMethods->xFileSize(source, &size) == SQLITE_OK)
        return size;
    return source ? -1 : QFileInfo(path).size();
}

// The data file's fingerprint, read through its handle in SQLite when it is
// open (closing a descriptor of our own would drop SQLite's locks).
BackupKeeping::Fingerprint fingerprintOfDataFile(sqlite3_file* source, const QString& path)
{
    if (!source)
        return BackupKeeping::fingerprintOf(path);
    BackupKeeping::Fingerprint fingerprint;
    const qint64 size = fileSize(source, path);
    if (size < 0)
        return fingerprint;
    QByteArray head(int(std::min<qint64>(size, BackupKeeping::fingerprintBytes)), '\0');
    if (!head.isEmpty() && source->pMethods->xRead(source, head.data(), head.size(), 0) != SQLITE_OK)
        return fingerprint;
    fingerprint.size = size;
    fingerprint.head = head;
    return fingerprint;
}

bool openingBackups = true;
bool openingReadsOnly = false;

// The version the schema steps bring a data file to.
constexpr int newestSchemaVersion = 130;

QString& secondFolder()
{
    static QString folder;
    return folder;
}

QString& secondFolderProblem()
{
    static QString problem;
    return problem;
}

// Copies the data file into `folder`, owner-only, unless the newest backup
// of that file there holds the register as it is now (see BackupKeeping::
// Fingerprint): a register opened many times a day without change would
// otherwise fill the disk. `source` is the file's handle in SQLite when it is
// open, else null. Returns the path of the copy that holds the file as it is
// now (new or unchanged), or empty on failure with the French reason in
// `reason` when given.
QString copyToBackup(sqlite3_file* source, const QString& path, const QString& folder, QString* reason = nullptr)
{
    const BackupKeeping::Fingerprint current = fingerprintOfDataFile(source, path);
    const QString newest = newestBackup(folder, path);
    if (current.isValid() && !newest.isEmpty() && BackupKeeping::fingerprintOf(newest) == current)
        return newest;
    // A name is stamped to the second. One taken this very second by other
    // contents (the file changed since: an opening that sealed it, then the
    // safety copy of a restore) passes to the next second, so that the newer
    // copy keeps the later name.
    const QDateTime now = BackupKeeping::now();
    QString target;
    for (int later = 0; later < 60; ++later) {
        target = folder + RegisterStore::backupFileName(path, now.addSecs(later));
        if (!QFileInfo::exists(target))
            break;
        if (current.isValid() && BackupKeeping::fingerprintOf(target) == current)
            return target;
    }
    if (QFileInfo::exists(target)) {
        if (reason)
            *reason = FailureReason::ofSystem(EEXIST);
        return {};
    }
    // Written whole or not at all: a copy cut short never takes a backup's name.
    WholeFile copy(target);
    bool read = true;
    const bool written = copy.open()
        && (read = readChunks(source, path, [&](const char* data, int size) { return copy.write(data, size) == size; }))
        && copy.commit();
    if (!written) {
        const QString why = copy.failed() || read ? copy.failure() : QStringLiteral("lecture du registre impossible");
        copy.cancel();
        qWarning("Sauvegarde du registre impossible vers %s : %s", qUtf8Printable(target), qUtf8Printable(why));
        if (reason)
            *reason = why;
        return {};
    }
    return target;
}

// At every opening, in both backup folders: what killed runs left, and the
// copies past their keeping.
void keepBackups()
{
    const QDate today = BackupKeeping::now().date();
    for (const QString& folder : {backupFolder(), secondFolder()}) {
        BackupKeeping::removeLeftoverCopies(folder);
        BackupKeeping::thinFolder(folder, today);
    }
}

// The same copy in the second backup folder, when one is named. That folder
// is never created: a removable drive that is not plugged in must not turn
// into a local folder of the same name.
void copyToSecondFolder(sqlite3_file* source, const QString& path)
{
    secondFolderProblem().clear();
    const QString named = secondFolder();
    if (named.isEmpty())
        return;
    const QFileInfo folder(named);
    const QString shown = QDir::toNativeSeparators(named);
    if (!folder.isDir() || !folder.isWritable()) {
        secondFolderProblem() = QStringLiteral("Second dossier de sauvegarde inaccessible (%1) : aucune copie n'y a"
                                               " été faite à cette ouverture.")
                                    .arg(shown);
        return;
    }
    QString reason;
    if (copyToBackup(source, path, folder.absoluteFilePath() + QLatin1Char('/'), &reason).isEmpty())
        secondFolderProblem()
            = QStringLiteral("La copie vers le second dossier de sauvegarde (%1) a échoué : %2.").arg(shown, reason);
}

// Both backups of one opening.
void copyToBackups(sqlite3_file* source, const QString& path)
{
    copyToBackup(source, path, backupFolder());
    copyToSecondFolder(source, path);
}

// The data file's handle in the connection.
sqlite3_file* dataFileHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    sqlite3_file* file = nullptr;
    if (!connection || sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return nullptr;
    return file;
}

// Copies the data file open on `db` while holding a shared lock on it, so
// that no other program can be half-way through writing it. When the lock
// cannot be had in time the file is not copied, rather than copied torn; the
// next opening tries again.
void copyUnderReadLock(QSqlDatabase& db, const QString& path)
{
    QSqlError locked;
    if (!SqlDialect::beginLockedRead(db, &locked)) {
        qWarning("Sauvegarde du registre %s reportée à la prochaine ouverture : fichier verrouillé par un autre"
                 " programme (%s)",
                 qUtf8Printable(path), qUtf8Printable(locked.text()));
        return;
    }
    if (sqlite3_file* file = dataFileHandle(db))
        copyToBackups(file, path);
    else
        qWarning("Sauvegarde du registre %s impossible : fichier inaccessible par la connexion", qUtf8Printable(path));
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
}

// A file that the key does not open is kept as it stands (it may be a
// register of another installation); one that is only locked is not copied.
void backupUnopened(const QString& path, const QSqlError& error)
{
    if (isBusy(error))
        qWarning("Sauvegarde du registre %s reportée à la prochaine ouverture : fichier verrouillé par un autre"
                 " programme",
                 qUtf8Printable(path));
    else
        copyToBackups(nullptr, path);
}

} // namespace

void RegisterStore::setBusyTimeout(int ms)
{
    busyTimeoutMs() = ms;
}

RegisterStore* RegisterStore::getInstance()
{
    static std::atomic<RegisterStore*> instance{nullptr};
    static QMutex mutex;
    if (RegisterStore* existing = instance.load())
        return existing;
    QMutexLocker lock(&mutex);
    if (!instance.load()) {
        auto* created = new RegisterStore;
        // The journal names the logged-in account.
        Journal::setAccountSource([created] { return created->session().accountName(); });
        instance.store(created);
    }
    return instance.load();
}

void RegisterStore::useSession(Session* session)
{
    m_session = session ? session : &m_noSession;
}

QString RegisterStore::dataFilePassword() const
{
    return Installation::dataFileKey();
}

bool RegisterStore::isOpen() const
{
    return QSqlDatabase::database(QSqlDatabase::defaultConnection, false).isOpen();
}

QString RegisterStore::dataFilePath() const
{
    const QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    return db.isOpen() && !SqlDialect::onServer() ? db.databaseName() : QString();
}

QString RegisterStore::registerLocation() const
{
    return isOpen() && SqlDialect::onServer() ? m_serverUrl : dataFilePath();
}

bool RegisterStore::isServerLocation(const QString& location)
{
    return ServerAddress::isUrl(location);
}

bool RegisterStore::isRegisterLocation(const QString& location)
{
    return isServerLocation(location) || (!location.isEmpty() && QFileInfo(location).isFile());
}

QString RegisterStore::failureReason(const QSqlError& error)
{
    return FailureReason::ofStatement(error);
}

bool RegisterStore::failed()
{
    return failed(failureReason(statementFailure()));
}

bool RegisterStore::failed(const QString& reason)
{
    m_lastError = reason;
    statementFailure() = QSqlError();
    return false;
}

QString RegisterStore::passwordNotHashed()
{
    return QStringLiteral("Le mot de passe n'a pas pu être chiffré : la bibliothèque de chiffrement est indisponible.");
}

QString RegisterStore::entryMissing()
{
    return QStringLiteral("Cette fiche n'existe plus dans le registre : elle a pu être supprimée depuis un autre"
                          " poste.");
}

FieldMapList RegisterStore::readMaps(const QString& sql, const QVariantList& values, bool* ok)
{
    bool read = false;
    const FieldMapList rows = selectMaps(sql, values, &read);
    if (!read)
        failed(failureReason(statementFailure()));
    if (ok)
        *ok = read;
    return rows;
}

FieldMap RegisterStore::readMap(const QString& sql, const QVariantList& values)
{
    const FieldMapList rows = readMaps(sql, values);
    return rows.isEmpty() ? FieldMap() : rows.first();
}

QString RegisterStore::auditFailureReason()
{
    // A server that went away is told as such, whatever the journal, the seal
    // or the signature step made of its error.
    if (ServerSession::connectionLost())
        return ServerSession::awayReason();
    const QSqlError error = AuditSql::lastFailure();
    // A statement's failure is told as every other one of the store.
    if (error.type() == QSqlError::UnknownError && error.nativeErrorCode().isEmpty())
        return error.driverText();
    return failureReason(error);
}

bool RegisterStore::auditFailed()
{
    return failed(auditFailureReason());
}

bool RegisterStore::succeeded()
{
    m_lastError.clear();
    return true;
}

bool RegisterStore::openConnection(const QString& path, bool create, QSqlError* error)
{
    // Statements the journal and the seal prepared on the connection go with it.
    AuditSql::forgetPrepared();
    if (QSqlDatabase::contains()) {
        QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driverName);
    db.setDatabaseName(path);
    db.setPassword(dataFilePassword());
    db.setConnectOptions(connectOptions(create));
    if (dataFilePassword().isEmpty()) {
        m_lastError = Installation::problem();
        return false;
    }
    if (!db.open()) {
        if (error)
            *error = db.lastError();
        // A lock or a read-only file is said as such, never as a wrong key.
        m_lastError = FailureReason::ofOpening(db.lastError());
        if (!QSqlDatabase::isDriverAvailable(driverName))
            m_lastError = QStringLiteral("Pilote SQLITECIPHER introuvable.");
        return false;
    }
    // Every page read is decrypted: a large register read again (lists,
    // registers, statistics) is served from memory rather than decrypted again.
    QSqlQuery(QStringLiteral("PRAGMA cache_size = %1").arg(pageCacheKiB), db);
    m_lastError.clear();
    return true;
}

void RegisterStore::closeConnection()
{
    AuditSql::forgetPrepared();
    ServerSession::setExpected(false);
    QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
    m_serverUrl.clear();
}

void RegisterStore::closeDataFile()
{
    closeConnection();
}

void RegisterStore::reopen(const QString& location)
{
    if (location.isEmpty())
        return;
    if (isServerLocation(location))
        connectServer(location, QSqlDatabase::defaultConnection);
    else
        openConnection(location, false);
}

bool RegisterStore::openDataFile(const QString& path)
{
    if (isServerLocation(path))
        return openServer(path);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        m_lastError = QStringLiteral("Aucun fichier de données à cet emplacement.");
        return false;
    }
    // The backup is taken through the connection itself, before any change:
    // the key is derived once per opening.
    QSqlError openError;
    const bool opened = openConnection(path, false, &openError);
    if (opened) {
        // An opening that only reads takes none, unless the schema steps
        // are about to change the file.
        QSqlDatabase db = QSqlDatabase::database();
        if (!openingReadsOnly && (openingBackups || schemaVersion() < newestSchemaVersion))
            copyUnderReadLock(db, path);
    } else if (openingBackups && !openingReadsOnly) {
        backupUnopened(path, openError);
    }
    keepBackups();
    if (!opened)
        return false;
    session().setLiveRowId(0);
    if (!(openingReadsOnly || isWritableRegister(path)) || !prepareRegister()) {
        closeConnection();
        return false;
    }
    return true;
}

bool RegisterStore::prepareRegister()
{
    if (openingReadsOnly)
        return prepareForReading();
    if (!checkVersion())
        return false;
    maintainCurrentSchema();
    Numbering::prepareRegister(QSqlDatabase::database());
    // The journal, the seal and the roles: an older file is sealed here,
    // once. A file left below the current version by a failed step gets them
    // at the opening that completes its steps.
    if (schemaVersion() >= 130 && !AuditRegister::attach(dataFilePassword())) {
        auditFailed();
        m_lastError
            = QStringLiteral("Le journal et le sceau du registre n'ont pas pu être mis en place : ") + m_lastError;
        return false;
    }
    return true;
}

bool RegisterStore::adoptRestoredCopy()
{
    // Statements prepared for the register that was replaced might read
    // tables the copy does not have (a copy older than the journal).
    AuditSql::forgetPrepared();
    if (!isOpen())
        return failed(QStringLiteral("Aucun registre n'est ouvert."));
    return prepareRegister() && succeeded();
}

bool RegisterStore::isWritableRegister(const QString& path)
{
    // SQLite opens a file it may not write read-only, and writes its journal
    // beside the file: the folder must take new files. (The data file itself
    // is not opened a second time: closing that handle would drop SQLite's locks.)
    const QVariant handle = QSqlDatabase::database().driver()->handle();
    const bool fileWritable = qstrcmp(handle.typeName(), "sqlite3*") == 0
        && sqlite3_db_readonly(*static_cast<sqlite3* const*>(handle.constData()), "main") == 0;
    QTemporaryFile probe(QFileInfo(path).absolutePath() + QStringLiteral("/.ledgora-XXXXXX"));
    if (!fileWritable || !probe.open())
        return failed(QStringLiteral("Le registre est en lecture seule (fichier ou dossier protégé en écriture) :"
                                     " aucune modification n'y serait enregistrée, il n'est donc pas ouvert."));
    probe.close();

    QSet<QString> tables;
    if (!SqlDialect::tableNames(QSqlDatabase::database(), &tables, &statementFailure()))
        return failed();
    if (!tables.contains(QStringLiteral("personnes")) || !tables.contains(QStringLiteral("societe"))
        || !tables.contains(QStringLiteral("acces")))
        return failed(
            QStringLiteral("Ce fichier s'ouvre avec la clé de l'installation mais n'est pas un registre"
                           " Ledgora : les tables du registre (personnes, societe, acces) en sont absentes."));
    return true;
}

bool RegisterStore::createDataFile(const QString& path, const QString& adminPassword, const QString& adminName)
{
    const QString password = adminPassword.isEmpty() ? Installation::defaultAdminPassword() : adminPassword;
    if (const QString refusal = Password::administratorRefusal(password); !password.isEmpty() && !refusal.isEmpty())
        return failed(refusal);
    if (adminName.trimmed().isEmpty())
        return failed(QStringLiteral("Le registre n'a pas été créé : nommez son premier compte administrateur."));
    if (isServerLocation(path))
        return !password.isEmpty() && createOnServer(path, password, adminName);
    if (path.isEmpty() || QFileInfo::exists(path))
        return false;
    if (password.isEmpty())
        return false;
    // A register that cannot be created (folder missing or read-only) must not
    // leave the program without the file it was working on.
    const QString previousPath = registerLocation();
    if (!openConnection(path, true)) {
        const QString error = m_lastError;
        reopen(previousPath);
        m_lastError = error;
        return false;
    }
    PrivateFiles::restrictFile(path);

    // Each statement stands alone: one that fails does not stop the others.
    for (const QString& statement : Schema::creationScript()) {
        if (!statement.trimmed().isEmpty())
            QSqlQuery().exec(statement);
    }
    // A register nobody can log into is no register: the administrator
    // account, the journal and the seal are written together, or the
    // half-made file goes. Its creator is logged in as that administrator;
    // an account of the register kept open stays logged in if it is kept.
    const FieldMap user = session().account();
    session().logOut();
    if (!writeFirstAccount(adminName, password)) {
        const QString error = m_lastError;
        session().logIn(user);
        closeConnection();
        for (const QString& file : {path, path + QStringLiteral("-journal")})
            QFile::remove(file);
        reopen(previousPath);
        m_lastError = error;
        return false;
    }
    return succeeded();
}

bool RegisterStore::writeFirstAccount(const QString& name, const QString& password)
{
    const QString why = QStringLiteral("Le compte administrateur n'a pas pu être enregistré : ");
    const QString hashed = Password::hash(password);
    if (hashed.isEmpty())
        return failed(why + passwordNotHashed());
    WriteTransaction transaction;
    QSqlQuery admin;
    if (!transaction.isActive()
        || !execBound(admin,
                      QStringLiteral("INSERT INTO acces (pseudo, password, actif, administrator) VALUES (?, ?, 1, 1)"),
                      {name, hashed}))
        return failed(why + failureReason(statementFailure()));
    // The journal names the creator as the new administrator.
    const QVariant adminId = admin.lastInsertId();
    session().logIn({{QStringLiteral("id"), adminId.toString()},
                     {QStringLiteral("pseudo"), name},
                     {QStringLiteral("actif"), QStringLiteral("1")},
                     {QStringLiteral("administrator"), QStringLiteral("1")}});
    if (!AuditRegister::prepareNew(dataFilePassword())
        || !AccountKeys::createRegisterKeys(adminId.toLongLong(), name, password))
        return auditFailed(), failed(why + m_lastError);
    if (!journal({Journal::Kind::RegistreCree, QStringLiteral("compte administrateur « %1 »").arg(name)}))
        return failed(why + m_lastError);
    if (!transaction.commit())
        return failed(why + failureReason(statementFailure()));
    return true;
}

QString RegisterStore::backupFileName(const QString& path, const QDateTime& when)
{
    return backupStem(path) + QLatin1Char('.') + when.toString(QStringLiteral("yyyyMMddhhmmss"))
        + QStringLiteral(".save.ldg");
}

QString RegisterStore::backupFolderPath()
{
    return userDataFolder() + QStringLiteral("save/");
}

void RegisterStore::setSecondBackupFolder(const QString& folder)
{
    secondFolder() = folder;
}

void RegisterStore::setBackupAtOpening(bool taken)
{
    openingBackups = taken;
}

void RegisterStore::setReadOnlyOpening(bool readOnly)
{
    openingReadsOnly = readOnly;
}

bool RegisterStore::prepareForReading()
{
    if (!SqlDialect::refuseWrites(QSqlDatabase::database(), &statementFailure()))
        return failed();
    QSet<QString> tables;
    if (!SqlDialect::tableNames(QSqlDatabase::database(), &tables, &statementFailure()))
        return failed();
    for (const char* table : {"personnes", "societe", "acces"}) {
        if (!tables.contains(QLatin1String(table)))
            return failed(QStringLiteral("Ce registre s'ouvre avec la clé de l'installation mais n'est pas un registre"
                                         " Ledgora : les tables du registre (personnes, societe, acces) en sont"
                                         " absentes."));
    }
    // A register no writing opening has prepared yet has no mentions table.
    PersonMentions::setPresent(tables.contains(QLatin1String(PersonMentions::table)));
    AuditRegister::attachForReading(dataFilePassword());
    return true;
}

QString RegisterStore::secondBackupFolder()
{
    return secondFolder();
}

QString RegisterStore::secondBackupProblem()
{
    return secondFolderProblem();
}

QString RegisterStore::saveCopyOfOpenFile()
{
    QSqlDatabase db = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    if (!db.isOpen())
        return failed(QStringLiteral("Aucun registre n'est ouvert.")), QString();
    if (SqlDialect::onServer())
        return failed(serverKeepsBackups()), QString();
    // Under a shared lock: no other program is half-way through a write.
    if (!SqlDialect::beginLockedRead(db, &statementFailure()))
        return failed(), QString();
    sqlite3_file* file = dataFileHandle(db);
    QString reason = QStringLiteral("fichier du registre inaccessible par la connexion");
    const QString copy = file ? copyToBackup(file, db.databaseName(), backupFolder(), &reason) : QString();
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    if (copy.isEmpty())
        return failed(QStringLiteral("La copie du registre dans %1 a échoué : %2.")
                          .arg(QDir::toNativeSeparators(backupFolderPath()), reason)),
               QString();
    succeeded();
    return copy;
}

QString RegisterStore::backupStem(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    name.remove(QStringLiteral(".ldg"));
    return name;
}

void RegisterStore::backupDataFile(const QString& path)
{
    if (isServerLocation(path))
        return; // the server's administrator keeps its backups
    backupFolder();
    if (!QFileInfo(path).isFile())
        return;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driverName, backupConnection);
        db.setDatabaseName(path);
        db.setPassword(Installation::dataFileKey());
        db.setConnectOptions(connectOptions(false));
        if (db.open())
            copyUnderReadLock(db, path);
        else
            backupUnopened(path, db.lastError());
        db.close();
    }
    QSqlDatabase::removeDatabase(backupConnection);
    keepBackups();
}

int RegisterStore::schemaVersion()
{
    // A file without table `config` is version 100; a version that cannot be
    // read is no version at all.
    bool hasConfig = false;
    if (!SqlDialect::tableExists(QSqlDatabase::database(), QStringLiteral("config"), &hasConfig, &statementFailure()))
        return -1;
    if (!hasConfig)
        return 100;
    QSqlQuery query;
    query.setForwardOnly(true);
    if (!execBound(query, QStringLiteral("select value from config where name = 'version'")))
        return -1;
    int version = 100;
    while (query.next()) {
        const int value = query.value(0).toInt();
        if (value != 0)
            version = value;
    }
    if (query.lastError().isValid()) {
        statementFailure() = query.lastError();
        return -1;
    }
    return version;
}

bool RegisterStore::checkVersion()
{
    const int version = schemaVersion();
    // No step runs on a guess: another program may have the file open.
    if (version < 0)
        return failed(QStringLiteral("La version du registre n'a pas pu être lue, aucune mise à jour n'a été faite. ")
                      + failureReason(statementFailure()));
    // A register on a server is made at the current version; the steps are
    // those of older data files.
    if (SqlDialect::onServer())
        return true;
    // A step that fails leaves the file at its former version; the next ones
    // would assume a schema that is not there.
    if (version < 110)
        migrateTo110();
    if (version < 120 && schemaVersion() >= 110)
        migrateTo120();
    if (version < 130 && schemaVersion() >= 120)
        migrateTo130();
    return true;
}

void RegisterStore::maintainCurrentSchema()
{
    // A register on a server is made whole by this program, at the current
    // schema; data files may have been written by older copies of it.
    if (SqlDialect::onServer() || schemaVersion() != 130)
        return;
    const QSqlDatabase db = QSqlDatabase::database();
    // Extra indexes change nothing for other programs or older copies: one
    // for numbering at validation, one for reading the history of a few
    // persons, one for a company's first entries (the login reads them).
    QSet<QString> present;
    SqlDialect::objectNames(db, &present, &statementFailure());
    for (const auto& [name, statement] : Schema::extraIndexes()) {
        if (!present.contains(name) && !QSqlQuery().exec(statement))
            qWarning("Index %s non créé, nouvel essai à la prochaine ouverture", qUtf8Printable(name));
    }
    for (const QString& name : Schema::supersededIndexes()) {
        if (present.contains(name) && !QSqlQuery().exec(SqlDialect::dropIndex(name)))
            qWarning("Index %s non supprimé, nouvel essai à la prochaine ouverture", qUtf8Printable(name));
    }
    // Files written by older programs may hold NULL where the register means
    // an empty text; every reader compares with ''. Done once per file (its
    // repair mark records it): scanning a large register at every opening
    // would cost more than the rest of the opening.
    int repaired = 0;
    if (SqlDialect::readRepairMark(db, &repaired, &statementFailure()) && repaired == 1)
        return;
    WriteTransaction transaction;
    bool done = transaction.isActive();
    for (const auto& [table, columns] : Schema::textColumns()) {
        QStringList isNull;
        QStringList assignments;
        for (const QString& column : columns) {
            isNull << column + QStringLiteral(" IS NULL");
            assignments << column + QStringLiteral(" = coalesce(") + column + QStringLiteral(", '')");
        }
        done = done
            && QSqlQuery().exec(
                QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                    .arg(table, assignments.join(QLatin1Char(',')), isNull.join(QStringLiteral(" OR "))));
    }
    if (!done || !SqlDialect::writeRepairMark(db, 1, &statementFailure()) || !transaction.commit())
        qWarning("Valeurs NULL du registre non remplacées, nouvel essai à la prochaine ouverture");
}

bool RegisterStore::runStep(const QStringList& statements)
{
    QSqlQuery query;
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            m_lastError = query.lastError().text();
            query.finish();
            QSqlQuery().exec(QStringLiteral("ROLLBACK"));
            return false;
        }
        query.finish();
    }
    return true;
}

void RegisterStore::migrateTo110()
{
    runStep(Schema::stepTo110());
}

void RegisterStore::migrateTo120()
{
    runStep(Schema::stepTo120());
}

void RegisterStore::migrateTo130()
{
    runStep(Schema::stepTo130());
}
