/*
 * Implements the operations on notification bots: the bots themselves, their recipients, their
 * statistics and the routes that tie chats to them. Each one puts the ids into the path, sends the
 * remaining values as a query or JSON body through _request(), and converts the answer with a
 * model's fromJson() or, for lists, with itemsOf(). No bot data is kept between calls, so after a
 * change the caller works with the returned value or lists again. Routes have one address for two
 * kinds of change, and the keys in the body tell them apart.
 */
#include "network/ostrel_api_client.h"

#include "network/ostrel_api_answers.h"

// Notification and relay bots.

using ApiAnswers::idPath;
using ApiAnswers::itemsOf;

QCoro::Task<QList<NotifyBotSettings>> OstrelApiClient::listNotifyBots(QString token) {
    co_return itemsOf<NotifyBotSettings>(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/me/notify-bots"), token));
}

QCoro::Task<NotifyBotSettings> OstrelApiClient::createNotifyBot(QString token) {
    // An empty body is still a body: it reaches _request() as a set optional, unlike the
    // std::nullopt that stands for no body.
    const JsonBody requestBody{};
    co_return NotifyBotSettings::fromJson(co_await _request(
        "POST", QStringLiteral("/api/v1/ostrel/me/notify-bots"), token, std::nullopt, requestBody));
}

QCoro::Task<NotifyBotSettings>
OstrelApiClient::updateNotifyBotById(QString token, qint64 botId, std::optional<QString> botToken,
                                     bool enabled, std::optional<QString> notifyEnd,
                                     std::optional<QString> notifyStart,
                                     std::optional<QString> offHoursMessage, bool skipSaveProbe) {
    // The switch is sent on every update, while the other values go through addIf() as optionals.
    // A caller who only wants to change the message must still pass the bot's current enabled
    // state.
    JsonBody body;
    body.addIf(QStringLiteral("bot_token"), botToken);
    body.add(QStringLiteral("is_enabled"), enabled);
    body.addIf(QStringLiteral("notify_start"), notifyStart)
        .addIf(QStringLiteral("notify_end"), notifyEnd)
        .addIf(QStringLiteral("off_hours_message"), offHoursMessage);
    // The key is left out when the flag is false, so `false` is never sent explicitly.
    if (skipSaveProbe)
        body.add(QStringLiteral("skip_save_probe"), true);
    co_return NotifyBotSettings::fromJson(co_await _request(
        "PATCH", idPath("/api/v1/ostrel/me/notify-bots/", botId), token, std::nullopt, body));
}

QCoro::Task<> OstrelApiClient::deleteNotifyBotById(QString token, qint64 botId) {
    co_await _request("DELETE", idPath("/api/v1/ostrel/me/notify-bots/", botId), token);
}

QCoro::Task<QList<NotifyBotRecipient>> OstrelApiClient::listNotifyBotRecipients(QString token, qint64 botId) {
    co_return itemsOf<NotifyBotRecipient>(
        co_await _request("GET", idPath("/api/v1/ostrel/me/notify-bots/", botId, "/recipients"), token));
}

QCoro::Task<NotifyBotRecipientsAndSchedules>
OstrelApiClient::replaceNotifyBotRecipientsAndSchedules(QString token, qint64 botId,
                                                        QList<NotifyBotRecipient> recipients) {
    // Converted up front because the body takes a list of JSON objects. An empty input gives an
    // empty array, so the request then names no recipients at all.
    QList<JsonBody> list;
    for (const NotifyBotRecipient &recipient : recipients)
        list.append(recipient.toJson());
    JsonBody requestBody;
    requestBody.add(QStringLiteral("recipients"), list);
    // The schedules go out as an empty array on each call; this method has no parameter for them.
    // The schedules in the result are whatever the answer contains.
    requestBody.add(QStringLiteral("schedules"), QList<JsonBody>());
    // Held in a variable because two lists are read from it; the keys are named since the answer
    // is not a single plain list.
    const QJsonObject answer = co_await _request(
        "PUT", idPath("/api/v1/ostrel/me/notify-bots/", botId, "/recipients"), token, {}, requestBody);
    co_return NotifyBotRecipientsAndSchedules{
        itemsOf<NotifyBotRecipient>(answer, QStringLiteral("recipients")),
        itemsOf<NotifyBotSchedule>(answer, QStringLiteral("schedules"))};
}

QCoro::Task<NotifyBotRecipient> OstrelApiClient::updateNotifyBotRecipient(QString token, qint64 botId,
                                                                          qint64 recipientId, bool enabled) {
    const JsonBody requestBody{{QStringLiteral("is_enabled"), enabled}};
    // idPath() places one id, so the second is appended by hand. Bot 7 and recipient 12 give a
    // path ending in "/notify-bots/7/recipients/12".
    co_return NotifyBotRecipient::fromJson(co_await _request(
        "PATCH",
        idPath("/api/v1/ostrel/me/notify-bots/", botId, "/recipients/") + QString::number(recipientId), token,
        {}, requestBody));
}

QCoro::Task<NotifyBotRelayStats> OstrelApiClient::getNotifyBotRelayStats(QString token, qint64 botId,
                                                                         QString range) {
    // The range is passed on as given, with no check here, so an unknown value is for the service
    // to judge.
    const QueryItems query{{QStringLiteral("range"), range}};
    co_return NotifyBotRelayStats::fromJson(
        co_await _request("GET", idPath("/api/v1/ostrel/me/notify-bots/", botId, "/stats"), token, query));
}

QCoro::Task<QList<NotifyBotRoute>> OstrelApiClient::listNotifyBotRoutes(QString token) {
    co_return itemsOf<NotifyBotRoute>(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/me/notify-bot-routes"), token));
}

QCoro::Task<> OstrelApiClient::setNotifyBotRoute(QString token, qint64 telegramChatId,
                                                 std::optional<qint64> notifyBotId) {
    // The null is written out so that "no bot for this chat" reaches the service as a value.
    // Leaving the key out would make it look as if the field had not been mentioned.
    const JsonBody requestBody{{QStringLiteral("telegram_chat_id"), QJsonValue(telegramChatId)},
                               {QStringLiteral("notify_bot_id"),
                                notifyBotId ? QJsonValue(*notifyBotId) : QJsonValue(QJsonValue::Null)}};
    co_await _request("PATCH", QStringLiteral("/api/v1/ostrel/me/notify-bot-routes"), token, {}, requestBody);
}

QCoro::Task<> OstrelApiClient::saveNotifyBotRule(QString token, qint64 notifyBotId) {
    // Uses the same method and path as setNotifyBotRoute(), but this body covers chats and
    // subscriptions as a whole: both "all" flags are true and the matching id arrays are empty. It
    // carries no telegram_chat_id, the key that marks a change for a single chat.
    const JsonBody requestBody{{QStringLiteral("notify_bot_id"), QJsonValue(notifyBotId)},
                               {QStringLiteral("all_chats"), true},
                               {QStringLiteral("telegram_chat_ids"), QJsonArray()},
                               {QStringLiteral("all_subscriptions"), true},
                               {QStringLiteral("subscription_ids"), QJsonArray()}};
    co_await _request("PATCH", QStringLiteral("/api/v1/ostrel/me/notify-bot-routes"), token, {}, requestBody);
}
