/*
 * Carries HTTP calls over an encrypted session: a random key goes to the service under its public
 * key, the answer names the session, and later requests are sealed and signed with that key. send
 * and sendBytes pass through sendWithRekey, which gets a session, sends, and exchanges a new key
 * once if the service asks for it. The answer is then opened with the key of the session that sent
 * the request. createWebSocketSession signs a handshake with the same kind of session and provides
 * the key for sealing frames. Concurrent calls share m_session and m_pendingExchange, so they wait
 * on one exchange.
 */
#include "network/secure_transport.h"

#include "base/config/preferences_store.h"
#include "models/json_type_error.h"
#include "network/log_redaction.h"
#include "network/secure_transport_crypto.h"
#include "network/transport_errors.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

Q_LOGGING_CATEGORY(lcTransport, "ostrel.transport")

namespace {

constexpr int kPreviewLimit = 400;

const QByteArray kOctetStream = QByteArrayLiteral("application/octet-stream");

// A sealed answer carries its nonce and tag besides the bound's content.
constexpr qint64 kSealOverhead = SecureTransportCrypto::kNonceBytes + SecureTransportCrypto::kTagBytes;

// The size bound for a JSON answer, picked from its headers. A sealed answer may exceed the plain
// limit by exactly the nonce and the tag, so content that just fits the limit is accepted sealed
// or not.
qint64 jsonLimit(const HttpResponse &head) {
    const bool sealed = head.header("content-type").trimmed().toLower().startsWith(kOctetStream);
    return HttpClient::kJsonAnswerLimit + (sealed ? kSealOverhead : 0);
}

// A media answer by the kind it says it holds; an error answer is JSON.
qint64 mediaLimit(const HttpResponse &head) {
    const QByteArray type = head.header("content-type").trimmed().toLower();
    // A sealed media answer is labelled octet-stream whatever it holds, so its bound comes from
    // the inner type in x-encrypted-content-type, plus the room the seal takes.
    if (type.startsWith(kOctetStream))
        return HttpClient::mediaAnswerLimit(head.header("x-encrypted-content-type")) + kSealOverhead;
    return HttpClient::mediaAnswerLimit(type);
}
// Replaces the octet-stream type once a sealed API answer is opened, so that callers handle it
// like any JSON response.
const QByteArray kOpenedJson = QByteArrayLiteral("application/json; charset=utf-8");

// The line is already built when it gets here, even if the category is off. Callers whose line
// needs a body preview or a header map therefore check isDebugEnabled first.
void debugLine(const QString &line) {
    qCDebug(lcTransport).noquote() << line;
}

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

QString isoUtc(const QDateTime &time) {
    return time.toUTC().toString(Qt::ISODate);
}

// The signature covers the encoded path and query, without scheme or host. A path "/a b" with the
// query x=1 is signed as /a%20b?x=1; without a query no question mark is added.
QString pathForSignature(const QUrl &uri) {
    QString path = uri.path(QUrl::FullyEncoded);
    if (uri.hasQuery())
        path += QLatin1Char('?') + uri.query(QUrl::FullyEncoded);
    return path;
}

// Names the JSON kind for the root error of _decodeJSON, which passes either an array or a null
// value.
QString jsonKindName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Array:
        return QStringLiteral("List");
    case QJsonValue::String:
        return QStringLiteral("String");
    case QJsonValue::Double:
        return QStringLiteral("num");
    case QJsonValue::Bool:
        return QStringLiteral("bool");
    case QJsonValue::Null:
        return QStringLiteral("Null");
    default:
        return QStringLiteral("Object");
    }
}

QString uriText(const QUrl &uri) {
    return uri.toString(QUrl::FullyEncoded);
}

} // namespace

// Lowercased so that the prefix checks work in whatever case the service writes the type.
// Parameters such as a charset stay in the text, which is why callers use startsWith and not
// equality.
QString SecureTransport::_contentType(const HttpResponse &response) {
    return QString::fromLatin1(response.header("content-type")).toLower();
}

bool SecureTransport::_isJSON(const HttpResponse &response) {
    return _contentType(response).startsWith(QLatin1String("application/json"));
}

