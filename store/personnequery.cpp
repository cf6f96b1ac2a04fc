#include "mydatabase.h"
#include "sqlrows.h"

#include <QSet>
#include <QVector>

namespace {

const QString emptyMarker = QStringLiteral("[[empty]]");
// Well under the number of parameters one statement may carry.
constexpr int idsPerStatement = 900;

struct HistoryRow
{
    qlonglong id;
    QString personneId;
    QString field;
    QString value;
    QString day;
};

// Every history row of the given persons, newest first, read with one
// statement: by id for a few persons (index on personne_id), by one pass over
// the table for many. False when the read failed, even half-way.
bool readHistory(const QStringList& ids, QVector<HistoryRow>& rows)
{
    const QString columns = QStringLiteral("SELECT id, personne_id, field_name, field_value,"
                                           " strftime('%d-%m-%Y', date) AS sdate FROM personnes_updates");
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
        rows.append({query.value(0).toLongLong(), valueText(query.value(1)), query.value(2).toString(),
                     query.value(3).toString(), query.value(4).toString()});
    }
    if (query.lastError().isValid()) {
        statementFailure() = query.lastError();
        rows.clear();
        return false;
    }
    return true;
}

// Groups history rows into runs (in practice one calendar day each) and
// gives each person its former values, most recent run first. A column
// changed several times in one day shows the value that stood before the
// day's first change: the rows come newest first, so the last row of a run
// for a column wins. A column that was empty before the day shows nothing.
QHash<QString, FieldMapList> historyByPerson(const QVector<HistoryRow>& rows)
{
    QHash<QString, FieldMapList> byPerson;
    QHash<QString, FieldMap> run; // person -> column -> value before the day
    QString runDay;
    auto closeRun = [&] {
        for (auto person = run.cbegin(); person != run.cend(); ++person) {
            FieldMap changes;
            for (auto column = person.value().cbegin(); column != person.value().cend(); ++column) {
                if (column.value() != emptyMarker)
                    changes.insert(column.key(), column.value());
            }
            if (changes.isEmpty())
                continue;
            changes.insert(QStringLiteral("type"), QStringLiteral("update"));
            changes.insert(QStringLiteral("id"), person.key());
            changes.insert(QStringLiteral("sDate"), runDay);
            byPerson[person.key()].append(changes);
        }
        run.clear();
    };
    for (const HistoryRow& row : rows) {
        if (!run.isEmpty() && row.day != runDay)
            closeRun();
        runDay = row.day;
        run[row.personneId].insert(row.field, row.value);
    }
    closeRun();
    return byPerson;
}

// "current << former << older former" for every changed column. A column
// whose current value is empty keeps it in front (" << former"), so that the
// text before the first " << " is always the current value: an exit date
// that was removed must not read as the current one.
void foldInto(FieldMap& row, const FieldMapList& history)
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

FieldMapList myDatabase::getPersonnesFromSql(const QString& sql, History history, const QVariantList& values, bool* ok)
{
    bool read = false;
    const FieldMapList rows = readMaps(sql, values, &read);
    if (ok)
        *ok = read;
    if (!read || history == History::None)
        return rows;

    QStringList ids;
    for (const FieldMap& row : rows) {
        if (row.value(QStringLiteral("updated")) == QLatin1String("1"))
            ids << row.value(QStringLiteral("id"));
    }
    if (ids.isEmpty())
        return rows;
    // A list without the history it should show would read as a register
    // without its former values: nothing rather than that.
    QVector<HistoryRow> historyRows;
    if (!readHistory(ids, historyRows)) {
        if (ok)
            *ok = false;
        return failed(), FieldMapList();
    }
    const QHash<QString, FieldMapList> byPerson = historyByPerson(historyRows);

    FieldMapList result;
    result.reserve(rows.size() + historyRows.size());
    for (FieldMap row : rows) {
        const FieldMapList changes = byPerson.value(row.value(QStringLiteral("id")));
        if (history == History::Folded) {
            foldInto(row, changes);
            result.append(row);
        } else {
            result.append(row);
            result.append(changes);
        }
    }
    return result;
}
