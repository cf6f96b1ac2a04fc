#include "filerowreader.h"
#include "personmentions.h"
#include "personreads.h"
#include "schema.h"
#include "serverrowreader.h"
#include "sqlrows.h"

#include <QSqlRecord>
#include <QVarLengthArray>
#include <QVector>

#include <algorithm>
#include <functional>

namespace {

const QString emptyMarker = QStringLiteral("[[empty]]");
// Well under the number of parameters one statement may carry.
constexpr int idsPerStatement = 900;

struct HistoryRow
{
    qlonglong id;
    qlonglong personne;
    QString field;
    QString value;
    QString day;
};

// The ids as a PostgreSQL array literal: "{1,2,3}".
QString idArray(const QVector<qlonglong>& ids)
{
    QString text(QLatin1Char('{'));
    for (const qlonglong id : ids) {
        if (text.size() > 1)
            text += QLatin1Char(',');
        text += QString::number(id);
    }
    return text + QLatin1Char('}');
}

QString historyColumns()
{
    return QStringLiteral("SELECT id, personne_id, field_name, field_value, %1 AS sdate FROM personnes_updates")
        .arg(SqlDialect::dayMonthYear(QStringLiteral("date")));
}

// The history rows a reader's statement gives, appended to `rows`.
template <class Reader> bool takeHistoryRows(Reader& reader, QVector<HistoryRow>* rows)
{
    const auto text = [&reader](int column) {
        const auto value = reader.text(column);
        return QString::fromUtf8(value.data, value.size);
    };
    while (reader.next())
        rows->append({reader.integer(0), reader.integer(1), text(2), text(3), text(4)});
    return !reader.failed();
}

// The history rows of `persons` from the data file, a few hundred persons to
// a statement.
bool fileHistory(FileRowReader& file, const QVector<qlonglong>& persons, QVector<HistoryRow>* rows)
{
    for (int first = 0; first < persons.size(); first += idsPerStatement) {
        const int count = qMin(idsPerStatement, persons.size() - first);
        QVariantList bound;
        bound.reserve(count);
        for (int i = first; i < first + count; ++i)
            bound << persons.at(i);
        if (!file.exec(
                historyColumns()
                    + QStringLiteral(" WHERE personne_id IN (%1)").arg(QStringLiteral("?,").repeated(count).chopped(1)),
                bound)
            || !takeHistoryRows(file, rows))
            return false;
    }
    return true;
}

// The same from a server, every id in one array.
bool serverHistory(const QVector<qlonglong>& persons, QVector<HistoryRow>* rows)
{
    const QString sql = historyColumns() + QStringLiteral(" WHERE personne_id = ANY (CAST(? AS bigint[]))");
    const QVariantList bound{idArray(persons)};
    ServerRowReader server;
    if (server.exec(sql, bound))
        return takeHistoryRows(server, rows);
    QSqlQuery query;
    query.setForwardOnly(true);
    if (!execBound(query, sql, bound))
        return false;
    while (query.next())
        rows->append({query.value(0).toLongLong(), query.value(1).toLongLong(), query.value(2).toString(),
                      query.value(3).toString(), query.value(4).toString()});
    if (query.lastError().isValid()) {
        statementFailure() = query.lastError();
        return false;
    }
    return true;
}

// Every history row of the given persons, newest first, handed to `take`.
// Only their rows are read, by their ids, from the index on personne_id
// (which holds every column read here); never by a pass over the history of
// every company. False when a read failed, even half-way.
bool readHistory(const QStringList& ids, const std::function<void(const HistoryRow&)>& take)
{
    QVector<qlonglong> persons;
    persons.reserve(ids.size());
    for (const QString& id : ids)
        persons << id.toLongLong();
    std::sort(persons.begin(), persons.end());
    persons.erase(std::unique(persons.begin(), persons.end()), persons.end());

    QVector<HistoryRow> rows;
    FileRowReader file;
    if (!(file.isOpen() ? fileHistory(file, persons, &rows) : serverHistory(persons, &rows)))
        return false;
    std::sort(rows.begin(), rows.end(), [](const HistoryRow& a, const HistoryRow& b) { return a.id > b.id; });
    for (const HistoryRow& row : qAsConst(rows))
        take(row);
    return true;
}

// The former values of one person on one day, in either form.
void take(FieldMap& changes, qlonglong personne, const QString& day, const QString& field, const QString& value)
{
    changes.insert(QStringLiteral("type"), QStringLiteral("update"));
    changes.insert(QStringLiteral("id"), QString::number(personne));
    changes.insert(QStringLiteral("sDate"), day);
    changes.insert(field, value);
}

void take(PersonRows::FormerValues& changes, qlonglong, const QString& day, const QString& field, const QString& value)
{
    changes.day = day;
    changes.fields.append({field, value});
}

// Groups history rows, read newest first, into runs (in practice one
// calendar day each) and gives each person one set of former values per
// run, the most recent run first. A column changed several times in one day
// shows the value that stood before the day's first change: the rows come
// newest first, so the last row of a run for a column wins. A column that was
// empty before the day shows nothing.
template <class Changes> class HistoryRuns
{
public:
    void add(const HistoryRow& row)
    {
        if (m_anyRow && row.day != m_runDay)
            closeRun();
        m_runDay = row.day;
        m_anyRow = true;
        QVector<QPair<QString, QString>>& before = m_run[row.personne];
        const auto field = std::find_if(before.begin(), before.end(),
                                        [&row](const QPair<QString, QString>& f) { return f.first == row.field; });
        if (field != before.end())
            field->second = row.value;
        else
            before.append({row.field, row.value});
    }

    // Every person's former values, once the last row was added.
    QHash<qlonglong, QVector<Changes>> byPerson()
    {
        closeRun();
        return std::move(m_byPerson);
    }

private:
    void closeRun()
    {
        for (auto it = m_run.cbegin(); it != m_run.cend(); ++it) {
            Changes changes;
            bool any = false;
            for (const QPair<QString, QString>& field : it.value()) {
                if (field.second == emptyMarker)
                    continue;
                take(changes, it.key(), m_runDay, field.first, field.second);
                any = true;
            }
            if (any)
                m_byPerson[it.key()].append(std::move(changes));
        }
        m_run.clear();
    }

    QHash<qlonglong, QVector<Changes>> m_byPerson;
    // Person -> column -> value before the run's day.
    QHash<qlonglong, QVector<QPair<QString, QString>>> m_run;
    QString m_runDay;
    bool m_anyRow = false;
};

// The history of the persons of `ids`, grouped by person; false when the
// read failed.
template <class Changes> bool historyByPerson(const QStringList& ids, QHash<qlonglong, QVector<Changes>>* byPerson)
{
    HistoryRuns<Changes> runs;
    if (!readHistory(ids, [&runs](const HistoryRow& row) { runs.add(row); }))
        return false;
    *byPerson = runs.byPerson();
    return true;
}

// "current << former << older former" for every changed column. A column
// whose current value is empty keeps it in front (" << former"), so that the
// text before the first " << " is always the current value: an exit date
// that was removed must not read as the current one.
void foldInto(FieldMap& row, const QVector<FieldMap>& history)
{
    for (const FieldMap& changes : history) {
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            const bool column = row.contains(it.key());
            QString& value = row[it.key()];
            if (value == it.value())
                continue;
            if (!value.isEmpty() || column)
                value += QStringLiteral(" << ");
            value += it.value();
        }
    }
}

} // namespace

