#pragma once

#include "models/app_push_settings.h"
#include "models/system_notification_record.h"
#include "network/ostrel_api_client.h"
#include "state/state_area.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class AppPushService;
class SessionState;

struct AppPushSettingsInput {
    bool isEnabled = true;
    QString notifyStart = QStringLiteral("00:00");
    QString notifyEnd = QStringLiteral("00:00");
    bool dndEnabled = false;
    QString dndStart = QStringLiteral("00:00");
    QString dndEnd = QStringLiteral("00:00");
};

// The app's push settings, the system notifications with their unread
// count, and this device's push registration for the session.
class NotificationsState : public StateArea {
    Q_OBJECT
public:
    NotificationsState(OstrelApiClient &api, StateNotifier &notifier, SessionState &session,
                       AppPushService *pushService, int pushRegistrationDelayMs);

    const AppPushSettings &appPushSettings() const { return m_appPushSettings; }
    const QList<SystemNotificationRecord> &systemNotifications() const { return m_systemNotifications; }
    qint64 unreadSystemNotificationCount() const { return m_unreadSystemNotificationCount; }
    bool loadingSystemNotifications() const { return m_loadingSystemNotifications; }

    QCoro::Task<AppPushSettings> loadAppPushSettings();
    QCoro::Task<AppPushSettings> saveAppPushSettings(AppPushSettingsInput input);
    QCoro::Task<> loadSystemNotifications(bool notifyBefore = true);
    QCoro::Task<> markSystemNotificationsAsSeen();

    // For the session and the realtime socket.
    void setAppPushSettings(const AppPushSettings &settings);
    void reset(bool clearing);
    // Registers the device for `token` after the registration delay.
    void schedulePushRegistration(const QString &token);
    // Failures stay here: a sign-out goes on without the registration.
    QCoro::Task<> unregisterPushDevice(QString token);
    // Reloads the list in the background, its failure only logged.
    void _refreshSystemNotificationsQuietly();
    // A pushed notification: its unread count at once, then the list.
    void handleRealtimeNotification(std::optional<qint64> unreadCount);

private:
    QCoro::Task<> _registerPushDevice(QString token);

    OstrelApiClient &m_api;
    SessionState &m_session;
    AppPushService *m_pushService;
    int m_pushRegistrationDelayMs;

    AppPushSettings m_appPushSettings;
    QList<SystemNotificationRecord> m_systemNotifications;
    qint64 m_unreadSystemNotificationCount = 0;
    bool m_loadingSystemNotifications = false;
};
