#pragma once
// Header only and Qt only, so that the floors can use it too: finds a
// program's first idle moment after a point, the first time its threads
// together use less than a twentieth of a core over 300 ms, and reports the
// CPU time it had used when that quiet began. Work a program defers past its
// first frame (posted events, zero timers, pool tasks) is so counted; a
// timer set to fire seconds later is not.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <ctime>
#include <deque>
#include <functional>
#include <utility>

namespace bench {

inline double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Calls `idle(cpuMs)` from the event loop of `context`'s thread.
inline void watchForIdle(QObject *context, std::function<void(double cpuMs)> idle) {
    constexpr qint64 kQuietMs = 300;
    constexpr double kQuietShare = 0.05;
    auto *timer = new QTimer(context);
    auto clock = std::make_shared<QElapsedTimer>();
    auto samples = std::make_shared<std::deque<std::pair<qint64, double>>>();
    clock->start();
    samples->emplace_back(0, processCpuMs());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        const qint64 now = clock->elapsed();
        samples->emplace_back(now, processCpuMs());
        while (samples->size() > 2 && now - (*samples)[1].first >= kQuietMs)
            samples->pop_front();
        const auto &[since, cpuThen] = samples->front();
        if (now - since >= kQuietMs && samples->back().second - cpuThen < kQuietShare * double(now - since)) {
            timer->stop();
            idle(cpuThen);
        }
    });
    timer->start();
}

} // namespace bench
