#pragma once
// Waits for the client's requests to be over rather than for a span of time,
// so that "nothing was sent" holds however slow the machine is.
#include "network/http_client.h"
#include "network/ostrel_api_client.h"
#include "state/ostrel_controller.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

#include <utility>

// Passes of the event loop that count as quiet: each runs what is queued
// (queued calls, zero timers, deferred deletes) and what that queued in turn.
inline constexpr int kQuietPasses = 3;

// QTest::qWaitFor, without its 10 ms sleep after every pass: a pass ends
// when something arrives (a socket, a timer, a posted event), at the
// latest after `tickMs`. The dev service answers in this thread, so each
// leg of a request took a sleep of its own.
template <typename Predicate> bool waitForEvents(Predicate predicate, int limitMs = 5000, int tickMs = 5) {
    QDeadlineTimer deadline(limitMs);
    QTimer tick;
    tick.start(tickMs);
    while (!predicate()) {
        if (deadline.hasExpired())
            return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the event loop for the quiet passes, for steps that answer from the
// event queue and use no network. (qWaitFor asks its predicate once before
// the first pass, hence the start below zero.)
inline void drainEvents() {
    int passes = -1;
    (void)waitForEvents([&] { return ++passes >= kQuietPasses; });
}

// Requests of `http` sent and not yet answered.
inline int openRequests(HttpClient &http) {
    int open = 0;
    for (const QNetworkReply *reply : http.network()->findChildren<QNetworkReply *>())
        open += reply->isFinished() ? 0 : 1;
    return open;
}

// Runs the event loop until it has passed several times in a row with
// `done` holding and no request of `http` open. A step that sends does so
// within a pass or two (its coroutine resumes from the event queue), so
// afterwards what it sent has reached the dev service and been answered,
// and a step that sends nothing is known to have sent nothing. False when
// that did not come about within the limit.
template <typename Done> bool waitNetworkIdleAnd(HttpClient &http, Done done, int limitMs = 15000) {
    int quiet = -1;
    return waitForEvents(
        [&] {
            quiet = openRequests(http) == 0 && done() ? quiet + 1 : -1;
            return quiet >= kQuietPasses;
        },
        limitMs);
}

inline bool waitNetworkIdle(HttpClient &http, int limitMs = 15000) {
    return waitNetworkIdleAnd(
        http, [] { return true; }, limitMs);
}

inline HttpClient &httpOf(OstrelController &controller) {
    return *controller.apiClient().transport().client();
}

template <typename Done>
bool waitNetworkIdleAnd(OstrelController &controller, Done done, int limitMs = 15000) {
    return waitNetworkIdleAnd(httpOf(controller), done, limitMs);
}

inline bool waitNetworkIdle(OstrelController &controller, int limitMs = 15000) {
    return waitNetworkIdleAnd(
        controller, [] { return true; }, limitMs);
}
