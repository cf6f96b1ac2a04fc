#pragma once

#include <QMetaType>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <QVector>

#include <sqlite3.h>

// handle() hands out the raw connection and statement pointers under the type
// names "sqlite3*" and "sqlite3_stmt*", like Qt's own SQLite driver.
Q_DECLARE_OPAQUE_POINTER(sqlite3*)
Q_DECLARE_METATYPE(sqlite3*)
Q_DECLARE_OPAQUE_POINTER(sqlite3_stmt*)
Q_DECLARE_METATYPE(sqlite3_stmt*)

class SqlCipherResult;

// Qt SQL driver over SQLCipher: every file it opens or creates is encrypted
// with the connection password, with SQLCipher's stock settings.
//
// Connect options, ';'-separated:
//   QSQLITE_CREATE_KEY[=1]     create the file when it does not exist yet
//   QSQLITE_BUSY_TIMEOUT=<ms>  how long a statement waits for another
//                              program's lock (default 10 s)
class SqlCipherDriver : public QSqlDriver
{
    Q_OBJECT

public:
    static constexpr int DefaultBusyTimeoutMs = 10000;

    explicit SqlCipherDriver(QObject* parent = nullptr);
    ~SqlCipherDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
              const QString& connOpts) override;
    void close() override;
    QSqlResult* createResult() const override;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;

    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString& tableName) const override;
    QSqlIndex primaryIndex(const QString& tableName) const override;

    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;
    QString formatValue(const QSqlField& field, bool trimStrings = false) const override;
    QVariant handle() const override;

    // Used by the results created by this driver.
    sqlite3* connection() const { return m_db; }
    void attachResult(SqlCipherResult* result) const;
    void detachResult(SqlCipherResult* result) const;

    // An error carrying SQLite's own message and extended result code.
    static QSqlError makeError(sqlite3* db, const QString& text, QSqlError::ErrorType type, int rc);

    // Field type for a declared column type, following SQLite's affinity rules.
    static QVariant::Type typeForDeclared(const QString& declared, QSql::NumericalPrecisionPolicy policy);
    static QVariant::Type integerType(QSql::NumericalPrecisionPolicy policy);

    // Value of a column of the current row; a NULL gives a null of nullType.
    static QVariant columnValue(sqlite3_stmt* stmt, int column, QSql::NumericalPrecisionPolicy policy,
                                QVariant::Type nullType);

    // ISO 8601 text stored for a QDate, QTime or QDateTime.
    static QString dateTimeText(const QVariant& value);

private:
    bool failOpen(const QString& text, int rc, const QString& path, bool removeCreatedFile);
    bool execDirect(const char* sql, const QString& text);
    bool isPlainSqliteFile(const QString& path) const;
    // Rows of "PRAGMA table_info" for a table: name, type, notnull, dflt_value, pk.
    QVector<QVector<QVariant>> tableInfo(const QString& tableName) const;

    sqlite3* m_db = nullptr;
    mutable QVector<SqlCipherResult*> m_results;
};
