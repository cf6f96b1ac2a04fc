#include "registercsv.h"

#include "vocabulary.h"

#include <functional>

namespace RegisterCsv {

namespace {

using namespace Vocabulary::Field;

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

bool isHistory(const FieldMap& row)
{
    return row.value(QStringLiteral("type")) == QLatin1String("update");
}

// "yyyy-MM-dd" as "dd/MM/yyyy"; another text as stored, as the register prints it.
QString date(const QString& stored)
{
    const QString shown = PersonEntries::toShownDate(stored);
    return shown.isEmpty() ? stored : shown;
}

QString yesNo(const QString& flag)
{
    if (flag == QLatin1String("1"))
        return u8("Oui");
    if (flag == QLatin1String("0"))
        return u8("Non");
    return QString();
}

// The school, else the agency, else the employer group.
QString partner(const FieldMap& row)
{
    for (const char* field : {stageEcoleText, interimSocieteText, geSocieteText}) {
        const QString value = row.value(QLatin1String(field));
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

struct Column
{
    QString header;
    std::function<QString(const FieldMap&)> value;
    bool date = false;
};

QString heading(const char* field)
{
    return Vocabulary::label(field, Vocabulary::Place::RegisterCsv);
}

Column text(const char* field)
{
    return {heading(field), [field](const FieldMap& r) { return r.value(QLatin1String(field)); }};
}

Column day(const char* field)
{
    return {heading(field), [field](const FieldMap& r) { return date(r.value(QLatin1String(field))); }, true};
}

Column flag(const char* field)
{
    return {heading(field), [field](const FieldMap& r) { return yesNo(r.value(QLatin1String(field))); }};
}

const QList<Column>& personColumns()
{
    static const QList<Column> columns{
        text(nom),
        text(prenom),
        {heading(sexe), [](const FieldMap& r) { return r.value(QLatin1String(sexe)).left(1); }},
        day(dateNaissance),
        text(poste),
        text(typeContrat),
    };
    return columns;
}

QList<Column> employeeColumns()
{
    QList<Column> columns = personColumns();
    columns << text(qualification) << flag(tempsPartiel) << day(dateEntree) << day(dateSortie) << text(numeroSs)
            << text(nationalite) << day(autorisationDebut) << day(autorisationFin) << text(etrTypeDoc)
            << text(etrNumDoc) << day(etrDateFin)
            << Column{heading(Vocabulary::partner), partner}
            // The tutor, under the printed register's heading: no internship here.
            << Column{Vocabulary::label(stageNomTuteur, Vocabulary::Place::Register), text(stageNomTuteur).value};
    return columns;
}

QList<Column> internColumns()
{
    QList<Column> columns = personColumns();
    columns << day(dateEntree) << day(dateSortie) << day(stageDateDebut) << day(dateFinPrevue) << text(numeroSs)
            << text(nationalite) << day(stageDateConv) << text(stageNumConv) << flag(stageRemuneration)
            << text(stageMission) << text(lieu) << text(stageNomTuteur) << text(stageEcoleText);
    return columns;
}

// Before the register's columns: the kind of row, the day of a change, the
// entry's number.
const int leadingColumns = 3;
const int changeDayColumn = 1;

QList<Column> columnsOf(Kind kind)
{
    return kind == Kind::Employees ? employeeColumns() : internColumns();
}

} // namespace

QSet<int> dateColumns(Kind kind)
{
    QSet<int> dates{changeDayColumn};
    const QList<Column> columns = columnsOf(kind);
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).date)
            dates.insert(leadingColumns + i);
    }
    return dates;
}

QList<QStringList> table(Kind kind, const FieldMapList& rows)
{
    const QList<Column> columns = columnsOf(kind);
    QStringList header{u8("Ligne"), u8("Modifiée le"), u8("N°")};
    for (const Column& column : columns)
        header << column.header;
    QList<QStringList> table{header};
    QString number;
    for (const FieldMap& row : rows) {
        QStringList cells;
        if (isHistory(row)) {
            cells << u8("Valeurs antérieures")
                  << QString(row.value(QStringLiteral("sDate"))).replace(QLatin1Char('-'), QLatin1Char('/')) << number;
        } else {
            number = row.value(QStringLiteral("num_ordre"));
            cells << u8("Fiche") << QString() << number;
        }
        for (const Column& column : columns)
            cells << column.value(row);
        table << cells;
    }
    return table;
}

} // namespace RegisterCsv
