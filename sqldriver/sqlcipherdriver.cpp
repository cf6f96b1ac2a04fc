/*
 * Implements a Qt SQL driver over an SQLCipher-linked SQLite connection. open parses the connect
 * options, opens the file, applies the key, then checks that SQLCipher answers and that the key
 * can read the schema; any failure goes through failOpen, which closes the handle and may delete
 * an empty file created by the attempt. The driver owns the single sqlite3 handle m_db. Results
 * made by createResult register in m_results so close can finalize their statements before closing
 * the handle. Schema queries run through runQuery, and the static helpers (makeError,
 * typeForDeclared, columnValue, dateTimeText) are shared with the result class so both convert
 * values the same way.
 */
#include "sqlcipherdriver.h"

#include "sqlcipherresult.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QTime>

#include <algorithm>
#include <functional>

namespace {

// Runs one statement to its end, handing each row to onRow. Returns
// SQLITE_DONE on success, otherwise the error code of prepare or step.
int runQuery(sqlite3* db, const QString& sql, const std::function<void(sqlite3_stmt*)>& onRow = {})
{
    sqlite3_stmt* stmt = nullptr;
    // The length argument is in bytes, not characters: "SELECT 1" has 8 QChars, so 16 bytes are
    // passed.
    int rc = sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * sizeof(QChar)), &stmt, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    // Rows are handed over only while step returns SQLITE_ROW; the loop leaves with SQLITE_DONE or
    // an error code, which is what the caller sees.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (onRow)
            onRow(stmt);
    }
    // Reached on every path after a successful prepare, so the statement never outlives the call.
    sqlite3_finalize(stmt);
    return rc;
}

bool isMemoryDatabase(const QString& name)
{
    // Both an empty name and ":memory:" count as in-memory, so no file checks or deletions are
    // done for them.
    return name.isEmpty() || name == QLatin1String(":memory:");
}

} // namespace

SqlCipherDriver::SqlCipherDriver(QObject* parent)
    : QSqlDriver(parent)
{
}

SqlCipherDriver::~SqlCipherDriver()
{
    close();
}

// QuerySize is reported false, which matches SqlCipherResult::size returning -1.
bool SqlCipherDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LastInsertId:
    case LowPrecisionNumbers:
    case SimpleLocking:
    case FinishQuery:
        return true;
    case QuerySize:
    case NamedPlaceholders:
    case BatchOperations:
    case EventNotifications:
    case MultipleResultSets:
    case CancelQuery:
        return false;
    }
    return false;
}