namespace PersonReads {

bool maps(const QString& sql, const QVariantList& values, History history, FieldMapList* rows)
{
    bool read = false;
    *rows = selectMaps(sql, values, &read);
    if (!read || history == History::None)
        return read;

    QStringList ids;
    for (const FieldMap& row : qAsConst(*rows)) {
        if (row.value(QStringLiteral("updated")) == QLatin1String("1"))
            ids << row.value(QStringLiteral("id"));
    }
    if (ids.isEmpty())
        return true;
    // A list without the history it should show would read as a register
    // without its former values: nothing rather than that.
    QHash<qlonglong, QVector<FieldMap>> byPerson;
    if (!historyByPerson(ids, &byPerson)) {
        rows->clear();
        return false;
    }

    FieldMapList result;
    result.reserve(rows->size() + byPerson.size());
    for (FieldMap row : qAsConst(*rows)) {
        const QVector<FieldMap> changes = byPerson.value(row.value(QStringLiteral("id")).toLongLong());
        if (history == History::Folded) {
            foldInto(row, changes);
            result.append(row);
        } else {
            result.append(row);
            for (const FieldMap& day : changes)
                result.append(day);
        }
    }
    *rows = std::move(result);
    return true;
}

} // namespace PersonReads

namespace {

// The entries a reader's statement gives, each value copied as the bytes it
// holds; false with statementFailure() when the read failed.
template <class Reader>
bool readerEntries(Reader& reader, const QStringList& columns, PersonRows* rows, QStringList* changed)
{
    QVarLengthArray<int, 48> at(columns.size());
    for (int column = 0; column < columns.size(); ++column)
        at[column] = reader.columnIndex(columns.at(column));
    const int idAt = reader.columnIndex(QStringLiteral("id"));
    const int updatedAt = reader.columnIndex(QStringLiteral("updated"));
    QVarLengthArray<PersonRows::Utf8, 48> row(columns.size());
    while (reader.next()) {
        for (int column = 0; column < columns.size(); ++column) {
            const auto value = at[column] < 0 ? FileRowReader::Utf8() : reader.text(at[column]);
            row[column] = {value.data, value.size};
        }
        const int id = int(reader.integer(idAt));
        rows->appendEntry(id, row.constData());
        if (updatedAt >= 0 && reader.integer(updatedAt) == 1)
            changed->append(QString::number(id));
    }
    return !reader.failed();
}

// The same through the driver.
bool queryEntries(const QString& sql, const QVariantList& values, const QStringList& columns, PersonRows* rows,
                  QStringList* changed)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    if (!execBound(query, sql, values))
        return false;
    const QSqlRecord record = query.record();
    QVector<int> at;
    for (const QString& column : columns)
        at << record.indexOf(column);
    const int idAt = record.indexOf(QStringLiteral("id"));
    const int updatedAt = record.indexOf(QStringLiteral("updated"));
    QVarLengthArray<QString, 48> row(columns.size());
    while (query.next()) {
        for (int column = 0; column < columns.size(); ++column)
            row[column] = at.at(column) < 0 ? QString() : valueText(query.value(at.at(column)));
        const int id = query.value(idAt).toInt();
        rows->appendEntry(id, row.constData());
        if (updatedAt >= 0 && query.value(updatedAt).toInt() == 1)
            changed->append(QString::number(id));
    }
    if (query.lastError().isValid()) {
        statementFailure() = query.lastError();
        return false;
    }
    return true;
}

} // namespace

