#include "mydatabase.h"

#include "installation.h"
#include "password.h"
#include "schema.h"
#include "sqlrows.h"
#include "userdatafolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

const QString driverName = QStringLiteral("SQLITECIPHER");
const QString backupConnection = QStringLiteral("ledgora_backup");

// The day a backup was made: the earlier of its birth and modification
// times, since many file systems record no birth time.
QDate backupDay(const QFileInfo& file)
{
    QDateTime made = file.lastModified();
    const QDateTime born = file.birthTime();
    if (born.isValid() && born < made)
        made = born;
    return made.date();
}

// Copies `path` to `target` while holding a shared lock on the data file, so
// that no other program can be half-way through writing it. A file that
// cannot be opened with the installation key is copied as it stands; one
// whose lock cannot be had in time is not copied, rather than copied torn.
void copyUnderReadLock(const QString& path, const QString& target, const QString& key)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driverName, backupConnection);
        db.setDatabaseName(path);
        db.setPassword(key);
        const bool opened = db.open();
        const bool locked
            = opened && db.transaction() && QSqlQuery(QStringLiteral("SELECT count(*) FROM sqlite_master"), db).next();
        if ((locked || !opened) && QFile::copy(path, target)) {
            QFile copy(target);
            if (copy.open(QIODevice::ReadWrite))
                copy.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        }
        if (locked)
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(backupConnection);
}

} // namespace

myDatabase* myDatabase::getInstance()
{
    static std::atomic<myDatabase*> instance{nullptr};
    static QMutex mutex;
    if (myDatabase* existing = instance.load())
        return existing;
    QMutexLocker lock(&mutex);
    if (!instance.load())
        instance.store(new myDatabase);
    return instance.load();
}

QString myDatabase::dataFilePassword() const
{
    return Installation::dataFileKey();
}

bool myDatabase::isOpen() const
{
    return QSqlDatabase::database(QSqlDatabase::defaultConnection, false).isOpen();
}

QString myDatabase::failureReason(const QSqlError& error)
{
    if (error.type() == QSqlError::ConnectionError)
        return QStringLiteral("Aucun registre n'est ouvert : la modification n'a pas pu être enregistrée.");
    bool coded = false;
    const int code = error.nativeErrorCode().toInt(&coded) & 0xff; // primary code of an extended one
    switch (coded ? code : -1) {
    case 5: // SQLITE_BUSY
    case 6: // SQLITE_LOCKED
        return QStringLiteral("Le registre est occupé par un autre poste depuis trop longtemps : l'opération n'a pas"
                              " pu se faire. Réessayez dans quelques instants.");
    case 8: // SQLITE_READONLY
        return QStringLiteral("Le registre est en lecture seule (fichier ou dossier protégé en écriture) : aucune"
                              " modification ne peut y être enregistrée.");
    case 13: // SQLITE_FULL
        return QStringLiteral("Le disque du registre est plein : la modification n'a pas pu être enregistrée.");
    case 10: // SQLITE_IOERR
    case 14: // SQLITE_CANTOPEN
        return QStringLiteral("Le fichier du registre n'a pas pu être lu ou écrit (disque ou partage réseau"
                              " inaccessible) : l'opération n'a pas pu se faire.");
    case 11: // SQLITE_CORRUPT
    case 26: // SQLITE_NOTADB
        return QStringLiteral("Le fichier du registre est endommagé : l'opération n'a pas pu se faire.");
    case 19: // SQLITE_CONSTRAINT
        return QStringLiteral("Le registre refuse cette modification : une valeur obligatoire manque ou existe"
                              " déjà.");
    default:
        return QStringLiteral("Erreur du registre : %1 (%2)").arg(error.driverText(), error.databaseText());
    }
}

bool myDatabase::failed()
{
    return failed(failureReason(statementFailure()));
}

bool myDatabase::failed(const QString& reason)
{
    m_lastError = reason;
    statementFailure() = QSqlError();
    return false;
}

QString myDatabase::passwordNotHashed()
{
    return QStringLiteral("Le mot de passe n'a pas pu être chiffré : la bibliothèque de chiffrement est indisponible.");
}

QString myDatabase::entryMissing()
{
    return QStringLiteral("Cette fiche n'existe plus dans le registre : elle a pu être supprimée depuis un autre"
                          " poste.");
}

