#include "personreads.h"
#include "sqlrows.h"

#include <QSet>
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

// Every history row of the given persons, newest first, handed to `take`
// as it is read, with one statement: by id for a few persons (index on
// personne_id), by one pass over the table for many. False when the read
// failed, even half-way.
bool readHistory(const QStringList& ids, const std::function<void(const HistoryRow&)>& take)
{
    const QString columns = QStringLiteral("SELECT id, personne_id, field_name, field_value, %1 AS sdate"
                                           " FROM personnes_updates")
                                .arg(SqlDialect::dayMonthYear(QStringLiteral("date")));
    QSqlQuery query;
    query.setForwardOnly(true);
    QSet<qlonglong> wanted;
    bool ok = false;
    if (ids.size() <= idsPerStatement) {
        QVariantList bound;
        for (const QString& id : ids)
            bound << id.toLongLong();
        const QString marks = QStringLiteral("?,").repeated(ids.size()).chopped(1);
        ok = execBound(query, columns + QStringLiteral(" WHERE personne_id IN (%1) ORDER BY id DESC").arg(marks),
                       bound);
    } else {
        for (const QString& id : ids)
            wanted.insert(id.toLongLong());
        ok = execBound(query, columns + QStringLiteral(" ORDER BY id DESC"));
    }
    if (!ok)
        return false;
    while (query.next()) {
        const qlonglong personne = query.value(1).toLongLong();
        if (!wanted.isEmpty() && !wanted.contains(personne))
            continue;
        take({query.value(0).toLongLong(), personne, query.value(2).toString(), query.value(3).toString(),
              query.value(4).toString()});
    }
    if (query.lastError().isValid()) {
        statementFailure() = query.lastError();
        return false;
    }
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

bool rows(const QString& sql, const QVariantList& values, History history, const QStringList& columns, PersonRows* rows)
{
    *rows = PersonRows(columns);
    const auto failedRead = [&] {
        *rows = PersonRows(columns);
        return false;
    };
    QSqlQuery query;
    query.setForwardOnly(true);
    if (!execBound(query, sql, values))
        return failedRead();
    const QSqlRecord record = query.record();
    QVector<int> at;
    for (const QString& column : columns)
        at << record.indexOf(column);
    const int idAt = record.indexOf(QStringLiteral("id"));
    const int updatedAt = record.indexOf(QStringLiteral("updated"));

    QStringList changed;
    QVarLengthArray<QString, 48> row(columns.size());
    while (query.next()) {
        for (int column = 0; column < columns.size(); ++column)
            row[column] = at.at(column) < 0 ? QString() : valueText(query.value(at.at(column)));
        const int id = query.value(idAt).toInt();
        rows->appendEntry(id, row.constData());
        if (updatedAt >= 0 && query.value(updatedAt).toInt() == 1)
            changed << QString::number(id);
    }
    if (query.lastError().isValid()) {
        statementFailure() = query.lastError();
        return failedRead();
    }
    query.finish();
    if (history != History::Attached || changed.isEmpty())
        return true;
    PersonRows::History byPerson;
    if (!historyByPerson(changed, &byPerson))
        return failedRead();
    rows->attachHistory(byPerson);
    return true;
}

} // namespace PersonReads
