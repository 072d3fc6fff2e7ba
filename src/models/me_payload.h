/*
 * Groups the records a session starts with into one value that has no setters: it is filled by a
 * constructor or by fromJson and then read through const references. Those references point into
 * the payload, so they must not outlive it.
 */
#pragma once

#include "models/app_push_settings.h"
#include "models/app_user.h"
#include "models/notify_bot_settings.h"
#include "models/subscription_record.h"

#include <QList>

#include <optional>

// What the service returns at the start of a session.
class MePayload {
public:
    MePayload() = default;
    MePayload(AppUser user, QList<SubscriptionRecord> subscriptions,
              std::optional<NotifyBotSettings> notifyBot, AppPushSettings appPushSettings);
    static MePayload fromJson(const QJsonObject &json);

    const AppUser &user() const { return m_user; }
    const QList<SubscriptionRecord> &subscriptions() const { return m_subscriptions; }
    const std::optional<NotifyBotSettings> &notifyBot() const { return m_notifyBot; }
    const AppPushSettings &appPushSettings() const { return m_appPushSettings; }

private:
    AppUser m_user;
    QList<SubscriptionRecord> m_subscriptions;
    // Empty when notify_bot is absent, null or any other non-object, since optionalObject does not
    // throw on a wrong type.
    std::optional<NotifyBotSettings> m_notifyBot;
    AppPushSettings m_appPushSettings;
};
