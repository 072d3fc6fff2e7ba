#pragma once

#include "base/utils/task_runner.h"

#include <QObject>

class StateNotifier;

// One area of the application state (session, feed, ...). Its changed()
// tells the views that show it.
class StateArea : public QObject {
    Q_OBJECT
public:
    explicit StateArea(StateNotifier &notifier, QObject *parent = nullptr)
        : QObject(parent), m_notifier(notifier) {}

    // Emits this area's changed() (with every other area changed meanwhile)
    // and then the controller's.
    void notifyChanged();

Q_SIGNALS:
    void changed();

protected:
    // For a change made on behalf of another area: the signal goes out with
    // the next notification, so the controller's count stays one per step.
    void markChanged();

    // Awaits `task`; once this area is gone the awaiting coroutine is never
    // resumed, so it never touches freed state.
    template <typename T> TaskContext::Awaiter<T> guard(QCoro::Task<T> task) {
        return TaskContext(this).guard(std::move(task));
    }
    // The same, handing back the task's outcome instead of throwing it.
    template <typename T> TaskContext::Awaiter<Outcome<T>> guardOutcome(QCoro::Task<T> task) {
        return guard(captureFailure(std::move(task)));
    }

private:
    StateNotifier &m_notifier;
};
