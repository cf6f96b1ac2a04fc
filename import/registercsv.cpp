#include "registercsv.h"

#include <functional>

namespace RegisterCsv {

namespace {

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
    const QString shown = myDatabase::toShownDate(stored);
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
    for (const char* field : {"stage_ecole_text", "interim_societe_text", "ge_societe_text"}) {
        const QString value = row.value(QLatin1String(field));
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

struct Column
{
    const char* header;
    std::function<QString(const FieldMap&)> value;
};

std::function<QString(const FieldMap&)> text(const char* field)
{
    return [field](const FieldMap& r) { return r.value(QLatin1String(field)); };
}

std::function<QString(const FieldMap&)> day(const char* field)
{
    return [field](const FieldMap& r) { return date(r.value(QLatin1String(field))); };
}

const QList<Column>& personColumns()
{
    static const QList<Column> columns{
        {"Nom", text("nom")},
        {"Prénoms", text("prenom")},
        {"Sexe", [](const FieldMap& r) { return r.value(QStringLiteral("sexe")).left(1); }},
        {"Date de naissance", day("date_naissance")},
        {"Emploi", text("poste")},
        {"Qualification", text("type_contrat")},
    };
    return columns;
}

QList<Column> employeeColumns()
{
    QList<Column> columns = personColumns();
    columns << Column{"Temps partiel",
                      [](const FieldMap& r) { return yesNo(r.value(QStringLiteral("temps_partiel"))); }}
            << Column{"Date d'entrée", day("date_entree")} << Column{"Date de sortie", day("date_sortie")}
            << Column{"N° de S.S.", text("numero_ss")} << Column{"Nationalité", text("nationalite")}
            << Column{"Date d'embauche (autorisation)", day("autorisation_debut")}
            << Column{"Date de licenciement (autorisation)", day("autorisation_fin")}
            << Column{"Étranger : type de doc.", text("etr_type_doc")} << Column{"Étranger : N°", text("etr_num_doc")}
            << Column{"Étranger : fin de validité", day("etr_date_fin")}
            << Column{"Noms et adresses des entrepreneurs de travail temporaire ou groupements d'employeurs", partner}
            << Column{"Tuteur", text("stage_nom_tuteur")};
    return columns;
}

QList<Column> internColumns()
{
    QList<Column> columns = personColumns();
    columns << Column{"Date d'entrée", day("date_entree")} << Column{"Date de sortie", day("date_sortie")}
            << Column{"N° de S.S.", text("numero_ss")} << Column{"Nationalité", text("nationalite")}
            << Column{"Convention : date", day("stage_date_conv")} << Column{"Convention : N°", text("stage_num_conv")}
            << Column{"Stage : payé",
                      [](const FieldMap& r) { return yesNo(r.value(QStringLiteral("stage_remuneration"))); }}
            << Column{"Stage : mission", text("stage_mission")} << Column{"Stage : lieu", text("lieu")}
            << Column{"Stage : tuteur", text("stage_nom_tuteur")}
            << Column{"Noms et adresses de l'établissement", text("stage_ecole_text")};
    return columns;
}

} // namespace

QList<QStringList> table(Kind kind, const FieldMapList& rows)
{
    const QList<Column> columns = kind == Kind::Employees ? employeeColumns() : internColumns();
    QStringList header{u8("Ligne"), u8("Modifiée le"), u8("N°")};
    for (const Column& column : columns)
        header << u8(column.header);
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
