/*
 * Reads which bot serves a Telegram chat, checking the types of the other route fields without
 * keeping them.
 */
#include "models/notify_bot_route.h"

#include "models/json_reader.h"

NotifyBotRoute::NotifyBotRoute(qint64 telegramChatId, qint64 notifyBotId)
    : m_telegramChatId(telegramChatId), m_notifyBotId(notifyBotId) {}

NotifyBotRoute NotifyBotRoute::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "NotifyBotRoute");
    r.expectNumber("id");
    r.expectBool("all_chats");
    r.expectBool("all_subscriptions");
    // Their elements read as lenient integers, which never fail.
    r.expectArray("telegram_chat_ids");
    r.expectArray("subscription_ids");
    // A missing id reads as 0, which for notify_bot_id means that no bot is named.
    return NotifyBotRoute(r.integer("telegram_chat_id"), r.integer("notify_bot_id"));
}
