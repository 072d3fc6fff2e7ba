#pragma once

#include "core/cache/ostrel_media_cache.h"

#include <QUrl>

class HttpClient;

// A media fetch by a plain GET of the address (no envelope, no token), through
// the process's HTTP client and so its TLS trust. Fails with the client's
// errors, or MediaFetchError for an answer outside 200 to 299.
MediaFetch httpMediaFetch(HttpClient &client, QUrl url);

class MediaFetchError : public std::runtime_error {
public:
    MediaFetchError(const QString &message, int status)
        : std::runtime_error(message.toStdString()), m_message(message), m_status(status) {}
    const QString &message() const noexcept { return m_message; }
    int status() const noexcept { return m_status; }

private:
    QString m_message;
    int m_status;
};
