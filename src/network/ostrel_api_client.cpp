/*
 * Carries an API call from path and parameters to a JSON object or an OstrelApiException. _request
 * builds the URL and headers and lets identical reads share one exchange through m_inFlightGets;
 * _sendRequest serialises, logs and sends through the secure transport, turning its failures into
 * exceptions; readAnswer decodes the body and judges the status. The language code is shared state
 * that goes into the headers of later requests and into the device payload. Log lines pass through
 * the redaction rules, which is why bodies and headers are logged as key and value entries and not
 * as raw bytes.
 */
#include "network/ostrel_api_client.h"

#include "base/config/build_config.h"
#include "base/config/preferences_store.h"
#include "base/platform/device_profile.h"
#include "network/log_redaction.h"
#include "network/ostrel_api_answers.h"
#include "network/ostrel_realtime_client.h"
#include "network/transport_errors.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QStringDecoder>

// The client's core: configuration, error mapping, the shared request
// routine and the device payload. The operations live in one file per area
// (ostrel_api_client_*.cpp).

using ApiAnswers::_safeLogLine;
using ApiAnswers::isSuccess;
using ApiAnswers::kConnectFailed;

namespace {

void logFailure(const QString &method, const QString &uri, const QElapsedTimer &elapsed,
                const QString &reason) {
    _safeLogLine(QStringLiteral("[OstrelApi] failure %1 %2 elapsed=%3ms reason=%4")
                     .arg(method, uri)
                     .arg(elapsed.elapsed())
                     .arg(reason));
}

QString jsonKind(const QJsonDocument &document) {
    if (document.isArray())
        return QStringLiteral("List");
    return QStringLiteral("value");
}

// Decodes an answer body by the charset of its Content-Type. JSON without a
// charset is UTF-8 (the format's own encoding); an explicit charset wins.
// `isUtf8` tells the caller the bytes themselves can go to the parser.
QByteArray charsetOf(const QByteArray &contentType) {
    QByteArray charset;
    for (const QByteArray &param : contentType.split(';')) {
        const QByteArray trimmed = param.trimmed();
        // The prefix is 8 characters long, so mid(8) leaves the value: Charset="UTF-8" gives
        // utf-8, lower-case and without quotes. If the parameter is repeated, the last one wins.
        if (trimmed.toLower().startsWith("charset="))
            charset = trimmed.mid(8).trimmed().toLower().replace('"', "");
    }
    return charset;
}

// Expects the lower-case, unquoted form that charsetOf returns.
bool isUtf8Charset(const QByteArray &charset) {
    return charset.isEmpty() || charset == "utf-8" || charset == "utf8";
}

// Returns false with `error` set when the bytes do not fit the charset; `text` may then hold a
// partial or no result. `isUtf8` is set on every path.
bool decodeBody(const QByteArray &body, const QByteArray &contentType, QString *text, QString *error,
                bool *isUtf8) {
    const QByteArray charset = charsetOf(contentType);
    *isUtf8 = isUtf8Charset(charset);
    if (*isUtf8) {
        // Stateless makes a sequence cut off at the end of the body an error instead of something
        // kept for a next call. The decoder only does its work when the result is turned into a
        // QString, so hasError() has to be asked after that assignment.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        *text = decoder.decode(body);
        if (decoder.hasError()) {
            *error = QStringLiteral("Invalid UTF-8 byte sequence");
            return false;
        }
        return true;
    }
    if (charset == "us-ascii" || charset == "ascii") {
        for (char c : body) {
            // Plain char may be signed; without the cast, bytes above 0x7F could be negative and
            // pass the test.
            if (static_cast<unsigned char>(c) > 0x7F) {
                *error = QStringLiteral("Invalid US-ASCII byte");
                return false;
            }
        }
    }
    *text = QString::fromLatin1(body); // ISO-8859-1, also for unknown charsets
    return true;
}

// The body decoded by its charset, malformed sequences as U+FFFD, made
// safe and cut to 400 code points. JSON secrets are masked, as in the
// transport's previews.
QString answerPreview(const QByteArray &body, const QByteArray &contentType) {
    // Unlike decodeBody this cannot fail, since it also has to show bodies that decodeBody
    // refused.
    const QByteArray charset = charsetOf(contentType);
    QString text;
    if (isUtf8Charset(charset)) {
        text = QString::fromUtf8(body);
    } else if (charset == "us-ascii" || charset == "ascii") {
        text = QString::fromLatin1(body);
        for (QChar &c : text)
            if (c.unicode() > 0x7F)
                c = QChar::ReplacementCharacter;
    } else {
        text = QString::fromLatin1(body);
    }
    // Only the test ignores leading blanks; the full text is redacted. The view points into `text`
    // and must not be used once `text` is replaced.
    const QStringView start = QStringView(text).trimmed();
    // "session_id" is handed over because the shared key rules do not cover it. Redaction runs
    // before the cut, so the 400 code points are counted on masked text.
    if (start.startsWith(u'{') || start.startsWith(u'['))
        text = LogRedaction::redactJsonText(text, {QStringLiteral("session_id")});
    return LogRedaction::_safeLogString(text, 400);
}

} // namespace

