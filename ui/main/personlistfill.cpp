/*
 * Fills the registered and pending person tables of the main page with QTableWidgetItems, one
 * column per entry of a fixed table that pairs a stored field with a kind of conversion. cellText
 * turns a field map into a cell's text through that table, fillValues makes items from it, and
 * both fill functions run their loop inside refill, which blocks signals and painting and then
 * sends one dataChanged for the whole range. Each fill leaves painting off until
 * sizeColumnsFromSample has set the widths, and only then turns updates back on.
 */
#include "personlistfill.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVector>

namespace PersonListFill {

namespace {

// How a column's stored value becomes its shown text; cellText handles each case.
enum class Kind { Text, Date, YesNo, FirstLetter, Partner };

// One entry per table column: the map key to read (null when the text is made another way) and the
// conversion to apply.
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

// The field names of the columns, made once: a lookup by a QLatin1String
// would build a QString for every cell.
const QVector<QString>& fieldKeys()
{
    // Built once, on the first call; the columns with no field (0 and the partner column, 21) keep
    // an empty key and are never looked up by it.
    static const QVector<QString> keys = [] {
        QVector<QString> list(columnCount);
        for (int column = 0; column < columnCount; ++column) {
            if (columns[column].field)
                list[column] = QString::fromLatin1(columns[column].field);
        }
        return list;
    }();
    return keys;
}

// "yyyy-MM-dd" (any text with exactly two dashes) as "dd/MM/yyyy".
QString shownDate(const QString& stored)
{
    const QChar dash(QLatin1Char('-'));
    const int first = stored.indexOf(dash);
    const int second = first < 0 ? -1 : stored.indexOf(dash, first + 1);
    // No dash, a single dash or a third dash all give an empty string, so an unset or malformed
    // value shows as a blank cell.
    if (second < 0 || stored.indexOf(dash, second + 1) >= 0)
        return QString();
    QString shown;
    shown.reserve(stored.size());
    // Worked example: "ab-cd-ef" has first = 2 and second = 5, so the pieces are mid(6) "ef",
    // mid(3, 2) "cd" and left(2) "ab", giving "ef/cd/ab".
    shown.append(stored.midRef(second + 1))
        .append(QLatin1Char('/'))
        .append(stored.midRef(first + 1, second - first - 1))
        .append(QLatin1Char('/'))
        .append(stored.leftRef(first));
    return shown;
}

// The employer group, agency or school: the last one filled in wins.
QString partner(const FieldMap& row)
{
    // Read in the order group, agency, school; a later non-empty value overwrites an earlier one,
    // so a row with both an agency and a school shows the school.
    static const QString fields[] = {QStringLiteral("ge_societe_text"), QStringLiteral("interim_societe_text"),
                                     QStringLiteral("stage_ecole_text")};
    QString text;
    for (const QString& field : fields) {
        const QString value = row.value(field);
        if (!value.isEmpty())
            text = value;
    }
    return text;
}

// Runs `fill` on an empty table of `rowCount` rows with painting and the
// model's per-item signals held back, then tells the view once.
template <class Fill> void refill(QTableWidget* table, int rowCount, Fill fill)
{
    // Painting is switched off here and left off: the caller turns it back on only after sizing
    // the columns.
    table->setUpdatesEnabled(false);
    const QSignalBlocker tableSignals(table);
    // Going to zero rows first deletes every old item, so the new rows start empty instead of
    // keeping cells from the previous fill.
    table->setRowCount(0);
    table->setRowCount(rowCount);
    QAbstractItemModel* model = table->model();
    {
        // The model's signals are blocked only around the fill, so views do not hear of each
        // setItem; the blocker ends before the single dataChanged below, which must get through.
        const QSignalBlocker modelSignals(model);
        fill();
    }
    // With no rows there is no valid index range, so nothing is emitted.
    if (rowCount > 0)
        emit model->dataChanged(model->index(0, 0), model->index(rowCount - 1, table->columnCount() - 1));
}

// Columns 1 to 28 of one row; only cells with a text get an item.
void fillValues(QTableWidget* table, int row, const FieldMap& values, const QFont* struck)
{
    // Column 0 is left to the caller, which puts the status item or the row's widget there.
    for (int column = 1; column < columnCount; ++column) {
        const QString text = cellText(values, column);
        // An empty text gets no item, so the cell stays null and sizeColumnsFromSample skips it
        // when measuring.
        if (text.isEmpty())
            continue;
        auto* item = new QTableWidgetItem(text);
        if (columns[column].kind == Kind::FirstLetter)
            item->setTextAlignment(Qt::AlignCenter);
        // History rows get the caller's struck-out copy of the table font; other rows keep the
        // default font.
        if (struck)
            item->setFont(*struck);
        table->setItem(row, column, item);
    }
}

} // namespace

QString cellText(const FieldMap& row, int column)
{
    // Column 0 and any index outside 1 to 28 give an empty string.
    if (column <= 0 || column >= columnCount)
        return QString();
    const Column& c = columns[column];
    // Handled before the key lookup because the partner column has no key of its own.
    if (c.kind == Kind::Partner)
        return partner(row);
    const QString value = row.value(fieldKeys().at(column));
    switch (c.kind) {
    case Kind::Date:
        return shownDate(value);
    // Only exactly "1" and "0" map to Oui and Non; any other stored value shows as blank.
    case Kind::YesNo:
        return value == QLatin1String("1") ? QStringLiteral("Oui")
            : value == QLatin1String("0")  ? QStringLiteral("Non")
                                           : QString();
    case Kind::FirstLetter:
        // The sexe column shows just its first character; fillValues centres it.
        return value.left(1);
    default:
        return value;
    }
}

bool isHistoryRow(const FieldMap& row)
{
    static const QString type = QStringLiteral("type");
    const auto found = row.constFind(type);
    // A row is a history row only when its "type" key exists and equals "update"; a row without
    // the key counts as a person.
    return found != row.cend() && found.value() == QLatin1String("update");
}

Counts fillRegistered(QTableWidget* table, const FieldMapList& rows)
{
    static const QBrush presentColor(QColor(178, 255, 198, 100));
    static const QBrush sortieColor(QColor(255, 178, 178, 100));
    static const QBrush historyColor(QColor(160, 160, 160, 80));
    static const QString idKey = QStringLiteral("id");
    static const QString dateKey = QStringLiteral("sDate");
    static const QString sortieKey = QStringLiteral("date_sortie");
    static const QString parent = QStringLiteral("parent");
    static const QString child = QStringLiteral("child");
    static const QString presentText = QStringLiteral("PRESENT");
    static const QString sortieText = QStringLiteral("SORTIE");
    // Made from the table's current font, so history rows keep its family and size and differ only
    // by the strike-out.
    QFont struck = table->font();
    struck.setStrikeOut(true);

    Counts counts;
    refill(table, rows.size(), [&] {
        for (int row = 0; row < rows.size(); ++row) {
            const FieldMap& values = rows.at(row);
            const bool history = isHistoryRow(values);
            auto* status = new QTableWidgetItem;
            status->setTextAlignment(Qt::AlignCenter);
            // Both person and history rows carry the person's id, so a history row can be traced
            // back to its person; rowTypeRole tells the two apart.
            status->setData(idRole, values.value(idKey).toInt());
            status->setData(rowTypeRole, history ? child : parent);
            if (history) {
                // A history row shows its sDate text as stored, with no reformatting, and is left
                // out of the counts.
                status->setText(values.value(dateKey));
                status->setBackground(historyColor);
            } else {
                // Presence depends only on whether date_sortie is empty, not on its value: any
                // exit date shows SORTIE.
                const bool present = values.value(sortieKey).isEmpty();
                status->setText(present ? presentText : sortieText);
                status->setBackground(present ? presentColor : sortieColor);
                // Example: two persons, one with an exit date, plus three history rows give total
                // 2 and present 1.
                ++counts.total;
                if (present)
                    ++counts.present;
            }
            table->setItem(row, 0, status);
            fillValues(table, row, values, history ? &struck : nullptr);
        }
    });
    // Sizing runs after refill so it measures the new items, and before updates come back on so
    // the table repaints once with its final widths.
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
    // Set after sizing, this fixed width overrides the sampled width of column 0.
    table->setColumnWidth(0, 250);
    table->setUpdatesEnabled(true);
}

void sizeColumnsFromSample(QTableWidget* table, int sampleRows)
{
    // The first rows, which the user sees at once, and rows spread over the rest.
    const int rowCount = table->rowCount();
    // The first 30 rows, or every row when there are fewer.
    const int firstRows = qMin(rowCount, 30);
    // Example: 10,000 rows and the default 150 give step 66, so rows 30, 96, 162 and so on add
    // about 150 more; with fewer rows than sampleRows the step is 1 and every row is measured; the
    // inner qMax keeps a zero sampleRows from dividing by zero.
    const int step = qMax(1, rowCount / qMax(1, sampleRows));
    QVector<int> sample;
    for (int row = 0; row < firstRows; ++row)
        sample << row;
    for (int row = firstRows; row < rowCount; row += step)
        sample << row;

    QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < table->columnCount(); ++column) {
        // Hidden columns keep their width.
        if (header->isSectionHidden(column))
            continue;
        // The header's hint is the starting width, so a column is never narrower than its heading.
        int width = header->sectionSizeHint(column);
        for (const int row : qAsConst(sample)) {
            // Only cells holding an item or a widget are measured; empty cells cannot widen the
            // column.
            if (table->item(row, column) || table->cellWidget(row, column))
                width = qMax(width, table->sizeHintForIndex(table->model()->index(row, column)).width());
        }
        // One extra pixel is added only when the grid lines are drawn.
        table->setColumnWidth(column, width + (table->showGrid() ? 1 : 0));
    }
}

} // namespace PersonListFill
