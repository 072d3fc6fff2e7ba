#pragma once

#include "base/utils/shared_task.h"
#include "network/http_client.h"
#include "network/secure_transport_crypto.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class PreferencesStore;

// One agreed encryption session with the service.
struct TransportSession {
    QString sessionId;
    SessionKey key; // 32-byte AES-256 and HMAC key chosen by the client
    QDateTime expiresAt;
};

// The signed handshake and frame keys of one realtime connection attempt. It
// keeps its key after the transport's session has moved on.
class SecureWebSocketSession {
public:
    QString sessionId;
    SessionKey key;
    QDateTime expiresAt;
    HttpHeaders headers; // X-Session-Id, X-Device-Id, X-Timestamp, X-Nonce, X-Signature

    QByteArray encryptFrame(const QByteArray &plain, qint64 sequence) const;
    QByteArray decryptFrame(const QByteArray &sealed, qint64 sequence) const;

    // session id, U+0000, direction word, U+0000, decimal sequence number.
    static QByteArray _frameAAD(const QString &sessionId, QLatin1StringView direction, qint64 sequence);
};

// The encryption layer under every call to the service: session agreement by
// RSA, sealed and signed requests, opened answers, signed WebSocket handshakes.
class SecureTransport {
public:
    using PublicKeyLoader = std::function<QString()>;
    using Clock = std::function<QDateTime()>;

    static constexpr int kExpiryMarginSeconds = 30;
    // The furthest expiry a date holds in milliseconds; a larger one is held here.
    static constexpr double kLatestExpirySeconds = 9.0e15;
    static inline const QString kDeviceIdKey = QStringLiteral("quenda_ostrel_transport_device_id");

    // `loadPublicKey` defaults to the embedded service key asset.
    SecureTransport(QString baseUrl, HttpClient *client, PreferencesStore *preferences,
                    PublicKeyLoader loadPublicKey = {});

    const QString &baseUrl() const { return m_baseUrl; }
    HttpClient *client() const { return m_client; }

    QCoro::Task<QString> deviceID();

    // Forgets the current session when its id matches; an exchange in flight is untouched.
    void invalidateSession(const QString &sessionId);

    // Answers are bounded: JSON by HttpClient::kJsonAnswerLimit, media by
    // their inner content type; a larger one fails with ResponseTooLargeError.
    // One sealed and signed request, with at most one re-key retry; the answer opened.
    QCoro::Task<HttpResponse> send(std::optional<QByteArray> plainBody, HttpHeaders headers,
                                   QByteArray method, QUrl uri);
    // A sealed GET for binary content (feed media).
    QCoro::Task<HttpResponse> sendBytes(HttpHeaders headers, QUrl uri);
    QCoro::Task<SecureWebSocketSession> createWebSocketSession(QUrl uri);

    // The embedded service key (":/assets/security/ostrel-api-rsa-public.pem"), read once.
    static QString _loadPublicKeyAsset();

    // Diagnostics shared with the other network code.
    static QString _bodyPreview(const QByteArray &bytes);
    // The binary form of a preview from the body's first bytes and its size.
    static QString binaryPreview(QByteArrayView head, qsizetype totalBytes);
    static constexpr qsizetype kPreviewHeadBytes = 24;
    static bool _looksLikeBinary(QByteArrayView bytes);
    static QString _safeHeaderMap(const HttpHeaders &headers);
    // Lower-cased "content-type" header, empty when absent.
    static QString _contentType(const HttpResponse &response);
    // The content type begins with "application/json".
    static bool _isJSON(const HttpResponse &response);
    // A text of more than 400 code points cut to them, with a note of how many went.
    static QString _truncateForLog(const QString &text);
    static QString _errorMessage(const QJsonObject &body);

    // The readers of the service's answers. They hold no state of the
    // transport, so each can be fed an answer on its own.
    // The session a key-exchange answer agrees for `key`; throws
    // SecureTransportException or JsonTypeError.
    static TransportSession readKeyExchangeAnswer(const HttpResponse &response, SessionKey key);
    // A 401 that asks for a new session.
    static bool _requestsRekey(const HttpResponse &response);
    // The answer opened with `key`: a sealed body becomes UTF-8 JSON; a
    // plain JSON error passes; anything else throws SecureTransportException.
    static HttpResponse _decryptResponse(HttpResponse response, const SessionKey &key,
                                         const QByteArray &method, const QUrl &uri);
    // The same for binary content, which takes its inner content type.
    static HttpResponse _decryptBinaryResponse(HttpResponse response, const SessionKey &key);

    // Tests: a fixed clock, a shorter head limit, and a look at the session.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setHeadTimeout(std::chrono::milliseconds timeout) { m_headTimeout = timeout; }
    std::optional<TransportSession> sessionForTesting() const { return m_session; }
    QByteArrayView sessionKeyForTesting() const {
        return m_session ? m_session->key.bytes() : QByteArrayView();
    }

private:
    enum class AnswerKind { json, binary };

    QCoro::Task<QString> _loadDeviceID();
    QCoro::Task<TransportSession> _currentSession();
    QCoro::Task<TransportSession> _exchange();
    QCoro::Task<HttpResponse> _sendRequest(HttpRequest request);
    QCoro::Task<HttpResponse> _sendWithSession(const HttpHeaders &headers, const QByteArray &method,
                                               const TransportSession &session, const QUrl &uri,
                                               const std::optional<QByteArray> &plainBody,
                                               BodyLimit bodyLimit);
    QCoro::Task<std::pair<HttpResponse, TransportSession>> sendWithRekey(std::optional<QByteArray> plainBody,
                                                                         HttpHeaders headers,
                                                                         QByteArray method, QUrl uri,
                                                                         bool logRetry, BodyLimit bodyLimit);
    static QJsonObject _decodeJSON(const QByteArray &bytes, const QString &contentType, const QString &stage,
                                   int status);
    static void _logHttpExchange(const QByteArray &method, const HttpResponse &response, const QString &stage,
                                 const QUrl &uri);
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

    QString m_baseUrl;
    HttpClient *m_client;
    PreferencesStore *m_preferences;
    PublicKeyLoader m_loadPublicKey;
    Clock m_clock;
    std::chrono::milliseconds m_headTimeout = HttpClient::kDefaultHeadTimeout;
    std::optional<TransportSession> m_session;
    SharedTask<TransportSession> m_pendingExchange;
};
