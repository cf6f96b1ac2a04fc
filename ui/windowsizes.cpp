#include "windowsizes.h"

#include "settings.h"

#include <QEvent>
#include <QWidget>

namespace {

QString key(const QString& name)
{
    return QStringLiteral("windowSizes/") + name;
}

// Stores the window's size when it goes out of sight.
class SizeKeeper : public QObject
{
public:
    SizeKeeper(QWidget* window, const QString& name)
        : QObject(window)
        , m_window(window)
        , m_name(name)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Closing a window hides it too.
        if (watched == m_window && event->type() == QEvent::Hide) {
            // A maximized window keeps the size it goes back to.
            const QSize size = m_window->isMaximized() ? m_window->normalGeometry().size() : m_window->size();
            if (size.isValid())
                Settings::setValue(key(m_name), size);
        }
        return false;
    }

private:
    QWidget* m_window;
    QString m_name;
};

} // namespace

namespace WindowSizes {

void remember(QWidget* window, const QString& name)
{
    const QSize stored = Settings::value(key(name)).toSize();
    if (stored.isValid())
        window->resize(stored.expandedTo(window->minimumSize()).boundedTo(window->maximumSize()));
    new SizeKeeper(window, name);
}

} // namespace WindowSizes
