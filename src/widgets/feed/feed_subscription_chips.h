#pragma once

#include "models/subscription_record.h"

#include <QList>
#include <QWidget>

#include <optional>

// The feed's subscription filter as a wrapping row of chips: "全部" and one
// chip per subscription, the chosen one marked.
class FeedSubscriptionChips : public QWidget {
    Q_OBJECT
public:
    explicit FeedSubscriptionChips(QWidget *parent = nullptr);

    // Builds the chips anew when the subscriptions or the filter changed.
    void showSubscriptions(const QList<SubscriptionRecord> &subscriptions, std::optional<qint64> filter);
    // The next showSubscriptions() builds anew (a new language).
    void invalidate() { m_built = false; }

Q_SIGNALS:
    // A chip was tapped: its subscription, none for "全部".
    void chosen(std::optional<qint64> subscriptionId);

private:
    QList<SubscriptionRecord> m_subscriptions;
    std::optional<qint64> m_filter;
    bool m_built = false;
};