// ---- configuration ------------------------------------------------------------

namespace {

// The trimmed setting with one trailing "/" removed.
QString _normalizeBaseUrl(const QString &trimmed) {
    return trimmed.endsWith(QLatin1Char('/')) ? trimmed.chopped(1) : trimmed;
}

} // namespace

// A blank setting selects the built-in origin, which is returned as given, neither trimmed nor
// stripped of a slash.
QString resolveOstrelApiBaseUrl(const QString &setting, const QString &builtInOrigin) {
    const QString trimmed = setting.trimmed();
    if (trimmed.isEmpty())
        return builtInOrigin;
    return _normalizeBaseUrl(trimmed);
}

QString resolveOstrelApiBaseUrl() {
    return resolveOstrelApiBaseUrl(QString::fromUtf8(ostrel::build::kApiBaseUrlSetting),
                                   QString::fromUtf8(ostrel::build::kBuiltInApiOrigin));
}

OstrelApiClient::OstrelApiClient(QString baseUrl, PreferencesStore *preferences,
                                 SecureTransport::PublicKeyLoader loadPublicKey, HttpClient *client)
    : m_baseUrl(std::move(baseUrl)) {
    // Without a client this object makes and owns one. A client passed in is only borrowed and has
    // to outlive this object, as do passed preferences.
    if (!client) {
        m_ownedClient = std::make_unique<HttpClient>();
        client = m_ownedClient.get();
    }
    m_client = client;
    // Reads m_baseUrl because the parameter has already been moved from.
    m_transport = std::make_unique<SecureTransport>(m_baseUrl, m_client,
                                                    preferences ? preferences : &PreferencesStore::shared(),
                                                    std::move(loadPublicKey));
}

OstrelApiClient::~OstrelApiClient() = default;

// The transport is lent as a raw pointer and stays owned by this client, so the realtime client
// must not use it after this object is gone.
std::unique_ptr<OstrelRealtimeClient> OstrelApiClient::createRealtimeClient() {
    return std::make_unique<OstrelRealtimeClient>(m_baseUrl, m_transport.get());
}

// "zh_CN" becomes "zh-cn"; an empty code and "system" both become "en". Requests whose headers are
// already built keep the old language.
void OstrelApiClient::setLanguageCode(const QString &code) {
    QString normalized = code.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    if (normalized.isEmpty() || normalized == QLatin1String("system"))
        normalized = QStringLiteral("en");
    m_languageCode = normalized;
}

// ---- errors ---------------------------------------------------------------------

bool OstrelApiClient::_isUserFacingServerMessage(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    // A single character from U+4E00 to U+9FFF settles the matter before the markers are looked
    // at, so Chinese text that contains "status=" still passes.
    for (QChar c : trimmed) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    const QString lower = trimmed.toLower();
    // Matched anywhere in the lower-cased text: "Upload failed: 12" is refused, "Upload failed" is
    // kept.
    for (const char *marker : {"exception", "stack trace", "failed:", "invalid json", "status=", "body="}) {
        if (lower.contains(QLatin1String(marker)))
            return false;
    }
    return true;
}

