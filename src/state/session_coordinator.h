#pragma once

#include "state/session_state.h"

#include <QCoro/QCoroTask>

class BotsState;
class FeedState;
class NotificationsState;
class QObject;
class RealtimeLink;
class SubscriptionsState;
class SupportState;
class TelegramState;

// What a session change asks of the other areas: the session area calls it
// when a session is checked, accepted or cleared, and it reaches into the
// areas that session owns.
class SessionCoordinator : public SessionHooks {
public:
    struct Areas {
        SessionState &session;
        NotificationsState &notifications;
        BotsState &bots;
        TelegramState &telegram;
        FeedState &feed;
        SubscriptionsState &subscriptions;
        SupportState &support;
        RealtimeLink &realtime;
    };

    // The areas may still be under construction; nothing is called before
    // the session area starts. Background work runs on behalf of `owner`.
    SessionCoordinator(QObject *owner, Areas areas);

    void adoptSessionPayload(const MePayload &me) override;
    QCoro::Task<> loadSessionFeed() override;
    void startSessionServices(const QString &token) override;
    void warmSessionCaches() override;
    void resetAreas(bool clearing) override;
    QCoro::Task<> stopRealtime() override;
    QCoro::Task<> unregisterPushDevice(QString token) override;

private:
    void _startRealtime(const QString &token);
    QCoro::Task<> _warmSessionCaches();

    QObject *m_owner;
    Areas m_areas;
};
