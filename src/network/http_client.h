#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// Header lists keep their order and the case of their names.
using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;
    QUrl url;
    HttpHeaders headers;
    std::optional<QByteArray> body;
};

struct HttpResponse {
    int status = 0;
    QByteArray reasonPhrase;
    HttpHeaders headers;
    QByteArray body;

    // Case-insensitive lookup; an empty array when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // Replaces the first header of that name (any case) or appends it.
    void setHeader(const QByteArray &name, const QByteArray &value);
};

// The process's HTTP client: one network access manager and the TLS trust
// every request uses. Verification is always on; extra CAs only add trust.
class HttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kDefaultHeadTimeout{20};

    explicit HttpClient(QObject *parent = nullptr);

    // Trust these CAs in addition to the system's (a development CA).
    void addCaCertificates(const QList<QSslCertificate> &certificates);
    QSslConfiguration sslConfiguration() const;
    QNetworkAccessManager *network() { return &m_network; }

    // Sends the request, waiting at most `headTimeout` for the status and
    // headers, then reads the body for as long as it keeps arriving. Throws
    // TransportTimeoutError when the head does not arrive in time or the body
    // stalls for as long, and HttpClientError when no HTTP answer could be
    // had at all.
    QCoro::Task<HttpResponse> send(HttpRequest request,
                                   std::chrono::milliseconds headTimeout = kDefaultHeadTimeout);

private:
    QNetworkAccessManager m_network;
    // Made on first use: Qt's default configuration loads the TLS backend,
    // a noticeable part of start-up, and nothing needs it before a request.
    mutable std::optional<QSslConfiguration> m_ssl;
    QList<QSslCertificate> m_extraCas;
};
