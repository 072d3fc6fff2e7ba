/*
 * Manages the user's Telegram API credentials and Telegram accounts. Each method awaits one
 * _request, with idPath putting a credential or account id into the path where one is needed.
 * Lists are decoded by itemsOf and single records by their fromJson, so the caller gets what the
 * service answered and not the values it sent. The account action and dialog calls hand back the
 * raw object instead, and nothing is cached here.
 */
#include "network/ostrel_api_client.h"

#include "network/ostrel_api_answers.h"

// Telegram credentials and accounts.

using ApiAnswers::idArray;
using ApiAnswers::idPath;
using ApiAnswers::itemsOf;

QCoro::Task<QList<TelegramApiCredential>> OstrelApiClient::listTelegramApis(QString token) {
    co_return itemsOf<TelegramApiCredential>(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/me/telegram-apis"), token));
}

QCoro::Task<TelegramApiCredential> OstrelApiClient::createTelegramApi(QString token, QString apiHash,
                                                                      qint64 apiId, QString name,
                                                                      QString phone, QString username) {
    // The hash is a plain string here and part of each new credential, whereas updateTelegramApi
    // takes it as an optional.
    const JsonBody requestBody{{QStringLiteral("name"), name},
                               {QStringLiteral("username"), username},
                               {QStringLiteral("api_id"), QJsonValue(apiId)},
                               {QStringLiteral("api_hash"), apiHash},
                               {QStringLiteral("phone"), phone},
                               {QStringLiteral("remark"), QString()}};
    co_return TelegramApiCredential::fromJson(
        co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/telegram-apis"), token, {}, requestBody));
}

QCoro::Task<TelegramApiCredential> OstrelApiClient::updateTelegramApi(QString token, qint64 credentialId,
                                                                      std::optional<QString> apiHash,
                                                                      qint64 apiId, QString name,
                                                                      QString phone, QString username) {
    // Name, username, api_id and phone are sent each time, so a caller that edits one passes the
    // current values of the others. The hash is optional, which lets a caller change the rest
    // without having it at hand.
    JsonBody body{{QStringLiteral("name"), name},
                  {QStringLiteral("username"), username},
                  {QStringLiteral("api_id"), QJsonValue(apiId)}};
    body.addIf(QStringLiteral("api_hash"), apiHash);
    body.add(QStringLiteral("phone"), phone);
    co_return TelegramApiCredential::fromJson(co_await _request(
        "PATCH", idPath("/api/v1/ostrel/me/telegram-apis/", credentialId), token, std::nullopt, body));
}

QCoro::Task<> OstrelApiClient::deleteTelegramApi(QString token, qint64 credentialId) {
    // The content of the answer is dropped; the caller learns no more than that the request has
    // completed.
    co_await _request("DELETE", idPath("/api/v1/ostrel/me/telegram-apis/", credentialId), token);
}

QCoro::Task<NotifyBotSettings> OstrelApiClient::getTelegramApiNotifyBot(QString token, qint64 credentialId) {
    co_return NotifyBotSettings::fromJson(co_await _request(
        "GET", idPath("/api/v1/ostrel/me/telegram-apis/", credentialId, "/notify-bot"), token));
}

QCoro::Task<QList<TelegramAccountRecord>> OstrelApiClient::listTelegramAccounts(QString token) {
    co_return itemsOf<TelegramAccountRecord>(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/me/telegram-accounts"), token));
}

QCoro::Task<TelegramAccountRecord> OstrelApiClient::createTelegramAccount(QString token, qint64 apiId,
                                                                          QString name, QString phone) {
    const JsonBody requestBody{{QStringLiteral("name"), name},
                               {QStringLiteral("phone"), phone},
                               {QStringLiteral("api_id"), QJsonValue(apiId)}};
    co_return TelegramAccountRecord::fromJson(co_await _request(
        "POST", QStringLiteral("/api/v1/ostrel/me/telegram-accounts"), token, {}, requestBody));
}

QCoro::Task<TelegramAccountRecord> OstrelApiClient::getTelegramAccount(QString token, qint64 accountId) {
    co_return TelegramAccountRecord::fromJson(
        co_await _request("GET", idPath("/api/v1/ostrel/me/telegram-accounts/", accountId), token));
}

QCoro::Task<TelegramAccountRecord> OstrelApiClient::updateTelegramAccount(QString token, qint64 accountId,
                                                                          QList<qint64> listenChatIds) {
    // The chat ids are the one thing this call changes. The list is sent whole, and an empty one
    // is sent too instead of being left out, so it cannot be used to mean "no change".
    const JsonBody requestBody{{QStringLiteral("listen_chat_ids"), idArray(listenChatIds)}};
    co_return TelegramAccountRecord::fromJson(co_await _request(
        "PATCH", idPath("/api/v1/ostrel/me/telegram-accounts/", accountId), token, {}, requestBody));
}

QCoro::Task<QJsonObject> OstrelApiClient::telegramAccountAction(QString token, qint64 accountId,
                                                                QString action,
                                                                std::optional<JsonBody> body) {
    // Used when the caller gives no body, so that the request still carries an empty JsonBody.
    const JsonBody requestBody{};
    // The action becomes the last path segment exactly as given: "start" makes the path end in
    // "/start". It is not encoded here, so it must already be fit for a URL. The answer is
    // returned undecoded, and the caller reads the fields of the action it asked for.
    co_return co_await _request(
        "POST", idPath("/api/v1/ostrel/me/telegram-accounts/", accountId) + QLatin1Char('/') + action, token,
        {}, body.value_or(requestBody));
}

QCoro::Task<QJsonObject> OstrelApiClient::telegramAccountDialogs(QString token, qint64 accountId) {
    // Returned undecoded as well, so checking the fields is up to the caller.
    co_return co_await _request("GET", idPath("/api/v1/ostrel/me/telegram-accounts/", accountId, "/dialogs"),
                                token);
}
