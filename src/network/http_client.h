#pragma once

#include "network/extra_ca_trust.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// Header lists keep their order and the case of their names.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpResponse;

// The most body bytes an answer may bring, chosen from its head (status and
// headers); negative: no bound.
using BodyLimit = std::function<qint64(const HttpResponse &head)>;

struct HttpRequest {
    QByteArray method;
    QUrl url;
    HttpHeaders headers;
    std::optional<QByteArray> body;
    BodyLimit bodyLimit; // none: no bound
};

struct HttpResponse {
    int status = 0;
    QByteArray reasonPhrase;
    HttpHeaders headers;
    QByteArray body;

    // Case-insensitive lookup; an empty array when absent.
    QByteArray header(QByteArrayView name) const;
    // Replaces the first header of that name (any case) or appends it.
    void setHeader(const QByteArray &name, const QByteArray &value);
};

// The process's HTTP client: one network access manager and the TLS trust
// every request uses. Verification is always on; extra CAs only add trust.
class HttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kDefaultHeadTimeout{20};

    // Answers are read whole into memory on the GUI thread, so each kind has
    // a bound: JSON, and media by their content type.
    static constexpr qint64 kJsonAnswerLimit = 16LL * 1024 * 1024;
    static qint64 mediaAnswerLimit(QByteArrayView contentType);
    // The most a reply buffers before its body is read on: Qt's HTTP stack
    // stops reading the socket there, so an answer is taken in (and refused)
    // in steps of this size, never piling up behind the bound.
    static constexpr qint64 kReadChunk = 256LL * 1024;

    // Body bytes held by the answers being read now: 0 once every answer
    // has been handed over or refused.
    qint64 bodyBytesHeld() const { return m_bodyBytesHeld; }

    explicit HttpClient(QObject *parent = nullptr);

    // Trust these CAs in addition to the system's (a development CA).
    void addCaCertificates(const QList<QSslCertificate> &certificates);
    // The configuration of every connection: Qt's default, whose CA list is
    // left alone so that the system's roots are looked up.
    QSslConfiguration sslConfiguration() const;
    // The CAs trusted besides the system's: the build's and the added ones.
    // Replies of network() are checked against them by this client; a socket
    // of another kind takes them itself (see ExtraCaTrust).
    ExtraCaTrust extraCaTrust() const;
    QNetworkAccessManager *network() { return &m_network; }

    // Sends the request, waiting at most `headTimeout` for the status and
    // headers, then reads the body for as long as it keeps arriving. Throws
    // TransportTimeoutError when the head does not arrive in time or the body
    // stalls for as long, HttpClientError when no HTTP answer could be had
    // at all, and ResponseTooLargeError as soon as the answer is known to
    // pass the request's body limit (from Content-Length where given, else
    // while reading).
    QCoro::Task<HttpResponse> send(HttpRequest request,
                                   std::chrono::milliseconds headTimeout = kDefaultHeadTimeout);

private:
    QNetworkAccessManager m_network;
    qint64 m_bodyBytesHeld = 0;
    // Qt's default configuration loads the TLS backend, a noticeable part of
    // start-up, so a worker makes it (and reads the build's CAs) while the
    // GUI thread goes on; the first request waits for it without blocking.
    struct TlsBase {
        QSslConfiguration configuration;
        QList<QSslCertificate> buildCas;
    };
    static QFuture<TlsBase> prepareTlsBase();
    QFuture<TlsBase> m_tlsBase;
    // Set from the worker's result when first needed; the added CAs go on
    // top of the build's.
    void settleTls() const;
    mutable std::optional<QSslConfiguration> m_ssl;
    mutable ExtraCaTrust m_trust;
};
