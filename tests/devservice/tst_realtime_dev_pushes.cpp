// The dev service as ostrel-devservice runs it serves the realtime socket and
// pushes new sample items, system notifications and support messages, on its
// timer or by hand (SIGUSR1, SIGUSR2, SIGHUP), to the sample user's
// connections only.
#include "../core/auth/log_capture.h"
#include "../network/realtime_fixture.h"
#include "await_sync.h"
#include "dev_service_host.h"
#include "network/ostrel_api_client.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

namespace {

// These tests drive the app's own API and realtime clients against the dev service and compare
// each pushed event with what the API then returns. Two tests run the service as a separate
// process: its output gives the base URL and the process id, its keys directory gives the
// certificates, and signals or its timer set off the pushes. The third runs the service inside the
// test and pushes by direct calls. In all of them a client must be logged in and connected before
// the push it is to see. The process and its collected output are shared by the tests, and
// cleanup() resets both.
constexpr int kWait = 8000;

// An API client and a realtime client of the app against one base URL, with
// the events it saw.
struct AppSide {
    // Declared first so that it is destroyed last: the preferences file lives in this directory.
    QTemporaryDir dir;
    HttpClient http;
    std::unique_ptr<PreferencesStore> prefs;
    std::unique_ptr<OstrelApiClient> api;
    std::unique_ptr<OstrelRealtimeClient> realtime;
    // In order of arrival and never cleared, so a test can also check how many events came and
    // which was first.
    QList<OstrelRealtimeEvent> events;

    // The key is copied into the callback, so the certificates may go away before the client does.
    // The realtime client borrows the API client's transport, so the API client has to be made
    // first.
    AppSide(const QString &baseUrl, const DevCertificates &certificates,
            OstrelRealtimeClient::Timings timings = fastTimings()) {
        http.addCaCertificates(QSslCertificate::fromData(certificates.caCertificatePem, QSsl::Pem));
        prefs = std::make_unique<PreferencesStore>(dir.filePath(QStringLiteral("prefs.ini")));
        const QString key = QString::fromLatin1(certificates.servicePublicKeyPem);
        api = std::make_unique<OstrelApiClient>(
            baseUrl, prefs.get(), [key] { return key; }, &http);
        realtime = std::make_unique<OstrelRealtimeClient>(baseUrl, &api->transport(), timings);
        QObject::connect(realtime.get(), &OstrelRealtimeClient::events, realtime.get(),
                         [this](const OstrelRealtimeEvent &event) { events.append(event); });
    }
    // Left to the members' own order, events would be destroyed before the realtime client whose
    // handler appends to it. Resetting the realtime client first avoids that, and also ends its
    // use of the transport before the API client that owns it goes.
    ~AppSide() {
        realtime.reset();
        api.reset();
    }

    // Waits for the client's state and for the "connected" event as well, so that event is already
    // in the list when a test goes on to count. Returns false if either is still missing after
    // kWait milliseconds.
    bool connect(const QString &token) {
        realtime->start(token);
        return spinUntil([this] { return realtime->isConnected() && first(OstrelRealtimeEvent::kConnected); },
                         kWait);
    }
    // Gives a copy of the oldest event of this type, or nothing. Later pushes of the same type do
    // not change the answer, which keeps it stable while the timer goes on pushing.
    std::optional<OstrelRealtimeEvent> first(const QString &type) const {
        for (const auto &event : events)
            if (event.type == type)
                return event;
        return std::nullopt;
    }
};

} // namespace

class RealtimeDevPushesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_process;
    // Standard output of the current process since it was started. It grows only while the event
    // loop runs, so code that needs a certain line has to spin until it appears.
    QByteArray m_output;

    // Starts ostrel-devservice as tools/run does, on a free port, and waits
    // for its start-up lines.
    bool startStandalone(int pushEverySeconds, const QStringList &more = {}) {
        m_process.setProgram(QStringLiteral(OSTREL_DEVSERVICE_PATH));
        // Port 0 lets the system choose a free port; the tests read the real one from the
        // "listening on" line.
        m_process.setArguments(QStringList{QStringLiteral("--keys"), m_dir.filePath(QStringLiteral("keys")),
                                           QStringLiteral("--port"), QStringLiteral("0"),
                                           QStringLiteral("--push-every"),
                                           QString::number(pushEverySeconds)} +
                               more);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The test object is the receiver, which lets cleanup() drop this connection by
        // disconnecting from it. Otherwise each start would add one more handler to the same
        // QProcess.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, this,
                         [this] { m_output += m_process.readAllStandardOutput(); });
        m_process.start();
        return m_process.waitForStarted(kWait) &&
               spinUntil([this] { return m_output.contains("push by hand:"); }, 20000);
    }

