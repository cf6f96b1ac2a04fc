#pragma once

#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>
#include <QVector>

#include <sqlite3.h>

class SqlCipherDriver;

// One statement of a SQLCipher connection.
//
// A query text holds exactly one statement: anything but blanks, comments and
// semicolons after it is refused with an error rather than silently dropped.
//
// Rows are read with sqlite3_step as they are asked for, one row ahead, so
// that a statement whose last row has been read holds no lock. A forward-only
// query keeps only the current row and the next; a scrollable one keeps every
// row read so far, so it can move back, jump to any row already read, or read
// on to a later one.
class SqlCipherResult : public QSqlResult
{
public:
    explicit SqlCipherResult(const SqlCipherDriver* driver);
    ~SqlCipherResult() override;

    QVariant handle() const override;

    // Called by the driver when it closes the connection under this result.
    void releaseStatement();

protected:
    bool prepare(const QString& query) override;
    bool exec() override;
    bool reset(const QString& query) override;

    QVariant data(int field) override;
    bool isNull(int field) override;
    bool fetch(int row) override;
    bool fetchNext() override;
    bool fetchPrevious() override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    QVariant lastInsertId() const override;
    void detachFromResultSet() override;

private:
    const SqlCipherDriver* cipherDriver() const;
    void finalize();
    void clearRows();
    bool run(bool bindValues);
    bool bindAll();
    bool bindOne(int index, const QVariant& value);
    // Steps once; false at the end of the rows or on an error (m_stepFailed).
    bool stepRow();
    void readAhead();
    void readRow(QVector<QVariant>& row) const;
    void readColumns();
    const QVector<QVariant>* rowAt(int row) const;
    void fail(const QString& text, QSqlError::ErrorType type, int rc);

    sqlite3_stmt* m_stmt = nullptr;
    QVector<QString> m_names;
    QVector<QVariant::Type> m_types; // from the declared types, else from the first row
    QVector<QVector<QVariant>> m_rows; // rows kept, the first being row number m_firstRow
    int m_firstRow = 0;
    int m_rowsRead = 0;
    bool m_scrollable = true;
    bool m_done = true;
    bool m_stepFailed = false;
    int m_rowsAffected = -1;
    QVariant m_lastInsertId;
};
