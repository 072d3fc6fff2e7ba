/*
 * Keeps the system notifications, their unread count and the app push settings in line with the
 * server, and registers this device for push. Loads and saves take the session token, suspend on
 * the request, store the answer and then notify the views. Loading the list and marking it as seen
 * also capture a session context before suspending, and leave the stored notifications alone if
 * that session is no longer current. Work that no caller awaits, such as the delayed registration
 * and the background reloads, goes through runTask and catches its own exceptions.
 */
#include "state/notifications_state.h"

#include "base/utils/error_text.h"
#include "core/push/app_push_service.h"
#include "state/session_state.h"
#include "state/state_logging.h"

#include <QDateTime>
#include <QTimer>

#include <QCoro/QCoroTimer>

namespace {

// The timer lives in the coroutine frame and so survives the suspension. It has to be started
// before the await, because QCoro does not wait on an inactive timer.
QCoro::Task<> waitMs(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

} // namespace

NotificationsState::NotificationsState(OstrelApiClient &api, StateNotifier &notifier, SessionState &session,
                                       AppPushService *pushService, int pushRegistrationDelayMs)
    : StateArea(notifier), m_api(api), m_session(session), m_pushService(pushService),
      m_pushRegistrationDelayMs(pushRegistrationDelayMs) {}

void NotificationsState::setAppPushSettings(const AppPushSettings &settings) {
    m_appPushSettings = settings;
    markChanged();
}

// Without `clearing` the loading flag is left as it is, and a load in flight lowers it when its
// answer comes. The push settings are kept either way.
void NotificationsState::reset(bool clearing) {
    m_systemNotifications.clear();
    m_unreadSystemNotificationCount = 0;
    if (clearing)
        m_loadingSystemNotifications = false;
    markChanged();
}

QCoro::Task<AppPushSettings> NotificationsState::loadAppPushSettings() {
    const QString token = m_session.requireToken();
    auto settings = co_await guard(m_api.getAppPushSettings(token));
    m_appPushSettings = settings;
    notifyChanged();
    co_return settings;
}

QCoro::Task<AppPushSettings> NotificationsState::saveAppPushSettings(AppPushSettingsInput input) {
    const QString token = m_session.requireToken();
    // The end times go before the start times here, unlike in AppPushSettingsInput. All four are
    // strings, so a swapped pair would still compile.
    auto saved =
        co_await guard(m_api.updateAppPushSettings(token, input.dndEnabled, input.dndEnd, input.dndStart,
                                                   input.isEnabled, input.notifyEnd, input.notifyStart));
    // The server's answer is stored instead of the input, and its isEnabled() decides whether the
    // device gets registered.
    m_appPushSettings = saved;
    notifyChanged();
    if (saved.isEnabled())
        schedulePushRegistration(token);
    _refreshSystemNotificationsQuietly();
    co_return saved;
}

void NotificationsState::schedulePushRegistration(const QString &token) {
    runTask(this, _registerPushDevice(token), "push registration");
}

// `token` is taken by value: the coroutine is still waiting out the delay after the caller's
// reference may have gone.
QCoro::Task<> NotificationsState::_registerPushDevice(QString token) {
    try {
        qCDebug(lcControllerPush) << "[AppPush] session registration scheduled";
        co_await guard(waitMs(m_pushRegistrationDelayMs));
        if (m_pushService)
            co_await guard(m_pushService->registerForSession(m_api, token));
    } catch (...) {
        qCWarning(lcControllerPush).noquote()
            << "[AppPush] session registration failed: " + errorText(std::current_exception());
    }
}

QCoro::Task<> NotificationsState::unregisterPushDevice(QString token) {
    try {
        if (m_pushService)
            co_await guard(m_pushService->unregisterForSession(m_api, token));
    } catch (...) {
    }
}

void NotificationsState::_refreshSystemNotificationsQuietly() {
    if (!m_session.hasToken())
        return;
    // Its failure is ignored.
    runTask(
        this,
        [](NotificationsState *self) -> QCoro::Task<> {
            // `self` is a parameter and not a capture, because parameters are copied into the
            // coroutine frame while captures would die with the temporary lambda at the first
            // suspension.
            try {
                co_await self->loadSystemNotifications(false);
            } catch (...) {
            }
        }(this),
        "quiet system notification refresh");
}

// With a count of 3 the views show 3 at once, and the list load then overwrites it with the page's
// own count. Without a count the old one stays until that load.
void NotificationsState::handleRealtimeNotification(std::optional<qint64> unreadCount) {
    if (unreadCount) {
        m_unreadSystemNotificationCount = *unreadCount;
        notifyChanged();
    }
    runTask(
        this,
        [](NotificationsState *self) -> QCoro::Task<> {
            try {
                co_await self->loadSystemNotifications(false);
            } catch (...) {
                qCDebug(lcControllerRealtime).noquote()
                    << QStringLiteral("[ostrel-realtime] system notification refresh failed: ") +
                           errorText(std::current_exception());
            }
        }(this),
        "realtime system notification refresh");
}

QCoro::Task<> NotificationsState::loadSystemNotifications(bool notifyBefore) {
    if (!m_session.hasToken())
        co_return;
    const QString token = *m_session.token();
    const TaskContext session = m_session.context(this);
    if (notifyBefore) {
        m_loadingSystemNotifications = true;
        notifyChanged();
    }
    Outcome<SystemNotificationPageData> outcome = co_await guardOutcome(m_api.getSystemNotifications(token));
    if (outcome.failed()) {
        const bool unauthorized = isUnauthorizedFailure(outcome.error());
        if (unauthorized)
            co_await m_session.clearIfUnauthorized(outcome.error(), session);
        m_loadingSystemNotifications = false;
        notifyChanged();
        // An unauthorized answer has ended the session; it is not passed on.
        if (!unauthorized)
            outcome.rethrow();
        co_return;
    }
    const SystemNotificationPageData page = outcome.take();
    // An answer for an ended session is discarded, but the loading flag below is lowered
    // regardless, or it would stay up.
    if (session.current()) {
        m_systemNotifications = page.items();
        m_unreadSystemNotificationCount = page.unreadCount();
    }
    m_loadingSystemNotifications = false;
    notifyChanged();
}

QCoro::Task<> NotificationsState::markSystemNotificationsAsSeen() {
    if (!m_session.hasToken())
        co_return;
    const TaskContext session = m_session.context(this);
    co_await guard(m_api.markSystemNotificationsRead(*m_session.token()));
    if (!session.current())
        co_return;
    const QDateTime now = QDateTime::currentDateTime();
    for (auto &n : m_systemNotifications) {
        if (n.readAt())
            continue;
        // The record is rebuilt whole with `now` as its read time. Three times stand in a row
        // (read, created, updated), so their order matters.
        n = SystemNotificationRecord(n.id(), n.category(), n.fingerprint(), n.tone(), n.title(), n.body(),
                                     n.actionType(), n.payload(), now, n.createdAt(), n.updatedAt());
    }
    m_unreadSystemNotificationCount = 0;
    notifyChanged();
}
