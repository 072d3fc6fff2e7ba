#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// One media attachment of a feed message.
class FeedMedia {
public:
    FeedMedia() = default;
    FeedMedia(QString messageId, QString type, QString mimeType, QString fileName, qint64 size, qint64 width,
              qint64 height, qint64 duration, QString thumbnailUrl, QString mediaUrl, bool playable);
    static FeedMedia fromJson(const QJsonObject &json);

    const QString &messageId() const { return m_messageId; }
    // "photo", "video", "gif", "sticker", "voice", "audio"; anything else is a file
    const QString &type() const { return m_type; }
    const QString &mimeType() const { return m_mimeType; }
    const QString &fileName() const { return m_fileName; }
    qint64 size() const { return m_size; }
    qint64 width() const { return m_width; }
    qint64 height() const { return m_height; }
    qint64 duration() const { return m_duration; }
    const QString &thumbnailUrl() const { return m_thumbnailUrl; }
    const QString &mediaUrl() const { return m_mediaUrl; }
    bool playable() const { return m_playable; }

    bool isVisual() const;
    QString previewUrl() const;

private:
    QString m_messageId;
    QString m_type;
    QString m_mimeType;
    QString m_fileName;
    qint64 m_size = 0;
    qint64 m_width = 0;
    qint64 m_height = 0;
    qint64 m_duration = 0;
    QString m_thumbnailUrl;
    QString m_mediaUrl;
    bool m_playable = false;
};

// A formatting or link span; offset and length count UTF-16 code units.
class FeedTextEntity {
public:
    FeedTextEntity() = default;
    FeedTextEntity(QString type, qint64 offset, qint64 length);
    static FeedTextEntity fromJson(const QJsonObject &json);

    const QString &type() const { return m_type; }
    qint64 offset() const { return m_offset; }
    qint64 length() const { return m_length; }

private:
    QString m_type;
    qint64 m_offset = 0;
    qint64 m_length = 0;
};

// The message a feed message replies to.
class FeedReplyPreview {
public:
    FeedReplyPreview() = default;
    FeedReplyPreview(QString replyToMsgId, QString quoteText, QString replyMediaType);
    static FeedReplyPreview fromJson(const QJsonObject &json);

    const QString &replyToMsgId() const { return m_replyToMsgId; }
    const QString &quoteText() const { return m_quoteText; }
    const QString &replyMediaType() const { return m_replyMediaType; }

private:
    QString m_replyToMsgId;
    QString m_quoteText;
    QString m_replyMediaType;
};

// Where a forwarded message came from.
class FeedForwardInfo {
public:
    FeedForwardInfo() = default;
    FeedForwardInfo(QString fromName, QString savedFromName, QString postAuthor);
    static FeedForwardInfo fromJson(const QJsonObject &json);

    const QString &fromName() const { return m_fromName; }
    const QString &savedFromName() const { return m_savedFromName; }
    const QString &postAuthor() const { return m_postAuthor; }

    // First non-blank of the three names, trimmed; "转发消息" otherwise.
    QString displayName() const;

private:
    QString m_fromName;
    QString m_savedFromName;
    QString m_postAuthor;
};

// One matched message of the feed.
class FeedItem {
public:
    FeedItem() = default;
    FeedItem(qint64 id, QString sourceCode, QString sourceName, QString externalMessageId,
             QString externalChatId, QString externalChatName, QString chatType, QString messageUrl,
             QString title, QString summary, QString contentText, QList<FeedMedia> media,
             QList<FeedTextEntity> textEntities, std::optional<FeedReplyPreview> replyPreview,
             std::optional<FeedForwardInfo> forwardInfo, QString postAuthor, qint64 views, qint64 forwards,
             bool invertMedia, QStringList tags, std::optional<QDateTime> publishedAt,
             std::optional<QDateTime> collectedAt);
    static FeedItem fromJson(const QJsonObject &json);

    qint64 id() const { return m_id; }
    const QString &sourceCode() const { return m_sourceCode; }
    const QString &sourceName() const { return m_sourceName; }
    const QString &externalMessageId() const { return m_externalMessageId; }
    const QString &externalChatId() const { return m_externalChatId; }
    const QString &externalChatName() const { return m_externalChatName; }
    const QString &chatType() const { return m_chatType; }
    const QString &messageUrl() const { return m_messageUrl; }
    const QString &title() const { return m_title; }
    const QString &summary() const { return m_summary; }
    const QString &contentText() const { return m_contentText; }
    const QList<FeedMedia> &media() const { return m_media; }
    const QList<FeedTextEntity> &textEntities() const { return m_textEntities; }
    const std::optional<FeedReplyPreview> &replyPreview() const { return m_replyPreview; }
    const std::optional<FeedForwardInfo> &forwardInfo() const { return m_forwardInfo; }
    const QString &postAuthor() const { return m_postAuthor; }
    qint64 views() const { return m_views; }
    qint64 forwards() const { return m_forwards; }
    bool invertMedia() const { return m_invertMedia; }
    const QStringList &tags() const { return m_tags; }
    const std::optional<QDateTime> &publishedAt() const { return m_publishedAt; }
    const std::optional<QDateTime> &collectedAt() const { return m_collectedAt; }

