#pragma once
// Waiting in a benchmark's driver without taking a core from what it waits
// for: processEvents with a time limit never sleeps (it drops
// WaitForMoreEvents), so a loop of it spins beside the program's own
// threads and the dev service, which share the machine's two cores.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace bench {

// One turn of the event loop: sleeps until an event comes, at most about
// 10 ms, so that the caller looks at its condition again soon.
inline void waitTurn() {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(10);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Turns the event loop until `done()` holds or `ms` have passed.
template <typename Done> bool waitUntil(Done done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        waitTurn();
    return done();
}

} // namespace bench