// Length is counted in code points, not in UTF-16 units, so a character outside the basic plane
// counts once. A text of 450 code points keeps its first 400 and ends in "...<truncated 50
// chars>".
QString SecureTransport::_truncateForLog(const QString &text) {
    const qsizetype total = LogRedaction::codePointCount(text);
    if (total <= kPreviewLimit)
        return text;
    return LogRedaction::firstCodePoints(text, kPreviewLimit) +
           QStringLiteral("...<truncated %1 chars>").arg(total - kPreviewLimit);
}

// ---- diagnostics ----------------------------------------------------------

bool SecureTransport::_looksLikeBinary(QByteArrayView bytes) {
    // Only the first 64 bytes are looked at, which bounds the cost for large bodies; an empty body
    // is not binary.
    const qsizetype inspected = std::min<qsizetype>(bytes.size(), 64);
    int count = 0;
    for (qsizetype i = 0; i < inspected; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Bytes 0x09 to 0x0D are left out because tabs and line breaks are normal in text. Two
        // other control bytes are still tolerated; the third makes the body binary.
        if (b <= 0x08 || (b >= 0x0E && b <= 0x1F))
            ++count;
    }
    return count > 2;
}

// The total is passed separately because openOrFail keeps only the head of a body before it is
// opened. A head of 0x0a 0xff from a 300-byte body gives "<binary bytes=300 head=0a ff>".
QString SecureTransport::binaryPreview(QByteArrayView head, qsizetype totalBytes) {
    QStringList hex;
    for (qsizetype i = 0; i < std::min<qsizetype>(head.size(), kPreviewHeadBytes); ++i)
        hex << QStringLiteral("%1").arg(static_cast<unsigned char>(head[i]), 2, 16, QLatin1Char('0'));
    return QStringLiteral("<binary bytes=%1 head=%2>").arg(totalBytes).arg(hex.join(QLatin1Char(' ')));
}

// Turns a body into text for log lines and exception messages. Binary is tested first, since
// decoding it as UTF-8 would yield mostly replacement characters.
QString SecureTransport::_bodyPreview(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return QStringLiteral("<empty>");
    if (_looksLikeBinary(bytes))
        return binaryPreview(bytes, bytes.size());
    QString text = QString::fromUtf8(bytes); // malformed sequences become U+FFFD
    // JSON is shown with its secrets (and the session id) masked.
    const QStringView start = QStringView(text).trimmed();
    // Decided by the first character and not by the content type, so JSON sent under a wrong label
    // is masked too. Masking comes before truncation because it has to see the whole JSON text,
    // not a cut one.
    if (start.startsWith(u'{') || start.startsWith(u'['))
        text = LogRedaction::redactJsonText(text, {QStringLiteral("session_id")});
    return _truncateForLog(LogRedaction::_safeLogString(text, 0));
}

