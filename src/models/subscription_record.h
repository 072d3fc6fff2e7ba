#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

class FeedItem;

// One subscription: keywords watched in one source (or in all sources when
// no source field is set).
class SubscriptionRecord {
public:
    SubscriptionRecord() = default;
    SubscriptionRecord(qint64 id, QString keyword, QStringList keywords, QString sourceCode,
                       QString sourceName, QString sourceChatId, QString sourceChatTitle, bool isEnabled);
    static SubscriptionRecord fromJson(const QJsonObject &json);

    qint64 id() const { return m_id; }
    const QString &keyword() const { return m_keyword; }
    const QStringList &keywords() const { return m_keywords; }
    const QString &sourceCode() const { return m_sourceCode; }
    const QString &sourceName() const { return m_sourceName; }
    const QString &sourceChatId() const { return m_sourceChatId; }
    const QString &sourceChatTitle() const { return m_sourceChatTitle; }
    bool isEnabled() const { return m_isEnabled; }

    QString keywordDisplayLabel() const;
    QString sourceDisplayLabel() const;
    QString shortLabel() const;
    // Whether the item belongs here; isEnabled is the caller's business. The
    // feed grouping, which tests many pairs, keeps one SubscriptionMatcher
    // (feed_match.h) per subscription instead.
    bool matchesFeedItem(const FeedItem &item) const;

private:
    qint64 m_id = 0;
    QString m_keyword;
    QStringList m_keywords;
    QString m_sourceCode;
    QString m_sourceName;
    QString m_sourceChatId;
    QString m_sourceChatTitle;
    bool m_isEnabled = true;
};
