/*
 * Builds the session-start payload from one JSON object, leaving each part to the fromJson of its
 * own record type.
 */
#include "models/me_payload.h"

#include "models/json_reader.h"

MePayload::MePayload(AppUser user, QList<SubscriptionRecord> subscriptions,
                     std::optional<NotifyBotSettings> notifyBot, AppPushSettings appPushSettings)
    : m_user(std::move(user)), m_subscriptions(std::move(subscriptions)), m_notifyBot(std::move(notifyBot)),
      m_appPushSettings(std::move(appPushSettings)) {}

MePayload MePayload::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "MePayload");
    // A missing user or app_push_settings is read from an empty object, while one non-object
    // element in subscriptions throws and no payload is built.
    return MePayload(r.objectWithDefault<AppUser>("user"), r.strictList<SubscriptionRecord>("subscriptions"),
                     r.optionalObject<NotifyBotSettings>("notify_bot"),
                     r.objectWithDefault<AppPushSettings>("app_push_settings"));
}