// Shows a sensitive header by the length of its value alone: a device id of 36 bytes appears as
// "X-Device-Id: len=36". The list is in lowercase and the name is lowered for the lookup, so new
// entries must be lowercase to match.
QString SecureTransport::_safeHeaderMap(const HttpHeaders &headers) {
    static const QByteArrayList sensitive{"authorization", "x-signature", "cookie", "set-cookie",
                                          "x-session-id",  "x-device-id", "x-nonce"};
    QStringList entries;
    for (const auto &[name, value] : headers) {
        const bool hide = sensitive.contains(name.toLower());
        entries << QString::fromLatin1(name) + QStringLiteral(": ") +
                       (hide ? QStringLiteral("len=%1").arg(value.size()) : QString::fromUtf8(value));
    }
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Takes the first of error, message and msg that holds a non-blank string; a number or object
// under one of these keys is passed over, not converted. With none of them the generic text is
// used, which also covers an empty body, since _decodeJSON turns that into an empty object.
QString SecureTransport::_errorMessage(const QJsonObject &body) {
    for (const char *key : {"error", "message", "msg"}) {
        const QJsonValue value = body.value(QLatin1String(key));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString();
    }
    return QStringLiteral("无法建立加密通讯。");
}

void SecureTransport::_logHttpExchange(const QByteArray &method, const HttpResponse &response,
                                       const QString &stage, const QUrl &uri) {
    // Leaves before the arguments below are built, as they mask and preview the whole body.
    if (!lcTransport().isDebugEnabled())
        return;
    debugLine(QStringLiteral("[secure-transport] response stage=%1 %2 %3 status=%4 content_type=%5 bytes=%6 "
                             "headers=%7 body=%8")
                  .arg(stage, QString::fromLatin1(method), uriText(uri))
                  .arg(response.status)
                  .arg(_contentType(response))
                  .arg(response.body.size())
                  .arg(_safeHeaderMap(response.headers), _bodyPreview(response.body)));
}

// ---- construction, device id, sessions -------------------------------------

SecureTransport::SecureTransport(QString baseUrl, HttpClient *client, PreferencesStore *preferences,
                                 PublicKeyLoader loadPublicKey)
    : m_baseUrl(std::move(baseUrl)), m_client(client), m_preferences(preferences),
      m_loadPublicKey(loadPublicKey ? std::move(loadPublicKey)
                                    : PublicKeyLoader(&SecureTransport::_loadPublicKeyAsset)) {}

// Reads the bundled PEM on first use and keeps it for the life of the process. A failed open
// throws and caches nothing, so the next exchange tries again.
QString SecureTransport::_loadPublicKeyAsset() {
    static QString cached;
    if (cached.isEmpty()) {
        QFile file(QStringLiteral(":/assets/security/ostrel-api-rsa-public.pem"));
        if (!file.open(QIODevice::ReadOnly))
            throw AssetError(
                QStringLiteral("Unable to load asset: assets/security/ostrel-api-rsa-public.pem"));
        cached = QString::fromUtf8(file.readAll());
    }
    return cached;
}

QCoro::Task<QString> SecureTransport::deviceID() {
    co_return co_await _loadDeviceID();
}

// The id is generated once and then read back for as long as the preferences keep it. Nothing is
// awaited between the lookup and the write, so two calls interleaved on one thread cannot generate
// different ids.
QCoro::Task<QString> SecureTransport::_loadDeviceID() {
    const QString stored = m_preferences->string(kDeviceIdKey);
    if (!stored.isEmpty())
        co_return stored;
    const QString generated = SecureTransportCrypto::randomToken(18);
    m_preferences->setString(kDeviceIdKey, generated);
    co_return generated;
}

// The id is compared so that a late caller, whose request went out under an older session, does
// not drop the newer one that another call has exchanged since.
void SecureTransport::invalidateSession(const QString &sessionId) {
    if (m_session && m_session->sessionId == sessionId)
        m_session.reset();
}

// Tries three sources in order: the stored session, an exchange already running, and a new
// exchange. It may suspend in the last two, so m_session can have changed when a caller resumes.
QCoro::Task<TransportSession> SecureTransport::_currentSession() {
    // A session has to outlive the margin, so that it does not run out between being picked here
    // and reaching the service. The comparison is strict: one that expires exactly at the limit is
    // already replaced.
    const QDateTime limit = now().addSecs(kExpiryMarginSeconds);
    if (m_session && m_session->expiresAt > limit) {
        debugLine(QStringLiteral("[secure-transport] reuse session session_id_len=%1 expires_at=%2")
                      .arg(m_session->sessionId.size())
                      .arg(isoUtc(m_session->expiresAt)));
        // A copy: QCoro's return_value moves from a non-const lvalue, which
        // would empty the stored session.
        co_return TransportSession(*m_session);
    }
    // Callers that arrive during an exchange join it. Without this each would negotiate its own
    // key, and the last to finish would overwrite the sessions of the others.
    if (m_pendingExchange.isValid()) {
        debugLine(QStringLiteral("[secure-transport] wait existing key exchange"));
        co_return co_await m_pendingExchange;
    }
    debugLine(QStringLiteral("[secure-transport] start key exchange base_url=") + m_baseUrl);
    const auto pending = SharedTask<TransportSession>::start(_exchange());
    // Stored before the await, because that is where control returns to the event loop and other
    // callers can enter.
    m_pendingExchange = pending;
    try {
        TransportSession session = co_await pending;
        m_session = session;
        // Cleared only while it still is this exchange, so that a newer one stored in the meantime
        // is not forgotten.
        if (m_pendingExchange == pending)
            m_pendingExchange = {};
        co_return session;
    } catch (...) {
        // Failure has to clear the task too, or later callers would keep joining the failed
        // exchange and never start a new one.
        if (m_pendingExchange == pending)
            m_pendingExchange = {};
        throw;
    }
}

// Makes a fresh key for each exchange and sends it encrypted under the public key. The service
// answers with an id and an expiry but no key, so the local copy has to be kept until the answer
// is read.
QCoro::Task<TransportSession> SecureTransport::_exchange() {
    const QString pem = m_loadPublicKey();
    // Wiped however the exchange ends, unless it becomes the session.
    SessionKey key = SessionKey::random(SecureTransportCrypto::kKeyBytes);
    // Base64 because the encrypted bytes travel as a JSON string.
    const QString encryptedKey =
        QString::fromLatin1(SecureTransportCrypto::encryptSessionKey(key.bytes(), pem).toBase64());

    const QUrl uri(m_baseUrl + QStringLiteral("/api/v1/ostrel/key-exchange"));
    HttpRequest request;
    request.method = "POST";
    request.url = uri;
    request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json; charset=utf-8"}};
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("encrypted_key"), encryptedKey}})
                       .toJson(QJsonDocument::Compact);
    request.bodyLimit = jsonLimit;
    debugLine(QStringLiteral("[secure-transport] key exchange request uri=%1 encrypted_key_b64_len=%2 "
                             "public_key_pem_len=%3")
                  .arg(uriText(uri))
                  .arg(encryptedKey.size())
                  .arg(pem.size()));

    const HttpResponse response = co_await _sendRequest(std::move(request));
    _logHttpExchange("POST", response, QStringLiteral("key-exchange"), uri);
    co_return readKeyExchangeAnswer(response, std::move(key));
}

