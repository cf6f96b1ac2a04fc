#pragma once

#include <QObject>

class QTabWidget;

// Reports a press on the empty part of a tab widget's tab row, right of the
// last tab: that strip belongs to the tab widget, not to its tab bar, so the
// bar's own click signal never sees it.
class TabBarBlankArea : public QObject
{
    Q_OBJECT

public:
    explicit TabBarBlankArea(QTabWidget* tabs);

signals:
    void pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTabWidget* m_tabs;
};
