/*
 * Reads a support bot from JSON and derives a name to show and whether its support can be used.
 */
#include "models/channel_bot.h"

#include "models/json_reader.h"

ChannelBot::ChannelBot(qint64 id, std::optional<qint64> accountId, QString name, QString botUsername,
                       QString status, bool supportEnabled)
    : m_id(id), m_accountId(accountId), m_name(std::move(name)), m_botUsername(std::move(botUsername)),
      m_status(std::move(status)), m_supportEnabled(supportEnabled) {}

ChannelBot ChannelBot::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "ChannelBot");
    // These two keys go through the reader's expect calls, but their values are not stored in the
    // bot.
    r.expectBool("has_bot_token");
    r.expectString("welcome_text");
    return ChannelBot(r.lenientInteger("id"), r.optionalLenientInteger("account_id"), r.text("name"),
                      r.text("bot_username"), r.text("status"), r.flag("support_enabled", false));
}

QString ChannelBot::displayName() const {
    const QString name = m_name.trimmed();
    if (!name.isEmpty())
        return name;
    // Reached when the name is blank: username " help_bot " gives "@help_bot", and a blank one
    // gives the fixed label.
    const QString username = m_botUsername.trimmed();
    if (!username.isEmpty())
        return QLatin1Char('@') + username;
    return QStringLiteral("客服机器人");
}

bool ChannelBot::isSupportReady() const {
    // The status must match exactly, so "Active" counts as not ready.
    return m_supportEnabled && m_status == QLatin1String("active");
}
