#include "packedform.h"

#include <QHash>

namespace PackedForm {

namespace {

// The keys a map names by their place: the register's columns and those an
// entry read back from the register carries beside them.
const QStringList& knownKeys()
{
    static const QStringList keys = [] {
        QStringList list = PersonEntries::personneFields();
        for (const char* extra : {"id", "brouillon", "num_ordre", "societe_id", "interim_societe_id", "ge_societe_id",
                                  "stage_ecole_id", "qualification", "stage_date_debut", "date_fin_prevue"}) {
            if (!list.contains(QLatin1String(extra)))
                list << QString::fromLatin1(extra);
        }
        return list;
    }();
    return keys;
}

const QHash<QString, int>& keyPlaces()
{
    static const QHash<QString, int> places = [] {
        QHash<QString, int> map;
        for (int i = 0; i < knownKeys().size(); ++i)
            map.insert(knownKeys().at(i), i);
        return map;
    }();
    return places;
}

// A key byte: its place in knownKeys(), or `inlineKey` before the key's own
// text; with `emptyValue` set, the value is the empty text and follows not.
constexpr quint8 inlineKey = 0x7f;
constexpr quint8 emptyValue = 0x80;

} // namespace

void Writer::number(quint64 value)
{
    while (value >= 0x80) {
        m_bytes.append(char(quint8(value) | 0x80));
        value >>= 7;
    }
    m_bytes.append(char(value));
}

void Writer::text(const QString& value)
{
    if (value.isNull()) {
        number(0);
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    number(quint64(utf8.size()) + 1);
    m_bytes.append(utf8);
}

void Writer::texts(const QStringList& values)
{
    number(quint64(values.size()));
    for (const QString& value : values)
        text(value);
}

void Writer::map(const FieldMap& values)
{
    Q_ASSERT(knownKeys().size() < inlineKey);
    number(quint64(values.size()));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int place = keyPlaces().value(it.key(), inlineKey);
        const bool empty = it.value().isEmpty() && !it.value().isNull();
        m_bytes.append(char(quint8(place) | (empty ? emptyValue : 0)));
        if (place == inlineKey)
            text(it.key());
        if (!empty)
            text(it.value());
    }
}

quint64 Reader::number()
{
    quint64 value = 0;
    int shift = 0;
    while (m_at < m_bytes.size()) {
        const quint8 byte = quint8(m_bytes.at(m_at++));
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            break;
        shift += 7;
    }
    return value;
}

QString Reader::text()
{
    const quint64 length = number();
    if (length == 0)
        return QString();
    const int size = int(length - 1);
    const QString value = size == 0 ? QString(QLatin1String("")) : QString::fromUtf8(m_bytes.constData() + m_at, size);
    m_at += size;
    return value;
}

QStringList Reader::texts()
{
    QStringList values;
    const int count = int(number());
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values << text();
    return values;
}

FieldMap Reader::map()
{
    FieldMap values;
    const int count = int(number());
    for (int i = 0; i < count && m_at < m_bytes.size(); ++i) {
        const quint8 byte = quint8(m_bytes.at(m_at++));
        const int place = byte & ~emptyValue;
        const QString key = place == inlineKey ? text() : knownKeys().value(place);
        const QString value = (byte & emptyValue) ? QString(QLatin1String("")) : text();
        // Written in the map's order: each goes after the previous one.
        values.insert(values.cend(), key, value);
    }
    return values;
}

} // namespace PackedForm