// Takes over the key: it ends up in the returned session, or is destroyed with the parameter when
// a check throws. The status is checked before the fields, so an error answer surfaces the
// service's own message and not a complaint about missing fields.
TransportSession SecureTransport::readKeyExchangeAnswer(const HttpResponse &response, SessionKey key) {
    const QJsonObject body =
        _decodeJSON(response.body, _contentType(response), QStringLiteral("key-exchange"), response.status);
    if (!isSuccess(response.status))
        throw SecureTransportException(_errorMessage(body));

    const QJsonValue idValue = body.value(QLatin1String("session_id"));
    // A wrong JSON type is reported as a JsonTypeError, while a missing or null value passes on to
    // the invalid session error below. The expiry is treated the same way.
    if (!idValue.isUndefined() && !idValue.isNull() && !idValue.isString())
        throw JsonTypeError("session_id is not a String");
    const QJsonValue expiresValue = body.value(QLatin1String("expires_at"));
    if (!expiresValue.isUndefined() && !expiresValue.isNull() && !expiresValue.isDouble())
        throw JsonTypeError("expires_at is not a num");

    const QString sessionId = idValue.toString();
    if (sessionId.isEmpty() || !expiresValue.isDouble()) {
        throw SecureTransportException(QStringLiteral("服务端返回了无效的加密会话。status=%1 body=%2")
                                           .arg(response.status)
                                           .arg(_bodyPreview(response.body)));
    }
    // Taken as it comes; only a number past what a date can hold is held at
    // that bound, since its conversion to an integer is undefined.
    const auto seconds = static_cast<qint64>(
        std::clamp(expiresValue.toDouble(), -kLatestExpirySeconds, kLatestExpirySeconds)); // fraction dropped
    // An expiry that has already passed is not refused here. The calls waiting on this exchange
    // still get the session, but the next _currentSession finds it within the margin and exchanges
    // a new one.
    TransportSession session{sessionId, std::move(key), QDateTime::fromSecsSinceEpoch(seconds).toLocalTime()};
    debugLine(QStringLiteral("[secure-transport] key exchange ok session_id_len=%1 expires_at=%2")
                  .arg(sessionId.size())
                  .arg(isoUtc(session.expiresAt)));
    return session;
}

QCoro::Task<HttpResponse> SecureTransport::_sendRequest(HttpRequest request) {
    co_return co_await m_client->send(std::move(request), m_headTimeout);
}

