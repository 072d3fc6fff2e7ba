// The realtime client: its socket address, and its behaviour against the dev
// service's realtime socket over real TLS on 127.0.0.1.
#include "../core/auth/log_capture.h"
#include "await_sync.h"
#include "realtime_fixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using Options = DevRealtime::FrameOptions;

// Qt Test keeps column values by metatype, so types used with addColumn and QFETCH are declared
// here. The optional is declared for sequenceRules_data, whose column is a QList of it. The macro
// must stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(Options::Seal)
Q_DECLARE_METATYPE(Options::Encoding)
Q_DECLARE_METATYPE(DevRealtime::Drop)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Upper bound in milliseconds for one wait. The waits return as soon as their condition holds, so
// a passing run seldom spends it; tests that have to sit through silence limits use larger bounds
// of their own.
constexpr int kWait = 5000;

// Builds the expected value for a feed event. A nullopt stands for a field that was missing or
// null in the message; the remaining members keep their defaults.
OstrelRealtimeEvent feedEvent(std::optional<qint64> item, std::optional<qint64> total) {
    OstrelRealtimeEvent event;
    event.type = OstrelRealtimeEvent::kFeedUpdated;
    event.itemId = item;
    event.total = total;
    return event;
}

// Malformed text makes fromJson return a null document, whose object() is empty. A typing error in
// a literal therefore gives an empty message rather than a parse failure.
QJsonObject parse(const char *json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Runs the client against an in-process service. Each test row gets a fresh RealtimeRig holding
// the service, its realtime socket, the transport and the client, and most tests begin with
// _connect(). They then make the service push, refuse, drop or go silent, and read the outcome
// from the rig's counters: events received, handshakes, frames, key exchanges and open sockets. A
// count of key exchanges shows whether the transport session was kept or replaced. Tests that need
// other timings build a second rig in place of the one from init().
class RealtimeClientTest : public QObject {
    Q_OBJECT

    DevCertificates m_certificates;
    // Replaced before every test row, so its counters start from nothing. A pointer or reference
    // taken from the rig dies when a test assigns a new one, so take them after that assignment.
    std::unique_ptr<RealtimeRig> m_rig;

    // Starts the client and waits for its first connection.
    bool _connect() {
        // Waiting for the first frame as well as the event means the first ping has reached the
        // service, so later frame counts start from one. The count must be exactly 1, so this
        // serves only a rig that has not connected before. On timeout it returns false and the
        // caller's QVERIFY ends the test.
        m_rig->client->start(kToken);
        return QTest::qWaitFor(
            [this] { return m_rig->connectedCount() == 1 && !m_rig->realtime->frames().isEmpty(); }, kWait);
    }

private Q_SLOTS:
    // Runs once for the whole class, so all rigs share one set of certificates.
    void initTestCase() { m_certificates = DevCertificates::generate(); }

    // Qt Test calls this before each data row as well as before each plain test.
    void init() {
        m_rig = std::make_unique<RealtimeRig>();
        QVERIFY(m_rig->setUp(m_certificates));
    }

    // Qt Test runs this after a failed test too, so a client that is still retrying cannot carry
    // its timers and sockets into the next one.
    void cleanup() { m_rig.reset(); }

    // The scheme maps https to wss and http to ws, while host, port and base path are kept.
    void webSocketUri_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https, trailing slash") << "https://api.example.com/"
                                               << "wss://api.example.com/api/v1/ostrel/realtime/ws";
        QTest::newRow("https with path and port")
            << "https://api.example.com:8443/base/"
            << "wss://api.example.com:8443/base/api/v1/ostrel/realtime/ws";
        // One trailing slash is taken off and the path, which starts with a slash, is added:
        // "/base//" becomes "/base/", then "/base//api/v1/ostrel/realtime/ws". Stripping all
        // trailing slashes would fail this row.
        QTest::newRow("only one slash removed") << "https://h.example/base//"
                                                << "wss://h.example/base//api/v1/ostrel/realtime/ws";
        QTest::newRow("http") << "http://127.0.0.1:8080"
                              << "ws://127.0.0.1:8080/api/v1/ostrel/realtime/ws";
        // The path has to be added to the path part of the address. Appending it to the whole
        // string would put it after "region=eu".
        QTest::newRow("query kept") << "https://h.example/p?region=eu"
                                    << "wss://h.example/p/api/v1/ostrel/realtime/ws?region=eu";
    }
    void webSocketUri() {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        // Called on the class itself, so no connection is opened for these rows.
        QCOMPARE(OstrelRealtimeClient::_webSocketURI(base).toString(), expected);
    }

    // Each handshake and request after the first reuses the one session; a
    // reuse must not empty the stored session for the next one.
    void sequentialHandshakesReuseOneSession() {
        const QUrl uri = OstrelRealtimeClient::_webSocketURI(m_rig->service->baseUrl());
        // This first call performs the key exchange; the three calls in the loop must be served
        // from the stored session.
        const SecureWebSocketSession first = awaitSync(m_rig->transport->createWebSocketSession(uri));
        for (int i = 0; i < 3; ++i) {
            const SecureWebSocketSession next = awaitSync(m_rig->transport->createWebSocketSession(uri));
            QCOMPARE(next.sessionId, first.sessionId);
            // QVERIFY reports only the expression, so a failure here does not print the key bytes.
            QVERIFY(next.key == first.key);
            // An unchanged expiry shows that reuse does not extend the session's life.
            QCOMPARE(next.expiresAt, first.expiresAt);
        }
        // Four sessions were handed out for a single exchange.
        QCOMPARE(m_rig->service->keyExchangeCount(), 1);
    }

    // Also shows that the service's WebSocket server reads the upgrade
    // request that was already buffered on the TLS socket.
    void connectsWithSignedHandshakeAndPings() {
        QVERIFY(_connect());
        const auto handshakes = m_rig->realtime->handshakes();
        QCOMPARE(handshakes.size(), 1);
        QCOMPARE(handshakes[0].status, 101);
        QCOMPARE(handshakes[0].rejection, QString());
        QCOMPARE(handshakes[0].target, DevRealtime::kPath);
        QCOMPARE(handshakes[0].authorization, QByteArray("Bearer tok-1"));
        // The handshake must name the session the transport holds now, which ties the upgrade to
        // the same key exchange as ordinary requests.
        QCOMPARE(handshakes[0].sessionId, m_rig->transport->sessionForTesting()->sessionId);
        QVERIFY(m_rig->client->isConnected());
        QCOMPARE(m_rig->events, QList<OstrelRealtimeEvent>{OstrelRealtimeEvent::connected()});

        // One ping at once, sealed with seq 1 and sent without padding; the
        // service's pong is ignored.
        const auto frames = m_rig->realtime->frames();
        // Exactly one holds only while the rig's ping interval has not yet run out; the next ping
        // would add a second frame.
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames[0].seq, 1);
        QCOMPARE(frames[0].type, QStringLiteral("ping"));
        QVERIFY(!frames[0].padded);
        // "seq" leads the frame, "payload" follows.
        QVERIFY2(frames[0].text.startsWith(QStringLiteral("{\"seq\":1,\"payload\":\"")),
                 qPrintable(frames[0].text));
        QTRY_COMPARE(m_rig->realtime->pongsSent(), 1);
        // The pong yields no event, so the received number is the only sign that the client has
        // read it. Without this wait the event count below could pass merely because the pong was
        // still on its way.
        QTRY_VERIFY(m_rig->client->receivedSeq() >= 1); // the pong is read
        QCOMPARE(m_rig->events.size(), 1);
        QCOMPARE(m_rig->realtime->invalidFrames(), 0);
        QCOMPARE(m_rig->realtime->acceptedConnections(), 1);
    }

    // Checks that pings are numbered without gaps: with a 40 ms interval the first goes at once
    // and the fourth after about 120 ms.
    void periodicPingNumbersRise() {
        auto timings = fastTimings();
        timings.pingInterval = std::chrono::milliseconds(40);
        // Numbering only: a stall of a loaded machine must not end the connection.
        timings.silenceLimit = std::chrono::milliseconds(60000);
        // The rig takes its timings in setUp, so the one made by init() cannot be adjusted and is
        // replaced.
        m_rig = std::make_unique<RealtimeRig>();
        QVERIFY(m_rig->setUp(m_certificates, timings));
        QVERIFY(_connect());
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->realtime->frames().size() >= 4, kWait);
        const auto frames = m_rig->realtime->frames();
        for (qsizetype i = 0; i < frames.size(); ++i) {
            // Frame 0 carries seq 1, frame 1 carries seq 2 and so on. The check runs over the copy
            // taken above, as further pings may arrive meanwhile.
            QCOMPARE(frames[i].seq, i + 1);
            QCOMPARE(frames[i].type, QStringLiteral("ping"));
            QCOMPARE(frames[i].connection, 1);
        }
        QCOMPARE(m_rig->realtime->invalidFrames(), 0);
        // At least, not exactly: the client may have sent more pings since the frames were copied.
        QVERIFY(m_rig->client->sentSeq() >= 4);
    }

    // Each row gives a message and the event it must become. Where producesEvent is false the
    // expected column is only a filler and is not compared.
    void eventsAreDecoded_data() {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<bool>("producesEvent");
        QTest::addColumn<OstrelRealtimeEvent>("expected");

        QTest::newRow("feed_updated")
            << parse(R"({"type":"feed_updated","item_id":42,"total":7})") << true << feedEvent(42, 7);
        // A fractional id is cut, not rounded: 42.9 gives 42, where rounding would give 43. A null
        // total counts the same as a missing one.
        QTest::newRow("feed_updated fraction, no total")
            << parse(R"({"type":"feed_updated","item_id":42.9,"total":null})") << true
            << feedEvent(42, std::nullopt);
        // This id is 2^53 + 1, the first whole number a double cannot hold. Reading it through a
        // double would give 9007199254740992, so the row fails if the decoder leaves integer
        // arithmetic.
        QTest::newRow("feed_updated big id") << parse(R"({"type":"feed_updated","item_id":9007199254740993})")
                                             << true << feedEvent(9007199254740993LL, std::nullopt);
        {
            OstrelRealtimeEvent e;
            e.type = OstrelRealtimeEvent::kAdminCustom;
            e.title = QStringLiteral("维护通知");
            e.body = QStringLiteral("今晚 23:00 维护");
            QTest::newRow("admin_custom")
                << parse(R"({"type":"admin_custom","title":"维护通知","body":"今晚 23:00 维护"})") << true
                << e;
            // The same event is reused with its texts cleared. The title is null and the body is
            // absent in the message, and both must arrive as an empty text.
            e.title = QString();
            e.body = QString();
            QTest::newRow("admin_custom empty")
                << parse(R"({"type":"admin_custom","title":null})") << true << e;
        }
        {
            OstrelRealtimeEvent e;
            e.type = OstrelRealtimeEvent::kSupportMessage;
            e.botId = 3;
            e.conversationId = 55;
            e.messageId = 901;
            QTest::newRow("support_message")
                << parse(R"({"type":"support_message","bot_id":3,"conversation_id":55,"message_id":901})")
                << true << e;
            // Only the message id is optional in this row; the other two ids stay as set above.
            e.messageId = std::nullopt;
            QTest::newRow("support_message without message id")
                << parse(R"({"type":"support_message","bot_id":3,"conversation_id":55})") << true << e;
        }
        {
            OstrelRealtimeEvent e;
            e.type = OstrelRealtimeEvent::kSystemNotification;
            e.notificationId = 12;
            e.unreadCount = 4;
            e.title = QStringLiteral("系统消息");
            e.body = QString();
            QTest::newRow("system_notification")
                << parse(
                       R"({"type":"system_notification","notification_id":12,"unread_count":4,"title":"系统消息"})")
                << true << e;
        }
        // The text in item_id does no harm here, because an unknown type is ignored before its
        // fields matter. In a known type the same mistake drops the connection, as spoiledFrames
        // shows.
        QTest::newRow("unknown type")
            << parse(R"({"type":"something_new","item_id":"x"})") << false << OstrelRealtimeEvent();
        QTest::newRow("no type") << parse(R"({"item_id":1})") << false << OstrelRealtimeEvent();
        QTest::newRow("pong") << parse(R"({"type":"pong"})") << false << OstrelRealtimeEvent();
    }
    // Pushes the message, then a marker event with id -1. Frames arrive in order, so once the
    // marker is seen the message has been dealt with, and a message that should yield nothing can
    // be checked without a fixed delay.
    void eventsAreDecoded() {
        QFETCH(QJsonObject, message);
        QFETCH(bool, producesEvent);
        QFETCH(OstrelRealtimeEvent, expected);

        // A second listener sees the same events.
        QList<OstrelRealtimeEvent> second;
        // Connected before the client starts, so that this listener also receives the connected
        // event and its list can equal the rig's.
        connect(m_rig->client.get(), &OstrelRealtimeClient::events, this,
                [&second](const OstrelRealtimeEvent &event) { second.append(event); });
        QVERIFY(_connect());
        QVERIFY(m_rig->realtime->push(message));
        QVERIFY(m_rig->realtime->push(m_rig->feed(-1))); // sentinel
        // The emptiness test comes first because constLast() needs a list that is not empty.
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig->events.isEmpty() && m_rig->events.constLast().itemId == -1, kWait);

        QList<OstrelRealtimeEvent> want{OstrelRealtimeEvent::connected()};
        if (producesEvent)
            want << expected;
        want << feedEvent(-1, 1);
        QCOMPARE(m_rig->events, want);
        QCOMPARE(second, want);
        QCOMPARE(m_rig->realtime->acceptedConnections(), 1); // nothing dropped
        // Numbers advance for ignored messages too: the pong takes 1, the message 2 and the marker
        // 3, whether or not the message produced an event.
        QCOMPARE(m_rig->client->receivedSeq(), 3);           // pong, message, sentinel
    }

    // Incoming numbers must rise from frame to frame and start at 1 or more. Gaps are allowed,
    // repeats and steps back are not. The delivered column counts the feed events that got through
    // before the drop.
    void sequenceRules_data() {
        QTest::addColumn<QList<std::optional<qint64>>>("seqs"); // none: the frame has no "seq"
        QTest::addColumn<int>("delivered");
        QTest::addColumn<bool>("drops");
        using S = std::optional<qint64>;
        // The jump from 2 to 5 is accepted, so the client does not ask for the missing 3 and 4.
        QTest::newRow("1, 2, 5 accepted") << QList<S>{1, 2, 5} << 3 << false;
        QTest::newRow("5 again") << QList<S>{1, 2, 5, 5} << 3 << true;
        QTest::newRow("back to 4") << QList<S>{1, 2, 5, 4} << 3 << true;
        // Zero is refused even as the very first number, so a frame must carry at least 1.
        QTest::newRow("first is 0") << QList<S>{0} << 0 << true;
        QTest::newRow("first has no seq") << QList<S>{S()} << 0 << true;
        QTest::newRow("negative") << QList<S>{-3} << 0 << true;
    }
    void sequenceRules() {
        QFETCH(QList<std::optional<qint64>>, seqs);
        QFETCH(int, delivered);
        QFETCH(bool, drops);
        // Must come before _connect(): an answered ping would use up number 1, and the rows that
        // begin with 1 would then look like repeats.
        m_rig->realtime->setAnswerPings(false); // the numbers below are all the service sends
        QVERIFY(_connect());
        for (const auto &seq : seqs) {
            Options options;
            options.seq = seq.value_or(0);
            // For a row without a number the 0 set above is only a placeholder, since the field is
            // left out of the frame altogether.
            options.omitSeq = !seq;
            QVERIFY(m_rig->realtime->push(m_rig->feed(seq.value_or(0)), options));
        }
        if (drops) {
            // A refused frame shows as a second connection, because the client reconnects after
            // dropping the first.
            QTRY_COMPARE_WITH_TIMEOUT(m_rig->connectedCount(), 2, kWait);
            QCOMPARE(m_rig->realtime->acceptedConnections(), 2);
        } else {
            // Sent with the service's own numbering, which has to be above 5 by now; a lower
            // number would drop the connection and the marker would never arrive.
            QVERIFY(m_rig->realtime->push(m_rig->feed(-1)));
            QTRY_VERIFY_WITH_TIMEOUT(m_rig->events.constLast().itemId == -1, kWait);
            // The marker is a feed event as well, so leaving it in would make the count below 4
            // instead of 3.
            m_rig->events.removeLast(); // the sentinel is not counted
            QCOMPARE(m_rig->realtime->acceptedConnections(), 1);
        }
        // In the dropping rows this also shows that the offending frame gave no event: 1, 2, 5, 5
        // still counts 3.
        QCOMPARE(m_rig->count(OstrelRealtimeEvent::kFeedUpdated), delivered);
    }

    // Frames that must drop the connection (lost, no event) and encodings
    // that must be accepted.
    void spoiledFrames_data() {
        // The kind decides which columns matter. Kind 0 uses seal, encoding, omitPayload and
        // message; kind 1 sends only the text; kind 2 sends fixed bytes. The other columns of a
        // row are fillers.
        QTest::addColumn<int>("kind"); // 0: push with options, 1: raw text, 2: binary
        QTest::addColumn<Options::Seal>("seal");
        QTest::addColumn<Options::Encoding>("encoding");
        QTest::addColumn<bool>("omitPayload");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<bool>("drops");
        const auto feed = parse(R"({"type":"feed_updated","item_id":7})");
        const auto proper = Options::Seal::Proper;
        const auto url = Options::Encoding::UrlUnpadded;
        QTest::newRow("sealed for the other direction")
            << 0 << Options::Seal::WrongDirection << url << false << QString() << feed << true;
        QTest::newRow("sealed for another seq")
            << 0 << Options::Seal::WrongSequence << url << false << QString() << feed << true;
        QTest::newRow("broken tag") << 0 << Options::Seal::BadTag << url << false << QString() << feed
                                    << true;
        QTest::newRow("no payload") << 0 << proper << url << true << QString() << feed << true;
        // A known type with a field of the wrong JSON type is a broken frame: the text "7" is not
        // converted to a number, although the frame is sealed correctly.
        QTest::newRow("item_id as text") << 0 << proper << url << false << QString()
                                         << parse(R"({"type":"feed_updated","item_id":"7"})") << true;
        QTest::newRow("title as number") << 0 << proper << url << false << QString()
                                         << parse(R"({"type":"admin_custom","title":5})") << true;
        QTest::newRow("type as number")
            << 0 << proper << url << false << QString() << parse(R"({"type":1})") << true;
        QTest::newRow("not JSON") << 1 << proper << url << false << QStringLiteral("hello") << QJsonObject()
                                  << true;
        QTest::newRow("payload not base64")
            << 1 << proper << url << false << QStringLiteral(R"({"seq":1,"payload":"@@@@"})") << QJsonObject()
            << true;
        QTest::newRow("payload too short")
            << 1 << proper << url << false << QStringLiteral(R"({"seq":1,"payload":"AAAA"})") << QJsonObject()
            << true;
        QTest::newRow("seq as text") << 1 << proper << url << false
                                     << QStringLiteral(R"({"seq":"1","payload":"AAAA"})") << QJsonObject()
                                     << true;
        // A binary frame is refused for its kind alone, whatever its bytes are.
        QTest::newRow("binary frame") << 2 << proper << url << false << QString() << QJsonObject() << true;
        // Together with the unpadded form used elsewhere, these last two rows show that the client
        // reads base64 with or without padding and in either alphabet.
        QTest::newRow("padded base64url accepted")
            << 0 << proper << Options::Encoding::UrlPadded << false << QString() << feed << false;
        QTest::newRow("standard alphabet accepted")
            << 0 << proper << Options::Encoding::Standard << false << QString() << feed << false;
    }
    // Sends one spoiled frame and expects a full recovery, or sends two frames in an unusual
    // encoding and expects both to be delivered on the same connection.
    void spoiledFrames() {
        QFETCH(int, kind);
        QFETCH(Options::Seal, seal);
        QFETCH(Options::Encoding, encoding);
        QFETCH(bool, omitPayload);
        QFETCH(QString, text);
        QFETCH(QJsonObject, message);
        QFETCH(bool, drops);
        QVERIFY(_connect());
        // Copied before the frame goes out, since the drop discards the transport's session.
        const QString firstSession = m_rig->transport->sessionForTesting()->sessionId;
        if (kind == 0) {
            Options options;
            options.seal = seal;
            options.encoding = encoding;
            options.omitPayload = omitPayload;
            // Several frames, so that a padding-dependent length shows up in one of them.
            QVERIFY(m_rig->realtime->push(message, options));
            if (!drops) {
                QJsonObject other = message;
                // Going from one digit to five makes the message four characters longer. If
                // sealing adds a fixed number of bytes, the two lengths leave different remainders
                // when divided by three, so at least one of them needs base64 padding.
                other.insert(QStringLiteral("item_id"), 77777);
                QVERIFY(m_rig->realtime->push(other, options));
            }
        } else if (kind == 1) {
            QVERIFY(m_rig->realtime->pushText(text));
        } else {
            QVERIFY(m_rig->realtime->pushBinary("\x01\x02"));
        }
        if (!drops) {
            QTRY_COMPARE_WITH_TIMEOUT(m_rig->count(OstrelRealtimeEvent::kFeedUpdated), 2, kWait);
            // Every frame is read by now; one that broke the connection would
            // have asked for a reconnect.
            QVERIFY(spinUntil([&] { return m_rig->steady(); }, kWait));
            QCOMPARE(m_rig->realtime->acceptedConnections(), 1);
            return;
        }
        // Dropped and reopened: the frame is lost, the new connection has a new
        // session and starts numbering again.
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->connectedCount(), 2, kWait);
        // Frames are recorded across connections, so the second entry is the first ping of the new
        // connection.
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->realtime->frames().size(), 2, kWait);
        // Only the two connected events: the spoiled frame must leave no trace in the list.
        QCOMPARE(m_rig->events.size(), 2);
        QCOMPARE(m_rig->realtime->frames().at(1).connection, 2);
        QCOMPARE(m_rig->realtime->frames().at(1).seq, 1);
        // Dropping a connection over a bad frame also discards the transport session, so the
        // reconnect runs a second exchange.
        QCOMPARE(m_rig->service->keyExchangeCount(), 2);
        QVERIFY(m_rig->realtime->handshakes().at(1).sessionId != firstSession);
        // Waits until the old connection has gone, so that the push below has just the new one to
        // go to.
        QTRY_COMPARE(m_rig->realtime->openConnections(), 1);
        // Incoming numbering restarts too.
        QVERIFY(m_rig->realtime->push(m_rig->feed(5)));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->count(OstrelRealtimeEvent::kFeedUpdated), 1, kWait);
    }

    // A re-key request must discard the session for HTTP requests and the socket alike, and both
    // must end up on the same new one.
    void rekeyRequestDropsTheSharedSession() {
        auto timings = fastTimings();
        // The long delay leaves a gap in which the HTTP request below can agree the new session
        // first. With a short one the reconnect might make the exchange itself, and the order
        // tested here would be lost.
        timings.reconnectDelay = std::chrono::milliseconds(400);
        m_rig = std::make_unique<RealtimeRig>();
        QVERIFY(m_rig->setUp(m_certificates, timings));
        QVERIFY(_connect());
        const QString oldSession = m_rig->transport->sessionForTesting()->sessionId;
        QVERIFY(m_rig->realtime->requestRekey());
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig->transport->sessionForTesting(), kWait);
        QTRY_COMPARE(m_rig->realtime->openConnections(), 0);
        // The connection is closed but the reconnect has not begun, so the next exchange belongs
        // to the HTTP request.
        QVERIFY(m_rig->client->hasPendingReconnect());

        // The next HTTP request agrees a new session...
        const HttpResponse response = awaitSync(m_rig->transport->send(
            std::nullopt, {}, "GET", QUrl(m_rig->service->baseUrl() + QStringLiteral("/api/v1/ostrel/me"))));
        QCOMPARE(response.status, 200);
        QCOMPARE(m_rig->service->keyExchangeCount(), 2);
        // The id is taken from what the service received, not from the client's own state.
        const QString newSession = m_rig->service->envelopedRequests().constLast().sessionId;
        QVERIFY(newSession != oldSession);

        // ...and the one reconnect signs its handshake with it.
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->connectedCount(), 2, kWait);
        QCOMPARE(m_rig->realtime->handshakes().size(), 2);
        QCOMPARE(m_rig->realtime->handshakes().at(1).sessionId, newSession);
        QVERIFY(spinUntil([&] { return m_rig->quiet() && m_rig->steady(); }, kWait));
        flushPostedEvents();
        // Checked only after things have settled, so that a second reconnect for the same request
        // would be counted.
        QCOMPARE(m_rig->realtime->acceptedConnections(), 2);
        // One exchange for the first connection and one for the HTTP request; the reconnect adds
        // none.
        QCOMPARE(m_rig->service->keyExchangeCount(), 2);
        QCOMPARE(m_rig->events.size(), 2); // no event for the re-key request
    }

    void reconnectsAfterTheServiceDrops_data() {
        QTest::addColumn<DevRealtime::Drop>("how");
        QTest::newRow("close") << DevRealtime::Drop::Close;
        QTest::newRow("close in the middle of a frame") << DevRealtime::Drop::MidFrameClose;
        QTest::newRow("reset in the middle of a frame") << DevRealtime::Drop::MidFrameAbort;
    }
    // Whichever way the connection ends, the client must reconnect once, and the event handed to
    // dropAll must not be delivered, not even when part of its frame was sent.
    void reconnectsAfterTheServiceDrops() {
        QFETCH(DevRealtime::Drop, how);
        QVERIFY(_connect());
        QVERIFY(m_rig->realtime->push(m_rig->feed(1)));
        // Waits for event 1 to arrive before the cut; otherwise the drop could overtake it and the
        // exact list below would vary.
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->events.size(), 2, kWait);
        m_rig->realtime->dropAll(how, m_rig->feed(99));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->connectedCount(), 2, kWait);
        // Compares the whole list, so an event with id 99 or a second connected event for one
        // reconnect would fail.
        QCOMPARE(m_rig->events, (QList<OstrelRealtimeEvent>{OstrelRealtimeEvent::connected(), feedEvent(1, 1),
                                                            OstrelRealtimeEvent::connected()}));
        // The lost connection dropped the transport session.
        QCOMPARE(m_rig->service->keyExchangeCount(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->realtime->frames().size(), 2, kWait);
        QCOMPARE(m_rig->realtime->frames().at(1).seq, 1);
        QCOMPARE(m_rig->realtime->frames().at(1).connection, 2);
        QTRY_COMPARE(m_rig->realtime->openConnections(), 1);
        QTRY_COMPARE(m_rig->clientSockets(), 1);
        // A reconnect timer still present here would make it two and could later replace a working
        // connection.
        QCOMPARE(m_rig->clientTimers(), 1); // the ping timer only
    }

    void stopEndsEverything_data() {
        QTest::addColumn<QString>("phase");
        QTest::newRow("open") << "open";
        QTest::newRow("waiting to reconnect") << "waiting";
        QTest::newRow("key exchange running") << "exchange";
        QTest::newRow("handshake running") << "handshake";
    }
    // Brings the client to one of four phases, stops it, and checks twice that nothing is left:
    // once as soon as the objects have gone, and again after answers held back by the service have
    // come in.
    void stopEndsEverything() {
        QFETCH(QString, phase);
        auto timings = fastTimings();
        timings.reconnectDelay = std::chrono::milliseconds(200);
        m_rig = std::make_unique<RealtimeRig>();
        QVERIFY(m_rig->setUp(m_certificates, timings));
        // Handshakes seen before the stop. The total must not grow afterwards, and in the key
        // exchange phase it must stay 0.
        int handshakesBefore = 0;
        if (phase == QLatin1String("open")) {
            QVERIFY(_connect());
            handshakesBefore = 1;
        } else if (phase == QLatin1String("waiting")) {
            // A refused handshake is the simplest way to leave the client waiting for its
            // reconnect timer.
            m_rig->realtime->refuseNext(503);
            m_rig->client->start(kToken);
            QTRY_VERIFY_WITH_TIMEOUT(m_rig->client->hasPendingReconnect(), kWait);
            handshakesBefore = 1;
        } else if (phase == QLatin1String("exchange")) {
            m_rig->service->queueHeadDelay(std::chrono::milliseconds(300));
            m_rig->client->start(kToken);
            // The exchange's answer is still held.
            QVERIFY(spinUntil([&] { return m_rig->service->unansweredRequests() == 1; }, kWait));
        } else {
            m_rig->realtime->setHandshakeDelay(std::chrono::milliseconds(300));
            m_rig->client->start(kToken);
            // The service records a handshake when the request arrives, so this returns while the
            // answer is still held for 300 ms.
            QTRY_COMPARE_WITH_TIMEOUT(m_rig->realtime->handshakes().size(), 1, kWait);
            handshakesBefore = 1;
        }
        // Empty in the key exchange phase, because the exchange has not finished; the last check
        // then has nothing to compare.
        const auto sessionBefore = m_rig->transport->sessionForTesting();
        m_rig->client->stop();
        // The state flags must change within the call to stop(). Timers and sockets may take a
        // turn of the event loop to disappear, which is why those checks wait.
        QVERIFY(m_rig->client->isStopped());
        QVERIFY(!m_rig->client->isConnected());
        QVERIFY(!m_rig->client->hasPendingReconnect());
        QVERIFY(!m_rig->client->hasPingTimer());
        QTRY_COMPARE(m_rig->clientTimers(), 0);
        QTRY_COMPARE(m_rig->clientSockets(), 0);
        QTRY_COMPARE(m_rig->realtime->openConnections(), 0);

        // Past the held answers: whatever they bring finds the client stopped.
        QVERIFY(spinUntil([&] { return m_rig->quiet(); }, kWait));
        flushPostedEvents();
        // A key exchange that finishes after the stop must not go on to open a socket, and a due
        // reconnect must not fire.
        QCOMPARE(m_rig->realtime->handshakes().size(), handshakesBefore);
        QCOMPARE(m_rig->realtime->openConnections(), 0);
        QCOMPARE(m_rig->clientTimers(), 0);
        QCOMPARE(m_rig->clientSockets(), 0);
        // Only the open phase ever connected, so only there is one event expected.
        QCOMPARE(m_rig->connectedCount(), handshakesBefore && phase == QLatin1String("open") ? 1 : 0);
        if (sessionBefore) // stop leaves the transport session alone
            QCOMPARE(m_rig->transport->sessionForTesting()->sessionId, sessionBefore->sessionId);
    }

    void refusedHandshake_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("exchanges");
        QTest::newRow("401 drops the session once") << 401 << 2;
        QTest::newRow("503 keeps the session") << 503 << 1;
    }
    // Refuses three handshakes and lets the fourth through, then compares which session each one
    // used.
    void refusedHandshake() {
        QFETCH(int, status);
        QFETCH(int, exchanges);
        m_rig->realtime->refuseNext(status, 3);
        m_rig->client->start(kToken);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->connectedCount(), 1, kWait);
        const auto handshakes = m_rig->realtime->handshakes();
        QCOMPARE(handshakes.size(), 4);
        QCOMPARE(handshakes[3].status, 101);
        // With 401 the sequence is: handshake [0] refused, new session; [1] refused again, session
        // kept; [2] refused, kept; [3] accepted. That makes two exchanges. With 503 the first
        // session serves all four.
        QCOMPARE(m_rig->service->keyExchangeCount(), exchanges);
        // Both sides are booleans: the ids must differ for 401 and be equal for 503.
        QCOMPARE(handshakes[0].sessionId != handshakes[1].sessionId, status == 401);
        QCOMPARE(handshakes[1].sessionId, handshakes[2].sessionId);
        QCOMPARE(handshakes[2].sessionId, handshakes[3].sessionId);
    }

    // An open connection in between resets the once-only rule.
    void unauthorizedHandshakeAfterAConnectionDropsAgain() {
        QVERIFY(_connect());
        // Set before the drop, so that the reconnect is sure to meet the refusals.
        m_rig->realtime->refuseNext(401, 2);
        m_rig->realtime->dropAll();
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->connectedCount(), 2, kWait);
        const auto handshakes = m_rig->realtime->handshakes();
        // The first connection, two refusals and the accepted retry.
        QCOMPARE(handshakes.size(), 4);
        // Loss of the open connection: new session for [1]; its 401: new
        // session for [2]; the second 401 in a row keeps it for [3].
        QCOMPARE(m_rig->service->keyExchangeCount(), 3);
        QVERIFY(handshakes[0].sessionId != handshakes[1].sessionId);
        QVERIFY(handshakes[1].sessionId != handshakes[2].sessionId);
        QCOMPARE(handshakes[2].sessionId, handshakes[3].sessionId);
    }

    // The service's own refusal of a token it does not know is a 401 too.
    void unknownTokenIsRefusedAndRetriedWithoutNewSessions() {
        m_rig->client->start(QStringLiteral("not-a-token"));
        // At least four, since the client goes on retrying while the test looks. Four are enough
        // to tell one new session from one for each refusal.
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->realtime->handshakes().size() >= 4, kWait);
        for (const auto &handshake : m_rig->realtime->handshakes()) {
            QCOMPARE(handshake.status, 401);
            QCOMPARE(handshake.rejection, QStringLiteral("bad token"));
        }
        // The first session and the single replacement after the first 401. Without that limit a
        // bad token would cost a key exchange on each retry.
        QCOMPARE(m_rig->service->keyExchangeCount(), 2);
        QCOMPARE(m_rig->connectedCount(), 0);
        m_rig->client->stop();
    }

    // A handshake that gets no answer ends by timeout and is retried with the same session, unlike
    // the loss of an open connection, which discards it.
    void silentServiceTimesOutAndKeepsTheSession() {
        auto timings = fastTimings();
        timings.handshakeTimeout = std::chrono::milliseconds(150);
        m_rig = std::make_unique<RealtimeRig>();
        QVERIFY(m_rig->setUp(m_certificates, timings));
        m_rig->realtime->setSilent(true);
        m_rig->client->start(kToken);
        // The service still records handshakes while silent, so each entry after the first stands
        // for an attempt that came after a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->realtime->handshakes().size() >= 3, kWait);
        QCOMPARE(m_rig->service->keyExchangeCount(), 1);
        QCOMPARE(m_rig->connectedCount(), 0);
        // Timed-out sockets are cut, not left waiting.
        QTRY_VERIFY(m_rig->clientSockets() <= 1);
        m_rig->realtime->setSilent(false);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->connectedCount(), 1, kWait);
        QCOMPARE(m_rig->service->keyExchangeCount(), 1);
    }

    // A second start while the first attempt is still under way must leave
    // one socket, not two.
    void startTwiceDuringAnAttemptLeavesOneSocket_data() {
        QTest::addColumn<bool>("duringUpgrade");
        QTest::newRow("during the key exchange") << false;
        QTest::newRow("during the WebSocket handshake") << true;
    }
    // Holds back the first attempt at one of two points, then starts again with the same token.
    // The late result of the first attempt must not open a socket or report a connection.
    void startTwiceDuringAnAttemptLeavesOneSocket() {
        QFETCH(bool, duringUpgrade);
        if (duringUpgrade) {
            m_rig->realtime->setHandshakeDelay(std::chrono::milliseconds(300));
            m_rig->client->start(kToken);
            QTRY_COMPARE_WITH_TIMEOUT(m_rig->realtime->handshakes().size(), 1, kWait);
        } else {
            m_rig->service->queueHeadDelay(std::chrono::milliseconds(300));
            m_rig->client->start(kToken);
            QVERIFY(spinUntil([&] { return m_rig->service->unansweredRequests() == 1; }, kWait));
        }
        m_rig->client->start(kToken);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->connectedCount(), 1, kWait);
        // Past the first attempt's held answer.
        QVERIFY(spinUntil([&] { return m_rig->quiet() && m_rig->steady(); }, kWait));
        flushPostedEvents();
        QCOMPARE(m_rig->connectedCount(), 1);
        QCOMPARE(m_rig->realtime->openConnections(), 1);
        // Counts connections accepted in all, so a second one that was opened and closed again
        // would also be found.
        QCOMPARE(m_rig->realtime->acceptedConnections(), 1);
        QCOMPARE(m_rig->clientSockets(), 1);
        QVERIFY(!m_rig->client->hasPendingReconnect());
        // The restart costs no second exchange, even when it comes while the first exchange is
        // still running.
        QCOMPARE(m_rig->service->keyExchangeCount(), 1);
    }

    // A blank token is refused before it is kept, so later reconnects still
    // carry the last real token.
    void blankStartKeepsTheToken() {
        QVERIFY(_connect());
        // Blank covers tokens made only of spaces. The call must leave the open connection alone
        // as well as the stored token.
        m_rig->client->start(QStringLiteral("   "));
        QVERIFY(m_rig->client->isConnected());
        QVERIFY(spinUntil([&] { return m_rig->quiet() && m_rig->steady(); }, kWait));
        flushPostedEvents();
        QCOMPARE(m_rig->realtime->handshakes().size(), 1);
        // Forces a reconnect, the only moment at which a wrongly stored blank token would show.
        m_rig->realtime->dropAll();
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->connectedCount(), 2, kWait);
        QCOMPARE(m_rig->realtime->handshakes().at(1).authorization, QByteArray("Bearer tok-1"));
        QCOMPARE(m_rig->realtime->handshakes().at(1).status, 101);
    }

    // Without an earlier token there is nothing to fall back on, so the client stays stopped and
    // makes no key exchange.
    void blankStartOnAFreshClientDoesNothing() {
        m_rig->client->start(QStringLiteral(" \t "));
        QVERIFY(m_rig->client->isStopped());
        QVERIFY(spinUntil([&] { return m_rig->quiet(); }, kWait));
        flushPostedEvents();
        QCOMPARE(m_rig->realtime->handshakes().size(), 0);
        QCOMPARE(m_rig->service->keyExchangeCount(), 0);
        QCOMPARE(m_rig->clientTimers(), 0);
    }

    // A later start replaces the connection and the token.
    void secondStartReconnectsWithTheNewToken() {
        // The service must know the token before the restart; otherwise the handshake would be
        // refused with 401.
        m_rig->service->addValidToken(QStringLiteral("tok-2"));
        QVERIFY(_connect());
        // The spaces around the token are trimmed before use, as the header checked below shows.
        m_rig->client->start(QStringLiteral("  tok-2 "));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->connectedCount(), 2, kWait);
        QCOMPARE(m_rig->realtime->handshakes().at(1).authorization, QByteArray("Bearer tok-2"));
        QTRY_COMPARE(m_rig->realtime->openConnections(), 1);
        // A restart is not a loss: the transport session stays.
        QCOMPARE(m_rig->service->keyExchangeCount(), 1);
    }

    void listenerThatStopsOnConnectedIsHonoured() {
        // The slot stops the client while it is still emitting the event. The client therefore has
        // to look at its state again after the signal returns, before it sends the first ping.
        connect(m_rig->client.get(), &OstrelRealtimeClient::events, this,
                [this](const OstrelRealtimeEvent &event) {
                    if (event.type == OstrelRealtimeEvent::kConnected)
                        m_rig->client->stop();
                });
        // _connect() would not do here: it waits for a first frame, which must not be sent in this
        // test.
        m_rig->client->start(kToken);
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->connectedCount(), 1, kWait);
        // A frame sent before the close would have come in before it.
        QTRY_COMPARE(m_rig->realtime->openConnections(), 0);
        flushPostedEvents();
        QCOMPARE(m_rig->realtime->frames().size(), 0); // the first ping was not sent
        QCOMPARE(m_rig->realtime->acceptedConnections(), 1);
        QCOMPARE(m_rig->clientTimers(), 0);
    }

    // ---- a service that goes silent ----

    void defaultTimings() {
        // A client of its own with no timings passed, because the rig's client runs on shortened
        // ones. It is never started.
        const OstrelRealtimeClient client(QStringLiteral("https://h.example"), m_rig->transport.get());
        QCOMPARE(client.timings().reconnectDelay, std::chrono::milliseconds(3000));
        QCOMPARE(client.timings().pingInterval, std::chrono::milliseconds(20000));
        QCOMPARE(client.silenceLimit(), std::chrono::milliseconds(40000)); // twice the ping interval
    }

    // A half-open connection: pings still go out, nothing comes back and
    // nothing closes. The client gives it up after twice the ping interval
    // and reconnects as after any loss, with a new transport session.
    void silentServiceIsLeftAndReconnected() {
        auto timings = fastTimings();
        // Gives a silence limit of 600 ms, as the limit follows the ping interval when it is not
        // set.
        timings.pingInterval = std::chrono::milliseconds(300);
        m_rig = std::make_unique<RealtimeRig>();
        QVERIFY(m_rig->setUp(m_certificates, timings));
        QVERIFY(_connect());
        // A pong shows the connection worked before the freeze, so the reconnect can be put down
        // to the silence.
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->realtime->pongsSent() >= 1, kWait);
        const QString oldSession = m_rig->transport->sessionForTesting()->sessionId;
        // Affects the connection open now; the one made after it must work normally.
        m_rig->realtime->freezeOpenConnections();
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->connectedCount(), 2, 15000);
        QCOMPARE(m_rig->service->keyExchangeCount(), 2);
        QCOMPARE(m_rig->realtime->handshakes().size(), 2);
        QVERIFY(m_rig->realtime->handshakes().at(1).sessionId != oldSession);
        // The dead socket is closed by the client, not kept.
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->realtime->openConnections(), 1, kWait);
        QTRY_COMPARE(m_rig->clientSockets(), 1);
        // The new connection is a working one.
        QVERIFY(m_rig->realtime->push(m_rig->feed(7)));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->count(OstrelRealtimeEvent::kFeedUpdated), 1, kWait);
    }

    // Any frame shows the service is there: pongs, or events while pings go
    // unanswered. Several silence limits pass without a reconnect.
    void anyFrameKeepsTheConnection_data() {
        QTest::addColumn<bool>("pongs");
        QTest::newRow("pongs") << true;
        QTest::newRow("events, no pongs") << false;
    }
    // Lets three silence limits pass with only one kind of traffic from the service and expects
    // the first connection to survive.
    void anyFrameKeepsTheConnection() {
        QFETCH(bool, pongs);
        auto timings = fastTimings();
        // The silence limit becomes 1600 ms, so the span below is 4800 ms. Events come every 250
        // ms in the other row, well inside the limit even if some are late.
        timings.pingInterval = std::chrono::milliseconds(800);
        m_rig = std::make_unique<RealtimeRig>();
        QVERIFY(m_rig->setUp(m_certificates, timings));
        m_rig->realtime->setAnswerPings(pongs);
        QVERIFY(_connect());
        QTimer pusher;
        connect(&pusher, &QTimer::timeout, this, [this] { m_rig->realtime->push(m_rig->feed(1)); });
        if (!pongs)
            pusher.start(250);
        // Three silence limits at least, and the frames that should have come
        // meanwhile (later on a busy machine).
        QElapsedTimer elapsed;
        elapsed.start();
        const qint64 span = 3 * m_rig->client->silenceLimit().count();
        const auto framesCame = [&] {
            return pongs ? m_rig->realtime->pongsSent() >= 4
                         : m_rig->count(OstrelRealtimeEvent::kFeedUpdated) >= 8;
        };
        // Needs both the time and the frames. Time alone could pass on a stalled machine with
        // hardly any traffic, and frames alone could come before a single limit had run out.
        QVERIFY(spinUntil([&] { return elapsed.elapsed() >= span && framesCame(); }, 60000));
        pusher.stop();
        QCOMPARE(m_rig->connectedCount(), 1);
        QCOMPARE(m_rig->realtime->acceptedConnections(), 1);
        QVERIFY(m_rig->client->isConnected());
        QVERIFY(pongs ? m_rig->realtime->pongsSent() >= 4
                      : m_rig->count(OstrelRealtimeEvent::kFeedUpdated) >= 8);
    }

    // A service that never answers the application ping: each ping also
    // goes out as a WebSocket ping, whose pong keeps the quiet connection.
    void pingGoesOutAsWebSocketPingToo() {
        auto timings = fastTimings();
        timings.pingInterval = std::chrono::milliseconds(200);
        timings.silenceLimit = std::chrono::milliseconds(60000); // no reconnect in this one
        m_rig = std::make_unique<RealtimeRig>();
        QVERIFY(m_rig->setUp(m_certificates, timings));
        m_rig->realtime->setAnswerPings(false);
        QVERIFY(_connect());
        // The client owns its socket as a direct child, and the test reaches it that way to watch
        // pongs the client does not report.
        const auto sockets = m_rig->client->findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(sockets.size(), 1);
        // Attached after the connection is up, so the pong to the first ping may be missed. Two
        // later ones are enough to show that it happens with each interval.
        QSignalSpy pongs(sockets.first(), &QWebSocket::pong);
        QTRY_VERIFY_WITH_TIMEOUT(pongs.count() >= 2, kWait);
        // The service sent no application pong, so the pongs counted above came from the WebSocket
        // layer.
        QCOMPARE(m_rig->realtime->pongsSent(), 0);
        for (const DevRealtime::Frame &frame : m_rig->realtime->frames())
            QCOMPARE(frame.type, QStringLiteral("ping"));
    }

    // Five ping intervals (100 s with the real timings) without an
    // application pong: no reconnect and no new key exchange.
    void unansweredPingsKeepTheConnection() {
        auto timings = fastTimings();
        timings.pingInterval = std::chrono::milliseconds(500);
        m_rig = std::make_unique<RealtimeRig>();
        QVERIFY(m_rig->setUp(m_certificates, timings));
        m_rig->realtime->setAnswerPings(false);
        QVERIFY(_connect());
        QCOMPARE(m_rig->client->silenceLimit(), std::chrono::milliseconds(1000));
        // The first ping goes at once, then one each interval.
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->realtime->frames().size() >= 6, 30000);
        QCOMPARE(m_rig->connectedCount(), 1);
        QCOMPARE(m_rig->realtime->acceptedConnections(), 1);
        QCOMPARE(m_rig->realtime->handshakes().size(), 1);
        QCOMPARE(m_rig->service->keyExchangeCount(), 1);
        QCOMPARE(m_rig->realtime->pongsSent(), 0);
        for (const DevRealtime::Frame &frame : m_rig->realtime->frames())
            QCOMPARE(frame.connection, 1);
        QVERIFY(m_rig->client->isConnected());
    }

    // A frozen server answers neither ping: the client gives the connection
    // up before its third ping after the freeze, twice the ping interval
    // after the last frame it heard.
    void frozenServerIsLeftWithinTwicePingIntervals() {
        auto timings = fastTimings();
        timings.pingInterval = std::chrono::milliseconds(300);
        m_rig = std::make_unique<RealtimeRig>();
        QVERIFY(m_rig->setUp(m_certificates, timings));
        m_rig->realtime->setAnswerPings(false);
        LogCapture log("ostrel.realtime");
        QVERIFY(_connect());
        // The second ping shows that the interval timer is running before the server is frozen.
        QTRY_VERIFY_WITH_TIMEOUT(m_rig->realtime->frames().size() >= 2, kWait);
        // Drops the lines of the pings sent so far, so that those counted below come from the
        // frozen period.
        log.clear();
        m_rig->realtime->freezeOpenConnections();
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->connectedCount(), 2, 15000);
        QCOMPARE(m_rig->service->keyExchangeCount(), 2);
        qsizetype silence = -1;
        // Finds the first line about the silence and stops there. The 0.6 seconds are twice the
        // 300 ms interval set above.
        for (qsizetype i = 0; i < log.lines().size() && silence < 0; ++i)
            if (log.lines()[i].contains(QStringLiteral("no frame for 0.6 seconds; reconnecting")))
                silence = i;
        QVERIFY2(silence >= 0, qPrintable(log.lines().join(QLatin1Char('\n'))));
        int pingsAfterFreeze = 0;
        // Counts only up to that line, because the new connection sends a ping of its own
        // afterwards. If the last frame was heard at 0 ms, pings go at 300 and perhaps 600; one at
        // 900 would mean the limit was missed.
        for (qsizetype i = 0; i < silence; ++i)
            pingsAfterFreeze += log.lines()[i].contains(QStringLiteral("sent frame seq=")) ? 1 : 0;
        QVERIFY2(pingsAfterFreeze <= 2, qPrintable(log.lines().join(QLatin1Char('\n'))));
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->realtime->openConnections(), 1, kWait);
    }

    // Disposing is final: it closes the event source once, and a later start() must do nothing.
    void disposeClosesTheEventSource() {
        QVERIFY(_connect());
        int closed = 0;
        connect(m_rig->client.get(), &OstrelRealtimeClient::eventsClosed, this, [&closed] { ++closed; });
        // Waits for the disposal to finish, so the closing signal has been sent by the time it is
        // counted.
        awaitSync(m_rig->client->dispose());
        QCOMPARE(closed, 1);
        QVERIFY(m_rig->client->isDisposed());
        m_rig->client->start(kToken); // not used afterwards
        QVERIFY(spinUntil([&] { return m_rig->quiet(); }, kWait));
        flushPostedEvents();
        // Still the handshake of the first connection; the late start added none.
        QCOMPARE(m_rig->realtime->handshakes().size(), 1);
        QTRY_COMPARE(m_rig->clientTimers(), 0);
        // Only the connected event, so disposal itself is not reported through the events signal.
        QCOMPARE(m_rig->events.size(), 1);
    }
};

// A core application without a GUI is enough: the sockets and timers need an event loop but no
// display.
QTEST_GUILESS_MAIN(RealtimeClientTest)
#include "tst_realtime_client.moc"
