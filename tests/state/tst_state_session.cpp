// Start-up, session checks, sign-in, sign-out and the token's storage.
#include "state_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/i18n/app_l10n.h"
#include "core/i18n/app_message_localizer.h"

// Drives a controller built by StateRig against a local scripted service and compares what it
// leaves in memory, in the token store, in the preferences and on the wire. A typical test seeds a
// stored session or signs in, queues faults or delays, runs a controller coroutine through
// awaitSync() and then compares. Faults and delays must be queued before the call meant to meet
// them, and after any set-up request that would use them up. State that awaitSync() already
// settles is checked at once; background work is polled with QTRY macros or awaited with
// waitForIdle(). A few tests leave the controller aside and work on the token stores, the bus
// check or the locale resolver directly.
Q_DECLARE_METATYPE(DevReply)
Q_DECLARE_METATYPE(SessionTokenStore::Entry)

class StateSessionTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;
    // Rebuilt by init() and dropped by cleanup() around each test function and each data row, so a
    // test may destroy the controller, client or preferences inside it without affecting the next
    // one.
    std::unique_ptr<StateRig> m_rig;

private Q_SLOTS:
    // QtTest runs this once before the first test. The device locale set here outlives a single
    // test, so a test that changes it must put it back, as deviceLocaleWithARegion() does.
    void initTestCase() {
        // Generated once and handed to the setUp() of each new rig.
        m_certificates = DevCertificates::generate();
        // Notices are then the source texts.
        setDevicePreferredLocalesForTesting(
            QList<AppLocale>{AppLocale(QStringLiteral("zh"), QStringLiteral("CN"))});
    }
    void init() {
        m_rig = std::make_unique<StateRig>();
        // A failure here marks the test as failed, and QtTest then skips its body instead of
        // running it on a half-built rig.
        QVERIFY(m_rig->setUp(m_certificates));
    }
    // QtTest calls this after a failing test too, because a failed QVERIFY merely returns from the
    // test body.
    void cleanup() { m_rig.reset(); }

    void startWithoutSession() {
        auto &c = *m_rig->controller;
        awaitSync(c.initialize());
        QVERIFY(c.initialized());
        QVERIFY(!c.token());
        QVERIFY(!c.noticeMessage());
        // With no stored token the start has nothing to check, so it must finish without asking
        // the service who the user is.
        QCOMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me")), 0);
    }

    void startWithValidSession() {
        // The returned token is the one put into storage; it is compared below with the one
        // registered for push.
        const QString token = m_rig->storeSampleSession();
        auto &c = *m_rig->controller;
        awaitSync(c.initialize());
        QVERIFY(c.initialized());
        QVERIFY(c.isAuthenticated());
        QCOMPARE(c.user()->email(), DevApi::kSampleEmail);
        QCOMPARE(c.subscriptions().size(), 2);
        // The feed list holds the 20 items loaded so far, while the total reports the full sample
        // count.
        QCOMPARE(c.feedItems().size(), 20);
        QCOMPARE(c.feedTotal(), DevApi::kSampleFeedItems);
        QVERIFY(OstrelControllerTestAccess::realtimeClient(c));
        QVERIFY(!c.refreshingSession());
        // Warm-up loads the Telegram lists and system notifications.
        QTRY_VERIFY(OstrelControllerTestAccess::toolkitLoaded(c));
        QVERIFY(!c.telegramApis().isEmpty());
        // Awaiting initialize() does not cover push registration or the opening of the socket, so
        // both are polled. Comparing with a one-element list also rules out a double registration.
        QTRY_COMPARE(m_rig->push.registered, QStringList{token});
        QTRY_VERIFY(m_rig->realtime->openConnections() == 1);
    }

    // The realtime link starts within the session check, before the check
    // lowers its flag; the warm-up lists follow.
    void sessionServicesStartBeforeTheCheckEnds() {
        const QString token = m_rig->storeSampleSession();
        auto &c = *m_rig->controller;
        bool wasRefreshing = false;
        // Stays empty until the flag is first seen to fall, which keeps "the end was not seen"
        // apart from "the end came without a realtime client".
        std::optional<bool> realtimeAtEnd;
        const QMetaObject::Connection watch = QObject::connect(&c, &OstrelController::changed, [&] {
            // Looks for the step from refreshing to not refreshing between two signals. Once a
            // value is recorded, later checks can't overwrite it.
            if (wasRefreshing && !c.refreshingSession() && !realtimeAtEnd)
                realtimeAtEnd = OstrelControllerTestAccess::realtimeClient(c) != nullptr;
            // Must come after the comparison above, which needs the value of the previous signal.
            wasRefreshing = c.refreshingSession();
        });
        awaitSync(c.initialize());
        // The lambda refers to locals of this function, while the controller lives on until
        // cleanup(). Without the disconnect a later signal would touch dead variables.
        QObject::disconnect(watch);
        QVERIFY(c.isAuthenticated());
        // Fails for an empty optional as well as for false, so a check that never ended can't
        // pass.
        QCOMPARE(realtimeAtEnd, std::optional<bool>(true));
        QTRY_VERIFY(OstrelControllerTestAccess::toolkitLoaded(c));
        QTRY_COMPARE(m_rig->push.registered, QStringList{token});
        QTRY_COMPARE(m_rig->realtime->openConnections(), 1);
    }

    // What the other tests build on: once signIn() returns, the background
    // work of the session is over, however slowly its answers come.
    void signInWaitsForSlowBackgroundWork_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("Telegram lists") << QStringLiteral("/api/v1/ostrel/me/telegram-apis");
        QTest::newRow("system notifications") << QStringLiteral("/api/v1/ostrel/me/system-notifications");
    }
    void signInWaitsForSlowBackgroundWork() {
        QFETCH(QString, path);
        // Holds back one of the two warm-up answers by 600 ms, so a signIn() that returned early
        // would find the lists still missing.
        m_rig->service->queueHeadDelayFor("GET", path, std::chrono::milliseconds(600));
        m_rig->signIn();
        auto &c = *m_rig->controller;
        // These are plain checks without polling on purpose: waiting here would hide a signIn()
        // that returns before the work is done.
        QVERIFY(OstrelControllerTestAccess::toolkitLoaded(c));
        QVERIFY(!c.systemNotifications().isEmpty());
        QVERIFY(!OstrelControllerTestAccess::feedReloadRunning(c));
        QVERIFY(OstrelControllerTestAccess::realtimeClient(c)->isConnected());
        QCOMPARE(m_rig->service->unansweredRequests(), 0);
    }

    // Each row is an answer that did arrive. That separates them from
    // startWhileServiceDoesNotAnswer(), where silence keeps the session.
    void startWithFailingSessionCheck_data() {
        QTest::addColumn<DevReply>("fault");
        QTest::addColumn<QString>("notice");
        // A 401 gives the app's own expiry text, while the service error in the next row passes
        // the service's message through unchanged.
        QTest::newRow("401") << unauthorizedReply() << QStringLiteral("登录已过期，请重新登录。");
        QTest::newRow("service error")
            << serviceError(QStringLiteral("服务维护中")) << QStringLiteral("服务维护中");
        // The answer is valid JSON, but "user" is a number where a record is expected. It ends in
        // the general connection notice, not in a half-filled user.
        QTest::newRow("unreadable answer") << DevReply::json({{QStringLiteral("user"), 5}})
                                           << QStringLiteral("连接ostrel服务失败，请稍后重试。");
    }
    void startWithFailingSessionCheck() {
        QFETCH(DevReply, fault);
        QFETCH(QString, notice);
        m_rig->storeSampleSession();
        // Queued before initialize(), so its session check is the request that receives the fault.
        m_rig->service->queueFault(fault);
        auto &c = *m_rig->controller;
        awaitSync(c.initialize());
        QVERIFY(c.initialized());
        QVERIFY(!c.token());
        QCOMPARE(c.noticeMessage().value_or(QString()), notice);
        // The token, the user record and the address key have to go together. A leftover of any of
        // them would describe a session that no longer exists.
        QVERIFY(!m_rig->tokens->value());
        QVERIFY(!m_rig->tokens->user());
        QVERIFY(!c.user());
        QVERIFY(!m_rig->prefs->contains(OstrelController::kTokenBaseUrlKey));
        QVERIFY(!OstrelControllerTestAccess::realtimeClient(c));
    }

    // Starting without a network: nobody listens, no answer in time, or the
    // connection closes unanswered. The stored session stays signed in with
    // its last known user, with the notice, and the next session check
    // brings the rest of the session.
    void startWhileServiceDoesNotAnswer_data() {
        // The names select the set-up branch in the test; they are not passed to the service.
        QTest::addColumn<QString>("fault");
        QTest::newRow("nobody listens") << QStringLiteral("refused");
        QTest::newRow("no answer in time") << QStringLiteral("timeout");
        QTest::newRow("closed without an answer") << QStringLiteral("dropped");
    }
    void startWhileServiceDoesNotAnswer() {
        QFETCH(QString, fault);
        const QString token = m_rig->storeSampleSession();
        // Remembered because the "refused" row closes the listener and must reopen it on the same
        // port. On another port the client's address would no longer lead to the service.
        const quint16 port = m_rig->service->port();
        if (fault == u"refused") {
            m_rig->service->stopListening();
        } else if (fault == u"timeout") {
            // The client gives up after 400 ms, well before the service would answer at 3000 ms,
            // so the row ends in a timeout and not in a late success.
            m_rig->client->transport().setHeadTimeout(std::chrono::milliseconds(400));
            m_rig->service->queueHeadDelayFor("GET", QStringLiteral("/api/v1/ostrel/me"),
                                              std::chrono::milliseconds(3000));
        } else {
            m_rig->service->queueDroppedConnection();
        }
        auto &c = *m_rig->controller;
        awaitSync(c.initialize());
        QVERIFY(c.initialized());
        QCOMPARE(c.token(), std::optional<QString>(token));
        QCOMPARE(m_rig->tokens->value(), std::optional<QString>(token));
        // The address has to stay beside the token, since a start that finds a token without its
        // address discards it, as startWithTokenOfAnotherAddress() shows.
        QCOMPARE(m_rig->prefs->string(OstrelController::kTokenBaseUrlKey), m_rig->client->baseUrl());
        QCOMPARE(c.noticeMessage().value_or(QString()), QStringLiteral("连接ostrel服务失败，请稍后重试。"));
        QVERIFY(c.isAuthenticated());
        QCOMPARE(c.user()->email(), DevApi::kSampleEmail);
        // The id is compared with the service's sample record, which shows that the stored user
        // was restored and not replaced by an empty one.
        QCOMPARE(c.user()->id(), AppUser::fromJson(m_rig->api->sampleUserRecord()).id());
        QVERIFY(m_rig->tokens->user());
        QVERIFY(c.feedItems().isEmpty());
        QVERIFY(!c.refreshingSession());
        // An unanswered check leaves the session signed in but does not start its realtime link;
        // that waits for a check that succeeds.
        QVERIFY(!OstrelControllerTestAccess::realtimeClient(c));
        // Keeping the session also means the device is not taken off push, as a sign-out would do.
        QVERIFY(m_rig->push.unregistered.isEmpty());

        if (fault == u"refused")
            QVERIFY(m_rig->service->listen(port));
        // Undoes the 400 ms limit of the "timeout" row, so that the second check runs under normal
        // conditions.
        m_rig->client->transport().setHeadTimeout(HttpClient::kDefaultHeadTimeout);
        // Rows can start from different counts, since nothing reaches a closed listener. Counting
        // from here makes "one more request" hold for each of them.
        const int checks = m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me"));
        awaitSync(c.refreshSession());
        QCOMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me")), checks + 1);
        QVERIFY(c.isAuthenticated());
        QCOMPARE(c.user()->email(), DevApi::kSampleEmail);
        // The feed was empty after the failed start, so these 20 items come from the second check.
        QCOMPARE(c.feedItems().size(), 20);
        QVERIFY(!c.noticeMessage());
        QVERIFY(OstrelControllerTestAccess::realtimeClient(c));
    }

    // What a session keeps for a start without a network is the user record
    // its checks and changes last saw; the next run reads it back.
    void userRecordFollowsTheSession() {
        m_rig->signIn();
        auto &c = *m_rig->controller;
        // Reads the store anew at each call, so the same lambda shows the record before and after
        // a change. A missing record turns into an empty object, which then fails the comparisons.
        const auto kept = [this] {
            const QJsonDocument document =
                QJsonDocument::fromJson(m_rig->tokens->user().value_or(QString()).toUtf8());
            return AppUser::fromJson(document.object());
        };
        QCOMPARE(kept().email(), DevApi::kSampleEmail);
        // Comparing the whole JSON catches fields lost on the way into the store, which the email
        // alone would not.
        QCOMPARE(kept().toJson(), c.user()->toJson());

        ProfileUpdate update;
        update.displayName = QStringLiteral("离线的我");
        awaitSync(c.updateProfile(update));
        // Read right after updateProfile() returns: the kept record must follow a profile change,
        // not just a session check.
        QCOMPARE(kept().rawDisplayName(), QStringLiteral("离线的我"));
        // Lets the running requests finish before the controller they belong to is destroyed.
        QVERIFY(m_rig->waitForIdle());

        // Imitates a restart: the controller is new, while the token store and preferences of the
        // rig remain. The reference c is dangling from here on, so the code below goes through
        // m_rig->controller.
        m_rig->controller.reset();
        m_rig->makeController();
        // With the service gone, the user shown after the start can come from nowhere but the
        // stored record.
        m_rig->service->stopListening();
        awaitSync(m_rig->controller->initialize());
        QVERIFY(m_rig->controller->isAuthenticated());
        QCOMPARE(m_rig->controller->user()->toJson(), kept().toJson());

        // The service is still closed here, so the record must be removed even though the sign-out
        // can't reach it.
        awaitSync(m_rig->controller->signOut());
        QVERIFY(!m_rig->tokens->user());
    }

    void startWithTokenOfAnotherAddress_data() {
        QTest::addColumn<QString>("storedBaseUrl");
        QTest::newRow("other address") << QStringLiteral("https://old.example");
        QTest::newRow("no address") << QString();
    }
    void startWithTokenOfAnotherAddress() {
        QFETCH(QString, storedBaseUrl);
        m_rig->storeSampleSession();
        // The empty row means that the key is absent, not that an empty address is stored.
        if (storedBaseUrl.isEmpty())
            m_rig->prefs->remove(OstrelController::kTokenBaseUrlKey);
        else
            m_rig->prefs->setString(OstrelController::kTokenBaseUrlKey, storedBaseUrl);
        auto &c = *m_rig->controller;
        awaitSync(c.initialize());
        QVERIFY(!c.token());
        QCOMPARE(c.noticeMessage().value_or(QString()), QStringLiteral("服务地址已切换，请重新登录。"));
        QVERIFY(!m_rig->tokens->value());
        // The token has to be dropped before a request is made, otherwise it would be sent to an
        // address it wasn't issued for.
        QCOMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me")), 0);
    }

    // The token goes to the token store; the preferences file only learns
    // the address it belongs to.
    void tokenNeverWrittenToPreferencesFile() {
        m_rig->signIn();
        auto &c = *m_rig->controller;
        QVERIFY(c.isAuthenticated());
        // Copied out, because the controller is destroyed before the file is searched for it.
        const QString token = *c.token();
        QCOMPARE(m_rig->tokens->value().value_or(QString()), token);
        QVERIFY(m_rig->waitForIdle());
        // The controller is released before the client and the preferences it works with, and the
        // preferences go last so that the file holds their final state.
        m_rig->controller.reset();
        m_rig->client.reset();
        m_rig->prefs.reset(); // written out
        QFile file(m_rig->prefsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(!text.contains(token.toUtf8()));
        QVERIFY(!text.contains(DevApi::kSampleEmail.toUtf8()));
        // The equals sign matters. The address key starts with the same text, so a search for the
        // bare name would find "quenda_ostrel_token_api_base_url" and fail.
        QVERIFY(!text.contains("quenda_ostrel_token="));
        // Shows that the file was really written; the checks for absence above would also pass on
        // an empty file.
        QVERIFY(text.contains("quenda_ostrel_token_api_base_url"));
    }

    // An older build's token in the clear moves into the token store.
    void legacyTokenLeavesPreferences() {
        // Issues a token the service accepts without putting it into the token store, so the
        // preferences are the one place the start can find it.
        const QString token = m_rig->api->issueSampleToken();
        m_rig->prefs->setString(OstrelController::kTokenKey, token);
        // Without a matching address the start would reject the token as belonging to another
        // service before moving it.
        m_rig->prefs->setString(OstrelController::kTokenBaseUrlKey, m_rig->client->baseUrl());
        awaitSync(m_rig->controller->initialize());
        QVERIFY(m_rig->controller->isAuthenticated());
        QVERIFY(!m_rig->prefs->contains(OstrelController::kTokenKey));
        QCOMPARE(m_rig->tokens->value().value_or(QString()), token);
    }

    // Reading the token leaves it stored.
    void memoryTokenStoreKeepsTokenAfterRead() {
        // Two reads in a row tell a plain read from one that takes the token out. The value()
        // accessor must agree with them, since other tests inspect the store through it.
        MemorySessionTokenStore store;
        awaitSync(store.write(QStringLiteral("t")));
        QCOMPARE(awaitSync(store.read()).value_or(QString()), QStringLiteral("t"));
        QCOMPARE(awaitSync(store.read()).value_or(QString()), QStringLiteral("t"));
        QCOMPARE(store.value().value_or(QString()), QStringLiteral("t"));
    }

    void fileTokenStoreIsUserOnly_data() {
        QTest::addColumn<SessionTokenStore::Entry>("entry");
        QTest::addColumn<QString>("file");
        // The user record lies beside the token in a file of its own, named after the token's file
        // with ".user" added.
        QTest::newRow("token") << SessionTokenStore::Entry::token << QStringLiteral("session_token");
        QTest::newRow("user record") << SessionTokenStore::Entry::user
                                     << QStringLiteral("session_token.user");
    }
    void fileTokenStoreIsUserOnly() {
        QFETCH(SessionTokenStore::Entry, entry);
        QFETCH(QString, file);
        const QString path = m_rig->dir->filePath(QStringLiteral("sub/") + file);
        // Both rows pass the token's path; for the user record the store has to derive the second
        // name. The "sub" directory does not exist yet, so the write has to create it.
        FileSessionTokenStore store(m_rig->dir->filePath(QStringLiteral("sub/session_token")));
        // Reading before the first write yields an empty optional and no exception.
        QVERIFY(!awaitSync(store.read(entry)));
        awaitSync(store.write(entry, QStringLiteral("secret-token")));
        const auto permissions = QFileInfo(path).permissions();
        QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Together with the check above this amounts to mode 0600: the owner reads and writes, and
        // group, others and the execute bits get nothing.
        QCOMPARE(int(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther |
                                    QFileDevice::ExeOwner)),
                 0);
        QCOMPARE(awaitSync(store.read(entry)).value_or(QString()), QStringLiteral("secret-token"));
        awaitSync(store.remove(entry));
        QVERIFY(!QFile::exists(path));
    }

    // Without a credential store (this machine, CI) the keychain store
    // falls back to the file and still round-trips.
    void keychainStoreFallsBackToFile() {
        const QString path = m_rig->dir->filePath(QStringLiteral("kc_token"));
        // The process id in the service name keeps the entries of test runs on the same machine
        // apart in a shared credential store.
        KeychainSessionTokenStore store(
            QStringLiteral("ostrel-test-%1").arg(QCoreApplication::applicationPid()),
            QStringLiteral("quenda_ostrel_token"), path);
        awaitSync(store.write(QStringLiteral("kc-secret")));
        awaitSync(store.write(SessionTokenStore::Entry::user, QStringLiteral("{\"id\":7}")));
        QCOMPARE(awaitSync(store.read()).value_or(QString()), QStringLiteral("kc-secret"));
        QCOMPARE(awaitSync(store.read(SessionTokenStore::Entry::user)).value_or(QString()),
                 QStringLiteral("{\"id\":7}"));
        // Whether a credential store exists depends on the machine, so the file is required just
        // when the fallback is in use. The round trips around it must hold in both cases.
        if (store.usesFallback())
            QVERIFY(QFile::exists(path));
        awaitSync(store.remove());
        QVERIFY(!awaitSync(store.read()));
        // remove() without an argument concerns the token alone, so the user record must survive
        // until it is removed by name.
        QVERIFY(awaitSync(store.read(SessionTokenStore::Entry::user)));
        awaitSync(store.remove(SessionTokenStore::Entry::user));
        QVERIFY(!awaitSync(store.read(SessionTokenStore::Entry::user)));
    }

    void sessionBusReachableFromEnvironment_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("runtimeDir");
        QTest::addColumn<bool>("busSocket");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("nothing") << QString() << QString() << false << false << false;
        // The directory by itself is not enough. The last row adds a "bus" entry to it and expects
        // the opposite result.
        QTest::newRow("runtime dir without a bus") << QString() << QString() << true << false << false;
        QTest::newRow("bus address") << QStringLiteral("unix:path=/run/user/1000/bus") << QString() << false
                                     << false << true;
        // A display is enough without an address, because D-Bus can start a session bus through
        // X11.
        QTest::newRow("x11 display to autolaunch on")
            << QString() << QStringLiteral(":0") << false << false << true;
        QTest::newRow("per-user bus socket") << QString() << QString() << true << true << true;
    }

    void sessionBusReachableFromEnvironment() {
        QFETCH(QString, address);
        QFETCH(QString, display);
        QFETCH(bool, runtimeDir);
        QFETCH(bool, busSocket);
        QFETCH(bool, reachable);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        if (busSocket) {
            // An ordinary empty file stands in for the socket. It remains after the block closes
            // it and goes away with the temporary directory.
            QFile bus(runtime.filePath(QStringLiteral("bus")));
            QVERIFY(bus.open(QIODevice::WriteOnly));
        }
        // A default-constructed environment holds no variables, so the bus of the machine running
        // the test can't influence the result.
        QProcessEnvironment environment;
        // An empty column leaves the variable unset instead of setting it to an empty value.
        if (!address.isEmpty())
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        if (runtimeDir)
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QCOMPARE(sessionBusReachable(environment), reachable);
    }

    // A session check of the old session that answers after a sign-in must
    // not replace the new session's user and subscriptions.
    void lateSessionCheckOfOlderSessionIsDropped() {
        m_rig->storeSampleSession();
        auto &c = *m_rig->controller;
        // Register a second account first (codes are public calls).
        const QString email = QStringLiteral("second@ostrel.dev");
        // The code is requested before the delay is queued, otherwise this request would use up
        // the delay meant for the session check.
        awaitSync(m_rig->client->sendEmailCode(email, QStringLiteral("register")));
        const QString code = m_rig->api->lastEmailCode(email);
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(600)); // the old session's getMe
        auto init = c.initialize();
        // Waits until the old check is under way, so that the registration below really overtakes
        // it.
        QTRY_VERIFY(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me")) == 1 || c.refreshingSession());
        awaitSync(c.registerWithEmail(email, code, QStringLiteral("pass-1234")));
        // Waiting for the old check to end ensures that its late answer has been handled before
        // the comparisons. The task is moved because it can't be copied.
        awaitSync(std::move(init));
        QVERIFY(m_rig->waitForIdle());
        QVERIFY(c.isAuthenticated());
        QCOMPARE(c.user()->email(), email);
        // The sample account has two subscriptions and a new one has none, so data leaking from
        // the old check would show here.
        QVERIFY(c.subscriptions().isEmpty());
        QVERIFY(!c.refreshingSession());
        QCOMPARE(m_rig->tokens->value().value_or(QString()), *c.token());
    }

    // The dev service's realtime half takes the tokens its API half issues:
    // a freshly registered account gets its socket without any set-up.
    void newAccountOpensRealtimeSocket() {
        auto &c = *m_rig->controller;
        // Starts signed out, so the socket awaited below can belong to no session but the new
        // account's.
        awaitSync(c.initialize());
        const QString email = QStringLiteral("fresh@ostrel.dev");
        awaitSync(m_rig->client->sendEmailCode(email, QStringLiteral("register")));
        awaitSync(c.registerWithEmail(email, m_rig->api->lastEmailCode(email), QStringLiteral("pass-1234")));
        QTRY_COMPARE(m_rig->realtime->openConnections(), 1);
    }

    // A 401 that answers an old session's subscription call after another
    // sign-in must not end the new session.
    void lateUnauthorizedOfOlderSessionKeepsNewSession_data() {
        // The numbers select the call made in the test: 0 creates, 1 toggles and any other value
        // deletes.
        QTest::addColumn<int>("operation");
        QTest::newRow("create") << 0;
        QTest::newRow("toggle") << 1;
        QTest::newRow("delete") << 2;
    }
    void lateUnauthorizedOfOlderSessionKeepsNewSession() {
        QFETCH(int, operation);
        m_rig->signIn();
        auto &c = *m_rig->controller;
        // A copy, taken while the old session is still signed in; registering the second account
        // replaces the list it comes from.
        const SubscriptionRecord first = c.subscriptions().first();
        const QString email = QStringLiteral("second@ostrel.dev");
        awaitSync(m_rig->client->sendEmailCode(email, QStringLiteral("register")));
        const QString code = m_rig->api->lastEmailCode(email);
        // Empties the log so that the wait below reacts to the subscription call and not to an
        // earlier request.
        m_rig->service->clearRequests();
        // The delay and the fault both fall on the next request, so the 401 arrives about 600 ms
        // after the call was made.
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(600));
        m_rig->service->queueFault(unauthorizedReply());
        // The coroutine starts running when it is called, so the request goes out now and is
        // awaited later. It carries the token of the first session.
        QCoro::Task<> call = operation == 0 ? c.createSubscription({true, QStringLiteral("late"), {}, {}, {}})
                             : operation == 1 ? c.toggleSubscription(first, !first.isEnabled())
                                              : c.deleteSubscription(first.id());
        // The call must have reached the service before the registration starts, or the
        // registration would receive the 401 instead.
        QTRY_VERIFY(!m_rig->service->envelopedRequests().isEmpty());
        awaitSync(c.registerWithEmail(email, code, QStringLiteral("pass-1234")));
        QVERIFY(c.isAuthenticated());
        const QString newToken = c.token().value_or(QString());
        // The caller of the old operation must still learn that it was refused; what must not
        // happen is that the refusal signs out the new account.
        bool unauthorized = false;
        try {
            awaitSync(std::move(call));
        } catch (const OstrelApiException &e) {
            unauthorized = e.isUnauthorized();
        }
        QVERIFY(unauthorized);
        QVERIFY(m_rig->waitForIdle());
        QVERIFY(c.isAuthenticated());
        QCOMPARE(c.user()->email(), email);
        // Memory and store are both compared with the token noted before the 401 came in, so
        // neither may have been cleared or replaced.
        QCOMPARE(c.token().value_or(QString()), newToken);
        QCOMPARE(m_rig->tokens->value().value_or(QString()), newToken);
        QVERIFY(!c.noticeMessage());
    }

    void signInVariants_data() {
        QTest::addColumn<int>("kind");
        // The numbers match the cases of the switch in the test.
        QTest::newRow("email password") << 0;
        QTest::newRow("email code") << 1;
        QTest::newRow("google") << 2;
        QTest::newRow("telegram") << 3;
    }
    void signInVariants() {
        QFETCH(int, kind);
        auto &c = *m_rig->controller;
        awaitSync(c.initialize());
        QList<bool> busy;
        QObject scope; // the connection ends with this test
        // Records the busy flag at each change signal, because the flag is down again by the time
        // a sign-in returns.
        connect(&c, &OstrelController::changed, &scope, [&] { busy.append(c.authBusy()); });
        switch (kind) {
        case 0:
            awaitSync(c.signInWithEmail(DevApi::kSampleEmail, QStringLiteral("ostrel-demo")));
            break;
        case 1:
            awaitSync(c.sendEmailLoginCode(DevApi::kSampleEmail));
            awaitSync(
                c.signInWithEmailCode(DevApi::kSampleEmail, m_rig->api->lastEmailCode(DevApi::kSampleEmail)));
            break;
        case 2:
            awaitSync(c.signInWithGoogle(QStringLiteral("google-id-token")));
            break;
        case 3:
            awaitSync(c.signInWithTelegram(QStringLiteral("code"), QStringLiteral("verifier"),
                                           QStringLiteral("https://example/cb")));
            break;
        }
        QVERIFY(c.isAuthenticated());
        QVERIFY(!c.authBusy());
        // Together with the check above this shows that the flag went up during the sign-in and
        // came down at its end.
        QVERIFY(busy.contains(true));
        QVERIFY(m_rig->tokens->value());
        QCOMPARE(m_rig->prefs->string(OstrelController::kTokenBaseUrlKey), m_rig->client->baseUrl());
        // Both sides are booleans: for kind 2 the feed must be empty, for the other three it must
        // not be.
        QCOMPARE(c.feedItems().isEmpty(), kind == 2); // the Google user is new
    }

    void failedSignInLeavesStateAlone() {
        auto &c = *m_rig->controller;
        awaitSync(c.initialize());
        // The error goes to the caller. The checks below show that the busy flag is lowered on
        // this path as well and that no token is kept.
        QVERIFY_THROWS_EXCEPTION(OstrelApiException,
                                 awaitSync(c.signInWithEmail(DevApi::kSampleEmail, QStringLiteral("wrong"))));
        QVERIFY(!c.token());
        QVERIFY(!c.authBusy());
        QVERIFY(!m_rig->tokens->value());
    }

    void resetPasswordSetsNotice() {
        auto &c = *m_rig->controller;
        awaitSync(c.initialize());
        awaitSync(c.sendEmailResetCode(DevApi::kSampleEmail));
        awaitSync(c.resetEmailPassword(DevApi::kSampleEmail, m_rig->api->lastEmailCode(DevApi::kSampleEmail),
                                       QStringLiteral("new-pass-1")));
        QCOMPARE(c.noticeMessage().value_or(QString()), QStringLiteral("密码已重置，请使用新密码登录。"));
        // A reset does not sign in by itself; the sign-in below shows that the service took the
        // new password.
        QVERIFY(!c.token());
        awaitSync(c.signInWithEmail(DevApi::kSampleEmail, QStringLiteral("new-pass-1")));
        QVERIFY(c.isAuthenticated());
    }

    void signOutClearsEverything() {
        m_rig->signIn();
        auto &c = *m_rig->controller;
        // Copied before signing out, since the controller has no token afterwards to compare with
        // the unregistered one.
        const QString token = *c.token();
        // Without waiting for the open socket, the later count of 0 could mean that it had not
        // been opened yet.
        QTRY_VERIFY(m_rig->realtime->openConnections() == 1);
        awaitSync(c.signOut());
        QVERIFY(!c.token());
        QVERIFY(!c.user());
        QVERIFY(c.feedItems().isEmpty());
        QVERIFY(!c.noticeMessage());
        QVERIFY(!OstrelControllerTestAccess::realtimeClient(c));
        QVERIFY(!m_rig->tokens->value());
        QCOMPARE(m_rig->push.unregistered, QStringList{token});
        // Either logout path is accepted, but the sum allows just one call in total.
        QCOMPARE(m_rig->count("POST", QStringLiteral("/api/v1/ostrel/auth/logout")) +
                     m_rig->count("POST", QStringLiteral("/api/v1/ostrel/me/logout")),
                 1);
        // Polled because the service notices the closed connection some time after signOut() has
        // returned.
        QTRY_COMPARE(m_rig->realtime->openConnections(), 0);
        // Signing out without a session still clears the notice.
        awaitSync(c.signOut());
        QVERIFY(!c.token());
    }

    void deleteAccount() {
        m_rig->signIn();
        auto &c = *m_rig->controller;
        // Covers the three outcomes in turn: the service refuses and the session stays, the
        // service agrees and the session ends, and without a session the call throws.
        m_rig->service->queueFault(serviceError(QStringLiteral("不能注销")));
        QVERIFY_THROWS_EXCEPTION(OstrelApiException, awaitSync(c.deleteAccount()));
        QVERIFY(c.isAuthenticated());
        awaitSync(c.deleteAccount());
        QVERIFY(!c.token());
        QCOMPARE(c.noticeMessage().value_or(QString()), QStringLiteral("账号已注销。"));
        QVERIFY_THROWS_EXCEPTION(OstrelApiException, awaitSync(c.deleteAccount()));
    }

    void refreshSessionWithoutTokenDoesNothing() {
        auto &c = *m_rig->controller;
        awaitSync(c.initialize());
        // Counting starts after initialize(), whose own signals would otherwise be included.
        int notified = 0;
        QObject scope; // the connection ends with this test
        connect(&c, &OstrelController::changed, &scope, [&] { ++notified; });
        awaitSync(c.refreshSession());
        // Not even the refreshing flag may flicker, as that would make views redraw for nothing.
        QCOMPARE(notified, 0);
    }

    // A later check that fails keeps the session and restarts nothing.
    void laterSessionCheckFailureKeepsSession() {
        m_rig->signIn();
        auto &c = *m_rig->controller;
        // The same 401 ends the session at start-up in startWithFailingSessionCheck(). Here it
        // goes to the caller of refreshSession() instead.
        m_rig->service->queueFault(unauthorizedReply());
        QVERIFY_THROWS_EXCEPTION(OstrelApiException, awaitSync(c.refreshSession()));
        QVERIFY(c.isAuthenticated());
        QVERIFY(!c.refreshingSession());
    }

    void onboardingAndLanguage() {
        auto &c = *m_rig->controller;
        awaitSync(c.initialize());
        QVERIFY(!c.onboardingCompleted());
        awaitSync(c.completeOnboarding());
        QVERIFY(m_rig->prefs->boolean(OstrelController::kOnboardingKey));
        // Signed out: only the local choice changes.
        m_rig->service->clearRequests();
        awaitSync(c.setPreferredLanguage(QStringLiteral("pt_BR")));
        // The code is stored in lower case with a hyphen, so "pt_BR" becomes "pt-br", while the
        // locale built from it has the region "BR".
        QCOMPARE(c.preferredLanguage(), QStringLiteral("pt-br"));
        QCOMPARE(m_rig->prefs->string(OstrelController::kPreferredLanguageKey), QStringLiteral("pt-br"));
        QCOMPARE(c.locale()->region, QStringLiteral("BR"));
        QCOMPARE(m_rig->client->languageCode(), QStringLiteral("pt-br"));
        awaitSync(c.setPreferredLanguage(QStringLiteral("system")));
        // Following the system is expressed by the missing key; the word "system" is not stored.
        QVERIFY(!m_rig->prefs->contains(OstrelController::kPreferredLanguageKey));
        QVERIFY(!c.locale());
        // The log was cleared before the two language changes, so a count of 0 means that neither
        // was sent to the service.
        QCOMPARE(m_rig->service->envelopedRequests().size(), 0);
    }

    void resolveLocale_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("tag");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("system") << "System"
                                << "";
        QTest::newRow("zh") << "zh"
                            << "zh-CN";
        // The script is mapped to a region: "zh_Hant" gives "zh-TW", and a bare "zh" gives
        // "zh-CN".
        QTest::newRow("zh-hant") << "zh_Hant"
                                 << "zh-TW";
        QTest::newRow("pt-br") << "pt-br"
                               << "pt-BR";
        // The second part is taken as the region in upper case and the third is dropped, so
        // "sr-latn-rs" becomes "sr-LATN".
        QTest::newRow("extra parts") << "sr-latn-rs"
                                     << "sr-LATN";
        QTest::newRow("plain") << "de"
                               << "de";
    }
    void resolveLocale() {
        QFETCH(QString, code);
        QFETCH(QString, tag);
        const auto locale = OstrelControllerTestAccess::resolveLocale(code);
        // Rebuilds a tag from the locale's parts. No locale gives an empty string, which is what
        // the "empty" and "system" rows expect.
        QCOMPARE(locale ? locale->language +
                              (locale->region.isEmpty() ? QString() : QLatin1Char('-') + locale->region)
                        : QString(),
                 tag);
    }

    // No language chosen: a device locale whose region is none of the zh
    // and pt special cases gives English to the service, to the notices and
    // to the account (the interface is the root view's, and German stays
    // German there); a bare language or a special case gives its own.
    void deviceLocaleWithARegion_data() {
        // The first column is the tag the device reports, the second the language code expected at
        // the service, in the account and for notices.
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("language");
        QTest::newRow("German for Germany") << "de-DE"
                                            << "en";
        QTest::newRow("Portuguese for Portugal") << "pt-PT"
                                                 << "en";
        QTest::newRow("Chinese for Hong Kong") << "zh-HK"
                                               << "en";
        QTest::newRow("a Windows locale") << "fr-FR"
                                          << "en";
        QTest::newRow("German without a region") << "de"
                                                 << "de";
        QTest::newRow("Portuguese for Brazil") << "pt-BR"
                                               << "pt-br";
        QTest::newRow("Chinese for Taiwan") << "zh-TW"
                                            << "zh-tw";
    }
    void deviceLocaleWithARegion() {
        QFETCH(QString, device);
        QFETCH(QString, language);
        // A failed comparison returns from the test early. Restoring in a destructor puts the
        // Chinese locale back on that path too, so the notices of later tests remain the source
        // texts.
        struct RestoreDevice {
            ~RestoreDevice() {
                setDevicePreferredLocalesForTesting(
                    QList<AppLocale>{AppLocale(QStringLiteral("zh"), QStringLiteral("CN"))});
            }
        } restore;
        // Set before signing in, because the sign-in is where the language reaches the client and
        // the account.
        setDevicePreferredLocalesForTesting(QList<AppLocale>{AppLocale::fromTag(device)});
        m_rig->signIn();
        auto &c = *m_rig->controller;
        QVERIFY(c.isAuthenticated());
        QCOMPARE(m_rig->client->languageCode(), language);
        // The account learns the same language; the installation keeps following the device.
        QCOMPARE(awaitSync(m_rig->client->getMe(*c.token())).user().preferredLanguage(), language);
        // The controller's own user keeps an empty language, although the account at the service
        // now has one. Empty is how the app records that nothing was chosen.
        QCOMPARE(c.user()->preferredLanguage(), QString());
        const QString notice = QStringLiteral("登录已失效，请重新登录。");
        // Ends the session with a source text, which must come out in the language of the row. The
        // expected text is looked up in the message table instead of being repeated here.
        awaitSync(OstrelControllerTestAccess::clearSession(c, notice));
        QCOMPARE(c.noticeMessage().value_or(QString()), lookupUiMessage(language, notice).value());
    }

    // With a stored choice and an account language that differs, the
    // account wins; without one, the system language goes to the account.
    void languageSyncWithAccount() {
        // Stored before signing in, so the sign-in finds a choice made on this installation and
        // the user ends up with it.
        m_rig->prefs->setString(OstrelController::kPreferredLanguageKey, QStringLiteral("de"));
        m_rig->signIn();
        auto &c = *m_rig->controller;
        QCOMPARE(c.user()->preferredLanguage(), QStringLiteral("de"));
        // Now the account says "fr": a new check adopts it.
        awaitSync(m_rig->client->updateProfile(*c.token(), QStringLiteral("fr"), {}, {}, {}));
        // The change above went through the client directly, past the controller, so this check is
        // its first chance to see "fr".
        awaitSync(c.refreshSession());
        QCOMPARE(c.preferredLanguage(), QStringLiteral("fr"));
        QCOMPARE(m_rig->prefs->string(OstrelController::kPreferredLanguageKey), QStringLiteral("fr"));
    }

    void profileAndBindings() {
        m_rig->signIn();
        auto &c = *m_rig->controller;
        ProfileUpdate update;
        update.displayName = QStringLiteral("Neo");
        awaitSync(c.updateProfile(update));
        QCOMPARE(c.noticeMessage().value_or(QString()), QStringLiteral("资料已更新。"));
        QCOMPARE(c.user()->rawDisplayName(), QStringLiteral("Neo"));

        awaitSync(c.setPreferredLanguage(QStringLiteral("ja")));
        // The notice is expected in Japanese already, so the new language has to be in force
        // before the notice is set.
        QCOMPARE(
            c.noticeMessage().value_or(QString()),
            localizeAppMessageForLocale(AppLocale(QStringLiteral("ja")), QStringLiteral("语言已更新。")));
        QCOMPARE(c.user()->preferredLanguage(), QStringLiteral("ja"));

        // A failed language update restores the previous language.
        m_rig->service->queueFault(serviceError(QStringLiteral("失败")));
        ProfileUpdate language;
        language.preferredLanguage = QStringLiteral("ko");
        QVERIFY_THROWS_EXCEPTION(OstrelApiException, awaitSync(c.updateProfile(language)));
        // Both places have to roll back to "ja". If one kept "ko", the interface and the account
        // would disagree after a refused change.
        QCOMPARE(c.preferredLanguage(), QStringLiteral("ja"));
        QCOMPARE(c.user()->preferredLanguage(), QStringLiteral("ja"));
        // Back to Chinese, so that the notices below can be compared with the source texts again.
        awaitSync(c.setPreferredLanguage(QStringLiteral("zh-cn")));

        awaitSync(c.bindGoogle(QStringLiteral("gid")));
        QCOMPARE(c.noticeMessage().value_or(QString()), QStringLiteral("Google 登录已绑定。"));
        QVERIFY(c.user()->hasGoogleLogin());

        // The old password is the sample account's, the same one that signInVariants() signs in
        // with.
        awaitSync(c.changeEmailPassword(true, QStringLiteral("ostrel-demo"), QStringLiteral("next-pass-1")));
        QCOMPARE(c.noticeMessage().value_or(QString()), QStringLiteral("密码已修改。"));

        const QString email = QStringLiteral("bind@ostrel.dev");
        awaitSync(c.sendEmailBindCode(email));
        // The code is read from the service's records, which takes the place of opening the mail.
        awaitSync(c.bindEmail(email, m_rig->api->lastEmailCode(email), QStringLiteral("bind-pass-1")));
        QCOMPARE(c.noticeMessage().value_or(QString()), QStringLiteral("邮箱登录已绑定。"));

        // Apple: the optional values go out only when not empty; a refused
        // binding leaves the user and the notice as they were.
        QVERIFY_THROWS_EXCEPTION(OstrelApiException, awaitSync(c.bindApple(QStringLiteral(" "))));
        QVERIFY(!c.user()->hasAppleLogin());
        QCOMPARE(c.noticeMessage().value_or(QString()), QStringLiteral("邮箱登录已绑定。"));
        // The last argument is empty on purpose: the request compared below must have no field for
        // it.
        awaitSync(c.bindApple(QStringLiteral("apple-id-token"), QStringLiteral("a@privaterelay.example"),
                              QStringLiteral("Ann"), QString()));
        // Comparing the exact bytes fixes the order of the fields and shows that the empty value
        // was left out, not sent as an empty string. It also requires the binding to be the last
        // request made.
        QCOMPARE(m_rig->service->envelopedRequests().last().plainBody,
                 QByteArray(
                     R"({"id_token":"apple-id-token","email":"a@privaterelay.example","first_name":"Ann"})"));
        QCOMPARE(c.noticeMessage().value_or(QString()), QStringLiteral("Apple 登录已绑定。"));
        QVERIFY(c.user()->hasAppleLogin());
        QVERIFY(c.isAuthenticated());
    }
};

// Creates the application object whose event loop the timers, sockets and coroutines need. The
// .moc include has to follow because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(StateSessionTest)
#include "tst_state_session.moc"
