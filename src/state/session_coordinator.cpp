/*
 * Carries session changes into the other areas for the session area, which knows only the hooks
 * interface. After a successful check the hooks run in a fixed order: adopt the payload, load the
 * feed, start the services, warm the caches. The later steps read what the earlier ones stored.
 */
#include "state/session_coordinator.h"

#include "base/utils/task_runner.h"
#include "state/bots_state.h"
#include "state/feed_state.h"
#include "state/notifications_state.h"
#include "state/realtime_link.h"
#include "state/subscriptions_state.h"
#include "state/support_state.h"
#include "state/telegram_state.h"

SessionCoordinator::SessionCoordinator(QObject *owner, Areas areas) : m_owner(owner), m_areas(areas) {}

void SessionCoordinator::adoptSessionPayload(const MePayload &me) {
    m_areas.subscriptions.setSubscriptions(me.subscriptions());
    m_areas.bots.setNotifyBot(me.notifyBot());
    m_areas.notifications.setAppPushSettings(me.appPushSettings());
}

QCoro::Task<> SessionCoordinator::loadSessionFeed() {
    // Has to precede the load, which could otherwise use a selected subscription that is gone from
    // the new list.
    m_areas.feed._clearInvalidSubscriptionSelection(m_areas.subscriptions.subscriptions());
    return m_areas.feed.loadFeed(true, false);
}

void SessionCoordinator::startSessionServices(const QString &token) {
    _startRealtime(token);
    // Reads the settings that adoptSessionPayload() stored earlier in the same check.
    if (m_areas.notifications.appPushSettings().isEnabled())
        m_areas.notifications.schedulePushRegistration(token);
}

void SessionCoordinator::_startRealtime(const QString &token) {
    m_areas.realtime.start(token);
}

void SessionCoordinator::warmSessionCaches() {
    runTask(m_owner, _warmSessionCaches(), "cache warm-up");
}

QCoro::Task<> SessionCoordinator::_warmSessionCaches() {
    const TaskContext session = m_areas.session.context(m_owner);
    // QCoro tasks start when called, so both loads run side by side. Capturing the failures lets
    // both be awaited even if the first one fails.
    auto toolkit = captureFailure(m_areas.telegram.refreshTelegramToolkit(false, false));
    auto notifications = captureFailure(m_areas.notifications.loadSystemNotifications(false));
    const Outcome<void> toolkitOutcome = co_await std::move(toolkit);
    const Outcome<void> notificationsOutcome = co_await std::move(notifications);
    session.ensureCurrent();
    // An unauthorized answer has ended the session already.
    const std::exception_ptr failure =
        toolkitOutcome.failed() ? toolkitOutcome.error() : notificationsOutcome.error();
    if (isUnauthorizedFailure(failure))
        co_return;
    // The lists came in without a notification of their own.
    m_areas.telegram.notifyChanged();
}

void SessionCoordinator::resetAreas(bool clearing) {
    m_areas.subscriptions.reset();
    m_areas.feed.reset(clearing);
    m_areas.notifications.reset(clearing);
    m_areas.telegram.reset();
    m_areas.bots.reset();
    m_areas.support.reset();
}

QCoro::Task<> SessionCoordinator::stopRealtime() {
    return m_areas.realtime.stop();
}

QCoro::Task<> SessionCoordinator::unregisterPushDevice(QString token) {
    return m_areas.notifications.unregisterPushDevice(std::move(token));
}
