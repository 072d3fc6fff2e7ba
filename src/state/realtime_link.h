#pragma once

#include "network/ostrel_api_client.h"
#include "network/ostrel_realtime_event.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class FeedState;
class NotificationsState;
class OstrelRealtimeClient;
class SupportState;

// The session's realtime socket. Its events go to the areas they concern:
// feed updates to the feed, support messages to support, system
// notifications to the notifications; an administrator's message becomes
// notification().
class RealtimeLink : public QObject {
    Q_OBJECT
public:
    using ClientFactory = std::function<std::unique_ptr<OstrelRealtimeClient>()>;

    // Without `createClient`, a client on the API client's transport.
    RealtimeLink(OstrelApiClient &api, ClientFactory createClient, FeedState &feed, SupportState &support,
                 NotificationsState &notifications);
    ~RealtimeLink() override;

    // Connects with `token`, reusing the client of an earlier start.
    void start(const QString &token);
    // Closes the socket and waits until it is closed.
    QCoro::Task<> stop();
    // Closes the socket without waiting; the client deletes itself once closed.
    void dispose();

Q_SIGNALS:
    // An administrator message for the toast.
    void notification(const QString &text);

private:
    friend class OstrelControllerTestAccess;

    void _handleRealtimeEvent(const OstrelRealtimeEvent &event);
    void _showRealtimeNotification(const OstrelRealtimeEvent &event);
    OstrelRealtimeClient *_realtimeClient() const { return m_client.get(); }
    void disconnectClient();

    OstrelApiClient &m_api;
    ClientFactory m_createClient;
    FeedState &m_feed;
    SupportState &m_support;
    NotificationsState &m_notifications;
    std::unique_ptr<OstrelRealtimeClient> m_client;
    QMetaObject::Connection m_realtimeSubscription;
};
