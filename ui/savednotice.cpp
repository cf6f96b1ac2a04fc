#include "savednotice.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

namespace {

const char* const timerName = "savedNoticeTimer";
const char* const shownProperty = "savedNotice";

QMainWindow* mainWindowOf(QWidget* origin)
{
    for (QWidget* widget = origin; widget; widget = widget->parentWidget()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            return window;
    }
    // A dialog opened without a parent still reports to the program's window.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget))
            return window;
    }
    return nullptr;
}

// The notice is cleared only while it is the message shown: a message put
// up since (a backup problem) stays.
void clearNotice(QStatusBar* bar)
{
    const QString shown = bar->property(shownProperty).toString();
    if (!shown.isEmpty() && bar->currentMessage() == shown)
        bar->clearMessage();
    bar->setProperty(shownProperty, QVariant());
}

// One timer per status bar, started again by each notice.
QTimer* noticeTimer(QStatusBar* bar)
{
    if (auto* timer = bar->findChild<QTimer*>(QLatin1String(timerName), Qt::FindDirectChildrenOnly))
        return timer;
    auto* timer = new QTimer(bar);
    timer->setObjectName(QLatin1String(timerName));
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, bar, [bar] { clearNotice(bar); });
    return timer;
}

} // namespace

namespace SavedNotice {

QString text(const QString& path)
{
    return QStringLiteral("Fichier enregistré : %1").arg(QDir::toNativeSeparators(path));
}

void show(QWidget* origin, const QString& path)
{
    QMainWindow* window = mainWindowOf(origin);
    if (!window)
        return;
    QStatusBar* bar = window->statusBar();
    const QString shown = text(path);
    bar->showMessage(shown);
    bar->setProperty(shownProperty, shown);
    noticeTimer(bar)->start(shownForMs);
}

void clear(QWidget* window)
{
    auto* mainWindow = qobject_cast<QMainWindow*>(window);
    if (!mainWindow)
        return;
    QStatusBar* bar = mainWindow->statusBar();
    if (auto* timer = bar->findChild<QTimer*>(QLatin1String(timerName), Qt::FindDirectChildrenOnly))
        timer->stop();
    clearNotice(bar);
}

} // namespace SavedNotice