bool SqlCipherDriver::open(const QString& db, const QString& user, const QString& password, const QString& host,
                           int port, const QString& connOpts)
{
    Q_UNUSED(user)
    Q_UNUSED(host)
    Q_UNUSED(port)
    if (isOpen())
        close();

    bool create = false;
    int busyTimeoutMs = DefaultBusyTimeoutMs;
    // Example: "QSQLITE_CREATE_KEY; QSQLITE_BUSY_TIMEOUT = 500" gives two options with trimmed
    // names and values, so create is true and the timeout is 500 ms. Empty parts such as a
    // trailing ';' are dropped, and a later option overrides an earlier one.
    const QStringList options = connOpts.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& option : options) {
        const int equals = option.indexOf(QLatin1Char('='));
        const QString name = (equals < 0 ? option : option.left(equals)).trimmed();
        const QString value = equals < 0 ? QString() : option.mid(equals + 1).trimmed();
        if (name.isEmpty())
            continue;
        // QSQLITE_CREATE_KEY with any value other than empty, "1" or "0" (for example "2") matches
        // neither branch and ends in the unknown-option warning.
        if (name == QLatin1String("QSQLITE_CREATE_KEY") && (value.isEmpty() || value == QLatin1String("1"))) {
            create = true;
        } else if (name == QLatin1String("QSQLITE_CREATE_KEY") && value == QLatin1String("0")) {
            create = false;
        } else if (name == QLatin1String("QSQLITE_BUSY_TIMEOUT")) {
            bool ok = false;
            // A non-numeric or negative value keeps whatever timeout was in force, the default or
            // an earlier valid option.
            const int ms = value.toInt(&ok);
            if (ok && ms >= 0)
                busyTimeoutMs = ms;
            else
                qWarning("SQLITECIPHER: invalid QSQLITE_BUSY_TIMEOUT value, keeping %d ms", busyTimeoutMs);
        } else {
            qWarning("SQLITECIPHER: unknown connect option %s ignored", qUtf8Printable(name));
        }
    }

    // Without a key SQLCipher would write a plain file: never allow that.
    if (password.isEmpty())
        return failOpen(tr("Aucune clé fournie : ouverture refusée, le fichier ne serait pas chiffré"), SQLITE_OK, db,
                        false);

    const bool memory = isMemoryDatabase(db);
    // The existence check runs before open_v2, so !existed means this attempt may have created the
    // file. In-memory databases count as existing, so failOpen never tries to delete anything for
    // them.
    const bool existed = memory || QFileInfo::exists(db);
    // A Qt connection is used by one thread at a time: no mutex on every call.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    // Without SQLITE_OPEN_CREATE a missing file makes open_v2 fail instead of creating it.
    int rc = sqlite3_open_v2(db.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK)
        return failOpen(tr("Impossible d'ouvrir le fichier de données « %1 »").arg(db), rc, db, !existed);

    // The key comes before any statement; it never appears in SQL text.
    QByteArray key = password.toUtf8();
    // The key must be applied before the first statement below, because any read of the file needs
    // it.
    rc = sqlite3_key(m_db, key.constData(), key.size());
    // The UTF-8 copy of the password is overwritten once SQLCipher has taken it.
    key.fill('\0');
    if (rc != SQLITE_OK)
        return failOpen(tr("Impossible d'appliquer la clé du fichier de données"), rc, db, !existed);

    // Set before the checks below, so they already wait for another program's lock instead of
    // failing at once.
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    // Freed space is overwritten with zeros: a value deleted or erased
    // (anonymisation) leaves no copy in the file's free pages.
    runQuery(m_db, QStringLiteral("PRAGMA secure_delete = ON"));

    QByteArray cipherVersion;
    rc = runQuery(m_db, QStringLiteral("PRAGMA cipher_version"), [&](sqlite3_stmt* stmt) {
        cipherVersion = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    });
    if (rc != SQLITE_DONE || cipherVersion.isEmpty())
        return failOpen(tr("SQLCipher n'est pas disponible : le chiffrement du fichier est impossible"),
                        rc == SQLITE_DONE ? SQLITE_OK : rc, db, !existed);

    // Reading the schema proves the key.
    rc = runQuery(m_db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    // The checks go in order: a lock is reported first; then a file starting with the plain SQLite
    // header is named as unencrypted; anything else is blamed on the key or the file format.
    if (rc != SQLITE_DONE) {
        QString text;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            text = tr("Le fichier de données est verrouillé par un autre programme");
        else if (isPlainSqliteFile(db))
            text = tr("Fichier SQLite non chiffré : seuls les fichiers de données chiffrés peuvent être ouverts");
        else
            text = tr("Clé incorrecte ou fichier qui n'est pas une base de données");
        return failOpen(text, rc, db, !existed);
    }

    qint64 pageCount = -1;
    rc = runQuery(m_db, QStringLiteral("PRAGMA page_count"),
                  [&](sqlite3_stmt* stmt) { pageCount = sqlite3_column_int64(stmt, 0); });
    if (rc != SQLITE_DONE)
        return failOpen(tr("Impossible de lire le fichier de données"), rc, db, !existed);
    // Zero pages covers a file just created by this open, an existing empty file, and an in-memory
    // database.
    if (pageCount == 0) {
        // Without this write, an empty new file would read back with any key, so a later open
        // could never reject a wrong one.
        if (create) {
            // Writes the first, encrypted page at once: a new file is never
            // left empty, where any key would seem right.
            rc = runQuery(m_db, QStringLiteral("PRAGMA user_version = 0"));
            if (rc != SQLITE_DONE)
                return failOpen(tr("Impossible de créer le fichier de données"), rc, db, !existed);
        } else if (!memory) {
            // An existing empty file is refused without CREATE_KEY. false keeps failOpen from
            // deleting a file this attempt did not make.
            return failOpen(tr("Fichier vide : ce n'est pas une base de données"), SQLITE_OK, db, false);
        }
    }

    // The connection is marked open only after every check has passed.
    setOpen(true);
    setOpenError(false);
    return true;
}