bool myDatabase::succeeded()
{
    m_lastError.clear();
    return true;
}

bool myDatabase::openConnection(const QString& path, bool create)
{
    if (QSqlDatabase::contains()) {
        QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
        QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driverName);
    db.setDatabaseName(path);
    db.setPassword(dataFilePassword());
    db.setConnectOptions(create ? QStringLiteral("QSQLITE_CREATE_KEY") : QString());
    if (dataFilePassword().isEmpty()) {
        m_lastError = QStringLiteral("Clé du fichier de données absente de l'installation (ledgora.ini).");
        return false;
    }
    if (!db.open()) {
        // The driver's own French explanation; SQLite's English text stays out.
        m_lastError = db.lastError().driverText();
        if (!QSqlDatabase::isDriverAvailable(driverName))
            m_lastError = QStringLiteral("Pilote SQLITECIPHER introuvable.");
        return false;
    }
    m_lastError.clear();
    return true;
}

bool myDatabase::openDataFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        m_lastError = QStringLiteral("Aucun fichier de données à cet emplacement.");
        return false;
    }
    backupDataFile(path);
    if (!openConnection(path, false))
        return false;
    currentSessionId = 0;
    checkVersion();
    return true;
}

bool myDatabase::createDataFile(const QString& path, const QString& adminPassword)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return false;
    const QString password = adminPassword.isEmpty() ? Installation::defaultAdminPassword() : adminPassword;
    if (password.isEmpty())
        return false;
    // A register that cannot be created (folder missing or read-only) must not
    // leave the program without the file it was working on.
    const QSqlDatabase previous = QSqlDatabase::database(QSqlDatabase::defaultConnection, false);
    const QString previousPath = previous.isOpen() ? previous.databaseName() : QString();
    if (!openConnection(path, true)) {
        const QString error = m_lastError;
        if (!previousPath.isEmpty())
            openConnection(previousPath, false);
        m_lastError = error;
        return false;
    }

    // Each statement stands alone: one that fails does not stop the others.
    for (const QString& statement : Schema::creationScript()) {
        if (!statement.trimmed().isEmpty())
            QSqlQuery().exec(statement);
    }
    QSqlQuery admin;
    admin.prepare(
        QStringLiteral("INSERT INTO acces (pseudo, password, actif, administrator) VALUES (:pseudo, :password, 1, 1)"));
    admin.bindValue(QStringLiteral(":pseudo"), QStringLiteral("admin"));
    admin.bindValue(QStringLiteral(":password"), Password::hash(password));
    admin.exec();
    return true;
}

QString myDatabase::backupFileName(const QString& path, const QDateTime& when)
{
    QString name = QFileInfo(path).fileName();
    name.remove(QStringLiteral(".ldg"));
    return name + QLatin1Char('.') + when.toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".save.ldg");
}

void myDatabase::backupDataFile(const QString& path)
{
    const QString dataFolder = userDataFolder();
    QDir().mkpath(dataFolder + QStringLiteral("save/"));
    if (!QFileInfo(path).isFile())
        return;

    const QString saveFolder = dataFolder + QStringLiteral("save/");
    copyUnderReadLock(path, saveFolder + backupFileName(path, QDateTime::currentDateTime()),
                      Installation::dataFileKey());

    const QDate today = QDate::currentDate();
    const QFileInfoList backups
        = QDir(saveFolder).entryInfoList({QStringLiteral("*.save.ldg")}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& backup : backups) {
        if (backupDay(backup).daysTo(today) >= 366)
            QFile::remove(backup.absoluteFilePath());
    }
}

int myDatabase::schemaVersion()
{
    int version = 100;
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='config'")))
        return version;
    if (!query.exec(QStringLiteral("select value from config where name = 'version'")))
        return version;
    while (query.next()) {
        const int value = query.value(0).toInt();
        if (value != 0)
            version = value;
    }
    return version;
}

bool myDatabase::checkVersion()
{
    const int version = schemaVersion();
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

bool myDatabase::runStep(const QStringList& statements)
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

void myDatabase::migrateTo110()
{
    runStep(Schema::stepTo110());
}

void myDatabase::migrateTo120()
{
    runStep(Schema::stepTo120());
}

void myDatabase::migrateTo130()
{
    runStep(Schema::stepTo130());
}