// The first usable source wins: message_key, then error if it reads as meant for users, then
// message and msg without that test, then a fixed text chosen by status. With {"error":"Exception:
// x","message":"Name taken"} the result is "Name taken". The result can therefore be a key instead
// of a sentence.
QString OstrelApiClient::extractErrorMessage(const QJsonObject &body, int status) {
    const QJsonValue key = body.value(QLatin1String("message_key"));
    if (key.isString() && !key.toString().trimmed().isEmpty())
        return key.toString().trimmed();
    const QJsonValue error = body.value(QLatin1String("error"));
    if (error.isString() && !error.toString().trimmed().isEmpty() &&
        _isUserFacingServerMessage(error.toString()))
        return error.toString();
    for (const char *name : {"message", "msg"}) {
        const QJsonValue value = body.value(QLatin1String(name));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString();
    }
    return status == 401 ? QStringLiteral("登录已失效，请重新登录。")
                         : QStringLiteral("请求失败，请稍后重试。");
}

// Also accepts error_key, which extractErrorMessage does not look at. Blank or non-text values
// count as absent.
std::optional<QString> OstrelApiClient::extractErrorMessageKey(const QJsonObject &body) {
    for (const char *name : {"message_key", "error_key"}) {
        const QJsonValue value = body.value(QLatin1String(name));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString().trimmed();
    }
    return std::nullopt;
}

QByteArray OstrelApiClient::formEncodedQuery(const QueryItems &items) {
    // The space is exempt from escaping so that it can be swapped for "+" afterwards. A real plus
    // is already %2B by then, so the two stay distinct: "a b+c" becomes "a+b%2Bc".
    const auto encode = [](const QString &text) {
        // Everything but the unreserved characters is escaped; a space
        // becomes "+" as in a form.
        return text.toUtf8().toPercentEncoding(" ").replace(' ', '+');
    };
    QByteArray encoded;
    for (const auto &[name, value] : items) {
        // After the first item the text holds at least "=", so the separator is right even when
        // that item's name and value are empty. Order and repeated names are kept.
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += encode(name) + '=' + encode(value);
    }
    return encoded;
}

// ---- the shared request routine --------------------------------------------------

QCoro::Task<QJsonObject> OstrelApiClient::_request(QByteArray method, QString path, QString token,
                                                   std::optional<QueryItems> query,
                                                   std::optional<JsonBody> body) {
    QUrl uri(m_baseUrl + path);
    if (query)
        uri.setQuery(QString::fromLatin1(formEncodedQuery(*query)), QUrl::StrictMode);
    // The language is copied into the headers here, so a later setLanguageCode does not touch this
    // request.
    HttpHeaders headers{{"Accept", "application/json"},
                        {"Accept-Language", m_languageCode.toUtf8()},
                        {"X-App-Language", m_languageCode.toUtf8()}};
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token.toUtf8()});

    // Requests other than plain reads each go out on their own: repeating a write is not the same
    // as sharing it, and a body is not part of the key below.
    if (method != "GET" || body)
        co_return co_await _sendRequest(method, uri, std::move(body), std::move(headers));

    // Identical reads in flight (same token, path and query) share one request.
    const QString key = token + QChar(0) + path + QChar(0) + uri.query(QUrl::FullyEncoded);
    if (const auto existing = m_inFlightGets.constFind(key); existing != m_inFlightGets.constEnd()) {
        // Copied out of the table first, because the entry can be removed while this coroutine is
        // suspended and the iterator would no longer be valid.
        const SharedTask<QJsonObject> joined = *existing;
        co_return co_await joined;
    }
    const auto pending =
        SharedTask<QJsonObject>::start(_sendRequest(method, uri, std::nullopt, std::move(headers)));
    // Entered before this coroutine waits on the task, so an identical read that starts meanwhile
    // finds it.
    m_inFlightGets.insert(key, pending);
    try {
        QJsonObject result = co_await pending;
        // The caller that started the task removes the entry, and only if it is still its own, so
        // a newer task under the same key stays. Once removed, the answer is not reused: the next
        // read is sent again.
        if (m_inFlightGets.value(key) == pending)
            m_inFlightGets.remove(key);
        co_return result;
    } catch (...) {
        // A failure must clear the entry as well, or later reads would keep joining a task that
        // has already failed.
        if (m_inFlightGets.value(key) == pending)
            m_inFlightGets.remove(key);
        throw;
    }
}

