#include "personlistfill.h"

#include <QColor>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>

namespace PersonListFill {

namespace {

enum class Kind { Text, Date, YesNo, FirstLetter, Partner };

struct Column
{
    const char* field;
    Kind kind;
};

// Columns 1 to 28.
const Column columns[columnCount] = {
    {nullptr, Kind::Text}, // status, made apart
    {"nom", Kind::Text},
    {"nom_naissance", Kind::Text},
    {"prenom", Kind::Text},
    {"sexe", Kind::FirstLetter},
    {"date_naissance", Kind::Date},
    {"poste", Kind::Text},
    {"service", Kind::Text},
    {"type_contrat", Kind::Text},
    {"temps_partiel", Kind::YesNo},
    {"cadre", Kind::YesNo},
    {"numero_ss", Kind::Text},
    {"date_entree", Kind::Date},
    {"date_sortie", Kind::Date},
    {"autorisation_debut", Kind::Date},
    {"autorisation_fin", Kind::Date},
    {"nationalite", Kind::Text},
    {"etr_type_doc", Kind::Text},
    {"etr_num_doc", Kind::Text},
    {"etr_date_debut", Kind::Date},
    {"etr_date_fin", Kind::Date},
    {nullptr, Kind::Partner},
    {"stage_date_conv", Kind::Date},
    {"stage_num_conv", Kind::Text},
    {"stage_remuneration", Kind::YesNo},
    {"stage_mission", Kind::Text},
    {"stage_nom_tuteur", Kind::Text},
    {"stage_fonction_tuteur", Kind::Text},
    {"lieu", Kind::Text},
};

QString shownDate(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return QString();
    return parts.at(2) + QLatin1Char('/') + parts.at(1) + QLatin1Char('/') + parts.at(0);
}

// The employer group, agency or school: the last one filled in wins.
QString partner(const FieldMap& row)
{
    QString text;
    for (const char* field : {"ge_societe_text", "interim_societe_text", "stage_ecole_text"}) {
        const QString value = row.value(QLatin1String(field));
        if (!value.isEmpty())
            text = value;
    }
    return text;
}

// Runs `fill` on an empty table of `rowCount` rows with painting and the
// model's per-item signals held back, then tells the view once.
template <class Fill> void refill(QTableWidget* table, int rowCount, Fill fill)
{
    table->setUpdatesEnabled(false);
    const QSignalBlocker tableSignals(table);
    table->setRowCount(0);
    table->setRowCount(rowCount);
    QAbstractItemModel* model = table->model();
    {
        const QSignalBlocker modelSignals(model);
        fill();
    }
    if (rowCount > 0)
        emit model->dataChanged(model->index(0, 0), model->index(rowCount - 1, table->columnCount() - 1));
}

// Columns 1 to 28 of one row; only cells with a text get an item.
void fillValues(QTableWidget* table, int row, const FieldMap& values, const QFont* struck)
{
    for (int column = 1; column < columnCount; ++column) {
        const QString text = cellText(values, column);
        if (text.isEmpty())
            continue;
        auto* item = new QTableWidgetItem(text);
        if (columns[column].kind == Kind::FirstLetter)
            item->setTextAlignment(Qt::AlignCenter);
        if (struck)
            item->setFont(*struck);
        table->setItem(row, column, item);
    }
}

} // namespace

QString cellText(const FieldMap& row, int column)
{
    if (column <= 0 || column >= columnCount)
        return QString();
    const Column& c = columns[column];
    if (c.kind == Kind::Partner)
        return partner(row);
    const QString value = row.value(QLatin1String(c.field));
    switch (c.kind) {
    case Kind::Date:
        return shownDate(value);
    case Kind::YesNo:
        return value == QLatin1String("1") ? QStringLiteral("Oui")
            : value == QLatin1String("0")  ? QStringLiteral("Non")
                                           : QString();
    case Kind::FirstLetter:
        return value.left(1);
    default:
        return value;
    }
}

bool isHistoryRow(const FieldMap& row)
{
    return row.value(QStringLiteral("type")) == QLatin1String("update");
}

Counts fillRegistered(QTableWidget* table, const FieldMapList& rows)
{
    static const QColor presentColor(178, 255, 198, 100);
    static const QColor sortieColor(255, 178, 178, 100);
    static const QColor historyColor(160, 160, 160, 80);
    QFont struck = table->font();
    struck.setStrikeOut(true);

    Counts counts;
    refill(table, rows.size(), [&] {
        for (int row = 0; row < rows.size(); ++row) {
            const FieldMap& values = rows.at(row);
            const bool history = isHistoryRow(values);
            auto* status = new QTableWidgetItem;
            status->setTextAlignment(Qt::AlignCenter);
            status->setData(idRole, values.value(QStringLiteral("id")).toInt());
            status->setData(rowTypeRole, history ? QStringLiteral("child") : QStringLiteral("parent"));
            if (history) {
                status->setText(values.value(QStringLiteral("sDate")));
                status->setBackground(historyColor);
            } else {
                const bool present = values.value(QStringLiteral("date_sortie")).isEmpty();
                status->setText(present ? QStringLiteral("PRESENT") : QStringLiteral("SORTIE"));
                status->setBackground(present ? presentColor : sortieColor);
                ++counts.total;
                if (present)
                    ++counts.present;
            }
            table->setItem(row, 0, status);
            fillValues(table, row, values, history ? &struck : nullptr);
        }
    });
    sizeColumnsFromSample(table);
    table->setUpdatesEnabled(true);
    return counts;
}

void fillPending(QTableWidget* table, const FieldMapList& rows,
                 const std::function<QWidget*(const FieldMap&)>& rowButtons)
{
    refill(table, rows.size(), [&] {
        for (int row = 0; row < rows.size(); ++row)
            fillValues(table, row, rows.at(row), nullptr);
    });
    for (int row = 0; row < rows.size(); ++row)
        table->setCellWidget(row, 0, rowButtons(rows.at(row)));
    sizeColumnsFromSample(table);
    table->setColumnWidth(0, 250);
    table->setUpdatesEnabled(true);
}

void sizeColumnsFromSample(QTableWidget* table, int sampleRows)
{
    const int rowCount = table->rowCount();
    const int step = qMax(1, rowCount / qMax(1, sampleRows));
    QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < table->columnCount(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        int width = header->sectionSizeHint(column);
        for (int row = 0; row < rowCount; row += step) {
            const QModelIndex index = table->model()->index(row, column);
            if (table->item(row, column) || table->cellWidget(row, column))
                width = qMax(width, table->sizeHintForIndex(index).width());
        }
        table->setColumnWidth(column, width + (table->showGrid() ? 1 : 0));
    }
}

} // namespace PersonListFill
