// The state areas behind the controller: each operation announces its own
// area, a session change resets every area, and an area drops the late
// answers of a session that has ended.
#include "state_fixture.h"

#include "state/state_notifier.h"

using Op = std::function<QCoro::Task<>(OstrelController &)>;
Q_DECLARE_METATYPE(Op)

namespace {

template <typename T> QCoro::Task<> drop(QCoro::Task<T> task) {
    co_await std::move(task);
}

QList<QPair<QString, StateArea *>> areasOf(OstrelController &c) {
    return {{QStringLiteral("session"), &c.sessionState()},
            {QStringLiteral("feed"), &c.feedState()},
            {QStringLiteral("subscriptions"), &c.subscriptionsState()},
            {QStringLiteral("telegram"), &c.telegramState()},
            {QStringLiteral("bots"), &c.botsState()},
            {QStringLiteral("support"), &c.supportState()},
            {QStringLiteral("notifications"), &c.notificationsState()}};
}

// Every emission of the areas and of the controller, in order.
struct SignalLog {
    QStringList entries;
    QObject scope; // the connections end with the log

    explicit SignalLog(OstrelController &c) {
        for (const auto &[name, area] : areasOf(c))
            QObject::connect(area, &StateArea::changed, &scope, [this, name = name] { entries << name; });
        QObject::connect(&c, &OstrelController::changed, &scope,
                         [this] { entries << QStringLiteral("controller"); });
    }

    QStringList areas() const {
        QStringList names;
        for (const QString &e : entries)
            if (e != QLatin1String("controller") && !names.contains(e))
                names << e;
        names.sort();
        return names;
    }
    int controllerCount() const { return int(entries.count(QStringLiteral("controller"))); }
    // Every controller emission follows at least one area emission, and
    // every area emission is followed by a controller emission: a view that
    // listens to its area misses nothing the controller announces.
    bool paired() const {
        bool areaSince = false;
        for (const QString &e : entries) {
            if (e == QLatin1String("controller")) {
                if (!areaSince)
                    return false;
                areaSince = false;
            } else {
                areaSince = true;
            }
        }
        return !areaSince;
    }
};

OstrelRealtimeEvent realtimeEvent(const QString &type) {
    OstrelRealtimeEvent e;
    e.type = type;
    return e;
}

} // namespace

class StateAreasTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;
    std::unique_ptr<StateRig> m_rig;

    OstrelController &c() { return *m_rig->controller; }

    // Signs a second, empty account in; its code is asked before any delay
    // is queued.
    QString prepareSecondAccount() {
        const QString email = QStringLiteral("second@ostrel.dev");
        awaitSync(m_rig->client->sendEmailCode(email, QStringLiteral("register")));
        return m_rig->api->lastEmailCode(email);
    }
    // Waits until the background work of a sign-in or an operation (warm-up,
    // the socket's first feed refresh, quiet reloads) is over.
    void settleQuietly() { QVERIFY(m_rig->waitForIdle()); }
    void signIn() {
        m_rig->signIn();
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->realtime->openConnections(), 1, 10000);
        settleQuietly();
    }
    void signInSecondAccount(const QString &code) {
        awaitSync(
            c().registerWithEmail(QStringLiteral("second@ostrel.dev"), code, QStringLiteral("pass-1234")));
    }