// Takes its parameters by value so that they live in the coroutine's frame; references could
// outlast the caller's objects across a suspension.
QCoro::Task<QJsonObject> OstrelApiClient::_sendRequest(QByteArray method, QUrl uri,
                                                       std::optional<JsonBody> body, HttpHeaders headers) {
    // Stays empty when there is no body, which is distinct from a body of zero bytes. `body`
    // itself is kept, as the log needs its entries.
    std::optional<QByteArray> bytes;
    if (body)
        bytes = body->toJson();
    const QString uriText = uri.toString(QUrl::FullyEncoded);
    const QString methodText = QString::fromLatin1(method);
    QElapsedTimer elapsed;
    elapsed.start();
    // Skips the work of building log forms when nobody reads them. It has to come before the send,
    // which moves the headers away. The bearer token is hidden by _logMap, as the header's name
    // contains "authorization".
    if (lcApi().isDebugEnabled()) {
        QList<QPair<QString, QJsonValue>> headerEntries;
        for (const auto &[name, value] : std::as_const(headers))
            headerEntries.append({QString::fromLatin1(name), QString::fromUtf8(value)});
        _safeLogLine(QStringLiteral("[OstrelApi] request %1 %2 headers=%3 body=%4")
                         .arg(methodText, uriText, LogRedaction::_logMap(headerEntries),
                              body ? LogRedaction::_logMap(body->entries()) : QStringLiteral("null")));
    }
    // Captures by reference, which holds because it is used only inside this coroutine, whose
    // frame keeps these variables across the co_await.
    auto failure = [&](const QString &reason) { logFailure(methodText, uriText, elapsed, reason); };

    HttpResponse response;
    // Handlers are tried from top to bottom, so the specific ones must stay above TransportError
    // and std::exception. Timeouts and failed connections leave through unanswered(), the rest
    // through the plain constructor.
    try {
        response = co_await m_transport->send(std::move(bytes), std::move(headers), method, uri);
    } catch (const TransportTimeoutError &) {
        failure(QStringLiteral("timeout"));
        throw OstrelApiException::unanswered(QStringLiteral("连接ostrel服务超时，请稍后重试。"));
    } catch (const HttpClientError &error) {
        failure(error.message());
        throw OstrelApiException::unanswered(kConnectFailed);
    } catch (const SecureTransportException &error) {
        // This error's own message reaches the caller. The other handlers log the detail and give
        // the caller a fixed text.
        failure(error.message());
        throw OstrelApiException(error.message());
    } catch (const TransportError &error) {
        failure(error.message());
        throw OstrelApiException(kConnectFailed);
    } catch (const std::exception &error) {
        failure(QString::fromUtf8(error.what()));
        throw OstrelApiException(kConnectFailed);
    }

    co_return readAnswer(response, methodText, uriText, elapsed);
}

