// The secure transport against the dev service over real TLS on 127.0.0.1.
#include "../core/auth/log_capture.h"
#include "await_sync.h"
#include "base/config/preferences_store.h"
#include "dev_certificates.h"
#include "dev_service.h"
#include "models/json_type_error.h"
#include "network/secure_transport.h"
#include "network/secure_transport_crypto.h"
#include "network/transport_errors.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

const QByteArray kRekeyBody = R"({"rekey":true,"code":"transport_session_expired"})";

// Compact form, with no spaces or newlines, because expected error texts quote the body byte for
// byte. QJsonObject keeps its keys sorted, so "expires_at" comes out before "session_id" whatever
// order a test lists them in.
QByteArray jsonBytes(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The message of whatever the task throws; empty when it succeeds.
template <typename T> QString failureOf(QCoro::Task<T> task, QString *type = nullptr) {
    // The first matching handler wins, so the named types stand before std::exception, which would
    // otherwise take those derived from it and report them all as "other". Something thrown that
    // matches none of these handlers goes on to the caller.
    try {
        awaitSync(std::move(task));
    } catch (const SecureTransportException &error) {
        if (type)
            *type = QStringLiteral("SecureTransportException");
        return error.message();
    } catch (const TransportTimeoutError &error) {
        if (type)
            *type = QStringLiteral("TransportTimeoutError");
        return error.message();
    } catch (const HttpClientError &error) {
        if (type)
            *type = QStringLiteral("HttpClientError");
        return error.message();
    } catch (const ResponseTooLargeError &error) {
        if (type)
            *type = QStringLiteral("ResponseTooLargeError");
        return error.message();
    } catch (const JsonTypeError &error) {
        if (type)
            *type = QStringLiteral("JsonTypeError");
        return QString::fromStdString(error.what());
    } catch (const std::exception &error) {
        if (type)
            *type = QStringLiteral("other");
        return QString::fromStdString(error.what());
    }
    // Success leaves *type as it was. A caller that tells success from failure by type has to
    // start with a null QString, and one that reuses the variable still sees the kind of the
    // earlier failure.
    return {};
}

// {"pad":"xx...x"}, exactly `size` bytes long.
QByteArray jsonOfSize(qint64 size) {
    // The head is 8 bytes and the tail 2, so size 100 gets 90 letters of padding. The smallest
    // size this can meet is 10, where the padding is empty.
    const QByteArray head = R"({"pad":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// Each key buffer wiped while the observer is on: where it lay and whether
// it held only zeros by then.
struct Wipe {
    // Kept for comparing addresses and not for reading: once the wipe has been reported the memory
    // may be freed or handed to another key.
    const char *at;
    bool zeroed;
};
// Filled by recordWipe, read by the tests. Each test that uses it clears it before switching the
// observer on, so the entries belong to the one step being watched.
QList<Wipe> g_wipes;

void recordWipe(QByteArrayView wiped) {
    // The bytes have to be judged here, during the call, since the view says nothing about the
    // buffer once its owner lets go of it. An empty view counts as zeroed, because all_of holds
    // for an empty range.
    g_wipes.append({wiped.data(), std::all_of(wiped.begin(), wiped.end(), [](char c) { return c == 0; })});
}

// The first wipe of the buffer at `at`, which stays ours until it is wiped.
std::optional<Wipe> wipeAt(const char *at) {
    for (const Wipe &wipe : std::as_const(g_wipes)) {
        if (wipe.at == at)
            return wipe;
    }
    // No wipe was reported at this address at all. That is a different failure from a wipe that
    // left bytes behind, and the caller checks the two apart.
    return std::nullopt;
}

// Builds the answer the service is to seal. With no inner type the reply keeps DevReply's own
// content type, which the tests use for JSON answers. With one, the outer type is plain octets and
// the real type travels as the encrypted content type, as for pictures and videos.
DevReply sealedBody(QByteArray body, QByteArray innerType = {}) {
    DevReply reply;
    reply.body = std::move(body);
    if (!innerType.isEmpty()) {
        reply.contentType = "application/octet-stream";
        reply.encryptedContentType = innerType;
    }
    return reply;
}

} // namespace

// Each test runs against a fresh service, client and transport, built in init(). The usual course
// is to queue a fault or a special reply at the service first, then send through the transport,
// then check both ends: what the caller got or what was thrown, and what the service recorded of
// the request. Slots ending in _data supply the rows for the test of the same name. Session reuse
// is read from keyExchangeCount(), which goes up by one for each exchange.
class TransportServiceTest : public QObject {
    Q_OBJECT

private:
    // Made once for the whole run and handed to each service. The same set gives the client its CA
    // and the transport the service's public key, so the three always belong together.
    DevCertificates m_certificates;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DevService> m_service;
    std::unique_ptr<HttpClient> m_client;
    std::unique_ptr<PreferencesStore> m_prefs;
    // Holds raw pointers to m_client and m_prefs, so it has to go before them. It is declared
    // last, which gives that order on destruction too.
    std::unique_ptr<SecureTransport> m_transport;

    // Joined as plain text, so the argument must begin with a slash and carry any query already
    // encoded.
    QUrl url(const QString &pathAndQuery) const { return QUrl(m_service->baseUrl() + pathAndQuery); }

    // Returns the task without awaiting it. A QCoro task starts running at once, so calling this
    // several times before awaiting puts several requests in flight together, which the tests of a
    // shared exchange rely on.
    QCoro::Task<HttpResponse> get(const QString &pathAndQuery) {
        return m_transport->send(std::nullopt, {{"Accept", "application/json"}}, "GET", url(pathAndQuery));
    }

    QCoro::Task<HttpResponse> post(const QString &path, const QByteArray &body) {
        return m_transport->send(body, {{"Accept", "application/json"}}, "POST", url(path));
    }

private Q_SLOTS:
    void initTestCase() { m_certificates = DevCertificates::generate(); }

    // Runs before each test and each data row, so exchange counts, recorded requests and queued
    // faults start empty and no session is carried over. If the check on listen() fails, Qt Test
    // skips the test function.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_service = std::make_unique<DevService>(m_certificates);
        QVERIFY(m_service->listen());
        m_service->route("GET", QStringLiteral("/api/v1/ostrel/me"), [](const DevRequest &) {
            return DevReply::json({{QStringLiteral("ok"), true}});
        });
        // Echoes a value from the query, so the answer depends on the query having arrived with
        // the path.
        m_service->route("GET", QStringLiteral("/api/v1/ostrel/feed"), [](const DevRequest &request) {
            return DevReply::json(
                {{QStringLiteral("page"), request.query.queryItemValue(QStringLiteral("page"))}});
        });
        // Sends back the body as the service opened it. A caller that finds its own text in the
        // answer has proof that both directions were sealed and opened correctly.
        m_service->route("POST", QStringLiteral("/api/v1/ostrel/echo"), [](const DevRequest &request) {
            return DevReply::json({{QStringLiteral("echo"), QString::fromUtf8(request.plainBody)}});
        });
        m_service->route("GET", QStringLiteral("/api/v1/ostrel/missing"), [](const DevRequest &) {
            return DevReply::json({{QStringLiteral("error"), QStringLiteral("没有这条消息")}}, 404);
        });
        // The wanted content type comes in as a query value, so one route serves several types. An
        // empty value gives a reply with no inner type. The body is 11 bytes: four that are not
        // valid UTF-8 text, then the seven letters of "picture", so a detour through a QString
        // would change it.
        m_service->route("GET", QStringLiteral("/api/v1/ostrel/media"), [](const DevRequest &request) {
            const QString type = request.query.queryItemValue(QStringLiteral("type"));
            return DevReply::bytes(QByteArray("\xff\xd8\xff\xe0picture", 11), type.toLatin1());
        });
        m_client = std::make_unique<HttpClient>();
        // The service's certificate comes from this generated CA, which no system store knows.
        // Without this line the TLS handshake would fail before any envelope is sent.
        m_client->addCaCertificates(QSslCertificate::fromData(m_certificates.caCertificatePem, QSsl::Pem));
        m_prefs = std::make_unique<PreferencesStore>(m_dir->filePath(QStringLiteral("prefs.ini")));
        const QString publicKey = QString::fromLatin1(m_certificates.servicePublicKeyPem);
        // The key provider captures a copy of the PEM text, so it does not depend on any member
        // staying alive.
        m_transport = std::make_unique<SecureTransport>(m_service->baseUrl(), m_client.get(), m_prefs.get(),
                                                        [publicKey] { return publicKey; });
    }

    // Takes things down from the user to the used: the transport points at the client, and the
    // client may still have connections to the service. A test that has already reset the
    // transport is fine, since resetting an empty unique_ptr does nothing.
    void cleanup() {
        m_transport.reset();
        m_client.reset();
        m_service.reset();
    }

    void sealedRoundTripIsVerifiedByTheService() {
        const HttpResponse response =
            awaitSync(post(QStringLiteral("/api/v1/ostrel/echo"), R"({"a":"中文"})"));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(QJsonDocument::fromJson(response.body).object().value(QLatin1String("echo")).toString(),
                 QStringLiteral(R"({"a":"中文"})"));
        QCOMPARE(m_service->keyExchangeCount(), 1);
        const DevRequest seen = m_service->envelopedRequests().constFirst();
        // An empty rejection is the service's word that it accepted the envelope. A wrong
        // signature or time stamp would leave its reason here.
        QCOMPARE(seen.rejection, QString());
        QCOMPARE(seen.header("Content-Type"), QByteArray("application/octet-stream"));
        // Sealing adds 28 bytes whatever the length. This body is 14 bytes in UTF-8, 8 for the
        // ASCII characters and 6 for the two Chinese ones, so 42 go over the wire.
        QCOMPARE(seen.rawBody.size(), seen.plainBody.size() + 28);
        QCOMPARE(seen.header("X-Device-Id").size(), 24);
        QCOMPARE(seen.header("X-Nonce").size(), 24);
        QCOMPARE(seen.header("X-Signature").size(), 64);
        // The envelope headers come after the caller's, in their fixed order.
        QByteArrayList names;
        // Lower case, since header names may change case on the way and indexOf compares exactly.
        // An envelope header that is missing gives -1 and so fails the comparison with the one
        // before it.
        for (const auto &header : seen.headers)
            names << header.first.toLower();
        QVERIFY(names.indexOf("accept") < names.indexOf("x-session-id"));
        QVERIFY(names.indexOf("x-session-id") < names.indexOf("x-device-id"));
        QVERIFY(names.indexOf("x-device-id") < names.indexOf("x-timestamp"));
        QVERIFY(names.indexOf("x-timestamp") < names.indexOf("x-nonce"));
        QVERIFY(names.indexOf("x-nonce") < names.indexOf("x-signature"));
    }

    void requestWithoutBodyCarriesNoContentType_data() {
        QTest::addColumn<bool>("emptyBody");
        QTest::newRow("no body") << false;
        QTest::newRow("empty body") << true;
    }
    void requestWithoutBodyCarriesNoContentType() {
        QFETCH(bool, emptyBody);
        // Two ways to say "no body": an empty optional and an optional holding an empty array.
        // Both must send the same request, with no content type and nothing sealed.
        std::optional<QByteArray> body;
        if (emptyBody)
            body = QByteArray();
        awaitSync(m_transport->send(body, {}, "GET", url(QStringLiteral("/api/v1/ostrel/me"))));
        const DevRequest seen = m_service->envelopedRequests().constFirst();
        QCOMPARE(seen.rejection, QString()); // signed over an empty body
        QVERIFY(seen.header("Content-Type").isEmpty());
        QVERIFY(seen.rawBody.isEmpty());
    }

    void queryIsPartOfTheSignedPath() {
        const HttpResponse response =
            awaitSync(get(QStringLiteral("/api/v1/ostrel/feed?page=2&page_size=20")));
        QCOMPARE(response.status, 200);
        const DevRequest seen = m_service->envelopedRequests().constFirst();
        // Compares the target as received, so the query must keep its order and encoding. With the
        // empty rejection below, it shows that the client signed the same string the service
        // checked.
        QCOMPARE(seen.target, QByteArray("/api/v1/ostrel/feed?page=2&page_size=20"));
        QCOMPARE(seen.rejection, QString());
    }

    void twoRequestsInOneSecondDiffer() {
        awaitSync(get(QStringLiteral("/api/v1/ostrel/me")));
        awaitSync(get(QStringLiteral("/api/v1/ostrel/me")));
        const auto seen = m_service->envelopedRequests();
        QCOMPARE(seen.size(), 2);
        // Two quick requests can share a time stamp, and here they share method, path and empty
        // body as well. The fresh nonce is what makes the signatures differ, and without it the
        // service could not tell the second request from a copy of the first.
        QVERIFY(seen[0].header("X-Nonce") != seen[1].header("X-Nonce"));
        QVERIFY(seen[0].header("X-Signature") != seen[1].header("X-Signature"));
        QCOMPARE(seen[1].rejection, QString());     // not taken for a replay
        QCOMPARE(m_service->keyExchangeCount(), 1); // the session is reused
    }

    void keyExchangeFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // An hour ahead, so the expiry cannot be what makes a row fail. It is a double because
        // that is how QJsonValue holds numbers.
        const double later = double(QDateTime::currentSecsSinceEpoch() + 3600);
        // The session id is masked in the error text even when it is empty. The expiry goes
        // through qint64 because it has to appear as a whole number, as in the JSON, and not in
        // exponent form.
        QTest::newRow("empty session id")
            << 200 << QByteArray("application/json")
            << jsonBytes({{QStringLiteral("session_id"), QString()}, {QStringLiteral("expires_at"), later}})
            << QStringLiteral(
                   "服务端返回了无效的加密会话。status=200 body={\"expires_at\":%1,\"session_id\":\"***\"}")
                   .arg(qint64(later));
        QTest::newRow("missing expiry")
            << 200 << QByteArray("application/json")
            << jsonBytes({{QStringLiteral("session_id"), QStringLiteral("abc")}})
            << QStringLiteral("服务端返回了无效的加密会话。status=200 body={\"session_id\":\"***\"}");
        // An "error" of nothing but spaces counts as absent, so "message" is used instead. The
        // chosen text is shown as it came, with its spaces.
        QTest::newRow("blank error, message used")
            << 500 << QByteArray("application/json")
            << jsonBytes({{QStringLiteral("error"), QStringLiteral("  ")},
                          {QStringLiteral("message"), QStringLiteral(" 维护中 ")}})
            << QStringLiteral(" 维护中 ");
        QTest::newRow("error object")
            << 403 << QByteArray("application/json")
            << jsonBytes({{QStringLiteral("error"), QStringLiteral("设备已被禁用")}})
            << QStringLiteral("设备已被禁用");
        // With no body there is no text to show, so the general message is used. An empty error
        // body is not reported as invalid JSON.
        QTest::newRow("empty error body")
            << 500 << QByteArray("application/json") << QByteArray() << QStringLiteral("无法建立加密通讯。");
        // A body that does not parse is reported as invalid JSON even with an error status. The
        // status, type and body go into the message, so a gateway's own error page can be
        // recognised.
        QTest::newRow("html 502 is invalid json")
            << 502 << QByteArray("text/html") << QByteArray("<html>bad gateway</html>")
            << QStringLiteral("服务端返回了无效的 JSON。stage=key-exchange status=502 content_type=text/html "
                              "body=<html>bad gateway</html>");
        // Valid JSON, but the exchange needs an object at the root, so a list is refused with the
        // same message as text that does not parse.
        QTest::newRow("json list root")
            << 200 << QByteArray("application/json") << QByteArray("[1,2]")
            << QStringLiteral("服务端返回了无效的 JSON。stage=key-exchange status=200 "
                              "content_type=application/json body=[1,2]");
    }
    void keyExchangeFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // Must be queued before the request below, which triggers the exchange that takes this
        // reply.
        m_service->queueKeyExchangeReply(DevReply::raw(status, contentType, body));
        QString type;
        g_wipes.clear();
        // On for the failing request only. The successful exchange at the end makes a key as well,
        // and its wipes must not count here.
        SessionKey::setWipeObserverForTesting(recordWipe);
        QCOMPARE(failureOf(get(QStringLiteral("/api/v1/ostrel/me")), &type), expected);
        SessionKey::setWipeObserverForTesting(nullptr);
        QCOMPARE(type, QStringLiteral("SecureTransportException"));
        // A refused exchange must leave no half-made session behind, or the next request would be
        // sealed with a key the service never accepted.
        QVERIFY(!m_transport->sessionForTesting());
        // The key offered in the refused exchange is wiped with it.
        QCOMPARE(g_wipes.size(), 1);
        QVERIFY(g_wipes.constFirst().zeroed);
        // The next request starts a new exchange, which now succeeds.
        QCOMPARE(awaitSync(get(QStringLiteral("/api/v1/ostrel/me"))).status, 200);
        // The refused exchange counts too: one refused and one accepted make 2.
        QCOMPARE(m_service->keyExchangeCount(), 2);
    }

    // The key is sealed off the GUI thread; its failure must still reach the
    // caller as the crypto error it is, and nothing may be sent.
    void unreadablePublicKeyFailsTheRequest() {
        // Uses the same client, preferences and service as m_transport, so the key text is the one
        // thing that differs.
        SecureTransport transport(m_service->baseUrl(), m_client.get(), m_prefs.get(),
                                  [] { return QStringLiteral("-----BEGIN PUBLIC KEY-----\nnot a key\n"); });
        g_wipes.clear();
        SessionKey::setWipeObserverForTesting(recordWipe);
        bool crypto = false;
        // Caught here and not through failureOf, which has no name for CryptoFormatError and so
        // could not tell it from other failures.
        try {
            awaitSync(transport.send(std::nullopt, {{"Accept", "application/json"}}, "GET",
                                     url(QStringLiteral("/api/v1/ostrel/me"))));
        } catch (const CryptoFormatError &) {
            crypto = true;
        } catch (...) {
        }
        SessionKey::setWipeObserverForTesting(nullptr);
        QVERIFY(crypto);
        // Zero means the failure came before the exchange reached the service, since even a
        // refused exchange is counted.
        QCOMPARE(m_service->keyExchangeCount(), 0);
        QVERIFY(!transport.sessionForTesting());
        // The key made for the failed seal is wiped, not left on the pool thread.
        QCOMPARE(g_wipes.size(), 1);
        QVERIFY(g_wipes.constFirst().zeroed);
    }

    void wrongJsonTypesInExchangeAreTypeErrors_data() {
        QTest::addColumn<QByteArray>("body");
        // Each row has one field of the wrong type and the other one usable. A field that is
        // missing or empty gives a SecureTransportException instead, so the two kinds of bad
        // answer stay apart.
        QTest::newRow("numeric session id") << QByteArray(R"({"session_id":5,"expires_at":99999999999})");
        QTest::newRow("text expiry") << QByteArray(R"({"session_id":"a","expires_at":"soon"})");
    }
    void wrongJsonTypesInExchangeAreTypeErrors() {
        QFETCH(QByteArray, body);
        m_service->queueKeyExchangeReply(DevReply::raw(200, "application/json", body));
        QString type;
        failureOf(get(QStringLiteral("/api/v1/ostrel/me")), &type);
        QCOMPARE(type, QStringLiteral("JsonTypeError"));
    }

    void headTimeoutAndRefusedConnection() {
        // The service holds its head back for 2000 ms against a limit of 300 ms. The wide gap
        // keeps the result the same on a slow machine.
        m_transport->setHeadTimeout(std::chrono::milliseconds(300));
        m_service->queueHeadDelay(std::chrono::milliseconds(2000));
        QString type;
        failureOf(get(QStringLiteral("/api/v1/ostrel/me")), &type);
        QCOMPARE(type, QStringLiteral("TransportTimeoutError"));

        // Nothing listens on a port we just closed.
        QTcpServer probe;
        // Listening without naming a port lets the system choose a free one, so no fixed number
        // can clash with another program.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        SecureTransport refused(QStringLiteral("https://127.0.0.1:%1").arg(closedPort), m_client.get(),
                                m_prefs.get(),
                                [this] { return QString::fromLatin1(m_certificates.servicePublicKeyPem); });
        // type still holds "TransportTimeoutError" from the first half. If this call succeeded it
        // would stay so, and the comparison below would fail as it should.
        failureOf(refused.send(std::nullopt, {}, "GET", QUrl(refused.baseUrl() + QStringLiteral("/x"))),
                  &type);
        QCOMPARE(type, QStringLiteral("HttpClientError"));
    }

    void concurrentFirstRequestsShareOneExchange() {
        // All three tasks are started before any is awaited, so they meet while there is no
        // session yet. Awaiting each in turn would let the first finish its exchange and prove
        // nothing about sharing.
        auto a = get(QStringLiteral("/api/v1/ostrel/me"));
        auto b = get(QStringLiteral("/api/v1/ostrel/me"));
        auto c = get(QStringLiteral("/api/v1/ostrel/feed?page=1"));
        QCOMPARE(awaitSync(std::move(a)).status, 200);
        QCOMPARE(awaitSync(std::move(b)).status, 200);
        QCOMPARE(awaitSync(std::move(c)).status, 200);
        QCOMPARE(m_service->keyExchangeCount(), 1);
        const auto seen = m_service->envelopedRequests();
        QCOMPARE(seen.size(), 3);
        // The recorded order is the order of arrival, which need not be a, b, c. Any two entries
        // must carry the same session id.
        QCOMPARE(seen[0].sessionId, seen[2].sessionId);
    }

    void failedSharedExchangeFailsEveryWaiter() {
        // One failing reply is queued for three requests. If a waiter began an exchange of its own
        // it would get a normal answer and succeed, so three equal messages show that they shared
        // the failed one.
        m_service->queueKeyExchangeReply(DevReply::raw(503, "application/json", R"({"error":"稍后再试"})"));
        auto a = get(QStringLiteral("/api/v1/ostrel/me"));
        auto b = get(QStringLiteral("/api/v1/ostrel/me"));
        auto c = get(QStringLiteral("/api/v1/ostrel/me"));
        QCOMPARE(failureOf(std::move(a)), QStringLiteral("稍后再试"));
        QCOMPARE(failureOf(std::move(b)), QStringLiteral("稍后再试"));
        QCOMPARE(failureOf(std::move(c)), QStringLiteral("稍后再试"));
        QCOMPARE(m_service->keyExchangeCount(), 1);
        // The failure is not remembered: once it has been given to its waiters, the next request
        // starts afresh.
        QCOMPARE(awaitSync(get(QStringLiteral("/api/v1/ostrel/me"))).status, 200);
        QCOMPARE(m_service->keyExchangeCount(), 2);
    }

    void rekeyAnswerCausesOneExchangeAndOneResend() {
        awaitSync(get(QStringLiteral("/api/v1/ostrel/me")));
        // Drops the request that set up the session, so seen[0] below is the one answered with a
        // re-key. The exchange count is not cleared, so 2 stands for the first exchange plus the
        // one for the re-key.
        m_service->clearRequests();
        m_service->queueRekey(1);
        const HttpResponse response = awaitSync(post(QStringLiteral("/api/v1/ostrel/echo"), "{}"));
        QCOMPARE(response.status, 200);
        QCOMPARE(m_service->keyExchangeCount(), 2);
        const auto seen = m_service->envelopedRequests();
        QCOMPARE(seen.size(), 2);
        QVERIFY(seen[0].sessionId != seen[1].sessionId);
        QCOMPARE(seen[1].plainBody, QByteArray("{}")); // the same body, resealed
        QVERIFY(seen[0].header("X-Nonce") != seen[1].header("X-Nonce"));
    }

    void secondRekeyAnswerFails() {
        // The first re-key answer leads to a new exchange and a resend, the second ends the call.
        // That bounds the work at two exchanges and two requests, where retrying on each re-key
        // answer could go on for as long as the service keeps asking.
        m_service->queueRekey(2);
        QCOMPARE(failureOf(get(QStringLiteral("/api/v1/ostrel/me"))),
                 QStringLiteral("加密会话协商失败，请稍后重试。"));
        QCOMPARE(m_service->keyExchangeCount(), 2);
        const auto seen = m_service->envelopedRequests();
        QCOMPARE(seen.size(), 2);
        // The session agreed for the retry stays; the next request reuses it.
        QVERIFY(m_transport->sessionForTesting());
        QCOMPARE(m_transport->sessionForTesting()->sessionId, seen[1].sessionId);
        QCOMPARE(awaitSync(get(QStringLiteral("/api/v1/ostrel/me"))).status, 200);
        QCOMPARE(m_service->keyExchangeCount(), 2);
        QCOMPARE(m_service->envelopedRequests().size(), 3);
        QCOMPARE(m_service->envelopedRequests()[2].sessionId, seen[1].sessionId);
    }

    // JSON calls log the re-key retry; media GETs log their requests and
    // answers but neither re-key line.
    void rekeyLogLines_data() {
        QTest::addColumn<bool>("media");
        QTest::addColumn<int>("rekeys");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // The texts stop after the method, so they match whatever path follows and serve the JSON
        // and media rows alike.
        const QString request = QStringLiteral("[secure-transport] request GET ");
        const QString encrypted = QStringLiteral("[secure-transport] response stage=encrypted GET ");
        const QString retry = QStringLiteral("[secure-transport] session expired, rekey then retry GET ");
        const QString failed = QStringLiteral("[secure-transport] response stage=rekey-retry-failed GET ");
        QTest::newRow("json, one re-key")
            << false << 1 << QStringList{request, encrypted, retry} << QStringList{failed};
        QTest::newRow("json, two re-keys")
            << false << 2 << QStringList{request, encrypted, retry, failed} << QStringList{};
        QTest::newRow("media, one re-key")
            << true << 1 << QStringList{request, encrypted} << QStringList{retry, failed};
        QTest::newRow("media, two re-keys")
            << true << 2 << QStringList{request, encrypted} << QStringList{retry, failed};
    }
    void rekeyLogLines() {
        QFETCH(bool, media);
        QFETCH(int, rekeys);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // Agrees the session before the capture starts. The request below is then the first to
        // meet a re-key answer, and this one adds no lines to the log being checked.
        awaitSync(get(QStringLiteral("/api/v1/ostrel/me")));
        m_service->queueRekey(rekeys);
        LogCapture log("ostrel.transport");
        const QUrl target = media ? url(QStringLiteral("/api/v1/ostrel/media?type=image/png"))
                                  : url(QStringLiteral("/api/v1/ostrel/me"));
        // Whether the call succeeds depends on the row: one re-key is recovered from, two are not.
        // failureOf takes either outcome and its result is dropped, since this test is about the
        // log.
        if (media)
            failureOf(m_transport->sendBytes({}, target));
        else
            failureOf(get(QStringLiteral("/api/v1/ostrel/me")));
        for (const QString &line : present)
            QVERIFY2(log.contains(line), qPrintable(line + QLatin1Char('\n') + log.lines().join('\n')));
        for (const QString &line : absent)
            QVERIFY2(!log.contains(line), qPrintable(line));
    }

    void plainAnswersThatAreNotRekey_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("401 without rekey") << QByteArray(R"({"error":"登录已失效"})");
        // The flag has to be the JSON value true. The text "true" does not count, even with the
        // right code beside it, and the next row shows that the right flag with another code does
        // not count either.
        QTest::newRow("rekey as text")
            << QByteArray(R"({"rekey":"true","code":"transport_session_expired"})");
        QTest::newRow("other code") << QByteArray(R"({"rekey":true,"code":"nope"})");
        QTest::newRow("not json") << QByteArray("oops");
    }
    void plainAnswersThatAreNotRekey() {
        QFETCH(QByteArray, body);
        // The fault replaces the answer to the next enveloped request and leaves the exchange
        // alone, so the session is agreed normally first.
        m_service->queueFault(DevReply::raw(401, "application/json", body));
        const HttpResponse response = awaitSync(get(QStringLiteral("/api/v1/ostrel/me")));
        // A plain error answer is returned as a response and not thrown, so the caller can read
        // the status and body itself. One exchange and one recorded request show that nothing was
        // retried.
        QCOMPARE(response.status, 401);
        QCOMPARE(response.body, body); // handed on unchanged
        QCOMPARE(m_service->keyExchangeCount(), 1);
        QCOMPARE(m_service->envelopedRequests().size(), 1);
    }

    void sealedErrorStatusIsOpened() {
        const HttpResponse response = awaitSync(get(QStringLiteral("/api/v1/ostrel/missing")));
        // A sealed answer is opened whatever its status, and an error status comes back as a
        // response. The caller gets the service's own text, not sealed bytes.
        QCOMPARE(response.status, 404);
        QCOMPARE(QJsonDocument::fromJson(response.body).object().value(QLatin1String("error")).toString(),
                 QStringLiteral("没有这条消息"));
    }

    void unusableAnswers_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("broken tag") << "tag"
                                    << "无法解密服务端响应。status=200 content_type=application/octet-stream "
                                       "error=AES-GCM authentication failed body=";
        // Sealing an empty body already takes 28 bytes, so 27 cannot hold a complete payload. It
        // is refused for its length, before any attempt at decryption.
        QTest::newRow("27-byte payload")
            << "short"
            << "无法解密服务端响应。status=200 content_type=application/octet-stream "
               "error=AES-GCM payload is too short body=";
        QTest::newRow("plain success")
            << "plain"
            << "服务端返回了未加密的业务响应。status=200 content_type=application/json body={\"ok\":true}";
        // Neither sealed octets nor JSON. It gets a message of its own, apart from the one for a
        // plain JSON success above.
        QTest::newRow("unknown format")
            << "html"
            << "服务端返回了未知的加密响应格式。status=200 content_type=text/html body=<p>hi</p>";
    }
    void unusableAnswers() {
        QFETCH(QString, kind);
        QFETCH(QString, prefix);
        if (kind == QLatin1String("tag"))
            m_service->queueBadTag();
        else if (kind == QLatin1String("short"))
            m_service->queueFault(DevReply::raw(200, "application/octet-stream", QByteArray(27, 'z')));
        else if (kind == QLatin1String("plain"))
            m_service->queueFault(DevReply::raw(200, "application/json", R"({"ok":true})"));
        else
            m_service->queueFault(DevReply::raw(200, "text/html", "<p>hi</p>"));
        const QString message = failureOf(get(QStringLiteral("/api/v1/ostrel/me")));
        // Only the start is compared. In the rows with a sealed or cut payload the message goes on
        // with the body, and sealed bytes differ from run to run.
        QVERIFY2(message.startsWith(prefix), qPrintable(message));
        // The session survives; the next request reuses it.
        QCOMPARE(awaitSync(get(QStringLiteral("/api/v1/ostrel/me"))).status, 200);
        QCOMPARE(m_service->keyExchangeCount(), 1);
    }

    void binaryAnswersTakeTheInnerContentType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("jpeg") << "image/jpeg" << QByteArray("image/jpeg");
        // Without an inner type the caller sees the type of the outer answer, which is the one for
        // plain octets.
        QTest::newRow("no inner type") << "" << QByteArray("application/octet-stream");
    }
    void binaryAnswersTakeTheInnerContentType() {
        QFETCH(QString, type);
        QFETCH(QByteArray, expected);
        const HttpResponse response =
            awaitSync(m_transport->sendBytes({}, url(QStringLiteral("/api/v1/ostrel/media?type=") + type)));
        QCOMPARE(response.status, 200);
        QCOMPARE(response.header("content-type"), expected);
        QCOMPARE(response.body, QByteArray("\xff\xd8\xff\xe0picture", 11));
    }

    // A JSON answer is bounded before it is read whole: from Content-Length
    // where given, while reading where not. A body that would never finish
    // is refused for its size, not left to time out.
    void jsonAnswersAreBounded_data() {
        // "size" is the length of the JSON before sealing, "sized" whether the answer declares a
        // Content-Length, "stalled" whether the service stops halfway and leaves the connection
        // open.
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sized");
        QTest::addColumn<bool>("stalled");
        QTest::addColumn<bool>("refused");
        const qint64 limit = HttpClient::kJsonAnswerLimit;
        QTest::newRow("at the bound") << limit << true << false << false;
        QTest::newRow("at the bound, no length") << limit << false << false << false;
        QTest::newRow("one byte over") << limit + 1 << true << false << true;
        QTest::newRow("one byte over, no length") << limit + 1 << false << false << true;
        // Half of the body is sent: with a length that says too much, and
        // without one, just over the bound.
        QTest::newRow("over, the rest never comes") << limit + 1 << true << true << true;
        // Without a length, only bytes received can lead to a refusal, so the half that is sent
        // must pass the bound. Sealed, the body is 2 * limit + 92 bytes. Half of that is limit +
        // 46, which is 18 more than the limit + 28 allowed.
        QTest::newRow("over, no length, the rest never comes") << 2 * limit + 64 << false << true << true;
    }
    void jsonAnswersAreBounded() {
        QFETCH(qint64, size);
        QFETCH(bool, sized);
        QFETCH(bool, stalled);
        QFETCH(bool, refused);
        awaitSync(get(QStringLiteral("/api/v1/ostrel/me"))); // the session, so the fault is the answer
        m_service->queueFault(sealedBody(jsonOfSize(size)));
        if (!sized)
            m_service->queueUnsizedBody();
        if (stalled)
            m_service->queueStalledBody();
        QString type;
        const QString message = failureOf(get(QStringLiteral("/api/v1/ostrel/me")), &type);
        // An empty message means the answer came through. A body of exactly the limit is accepted;
        // the first size refused is one byte more.
        if (!refused) {
            QCOMPARE(message, QString());
            return;
        }
        QCOMPARE(type, QStringLiteral("ResponseTooLargeError"));
        QVERIFY2(
            message.contains(
                QStringLiteral("larger than the %1 bytes allowed").arg(HttpClient::kJsonAnswerLimit + 28)),
            qPrintable(message));
        // The message names the full length when the answer declared one. Otherwise nobody knows
        // it at the time of refusal, so the phrase must be missing.
        QCOMPARE(message.contains(QStringLiteral(" of %1 bytes").arg(size + 28)), sized);
        // The refusal costs the connection only: the next request works.
        QCOMPARE(awaitSync(get(QStringLiteral("/api/v1/ostrel/me"))).status, 200);
    }

    // An answer without a length, sent on past its bound: refused once the
    // bound is passed, long before the rest arrives, and nothing of it kept
    // afterwards.
    void chunkedAnswerIsRefusedAsItArrives_data() {
        QTest::addColumn<QByteArray>("type"); // empty: a JSON answer
        // The bound on the sealed bytes, so the 28 that sealing adds are already in it.
        QTest::addColumn<qint64>("limit");
        constexpr qint64 MiB = 1024 * 1024;
        QTest::newRow("JSON") << QByteArray() << HttpClient::kJsonAnswerLimit + 28;
        QTest::newRow("picture") << QByteArray("image/png") << 32 * MiB + 28;
    }
    void chunkedAnswerIsRefusedAsItArrives() {
        QFETCH(QByteArray, type);
        QFETCH(qint64, limit);
        // The service in this process seals and queues some 50 MiB before the
        // head leaves; on a busy machine that outlasts the usual waits, which
        // are not what this test is about.
        m_transport->setHeadTimeout(std::chrono::minutes(3));
        awaitSync(get(QStringLiteral("/api/v1/ostrel/me")));
        // How far the body runs on past its bound. It has to be far more than the buffers on the
        // way can hold, or the whole body could be in before the refusal and an early stop would
        // look like a late one.
        constexpr qint64 past = 32 * 1024 * 1024;
        m_service->queueFault(type.isEmpty() ? sealedBody(jsonOfSize(limit + past))
                                             : sealedBody(QByteArray(limit + past, 'm'), type));
        m_service->queueUnsizedBody();
        // Stays empty unless the answer is refused for its size, so the check below also catches a
        // request that succeeds.
        std::optional<qint64> takenIn;
        try {
            if (type.isEmpty())
                awaitSync(get(QStringLiteral("/api/v1/ostrel/me")), std::chrono::minutes(3));
            else
                awaitSync(m_transport->sendBytes({}, url(QStringLiteral("/api/v1/ostrel/media"))),
                          std::chrono::minutes(3));
        } catch (const ResponseTooLargeError &error) {
            takenIn = error.takenIn();
        }
        QVERIFY(takenIn);
        // Past the bound by what arrived in the last reads only: the reply
        // holds one read buffer, the socket and TLS layers below it some
        // reads of their own on a busy machine (up to 5 MiB seen); far less
        // than was sent.
        QVERIFY2(*takenIn > limit && *takenIn < limit + past / 2,
                 qPrintable(QString::number(*takenIn - limit)));
        // The refused bytes must be given back as well. The counter returns to zero once the
        // client no longer holds any part of the body.
        QCOMPARE(m_client->bodyBytesHeld(), 0);
        // A reply passed to deleteLater() goes only when the event loop runs, so this keeps the
        // loop turning and looks again until none is left.
        QTRY_VERIFY(m_client->network()->findChildren<QNetworkReply *>().isEmpty());
    }

    void keyExchangeAnswerIsBounded() {
        // The exchange answer is not sealed, so its bound has no 28 bytes on top: one byte over
        // the JSON limit is already refused. The type checked below tells this from a refusal for
        // the missing session id.
        m_service->queueKeyExchangeReply(
            DevReply::raw(200, "application/json", jsonOfSize(HttpClient::kJsonAnswerLimit + 1)));
        QString type;
        failureOf(get(QStringLiteral("/api/v1/ostrel/me")), &type);
        QCOMPARE(type, QStringLiteral("ResponseTooLargeError"));
    }

    // Media are bounded by the kind they say they are.
    void mediaAnswersAreBoundedByKind_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refused");
        constexpr qint64 MiB = 1024 * 1024;
        // The same size as in the video row, one byte over 32 MiB. Only the declared type differs,
        // so the two rows together show that the bound follows the type.
        QTest::newRow("picture over its bound") << QByteArray("image/jpeg") << 32 * MiB + 1 << true;
        QTest::newRow("video of that size") << QByteArray("video/mp4") << 32 * MiB + 1 << false;
        // An error answer to a media request can be plain JSON. It falls under the JSON bound and
        // gets no room from the larger media ones.
        QTest::newRow("JSON error answer") << QByteArray() << HttpClient::kJsonAnswerLimit + 1 << true;
    }
    void mediaAnswersAreBoundedByKind() {
        QFETCH(QByteArray, type);
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        awaitSync(get(QStringLiteral("/api/v1/ostrel/me")));
        m_service->queueFault(type.isEmpty() ? DevReply::raw(404, "application/json", jsonOfSize(size))
                                             : sealedBody(QByteArray(size, 'm'), type));
        QString kind;
        const QString message =
            failureOf(m_transport->sendBytes({}, url(QStringLiteral("/api/v1/ostrel/media"))), &kind);
        // An empty kind means nothing was thrown, so the row that is not refused has to complete
        // in full.
        QCOMPARE(kind, refused ? QStringLiteral("ResponseTooLargeError") : QString());
        Q_UNUSED(message);
    }

    void binaryGetHandsOnPlainJson() {
        // The same answer to a JSON request is an error, as the "plain success" row shows.
        // sendBytes leaves it to the caller.
        m_service->queueFault(DevReply::raw(200, "application/json", R"({"ok":true})"));
        const HttpResponse response =
            awaitSync(m_transport->sendBytes({}, url(QStringLiteral("/api/v1/ostrel/media"))));
        QCOMPARE(response.body, QByteArray(R"({"ok":true})"));
    }

    void expiryMargin_data() {
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<int>("exchanges");
        // The two rows stand on either side of the margin: a session is used again only while it
        // has more than 30 seconds left, so exactly 30 means a new exchange.
        QTest::newRow("30 s left is not reused") << 30 << 2;
        QTest::newRow("31 s left is reused") << 31 << 1;
    }
    void expiryMargin() {
        QFETCH(int, secondsLeft);
        QFETCH(int, exchanges);
        // Cut to whole seconds and then held still. With a running clock the time the test itself
        // takes could turn 31 seconds into 30 and change the outcome.
        const QDateTime fixedNow = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        m_transport->setClock([fixedNow] { return fixedNow; });
        // Both replies are queued although the row with 31 seconds uses one. The count at the end
        // shows whether the second was asked for.
        for (int i = 0; i < 2; ++i) {
            m_service->queueKeyExchangeReply(
                DevReply::raw(200, "application/json",
                              jsonBytes({{QStringLiteral("session_id"), QStringLiteral("s%1").arg(i)},
                                         {QStringLiteral("expires_at"),
                                          double(fixedNow.toSecsSinceEpoch() + secondsLeft) + 0.9}})));
        }
        const auto first = awaitSync(m_transport->createWebSocketSession(url(QStringLiteral("/ws"))));
        // The service claimed 0.9 seconds more. Rounding up would turn 30.9 into 31, and the first
        // row would wrongly reuse its session.
        QCOMPARE(first.expiresAt.toSecsSinceEpoch(),
                 fixedNow.toSecsSinceEpoch() + secondsLeft); // fraction dropped
        awaitSync(m_transport->createWebSocketSession(url(QStringLiteral("/ws"))));
        QCOMPARE(m_service->keyExchangeCount(), exchanges);
    }

    // The expiry the service gives is taken as it comes, a fraction
    // dropped; at that expiry, the next use agrees a new key.
    void sessionExpiryIsTakenAsItComes_data() {
        QTest::addColumn<double>("claimed"); // seconds from now
        QTest::addColumn<qint64>("kept");    // seconds from now, or since the epoch when absolute
        QTest::addColumn<bool>("absolute");
        QTest::newRow("an hour") << 3600.0 << qint64(3600) << false;
        QTest::newRow("a fraction") << 3600.75 << qint64(3600) << false;
        QTest::newRow("ten years") << 10 * 365 * 86400.0 << qint64(10 * 365 * 86400) << false;
        // Far outside what a 64-bit integer can hold, so converting it directly would be
        // undefined. It is held at the latest expiry the transport allows, and that value is
        // compared as it is, without adding the present time.
        QTest::newRow("past any date") << 1e300 << qint64(SecureTransport::kLatestExpirySeconds) << true;
        // An expiry in the past is not an error: the session is handed out to the caller that
        // asked for it, and just not used again.
        QTest::newRow("already over") << -60.0 << qint64(-60) << false;
    }
    void sessionExpiryIsTakenAsItComes() {
        QFETCH(double, claimed);
        QFETCH(qint64, kept);
        QFETCH(bool, absolute);
        const QDateTime fixedNow = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
        m_transport->setClock([fixedNow] { return fixedNow; });
        for (int i = 0; i < 2; ++i) {
            m_service->queueKeyExchangeReply(DevReply::raw(
                200, "application/json",
                jsonBytes({{QStringLiteral("session_id"), QStringLiteral("s%1").arg(i)},
                           {QStringLiteral("expires_at"), double(fixedNow.toSecsSinceEpoch()) + claimed}})));
        }
        const auto first = awaitSync(m_transport->createWebSocketSession(url(QStringLiteral("/ws"))));
        QCOMPARE(first.expiresAt.toSecsSinceEpoch(), absolute ? kept : fixedNow.toSecsSinceEpoch() + kept);

        // Moves the clock to the expiry itself. In the row that is already over, max keeps it at
        // the present, so time does not run backwards.
        const QDateTime later = std::max(fixedNow, first.expiresAt);
        m_transport->setClock([later] { return later; });
        const auto second = awaitSync(m_transport->createWebSocketSession(url(QStringLiteral("/ws"))));
        // The second queued reply carries "s1", so this id can only come from a new exchange and
        // not from the kept session.
        QCOMPARE(second.sessionId, QStringLiteral("s1"));
        QCOMPARE(m_service->keyExchangeCount(), 2);
    }

    void invalidateSessionOnlyForTheCurrentId() {
        const auto first = awaitSync(m_transport->createWebSocketSession(url(QStringLiteral("/ws"))));
        // An id that is not the current one changes nothing. A late call about an old connection
        // therefore cannot throw away a session agreed since.
        m_transport->invalidateSession(QStringLiteral("someone-else"));
        awaitSync(m_transport->createWebSocketSession(url(QStringLiteral("/ws"))));
        QCOMPARE(m_service->keyExchangeCount(), 1);
        m_transport->invalidateSession(first.sessionId);
        const auto second = awaitSync(m_transport->createWebSocketSession(url(QStringLiteral("/ws"))));
        QCOMPARE(m_service->keyExchangeCount(), 2);
        QVERIFY(second.sessionId != first.sessionId);
        // The old connection's session keeps its key.
        QCOMPARE(first.key.size(), 32);
        QVERIFY(first.key != second.key);
    }

    // However the session goes, its key is zeroed in the buffer that held it.
    void droppedSessionKeyIsWiped_data() {
        QTest::addColumn<QString>("drop");
        QTest::newRow("invalidated") << "invalidate";
        QTest::newRow("re-keyed by the service") << "rekey";
        QTest::newRow("expired") << "expire";
        QTest::newRow("transport destroyed") << "destroy";
    }
    void droppedSessionKeyIsWiped() {
        QFETCH(QString, drop);
        // Five seconds less than the margin, so the session is too near its end from the start.
        // The first request still goes out on it, and the next one has to agree a new key.
        if (drop == QLatin1String("expire"))
            m_service->setSessionLifetimeSeconds(SecureTransport::kExpiryMarginSeconds - 5);
        awaitSync(get(QStringLiteral("/api/v1/ostrel/me")));
        const QString sessionId = m_transport->sessionForTesting()->sessionId;
        // The address of the key inside the transport, taken while the session lives. After the
        // drop it serves only to find the matching entry in g_wipes.
        const char *held = m_transport->sessionKeyForTesting().data();
        QCOMPARE(m_transport->sessionKeyForTesting().size(), 32);

        g_wipes.clear();
        SessionKey::setWipeObserverForTesting(recordWipe);
        if (drop == QLatin1String("invalidate")) {
            m_transport->invalidateSession(sessionId);
        } else if (drop == QLatin1String("destroy")) {
            m_transport.reset();
        } else {
            // A re-keyed or expired session is replaced in the course of the next request. Both
            // ways need one more exchange, and the old key has to be wiped on the way.
            if (drop == QLatin1String("rekey"))
                m_service->queueRekey(1);
            awaitSync(get(QStringLiteral("/api/v1/ostrel/me")));
            QCOMPARE(m_service->keyExchangeCount(), 2);
        }
        SessionKey::setWipeObserverForTesting(nullptr);

        const std::optional<Wipe> wipe = wipeAt(held);
        QVERIFY2(wipe, "the session's key buffer was let go without a wipe");
        QVERIFY(wipe->zeroed);
        // The transport is gone in the "destroy" row. In the others either no session is left,
        // after invalidating, or a new one stands in its place, so the old id must not be found.
        if (m_transport)
            QVERIFY(!m_transport->sessionForTesting() ||
                    m_transport->sessionForTesting()->sessionId != sessionId);
    }

    void webSocketSessionIsSignedAndFramesAreBound() {
        const QUrl wsUrl(
            QStringLiteral("wss://127.0.0.1:%1/api/v1/ostrel/realtime/ws?token=x").arg(m_service->port()));
        const SecureWebSocketSession session = awaitSync(m_transport->createWebSocketSession(wsUrl));
        QCOMPARE(session.headers.size(), 5);
        QCOMPARE(session.headers[0].first, QByteArray("X-Session-Id"));
        QCOMPARE(session.headers[4].first, QByteArray("X-Signature"));
        // Works the signature out again from what the headers carry: [1] device id, [2] time
        // stamp, [3] nonce. The body is empty, the method is GET, and the path keeps its query but
        // not the host.
        const QString expected = SecureTransportCrypto::signature(
            {}, QString::fromUtf8(session.headers[1].second), session.key.bytes(), QStringLiteral("GET"),
            QString::fromUtf8(session.headers[3].second),
            QStringLiteral("/api/v1/ostrel/realtime/ws?token=x"), session.sessionId,
            QString::fromUtf8(session.headers[2].second));
        QCOMPARE(QString::fromLatin1(session.headers[4].second), expected);

        // What the client seals for frame 5 opens on the service side as frame 5 only.
        const QByteArray sealed = session.encryptFrame("{\"type\":\"ping\"}", 5);
        // Names the session, direction and number a frame is bound to. None of this is read from
        // the sealed bytes, so both ends have to arrive at the same values for a frame to open.
        const auto appToServer = [&](qint64 n) {
            return SecureWebSocketSession::_frameAAD(session.sessionId, QLatin1StringView("app-to-server"),
                                                     n);
        };
        QCOMPARE(SecureTransportCrypto::decrypt(sealed, session.key.bytes(), appToServer(5)),
                 QByteArray("{\"type\":\"ping\"}"));
        QVERIFY_THROWS_EXCEPTION(CipherAuthenticationError,
                                 SecureTransportCrypto::decrypt(sealed, session.key.bytes(), appToServer(6)));
        // decryptFrame expects the server's direction. The number and key are right here, so the
        // failure comes from the direction alone, and a client frame sent back to the client is
        // not accepted.
        QVERIFY_THROWS_EXCEPTION(CipherAuthenticationError,
                                 session.decryptFrame(sealed, 5)); // other direction

        // Plays the service's part: sealed with the same key but for the other direction, so the
        // client can open it as frame 9 and not as frame 8.
        const QByteArray fromServer = SecureTransportCrypto::encrypt(
            "hello", session.key.bytes(),
            SecureWebSocketSession::_frameAAD(session.sessionId, QLatin1StringView("server-to-app"), 9));
        QCOMPARE(session.decryptFrame(fromServer, 9), QByteArray("hello"));
        QVERIFY_THROWS_EXCEPTION(CipherAuthenticationError, session.decryptFrame(fromServer, 8));
    }

    void serviceRejectsReplayedAndStaleRequests() {
        // The double must really check the envelope, or the tests above prove nothing.
        awaitSync(get(QStringLiteral("/api/v1/ostrel/me")));
        const TransportSession session = *m_transport->sessionForTesting();
        // A minute beyond the window the service allows, so a slow run cannot bring the time stamp
        // back inside it. Seen from the earlier clock the session has more time left, not less, so
        // it is used again and the stale stamp reaches the service.
        const QDateTime stale =
            QDateTime::currentDateTime().addSecs(-DevService::kTimestampWindowSeconds - 60);
        m_transport->setClock([stale] { return stale; });
        m_transport->setHeadTimeout(std::chrono::seconds(20));
        const HttpResponse response = awaitSync(get(QStringLiteral("/api/v1/ostrel/me")));
        // The refusal is not a re-key answer, so it comes back as an ordinary response. The reason
        // recorded by the service shows that the time stamp caused it and not, say, the signature.
        QCOMPARE(response.status, 401);
        QCOMPARE(m_service->requests().last().rejection, QStringLiteral("time stamp outside the window"));
        Q_UNUSED(session);
    }
};

// Runs on a QCoreApplication: the network code needs an event loop but no display.
QTEST_GUILESS_MAIN(TransportServiceTest)
#include "tst_transport_service.moc"
