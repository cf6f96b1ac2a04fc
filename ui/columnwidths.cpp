#include "columnwidths.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace ColumnWidths {

void fitContentsAndHeads(QTableView* table)
{
    table->resizeColumnsToContents();
    QHeaderView* header = table->horizontalHeader();
    if (!header->model())
        return;
    // A head is drawn between the section's margins, beside the sort arrow.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int arrow = header->isSortIndicatorShown()
        ? header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin
        : 0;
    for (int column = 0; column < header->count(); ++column) {
        const QString text = header->model()->headerData(column, Qt::Horizontal).toString();
        const int needed = header->fontMetrics().horizontalAdvance(text) + 2 * margin + arrow;
        if (!text.isEmpty() && header->sectionSize(column) < needed)
            header->resizeSection(column, needed);
    }
}

} // namespace ColumnWidths
