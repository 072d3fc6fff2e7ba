/*
 * Reads a support conversation from JSON and derives two labels for the customer. displayName
 * prefers the person's name and ends in a generic word, so it is not empty; telegramLabel gives
 * the Telegram handle or chat number and may be empty. Both use atUsername, so a handle looks the
 * same in either place.
 */
#include "models/channel_support_conversation.h"

#include "models/json_reader.h"

#include <QStringList>

namespace {

// Gives the trimmed name with one leading "@": "anna" and " @anna " both become "@anna". A blank
// name stays empty, which callers use as the sign to try the next choice.
QString atUsername(const QString &username) {
    const QString trimmed = username.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('@')))
        return trimmed;
    return QLatin1Char('@') + trimmed;
}

} // namespace

ChannelSupportConversation::ChannelSupportConversation(qint64 id, qint64 botId, qint64 telegramUserId,
                                                       qint64 telegramChatId, QString username,
                                                       QString firstName, QString lastName, QString status,
                                                       QString lastMessageText,
                                                       std::optional<QDateTime> lastMessageAt,
                                                       qint64 unreadCount)
    : m_id(id), m_botId(botId), m_telegramUserId(telegramUserId), m_telegramChatId(telegramChatId),
      m_username(std::move(username)), m_firstName(std::move(firstName)), m_lastName(std::move(lastName)),
      m_status(std::move(status)), m_lastMessageText(std::move(lastMessageText)),
      m_lastMessageAt(std::move(lastMessageAt)), m_unreadCount(unreadCount) {}

ChannelSupportConversation ChannelSupportConversation::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "ChannelSupportConversation");
    // The "open" passed for the status equals the member's default in the header; change both
    // together.
    return ChannelSupportConversation(
        r.lenientInteger("id"), r.lenientInteger("bot_id"), r.lenientInteger("telegram_user_id"),
        r.lenientInteger("telegram_chat_id"), r.text("username"), r.text("first_name"), r.text("last_name"),
        r.text("status", QStringLiteral("open")), r.text("last_message_text"), r.time("last_message_at"),
        r.lenientInteger("unread_count"));
}

ChannelSupportConversation ChannelSupportConversation::copyWith() const {
    ChannelSupportConversation copy = *this;
    copy.m_unreadCount = 0;
    return copy;
}

QString ChannelSupportConversation::displayName() const {
    QStringList parts;
    // Blank parts are dropped before joining, so a first name "Anna" with an empty last name gives
    // "Anna" without a trailing space.
    for (const QString *part : {&m_firstName, &m_lastName}) {
        const QString trimmed = part->trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    if (!parts.isEmpty())
        return parts.join(QLatin1Char(' '));
    const QString username = atUsername(m_username);
    if (!username.isEmpty())
        return username;
    // Ids below 1 are not shown; id 77 gives "用户 77", while 0 gives the generic word.
    if (m_telegramUserId < 1)
        return QStringLiteral("客户");
    return QStringLiteral("用户 ") + QString::number(m_telegramUserId);
}

QString ChannelSupportConversation::telegramLabel() const {
    const QString username = atUsername(m_username);
    if (!username.isEmpty())
        return username;
    // The chat id wins over the user id, and 0 stands for absent in both. Negative chat ids are
    // kept: -5 gives "Chat -5".
    const qint64 n = m_telegramChatId != 0 ? m_telegramChatId : m_telegramUserId;
    return n == 0 ? QString() : QStringLiteral("Chat ") + QString::number(n);
}