// Shared exit for every open failure; it always returns false so callers can return its result
// directly.
bool SqlCipherDriver::failOpen(const QString& text, int rc, const QString& path, bool removeCreatedFile)
{
    // The error is built before the handle is closed, because makeError reads the message from
    // m_db.
    setLastError(makeError(m_db, text, QSqlError::ConnectionError, rc));
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    // Leaves nothing behind when the file was created by this attempt.
    if (removeCreatedFile && !isMemoryDatabase(path) && QFileInfo(path).size() == 0)
        QFile::remove(path);
    setOpen(false);
    setOpenError(true);
    return false;
}

bool SqlCipherDriver::isPlainSqliteFile(const QString& path) const
{
    QFile file(path);
    if (isMemoryDatabase(path) || !file.open(QIODevice::ReadOnly))
        return false;
    // Only the first 16 bytes are compared. A file shorter than that reads fewer bytes and never
    // matches.
    static const QByteArray header("SQLite format 3\0", 16);
    return file.read(header.size()) == header;
}

void SqlCipherDriver::close()
{
    if (m_db) {
        // Results stay registered: a query object may be run again once the
        // connection is reopened.
        for (SqlCipherResult* result : qAsConst(m_results))
            result->releaseStatement();
        if (sqlite3_close(m_db) != SQLITE_OK) {
            qWarning("SQLITECIPHER: statements still open when closing, closing once they are finalized");
            // close_v2 defers the real close until the remaining statements are finalized. m_db is
            // cleared either way.
            sqlite3_close_v2(m_db);
        }
        m_db = nullptr;
    }
    // Also clears the open error, so after a failed open followed by close the driver reports
    // neither open nor failed.
    setOpen(false);
    setOpenError(false);
}

QSqlResult* SqlCipherDriver::createResult() const
{
    // The result registers itself through attachResult in its constructor.
    return new SqlCipherResult(this);
}

void SqlCipherDriver::attachResult(SqlCipherResult* result) const
{
    // m_results is mutable so this const method, reached through a const driver pointer, can
    // register results.
    m_results.append(result);
}

void SqlCipherDriver::detachResult(SqlCipherResult* result) const
{
    m_results.removeAll(result);
}

bool SqlCipherDriver::execDirect(const char* sql, const QString& text)
{
    // With no connection the error is set here, and SQLite is never called with a null handle.
    if (!m_db) {
        setLastError(QSqlError(text, tr("Connexion fermée"), QSqlError::TransactionError));
        return false;
    }
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setLastError(makeError(m_db, text, QSqlError::TransactionError, rc));
        return false;
    }
    return true;
}

bool SqlCipherDriver::beginTransaction()
{
    // Plain BEGIN is SQLite's deferred form: locks are taken at the first read or write inside the
    // transaction.
    return execDirect("BEGIN", tr("Impossible de commencer la transaction"));
}

bool SqlCipherDriver::commitTransaction()
{
    return execDirect("COMMIT", tr("Impossible de valider la transaction"));
}

bool SqlCipherDriver::rollbackTransaction()
{
    return execDirect("ROLLBACK", tr("Impossible d'annuler la transaction"));
}

QStringList SqlCipherDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!m_db)
        return names;
    QStringList conditions;
    // The flags combine with OR. Tables|Views gives "(type = 'table' AND name NOT LIKE ...) OR
    // type = 'view'". The escaped '_' is literal, so only names starting with "sqlite_" count as
    // system tables.
    if (type & QSql::Tables)
        conditions << QStringLiteral("(type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\')");
    if (type & QSql::SystemTables)
        conditions << QStringLiteral("(type = 'table' AND name LIKE 'sqlite\\_%' ESCAPE '\\')");
    if (type & QSql::Views)
        conditions << QStringLiteral("type = 'view'");
    if (conditions.isEmpty())
        return names;
    const QString sql = QStringLiteral("SELECT name FROM sqlite_master WHERE ") + conditions.join(QLatin1String(" OR "))
        + QStringLiteral(" ORDER BY name");
    runQuery(m_db, sql, [&](sqlite3_stmt* stmt) {
        names << columnValue(stmt, 0, QSql::LowPrecisionDouble, QVariant::String).toString();
    });
    // sqlite_master has no row of its own in sqlite_master, so it is appended after the sorted
    // names.
    if (type & QSql::SystemTables)
        names << QStringLiteral("sqlite_master");
    return names;
}

