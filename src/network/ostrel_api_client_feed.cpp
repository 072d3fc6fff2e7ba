/*
 * Implements reading and deleting feed items, loading their media, and managing subscriptions.
 * JSON operations go through _request(), with ids in the path and filters in the query. Media
 * loading instead rewrites the given URL onto this client's base URL, sends it through the
 * transport, and maps transport failures and error statuses to OstrelApiException itself. Creating
 * and updating a subscription share one body builder, so the two requests carry the same fields.
 */
#include "network/ostrel_api_client.h"

#include "network/ostrel_api_answers.h"
#include "network/transport_errors.h"

// Feed and subscriptions.

using ApiAnswers::idArray;
using ApiAnswers::idPath;
using ApiAnswers::isSuccess;
using ApiAnswers::itemsOf;

QCoro::Task<FeedPage> OstrelApiClient::getFeed(QString token, int page, QString keyword, QString keywordMode,
                                               std::optional<qint64> subscriptionId) {
    // Page size is fixed at 20, so the page number alone moves the window. Page 2 with keyword "
    // news " and no subscription asks for page, page_size, keyword "news" and keyword_mode.
    QueryItems query{{QStringLiteral("page"), QString::number(page)},
                     {QStringLiteral("page_size"), QStringLiteral("20")}};
    const QString trimmed = keyword.trimmed();
    // A keyword of spaces alone counts as none, and the mode is then dropped too, since it has no
    // meaning without a keyword.
    if (!trimmed.isEmpty()) {
        query.append({QStringLiteral("keyword"), trimmed});
        query.append({QStringLiteral("keyword_mode"), keywordMode});
    }
    // Tests for presence, not for a non-zero value, so an id of 0 would still be sent as a filter.
    if (subscriptionId)
        query.append({QStringLiteral("subscription_id"), QString::number(*subscriptionId)});
    co_return FeedPage::fromJson(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/feed"), token, query));
}

QCoro::Task<FeedItem> OstrelApiClient::getFeedItem(QString token, qint64 itemId) {
    co_return FeedItem::fromJson(co_await _request("GET", idPath("/api/v1/ostrel/feed/", itemId), token));
}

QCoro::Task<> OstrelApiClient::deleteFeedItem(QString token, qint64 itemId) {
    co_await _request("DELETE", idPath("/api/v1/ostrel/feed/", itemId), token);
}

QCoro::Task<> OstrelApiClient::deleteFeedItems(QString token, QList<qint64> itemIds) {
    const JsonBody requestBody{{QStringLiteral("item_ids"), idArray(itemIds)}};
    // The ids travel in the body; without them this would be "clear the feed".
    co_await _request("DELETE", QStringLiteral("/api/v1/ostrel/feed"), token, {}, requestBody);
}

// Sends no body, and that absence is the whole difference from deleteFeedItems(). Take care when
// changing how either one passes its arguments.
QCoro::Task<> OstrelApiClient::clearFeed(QString token) {
    co_await _request("DELETE", QStringLiteral("/api/v1/ostrel/feed"), token);
}

QCoro::Task<QByteArray> OstrelApiClient::getFeedMedia(QString token, QString mediaUrl) {
    const QUrl media(mediaUrl);
    // Kept fully encoded so that an escape such as %2F stays one; decoded, it would become a
    // separator and change the path.
    QString path = media.path(QUrl::FullyEncoded);
    const qsizetype at = path.indexOf(QLatin1String("/api/v1/web/item-media/"));
    // Replaces the first match and keeps what surrounds it: "/api/v1/web/item-media/42" becomes
    // "/api/v1/ostrel/feed-media/42". A path without the marker is used as it is.
    if (at >= 0)
        path.replace(at, int(qstrlen("/api/v1/web/item-media/")),
                     QStringLiteral("/api/v1/ostrel/feed-media/"));
    QUrl uri(m_baseUrl + path);
    // The query is copied separately because path() does not include it. It is already encoded,
    // which is the form StrictMode expects.
    if (media.hasQuery())
        uri.setQuery(media.query(QUrl::FullyEncoded), QUrl::StrictMode);
    // Declared outside the try block because the status check and the return below still need it.
    HttpResponse response;
    // Handlers are tried in order, so the general std::exception has to stay last; placed first,
    // it would hide the more specific messages of the types derived from it.
    try {
        HttpHeaders headers{{"Authorization", "Bearer " + token.toUtf8()}};
        response = co_await m_transport->sendBytes(std::move(headers), uri);
    } catch (const TransportTimeoutError &) {
        throw OstrelApiException(QStringLiteral("媒体加载超时。"));
    } catch (const SecureTransportException &error) {
        throw OstrelApiException(error.message());
    } catch (const std::exception &) {
        throw OstrelApiException(QStringLiteral("媒体加载失败。"));
    }
    // Reached when an answer did arrive but with an error status. A 401 also sets the last
    // argument to true; a 404 produces the same message with its own number and false.
    if (!isSuccess(response.status))
        throw OstrelApiException(QStringLiteral("媒体加载失败（%1）").arg(response.status), std::nullopt,
                                 response.status == 401);
    co_return response.body;
}

// ---- subscriptions -------------------------------------------------------------------

namespace {

// An ordinary function, not a coroutine, so reference parameters are fine: the body is complete
// before _request() is called. An empty keyword list becomes an empty array rather than a missing
// key.
JsonBody subscriptionBody(bool enabled, const QStringList &keywords, const QString &sourceChatId,
                          const QString &sourceChatTitle, const QString &sourceCode) {
    return JsonBody{{QStringLiteral("keywords"), QJsonArray::fromStringList(keywords)},
                    {QStringLiteral("source_code"), sourceCode},
                    {QStringLiteral("source_chat_id"), sourceChatId},
                    {QStringLiteral("source_chat_title"), sourceChatTitle},
                    {QStringLiteral("is_enabled"), enabled}};
}

} // namespace

QCoro::Task<QList<SubscriptionRecord>> OstrelApiClient::getSubscriptions(QString token) {
    co_return itemsOf<SubscriptionRecord>(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/me/subscriptions"), token));
}

// The answer is discarded, so the new subscription's id is not returned. Call getSubscriptions()
// afterwards to obtain it.
QCoro::Task<> OstrelApiClient::createSubscription(QString token, bool enabled, QStringList keywords,
                                                  QString sourceChatId, QString sourceChatTitle,
                                                  QString sourceCode) {
    co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/subscriptions"), token, {},
                      subscriptionBody(enabled, keywords, sourceChatId, sourceChatTitle, sourceCode));
}

// Sends the full set of fields despite being a PATCH, so an empty title or keyword list passed
// here goes out as the new value.
QCoro::Task<> OstrelApiClient::updateSubscription(QString token, qint64 subscriptionId, bool enabled,
                                                  QStringList keywords, QString sourceChatId,
                                                  QString sourceChatTitle, QString sourceCode) {
    co_await _request("PATCH", idPath("/api/v1/ostrel/me/subscriptions/", subscriptionId), token, {},
                      subscriptionBody(enabled, keywords, sourceChatId, sourceChatTitle, sourceCode));
}

// The id in the path is the sole selector; the request has no body.
QCoro::Task<> OstrelApiClient::deleteSubscription(QString token, qint64 subscriptionId) {
    co_await _request("DELETE", idPath("/api/v1/ostrel/me/subscriptions/", subscriptionId), token);
}