private Q_SLOTS:
    // Qt Test calls this after each test and each data row, failed ones included, so no service
    // outlives its test. The wait lets the same QProcess be started again. The output must be
    // emptied, or the next startStandalone() would find the old "push by hand:" line and return
    // too early.
    void cleanup() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWait);
        }
        m_process.disconnect(this);
        m_output.clear();
    }

    void standaloneServesRealtimeAndPushes_data() {
        // With 0 the test sends the signals itself; with 1 it sends none, and the timer has to
        // bring both kinds of push.
        QTest::addColumn<int>("pushEvery");
        QTest::newRow("by hand") << 0;
        QTest::newRow("every second") << 1;
    }
    void standaloneServesRealtimeAndPushes() {
        QFETCH(int, pushEvery);
        QVERIFY(startStandalone(pushEvery));
        const QString output = QString::fromUtf8(m_output);
        const QString pid = QString::number(m_process.processId());
        // What to type to push by hand names this very process.
        QVERIFY2(output.contains(QStringLiteral("kill -USR1 %1").arg(pid)), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("kill -USR2 %1").arg(pid)), qPrintable(output));
        const QRegularExpressionMatch listening =
            QRegularExpression(QStringLiteral("listening on (https://127\\.0\\.0\\.1:\\d+)")).match(output);
        QVERIFY2(listening.hasMatch(), qPrintable(output));
        DevCertificates certificates;
        // Loaded only after start-up, since the test puts no keys into this directory itself.
        QVERIFY(DevCertificates::loadFrom(m_dir.filePath(QStringLiteral("keys")), &certificates));

        AppSide app(listening.captured(1), certificates);
        const QString token =
            awaitSync(app.api->loginWithEmail(DevApi::kSampleEmail, QStringLiteral("ostrel-demo"))).token();
        QVERIFY(app.connect(token));
        if (pushEvery == 0) {
            // The second signal is sent only once the first push has arrived, so the item comes
            // before the notification.
            QCOMPARE(::kill(pid_t(m_process.processId()), SIGUSR1), 0);
            QVERIFY(
                spinUntil([&] { return app.first(OstrelRealtimeEvent::kFeedUpdated).has_value(); }, kWait));
            QCOMPARE(::kill(pid_t(m_process.processId()), SIGUSR2), 0);
        }
        QVERIFY(spinUntil([&] { return app.first(OstrelRealtimeEvent::kFeedUpdated).has_value(); }, kWait));
        QVERIFY(spinUntil([&] { return app.first(OstrelRealtimeEvent::kSystemNotification).has_value(); },
                          kWait));
        // The default action of SIGUSR1 and SIGUSR2 ends a process, so still running shows that
        // the service handles them.
        QCOMPARE(m_process.state(), QProcess::Running);

        // The announced item is the service's: on top of the feed, its total
        // the feed's, and fetched by its id.
        const OstrelRealtimeEvent feed = *app.first(OstrelRealtimeEvent::kFeedUpdated);
        QVERIFY(feed.itemId && feed.total);
        const FeedPage page = awaitSync(app.api->getFeed(token, 1, {}, {}, std::nullopt));
        QVERIFY(page.total() >= DevApi::kSampleFeedItems + 1);
        // By hand there was one push, so both totals agree. On the timer more items may be added
        // between the event and the fetch: if the event says N, the page may already say N + 1.
        if (pushEvery == 0)
            QCOMPARE(*feed.total, page.total());
        else
            QVERIFY(*feed.total <= page.total());
        bool listed = false;
        for (const FeedItem &item : page.items())
            listed = listed || item.id() == *feed.itemId;
        QVERIFY(listed);
        QCOMPARE(awaitSync(app.api->getFeedItem(token, *feed.itemId)).id(), *feed.itemId);

        // The notification likewise, with the unread count of the list.
        const OstrelRealtimeEvent note = *app.first(OstrelRealtimeEvent::kSystemNotification);
        QVERIFY(note.notificationId && note.unreadCount);
        const SystemNotificationPageData notices = awaitSync(app.api->getSystemNotifications(token));
        const auto found = std::find_if(notices.items().begin(), notices.items().end(),
                                        [&](const auto &n) { return n.id() == *note.notificationId; });
        QVERIFY(found != notices.items().end());
        QCOMPARE(note.title.value_or(QString()), found->title());
        QCOMPARE(note.body.value_or(QString()), found->body());
        QVERIFY(!found->title().isEmpty() && !found->body().isEmpty());
        // At least 1, as the pushed notification is itself unread. The list is fetched later and
        // may count further timed pushes, so it is only an upper bound.
        QVERIFY(*note.unreadCount >= 1 && *note.unreadCount <= notices.unreadCount());
        QVERIFY(m_output.contains("pushed feed_updated id=" + QByteArray::number(*feed.itemId) +
                                  " to 1 connection(s)"));

        // SIGHUP pushes a customer's support message, announced by its id.
        if (pushEvery == 0) {
            QVERIFY2(output.contains(QStringLiteral("kill -HUP %1").arg(pid)), qPrintable(output));
            QCOMPARE(::kill(pid_t(m_process.processId()), SIGHUP), 0);
            QVERIFY(spinUntil([&] { return app.first(OstrelRealtimeEvent::kSupportMessage).has_value(); },
                              kWait));
            const OstrelRealtimeEvent support = *app.first(OstrelRealtimeEvent::kSupportMessage);
            QVERIFY(support.botId && support.conversationId && support.messageId);
            const QByteArray line = "pushed support_message id=" + QByteArray::number(*support.messageId);
            // The line comes through the process's pipe and the event through the socket, so
            // either may arrive first.
            QVERIFY(spinUntil([&] { return m_output.contains(line); }, kWait));
        }
    }

    // --no-ping-answers: the program's pings get no pong, the connection
    // stays (WebSocket pings are still answered), and the first frame the
    // service sends is a pushed item.
    void standaloneCanLeavePingsUnanswered() {
        QVERIFY(startStandalone(0, {QStringLiteral("--no-ping-answers")}));
        QVERIFY2(m_output.contains("application pings go unanswered"), m_output.constData());
        const QRegularExpressionMatch listening =
            QRegularExpression(QStringLiteral("listening on (https://127\\.0\\.0\\.1:\\d+)"))
                .match(QString::fromUtf8(m_output));
        QVERIFY(listening.hasMatch());
        DevCertificates certificates;
        QVERIFY(DevCertificates::loadFrom(m_dir.filePath(QStringLiteral("keys")), &certificates));
        OstrelRealtimeClient::Timings timings = fastTimings();
        // At this interval the four pings awaited below take about two seconds.
        timings.pingInterval = std::chrono::milliseconds(500);
        AppSide app(listening.captured(1), certificates, timings);
        const QString token =
            awaitSync(app.api->loginWithEmail(DevApi::kSampleEmail, QStringLiteral("ostrel-demo"))).token();
        // Made before connecting, so that the first frames of the connection are captured too.
        LogCapture log("ostrel.realtime");
        QVERIFY(app.connect(token));
        const auto pingsSent = [&] {
            int n = 0;
            for (const QString &line : log.lines())
                n += line.contains(QStringLiteral("type=ping ciphertext_bytes=")) ? 1 : 0;
            return n;
        };
        QVERIFY(spinUntil([&] { return pingsSent() >= 4; }, 20000));
        QCOMPARE(::kill(pid_t(m_process.processId()), SIGUSR1), 0);
        QVERIFY(spinUntil([&] { return app.first(OstrelRealtimeEvent::kFeedUpdated).has_value(); }, kWait));
        // Any pong sent earlier would have taken sequence number 1, so this number shows that the
        // pings got no answer.
        QVERIFY2(log.contains(QStringLiteral("received frame seq=1 type=feed_updated")),
                 qPrintable(log.lines().join(QLatin1Char('\n'))));
        QVERIFY(!log.contains(QStringLiteral("type=pong")));
        QCOMPARE(app.events.first().type, OstrelRealtimeEvent::kConnected);
        // A dropped and renewed connection would add a second "connected" event, so exactly one
        // means the client kept its connection through the unanswered pings.
        int connected = 0;
        for (const OstrelRealtimeEvent &event : app.events)
            connected += event.type == OstrelRealtimeEvent::kConnected ? 1 : 0;
        QCOMPARE(connected, 1);
    }

    // Each user hears of its own data only: another user's connection gets
    // nothing, and the item is not in that user's feed.
    void pushesReachOnlyTheSampleUser() {
        const DevCertificates certificates = DevCertificates::generate();
        DevServiceHost host(certificates, {});
        QVERIFY(host.listen());
        AppSide sample(host.baseUrl(), certificates);
        AppSide other(host.baseUrl(), certificates);
        const QString email = QStringLiteral("other@ostrel.dev");
        awaitSync(other.api->sendEmailCode(email, QStringLiteral("register")));
        // The code is read from the service inside the test in place of a mailbox, so it must have
        // been sent first.
        const QString otherToken =
            awaitSync(other.api->registerWithEmail(host.api().lastEmailCode(email), email,
                                                   QStringLiteral("other-pass")))
                .token();
        const QString sampleToken =
            awaitSync(sample.api->loginWithEmail(DevApi::kSampleEmail, QStringLiteral("ostrel-demo")))
                .token();
        QVERIFY(sample.connect(sampleToken));
        // The other user must be connected before the pushes, or its silence would prove nothing.
        QVERIFY(other.connect(otherToken));

        const qint64 itemId = host.pushFeedItem().value(QLatin1String("item_id")).toInteger();
        host.pushSystemNotification();
        // The item was pushed before the notification, so once the notification is here the item's
        // event is read without a wait of its own.
        QVERIFY(spinUntil([&] { return sample.first(OstrelRealtimeEvent::kSystemNotification).has_value(); },
                          kWait));
        QCOMPARE(sample.first(OstrelRealtimeEvent::kFeedUpdated)->itemId, std::optional<qint64>(itemId));
        // That nothing arrives can only be checked after some time: this gives a stray event the
        // chance to come in.
        QTest::qWait(200);
        QCOMPARE(other.events.size(), 1); // its "connected" only
        QVERIFY_THROWS_EXCEPTION(OstrelApiException, awaitSync(other.api->getFeedItem(otherToken, itemId)));
    }
};

QTEST_GUILESS_MAIN(RealtimeDevPushesTest)
#include "tst_realtime_dev_pushes.moc"
