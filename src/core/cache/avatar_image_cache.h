#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class HttpClient;
struct HttpRequest;
struct HttpResponse;

// The account pictures of this run, by trimmed address: each address is
// downloaded at most once, and a failed one is not tried again until the
// program restarts. Kept for the life of the process.
class AvatarImageCache {
public:
    using Send = std::function<QCoro::Task<HttpResponse>(HttpRequest request)>;

    // A picture is small; a larger answer is refused while it arrives.
    static constexpr qint64 kMaxAvatarBytes = 4LL * 1024 * 1024;

    // The process's cache.
    static AvatarImageCache &shared();
    // Plain requests through `client`: no envelope, no token, no API headers.
    static Send sendThrough(HttpClient &client);

    // Where `photoUrl` points: http and https addresses as they are, an
    // address starting with "/" under `baseUrl`; none for anything else
    // (other schemes, relative paths, no host).
    static std::optional<QUrl> avatarUrl(const QString &baseUrl, const QString &photoUrl);

    // What the cache holds for `photoUrl` (trimmed): no entry, or the bytes
    // or none of an earlier download.
    std::optional<std::optional<QByteArray>> cached(const QString &photoUrl) const;

    // The picture's bytes, or none when the address is empty or refused, the
    // request fails, the status is not exactly 200 or the body is empty.
    QCoro::Task<std::optional<QByteArray>> resolve(Send send, QString baseUrl, QString photoUrl);

private:
    QHash<QString, std::optional<QByteArray>> m_bytesByUrl;
};