private Q_SLOTS:
    void initTestCase() {
        m_certificates = DevCertificates::generate();
        setDevicePreferredLocalesForTesting(
            QList<AppLocale>{AppLocale(QStringLiteral("zh"), QStringLiteral("CN"))});
    }
    void init() {
        m_rig = std::make_unique<StateRig>();
        QVERIFY(m_rig->setUp(m_certificates));
    }
    void cleanup() { m_rig.reset(); }

    // The notifier alone: marks go out with the next notification, once
    // each, and the controller's signal once per notification.
    void notifierSendsMarkedAreasOnce() {
        StateNotifier notifier;
        StateArea a(notifier);
        StateArea b(notifier);
        QStringList log;
        QObject::connect(&a, &StateArea::changed, [&] { log << QStringLiteral("a"); });
        QObject::connect(&b, &StateArea::changed, [&] { log << QStringLiteral("b"); });
        QObject::connect(&notifier, &StateNotifier::changed, [&] { log << QStringLiteral("all"); });
        notifier.markChanged(&a);
        notifier.markChanged(&a);
        notifier.notify(&b);
        notifier.notify(&b);
        QCOMPARE(log, (QStringList{"a", "b", "all", "b", "all"}));
        // A listener that changes state again gets a round of its own.
        log.clear();
        bool again = true;
        QObject::connect(&a, &StateArea::changed, [&] {
            if (std::exchange(again, false))
                notifier.notify(&b);
        });
        a.notifyChanged();
        QCOMPARE(log, (QStringList{"a", "b", "all", "all"}));
        log.clear();
        notifier.mute();
        notifier.markChanged(&a);
        b.notifyChanged();
        QVERIFY(log.isEmpty());
    }

    // A view over several areas redraws once per notification in which one
    // of them changed, never for the others, and not after it is gone.
    void followerRedrawsOncePerStep_data() {
        QTest::addColumn<QString>("steps"); // per notification, the areas it changed
        QTest::addColumn<int>("redraws");
        QTest::newRow("both in one step") << "ab" << 1;
        QTest::newRow("one each, two steps") << "a b" << 2;
        QTest::newRow("only an area not shown") << "c c" << 0;
        QTest::newRow("shown and not shown") << "ac c bc" << 2;
    }
    void followerRedrawsOncePerStep() {
        QFETCH(QString, steps);
        QFETCH(int, redraws);
        StateNotifier notifier;
        StateArea a(notifier);
        StateArea b(notifier);
        StateArea c(notifier);
        auto view = std::make_unique<QObject>();
        int count = 0;
        notifier.follow(view.get(), {&a, &b}, [&] { ++count; });
        const auto area = [&](QChar name) { return name == u'a' ? &a : name == u'b' ? &b : &c; };
        for (const QString &step : steps.split(u' ')) {
            for (qsizetype i = 0; i + 1 < step.size(); ++i)
                notifier.markChanged(area(step.at(i)));
            area(step.back())->notifyChanged();
        }
        QCOMPARE(count, redraws);
        view.reset();
        a.notifyChanged();
        QCOMPARE(count, redraws);
    }

    // Each operation announces the areas whose state it changed, and the
    // controller's changed() follows each announcement.
    void operationAnnouncesItsArea_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QStringList>("areas");
        auto row = [](const char *name, Op op, QStringList areas) {
            areas.sort();
            QTest::newRow(name) << op << areas;
        };
        row("next feed page", [](auto &c) { return c.loadFeed(false); }, {"feed"});
        row("search", [](auto &c) { return c.applySearch(QStringLiteral("Release")); }, {"feed"});
        row("delete feed item", [](auto &c) { return c.deleteFeedItems({c.feedItems().first().id()}); },
            {"feed"});
        row("clear feed", [](auto &c) { return c.clearFeed(); }, {"feed"});
        // The list, the feed reloaded after it, the quiet notification reload.
        row("create subscription",
            [](auto &c) {
                return c.createSubscription({true, QStringLiteral("kw"), {}, {}, {}});
            },
            {"subscriptions", "feed", "notifications"});
        row("Telegram lists", [](auto &c) { return c.refreshTelegramToolkit(true); }, {"telegram"});
        row("Telegram account",
            [](auto &c) { return drop(c.updateTelegramAccount(c.telegramAccounts().first().id(), {7})); },
            {"telegram"});
        row("notify bots", [](auto &c) { return drop(c.loadNotifyBots()); }, {"bots"});
        row("push settings", [](auto &c) { return drop(c.saveAppPushSettings({})); }, {"notifications"});
        row("mark notifications seen", [](auto &c) { return c.markSystemNotificationsAsSeen(); },
            {"notifications"});
        row("profile",
            [](auto &c) {
                ProfileUpdate update;
                update.displayName = QStringLiteral("Neo");
                return c.updateProfile(update);
            },
            {"session"});
        row("onboarding", [](auto &c) { return c.completeOnboarding(); }, {"session"});
        row("support message",
            [](auto &c) -> QCoro::Task<> {
                OstrelControllerTestAccess::handleRealtimeEvent(
                    c, realtimeEvent(OstrelRealtimeEvent::kSupportMessage));
                co_return;
            },
            {"support"});
        // A check brings the user, subscriptions, bot and push settings, then
        // the feed, the notifications and the Telegram lists.
        row("session check", [](auto &c) { return c.refreshSession(); },
            {"session", "subscriptions", "bots", "notifications", "feed", "telegram"});
    }
    void operationAnnouncesItsArea() {
        QFETCH(Op, op);
        QFETCH(QStringList, areas);
        signIn();
        SignalLog log(c());
        awaitSync(op(c()));
        settleQuietly();
        QCOMPARE(log.areas(), areas);
        QVERIFY(log.controllerCount() > 0);
        QVERIFY2(log.paired(), qPrintable(log.entries.join(QLatin1Char(' '))));
    }

    // However the session ends, no area keeps anything of it, and every
    // area tells its views.
    void sessionEndResetsEveryArea_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("sign-out") << 0 << true;
        QTest::newRow("unauthorized feed answer") << 1 << true;
        QTest::newRow("another account signs in") << 2 << false;
    }
    void sessionEndResetsEveryArea() {
        QFETCH(int, how);
        QFETCH(bool, signedOut);
        signIn();
        const QString code = prepareSecondAccount();
        // Something in every area.
        awaitSync(c().loadFeed(false));
        QList<qint64> all;
        for (const FeedItem &item : c().feedItems())
            all << item.id();
        awaitSync(c().selectSubscription(c().subscriptions().first().id()));
        // An item the filter hides is counted as unseen when it is announced.
        const auto hidden = std::find_if(all.begin(), all.end(), [&](qint64 id) {
            return std::none_of(c().feedItems().begin(), c().feedItems().end(),
                                [&](const FeedItem &f) { return f.id() == id; });
        });
        QVERIFY(hidden != all.end());
        auto announced = realtimeEvent(OstrelRealtimeEvent::kFeedUpdated);
        announced.itemId = *hidden;
        OstrelControllerTestAccess::handleRealtimeEvent(c(), announced);
        QTRY_VERIFY(!OstrelControllerTestAccess::feedReloadRunning(c()));
        auto support = realtimeEvent(OstrelRealtimeEvent::kSupportMessage);
        support.conversationId = 4;
        OstrelControllerTestAccess::handleRealtimeEvent(c(), support);
        awaitSync(c().loadNotifyBots());
        settleQuietly();
        QVERIFY(!c().feedItems().isEmpty() && !c().subscriptions().isEmpty());
        QVERIFY(c().selectedSubscriptionId() && c().hasUnseenRealtimeMessages());
        QVERIFY(!c().telegramApis().isEmpty() && !c().telegramAccounts().isEmpty());
        QVERIFY(c().notifyBot() && c().supportRevision() == 1);
        QVERIFY(!c().systemNotifications().isEmpty());

        SignalLog log(c());
        if (how == 0) {
            awaitSync(c().signOut());
        } else if (how == 1) {
            m_rig->service->queueFault(unauthorizedReply());
            awaitSync(c().loadFeed(true));
        } else {
            signInSecondAccount(code);
        }
        settleQuietly();

        QCOMPARE(!c().token(), signedOut);
        QVERIFY(c().feedItems().isEmpty());
        QCOMPARE(c().feedTotal(), 0);
        QVERIFY(!c().selectedSubscriptionId());
        QVERIFY(!c().hasUnseenRealtimeMessages());
        QVERIFY(OstrelControllerTestAccess::pendingRealtimeItemIds(c()).isEmpty());
        QVERIFY(c().subscriptions().isEmpty());
        QVERIFY(c().telegramApis().isEmpty() && c().telegramAccounts().isEmpty());
        QCOMPARE(c().supportRevision(), 0);
        QVERIFY(!c().lastSupportConversationId());
        QVERIFY(c().systemNotifications().isEmpty());
        QCOMPARE(c().unreadSystemNotificationCount(), 0);
        QVERIFY(!c().notifyBot());
        if (signedOut) {
            QVERIFY(!OstrelControllerTestAccess::toolkitLoaded(c()));
            QVERIFY(!c().loadingFeed() && !c().loadingMore() && !c().loadingSystemNotifications());
        } else {
            QCOMPARE(c().user()->email(), QStringLiteral("second@ostrel.dev"));
        }
        QCOMPARE(log.areas(), (QStringList{"bots", "feed", "notifications", "session", "subscriptions",
                                           "support", "telegram"}));
        QVERIFY2(log.paired(), qPrintable(log.entries.join(QLatin1Char(' '))));
    }

    // An answer of the old session that arrives after another account has
    // signed in is dropped by its area: the new session's state stays its own.
    void staleAnswerIsDroppedByItsArea_data() {
        QTest::addColumn<Op>("op");
        QTest::addColumn<int>("delays"); // requests the operation sends at once
        auto row = [](const char *name, Op op, int delays) { QTest::newRow(name) << op << delays; };
        row(
            "feed page", [](auto &c) { return c.loadFeed(true); }, 1);
        row(
            "Telegram lists", [](auto &c) { return c.refreshTelegramToolkit(true); }, 2);
        row(
            "Telegram account",
            [](auto &c) { return drop(c.reloadTelegramAccount(c.telegramAccounts().first().id())); }, 1);
        row(
            "notify bots", [](auto &c) { return drop(c.loadNotifyBots()); }, 1);
        row(
            "system notifications", [](auto &c) { return c.loadSystemNotifications(); }, 1);
        row(
            "notifications marked seen", [](auto &c) { return c.markSystemNotificationsAsSeen(); }, 1);
        row(
            "profile change",
            [](auto &c) {
                ProfileUpdate update;
                update.displayName = QStringLiteral("Old account");
                return c.updateProfile(update);
            },
            1);
    }
    void staleAnswerIsDroppedByItsArea() {
        QFETCH(Op, op);
        QFETCH(int, delays);
        signIn();
        const QString code = prepareSecondAccount();
        QVERIFY(c().feedTotal() > 0 && c().notifyBot() && !c().systemNotifications().isEmpty());
        m_rig->service->clearRequests();
        for (int i = 0; i < delays; ++i)
            m_rig->service->queueHeadDelay(std::chrono::milliseconds(600));
        QCoro::Task<> late = op(c());
        QTRY_COMPARE(int(m_rig->service->envelopedRequests().size()), delays);
        signInSecondAccount(code);

        // The old session's operation ends quietly, as before the change, and
        // the new account keeps its own empty state.
        awaitSync(std::move(late));
        settleQuietly();
        QCOMPARE(c().user()->email(), QStringLiteral("second@ostrel.dev"));
        QVERIFY(c().feedItems().isEmpty());
        QCOMPARE(c().feedTotal(), 0);
        QVERIFY(c().telegramApis().isEmpty() && c().telegramAccounts().isEmpty());
        QVERIFY(!c().notifyBot());
        QVERIFY(c().systemNotifications().isEmpty());
        QVERIFY(!c().noticeMessage());
    }

    // Work in flight when the controller goes never resumes into it (the
    // sanitizer run sees any access to the freed areas).
    void workInFlightWhenControllerGoes_data() {
        QTest::addColumn<Op>("op");
        auto row = [](const char *name, Op op) { QTest::newRow(name) << op; };
        row("feed page", [](auto &c) { return c.loadFeed(false); });
        row("session check", [](auto &c) { return c.refreshSession(); });
        row("subscription", [](auto &c) {
            return c.createSubscription({true, QStringLiteral("kw"), {}, {}, {}});
        });
        row("system notifications", [](auto &c) { return c.loadSystemNotifications(); });
        row("subscription sources", [](auto &c) { return drop(c.loadSubscriptionSources()); });
        row("sign-out", [](auto &c) { return c.signOut(); });
        row("profile", [](auto &c) {
            ProfileUpdate update;
            update.preferredLanguage = QStringLiteral("ja");
            return c.updateProfile(update);
        });
    }
    void workInFlightWhenControllerGoes() {
        QFETCH(Op, op);
        signIn();
        m_rig->service->clearRequests();
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(300));
        QCoro::Task<> work = op(c());
        QTRY_VERIFY(!m_rig->service->envelopedRequests().isEmpty());
        m_rig->controller.reset();
        // The held answer comes in and is read with no controller left.
        QTRY_VERIFY(m_rig->serviceAnswered() && m_rig->repliesInFlight() == 0);
        // Nothing is left to resume it: it stays suspended.
        QVERIFY(!work.isReady());
    }
};

QTEST_MAIN(StateAreasTest)
#include "tst_state_areas.moc"