QVector<QVector<QVariant>> SqlCipherDriver::tableInfo(const QString& tableName) const
{
    QVector<QVector<QVariant>> rows;
    if (!m_db || tableName.isEmpty())
        return rows;
    const QString sql = QStringLiteral("PRAGMA table_info(%1)").arg(escapeIdentifier(tableName, TableName));
    runQuery(m_db, sql, [&](sqlite3_stmt* stmt) {
        QVector<QVariant> row;
        // Column 0 (cid) is skipped, so entries 0 to 4 of each row are name, type, notnull,
        // dflt_value and pk.
        for (int column = 1; column <= 5; ++column)
            row << columnValue(stmt, column, QSql::LowPrecisionDouble, QVariant::String);
        rows << row;
    });
    return rows;
}

QSqlRecord SqlCipherDriver::record(const QString& tableName) const
{
    const QVector<QVector<QVariant>> info = tableInfo(tableName);
    // Counts columns with a nonzero pk position. With a composite key the count exceeds 1 and no
    // field is marked auto.
    int keyColumns = 0;
    for (const QVector<QVariant>& column : info)
        keyColumns += column.at(4).toInt() > 0 ? 1 : 0;

    QSqlRecord record;
    for (const QVector<QVariant>& column : info) {
        const QString declared = column.at(1).toString();
        // A column with no declared type gets Invalid from typeForDeclared and is shown as String.
        QVariant::Type type = typeForDeclared(declared, numericalPrecisionPolicy());
        if (type == QVariant::Invalid)
            type = QVariant::String;
        QSqlField field(column.at(0).toString(), type, tableName);
        field.setRequiredStatus(column.at(2).toInt() ? QSqlField::Required : QSqlField::Optional);
        if (!column.at(3).isNull())
            field.setDefaultValue(column.at(3));
        // A lone INTEGER PRIMARY KEY is the rowid, numbered by SQLite.
        field.setAutoValue(keyColumns == 1 && column.at(4).toInt() > 0
                           && declared.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0);
        record.append(field);
    }
    return record;
}

QSqlIndex SqlCipherDriver::primaryIndex(const QString& tableName) const
{
    const QSqlRecord fields = record(tableName);
    const QVector<QVector<QVariant>> info = tableInfo(tableName);
    QVector<QPair<int, QString>> keyColumns;
    for (const QVector<QVariant>& column : info) {
        if (column.at(4).toInt() > 0)
            keyColumns << qMakePair(column.at(4).toInt(), column.at(0).toString());
    }
    // pk holds the 1-based position in the key, and pairs sort on it first. For PRIMARY KEY (b,
    // a), b has 1 and a has 2, so the index lists b then a.
    std::sort(keyColumns.begin(), keyColumns.end());
    QSqlIndex index(tableName, tableName);
    for (const auto& column : qAsConst(keyColumns))
        index.append(fields.field(column.second));
    return index;
}