// Checks the body before the status, so an HTML page sent with status 502 is reported as invalid
// JSON and not through extractErrorMessage.
QJsonObject OstrelApiClient::readAnswer(const HttpResponse &response, const QString &methodText,
                                        const QString &uriText, const QElapsedTimer &elapsed) {
    const QByteArray contentType = response.header("content-type");
    QString text;
    QString error;
    QJsonObject object;
    bool isUtf8 = false;
    bool ok = decodeBody(response.body, contentType, &text, &error, &isUtf8);
    // An empty body is accepted and leaves `object` empty: a 204 returns {}, and an error status
    // falls through to the fixed texts.
    if (ok && !text.isEmpty()) {
        QJsonParseError parseError;
        // The parser takes only UTF-8, so bytes already in it go in unchanged and other charsets
        // are encoded again from the decoded text.
        const QJsonDocument document =
            QJsonDocument::fromJson(isUtf8 ? response.body : text.toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            ok = false;
            error = QStringLiteral("FormatException: ") + parseError.errorString();
        } else if (!document.isObject()) {
            ok = false;
            error = QStringLiteral("JSON root is %1, expected Map").arg(jsonKind(document));
        } else {
            object = document.object();
        }
    }
    if (!ok) {
        // Used for both the log line and the exception, so the text the caller receives has its
        // secrets masked and its length cut too.
        const QString preview = answerPreview(response.body, contentType);
        logFailure(
            methodText, uriText, elapsed,
            QStringLiteral("invalid decrypted json status=%1 content_type=%2 bytes=%3 error=%4 body=%5")
                .arg(response.status)
                .arg(QString::fromLatin1(contentType))
                .arg(response.body.size())
                .arg(error, preview));
        throw OstrelApiException(
            QStringLiteral("服务端返回了无效的 JSON。status=%1 body=%2").arg(response.status).arg(preview));
    }

    if (lcApi().isDebugEnabled())
        _safeLogLine(QStringLiteral("[OstrelApi] response %1 %2 status=%3 elapsed=%4ms body=%5")
                         .arg(methodText, uriText)
                         .arg(response.status)
                         .arg(elapsed.elapsed())
                         .arg(LogRedaction::_logValue(object)));
    if (isSuccess(response.status))
        return object;

    const QString message = extractErrorMessage(object, response.status);
    const std::optional<QString> key = extractErrorMessageKey(object);
    _safeLogLine(QStringLiteral("[OstrelApi] reason %1 %2 status=%3 message=%4 message_key=%5")
                     .arg(methodText, uriText)
                     .arg(response.status)
                     .arg(message, key.value_or(QString())));
    // The last argument is true only for 401, which lets callers tell a rejected login from other
    // errors.
    throw OstrelApiException(message, key, response.status == 401);
}

namespace {

// The hardware part in its own order, then anything else it carries.
JsonBody orderedHardwareInfo(QJsonObject info) {
    // take() removes each placed key from this function's own copy, so the loop below sees just
    // the rest, sorted by key. {"zone":1,"edition_id":"E","arch":"x"} gives edition_id, arch,
    // zone.
    JsonBody out;
    for (const char *key : {"product_name", "edition_id", "build_number"})
        if (const QString name = QLatin1String(key); info.contains(name))
            out.add(name, info.take(name));
    for (auto it = info.begin(); it != info.end(); ++it)
        out.add(it.key(), it.value());
    return out;
}

} // namespace

QCoro::Task<JsonBody> OstrelApiClient::_deviceInfoPayload() {
    const QString deviceId = co_await m_transport->deviceID();
    QJsonObject payload = co_await DeviceProfile::instance().payload(deviceId);
    // Replaces any locale already in the payload. It is read after both waits, so a language
    // change made in the meantime is included.
    payload.insert(QStringLiteral("locale"), m_languageCode);
    // The payload's own order, then anything else it carries.
    static const char *const order[] = {"device_id",      "platform",        "os_name",      "locale",
                                        "app_version",    "device_brand",    "device_model", "os_version",
                                        "cpu_core_count", "memory_total_mb", "hardware_info"};
    JsonBody out;
    for (const char *key : order) {
        const QString name = QLatin1String(key);
        // Missing keys are left out, not sent as null.
        if (!payload.contains(name))
            continue;
        const QJsonValue value = payload.take(name);
        // Only an object has parts to order; any other value is passed on as it is.
        if (name == u"hardware_info" && value.isObject())
            out.add(name, orderedHardwareInfo(value.toObject()));
        else
            out.add(name, value);
    }
    for (auto it = payload.begin(); it != payload.end(); ++it)
        out.add(it.key(), it.value());
    co_return out;
}

// The caller's fields come first and the device fields after them. The body is taken by value, so
// the caller's own copy does not change.
QCoro::Task<JsonBody> OstrelApiClient::withDevice(JsonBody body) {
    const JsonBody device = co_await _deviceInfoPayload();
    body.addAll(device);
    co_return body;
}
