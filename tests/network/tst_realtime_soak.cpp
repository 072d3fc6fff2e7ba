// Soak: many connect/drop cycles of the realtime client against the dev
// service on 127.0.0.1, with drops in the middle of frames, re-key requests,
// spoiled frames and refused handshakes, in an order fixed by the seed.
#include "realtime_fixture.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QTest>

namespace {

// A single test method drives the client through a loop in which each round waits for a
// connection, pushes a few feed events, waits for their delivery and then breaks the link in a
// randomly drawn way. The only state carried between rounds is a table of deliveries per event id,
// the id counter and a tally of the drop modes. After the loop the test lets sockets and timers
// settle, prints its figures, compares them with what was sent, and stops the client to see that
// nothing stays open.
constexpr int kCycles = 200;
constexpr quint32 kSeed = 0x05e1c0de;
constexpr int kWait = 5000;
// Ordinary ids start at 1 and grow by at most 5 a cycle, so 200 cycles reach 1000 at most and stay
// far below this base.
constexpr qint64 kCutBase = 1000000; // ids of frames cut in half; never delivered

} // namespace

class RealtimeSoakTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void connectDropCycles() {
        const DevCertificates certificates = DevCertificates::generate();
        auto timings = fastTimings();
        timings.reconnectDelay = std::chrono::milliseconds(5);
        timings.pingInterval = std::chrono::milliseconds(25);
        // Each cycle ends by a drop it chooses; a stall must not add one.
        timings.silenceLimit = std::chrono::milliseconds(60000);
        RealtimeRig rig;
        QVERIFY(rig.setUp(certificates, timings));

        QRandomGenerator random(kSeed);
        QHash<qint64, int> delivered;
        QObject::connect(rig.client.get(), &OstrelRealtimeClient::events, rig.client.get(),
                         [&delivered](const OstrelRealtimeEvent &event) {
                             // itemId is dereferenced only for feed updates. A new key starts at
                             // 0, so one delivery leaves 1 and a repeat leaves 2.
                             if (event.type == OstrelRealtimeEvent::kFeedUpdated)
                                 ++delivered[*event.itemId];
                         });

        enum Mode {
            Close,
            MidFrameClose,
            MidFrameAbort,
            Rekey,
            BadTag,
            Refused401,
            Refused503,
            HandshakeCut,
            // Not a drop but the number of them: it sizes the tally and bounds the random draw, so
            // new modes go above it.
            Modes
        };
        int modes[Modes] = {};
        qint64 nextId = 1;
        qint64 sent = 0;
        QElapsedTimer clock;
        clock.start();

        rig.client->start(kToken);
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            // The count runs over the whole test, and the test is for equality: one reconnect too
            // many overshoots the number and the wait runs out, just as a missing one does.
            QVERIFY2(spinUntil([&] { return rig.connectedCount() == cycle + 1; }, kWait),
                     qPrintable(QStringLiteral("cycle %1 never connected").arg(cycle)));
            // Draws 0 to 5. With 0 the id range below is empty and the delivery wait passes at
            // once, so a drop straight after connecting is covered too.
            const int count = int(random.bounded(6));
            const qint64 firstId = nextId;
            for (int i = 0; i < count; ++i)
                QVERIFY(rig.realtime->push(rig.feed(nextId++)));
            sent += count;
            // Everything fully sent before a drop arrives, once.
            QVERIFY2(spinUntil(
                         [&] {
                             for (qint64 id = firstId; id < nextId; ++id) {
                                 if (!delivered.contains(id))
                                     return false;
                             }
                             return true;
                         },
                         kWait),
                     qPrintable(QStringLiteral("cycle %1 lost events").arg(cycle)));