// Parses a body that must be a JSON object, or throws with the stage, the status and a preview. An
// empty body gives an empty object, so checking for required fields is left to the caller.
QJsonObject SecureTransport::_decodeJSON(const QByteArray &bytes, const QString &contentType,
                                         const QString &stage, int status) {
    if (bytes.isEmpty())
        return {};
    QString failure;
    // Checked apart from parsing so that broken encoding is reported as such. Stateless makes a
    // sequence cut off at the end of the body count as an error, where a stateful decoder would
    // hold it back for a next chunk.
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)decoder.decode(bytes); // strict check only: the parser reads the bytes
    if (decoder.hasError()) {
        failure = QStringLiteral("Invalid UTF-8 byte sequence");
    } else {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            failure = QStringLiteral("FormatException: ") + error.errorString() +
                      QStringLiteral(" at offset %1").arg(error.offset);
        else if (document.isObject())
            return document.object();
        else
            failure =
                QStringLiteral("JSON root is %1, expected Map")
                    .arg(jsonKindName(document.isArray() ? QJsonValue(document.array()) : QJsonValue()));
    }
    const QString preview = _bodyPreview(bytes);
    debugLine(
        QStringLiteral("[secure-transport] invalid json stage=%1 status=%2 content_type=%3 bytes=%4 error=%5 "
                       "body=%6")
            .arg(stage)
            .arg(status)
            .arg(contentType)
            .arg(bytes.size())
            .arg(failure, preview));
    throw SecureTransportException(
        QStringLiteral("服务端返回了无效的 JSON。stage=%1 status=%2 content_type=%3 body=%4")
            .arg(stage)
            .arg(status)
            .arg(contentType, preview));
}

// ---- signed requests -------------------------------------------------------

QCoro::Task<HttpResponse> SecureTransport::_sendWithSession(const HttpHeaders &headers,
                                                            const QByteArray &method,
                                                            const TransportSession &session, const QUrl &uri,
                                                            const std::optional<QByteArray> &plainBody,
                                                            BodyLimit bodyLimit) {
    // Stays empty for an absent and for an empty body alike. The signature then covers empty
    // bytes, and neither a body nor a Content-Type is added below.
    QByteArray sealed;
    if (plainBody && !plainBody->isEmpty())
        sealed = SecureTransportCrypto::encrypt(*plainBody, session.key);

    const QString deviceId = co_await deviceID();
    // Timestamp and nonce are made for each send, so the retry after a rekey carries fresh ones
    // and not those of the first attempt.
    const QString timestamp = QString::number(now().toSecsSinceEpoch());
    const QString nonce = SecureTransportCrypto::randomToken(18);
    // Signs the sealed bytes, not the plain body, along with the method, path, session and device.
    // The request below must carry these exact values; a body or header changed after this point
    // would no longer match the signature.
    const QString signature =
        SecureTransportCrypto::signature(sealed, deviceId, session.key, QString::fromLatin1(method), nonce,
                                         pathForSignature(uri), session.sessionId, timestamp);

    HttpRequest request;
    request.method = method;
    request.url = uri;
    request.headers = headers;
    request.headers.append({"X-Session-Id", session.sessionId.toUtf8()});
    request.headers.append({"X-Device-Id", deviceId.toUtf8()});
    request.headers.append({"X-Timestamp", timestamp.toLatin1()});
    request.headers.append({"X-Nonce", nonce.toLatin1()});
    request.headers.append({"X-Signature", signature.toLatin1()});
    request.bodyLimit = std::move(bodyLimit);
    if (!sealed.isEmpty()) {
        request.headers.append({"Content-Type", kOctetStream});
        request.body = sealed;
    }

    if (lcTransport().isDebugEnabled()) {
        debugLine(
            QStringLiteral("[secure-transport] request %1 %2 session_id_len=%3 device_id_len=%4 timestamp=%5 "
                           "nonce_len=%6 plain_body_bytes=%7 encrypted_body_bytes=%8 headers=%9")
                .arg(QString::fromLatin1(method), uriText(uri))
                .arg(session.sessionId.size())
                .arg(deviceId.size())
                .arg(timestamp)
                .arg(nonce.size())
                .arg(plainBody ? plainBody->size() : 0)
                .arg(sealed.size())
                .arg(_safeHeaderMap(request.headers)));
    }

    HttpResponse response = co_await _sendRequest(std::move(request));
    _logHttpExchange(method, response, QStringLiteral("encrypted"), uri);
    co_return response;
}

