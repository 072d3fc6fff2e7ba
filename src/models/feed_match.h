#pragma once

#include <QString>
#include <QStringList>

#include <QtGlobal>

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
    const FeedItem &item() const { return *m_item; }

private:
    const FeedItem *m_item;
    QString m_chatId;
    QString m_sourceCode;
    QString m_chatTitle;
};

// Distinct lowered keywords, prepared for many items. Equal lists share one
// stamp for the life of the program, so what an item remembers about them
// holds across regroupings with the same subscriptions.
class FeedKeywordSet {
public:
    explicit FeedKeywordSet(QStringList needles);

    const QStringList &needles() const { return m_needles; }
    // Whether the item's lowered text holds needles()[id]; searched once per item.
    bool foundIn(const FeedItem &item, qsizetype id) const;

private:
    QStringList m_needles;
    quint64 m_stamp = 0;
};

// One subscription's test, prepared: trimmed source fields and lowered needles.
class SubscriptionMatcher {
public:
    explicit SubscriptionMatcher(const SubscriptionRecord &record);

    bool matchesSource(const FeedMatchTarget &target) const;
    bool matches(const FeedMatchTarget &target) const;
    // Trimmed and lowered; empty when any text matches.
    const QStringList &needles() const { return m_needles; }

private:
    QString m_chatId;
    QString m_sourceCode;
    QString m_chatTitle;
    QStringList m_needles; // empty: any text matches
};
