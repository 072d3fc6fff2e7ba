#include "network/ostrel_api_client.h"

#include "core/config/build_config.h"
#include "core/config/preferences_store.h"
#include "core/platform/device_profile.h"
#include "models/json_type_error.h"
#include "network/log_redaction.h"
#include "network/ostrel_realtime_client.h"
#include "network/transport_errors.h"

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

Q_LOGGING_CATEGORY(lcApi, "ostrel.api")

namespace {

const QString kConnectFailed = QStringLiteral("无法连接ostrel服务，请检查网络后重试。");

void apiLine(const QString &line) {
    // Every line is made safe and cut to 2000 code points as a whole.
    qCDebug(lcApi).noquote() << LogRedaction::safeLogString(line, 2000);
}

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

void logFailure(const QString &method, const QString &uri, const QElapsedTimer &elapsed,
                const QString &reason) {
    apiLine(QStringLiteral("[OstrelApi] failure %1 %2 elapsed=%3ms reason=%4")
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
bool decodeBody(const QByteArray &body, const QByteArray &contentType, QString *text, QString *error,
                bool *isUtf8) {
    QByteArray charset;
    for (const QByteArray &param : contentType.split(';')) {
        const QByteArray trimmed = param.trimmed();
        if (trimmed.toLower().startsWith("charset="))
            charset = trimmed.mid(8).trimmed().toLower().replace('"', "");
    }
    *isUtf8 = charset.isEmpty() || charset == "utf-8" || charset == "utf8";
    if (*isUtf8) {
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
            if (static_cast<unsigned char>(c) > 0x7F) {
                *error = QStringLiteral("Invalid US-ASCII byte");
                return false;
            }
        }
    }
    *text = QString::fromLatin1(body); // ISO-8859-1, also for unknown charsets
    return true;
}

QJsonArray idArray(const QList<qint64> &ids) {
    QJsonArray array;
    for (qint64 id : ids)
        array.append(QJsonValue(id));
    return array;
}

template <typename R>
QList<R> itemsOf(const QJsonObject &answer, const QString &key = QStringLiteral("items")) {
    const QJsonValue items = answer.value(key);
    QList<R> out;
    if (items.isUndefined() || items.isNull())
        return out;
    if (!items.isArray())
        throw JsonTypeError(key.toStdString() + " is not a List");
    for (const QJsonValue &item : items.toArray()) {
        if (!item.isObject())
            throw JsonTypeError(key.toStdString() + " element is not a Map");
        out.append(R::fromJson(item.toObject()));
    }
    return out;
}

AppUser userOf(const QJsonObject &answer) {
    const QJsonValue user = answer.value(QLatin1String("user"));
    if (user.isUndefined() || user.isNull())
        return AppUser::fromJson({});
    if (!user.isObject())
        throw JsonTypeError("user is not a Map");
    return AppUser::fromJson(user.toObject());
}

QString idPath(const char *prefix, qint64 id, const char *suffix = "") {
    return QLatin1String(prefix) + QString::number(id) + QLatin1String(suffix);
}

QString escapeFileName(const QString &name) {
    QString out;
    for (QChar c : name) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            continue;
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace

// ---- configuration ------------------------------------------------------------

QString resolveOstrelApiBaseUrl(const QString &setting, const QString &builtInOrigin) {
    const QString trimmed = setting.trimmed();
    if (trimmed.isEmpty())
        return builtInOrigin;
    return trimmed.endsWith(QLatin1Char('/')) ? trimmed.chopped(1) : trimmed;
}

QString resolveOstrelApiBaseUrl() {
    return resolveOstrelApiBaseUrl(QString::fromUtf8(ostrel::build::kApiBaseUrlSetting),
                                   QString::fromUtf8(ostrel::build::kBuiltInApiOrigin));
}

JsonBody FeedbackAttachmentInput::toJson() const {
    return JsonBody{{QStringLiteral("file_name"), fileName},
                    {QStringLiteral("media_type"), mediaType},
                    {QStringLiteral("mime_type"), mimeType},
                    {QStringLiteral("data"), data}};
}

OstrelApiClient::OstrelApiClient(QString baseUrl, PreferencesStore *preferences,
                                 SecureTransport::PublicKeyLoader loadPublicKey, HttpClient *client)
    : m_baseUrl(std::move(baseUrl)) {
    if (!client) {
        m_ownedClient = std::make_unique<HttpClient>();
        client = m_ownedClient.get();
    }
    m_client = client;
    m_transport = std::make_unique<SecureTransport>(m_baseUrl, m_client,
                                                    preferences ? preferences : &PreferencesStore::shared(),
                                                    std::move(loadPublicKey));
}

OstrelApiClient::~OstrelApiClient() = default;

std::unique_ptr<OstrelRealtimeClient> OstrelApiClient::createRealtimeClient() {
    return std::make_unique<OstrelRealtimeClient>(m_baseUrl, m_transport.get());
}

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
    for (QChar c : trimmed) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    const QString lower = trimmed.toLower();
    for (const char *marker : {"exception", "stack trace", "failed:", "invalid json", "status=", "body="}) {
        if (lower.contains(QLatin1String(marker)))
            return false;
    }
    return true;
}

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

std::optional<QString> OstrelApiClient::extractErrorMessageKey(const QJsonObject &body) {
    for (const char *name : {"message_key", "error_key"}) {
        const QJsonValue value = body.value(QLatin1String(name));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString().trimmed();
    }
    return std::nullopt;
}

QByteArray OstrelApiClient::formEncodedQuery(const QueryItems &items) {
    const auto encode = [](const QString &text) {
        // Everything but the unreserved characters is escaped; a space
        // becomes "+" as in a form.
        return text.toUtf8().toPercentEncoding(" ").replace(' ', '+');
    };
    QByteArray encoded;
    for (const auto &[name, value] : items) {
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
    HttpHeaders headers{{"Accept", "application/json"},
                        {"Accept-Language", m_languageCode.toUtf8()},
                        {"X-App-Language", m_languageCode.toUtf8()}};
    if (!token.isEmpty())
        headers.append({"Authorization", "Bearer " + token.toUtf8()});

    if (method != "GET" || body)
        co_return co_await _sendRequest(method, uri, std::move(body), std::move(headers));

    // Identical reads in flight (same token, path and query) share one request.
    const QString key = token + QChar(0) + path + QChar(0) + uri.query(QUrl::FullyEncoded);
    if (const auto existing = m_inFlightGets.constFind(key); existing != m_inFlightGets.constEnd()) {
        const SharedTask<QJsonObject> joined = *existing;
        co_return co_await joined;
    }
    const auto pending =
        SharedTask<QJsonObject>::start(_sendRequest(method, uri, std::nullopt, std::move(headers)));
    m_inFlightGets.insert(key, pending);
    try {
        QJsonObject result = co_await pending;
        if (m_inFlightGets.value(key) == pending)
            m_inFlightGets.remove(key);
        co_return result;
    } catch (...) {
        if (m_inFlightGets.value(key) == pending)
            m_inFlightGets.remove(key);
        throw;
    }
}

QCoro::Task<QJsonObject> OstrelApiClient::_sendRequest(QByteArray method, QUrl uri,
                                                       std::optional<JsonBody> body, HttpHeaders headers) {
    std::optional<QByteArray> bytes;
    if (body)
        bytes = body->toJson();
    const QString uriText = uri.toString(QUrl::FullyEncoded);
    const QString methodText = QString::fromLatin1(method);
    QElapsedTimer elapsed;
    elapsed.start();
    if (lcApi().isDebugEnabled()) {
        QList<QPair<QString, QJsonValue>> headerEntries;
        for (const auto &[name, value] : std::as_const(headers))
            headerEntries.append({QString::fromLatin1(name), QString::fromUtf8(value)});
        apiLine(QStringLiteral("[OstrelApi] request %1 %2 headers=%3 body=%4")
                    .arg(methodText, uriText, LogRedaction::logEntries(headerEntries),
                         body ? LogRedaction::logEntries(body->entries()) : QStringLiteral("null")));
    }
    auto failure = [&](const QString &reason) { logFailure(methodText, uriText, elapsed, reason); };

    HttpResponse response;
    try {
        response = co_await m_transport->send(std::move(bytes), std::move(headers), method, uri);
    } catch (const TransportTimeoutError &) {
        failure(QStringLiteral("timeout"));
        throw OstrelApiException::unanswered(QStringLiteral("连接ostrel服务超时，请稍后重试。"));
    } catch (const HttpClientError &error) {
        failure(error.message());
        throw OstrelApiException::unanswered(kConnectFailed);
    } catch (const SecureTransportException &error) {
        failure(error.message());
        throw OstrelApiException(error.message());
    } catch (const ResponseTooLargeError &error) {
        failure(error.message());
        throw OstrelApiException(QStringLiteral("请求失败，请稍后重试。"));
    } catch (const TransportError &error) {
        failure(error.message());
        throw OstrelApiException(kConnectFailed);
    } catch (const std::exception &error) {
        failure(QString::fromUtf8(error.what()));
        throw OstrelApiException(kConnectFailed);
    }

    co_return readAnswer(response, methodText, uriText, elapsed);
}

QJsonObject OstrelApiClient::readAnswer(const HttpResponse &response, const QString &methodText,
                                        const QString &uriText, const QElapsedTimer &elapsed) {
    const QByteArray contentType = response.header("content-type");
    QString text;
    QString error;
    QJsonObject object;
    bool isUtf8 = false;
    bool ok = decodeBody(response.body, contentType, &text, &error, &isUtf8);
    if (ok && !text.isEmpty()) {
        QJsonParseError parseError;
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
        const QString preview = SecureTransport::bodyPreview(response.body);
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
        apiLine(QStringLiteral("[OstrelApi] response %1 %2 status=%3 elapsed=%4ms body=%5")
                    .arg(methodText, uriText)
                    .arg(response.status)
                    .arg(elapsed.elapsed())
                    .arg(LogRedaction::logValue(object)));
    if (isSuccess(response.status))
        return object;

    const QString message = extractErrorMessage(object, response.status);
    const std::optional<QString> key = extractErrorMessageKey(object);
    apiLine(QStringLiteral("[OstrelApi] reason %1 %2 status=%3 message=%4 message_key=%5")
                .arg(methodText, uriText)
                .arg(response.status)
                .arg(message, key.value_or(QString())));
    throw OstrelApiException(message, key, response.status == 401);
}

namespace {

// The hardware part in its own order, then anything else it carries.
JsonBody orderedHardwareInfo(QJsonObject info) {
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
    payload.insert(QStringLiteral("locale"), m_languageCode);
    // The payload's own order, then anything else it carries.
    static const char *const order[] = {"device_id",      "platform",        "os_name",      "locale",
                                        "app_version",    "device_brand",    "device_model", "os_version",
                                        "cpu_core_count", "memory_total_mb", "hardware_info"};
    JsonBody out;
    for (const char *key : order) {
        const QString name = QLatin1String(key);
        if (!payload.contains(name))
            continue;
        const QJsonValue value = payload.take(name);
        if (name == u"hardware_info" && value.isObject())
            out.add(name, orderedHardwareInfo(value.toObject()));
        else
            out.add(name, value);
    }
    for (auto it = payload.begin(); it != payload.end(); ++it)
        out.add(it.key(), it.value());
    co_return out;
}

QCoro::Task<JsonBody> OstrelApiClient::withDevice(JsonBody body) {
    const JsonBody device = co_await _deviceInfoPayload();
    body.addAll(device);
    co_return body;
}

// ---- account and sign-in ---------------------------------------------------------

QCoro::Task<MePayload> OstrelApiClient::getMe(QString token) {
    co_return MePayload::fromJson(co_await _request("GET", QStringLiteral("/api/v1/ostrel/me"), token));
}

QCoro::Task<AppUser> OstrelApiClient::updateProfile(QString token, std::optional<QString> preferredLanguage,
                                                    std::optional<QString> displayName,
                                                    std::optional<QString> firstName,
                                                    std::optional<QString> lastName) {
    JsonBody body;
    body.addIf(QStringLiteral("display_name"), displayName)
        .addIf(QStringLiteral("preferred_language"), preferredLanguage)
        .addIf(QStringLiteral("first_name"), firstName)
        .addIf(QStringLiteral("last_name"), lastName);
    co_return userOf(
        co_await _request("PATCH", QStringLiteral("/api/v1/ostrel/me/profile"), token, std::nullopt, body));
}

// The session key goes with the account's session, however the call ends:
// the next sign-in agrees a new one.
QCoro::Task<> OstrelApiClient::_closingRequest(QByteArray method, QString path, QString token) {
    try {
        co_await _request(std::move(method), std::move(path), std::move(token));
    } catch (...) {
        m_transport->forgetSession();
        throw;
    }
    m_transport->forgetSession();
}

QCoro::Task<> OstrelApiClient::logout(QString token) {
    return _closingRequest("POST", QStringLiteral("/api/v1/ostrel/me/logout"), std::move(token));
}

QCoro::Task<> OstrelApiClient::deleteAccount(QString token) {
    return _closingRequest("DELETE", QStringLiteral("/api/v1/ostrel/me/account"), std::move(token));
}

QCoro::Task<AuthSession> OstrelApiClient::loginWithGoogle(QString idToken) {
    JsonBody fields{{QStringLiteral("id_token"), idToken}};
    const JsonBody body = co_await withDevice(std::move(fields));
    co_return AuthSession::fromJson(co_await _request("POST", QStringLiteral("/api/v1/ostrel/auth/google"),
                                                      QString(), std::nullopt, body));
}

QCoro::Task<AuthSession> OstrelApiClient::loginWithTelegramOidc(QString code, QString codeVerifier,
                                                                QString redirectUri) {
    JsonBody fields{{QStringLiteral("code"), code},
                    {QStringLiteral("code_verifier"), codeVerifier},
                    {QStringLiteral("redirect_uri"), redirectUri}};
    const JsonBody body = co_await withDevice(std::move(fields));
    co_return AuthSession::fromJson(co_await _request(
        "POST", QStringLiteral("/api/v1/ostrel/auth/telegram/oidc"), QString(), std::nullopt, body));
}

QCoro::Task<AuthSession> OstrelApiClient::loginWithEmail(QString email, QString password) {
    JsonBody fields{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    const JsonBody body = co_await withDevice(std::move(fields));
    co_return AuthSession::fromJson(co_await _request(
        "POST", QStringLiteral("/api/v1/ostrel/auth/email/login"), QString(), std::nullopt, body));
}

QCoro::Task<AuthSession> OstrelApiClient::loginWithEmailCode(QString code, QString email) {
    JsonBody fields{{QStringLiteral("email"), email}, {QStringLiteral("code"), code}};
    const JsonBody body = co_await withDevice(std::move(fields));
    co_return AuthSession::fromJson(co_await _request(
        "POST", QStringLiteral("/api/v1/ostrel/auth/email/code-login"), QString(), std::nullopt, body));
}

QCoro::Task<AuthSession> OstrelApiClient::registerWithEmail(QString code, QString email, QString password) {
    JsonBody fields{{QStringLiteral("email"), email},
                    {QStringLiteral("code"), code},
                    {QStringLiteral("password"), password}};
    const JsonBody body = co_await withDevice(std::move(fields));
    co_return AuthSession::fromJson(co_await _request(
        "POST", QStringLiteral("/api/v1/ostrel/auth/email/register"), QString(), std::nullopt, body));
}

QCoro::Task<> OstrelApiClient::resetEmailPassword(QString code, QString email, QString newPassword) {
    const JsonBody requestBody{{QStringLiteral("email"), email},
                               {QStringLiteral("code"), code},
                               {QStringLiteral("password"), newPassword}};
    co_await _request("POST", QStringLiteral("/api/v1/ostrel/auth/email/reset-password"), QString(),
                      std::nullopt, requestBody);
}

QCoro::Task<> OstrelApiClient::sendEmailCode(QString email, QString purpose) {
    const JsonBody requestBody{{QStringLiteral("email"), email}, {QStringLiteral("purpose"), purpose}};
    co_await _request("POST", QStringLiteral("/api/v1/ostrel/auth/email/send-code"), QString(), std::nullopt,
                      requestBody);
}

QCoro::Task<AppUser> OstrelApiClient::bindEmail(QString token, QString code, QString email,
                                                QString password) {
    const JsonBody requestBody{{QStringLiteral("email"), email},
                               {QStringLiteral("code"), code},
                               {QStringLiteral("password"), password}};
    co_return userOf(
        co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/auth/email"), token, {}, requestBody));
}

QCoro::Task<> OstrelApiClient::sendEmailBindCode(QString token, QString email) {
    const JsonBody requestBody{{QStringLiteral("email"), email}};
    co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/auth/email/send-code"), token, {},
                      requestBody);
}

QCoro::Task<AppUser> OstrelApiClient::changeEmailPassword(QString token, QString oldPassword,
                                                          QString newPassword) {
    const JsonBody requestBody{{QStringLiteral("old_password"), oldPassword},
                               {QStringLiteral("password"), newPassword}};
    co_return userOf(co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/auth/email/password"), token,
                                       {}, requestBody));
}

QCoro::Task<AppUser> OstrelApiClient::bindGoogle(QString token, QString idToken) {
    const JsonBody requestBody{{QStringLiteral("id_token"), idToken}};
    co_return userOf(
        co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/auth/google"), token, {}, requestBody));
}

QCoro::Task<AppUser> OstrelApiClient::bindApple(QString token, QString idToken, std::optional<QString> email,
                                                std::optional<QString> firstName,
                                                std::optional<QString> lastName) {
    JsonBody requestBody{{QStringLiteral("id_token"), idToken}};
    for (const auto &[key, value] :
         {std::pair{QStringLiteral("email"), &email}, std::pair{QStringLiteral("first_name"), &firstName},
          std::pair{QStringLiteral("last_name"), &lastName}}) {
        if (*value && !(*value)->isEmpty())
            requestBody.add(key, **value);
    }
    co_return userOf(
        co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/auth/apple"), token, {}, requestBody));
}

// ---- feed --------------------------------------------------------------------------

QCoro::Task<FeedPage> OstrelApiClient::getFeed(QString token, int page, QString keyword, QString keywordMode,
                                               std::optional<qint64> subscriptionId) {
    QueryItems query{{QStringLiteral("page"), QString::number(page)},
                     {QStringLiteral("page_size"), QStringLiteral("20")}};
    const QString trimmed = keyword.trimmed();
    if (!trimmed.isEmpty()) {
        query.append({QStringLiteral("keyword"), trimmed});
        query.append({QStringLiteral("keyword_mode"), keywordMode});
    }
    if (subscriptionId)
        query.append({QStringLiteral("subscription_id"), QString::number(*subscriptionId)});
    co_return FeedPage::fromJson(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/feed"), token, query));
}

QCoro::Task<FeedItem> OstrelApiClient::getFeedItem(QString token, qint64 itemId) {
    co_return FeedItem::fromJson(co_await _request("GET", idPath("/api/v1/ostrel/feed/", itemId), token));
}

QCoro::Task<> OstrelApiClient::deleteFeedItem(QString token, qint64 itemId) {
    co_await _request("DELETE", idPath("/api/v1/ostrel/feed/", itemId), token);
}

QCoro::Task<> OstrelApiClient::deleteFeedItems(QString token, QList<qint64> itemIds) {
    const JsonBody requestBody{{QStringLiteral("item_ids"), idArray(itemIds)}};
    // The ids travel in the body; without them this would be "clear the feed".
    co_await _request("DELETE", QStringLiteral("/api/v1/ostrel/feed"), token, {}, requestBody);
}

QCoro::Task<> OstrelApiClient::clearFeed(QString token) {
    co_await _request("DELETE", QStringLiteral("/api/v1/ostrel/feed"), token);
}

QCoro::Task<QByteArray> OstrelApiClient::getFeedMedia(QString token, QString mediaUrl) {
    const QUrl media(mediaUrl);
    QString path = media.path(QUrl::FullyEncoded);
    const qsizetype at = path.indexOf(QLatin1String("/api/v1/web/item-media/"));
    if (at >= 0)
        path.replace(at, int(qstrlen("/api/v1/web/item-media/")),
                     QStringLiteral("/api/v1/ostrel/feed-media/"));
    QUrl uri(m_baseUrl + path);
    if (media.hasQuery())
        uri.setQuery(media.query(QUrl::FullyEncoded), QUrl::StrictMode);
    HttpResponse response;
    try {
        HttpHeaders headers{{"Authorization", "Bearer " + token.toUtf8()}};
        response = co_await m_transport->sendBytes(std::move(headers), uri);
    } catch (const TransportTimeoutError &) {
        throw OstrelApiException(QStringLiteral("媒体加载超时。"));
    } catch (const SecureTransportException &error) {
        throw OstrelApiException(error.message());
    } catch (const std::exception &) {
        throw OstrelApiException(QStringLiteral("媒体加载失败。"));
    }
    if (!isSuccess(response.status))
        throw OstrelApiException(QStringLiteral("媒体加载失败（%1）").arg(response.status), std::nullopt,
                                 response.status == 401);
    co_return response.body;
}

// ---- subscriptions -------------------------------------------------------------------

namespace {

JsonBody subscriptionBody(bool enabled, const QStringList &keywords, const QString &sourceChatId,
                          const QString &sourceChatTitle, const QString &sourceCode) {
    return JsonBody{{QStringLiteral("keywords"), QJsonArray::fromStringList(keywords)},
                    {QStringLiteral("source_code"), sourceCode},
                    {QStringLiteral("source_chat_id"), sourceChatId},
                    {QStringLiteral("source_chat_title"), sourceChatTitle},
                    {QStringLiteral("is_enabled"), enabled}};
}

} // namespace

QCoro::Task<QList<SubscriptionRecord>> OstrelApiClient::getSubscriptions(QString token) {
    co_return itemsOf<SubscriptionRecord>(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/me/subscriptions"), token));
}

QCoro::Task<> OstrelApiClient::createSubscription(QString token, bool enabled, QStringList keywords,
                                                  QString sourceChatId, QString sourceChatTitle,
                                                  QString sourceCode) {
    co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/subscriptions"), token, {},
                      subscriptionBody(enabled, keywords, sourceChatId, sourceChatTitle, sourceCode));
}

QCoro::Task<> OstrelApiClient::updateSubscription(QString token, qint64 subscriptionId, bool enabled,
                                                  QStringList keywords, QString sourceChatId,
                                                  QString sourceChatTitle, QString sourceCode) {
    co_await _request("PATCH", idPath("/api/v1/ostrel/me/subscriptions/", subscriptionId), token, {},
                      subscriptionBody(enabled, keywords, sourceChatId, sourceChatTitle, sourceCode));
}

QCoro::Task<> OstrelApiClient::deleteSubscription(QString token, qint64 subscriptionId) {
    co_await _request("DELETE", idPath("/api/v1/ostrel/me/subscriptions/", subscriptionId), token);
}

// ---- Telegram credentials and accounts ---------------------------------------------------

QCoro::Task<QList<TelegramApiCredential>> OstrelApiClient::listTelegramApis(QString token) {
    co_return itemsOf<TelegramApiCredential>(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/me/telegram-apis"), token));
}

QCoro::Task<TelegramApiCredential> OstrelApiClient::createTelegramApi(QString token, QString apiHash,
                                                                      qint64 apiId, QString name,
                                                                      QString phone, QString username) {
    const JsonBody requestBody{{QStringLiteral("name"), name},
                               {QStringLiteral("username"), username},
                               {QStringLiteral("api_id"), QJsonValue(apiId)},
                               {QStringLiteral("api_hash"), apiHash},
                               {QStringLiteral("phone"), phone},
                               {QStringLiteral("remark"), QString()}};
    co_return TelegramApiCredential::fromJson(
        co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/telegram-apis"), token, {}, requestBody));
}

QCoro::Task<TelegramApiCredential> OstrelApiClient::updateTelegramApi(QString token, qint64 credentialId,
                                                                      std::optional<QString> apiHash,
                                                                      qint64 apiId, QString name,
                                                                      QString phone, QString username) {
    JsonBody body{{QStringLiteral("name"), name},
                  {QStringLiteral("username"), username},
                  {QStringLiteral("api_id"), QJsonValue(apiId)}};
    body.addIf(QStringLiteral("api_hash"), apiHash);
    body.add(QStringLiteral("phone"), phone);
    co_return TelegramApiCredential::fromJson(co_await _request(
        "PATCH", idPath("/api/v1/ostrel/me/telegram-apis/", credentialId), token, std::nullopt, body));
}

QCoro::Task<> OstrelApiClient::deleteTelegramApi(QString token, qint64 credentialId) {
    co_await _request("DELETE", idPath("/api/v1/ostrel/me/telegram-apis/", credentialId), token);
}

QCoro::Task<NotifyBotSettings> OstrelApiClient::getTelegramApiNotifyBot(QString token, qint64 credentialId) {
    co_return NotifyBotSettings::fromJson(co_await _request(
        "GET", idPath("/api/v1/ostrel/me/telegram-apis/", credentialId, "/notify-bot"), token));
}

QCoro::Task<QList<TelegramAccountRecord>> OstrelApiClient::listTelegramAccounts(QString token) {
    co_return itemsOf<TelegramAccountRecord>(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/me/telegram-accounts"), token));
}

QCoro::Task<TelegramAccountRecord> OstrelApiClient::createTelegramAccount(QString token, qint64 apiId,
                                                                          QString name, QString phone) {
    const JsonBody requestBody{{QStringLiteral("name"), name},
                               {QStringLiteral("phone"), phone},
                               {QStringLiteral("api_id"), QJsonValue(apiId)}};
    co_return TelegramAccountRecord::fromJson(co_await _request(
        "POST", QStringLiteral("/api/v1/ostrel/me/telegram-accounts"), token, {}, requestBody));
}

QCoro::Task<TelegramAccountRecord> OstrelApiClient::getTelegramAccount(QString token, qint64 accountId) {
    co_return TelegramAccountRecord::fromJson(
        co_await _request("GET", idPath("/api/v1/ostrel/me/telegram-accounts/", accountId), token));
}

QCoro::Task<TelegramAccountRecord> OstrelApiClient::updateTelegramAccount(QString token, qint64 accountId,
                                                                          QList<qint64> listenChatIds) {
    const JsonBody requestBody{{QStringLiteral("listen_chat_ids"), idArray(listenChatIds)}};
    co_return TelegramAccountRecord::fromJson(co_await _request(
        "PATCH", idPath("/api/v1/ostrel/me/telegram-accounts/", accountId), token, {}, requestBody));
}

QCoro::Task<QJsonObject> OstrelApiClient::telegramAccountAction(QString token, qint64 accountId,
                                                                QString action,
                                                                std::optional<JsonBody> body) {
    const JsonBody requestBody{};
    co_return co_await _request(
        "POST", idPath("/api/v1/ostrel/me/telegram-accounts/", accountId) + QLatin1Char('/') + action, token,
        {}, body.value_or(requestBody));
}

QCoro::Task<QJsonObject> OstrelApiClient::telegramAccountDialogs(QString token, qint64 accountId) {
    co_return co_await _request("GET", idPath("/api/v1/ostrel/me/telegram-accounts/", accountId, "/dialogs"),
                                token);
}

// ---- notification and relay bots ------------------------------------------------------------

QCoro::Task<QList<NotifyBotSettings>> OstrelApiClient::listNotifyBots(QString token) {
    co_return itemsOf<NotifyBotSettings>(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/me/notify-bots"), token));
}

QCoro::Task<NotifyBotSettings> OstrelApiClient::createNotifyBot(QString token) {
    const JsonBody requestBody{};
    co_return NotifyBotSettings::fromJson(co_await _request(
        "POST", QStringLiteral("/api/v1/ostrel/me/notify-bots"), token, std::nullopt, requestBody));
}

QCoro::Task<NotifyBotSettings>
OstrelApiClient::updateNotifyBotById(QString token, qint64 botId, std::optional<QString> botToken,
                                     bool enabled, std::optional<QString> notifyEnd,
                                     std::optional<QString> notifyStart,
                                     std::optional<QString> offHoursMessage, bool skipSaveProbe) {
    JsonBody body;
    body.addIf(QStringLiteral("bot_token"), botToken);
    body.add(QStringLiteral("is_enabled"), enabled);
    body.addIf(QStringLiteral("notify_start"), notifyStart)
        .addIf(QStringLiteral("notify_end"), notifyEnd)
        .addIf(QStringLiteral("off_hours_message"), offHoursMessage);
    if (skipSaveProbe)
        body.add(QStringLiteral("skip_save_probe"), true);
    co_return NotifyBotSettings::fromJson(co_await _request(
        "PATCH", idPath("/api/v1/ostrel/me/notify-bots/", botId), token, std::nullopt, body));
}

QCoro::Task<> OstrelApiClient::deleteNotifyBotById(QString token, qint64 botId) {
    co_await _request("DELETE", idPath("/api/v1/ostrel/me/notify-bots/", botId), token);
}

QCoro::Task<QList<NotifyBotRecipient>> OstrelApiClient::listNotifyBotRecipients(QString token, qint64 botId) {
    co_return itemsOf<NotifyBotRecipient>(
        co_await _request("GET", idPath("/api/v1/ostrel/me/notify-bots/", botId, "/recipients"), token));
}

QCoro::Task<NotifyBotRecipientsAndSchedules>
OstrelApiClient::replaceNotifyBotRecipientsAndSchedules(QString token, qint64 botId,
                                                        QList<NotifyBotRecipient> recipients) {
    QList<JsonBody> list;
    for (const NotifyBotRecipient &recipient : recipients)
        list.append(recipient.toJson());
    JsonBody requestBody;
    requestBody.add(QStringLiteral("recipients"), list);
    requestBody.add(QStringLiteral("schedules"), QList<JsonBody>());
    const QJsonObject answer = co_await _request(
        "PUT", idPath("/api/v1/ostrel/me/notify-bots/", botId, "/recipients"), token, {}, requestBody);
    co_return NotifyBotRecipientsAndSchedules{
        itemsOf<NotifyBotRecipient>(answer, QStringLiteral("recipients")),
        itemsOf<NotifyBotSchedule>(answer, QStringLiteral("schedules"))};
}

QCoro::Task<NotifyBotRecipient> OstrelApiClient::updateNotifyBotRecipient(QString token, qint64 botId,
                                                                          qint64 recipientId, bool enabled) {
    const JsonBody requestBody{{QStringLiteral("is_enabled"), enabled}};
    co_return NotifyBotRecipient::fromJson(co_await _request(
        "PATCH",
        idPath("/api/v1/ostrel/me/notify-bots/", botId, "/recipients/") + QString::number(recipientId), token,
        {}, requestBody));
}

QCoro::Task<NotifyBotRelayStats> OstrelApiClient::getNotifyBotRelayStats(QString token, qint64 botId,
                                                                         QString range) {
    const QueryItems query{{QStringLiteral("range"), range}};
    co_return NotifyBotRelayStats::fromJson(
        co_await _request("GET", idPath("/api/v1/ostrel/me/notify-bots/", botId, "/stats"), token, query));
}

QCoro::Task<QList<NotifyBotRoute>> OstrelApiClient::listNotifyBotRoutes(QString token) {
    co_return itemsOf<NotifyBotRoute>(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/me/notify-bot-routes"), token));
}

QCoro::Task<> OstrelApiClient::setNotifyBotRoute(QString token, qint64 telegramChatId,
                                                 std::optional<qint64> notifyBotId) {
    const JsonBody requestBody{{QStringLiteral("telegram_chat_id"), QJsonValue(telegramChatId)},
                               {QStringLiteral("notify_bot_id"),
                                notifyBotId ? QJsonValue(*notifyBotId) : QJsonValue(QJsonValue::Null)}};
    co_await _request("PATCH", QStringLiteral("/api/v1/ostrel/me/notify-bot-routes"), token, {}, requestBody);
}

QCoro::Task<> OstrelApiClient::saveNotifyBotRule(QString token, qint64 notifyBotId) {
    const JsonBody requestBody{{QStringLiteral("notify_bot_id"), QJsonValue(notifyBotId)},
                               {QStringLiteral("all_chats"), true},
                               {QStringLiteral("telegram_chat_ids"), QJsonArray()},
                               {QStringLiteral("all_subscriptions"), true},
                               {QStringLiteral("subscription_ids"), QJsonArray()}};
    co_await _request("PATCH", QStringLiteral("/api/v1/ostrel/me/notify-bot-routes"), token, {}, requestBody);
}

// ---- push, system notifications, feedback ---------------------------------------------------------

QCoro::Task<AppPushSettings> OstrelApiClient::getAppPushSettings(QString token) {
    co_return AppPushSettings::fromJson(
        co_await _request("GET", QStringLiteral("/api/v1/ostrel/me/app-push"), token));
}

QCoro::Task<AppPushSettings> OstrelApiClient::updateAppPushSettings(QString token, bool dndEnabled,
                                                                    QString dndEnd, QString dndStart,
                                                                    bool enabled, QString notifyEnd,
                                                                    QString notifyStart) {
    const JsonBody requestBody{
        {QStringLiteral("is_enabled"), enabled},   {QStringLiteral("notify_start"), notifyStart},
        {QStringLiteral("notify_end"), notifyEnd}, {QStringLiteral("dnd_enabled"), dndEnabled},
        {QStringLiteral("dnd_start"), dndStart},   {QStringLiteral("dnd_end"), dndEnd}};
    co_return AppPushSettings::fromJson(
        co_await _request("PATCH", QStringLiteral("/api/v1/ostrel/me/app-push"), token, {}, requestBody));
}

QCoro::Task<SystemNotificationPageData> OstrelApiClient::getSystemNotifications(QString token) {
    co_return SystemNotificationPageData::fromJson(co_await _request(
        "GET", QStringLiteral("/api/v1/ostrel/me/system-notifications?page=1&page_size=50"), token));
}

QCoro::Task<qint64> OstrelApiClient::markSystemNotificationsRead(QString token) {
    const QJsonObject answer =
        co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/system-notifications/read-all"), token);
    const QJsonValue updated = answer.value(QLatin1String("updated"));
    if (updated.isUndefined() || updated.isNull())
        co_return 0;
    if (!updated.isDouble())
        throw JsonTypeError("updated is not a num");
    co_return static_cast<qint64>(updated.toDouble());
}

QCoro::Task<> OstrelApiClient::submitFeedback(QString token, QString content,
                                              QList<FeedbackAttachmentInput> attachments) {
    JsonBody body{{QStringLiteral("content"), content}};
    if (!attachments.isEmpty()) {
        QList<JsonBody> list;
        for (const FeedbackAttachmentInput &attachment : attachments)
            list.append(attachment.toJson());
        body.add(QStringLiteral("attachments"), list);
    }
    co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/feedback"), token, std::nullopt, body);
}

// ---- customer service ------------------------------------------------------------------------

QCoro::Task<QList<ChannelBot>> OstrelApiClient::listChannelBots(QString token) {
    co_return itemsOf<ChannelBot>(co_await _request("GET", QStringLiteral("/api/v1/channels/bots"), token));
}

QCoro::Task<ChannelBot> OstrelApiClient::createChannelBot(QString token, std::optional<qint64> accountId,
                                                          QString botToken, QString name,
                                                          QString welcomeText) {
    JsonBody body;
    body.addIf(QStringLiteral("account_id"), accountId);
    body.add(QStringLiteral("name"), name)
        .add(QStringLiteral("bot_token"), botToken)
        .add(QStringLiteral("status"), QStringLiteral("active"))
        .add(QStringLiteral("support_enabled"), true)
        .add(QStringLiteral("welcome_text"), welcomeText);
    co_return ChannelBot::fromJson(
        co_await _request("POST", QStringLiteral("/api/v1/channels/bots"), token, std::nullopt, body));
}

QCoro::Task<ChannelBot> OstrelApiClient::updateChannelBot(QString token, qint64 botId,
                                                          std::optional<qint64> accountId,
                                                          std::optional<QString> botToken, bool clearAccount,
                                                          QString name, QString status, bool supportEnabled,
                                                          QString welcomeText) {
    JsonBody body;
    body.addIf(QStringLiteral("account_id"), accountId);
    if (clearAccount)
        body.add(QStringLiteral("clear_account"), true);
    body.add(QStringLiteral("name"), name);
    body.addIf(QStringLiteral("bot_token"), botToken);
    body.add(QStringLiteral("status"), status)
        .add(QStringLiteral("support_enabled"), supportEnabled)
        .add(QStringLiteral("welcome_text"), welcomeText);
    co_return ChannelBot::fromJson(
        co_await _request("PATCH", idPath("/api/v1/channels/bots/", botId), token, std::nullopt, body));
}

QCoro::Task<QList<ChannelSupportConversation>>
OstrelApiClient::listChannelSupportConversations(QString token) {
    co_return itemsOf<ChannelSupportConversation>(
        co_await _request("GET", QStringLiteral("/api/v1/channels/support/conversations"), token));
}

QCoro::Task<QList<ChannelSupportMessage>>
OstrelApiClient::listChannelSupportMessages(QString token, qint64 conversationId, bool markRead) {
    QString path = idPath("/api/v1/channels/support/conversations/", conversationId, "/messages");
    if (!markRead)
        path += QStringLiteral("?mark_read=false");
    co_return itemsOf<ChannelSupportMessage>(co_await _request("GET", path, token));
}

QCoro::Task<ChannelSupportMessage>
OstrelApiClient::replyChannelSupportConversation(QString token, qint64 conversationId, QString fileName,
                                                 QString mediaType, QString mediaUrl, QString text) {
    JsonBody body{{QStringLiteral("text"), text}};
    if (!mediaUrl.isEmpty()) {
        body.add(QStringLiteral("media_type"), mediaType)
            .add(QStringLiteral("media_url"), mediaUrl)
            .add(QStringLiteral("file_name"), fileName);
    }
    co_return ChannelSupportMessage::fromJson(
        co_await _request("POST", idPath("/api/v1/channels/support/conversations/", conversationId, "/reply"),
                          token, std::nullopt, body));
}

QCoro::Task<ChannelUploadResult> OstrelApiClient::uploadChannelMedia(QString token, QByteArray bytes,
                                                                     QString fileName,
                                                                     ChannelUploadControl control) {
    QNetworkRequest request(QUrl(m_baseUrl + QStringLiteral("/api/v1/channels/uploads")));
    request.setSslConfiguration(m_client->sslConfiguration());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setRawHeader("Content-Disposition",
                      "form-data; name=\"file\"; filename=\"" + escapeFileName(fileName).toUtf8() + '"');
    part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    part.setBody(bytes);
    multipart->append(part);

    QNetworkReply *reply = m_client->network()->post(request, multipart);
    multipart->setParent(reply);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    // The answer is JSON: one larger than its bound is cut off, not buffered.
    static const char *const kTooLarge = "ostrelAnswerTooLarge";
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > HttpClient::kJsonAnswerLimit || total > HttpClient::kJsonAnswerLimit) {
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    });
    // A stalled upload is given up, and the caller may end it: otherwise a
    // lost connection keeps the composer busy for good.
    static const char *const kStalled = "ostrelUploadStalled";
    static const char *const kCancelled = "ostrelUploadCancelled";
    QTimer stall;
    if (control.stallLimit.count() > 0) {
        stall.setSingleShot(true);
        stall.setInterval(control.stallLimit);
        QObject::connect(&stall, &QTimer::timeout, reply, [reply] {
            reply->setProperty(kStalled, true);
            reply->abort();
        });
        const auto moved = [&stall](qint64, qint64) { stall.start(); };
        QObject::connect(reply, &QNetworkReply::uploadProgress, &stall, moved);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &stall, moved);
        stall.start();
    }
    if (control.cancellation) {
        if (control.cancellation->isCancelled()) {
            reply->setProperty(kCancelled, true);
            reply->abort();
        }
        QObject::connect(control.cancellation, &UploadCancellation::cancelled, reply, [reply] {
            reply->setProperty(kCancelled, true);
            reply->abort();
        });
    }
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    stall.stop();
    if (reply->property(kCancelled).toBool())
        throw OstrelApiException(QStringLiteral("上传已取消。"));
    if (reply->property(kStalled).toBool()) {
        apiLine(
            QStringLiteral("[OstrelApi] failure POST /api/v1/channels/uploads reason=no progress for %1 ms")
                .arg(control.stallLimit.count()));
        throw OstrelApiException(QStringLiteral("上传超时，请检查网络后重试。"));
    }
    if (reply->property(kTooLarge).toBool()) {
        apiLine(QStringLiteral("[OstrelApi] failure POST /api/v1/channels/uploads reason=answer larger than "
                               "the %1 bytes allowed")
                    .arg(HttpClient::kJsonAnswerLimit));
        throw OstrelApiException(QStringLiteral("请求失败，请稍后重试。"));
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw OstrelApiException(kConnectFailed);
    const int code = status.toInt();
    const QByteArray body = reply->readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    QJsonObject object;
    bool parsed = !decoder.hasError();
    if (parsed && !text.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        parsed = document.isObject();
        object = document.object();
    }
    if (!isSuccess(code)) {
        // An error page that is not JSON (a proxy's 413, say) still reports
        // the status, not a lost connection.
        throw OstrelApiException(extractErrorMessage(object, code), extractErrorMessageKey(object),
                                 code == 401);
    }
    if (!parsed)
        throw OstrelApiException(kConnectFailed);
    try {
        co_return ChannelUploadResult::fromJson(object);
    } catch (const std::exception &) {
        throw OstrelApiException(kConnectFailed);
    }
}