    // publishedAt, else collectedAt, else the current local time (read at every call)
    QDateTime displayTime() const;
    QString chatTitle() const;
    // "chat:<id>", "source:<code>" or "item:<id>": the chat a message came
    // from; made on first use and kept, as every regrouping asks for it.
    const QString &sourceIdentity() const;
    QString summaryOrFallback() const;
    QString messageText() const;
    // One-line preview of a feed card.
    QString feedPreview() const;
    // Whether the keyword, trimmed and lowered, is in keywordHaystack(). The
    // feed grouping asks the same through SubscriptionMatcher, which lowers
    // each keyword once for all items.
    bool matchesKeyword(const QString &keyword) const;
    // The lowered texts that keywords are searched in, made on first use and
    // kept: every regrouping searches them, and the fields never change.
    const QString &keywordHaystack() const;
    // Whether keywordHaystack() holds needles[id], for the keyword list
    // stamped `stamp` (FeedKeywordSet); each answer is kept until a list with
    // another stamp is asked about.
    bool holdsKeyword(quint64 stamp, const QStringList &needles, qsizetype id) const;
    // The subscription the feed's grouping gave this item, kept for the
    // subscriptions stamped `stamp` (FeedSubscriptionAssignment); -2 when
    // that list has not been asked about.
    qsizetype keptSubscription(quint64 stamp) const {
        return m_subscriptionStamp == stamp ? m_subscription : -2;
    }
    void keepSubscription(quint64 stamp, qsizetype position) const {
        m_subscriptionStamp = stamp;
        m_subscription = position;
    }
    // Web link of the message in Telegram, or "". Only https links on
    // Telegram's hosts and the tg: links of isTelegramAppLink come out of it:
    // it is opened by the system.
    QString telegramMessageUrl() const;
    QString telegramMessageAppUrl() const;

private:
    // What every regrouping reads of each item, side by side: a regroup then
    // touches one or two cache lines of an item, not four.
    qint64 m_id = 0;
    std::optional<QDateTime> m_publishedAt;
    mutable quint64 m_subscriptionStamp = 0;
    mutable qsizetype m_subscription = -1;
    mutable std::optional<QString> m_sourceIdentity;
    QString m_sourceCode;
    QString m_sourceName;
    QString m_externalMessageId;
    QString m_externalChatId;
    QString m_externalChatName;
    QString m_chatType;
    QString m_messageUrl;
    QString m_title;
    QString m_summary;
    QString m_contentText;
    QList<FeedMedia> m_media;
    QList<FeedTextEntity> m_textEntities;
    std::optional<FeedReplyPreview> m_replyPreview;
    std::optional<FeedForwardInfo> m_forwardInfo;
    QString m_postAuthor;
    qint64 m_views = 0;
    qint64 m_forwards = 0;
    bool m_invertMedia = false;
    QStringList m_tags;
    std::optional<QDateTime> m_collectedAt;
    mutable std::optional<QString> m_keywordHaystack;
    mutable quint64 m_keywordStamp = 0;
    mutable QByteArray m_keywordsFound; // per needle: 0 not searched, 1 found, 2 not found
};

// Telegram's public link hosts (with their www. forms) that links may point to.
bool isTelegramWebHost(const QString &host);
// An https link on one of those hosts, without user info or a port, to a
// chat or a message: /name, /name/number, /c/number/number. Telegram's own
// paths (proxy, socks, login, share, setlanguage, ...) are none of these.
bool isTelegramWebLink(const QUrl &url);
// One of the two tg: links built here, spelled as built and with checked
// parameters: tg://resolve?domain=<name>[&post=<n>] and
// tg://privatepost?channel=<n>&post=<n>. Nothing else of the scheme (proxy,
// login, ...) may reach the system's opener.
bool isTelegramAppLink(const QUrl &url);

// A Telegram web link turned into a link of Telegram's "tg" scheme, or "".
QString telegramAppUrlForMessageUrl(const QString &url);
