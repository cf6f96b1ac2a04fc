#include "afterfirstpaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class PaintWatcher : public QObject
{
public:
    PaintWatcher(QWidget* widget, std::function<void()> work)
        : QObject(widget)
        , m_work(std::move(work))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            watched->removeEventFilter(this);
            // After the paint event, and after what the event loop holds
            // already (the backing store is flushed to the screen then).
            QTimer::singleShot(0, parent(), m_work);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_work;
    bool m_done = false;
};

} // namespace

namespace AfterFirstPaint {

void run(QWidget* widget, std::function<void()> work)
{
    new PaintWatcher(widget, std::move(work));
}

} // namespace AfterFirstPaint
