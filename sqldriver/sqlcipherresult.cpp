/*
 * Wraps one prepared statement of the driver's connection. prepare compiles exactly one statement;
 * exec and reset bind values and run it; the fetch methods walk rows that are stepped lazily and
 * buffered in m_rows. Rows are read one ahead, so reaching the end resets the statement and
 * releases its locks. A forward-only query keeps only two rows and recycles the oldest, while a
 * scrollable one keeps every row read, with m_firstRow staying 0. Each result registers with the
 * driver when built and deregisters when destroyed, so the driver's close can call
 * releaseStatement first.
 */
#include "sqlcipherresult.h"

#include "sqlcipherdriver.h"

#include <QCoreApplication>
#include <QSqlField>

#include <limits>

namespace {

QString text(const char* source)
{
    // Uses the class name as context, matching what tr would use inside SqlCipherResult.
    return QCoreApplication::translate("SqlCipherResult", source);
}

bool isLetter(char c)
{
    // Plain ASCII ranges, so the result does not depend on the locale.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// First keyword of a statement, in capitals, after blanks and comments.
QByteArray leadingKeyword(const char* sql)
{
    QByteArray rest(sql ? sql : "");
    for (;;) {
        rest = rest.trimmed();
        if (rest.startsWith("--")) {
            const int end = rest.indexOf('\n');
            // A line comment with no newline, or an unterminated block comment, empties the text,
            // so the keyword is empty.
            rest = end < 0 ? QByteArray() : rest.mid(end + 1);
        } else if (rest.startsWith("/*")) {
            const int end = rest.indexOf("*/", 2);
            rest = end < 0 ? QByteArray() : rest.mid(end + 2);
        } else {
            break;
        }
    }
    int length = 0;
    // Stops at the first non-letter, so "INSERT(" still yields INSERT.
    while (length < rest.size() && isLetter(rest.at(length)))
        ++length;
    return rest.left(length).toUpper();
}

} // namespace

SqlCipherResult::SqlCipherResult(const SqlCipherDriver* driver)
    : QSqlResult(driver)
{
    // Registering lets the driver finalize this statement before it closes the connection.
    driver->attachResult(this);
}

SqlCipherResult::~SqlCipherResult()
{
    // The statement is finalized before the driver forgets this result.
    finalize();
    if (const SqlCipherDriver* driver = cipherDriver())
        driver->detachResult(this);
}

const SqlCipherDriver* SqlCipherResult::cipherDriver() const
{
    return static_cast<const SqlCipherDriver*>(driver());
}

QVariant SqlCipherResult::handle() const
{
    return QVariant::fromValue(m_stmt);
}

void SqlCipherResult::releaseStatement()
{
    // Afterwards m_stmt is null, so exec fails with the no-statement error until prepare is called
    // again.
    finalize();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
}

void SqlCipherResult::finalize()
{
    clearRows();
    m_names.clear();
    m_types.clear();
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

void SqlCipherResult::clearRows()
{
    m_rows.clear();
    m_firstRow = 0;
    m_rowsRead = 0;
    // Marks the rows as finished, so stepRow does nothing until run starts a new pass.
    m_done = true;
    m_stepFailed = false;
}

void SqlCipherResult::fail(const QString& message, QSqlError::ErrorType type, int rc)
{
    const SqlCipherDriver* driver = cipherDriver();
    setLastError(SqlCipherDriver::makeError(driver ? driver->connection() : nullptr, message, type, rc));
}

bool SqlCipherResult::prepare(const QString& query)
{
    // Any earlier statement, its rows and all counts are dropped before compiling the new text.
    finalize();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    setSelect(false);
    m_rowsAffected = -1;
    m_lastInsertId.clear();

    const SqlCipherDriver* driver = cipherDriver();
    sqlite3* db = driver ? driver->connection() : nullptr;
    if (!db) {
        setLastError(
            QSqlError(text("Impossible de préparer la requête"), text("Connexion fermée"), QSqlError::ConnectionError));
        return false;
    }

    // Byte length of the UTF-16 text, as the 16-bit prepare expects.
    const int bytes = int(query.size() * sizeof(QChar));
    const void* tail = nullptr;
    int rc = sqlite3_prepare16_v2(db, query.utf16(), bytes, &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        fail(text("Impossible de préparer la requête"), QSqlError::StatementError, rc);
        finalize();
        return false;
    }
    // SQLite returns OK with no statement when the text holds only blanks or comments.
    if (!m_stmt) {
        setLastError(QSqlError(text("Requête vide"), QString(), QSqlError::StatementError));
        return false;
    }

    // Only blanks, comments and semicolons may follow the statement.
    const auto* end = reinterpret_cast<const char*>(query.utf16()) + bytes;
    const auto* rest = static_cast<const char*>(tail);
    if (rest && rest < end) {
        sqlite3_stmt* next = nullptr;
        rc = sqlite3_prepare16_v2(db, rest, int(end - rest), &next, nullptr);
        sqlite3_finalize(next);
        // A second statement or an error in the remainder is rejected. "SELECT 1; SELECT 2" fails,
        // while "SELECT 1; -- end" compiles to nothing and passes.
        if (rc != SQLITE_OK || next) {
            finalize();
            setLastError(QSqlError(text("Une requête ne peut contenir qu'une seule instruction SQL"), QString(),
                                   QSqlError::StatementError));
            return false;
        }
    }

    // Column names and declared types are known right after prepare, before any row is read.
    setSelect(sqlite3_column_count(m_stmt) > 0);
    readColumns();
    return true;
}

bool SqlCipherResult::reset(const QString& query)
{
    // Runs text that was just prepared without binding, since such a query has no bound values.
    return prepare(query) && run(false);
}

bool SqlCipherResult::exec()
{
    return run(true);
}

bool SqlCipherResult::run(bool bindValues)
{
    // Each run starts with an empty buffer and no counts, so a failure leaves nothing from the
    // previous run.
    clearRows();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    m_rowsAffected = -1;
    m_lastInsertId.clear();
    if (!m_stmt) {
        setLastError(QSqlError(text("Aucune requête préparée"), QString(), QSqlError::StatementError));
        return false;
    }
    // SQLite needs a reset before a statement is rebound or stepped again.
    sqlite3_reset(m_stmt);
    if (bindValues && !bindAll())
        return false;

    // The scroll mode is fixed for the whole run from the setting at exec time.
    m_scrollable = !isForwardOnly();
    readColumns();
    sqlite3* db = sqlite3_db_handle(m_stmt);
    // Counters are taken before stepping so the run's own effect can be measured afterwards.
    const int changesBefore = sqlite3_total_changes(db);
    const sqlite3_int64 rowIdBefore = sqlite3_last_insert_rowid(db);

    m_done = false;
    stepRow();
    // On a step error the error is already set by stepRow and the result stays inactive.
    if (m_stepFailed)
        return false;
    stepRow(); // one row ahead: a one-row result holds no lock once executed
    // Columns still without a type had no declared type and no row to infer it from.
    for (QVariant::Type& type : m_types) {
        if (type == QVariant::Invalid)
            type = QVariant::String;
    }

    const bool select = sqlite3_column_count(m_stmt) > 0;
    setSelect(select);
    if (!select) {
        // Counts are only taken from statements that changed rows: SQLite
        // keeps those of the last such statement otherwise.
        const bool changed = sqlite3_total_changes(db) != changesBefore;
        m_rowsAffected = changed ? sqlite3_changes(db) : 0;
        const sqlite3_int64 rowId = sqlite3_last_insert_rowid(db);
        const QByteArray keyword = leadingKeyword(sqlite3_sql(m_stmt));
        // A REPLACE that keeps the same rowid still changes rows, so the keyword test records its
        // id even though the rowid did not move.
        if (changed && (rowId != rowIdBefore || keyword == "INSERT" || keyword == "REPLACE"))
            m_lastInsertId = qlonglong(rowId);
    }
    setActive(true);
    return true;
}

bool SqlCipherResult::bindAll()
{
    const QVector<QVariant>& values = boundValues();
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    // Values are matched by position only. "? , ?" with one value fails with "2 expected, 1 given"
    // in the message.
    if (values.size() != expected) {
        setLastError(
            QSqlError(text("Nombre de valeurs incorrect : %1 attendues, %2 fournies").arg(expected).arg(values.size()),
                      QString(), QSqlError::StatementError));
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        // SQLite parameter indexes start at 1.
        if (!bindOne(i + 1, values.at(i)))
            return false;
    }
    return true;
}

bool SqlCipherResult::bindOne(int index, const QVariant& value)
{
    const auto bindText = [this, index](const QString& string) {
        // SQLITE_TRANSIENT makes SQLite copy the text, since the temporary string dies when the
        // lambda returns.
        return sqlite3_bind_text16(m_stmt, index, string.utf16(), int(string.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    };
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.userType()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            // Bool and the smaller integer types are widened; true binds as 1.
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong number = value.toULongLong();
            // A value above the largest int64, such as 18446744073709551615, cannot fit and is
            // bound as its decimal text.
            if (number <= qulonglong(std::numeric_limits<sqlite3_int64>::max()))
                rc = sqlite3_bind_int64(m_stmt, index, sqlite3_int64(number));
            else
                rc = bindText(value.toString());
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // An empty array is bound as a zero-length blob, so it reads back as an empty,
            // non-null QByteArray.
            rc = bytes.isEmpty() ? sqlite3_bind_zeroblob(m_stmt, index, 0)
                                 : sqlite3_bind_blob(m_stmt, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate:
        case QMetaType::QTime:
        case QMetaType::QDateTime:
            // The same ISO text that formatValue writes for literals.
            rc = bindText(SqlCipherDriver::dateTimeText(value));
            break;
        default:
            // Any other type is bound as its string form; a type with no conversion to QString is
            // reported by name.
            if (!value.canConvert<QString>()) {
                setLastError(
                    QSqlError(text("Type de valeur non pris en charge : %1").arg(QString::fromLatin1(value.typeName())),
                              QString(), QSqlError::StatementError));
                return false;
            }
            rc = bindText(value.toString());
            break;
        }
    }
    if (rc != SQLITE_OK) {
        fail(text("Impossible de lier la valeur %1").arg(index), QSqlError::StatementError, rc);
        return false;
    }
    return true;
}

void SqlCipherResult::readColumns()
{
    // Without a statement the column lists are emptied.
    const int count = m_stmt ? sqlite3_column_count(m_stmt) : 0;
    m_names.resize(count);
    m_types.resize(count);
    for (int i = 0; i < count; ++i) {
        m_names[i] = QString::fromUtf16(static_cast<const ushort*>(sqlite3_column_name16(m_stmt, i)));
        // Expressions have no declared type; they stay Invalid here and are resolved from the
        // first row.
        const auto* declared = static_cast<const ushort*>(sqlite3_column_decltype16(m_stmt, i));
        m_types[i] = SqlCipherDriver::typeForDeclared(declared ? QString::fromUtf16(declared) : QString(),
                                                      numericalPrecisionPolicy());
    }
}

bool SqlCipherResult::stepRow()
{
    if (m_done || !m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        // Only the first row decides: "SELECT count(*)" gets LongLong, or Int under
        // LowPrecisionInt32.
        if (m_rowsRead == 0) {
            // Columns without a declared type take the type of their first value.
            for (int i = 0; i < m_types.size(); ++i) {
                if (m_types.at(i) != QVariant::Invalid)
                    continue;
                switch (sqlite3_column_type(m_stmt, i)) {
                case SQLITE_INTEGER:
                    m_types[i] = SqlCipherDriver::integerType(numericalPrecisionPolicy());
                    break;
                case SQLITE_FLOAT:
                    m_types[i] = QVariant::Double;
                    break;
                case SQLITE_BLOB:
                    m_types[i] = QVariant::ByteArray;
                    break;
                default:
                    m_types[i] = QVariant::String;
                    break;
                }
            }
        }
        // A forward-only query keeps its current row and the one read ahead;
        // the row it drops takes the new values.
        if (!m_scrollable && m_rows.size() >= 2) {
            QVector<QVariant> row = m_rows.takeFirst();
            ++m_firstRow;
            readRow(row);
            m_rows.append(std::move(row));
        } else {
            QVector<QVariant> row;
            readRow(row);
            m_rows.append(std::move(row));
        }
        // Counts every row stepped in this run, not the rows still buffered.
        ++m_rowsRead;
        return true;
    }

    // Both the end of the rows and an error finish the run; later calls return false without
    // stepping.
    m_done = true;
    if (rc != SQLITE_DONE) {
        // Also reached when another program keeps its lock past the busy timeout.
        m_stepFailed = true;
        fail(rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                 ? text("Le fichier de données est verrouillé par un autre programme")
                 : text("Impossible d'exécuter la requête"),
             QSqlError::StatementError, rc);
    }
    // Releases the statement's locks at once.
    sqlite3_reset(m_stmt);
    return false;
}

void SqlCipherResult::readRow(QVector<QVariant>& row) const
{
    const int count = sqlite3_column_count(m_stmt);
    row.resize(count);
    for (int i = 0; i < count; ++i) {
        // Falls back to String for a column beyond the known types.
        const QVariant::Type nullType = i < m_types.size() ? m_types.at(i) : QVariant::String;
        row[i] = SqlCipherDriver::columnValue(m_stmt, i, numericalPrecisionPolicy(), nullType);
    }
}

const QVector<QVariant>* SqlCipherResult::rowAt(int row) const
{
    // Converts a query position into a buffer slot: with m_firstRow 5, row 6 is slot 1. Negative
    // positions such as BeforeFirstRow give null.
    const int index = row - m_firstRow;
    if (row < 0 || index < 0 || index >= m_rows.size())
        return nullptr;
    return &m_rows.at(index);
}

QVariant SqlCipherResult::data(int field)
{
    const QVector<QVariant>* row = rowAt(at());
    // A position or field outside the buffer gives an invalid QVariant.
    if (!row || field < 0 || field >= row->size())
        return QVariant();
    return row->at(field);
}

bool SqlCipherResult::isNull(int field)
{
    return data(field).isNull();
}

bool SqlCipherResult::fetch(int row)
{
    if (row < 0 || !isActive() || !isSelect())
        return false;
    // A forward-only query has dropped the rows before its current one.
    if (!m_scrollable && row < m_firstRow)
        return false;
    // Steps until the wanted row has been read or the rows end: fetch(3) with two rows read steps
    // twice.
    while (row >= m_rowsRead && stepRow()) { }
    if (!rowAt(row))
        return false;
    setAt(row);
    // Steps one row past the new position, so the end is found while the last row is current.
    readAhead();
    return true;
}

// The read-ahead step happens only when the current row is the last one read.
void SqlCipherResult::readAhead()
{
    // Reading one row ahead finds the end of the rows as soon as the last one
    // is read: the statement is then reset and its shared lock released,
    // even while the query object lives on unfinished.
    if (!m_done && at() + 1 >= m_rowsRead)
        stepRow();
}

bool SqlCipherResult::fetchNext()
{
    return fetch(at() + 1);
}

bool SqlCipherResult::fetchPrevious()
{
    // Moving backward is refused for forward-only results.
    return m_scrollable && fetch(at() - 1);
}

bool SqlCipherResult::fetchFirst()
{
    return fetch(0);
}

bool SqlCipherResult::fetchLast()
{
    if (!isActive() || !isSelect())
        return false;
    // A forward-only result that has passed the end cannot come back to the last row.
    if (!m_scrollable && at() == QSql::AfterLastRow)
        return false;
    // Reads every remaining row. A forward-only buffer still holds the last one, at slot
    // m_rowsRead - 1 - m_firstRow.
    while (stepRow()) { }
    if (m_stepFailed)
        return false;
    const int last = m_rowsRead - 1;
    if (!rowAt(last))
        return false;
    setAt(last);
    return true;
}

int SqlCipherResult::size()
{
    // The row count is unknown until all rows are stepped, matching QuerySize being unsupported.
    return -1;
}

int SqlCipherResult::numRowsAffected()
{
    return m_rowsAffected;
}

QVariant SqlCipherResult::lastInsertId() const
{
    return m_lastInsertId;
}

QSqlRecord SqlCipherResult::record() const
{
    QSqlRecord record;
    for (int i = 0; i < m_names.size(); ++i)
        record.append(QSqlField(m_names.at(i), m_types.at(i)));
    return record;
}

void SqlCipherResult::detachFromResultSet()
{
    // Resetting releases the statement's locks, while the compiled statement stays ready for
    // another exec.
    if (m_stmt)
        sqlite3_reset(m_stmt);
    clearRows();
}
