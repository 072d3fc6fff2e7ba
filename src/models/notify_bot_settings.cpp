/*
 * Reads one bot's settings from JSON and derives from them whether it is linked and which status
 * line to show. Both link tests accept either a chat id on the bot itself or a positive recipient
 * count from the service. The status line uses those tests only after the service's own
 * can-receive flag has said no.
 */
#include "models/notify_bot_settings.h"

#include "models/json_reader.h"

NotifyBotSettings::NotifyBotSettings(qint64 id, QString botUsername, bool hasBotToken, QString chatId,
                                     bool isEnabled, QString notifyStart, QString notifyEnd, bool canReceive,
                                     bool isDefault, qint64 linkedRecipientCount,
                                     qint64 enabledLinkedRecipientCount, QString offHoursMessage,
                                     qint64 telegramApiId)
    : m_id(id), m_botUsername(std::move(botUsername)), m_hasBotToken(hasBotToken),
      m_chatId(std::move(chatId)), m_isEnabled(isEnabled), m_notifyStart(std::move(notifyStart)),
      m_notifyEnd(std::move(notifyEnd)), m_canReceive(canReceive), m_isDefault(isDefault),
      m_linkedRecipientCount(linkedRecipientCount),
      m_enabledLinkedRecipientCount(enabledLinkedRecipientCount),
      m_offHoursMessage(std::move(offHoursMessage)), m_telegramApiId(telegramApiId) {}

NotifyBotSettings NotifyBotSettings::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "NotifyBotSettings");
    // These four are checked for type and then dropped; a non-string value in one still rejects
    // the whole record.
    r.expectString("recipient_username");
    r.expectString("status");
    r.expectString("deep_link");
    r.expectString("last_error");
    const QString wholeDay = QStringLiteral("00:00");
    return NotifyBotSettings(r.integer("id"), r.text("bot_username"), r.flag("has_bot_token", false),
                             r.text("chat_id"), r.flag("is_enabled", false),
                             r.clock("notify_start", wholeDay), r.clock("notify_end", wholeDay),
                             r.flag("can_receive", false), r.flag("is_default", false),
                             r.integer("linked_recipient_count"), r.integer("enabled_linked_recipient_count"),
                             r.text("off_hours_message"), r.integer("telegram_api_id"));
}

// A non-blank chat id is enough by itself, even with a recipient count of 0.
bool NotifyBotSettings::isLinked() const {
    return !m_chatId.trimmed().isEmpty() || m_linkedRecipientCount > 0;
}

// Differs from isLinked only in the count it uses; a chat id satisfies both, whatever m_isEnabled
// says.
bool NotifyBotSettings::hasEnabledLinkedRecipient() const {
    return !m_chatId.trimmed().isEmpty() || m_enabledLinkedRecipientCount > 0;
}

// The first matching case wins, so the order sets the priority: the service's verdict, then
// missing token, missing link, switched off.
QString NotifyBotSettings::summaryLabel() const {
    if (m_canReceive)
        return QStringLiteral("已开启 · 匹配后转发消息链接");
    if (!m_hasBotToken)
        return QStringLiteral("未设置");
    if (!isLinked())
        return QStringLiteral("待绑定接收账号");
    if (!m_isEnabled)
        return QStringLiteral("已关闭 · 使用 App 推送");
    // Token, link and switch are all in order here, yet the service says the bot cannot receive,
    // so it is shown as temporarily unavailable.
    if (hasEnabledLinkedRecipient())
        return QStringLiteral("暂不可用");
    // Reached only with a blank chat id, for example with 2 linked recipients of which 0 are
    // enabled.
    return QStringLiteral("接收账号未启用");
}