// Only a plain JSON 401 with rekey true and the code transport_session_expired asks for a new
// session. Any other 401 goes to the caller as an ordinary answer. The comparison includes the
// JSON type, so a rekey of "true" as a string does not count.
bool SecureTransport::_requestsRekey(const HttpResponse &response) {
    const QString contentType = _contentType(response);
    if (response.status != 401 || !_isJSON(response))
        return false;
    try {
        const QJsonObject body =
            _decodeJSON(response.body, contentType, QStringLiteral("rekey-check"), response.status);
        return body.value(QLatin1String("rekey")) == QJsonValue(true) &&
               body.value(QLatin1String("code")) == QJsonValue(QStringLiteral("transport_session_expired"));
    } catch (const SecureTransportException &error) {
        // A 401 whose JSON cannot be read is no request to rekey. The error is swallowed so that
        // the answer itself still reaches the caller.
        debugLine(QStringLiteral("[secure-transport] rekey-check ignored invalid json: ") + error.message());
        return false;
    }
}

// Returns the session together with the response, because the answer must be opened with the key
// its request was sent under, and m_session may have been replaced by then. Parameters are taken
// by value since a suspended coroutine can outlive the caller's arguments.
QCoro::Task<std::pair<HttpResponse, TransportSession>>
SecureTransport::sendWithRekey(std::optional<QByteArray> plainBody, HttpHeaders headers, QByteArray method,
                               QUrl uri, bool logRetry, BodyLimit bodyLimit) {
    TransportSession session = co_await _currentSession();
    HttpResponse response = co_await _sendWithSession(headers, method, session, uri, plainBody, bodyLimit);
    if (_requestsRekey(response)) {
        if (logRetry)
            debugLine(QStringLiteral("[secure-transport] session expired, rekey then retry %1 %2")
                          .arg(QString::fromLatin1(method), uriText(uri)));
        // If another call has renewed the session meanwhile, the ids differ, nothing is dropped,
        // and the next line picks up the renewed session without a second exchange.
        invalidateSession(session.sessionId);
        session = co_await _currentSession();
        // Starts again from the plain body, as the first sealed copy was made with the old key.
        // This is the only retry: a second request to rekey throws, so a service that keeps
        // refusing cannot cause a loop.
        response = co_await _sendWithSession(headers, method, session, uri, plainBody, bodyLimit);
        if (_requestsRekey(response)) {
            if (logRetry)
                _logHttpExchange(method, response, QStringLiteral("rekey-retry-failed"), uri);
            throw SecureTransportException(QStringLiteral("加密会话协商失败，请稍后重试。"));
        }
    }
    co_return std::pair{std::move(response), std::move(session)};
}

QCoro::Task<HttpResponse> SecureTransport::send(std::optional<QByteArray> plainBody, HttpHeaders headers,
                                                QByteArray method, QUrl uri) {
    // The method is copied, not moved, because the opening step still names it in its log lines.
    auto [response, session] =
        co_await sendWithRekey(std::move(plainBody), std::move(headers), method, uri, true, jsonLimit);
    co_return _decryptResponse(std::move(response), session.key, method, uri);
}

// Fetches media with a GET that has no body. The bound follows the media type, and an opened
// answer gets its inner type back where send would label it JSON.
QCoro::Task<HttpResponse> SecureTransport::sendBytes(HttpHeaders headers, QUrl uri) {
    auto [response, session] =
        co_await sendWithRekey(std::nullopt, std::move(headers), "GET", uri, false, mediaLimit);
    co_return _decryptBinaryResponse(std::move(response), session.key);
}

// ---- opening answers ---------------------------------------------------------

