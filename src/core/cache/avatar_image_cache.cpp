/*
 * Downloads account pictures and remembers the outcome, good or bad, in a hash keyed by the
 * trimmed address. resolve looks in the hash through cached, has avatarUrl turn the address into a
 * full URL, and passes a GET to the given Send, which sendThrough can build from an HttpClient.
 * Failures of the request end up as a stored "none" rather than an exception for the caller.
 */
#include "core/cache/avatar_image_cache.h"

#include "network/http_client.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAvatar, "ostrel.avatar")

AvatarImageCache &AvatarImageCache::shared() {
    static AvatarImageCache cache;
    return cache;
}

AvatarImageCache::Send AvatarImageCache::sendThrough(HttpClient &client) {
    return [client = QPointer<HttpClient>(&client)](HttpRequest request) {
        // The inner lambda is the coroutine and captures nothing: client and request are its
        // parameters, so they live in its frame even if the Send object is destroyed while the
        // request runs.
        return [](QPointer<HttpClient> to, HttpRequest r) -> QCoro::Task<HttpResponse> {
            if (!to)
                throw std::runtime_error("HTTP client gone");
            co_return co_await to->send(std::move(r));
        }(client, std::move(request));
    };
}

std::optional<QUrl> AvatarImageCache::avatarUrl(const QString &baseUrl, const QString &photoUrl) {
    const QString address = photoUrl.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    QUrl url;
    if (address.startsWith(QLatin1Char('/')) && !address.startsWith(QLatin1String("//"))) {
        QString base = baseUrl.trimmed();
        // A base ending in "/v1//" and the address "/p.png" join as "/v1/p.png", without doubled
        // slashes.
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        url = QUrl(base + address, QUrl::StrictMode);
    } else {
        url = QUrl(address, QUrl::StrictMode);
    }
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"https" && scheme != u"http") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// The outer optional tells whether there is an entry, the inner one whether that entry has bytes;
// a remembered failure is therefore a filled outer optional around an empty one.
std::optional<std::optional<QByteArray>> AvatarImageCache::cached(const QString &photoUrl) const {
    const auto found = m_bytesByUrl.constFind(photoUrl.trimmed());
    if (found == m_bytesByUrl.cend())
        return std::nullopt;
    return *found;
}

QCoro::Task<std::optional<QByteArray>> AvatarImageCache::resolve(Send send, QString baseUrl,
                                                                 QString photoUrl) {
    const QString address = photoUrl.trimmed();
    if (address.isEmpty())
        co_return std::nullopt;
    if (const auto hit = cached(address))
        co_return *hit;
    std::optional<QByteArray> bytes;
    if (const std::optional<QUrl> url = avatarUrl(baseUrl, address)) {
        HttpRequest request{
            "GET", *url, {}, std::nullopt, [](const HttpResponse &) { return kMaxAvatarBytes; }};
        try {
            const HttpResponse response = co_await send(std::move(request));
            if (response.status == 200 && !response.body.isEmpty())
                bytes = response.body;
        } catch (const std::exception &error) {
            // Nothing is reported: the initial shows instead.
            qCDebug(lcAvatar).noquote() << "avatar download failed:" << error.what();
        }
    }
    // Reached after a failure as well, which is what stops a second try. The insert copies the
    // bytes, so it has to come before they are handed out.
    m_bytesByUrl.insert(address, bytes);
    co_return bytes;
}
