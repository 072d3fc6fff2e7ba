/*
 * Holds one conversation as a value without setters: fromJson fills it, getters expose the stored
 * fields, and two methods build labels from them. To mark a conversation as read, callers take the
 * copy from copyWith and put it in place of the old one.
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One customer's conversation with a support bot.
class ChannelSupportConversation {
public:
    ChannelSupportConversation() = default;
    ChannelSupportConversation(qint64 id, qint64 botId, qint64 telegramUserId, qint64 telegramChatId,
                               QString username, QString firstName, QString lastName, QString status,
                               QString lastMessageText, std::optional<QDateTime> lastMessageAt,
                               qint64 unreadCount);
    static ChannelSupportConversation fromJson(const QJsonObject &json);

    qint64 id() const { return m_id; }
    qint64 botId() const { return m_botId; }
    // 0 in a default-constructed object; displayName() shows values of 1 and above.
    qint64 telegramUserId() const { return m_telegramUserId; }
    // telegramLabel() uses this before telegramUserId() unless it is 0.
    qint64 telegramChatId() const { return m_telegramChatId; }
    const QString &username() const { return m_username; }
    const QString &firstName() const { return m_firstName; }
    const QString &lastName() const { return m_lastName; }
    const QString &status() const { return m_status; }
    const QString &lastMessageText() const { return m_lastMessageText; }
    // Empty when there is no time to give, so test it before dereferencing.
    const std::optional<QDateTime> &lastMessageAt() const { return m_lastMessageAt; }
    qint64 unreadCount() const { return m_unreadCount; }

    // The same conversation with its unread count cleared.
    ChannelSupportConversation copyWith() const;

    QString displayName() const;
    // An empty result is possible, when the username is blank and both Telegram ids are 0.
    QString telegramLabel() const;

private:
    qint64 m_id = 0;
    qint64 m_botId = 0;
    qint64 m_telegramUserId = 0;
    qint64 m_telegramChatId = 0;
    QString m_username;
    QString m_firstName;
    QString m_lastName;
    QString m_status = QStringLiteral("open");
    QString m_lastMessageText;
    std::optional<QDateTime> m_lastMessageAt;
    qint64 m_unreadCount = 0;
};
