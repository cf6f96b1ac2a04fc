#include "windowsizes.h"

#include "settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QString key(const QString& name)
{
    return QStringLiteral("windowSizes/") + name;
}

QString placeKey(const QString& name)
{
    return QStringLiteral("windowPlaces/") + name;
}

// Stores the window's size, and its place when asked, when it goes out of
// sight.
class SizeKeeper : public QObject
{
public:
    SizeKeeper(QWidget* window, const QString& name, bool keepsPlace)
        : QObject(window)
        , m_window(window)
        , m_name(name)
        , m_keepsPlace(keepsPlace)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Closing a window hides it too.
        if (watched == m_window && event->type() == QEvent::Hide) {
            // A maximized window keeps the size and place it goes back to.
            const QRect normal = m_window->isMaximized() ? m_window->normalGeometry() : m_window->geometry();
            if (normal.size().isValid())
                Settings::setValue(key(m_name), normal.size());
            // move() places the frame: its corner is kept, not the inside's.
            const QPoint frame = m_window->pos() - m_window->geometry().topLeft();
            if (m_keepsPlace && normal.isValid())
                Settings::setValue(placeKey(m_name), normal.topLeft() + frame);
        }
        return false;
    }

private:
    QWidget* m_window;
    QString m_name;
    bool m_keepsPlace;
};

QSize bounded(const QWidget* window, const QSize& size)
{
    return size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
}

// Whether most of `rect` lies on one of the screens.
bool onAScreen(const QRect& rect)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(rect);
        if (common.width() * 2 >= rect.width() && common.height() * 2 >= rect.height())
            return true;
    }
    return false;
}

} // namespace

namespace WindowSizes {

void remember(QWidget* window, const QString& name)
{
    const QSize stored = Settings::value(key(name)).toSize();
    if (stored.isValid())
        window->resize(bounded(window, stored));
    new SizeKeeper(window, name, false);
}

QRect firstPlace(const QRect& available, const QSize& designed, double share)
{
    const QSize size
        = QSize(qRound(available.width() * share), qRound(available.height() * share)).expandedTo(designed);
    const QPoint centred = available.topLeft()
        + QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2);
    return QRect(QPoint(qMax(centred.x(), available.left()), qMax(centred.y(), available.top())), size);
}

void rememberPlaced(QWidget* window, const QString& name, double share)
{
    const QSize stored = Settings::value(key(name)).toSize();
    const QVariant storedPlace = Settings::value(placeKey(name));
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (stored.isValid()) {
        window->resize(bounded(window, stored));
        const QRect place(storedPlace.toPoint(), window->size());
        if (storedPlace.isValid() && onAScreen(place))
            window->move(place.topLeft());
        else if (available.isValid())
            window->move(firstPlace(available, window->size(), 0).topLeft());
    } else if (available.isValid()) {
        const QRect place = firstPlace(available, window->size(), share);
        window->resize(bounded(window, place.size()));
        window->move(place.topLeft());
    }
    new SizeKeeper(window, name, true);
}

} // namespace WindowSizes
