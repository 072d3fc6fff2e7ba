#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class StateArea;

// Sends the change signals of the state areas. One notification emits the
// changed() of every area that changed since the last one, then changed()
// of the notifier once: the controller's signal follows that one, so its
// listeners see one emission per notification, whatever the areas touched.
class StateNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The area's signal goes out with the next notification.
    void markChanged(StateArea *area);
    void notify(StateArea *origin);
    // After this nothing is emitted any more (the controller is disposed).
    void mute() { m_muted = true; }

Q_SIGNALS:
    void changed();

private:
    QList<QPointer<StateArea>> m_changed;
    bool m_muted = false;
};
