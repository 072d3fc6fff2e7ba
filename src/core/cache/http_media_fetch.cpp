#include "core/cache/http_media_fetch.h"

#include "network/http_client.h"

#include <QPointer>

namespace {

// A plain coroutine, so its arguments live in its own frame rather than in
// the lambda that starts it.
QCoro::Task<QByteArray> fetchBytes(QPointer<HttpClient> client, QUrl url) {
    if (!client)
        throw MediaFetchError(QStringLiteral("HTTP client gone"), 0);
    HttpRequest request{"GET", url, {}, std::nullopt, [](const HttpResponse &head) {
                            return HttpClient::mediaAnswerLimit(head.header("content-type"));
                        }};
    const HttpResponse response = co_await client->send(std::move(request));
    if (response.status < 200 || response.status > 299) {
        // Queries may carry signed parameters; the message names the path only.
        throw MediaFetchError(
            QStringLiteral("HTTP %1 for %2")
                .arg(response.status)
                .arg(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)),
            response.status);
    }
    co_return response.body;
}

} // namespace

MediaFetch httpMediaFetch(HttpClient &client, QUrl url) {
    return [client = QPointer<HttpClient>(&client), url] { return fetchBytes(client, url); };
}
