#pragma once

#include <QString>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

// A forward read of one statement's rows straight from SQLite's handle on the
// store's data file, each value as the UTF-8 bytes SQLite holds. Long lists
// are read this way: through QSqlQuery every value of tens of thousands of
// rows became a QVariant, then a QString, then UTF-8 again.
class FileRowReader
{
public:
    // A value's bytes; valid until the next row is read.
    struct Utf8
    {
        const char* data = nullptr;
        int size = 0;
    };

    // On the store's connection, when it is a data file; nothing on a server
    // (isOpen() false).
    FileRowReader();
    ~FileRowReader();
    FileRowReader(const FileRowReader&) = delete;
    FileRowReader& operator=(const FileRowReader&) = delete;

    // True when the store's connection is a data file this reader can use.
    bool isOpen() const { return m_connection != nullptr; }

    // Prepares `sql` and binds `values` in order; false with
    // statementFailure() set.
    bool exec(const QString& sql, const QVariantList& values = {});
    // The next row; false at the end or on a failure (failed() tells).
    bool next();
    bool failed() const { return m_failed; }

    int columnCount() const;
    // The position of the column named `name` in the result; -1 without one.
    int columnIndex(const QString& name) const;
    // A value as the text QSqlQuery would give: NULL as nothing, a real
    // number written as QVariant writes it.
    Utf8 text(int column);
    qint64 integer(int column) const;

private:
    bool fail();

    sqlite3* m_connection = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QByteArray m_number; // a real number's text
    bool m_failed = false;
};
