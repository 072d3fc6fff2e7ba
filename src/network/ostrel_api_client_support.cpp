/*
 * Talks to the customer service endpoints in two ways. The bot and conversation methods await
 * _request and turn its object into a record, or into a list through itemsOf. uploadChannelMedia
 * sends a multipart form and posts it through the network manager itself, so it also does its own
 * headers, size limit, stall watch, decoding and error mapping. The failures it detects leave it
 * as OstrelApiException.
 */
#include "network/ostrel_api_client.h"

#include "network/ostrel_api_answers.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <algorithm>

// Customer service: support bots, conversations and uploads.

using ApiAnswers::_safeLogLine;
using ApiAnswers::idPath;
using ApiAnswers::isSuccess;
using ApiAnswers::itemsOf;
using ApiAnswers::kConnectFailed;

namespace {

// Makes a name fit for the quoted filename value of a header. A line break would end the header
// line, so it is dropped; a quote or backslash gets a backslash in front. The name a"b\c goes out
// as a\"b\\c.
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

QCoro::Task<QList<ChannelBot>> OstrelApiClient::listChannelBots(QString token) {
    co_return itemsOf<ChannelBot>(co_await _request("GET", QStringLiteral("/api/v1/channels/bots"), token));
}

QCoro::Task<ChannelBot> OstrelApiClient::createChannelBot(QString token, std::optional<qint64> accountId,
                                                          QString botToken, QString name,
                                                          QString welcomeText) {
    // A new bot starts active and with support enabled; no parameter changes that, so a different
    // state takes a later updateChannelBot.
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
    // account_id and bot_token are optional and go through addIf. The name, status,
    // support_enabled and welcome_text are sent on each call, so pass their current values to keep
    // them. clear_account is a request of its own and does not depend on accountId here.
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
    // The parameter is sent only to switch marking off; otherwise the service's default applies.
    if (!markRead)
        path += QStringLiteral("?mark_read=false");
    co_return itemsOf<ChannelSupportMessage>(co_await _request("GET", path, token));
}

QCoro::Task<ChannelSupportMessage>
OstrelApiClient::replyChannelSupportConversation(QString token, qint64 conversationId, QString fileName,
                                                 QString mediaType, QString mediaUrl, QString text) {
    JsonBody body{{QStringLiteral("text"), text}};
    // The three media fields go together or not at all: with an empty URL, a given type and file
    // name are ignored.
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
    // The form must live as long as the upload reads from it, so the reply becomes its parent and
    // deletes it along with itself.
    multipart->setParent(reply);
    // Uses deleteLater because the coroutine may be resumed, and may end, inside one of the
    // reply's own signals.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });
    // The answer is JSON: taken in as it arrives, in steps of the read
    // buffer, and cut off at its bound (or at a length that passes it).
    static const char *const kTooLarge = "ostrelAnswerTooLarge";
    reply->setReadBufferSize(HttpClient::kReadChunk);
    QByteArray body;
    // The property is set before abort(), since abort() finishes the reply and the waiting code
    // then needs the mark to tell this from a network error.
    const auto cutOff = [reply, &body] {
        reply->setProperty(kTooLarge, true);
        reply->abort();
        body = QByteArray();
    };
    // A declared length over the limit ends the request before the body is collected. Without a
    // readable length, the count in the readyRead handler decides.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cutOff] {
        bool known = false;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && declared > HttpClient::kJsonAnswerLimit)
            cutOff();
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, &body, cutOff] {
        // Takes at most one byte more than the limit, which is enough to prove that the answer is
        // too long. With a limit of 100 and 98 bytes held, at most 3 are read, and 101 triggers
        // the cut-off.
        body +=
            reply->read(std::min(HttpClient::kJsonAnswerLimit + 1 - body.size(), reply->bytesAvailable()));
        if (body.size() > HttpClient::kJsonAnswerLimit)
            cutOff();
    });
    // A stalled upload is given up: otherwise a lost connection keeps the
    // composer busy for good.
    static const char *const kStalled = "ostrelUploadStalled";
    QTimer stall;
    // A limit of zero or less leaves the timer unconnected and never started, so the upload may
    // then take any time.
    if (control.stallLimit.count() > 0) {
        stall.setSingleShot(true);
        stall.setInterval(control.stallLimit);
        QObject::connect(&stall, &QTimer::timeout, reply, [reply] {
            reply->setProperty(kStalled, true);
            reply->abort();
        });
        // Progress in either direction restarts the timer. The limit therefore measures time
        // without movement, not the length of the whole upload.
        const auto moved = [&stall](qint64, qint64) { stall.start(); };
        QObject::connect(reply, &QNetworkReply::uploadProgress, &stall, moved);
        QObject::connect(reply, &QNetworkReply::downloadProgress, &stall, moved);
        stall.start();
    }
    // The wait has no time limit of its own (-1); the stall timer is what ends a dead one.
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    stall.stop();
    // Both marks are tested before the status, because a reply aborted midway may already carry a
    // valid one.
    if (reply->property(kStalled).toBool()) {
        _safeLogLine(
            QStringLiteral("[OstrelApi] failure POST /api/v1/channels/uploads reason=no progress for %1 ms")
                .arg(control.stallLimit.count()));
        throw OstrelApiException(QStringLiteral("上传超时，请检查网络后重试。"));
    }
    if (reply->property(kTooLarge).toBool())
        throw OstrelApiException(kConnectFailed);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw OstrelApiException(kConnectFailed);
    const int code = status.toInt();
    // Adds what the readyRead handler has left in the reply's buffer.
    body += reply->readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    QJsonObject object;
    bool parsed = !decoder.hasError();
    // An empty body counts as an empty object; bad UTF-8, or JSON other than an object, fails.
    // This comes before the status check, so a 401 with an HTML page ends as kConnectFailed and is
    // not marked unauthorized.
    if (parsed && !text.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        parsed = document.isObject();
        object = document.object();
    }
    if (!parsed)
        throw OstrelApiException(kConnectFailed);
    if (!isSuccess(code))
        throw OstrelApiException(extractErrorMessage(object, code), extractErrorMessageKey(object),
                                 code == 401);
    try {
        // A decoding error is turned into OstrelApiException, so callers need not know the
        // reader's own exception types.
        co_return ChannelUploadResult::fromJson(object);
    } catch (const std::exception &) {
        throw OstrelApiException(kConnectFailed);
    }
}