QString SqlCipherDriver::escapeIdentifier(const QString& identifier, IdentifierType type) const
{
    // Empty names and names already quoted are returned unchanged.
    if (identifier.isEmpty() || isIdentifierEscaped(identifier, type))
        return identifier;
    QString escaped = identifier;
    // Embedded quotes are doubled: my"tab becomes "my""tab".
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString SqlCipherDriver::formatValue(const QSqlField& field, bool trimStrings) const
{
    if (field.isNull())
        return QStringLiteral("NULL");
    switch (field.type()) {
    case QVariant::ByteArray:
        // Bytes 0x01 0xFF become X'01ff', a SQLite blob literal.
        return QStringLiteral("X'") + QString::fromLatin1(field.value().toByteArray().toHex()) + QLatin1Char('\'');
    case QVariant::Bool:
        return field.value().toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QVariant::Date:
    case QVariant::Time:
    case QVariant::DateTime:
        // Uses the same ISO text as bound parameters, so a literal and a bound value compare
        // equal.
        return QLatin1Char('\'') + dateTimeText(field.value()) + QLatin1Char('\'');
    default:
        return QSqlDriver::formatValue(field, trimStrings);
    }
}

QVariant SqlCipherDriver::handle() const
{
    return QVariant::fromValue(m_db);
}

QSqlError SqlCipherDriver::makeError(sqlite3* db, const QString& text, QSqlError::ErrorType type, int rc)
{
    // Errors found by the driver itself pass SQLITE_OK and carry no database text or code.
    if (rc == SQLITE_OK)
        return QSqlError(text, QString(), type);
    // Without a handle only the generic text for the code is available.
    const QString databaseText = db ? QString::fromUtf16(static_cast<const ushort*>(sqlite3_errmsg16(db)))
                                    : QString::fromUtf8(sqlite3_errstr(rc));
    return QSqlError(text, databaseText, type, QString::number(rc));
}

// The order of the tests matters: "INT" is checked first, so "BIGINT" and even "FLOATING POINT"
// map to integers, following SQLite's affinity rules. "VARCHAR(20)" becomes String. Undeclared
// types return Invalid for callers to resolve; unmatched ones such as "DATE" give String.
QVariant::Type SqlCipherDriver::typeForDeclared(const QString& declared, QSql::NumericalPrecisionPolicy policy)
{
    const QString type = declared.toUpper();
    const auto has = [&type](const char* part) { return type.contains(QLatin1String(part)); };
    if (type.isEmpty())
        return QVariant::Invalid;
    if (has("INT"))
        return integerType(policy);
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return QVariant::String;
    if (has("BLOB"))
        return QVariant::ByteArray;
    if (has("REAL") || has("FLOA") || has("DOUB") || has("NUM") || has("DEC"))
        return QVariant::Double;
    if (has("BOOL"))
        return QVariant::Bool;
    return QVariant::String;
}

QVariant::Type SqlCipherDriver::integerType(QSql::NumericalPrecisionPolicy policy)
{
    // Only LowPrecisionInt32 narrows to Int; every other policy gives LongLong.
    return policy == QSql::LowPrecisionInt32 ? QVariant::Int : QVariant::LongLong;
}

QVariant SqlCipherDriver::columnValue(sqlite3_stmt* stmt, int column, QSql::NumericalPrecisionPolicy policy,
                                      QVariant::Type nullType)
{
    // Switches on the storage class of the stored value, not on the declared column type.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: {
        const qint64 value = sqlite3_column_int64(stmt, column);
        // int(value) keeps only the low 32 bits of a larger value.
        if (policy == QSql::LowPrecisionInt32)
            return int(value);
        return qlonglong(value);
    }
    case SQLITE_FLOAT: {
        const double value = sqlite3_column_double(stmt, column);
        // Under the integer policies a real is truncated toward zero: 2.7 gives 2.
        if (policy == QSql::LowPrecisionInt32)
            return int(value);
        if (policy == QSql::LowPrecisionInt64)
            return qlonglong(value);
        return value;
    }
    case SQLITE_TEXT: {
        // Decoded straight from the stored UTF-8, without SQLite's own UTF-16
        // copy. An empty text stays apart from NULL (a non-null empty string).
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        const int bytes = sqlite3_column_bytes(stmt, column);
        // QString(QLatin1String("")) is empty but not null, so an empty text differs from SQL
        // NULL.
        return text && bytes > 0 ? QString::fromUtf8(text, bytes) : QString(QLatin1String(""));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        const int bytes = sqlite3_column_bytes(stmt, column);
        // Likewise an empty blob is returned as a non-null empty QByteArray.
        return data && bytes > 0 ? QByteArray(data, bytes) : QByteArray("");
    }
    default:
        // A null of the column's type, so callers still see the expected type for NULL.
        return QVariant(nullType);
    }
}

QString SqlCipherDriver::dateTimeText(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::QDate:
        // A QTime gives hh:mm:ss.zzz. QDateTime and any other type go through toDateTime in the
        // default branch.
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return value.toTime().toString(Qt::ISODateWithMs);
    default:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    }
}
