#include "tabbarblankarea.h"

#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>

TabBarBlankArea::TabBarBlankArea(QTabWidget* tabs)
    : QObject(tabs)
    , m_tabs(tabs)
{
    tabs->installEventFilter(this);
}

bool TabBarBlankArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tabs && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QRect bar = m_tabs->tabBar()->geometry();
        const bool inRow = press->pos().y() >= bar.top() && press->pos().y() <= bar.bottom();
        if (press->button() == Qt::LeftButton && inRow && !bar.contains(press->pos()))
            emit pressed();
    }
    return QObject::eventFilter(watched, event);
}