namespace {

QString decryptFailure(const HttpResponse &response, const QString &contentType, const QString &error,
                       const QString &preview) {
    return QStringLiteral("无法解密服务端响应。status=%1 content_type=%2 error=%3 body=%4")
        .arg(response.status)
        .arg(contentType, error, preview);
}

QString unknownFormat(const HttpResponse &response, const QString &contentType) {
    return QStringLiteral("服务端返回了未知的加密响应格式。status=%1 content_type=%2 body=%3")
        .arg(response.status)
        .arg(contentType, SecureTransport::_bodyPreview(response.body));
}

// Opens a sealed answer body in place; what a failure's preview needs is
// kept aside first (sealed bodies look binary, so their preview is the size
// and the first few bytes only).
QByteArray openOrFail(QByteArray &&body, const SessionKey &key, QString *failure, QString *sealedPreview) {
    // Size and head are taken before decrypt receives the body, since the preview cannot be made
    // from it afterwards. A body that looks like text is kept whole, so that _bodyPreview can mask
    // and shorten it.
    const qsizetype total = body.size();
    const bool binary = SecureTransport::_looksLikeBinary(body);
    const QByteArray kept = binary ? body.left(SecureTransport::kPreviewHeadBytes) : body;
    try {
        return SecureTransportCrypto::decrypt(std::move(body), key);
    } catch (const TransportError &error) {
        *failure = error.message();
        *sealedPreview =
            binary ? SecureTransport::binaryPreview(kept, total) : SecureTransport::_bodyPreview(kept);
    }
    // Empty content is not a sign of failure by itself, since a sealed empty text opens to the
    // same value. Callers test the failure text.
    return {};
}

} // namespace

// Sorts the answer by content type: an empty body is returned as it is, plain JSON is accepted
// only with an error status, octet-stream is opened, and anything else throws.
HttpResponse SecureTransport::_decryptResponse(HttpResponse response, const SessionKey &key,
                                               const QByteArray &method, const QUrl &uri) {
    const QString contentType = _contentType(response);
    if (response.body.isEmpty()) {
        debugLine(QStringLiteral("[secure-transport] decrypt skip empty body %1 %2 status=%3")
                      .arg(QString::fromLatin1(method), uriText(uri))
                      .arg(response.status));
        return response;
    }
    if (_isJSON(response)) {
        // A 502 with plain JSON goes back for the caller to read, while a 200 with the same body
        // throws: business data must arrive sealed.
        if (!isSuccess(response.status)) {
            if (lcTransport().isDebugEnabled())
                debugLine(QStringLiteral("[secure-transport] plain error response %1 %2 status=%3 body=%4")
                              .arg(QString::fromLatin1(method), uriText(uri))
                              .arg(response.status)
                              .arg(_bodyPreview(response.body)));
            return response;
        }
        _logHttpExchange(method, response, QStringLiteral("unexpected-plain-success"), uri);
        throw SecureTransportException(
            QStringLiteral("服务端返回了未加密的业务响应。status=%1 content_type=%2 body=%3")
                .arg(response.status)
                .arg(contentType, _bodyPreview(response.body)));
    }
    if (contentType.startsWith(QLatin1String("application/octet-stream"))) {
        QString failure;
        QString preview;
        // Taken now because the body is moved away when it is opened, and both log lines below
        // report the sealed size.
        const qsizetype sealedBytes = response.body.size();
        // Logged before opening: the body is opened in place.
        const bool logging = lcTransport().isDebugEnabled();
        QByteArray plain = openOrFail(std::move(response.body), key, &failure, &preview);
        if (!failure.isEmpty()) {
            if (logging)
                debugLine(QStringLiteral("[secure-transport] response stage=decrypt-failed %1 %2 status=%3 "
                                         "content_type=%4 bytes=%5 headers=%6 body=%7")
                              .arg(QString::fromLatin1(method), uriText(uri))
                              .arg(response.status)
                              .arg(contentType)
                              .arg(sealedBytes)
                              .arg(_safeHeaderMap(response.headers), preview));
            throw SecureTransportException(decryptFailure(response, contentType, failure, preview));
        }
        debugLine(
            QStringLiteral("[secure-transport] decrypt ok %1 %2 status=%3 cipher_bytes=%4 plain_bytes=%5")
                .arg(QString::fromLatin1(method), uriText(uri))
                .arg(response.status)
                .arg(sealedBytes)
                .arg(plain.size()));
        response.body = std::move(plain);
        // The status stays that of the outer answer, so an opened 4xx still reads as an error;
        // only the type changes.
        response.setHeader("content-type", kOpenedJson);
        return response;
    }
    _logHttpExchange(method, response, QStringLiteral("unknown-response-format"), uri);
    throw SecureTransportException(unknownFormat(response, contentType));
}

