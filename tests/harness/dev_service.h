#pragma once

#include "dev_certificates.h"
#include "network/http_client.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QSslServer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class QSslSocket;

// A query string read as a form decoder reads it: "+" is a space, then the
// percent escapes are undone, so a client that leaves "+" raw is caught.
class DevQuery {
public:
    DevQuery() = default;
    explicit DevQuery(const QByteArray &encoded);

    // The first value of the key; the options are accepted for QUrlQuery's
    // call shape only, values are always fully decoded.
    QString queryItemValue(const QString &key, QUrl::ComponentFormattingOptions = QUrl::PrettyDecoded) const;
    bool hasQueryItem(const QString &key) const;
    const QList<std::pair<QString, QString>> &items() const { return m_items; }

private:
    QList<std::pair<QString, QString>> m_items;
};

// One request as the dev service saw it.
struct DevRequest {
    QByteArray method;
    QByteArray target; // path and query as sent
    QString path;
    DevQuery query;
    HttpHeaders headers;
    QByteArray rawBody;   // as received (sealed for enveloped requests)
    QByteArray plainBody; // opened body
    QString sessionId;
    QStringList pathArgs; // the "{id}" segments of the matched route, in order
    bool enveloped = false;
    QString rejection; // why the envelope was refused; empty when accepted

    QByteArray header(QByteArrayView name) const;
    QJsonObject json() const;
};

// What a handler answers. Sealed answers are encrypted under the request's
// session key; raw answers go out as they are.
struct DevReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    bool seal = true;
    QByteArray encryptedContentType; // for sealed binary answers
    HttpHeaders extraHeaders;

    static DevReply json(const QJsonObject &object, int status = 200);
    static DevReply bytes(const QByteArray &data, const QByteArray &contentType, int status = 200);
    static DevReply raw(int status, const QByteArray &contentType, const QByteArray &body);
};

using DevHandler = std::function<DevReply(const DevRequest &)>;

// A loopback test double of the hosted service over real TLS: the key
// exchange, the envelope (signature, time stamp window, nonce replay) and
// sealed answers, with switches that make it misbehave on purpose.
class DevService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTimestampWindowSeconds = 300;

    explicit DevService(DevCertificates certificates, QObject *parent = nullptr);
    ~DevService() override;

    bool listen(quint16 port = 0);
    // Nobody answers on the port until the next listen; open connections stay.
    void stopListening();
    quint16 port() const;
    QString baseUrl() const; // https://127.0.0.1:<port>
    const DevCertificates &certificates() const { return m_certificates; }

    // A path may hold "{id}" segments, which match one segment each and are
    // handed to the handler in DevRequest::pathArgs.
    void route(const QByteArray &method, const QString &path, DevHandler handler);
    // A route outside the envelope (plain multipart uploads, public files).
    void routePlain(const QByteArray &method, const QString &path, DevHandler handler);

    // Receives connections whose first request asks for a WebSocket upgrade,
    // with the request still unread on the socket.
    using UpgradeHandler = std::function<void(QSslSocket *)>;
    void setUpgradeHandler(UpgradeHandler handler) { m_upgradeHandler = std::move(handler); }

    // Key exchange.
    void setSessionLifetimeSeconds(qint64 seconds) { m_sessionLifetime = seconds; }
    void queueKeyExchangeReply(const DevReply &reply) { m_exchangeReplies.push_back(reply); }
    void setRefuseKeyExchange(bool refuse) { m_refuseExchange = refuse; }
    int keyExchangeCount() const { return m_exchangeCount; }
    void forgetSessions() { m_sessions.clear(); }
    // The key of a live session; none when unknown or expired.
    std::optional<QByteArray> sessionKey(const QString &sessionId) const;

    // Bearer tokens that count as signed in: those added here and those the
    // validator (the API half, for the tokens it issued) accepts.
    void addValidToken(const QString &token) { m_validTokens.insert(token); }
    void setTokenValidator(std::function<bool(const QString &)> validator) {
        m_tokenValidator = std::move(validator);
    }
    bool isValidToken(const QString &token) const {
        return m_validTokens.contains(token) || (m_tokenValidator && m_tokenValidator(token));
    }

    // Faults for the next enveloped requests, one each.
    void queueRekey(int count = 1) { m_rekeyCount += count; }
    void queueFault(const DevReply &reply) { m_faults.push_back(reply); }
    // A fault for one later request of `method` on `path` (exact, or with
    // "{id}" for any one segment): the one after `skip` others of that kind
    // have been answered normally.
    void queueFaultFor(const QByteArray &method, const QString &path, const DevReply &reply, int skip = 0) {
        m_matchedFaults.push_back({method, path, skip, reply});
    }
    void queueBadTag(int count = 1) { m_badTagCount += count; }
    // The next enveloped requests are read and handled, then their
    // connection is closed without an answer.
    void queueDroppedConnection(int count = 1) { m_droppedConnections += count; }
    // The nonce of every enveloped request seen, in order, repeats included.
    QStringList seenNonces() const;
    // The next answer sends its head and half its body, then nothing more.
    void queueStalledBody() { ++m_stalledBodies; }
    // The next answer gives no Content-Length: its body goes in chunks.
    void queueUnsizedBody() { ++m_unsizedBodies; }
    // Delay before the status line of the next answer (any request).
    void queueHeadDelay(std::chrono::milliseconds delay) { m_headDelays.push_back(delay); }
    // Delay before the status line of the next answer to `method` on `path`
    // (exact), whatever other requests come first.
    void queueHeadDelayFor(const QByteArray &method, const QString &path, std::chrono::milliseconds delay) {
        m_matchedDelays.push_back({method, path, delay});
    }
    // Writes every answer still held by a head delay now, oldest first, so
    // that a test holding one only while it looks need not wait the delay
    // out. Returns how many there were.
    int answerDelayedNow();

    const QList<DevRequest> &requests() const { return m_requests; }
    QList<DevRequest> envelopedRequests() const;
    void clearRequests() { m_requests.clear(); }
    // Requests read whose answer (or dropped connection) is still to come,
    // held back by a queued delay for instance; a clear leaves them counted.
    int unansweredRequests() const { return m_unanswered; }

