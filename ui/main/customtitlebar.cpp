#include "customtitlebar.h"

#include <QMouseEvent>

CustomTitleBar::CustomTitleBar(QWidget* dragTarget)
    : QWidget(nullptr)
    , dragTarget(dragTarget)
    , dragOffset(0, 0)
{
}

void CustomTitleBar::mousePressEvent(QMouseEvent* event)
{
    QWidget* window = dragTarget ? dragTarget->parentWidget() : nullptr;
    if (window && event->button() == Qt::LeftButton) {
        dragOffset = event->globalPos() - window->geometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CustomTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* window = dragTarget ? dragTarget->parentWidget() : nullptr;
    if (window && (event->buttons() & Qt::LeftButton)) {
        window->move(event->globalPos() - dragOffset);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}
