#pragma once

#include "registerstore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The byte form an import keeps each of its entries and proposals in: one
// allocation for a whole entry instead of one per text and per map node (a
// staff list of a million rows holds a million of them). Texts are UTF-8
// after their length, a null text apart from an empty one; a field map names
// the register's columns by their place in a shared table.
namespace PackedForm {

class Writer
{
public:
    void number(quint64 value);
    void text(const QString& value);
    void texts(const QStringList& values);
    void map(const FieldMap& values);
    // Allocated to its size, without the slack appending leaves.
    QByteArray bytes() const { return QByteArray(m_bytes.constData(), m_bytes.size()); }

private:
    QByteArray m_bytes;
};

// Reads back what a Writer wrote, in the same order.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }
    quint64 number();
    QString text();
    QStringList texts();
    FieldMap map();

private:
    const QByteArray& m_bytes;
    int m_at = 0;
};

} // namespace PackedForm
