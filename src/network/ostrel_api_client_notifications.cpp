/*
 * Wraps the push settings, system notification and feedback endpoints in coroutines. A method
 * builds its path and, where needed, a JsonBody, awaits _request with the caller's token and
 * decodes the object that comes back; submitFeedback returns nothing. Parameters are taken by
 * value because the coroutine frame must own them while the request is pending.
 */
#include "network/ostrel_api_client.h"

#include "network/ostrel_api_answers.h"

// Push settings, system notifications and feedback.

JsonBody FeedbackAttachmentInput::toJson() const {
    return JsonBody{{QStringLiteral("file_name"), fileName},
                    {QStringLiteral("media_type"), mediaType},
                    {QStringLiteral("mime_type"), mimeType},
                    {QStringLiteral("data"), data}};
}

QCoro::Task<AppPushSettings> OstrelApiClient::getAppPushSettings(QString token) {
    co_return AppPushSettings::fromJson(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/me/app-push"), token));
}

// Sends all six settings on each call, so a caller that changes one must pass the current values
// of the others. Mind the order: each end time comes before its start time, and swapped strings
// still compile.
QCoro::Task<AppPushSettings> OstrelApiClient::updateAppPushSettings(QString token, bool dndEnabled,
                                                                    QString dndEnd, QString dndStart,
                                                                    bool enabled, QString notifyEnd,
                                                                    QString notifyStart) {
    const JsonBody requestBody{
        {QStringLiteral("is_enabled"), enabled},   {QStringLiteral("notify_start"), notifyStart},
        {QStringLiteral("notify_end"), notifyEnd}, {QStringLiteral("dnd_enabled"), dndEnabled},
        {QStringLiteral("dnd_start"), dndStart},   {QStringLiteral("dnd_end"), dndEnd}};
    co_return AppPushSettings::fromJson(
        co_await _request("PATCH", QStringLiteral("/api/v1/ostrel/me/app-push"), token, {}, requestBody));
}

QCoro::Task<SystemNotificationPageData> OstrelApiClient::getSystemNotifications(QString token) {
    // Fetches a single page, page 1 with a size of 50; nothing here asks for the next one.
    co_return SystemNotificationPageData::fromJson(co_await _request(
        "GET", QStringLiteral("/api/v1/ostrel/me/system-notifications?page=1&page_size=50"), token));
}

QCoro::Task<qint64> OstrelApiClient::markSystemNotificationsRead(QString token) {
    const QJsonObject answer =
        co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/system-notifications/read-all"), token);
    const QJsonValue updated = answer.value(QLatin1String("updated"));
    // A missing or null count is taken as 0, while any other non-number, such as the string "3",
    // throws.
    if (updated.isUndefined() || updated.isNull())
        co_return 0;
    if (!updated.isDouble())
        throw JsonTypeError("updated is not a num");
    co_return static_cast<qint64>(updated.toDouble());
}

QCoro::Task<> OstrelApiClient::submitFeedback(QString token, QString content,
                                              QList<FeedbackAttachmentInput> attachments) {
    JsonBody body{{QStringLiteral("content"), content}};
    // With no attachments the key is left out altogether instead of being sent as an empty list.
    if (!attachments.isEmpty()) {
        QList<JsonBody> list;
        for (const FeedbackAttachmentInput &attachment : attachments)
            list.append(attachment.toJson());
        body.add(QStringLiteral("attachments"), list);
    }
    co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/feedback"), token, std::nullopt, body);
}
