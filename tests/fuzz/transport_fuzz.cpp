// An answer of the service through the transport's readers (key-exchange
// answer, re-key detection, opening of JSON and binary answers, content
// types) and then, as the API client does, the mapping of its body.
//
// Input: a status byte, a flags byte, then lines: the content type ("-" for
// none), the inner content type of a sealed medium ("-" for none), and the
// body (the rest). Flag bits 0-1 seal the body: 1 with the session key, 2
// with another key, 3 with the session key and then cut by one byte.
#include "fuzz_entry.h"

#include "models/json_type_error.h"
#include "network/log_redaction.h"
#include "network/ostrel_api_client.h"
#include "network/ostrel_api_exception.h"
#include "network/secure_transport.h"
#include "network/secure_transport_crypto.h"
#include "network/transport_errors.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

const int kStatuses[] = {200, 201, 204, 299, 300, 304, 400, 401, 403, 404,
                         409, 413, 429, 500, 502, 503, 0,   100, 199, 600};

QByteArray fixedKey(char first) {
    QByteArray key(SecureTransportCrypto::kKeyBytes, '\0');
    for (int i = 0; i < key.size(); ++i)
        key[i] = char(first + i);
    return key;
}

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

// The line up to the next "\n", taken off `rest`.
QByteArray takeLine(QByteArray &rest) {
    const qsizetype end = rest.indexOf('\n');
    const QByteArray line = end < 0 ? rest : rest.left(end);
    rest = end < 0 ? QByteArray() : rest.mid(end + 1);
    return line;
}

// A failure's text quotes the body it could not use; a secret in a JSON
// body (a session id, a token) is never quoted as it came. (The masking
// reads JSON: in a body that is not JSON, a stray quote can hide a key.)
void checkNoSecretQuoted(const QByteArray &body, const QString &message) {
    QJsonParseError error;
    QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return;
    static const QRegularExpression pair(QStringLiteral("\"([A-Za-z_]+)\"\\s*:\\s*\"([A-Za-z0-9_-]{8,})\""));
    const QString text = QString::fromUtf8(body);
    for (auto it = pair.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString key = match.captured(1);
        const QString value = match.captured(2);
        if ((key == QLatin1String("session_id") || LogRedaction::_shouldRedactKey(key)) &&
            text.count(value) == 1)
            fuzzCheck(!message.contains(value), "a failure quotes a secret of the answer");
    }
}

void readOpenedAnswer(const HttpResponse &opened) {
    static const QElapsedTimer elapsed = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    try {
        OstrelApiClient::readAnswer(opened, QStringLiteral("GET"), QStringLiteral("https://api.example/x"),
                                    elapsed);
        fuzzCheck(isSuccess(opened.status), "an error status read as an answer");
    } catch (const OstrelApiException &error) {
        fuzzCheck(!error.message().trimmed().isEmpty(), "an error without a message");
        checkNoSecretQuoted(opened.body, error.message());
        fuzzCheck(!error.messageKey() || (!error.messageKey()->isEmpty() &&
                                          *error.messageKey() == error.messageKey()->trimmed()),
                  "an empty or untrimmed message key");
        fuzzCheck(!error.isUnauthorized() || opened.status == 401, "unauthorized without a 401");
    }
}

} // namespace

const bool kFuzzNeedsGui = false;

void fuzzInput(const QByteArray &input) {
    if (input.size() < 2)
        return;
    const int status = kStatuses[static_cast<unsigned char>(input.at(0)) % std::size(kStatuses)];
    const auto flags = static_cast<unsigned char>(input.at(1));
    QByteArray rest = input.mid(2);
    const QByteArray contentType = takeLine(rest);
    const QByteArray innerType = takeLine(rest);
    static const QByteArray key = fixedKey('a');
    static const QByteArray otherKey = fixedKey('b');
    // Held as the transport holds it: its keyed contexts open every input,
    // after failed ones too.
    static const SessionKey heldKey(key);

    HttpResponse response;
    response.status = status;
    if (contentType != "-")
        response.headers.append({"Content-Type", contentType});
    if (innerType != "-")
        response.headers.append({"X-Encrypted-Content-Type", innerType});
    response.body = rest;
    const int seal = flags & 3;
    if (seal != 0)
        response.body = SecureTransportCrypto::encrypt(rest, seal == 2 ? otherKey : key);
    if (seal == 3)
        response.body.chop(1);

    const QByteArray lowerType = contentType.toLower();
    if (SecureTransport::_requestsRekey(response))
        fuzzCheck(status == 401 && lowerType.startsWith("application/json"),
                  "a re-key asked by an answer that is not a JSON 401");

    try {
        const TransportSession session = SecureTransport::readKeyExchangeAnswer(response, SessionKey(key));
        fuzzCheck(isSuccess(status), "a session agreed by an error answer");
        fuzzCheck(!session.sessionId.isEmpty(), "a session without an id");
        fuzzCheck(session.expiresAt.isValid(), "a session whose expiry is no date");
        fuzzCheck(session.key.bytes().toByteArray() == key, "a session with another key");
    } catch (const SecureTransportException &error) {
        checkNoSecretQuoted(response.body, error.message());
    } catch (const JsonTypeError &) {
    }

    try {
        const HttpResponse opened =
            SecureTransport::_decryptResponse(response, heldKey, "GET", QUrl("https://api.example/x"));
        const bool sealed = lowerType.startsWith("application/octet-stream") && !response.body.isEmpty();
        fuzzCheck(!sealed || seal == 1, "an answer opened with the wrong key or none");
        fuzzCheck(!sealed || opened.body == rest, "an answer opened to other bytes");
        fuzzCheck(sealed || response.body.isEmpty() || !isSuccess(status),
                  "a plain answer passed as a success");
        readOpenedAnswer(opened);
    } catch (const SecureTransportException &error) {
        fuzzCheck(!error.message().isEmpty(), "a transport failure without a message");
        checkNoSecretQuoted(response.body, error.message());
    }

    try {
        const HttpResponse opened = SecureTransport::_decryptBinaryResponse(response, heldKey);
        const bool sealed = lowerType.startsWith("application/octet-stream") && !response.body.isEmpty();
        fuzzCheck(!sealed || (seal == 1 && opened.body == rest), "a medium opened wrongly");
        if (sealed && !innerType.isEmpty() && innerType != "-")
            fuzzCheck(opened.header("content-type") == innerType, "a medium without its inner type");
    } catch (const SecureTransportException &) {
    }
}