HttpResponse SecureTransport::_decryptBinaryResponse(HttpResponse response, const SessionKey &key) {
    const QString contentType = _contentType(response);
    // Plain JSON passes here with any status, unlike in _decryptResponse, so the caller has to
    // look at the status and type before using the body as media. Other unsealed types, such as
    // image/png, are refused at the end.
    if (response.body.isEmpty() || _isJSON(response))
        return response;
    if (contentType.startsWith(QLatin1String("application/octet-stream"))) {
        QString failure;
        QString preview;
        QByteArray plain = openOrFail(std::move(response.body), key, &failure, &preview);
        if (!failure.isEmpty())
            throw SecureTransportException(decryptFailure(response, contentType, failure, preview));
        const QByteArray innerType = response.header("x-encrypted-content-type");
        response.body = std::move(plain);
        // Without an inner type the header stays octet-stream; no type is guessed from the
        // content.
        if (!innerType.isEmpty())
            response.setHeader("content-type", innerType);
        return response;
    }
    throw SecureTransportException(unknownFormat(response, contentType));
}

// ---- WebSocket -----------------------------------------------------------------

QCoro::Task<SecureWebSocketSession> SecureTransport::createWebSocketSession(QUrl uri) {
    debugLine(QStringLiteral("[secure-transport] websocket session prepare uri=") + uriText(uri));
    // The same session the HTTP calls use, so opening a socket may start a key exchange or join
    // one already running.
    const TransportSession session = co_await _currentSession();
    const QString deviceId = co_await deviceID();
    const QString timestamp = QString::number(now().toSecsSinceEpoch());
    const QString nonce = SecureTransportCrypto::randomToken(18);
    const QString path = pathForSignature(uri);
    // The handshake is a GET without a body, hence the empty bytes. Method, path and query must be
    // those of the URL actually opened, or the signature does not match the request.
    const QString signature = SecureTransportCrypto::signature(
        {}, deviceId, session.key, QStringLiteral("GET"), nonce, path, session.sessionId, timestamp);
    debugLine(QStringLiteral("[secure-transport] websocket session ready session_id_len=%1 expires_at=%2 "
                             "request_uri=%3 device_id_len=%4")
                  .arg(session.sessionId.size())
                  .arg(isoUtc(session.expiresAt), path)
                  .arg(deviceId.size()));

    SecureWebSocketSession result;
    result.sessionId = session.sessionId;
    // The result holds its own id and key. Frames on an open socket go on using those of its
    // handshake even after the transport has invalidated or replaced its session.
    result.key = session.key;
    result.expiresAt = session.expiresAt;
    // Timestamp and nonce belong to this one call; asking again for a reconnect yields fresh ones.
    result.headers = {{"X-Session-Id", session.sessionId.toUtf8()},
                      {"X-Device-Id", deviceId.toUtf8()},
                      {"X-Timestamp", timestamp.toLatin1()},
                      {"X-Nonce", nonce.toLatin1()},
                      {"X-Signature", signature.toLatin1()}};
    co_return result;
}

// Data authenticated with a frame but not sent inside it. It ties the frame to its session,
// direction and number, so a frame moved to another number or turned back to its sender does not
// open. The NUL bytes keep the parts from running together: session s1 and app frame 7 give s1,
// NUL, app-to-server, NUL, 7.
QByteArray SecureWebSocketSession::_frameAAD(const QString &sessionId, QLatin1StringView direction,
                                             qint64 sequence) {
    QByteArray aad = sessionId.toUtf8();
    aad += '\0';
    aad += QByteArrayView(direction.data(), direction.size());
    aad += '\0';
    aad += QByteArray::number(sequence);
    return aad;
}

// The sealed bytes do not contain the sequence, so the caller has to pass it along for the other
// side to rebuild the same authenticated data.
QByteArray SecureWebSocketSession::encryptFrame(const QByteArray &plain, qint64 sequence) const {
    return SecureTransportCrypto::encrypt(plain, key,
                                          _frameAAD(sessionId, QLatin1StringView("app-to-server"), sequence));
}

// The sequence must be the one the service sealed the frame with. The direction differs from
// encryptFrame, so the two are not inverses: a frame sealed by this client does not open here.
QByteArray SecureWebSocketSession::decryptFrame(const QByteArray &sealed, qint64 sequence) const {
    return SecureTransportCrypto::decrypt(sealed, key,
                                          _frameAAD(sessionId, QLatin1StringView("server-to-app"), sequence));
}
