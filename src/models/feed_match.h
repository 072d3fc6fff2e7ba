#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class FeedItem;
class SubscriptionRecord;

// The texts of one item that the subscription test looks at, trimmed and
// lowered once, so that testing it against many subscriptions does not
// rebuild them for every pair.
class FeedMatchTarget {
public:
    explicit FeedMatchTarget(const FeedItem &item);

    const QString &chatId() const { return m_chatId; }
    const QString &sourceCode() const { return m_sourceCode; }
    const QString &chatTitle() const { return m_chatTitle; }
    // The lowered text that keywords are searched in, made on first use.
    const QString &haystack() const;

private:
    const FeedItem *m_item;
    QString m_chatId;
    QString m_sourceCode;
    QString m_chatTitle;
    mutable std::optional<QString> m_haystack;
};

// One subscription's test, prepared: trimmed source fields and lowered needles.
class SubscriptionMatcher {
public:
    explicit SubscriptionMatcher(const SubscriptionRecord &record);

    bool matchesSource(const FeedMatchTarget &target) const;
    bool matches(const FeedMatchTarget &target) const;

private:
    QString m_chatId;
    QString m_sourceCode;
    QString m_chatTitle;
    QStringList m_needles; // empty: any text matches
};