namespace PersonReads {

bool rows(const QString& sql, const QVariantList& values, History history, const QStringList& columns, PersonRows* rows)
{
    *rows = PersonRows(columns);
    QStringList changed;
    FileRowReader file;
    bool read = false;
    if (file.isOpen()) {
        read = file.exec(sql, values) && readerEntries(file, columns, rows, &changed);
    } else {
        ServerRowReader server;
        read = server.exec(sql, values, columns + QStringList{QStringLiteral("id"), QStringLiteral("updated")})
            ? readerEntries(server, columns, rows, &changed)
            : queryEntries(sql, values, columns, rows, &changed);
    }
    PersonRows::History byPerson;
    if (read && (history != History::Attached || changed.isEmpty()))
        return true;
    if (read && historyByPerson(changed, &byPerson)) {
        rows->attachHistory(byPerson);
        return true;
    }
    *rows = PersonRows(columns);
    return false;
}

QString selectList(const QStringList& columns)
{
    const QString id = QStringLiteral("id");
    const QString updated = QStringLiteral("updated");
    QStringList list{QStringLiteral("personnes.id"), QStringLiteral("personnes.updated")};
    for (const QString& column : columns) {
        if (column == id || column == updated)
            continue;
        if (Schema::personneColumns().contains(column))
            list << QStringLiteral("personnes.") + column;
        else if (PersonMentions::fields().contains(column))
            list << (PersonMentions::present() ? QStringLiteral("personne_mentions.") + column
                                               : QStringLiteral("'' AS ") + column);
    }
    return list.join(QStringLiteral(", "));
}

} // namespace PersonReads
