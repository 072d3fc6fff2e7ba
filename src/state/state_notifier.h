#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <initializer_list>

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
    // Calls `refresh` once at the end of each notification in which one of
    // `areas` changed, while `receiver` lives: a view over several areas
    // redraws once per step, and not for areas it does not show.
    void follow(QObject *receiver, std::initializer_list<StateArea *> areas, std::function<void()> refresh);
    // After this nothing is emitted any more (the controller is disposed).
    void mute() { m_muted = true; }

Q_SIGNALS:
    void changed();

private:
    QList<QPointer<StateArea>> m_changed;
    bool m_muted = false;
};
