#include "widgets/common/next_frame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Waits for the frame on the top-level widget and its platform window:
// whichever receives the update request first paints the frame.
class NextFrameWatch : public QObject {
public:
    NextFrameWatch(QWidget *widget, QWindow *window, std::function<void()> run)
        : QObject(widget), m_widget(widget), m_top(widget->window()), m_window(window),
          m_run(std::move(run)) {
        m_top->installEventFilter(this);
        m_window->installEventFilter(this);
        // Something is usually dirty already; this makes sure a frame comes.
        m_window->requestUpdate();
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::UpdateRequest) {
            // Seen before it is handled: run after the paint it starts.
            finish(true);
        } else if (watched == m_window && event->type() == QEvent::Expose && !m_window->isExposed()) {
            finish(false);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void finish(bool afterThisEvent) {
        if (!m_run)
            return;
        if (m_top)
            m_top->removeEventFilter(this);
        if (m_window)
            m_window->removeEventFilter(this);
        std::function<void()> run = std::exchange(m_run, {});
        if (afterThisEvent)
            QTimer::singleShot(0, m_widget, std::move(run));
        else
            run();
        deleteLater();
    }

    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_top;
    QPointer<QWindow> m_window;
    std::function<void()> m_run;
};

} // namespace

void runAfterNextFrame(QWidget *widget, std::function<void()> run) {
    if (!widget || !run)
        return;
    QWindow *window = widget->window()->windowHandle();
    if (!window || !window->isExposed() || !widget->isVisible()) {
        run();
        return;
    }
    new NextFrameWatch(widget, window, std::move(run));
}
