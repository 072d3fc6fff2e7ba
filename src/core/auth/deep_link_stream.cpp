/*
 * Passes links on to listeners as signals; text is parsed first and ends in either linkReceived or
 * linkError.
 */
#include "core/auth/deep_link_stream.h"

DeepLinkStream::DeepLinkStream(QObject *parent) : QObject(parent) {}

DeepLinkStream *DeepLinkStream::instance() {
    static DeepLinkStream stream;
    return &stream;
}

void DeepLinkStream::deliver(const QUrl &link) {
    Q_EMIT linkReceived(link);
}

void DeepLinkStream::deliverText(const QString &text) {
    const QUrl link(text.trimmed(), QUrl::StrictMode);
    // Even strict parsing accepts a relative text such as "abc", so the scheme is checked too.
    if (!link.isValid() || link.scheme().isEmpty()) {
        reportError(QStringLiteral("not a link: ") + link.errorString());
        return;
    }
    deliver(link);
}

void DeepLinkStream::reportError(const QString &error) {
    Q_EMIT linkError(error);
}