Q_SIGNALS:
    void requestHandled();

private:
    struct Session {
        QByteArray key;
        qint64 expiresAt = 0;
        QSet<QString> nonces;
    };
    struct Connection {
        QByteArray buffer;
        bool busy = false;
        bool sawFirstRequest = false;
    };

    void onConnection();
    void onReadable(QSslSocket *socket);
    void respond(QSslSocket *socket, DevRequest request);
    DevReply handleKeyExchange(const DevRequest &request);
    DevReply handleEnveloped(DevRequest &request, const Session **session);
    void writeReply(QSslSocket *socket, const DevReply &reply, const Session *session);
    void writeAfter(std::chrono::milliseconds delay, std::function<void()> write);
    void runDelayedWrite(QTimer *timer);

    DevCertificates m_certificates;
    QSslServer m_server;
    struct Route {
        QByteArray method;
        QStringList segments;
        bool plain = false;
        DevHandler handler;
    };
    const Route *findRoute(DevRequest &request, bool plain) const;

    QList<Route> m_routes;
    UpgradeHandler m_upgradeHandler;
    QHash<QString, Session> m_sessions;
    QHash<QSslSocket *, Connection> m_connections;
    QList<DevRequest> m_requests;
    std::deque<DevReply> m_exchangeReplies;
    std::deque<DevReply> m_faults;
    struct MatchedFault {
        QByteArray method;
        QString path;
        int skip = 0;
        DevReply reply;
    };
    std::deque<MatchedFault> m_matchedFaults;
    std::deque<std::chrono::milliseconds> m_headDelays;
    struct MatchedDelay {
        QByteArray method;
        QString path;
        std::chrono::milliseconds delay;
    };
    std::deque<MatchedDelay> m_matchedDelays;
    struct DelayedWrite {
        QTimer *timer;
        std::function<void()> write;
    };
    std::deque<DelayedWrite> m_delayedWrites;
    qint64 m_sessionLifetime = 3600;
    int m_exchangeCount = 0;
    int m_unanswered = 0;
    int m_rekeyCount = 0;
    int m_badTagCount = 0;
    int m_stalledBodies = 0;
    int m_droppedConnections = 0;
    int m_unsizedBodies = 0;
    bool m_refuseExchange = false;
    QSet<QString> m_validTokens;
    std::function<bool(const QString &)> m_tokenValidator;
};
