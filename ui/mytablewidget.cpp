#include "mytablewidget.h"

#include <QKeyEvent>

MyTableWidget::MyTableWidget(QWidget* parent)
    : QTableWidget(parent)
{
}

void MyTableWidget::keyPressEvent(QKeyEvent* event)
{
    QTableWidget::keyPressEvent(event);
    if (event->key() != Qt::Key_Space)
        return;
    // The status cell itself is left alone: only a press elsewhere in the row
    // toggles it. Rows whose first column is a cell widget have no item there.
    if (currentColumn() > 0) {
        if (QTableWidgetItem* status = item(currentRow(), 0))
            status->setCheckState(status->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    emit toggleSelection();
}