            const auto mode = Mode(random.bounded(int(Modes)));
            ++modes[mode];
            // The cut falls from 5 % up to just under 95 % of the frame, so the break is kept away
            // from both of its ends.
            const double cutAt = 0.05 + 0.9 * random.generateDouble();
            switch (mode) {
            case Close:
                rig.realtime->dropAll();
                break;
            case MidFrameClose:
                rig.realtime->dropAll(DevRealtime::Drop::MidFrameClose, rig.feed(kCutBase + cycle), cutAt);
                break;
            case MidFrameAbort:
                rig.realtime->dropAll(DevRealtime::Drop::MidFrameAbort, rig.feed(kCutBase + cycle), cutAt);
                break;
            // The service side does not drop the link here. The next cycle waits for one more
            // connection, so the client has to make a new one in answer to the request.
            case Rekey:
                QVERIFY(rig.realtime->requestRekey());
                break;
            // As with the re-key there is no drop call, so the spoiled frame itself must lead to
            // the reconnect. The braces keep `options` out of the scope of the later labels.
            case BadTag: {
                DevRealtime::FrameOptions options;
                options.seal = DevRealtime::FrameOptions::Seal::BadTag;
                QVERIFY(rig.realtime->push(rig.feed(kCutBase + cycle), options));
                break;
            }
            case Refused401:
            case Refused503:
                // The refusals are armed before the drop because the client comes back after about
                // 5 ms. One or two handshakes are turned away, and they must not add to the
                // connection count that the next cycle waits for.
                rig.realtime->refuseNext(mode == Refused401 ? 401 : 503, 1 + int(random.bounded(2)));
                rig.realtime->dropAll(DevRealtime::Drop::MidFrameAbort, rig.feed(kCutBase + cycle), cutAt);
                break;
            case HandshakeCut:
                // Armed before the drop for the same reason: the next handshake is the one to be
                // cut.
                rig.realtime->abortNextHandshake();
                rig.realtime->dropAll();
                break;
            // bounded() excludes its upper limit, so this value is not drawn; the label only
            // completes the switch over the enum.
            case Modes:
                break;
            }
        }
        // The last drop is followed by one more connection.
        QVERIFY(spinUntil([&] { return rig.connectedCount() == kCycles + 1; }, kWait));
        // Sockets of dropped links may take a moment to go away on either side, hence a wait and
        // not a direct comparison.
        QVERIFY(spinUntil([&] { return rig.realtime->openConnections() == 1 && rig.clientSockets() == 1; },
                          kWait));
        QVERIFY(spinUntil([&] { return rig.clientTimers() == 1; }, kWait));
        const qint64 elapsed = clock.elapsed();

        int duplicates = 0;
        int cutDelivered = 0;
        for (auto it = delivered.cbegin(); it != delivered.cend(); ++it) {
            // Counts ids, not surplus deliveries: an id that arrived three times adds 1.
            duplicates += it.value() > 1 ? 1 : 0;
            cutDelivered += it.key() >= kCutBase ? 1 : 0;
        }
        // Printed ahead of the comparisons, since a failing QCOMPARE leaves the method and the
        // figures would be lost just when they are wanted.
        qInfo().noquote()
            << QStringLiteral(
                   "realtime soak: cycles=%1 connections=%2 handshakes=%3 key_exchanges=%4 "
                   "events_sent=%5 events_delivered=%6 duplicates=%7 cut_frames_delivered=%8 "
                   "live_sockets_service=%9 live_sockets_client=%10 client_timers=%11 elapsed_ms=%12")
                   .arg(kCycles)
                   .arg(rig.realtime->acceptedConnections())
                   .arg(rig.realtime->handshakes().size())
                   .arg(rig.service->keyExchangeCount())
                   .arg(sent)
                   .arg(delivered.size())
                   .arg(duplicates)
                   .arg(cutDelivered)
                   .arg(rig.realtime->openConnections())
                   .arg(rig.clientSockets())
                   .arg(rig.clientTimers())
                   .arg(elapsed);
        qInfo().noquote() << QStringLiteral(
                                 "realtime soak drops: close=%1 mid_frame_close=%2 mid_frame_reset=%3 "
                                 "rekey=%4 bad_tag=%5 refused_401=%6 refused_503=%7 handshake_cut=%8")
                                 .arg(modes[Close])
                                 .arg(modes[MidFrameClose])
                                 .arg(modes[MidFrameAbort])
                                 .arg(modes[Rekey])
                                 .arg(modes[BadTag])
                                 .arg(modes[Refused401])
                                 .arg(modes[Refused503])
                                 .arg(modes[HandshakeCut]);

        QCOMPARE(rig.connectedCount(), kCycles + 1);
        QCOMPARE(rig.realtime->acceptedConnections(), kCycles + 1);
        // The table's size is the number of distinct ids, so a lost event makes it too small. The
        // zero checks below rule out a repeat, or a cut frame making up for a lost one.
        QCOMPARE(qint64(delivered.size()), sent);
        QCOMPARE(duplicates, 0);
        QCOMPARE(cutDelivered, 0);
        QCOMPARE(rig.realtime->openConnections(), 1);
        QCOMPARE(rig.clientSockets(), 1);
        QCOMPARE(rig.clientTimers(), 1); // the ping timer of the live connection
        QVERIFY(!rig.client->hasPendingReconnect());
        QCOMPARE(rig.realtime->invalidFrames(), 0);

        rig.client->stop();
        // Stopping must release the client's side first in this check; the service learns of the
        // close on its own and gets a separate wait.
        QVERIFY(spinUntil([&] { return rig.clientTimers() == 0 && rig.clientSockets() == 0; }, kWait));
        QVERIFY(spinUntil([&] { return rig.realtime->openConnections() == 0; }, kWait));
        // Looked at again after the service has let go, so a timer started in the meantime would
        // show.
        QCOMPARE(rig.clientTimers(), 0);
    }
};

QTEST_GUILESS_MAIN(RealtimeSoakTest)
#include "tst_realtime_soak.moc"
