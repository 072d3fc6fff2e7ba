#pragma once
// Delivering what is already queued, without waiting for any timer.
#include <QCoreApplication>
#include <QEvent>

// Delivers the events posted so far and those they post in turn, a few
// rounds deep (layouts, queued signals, deferred deletions).
inline void flushPostedEvents() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
