#pragma once

#include "models/subscription_record.h"
#include "models/telegram_dialog_item.h"
#include "network/ostrel_api_client.h"
#include "state/state_area.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

class FeedState;
class NotificationsState;
class SessionState;
class TelegramState;

struct SubscriptionInput {
    bool enabled = true;
    QString keywordsText;
    QString sourceChatId;
    QString sourceChatTitle;
    QString sourceCode;
};

// The keyword subscriptions. A change reloads the list and the feed's first
// page (the feed's filter may have gone), and the system notifications.
class SubscriptionsState : public StateArea {
    Q_OBJECT
public:
    SubscriptionsState(OstrelApiClient &api, StateNotifier &notifier, SessionState &session, FeedState &feed,
                       TelegramState &telegram, NotificationsState &notifications);

    const QList<SubscriptionRecord> &subscriptions() const { return m_subscriptions; }
    // Whether any subscription is enabled.
    bool hasSubscriptions() const;

    QCoro::Task<> createSubscription(SubscriptionInput input);
    QCoro::Task<> updateSubscription(SubscriptionRecord record, SubscriptionInput input);
    QCoro::Task<> toggleSubscription(SubscriptionRecord record, bool enabled);
    QCoro::Task<> deleteSubscription(qint64 subscriptionId);
    // The groups and channels of every authorized Telegram account, groups
    // first, each part by title.
    QCoro::Task<QList<TelegramDialogItem>> loadSubscriptionSources();

    // For the session.
    void setSubscriptions(const QList<SubscriptionRecord> &subscriptions);
    void reset();

private:
    QCoro::Task<> _reloadSubscriptionsAndFeed();
    // Runs `body()`; an unauthorized answer ends the session the operation
    // started in (not whichever holds the token when a late answer arrives).
    template <typename F> QCoro::Task<> _runClearingUnauthorized(F body);

    OstrelApiClient &m_api;
    SessionState &m_session;
    FeedState &m_feed;
    TelegramState &m_telegram;
    NotificationsState &m_notifications;
    QList<SubscriptionRecord> m_subscriptions;
};
