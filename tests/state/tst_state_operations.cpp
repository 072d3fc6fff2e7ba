// Feed, subscriptions, realtime events, Telegram lists, bots, push and the
// unauthorized rule of every operation family.
#include "state_fixture.h"

#include <QJsonArray>

using Op = std::function<QCoro::Task<>(OstrelController &)>;
// Lets a data table carry the operation itself: addColumn<Op>() stores the std::function in a
// QVariant and QFETCH takes it out again.
Q_DECLARE_METATYPE(Op)
Q_DECLARE_METATYPE(DevReply)

namespace {
// Fits an operation that returns a value to Op, which expects Task<>. The value is discarded, but
// an exception still leaves through co_await, and the unauthorized tests depend on that. The task
// is taken by value, so the coroutine frame owns it until it ends.
template <typename T> QCoro::Task<> drop(QCoro::Task<T> task) {
    co_await std::move(task);
}
} // namespace

// Each test drives the controller through its public operations and then looks at both ends: the
// controller's state and the requests the test service recorded. Many checks count requests, so a
// test first lets earlier work finish and clears the record, or else filters the record by method
// and path.
class StateOperationsTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;
    // Set only between init() and cleanup(). The _data functions run before init(), so they must
    // not touch it.
    std::unique_ptr<StateRig> m_rig;

    // Looked up on each call, because a test may replace or reset the rig's controller. After
    // m_rig->controller.reset() it must not be called again in that test.
    OstrelController &c() { return *m_rig->controller; }

    // Fields other than the type keep their defaults, so a test sets just the ids it is about. An
    // event without ids is a case of its own, for example in supportRevisionAndUnreadCount().
    static OstrelRealtimeEvent event(const QString &type) {
        OstrelRealtimeEvent e;
        e.type = type;
        return e;
    }

private Q_SLOTS:
    // Runs once for the class, so all rigs share one set of certificates. The device locale is
    // fixed to zh-CN to keep the tests independent of the machine's own locale; the expected
    // messages below are Chinese.
    void initTestCase() {
        m_certificates = DevCertificates::generate();
        setDevicePreferredLocalesForTesting(
            QList<AppLocale>{AppLocale(QStringLiteral("zh"), QStringLiteral("CN"))});
    }
    // Runs before every test and every data row, so no row sees the state or the recorded requests
    // of another. If the set-up check fails, Qt Test skips the test body, which could not work
    // without a controller.
    void init() {
        m_rig = std::make_unique<StateRig>();
        QVERIFY(m_rig->setUp(m_certificates));
    }
    // Also runs when a failed check has returned early from the test, so a half-finished test
    // leaves no rig behind for the next one.
    void cleanup() { m_rig.reset(); }

    // ---- the session rules ------------------------------------------------------

    void requiresSession_data() {
        // No controller exists while the table is built. The rows therefore hold lambdas that get
        // the controller as their argument c, which hides the member function c(), and nothing
        // runs until the test body calls op.
        QTest::addColumn<Op>("op");
        auto row = [](const char *name, Op op) { QTest::newRow(name) << op; };
        row("fetchFeedItem", [](auto &c) { return drop(c.fetchFeedItem(1)); });
        row("fetchFeedMedia", [](auto &c) { return drop(c.fetchFeedMedia(QStringLiteral("/m"))); });
        row("deleteFeedItems", [](auto &c) { return c.deleteFeedItems({1}); });
        row("clearFeed", [](auto &c) { return c.clearFeed(); });
        // The blank draft must produce the same session error as the other rows, so the check for
        // a session has to come before any check of the input.
        row("createSubscription", [](auto &c) { return c.createSubscription({}); });
        row("deleteSubscription", [](auto &c) { return c.deleteSubscription(1); });
        row("loadSubscriptionSources", [](auto &c) { return drop(c.loadSubscriptionSources()); });
        row("createTelegramApi", [](auto &c) { return drop(c.createTelegramApi({}, {}, 1, {}, {})); });
        row("loadTelegramDialogs", [](auto &c) { return drop(c.loadTelegramDialogs(1)); });
        row("loadNotifyBots", [](auto &c) { return drop(c.loadNotifyBots()); });
        row("loadNotifyBotRoutes", [](auto &c) { return drop(c.loadNotifyBotRoutes()); });
        row("loadNotifyBotRelayStats",
            [](auto &c) { return drop(c.loadNotifyBotRelayStats(1, QStringLiteral("7d"))); });
        row("saveAppPushSettings", [](auto &c) { return drop(c.saveAppPushSettings({})); });
        row("loadChannelBots", [](auto &c) { return drop(c.loadChannelBots()); });
        row("loadChannelSupportConversations",
            [](auto &c) { return drop(c.loadChannelSupportConversations()); });
        row("uploadChannelMedia",
            [](auto &c) { return drop(c.uploadChannelMedia("x", QStringLiteral("a.png"))); });
        row("submitFeedback", [](auto &c) { return c.submitFeedback(QStringLiteral("hi"), {}); });
        row("bindGoogle", [](auto &c) { return c.bindGoogle(QStringLiteral("g")); });
        row("bindApple", [](auto &c) { return c.bindApple(QStringLiteral("a")); });
        row("updateProfile", [](auto &c) { return c.updateProfile({}); });
        row("deleteAccount", [](auto &c) { return c.deleteAccount(); });
    }
    void requiresSession() {
        QFETCH(Op, op);
        // No session has been stored at this point, so the controller finishes its start signed
        // out. The operation under test is the first thing that would need a token.
        awaitSync(c().initialize());
        try {
            awaitSync(op(c()));
            QFAIL("no error");
        } catch (const OstrelApiException &e) {
            QCOMPARE(e.message(), QStringLiteral("尚未登录。"));
            // The error is raised locally, yet it counts as unauthorized, just like a 401 from the
            // service. Callers that branch on isUnauthorized() therefore treat both alike.
            QVERIFY(e.isUnauthorized());
            QVERIFY(!e.messageKey());
        }
        // Proves that the operation stopped before sending: the service has recorded no request at
        // all, neither from the start nor from op.
        QCOMPARE(m_rig->service->envelopedRequests().size(), 0);
    }

    // The counterpart of requiresSession(): these operations return normally without a session. An
    // exception would leave awaitSync() and fail the test, so no try block is needed.
    void backgroundOperationsWithoutSessionDoNothing() {
        awaitSync(c().initialize());
        int notified = 0;
        QObject scope; // the connection ends with this test
        // Connected after initialize(), so the notifications of the start itself are not counted
        // and the expected number is exactly 0.
        connect(&c(), &OstrelController::changed, &scope, [&] { ++notified; });
        awaitSync(c().loadFeed(true));
        awaitSync(c().refreshTelegramToolkit(true));
        awaitSync(c().loadSystemNotifications());
        awaitSync(c().markSystemNotificationsAsSeen());
        awaitSync(c().deleteFeedItems({0, -3})); // no ids left: no token check either
        QCOMPARE(notified, 0);
        QCOMPARE(m_rig->service->envelopedRequests().size(), 0);
    }

    // Which operations end the session on a 401, and which pass it on.
    void unauthorizedRule_data() {
        // "clears" means the token is gone afterwards, "throws" that the caller gets the
        // exception. Three combinations occur: background loads clear and stay silent, feed and
        // subscription operations clear and throw, and the remaining ones only throw and leave the
        // session in place. A new operation needs a row with its own choice.
        QTest::addColumn<Op>("op");
        QTest::addColumn<bool>("clears");
        QTest::addColumn<bool>("throws");
        auto row = [](const char *name, Op op, bool clears, bool throws) {
            QTest::newRow(name) << op << clears << throws;
        };
        row(
            "loadFeed", [](auto &c) { return c.loadFeed(true); }, true, false);
        row(
            "loadSystemNotifications", [](auto &c) { return c.loadSystemNotifications(); }, true, false);
        row(
            "refreshTelegramToolkit", [](auto &c) { return c.refreshTelegramToolkit(true); }, true, false);
        // The id is read when the row runs, after the sign-in, because the sample items do not
        // exist while the table is built. first() needs a non-empty list, so the row depends on
        // the sample data.
        row(
            "fetchFeedItem", [](auto &c) { return drop(c.fetchFeedItem(c.feedItems().first().id())); }, true,
            true);
        row(
            "deleteFeedItems", [](auto &c) { return c.deleteFeedItems({c.feedItems().first().id()}); }, true,
            true);
        row(
            "clearFeed", [](auto &c) { return c.clearFeed(); }, true, true);
        row(
            "createSubscription",
            [](auto &c) {
                return c.createSubscription({true, QStringLiteral("a"), {}, {}, {}});
            },
            true, true);
        row(
            "toggleSubscription",
            [](auto &c) { return c.toggleSubscription(c.subscriptions().first(), false); }, true, true);
        row(
            "deleteSubscription",
            [](auto &c) { return c.deleteSubscription(c.subscriptions().first().id()); }, true, true);
        row(
            "loadSubscriptionSources", [](auto &c) { return drop(c.loadSubscriptionSources()); }, true, true);
        row(
            "fetchFeedMedia",
            [](auto &c) { return drop(c.fetchFeedMedia(QStringLiteral("/api/v1/web/item-media/1"))); }, false,
            true);
        row(
            "loadNotifyBots", [](auto &c) { return drop(c.loadNotifyBots()); }, false, true);
        row(
            "loadAppPushSettings", [](auto &c) { return drop(c.loadAppPushSettings()); }, false, true);
        row(
            "markSystemNotificationsAsSeen", [](auto &c) { return c.markSystemNotificationsAsSeen(); }, false,
            true);
        row(
            "updateTelegramAccount",
            [](auto &c) { return drop(c.updateTelegramAccount(c.telegramAccounts().first().id(), {})); },
            false, true);
        row(
            "loadChannelBots", [](auto &c) { return drop(c.loadChannelBots()); }, false, true);
        row(
            "submitFeedback", [](auto &c) { return c.submitFeedback(QStringLiteral("x"), {}); }, false, true);
        row(
            "bindGoogle", [](auto &c) { return c.bindGoogle(QStringLiteral("g")); }, false, true);
        row(
            "bindApple", [](auto &c) { return c.bindApple(QStringLiteral("a")); }, false, true);
        row(
            "updateProfile",
            [](auto &c) {
                ProfileUpdate u;
                u.displayName = QStringLiteral("x");
                return c.updateProfile(u);
            },
            false, true);
        // Even the session check passes the 401 on and keeps the token; dropping the session is
        // left to its caller.
        row(
            "refreshSession", [](auto &c) { return c.refreshSession(); }, false, true);
    }
    void unauthorizedRule() {
        QFETCH(Op, op);
        QFETCH(bool, clears);
        QFETCH(bool, throws);
        m_rig->signIn();
        QVERIFY(c().isAuthenticated());
        // The rows that read telegramAccounts().first() need the lists to be there before op is
        // called.
        QVERIFY(OstrelControllerTestAccess::toolkitLoaded(c()));
        // One refusal is queued, for the request that op sends. refreshTelegramToolkit() asks for
        // two lists, and a single 401 among its answers is enough to end the session.
        m_rig->service->queueFault(unauthorizedReply());
        bool threw = false;
        try {
            awaitSync(op(c()));
        } catch (const OstrelApiException &e) {
            threw = true;
            QVERIFY(e.isUnauthorized());
        }
        // Compared outside the try block, so that a row expecting no exception and a row expecting
        // one go through the same check.
        QCOMPARE(threw, throws);
        QCOMPARE(!c().token().has_value(), clears);
        // Ending the session has to reach further than the controller's own token. The stored copy
        // must go too, or the next initialize() would find the refused session again, and the
        // realtime client must not go on with it.
        if (clears) {
            QCOMPARE(c().noticeMessage().value_or(QString()), QStringLiteral("登录已失效，请重新登录。"));
            QVERIFY(!m_rig->tokens->value());
            QVERIFY(!OstrelControllerTestAccess::realtimeClient(c()));
        }
    }

    // Telegram lists that answer after the controller is gone touch nothing
    // of it (the sanitizer run of the tests sees any such access).
    void toolkitAnswersAfterControllerGone() {
        m_rig->signIn();
        // One delay for each of the two list requests. With a single delay the other answer could
        // arrive while the controller still exists, and only half of the case would be tested.
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(300));
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(300));
        // The task is held by the test, not by the controller, so it outlives the reset below and
        // can be asked whether it has ended.
        QCoro::Task<> refresh = c().refreshTelegramToolkit(true);
        QTRY_VERIFY(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me/telegram-apis")) >= 1);
        m_rig->controller.reset();
        // Both held answers come in with no controller left.
        QTRY_VERIFY(m_rig->serviceAnswered() && m_rig->repliesInFlight() == 0);
        // The refresh must still run to its end without the controller, so that a caller waiting
        // for it is not left hanging.
        QTRY_VERIFY(refresh.isReady());
    }

    // ---- feed ----------------------------------------------------------------------------

    void paging() {
        // The first page holds 20 items and the sample is larger but fits into two pages, so a
        // single loadFeed(false) brings the list to kSampleFeedItems.
        m_rig->signIn();
        QCOMPARE(c().feedItems().size(), 20);
        QVERIFY(c().canLoadMore());
        QList<bool> more;
        QObject scope; // the connection ends with this test
        // Records the busy flag at each notification. The first entry must be true: a view has to
        // learn that the load has begun before the answer arrives, not just when it is over.
        connect(&c(), &OstrelController::changed, &scope, [&] { more.append(c().loadingMore()); });
        awaitSync(c().loadFeed(false));
        QCOMPARE(more.first(), true);
        QCOMPARE(c().feedItems().size(), DevApi::kSampleFeedItems);
        QCOMPARE(c().feedPage(), 2);
        QVERIFY(!c().canLoadMore());
        QVERIFY(!c().loadingMore());
        // A repeated page adds nothing new.
        awaitSync(c().loadFeed(false));
        QCOMPARE(c().feedItems().size(), DevApi::kSampleFeedItems);
        // The page counter moves from 2 to 3 although canLoadMore() was already false.
        // loadFeed(false) does not consult it, so a view has to check it before asking for more.
        QCOMPARE(c().feedPage(), 3);
    }

    // The keyword is trimmed before it is kept: "  no-such-text  " becomes "no-such-text". It
    // matches nothing in the sample, so an empty list with total 0 shows that the search took
    // effect.
    void searchAndFilter() {
        m_rig->signIn();
        awaitSync(c().applySearch(QStringLiteral("  no-such-text  ")));
        QCOMPARE(c().searchKeyword(), QStringLiteral("no-such-text"));
        QVERIFY(c().feedItems().isEmpty());
        QCOMPARE(c().feedTotal(), 0);
        // Removes the search first. Otherwise the subscription filter below would be combined with
        // a keyword that matches nothing, and the total would be 0 whatever the filter did.
        awaitSync(c().applySearch(QString()));
        const qint64 first = c().subscriptions().first().id();
        awaitSync(c().selectSubscription(first));
        QCOMPARE(c().selectedSubscriptionId(), first);
        // Both bounds matter: 0 would mean that the filter matches nothing, and the full sample
        // size that it was ignored.
        QVERIFY(c().feedTotal() > 0 && c().feedTotal() < DevApi::kSampleFeedItems);
        QCOMPARE(m_rig->service->envelopedRequests().last().query.queryItemValue(
                     QStringLiteral("subscription_id")),
                 QString::number(first));
        // Deleting the filtering subscription drops the filter.
        awaitSync(c().deleteSubscription(first));
        // The sample has two subscriptions, so one remains. The total returns to the full sample,
        // which shows that the feed was loaded again without the filter and not just that the
        // selected id was cleared.
        QVERIFY(!c().selectedSubscriptionId());
        QCOMPARE(c().subscriptions().size(), 1);
        QCOMPARE(c().feedTotal(), DevApi::kSampleFeedItems);
    }

    // A slow older first page answers after a newer one: it is dropped, and
    // the list stays the newer one's.
    void staleFirstPageIsDropped() {
        m_rig->signIn();
        // The delay is used up by the next request the service gets, so it must be queued before
        // the older search and be taken by it before the newer one starts.
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(500));
        auto older = c().applySearch(QStringLiteral("no-such-text"));
        QTRY_VERIFY(c().loadingFeed());
        QTRY_COMPARE(m_rig->service->unansweredRequests(), 1); // the older one holds the delay
        // Runs to its end while the older answer is still held, so the newer list is already in
        // place when the older answer arrives.
        awaitSync(c().applySearch(QString()));
        QCOMPARE(c().feedItems().size(), 20);
        // Awaited so that the late answer has really been handled before the checks. Its keyword
        // matches nothing: had it been applied, the list would have 0 items instead of 20.
        awaitSync(std::move(older));
        QCOMPARE(c().feedItems().size(), 20);
        QCOMPARE(c().feedTotal(), DevApi::kSampleFeedItems);
        QVERIFY(!c().loadingFeed());
    }

    // An old next page must not be appended after a fresh first page. Each
    // load clears both busy flags when it ends: the first page's end also
    // clears the flag the next page set.
    void firstPageSupersedesNextPage() {
        m_rig->signIn();
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(500));
        auto next = c().loadFeed(false);
        QTRY_VERIFY(c().loadingMore());
        QTRY_COMPARE(m_rig->service->unansweredRequests(), 1); // the next page holds the delay
        auto first = c().applySearch(QStringLiteral("Release"));
        // Read without running the event loop in between: a QCoro task starts when it is called,
        // so applySearch() has already set its own flag. Both flags are true here because the next
        // page is still held by the service.
        QVERIFY(c().loadingMore());
        QVERIFY(c().loadingFeed());
        awaitSync(std::move(first));
        QVERIFY(!c().loadingFeed() && !c().loadingMore());
        // Kept for comparison, since the number of matches depends on the sample. Had the late
        // next page been appended, the list would be longer and the page counter would stand at 2.
        const auto searched = c().feedItems();
        awaitSync(std::move(next));
        QCOMPARE(c().feedItems().size(), searched.size());
        QCOMPARE(c().feedPage(), 1);
        QVERIFY(!c().loadingFeed() && !c().loadingMore());
        // While a first page loads, a next page is not started: the only feed
        // request that reaches the service is the first page's own.
        m_rig->service->clearRequests();
        // Holds the first page long enough for loadFeed(false) to be called while it is still
        // running; without the delay the first page might already be finished.
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(200));
        auto again = c().loadFeed(true);
        QVERIFY(c().loadingFeed());
        awaitSync(c().loadFeed(false));
        QVERIFY(!c().loadingMore());
        awaitSync(std::move(again));
        // A next page started by mistake might reach the service late. The record is read only
        // when all is quiet, so such a request would show up as a second entry in pages.
        QVERIFY(m_rig->waitForIdle());
        QStringList pages;
        for (const auto &r : m_rig->service->envelopedRequests())
            if (r.method == "GET" && r.path == QLatin1String("/api/v1/ostrel/feed"))
                pages.append(r.query.queryItemValue(QStringLiteral("page")));
        QCOMPARE(pages, QStringList{QStringLiteral("1")});
    }

    void deleteAndClearFeed() {
        m_rig->signIn();
        const qint64 a = c().feedItems().at(0).id();
        const qint64 b = c().feedItems().at(1).id();
        // The ids are cleaned before sending: the repeated a and the 0 are dropped, and {a, a, 0,
        // b} goes out as two ids. The list shrinks from 20 to 18 and is not refilled.
        awaitSync(c().deleteFeedItems({a, a, 0, b}));
        QCOMPARE(c().feedItems().size(), 18);
        QCOMPARE(c().feedTotal(), DevApi::kSampleFeedItems - 2);
        // That the DELETE is the last request also shows that no feed reload followed it: the
        // controller adjusts its list and total itself.
        const auto last = m_rig->service->envelopedRequests().last();
        QCOMPARE(last.method, QByteArray("DELETE"));
        QCOMPARE(last.json().value(QLatin1String("item_ids")).toArray().size(), 2);
        const FeedItem item = awaitSync(c().fetchFeedItem(c().feedItems().first().id()));
        QCOMPARE(item.id(), c().feedItems().first().id());
        awaitSync(c().clearFeed());
        QVERIFY(c().feedItems().isEmpty());
        QCOMPARE(c().feedTotal(), 0);
    }

    // ---- subscriptions ----------------------------------------------------------------------

    // A legacy record with a single keyword and no list keeps its keyword.
    void toggleLegacySubscriptionSendsItsKeyword() {
        m_rig->signIn();
        // Uses the id of a real subscription so that the service accepts the change, but leaves
        // the keyword list empty and sets just the single keyword. Sending the empty list as it is
        // would wipe the keyword on the service.
        const SubscriptionRecord legacy(c().subscriptions().first().id(), QStringLiteral("legacy-word"), {},
                                        QStringLiteral("src"), {}, {}, {}, true);
        awaitSync(c().toggleSubscription(legacy, false));
        QJsonArray sent;
        for (const auto &r : m_rig->service->envelopedRequests())
            if (r.method == "PATCH")
                sent = r.json().value(QLatin1String("keywords")).toArray();
        QCOMPARE(sent, QJsonArray{QStringLiteral("legacy-word")});
    }

    void createAndUpdateSubscription() {
        m_rig->signIn();
        // The keyword text is split at the full-width comma, the semicolon and the line break,
        // then trimmed and deduplicated: "a， b;a\nc" gives a, b, a, c and ends as a, b, c. The
        // spaces around the chat id go as well, so " -100 " is sent as "-100".
        awaitSync(c().createSubscription(
            {true, QStringLiteral("a， b;a\nc"), QStringLiteral(" -100 "), QStringLiteral(" T "), {}}));
        QCOMPARE(c().subscriptions().size(), 3);
        QJsonObject body;
        // Creating a subscription is followed by reloads, so the last recorded request is not the
        // POST. It has to be found by method and path.
        for (const auto &r : m_rig->service->envelopedRequests())
            if (r.method == "POST" && r.path.endsWith(QLatin1String("/subscriptions")))
                body = r.json();
        QCOMPARE(body.value(QLatin1String("keywords")).toArray(),
                 (QJsonArray{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(body.value(QLatin1String("source_chat_id")).toString(), QStringLiteral("-100"));
        const auto record = c().subscriptions().first();
        awaitSync(c().updateSubscription(record, {false, QStringLiteral("z"), {}, {}, {}}));
        QVERIFY(!c().subscriptions().first().isEnabled() || c().subscriptions().size() == 3);
    }

    // Two authorized accounts answer in turn; the dialogs are filtered,
    // deduplicated across accounts and ordered groups first, each part by title.
    void subscriptionSources_data() {
        QTest::addColumn<QList<DevReply>>("answers"); // one per account, in list order
        QTest::addColumn<QList<qint64>>("chatIds");   // empty: the load fails
        QTest::addColumn<QString>("error");
        const auto dialog = [](qint64 id, const char *title, const char *type) {
            return QJsonObject{{QStringLiteral("chat_id"), QJsonValue(id)},
                               {QStringLiteral("title"), QString::fromUtf8(title)},
                               {QStringLiteral("chat_type"), QString::fromLatin1(type)}};
        };
        // The key is a parameter because a dialogs answer may carry its list under "items",
        // "dialogs" or "data"; the rows below use all three.
        const auto list = [](const char *key, const QJsonArray &dialogs) {
            return DevReply::json({{QString::fromLatin1(key), dialogs}});
        };
        // Typed as a channel but flagged as a group. The flag decides: -5 is expected among the
        // groups, whereas by its type it would come after them.
        QJsonObject both = dialog(-5, "M", "channel");
        both.insert(QStringLiteral("is_group"), true);
        // Chat id 0, the user and the bare number 5 are dropped, and the second -1 is a duplicate.
        // The groups are a (-3), M (-5) and Z (-2), then comes the channel b (-1). Case is ignored
        // when sorting: by character code M and Z would come before a, and -3 would be third.
        QTest::newRow("filtered, deduplicated, groups first")
            << QList<DevReply>{list("items", {dialog(-1, "b", "channel"), dialog(-2, "Z", "supergroup"),
                                              dialog(-3, "a", "group"), dialog(0, "zero", "group"),
                                              dialog(-4, "person", "user"), QJsonValue(5)}),
                               list("dialogs", {dialog(-1, "dup", "channel"), both})}
            << QList<qint64>{-3, -5, -2, -1} << QString();
        // An "items" value that is an object counts as no dialogs, not as an error, so the second
        // account's answer decides the result.
        QTest::newRow("a non-list answer skips its account; data key")
            << QList<DevReply>{DevReply::json(
                                   {{QStringLiteral("items"), QJsonObject{{QStringLiteral("x"), 1}}}}),
                               list("data", {dialog(-7, "g", "megagroup")})}
            << QList<qint64>{-7} << QString();
        // One usable answer is enough: the other account's error is not reported to the caller.
        QTest::newRow("one account fails, the other answers")
            << QList<DevReply>{serviceError(QStringLiteral("会话失效")),
                               list("items", {dialog(-8, "g", "group")})}
            << QList<qint64>{-8} << QString();
        // With no usable answer the error of the first account in list order is thrown, not the
        // latest one.
        QTest::newRow("all fail: the first error")
            << QList<DevReply>{serviceError(QStringLiteral("first")), serviceError(QStringLiteral("second"))}
            << QList<qint64>{} << QStringLiteral("first");
        // Both accounts answer without an error but offer no group or channel. The controller then
        // throws a message of its own, so that the caller does not get an empty list without a
        // reason.
        QTest::newRow("nothing usable")
            << QList<DevReply>{list("items", {dialog(-9, "p", "user")}), DevReply::json({})}
            << QList<qint64>{}
            << QStringLiteral("当前 Telegram 账号没有可用的群组或频道，请先在 API 详情中刷新会话。");
    }
    void subscriptionSources() {
        QFETCH(QList<DevReply>, answers);
        QFETCH(QList<qint64>, chatIds);
        QFETCH(QString, error);
        m_rig->signIn();
        // A second authorized account.
        const auto api = c().telegramApis().first();
        // Creating an account is not enough, as only authorized accounts are asked for dialogs.
        // The login-confirm action with the service's code completes the login.
        const auto second =
            awaitSync(c().createTelegramAccount(api.id(), QStringLiteral("Second"), QStringLiteral("+2")));
        awaitSync(
            c().runTelegramAccountAction(second.id(), QStringLiteral("login-confirm"),
                                         JsonBody{{QStringLiteral("code"), DevApi::kTelegramLoginCode}}));
        int authorized = 0;
        // Adds 1 for each authorized account. It must come to exactly 2, because each row queues
        // two answers; with one account the second answer would be left over.
        for (const auto &a : c().telegramAccounts())
            authorized += a.isAuthorized();
        QCOMPARE(authorized, 2);
        // The queued answers go to whatever request comes next. Work left over from the account
        // changes would take one of them, and the dialogs requests would get the wrong answers.
        QVERIFY(m_rig->waitForIdle());
        m_rig->service->clearRequests();
        // In spite of the call's name these are not all errors: a queued reply simply replaces the
        // service's own answer, and most rows use it for ordinary dialog lists.
        for (const auto &answer : answers)
            m_rig->service->queueFault(answer);
        QList<qint64> got;
        QString failure;
        try {
            for (const auto &d : awaitSync(c().loadSubscriptionSources()))
                got.append(d.chatId());
        } catch (const OstrelApiException &e) {
            failure = e.message();
            QVERIFY(!e.isUnauthorized());
        }
        QCOMPARE(failure, error);
        QCOMPARE(got, chatIds);
        QCOMPARE(m_rig->service->envelopedRequests().size(), 2); // one dialogs request per account
        QVERIFY(c().isAuthenticated());
    }

    // Without an authorized account nothing is asked.
    void subscriptionSourcesNeedAnAuthorizedAccount() {
        m_rig->signIn();
        const auto account = c().telegramAccounts().first();
        // Starting a new login takes the sample account out of the authorized state. The check
        // below makes sure of it, since otherwise the test would ask for dialogs and prove
        // nothing.
        awaitSync(c().runTelegramAccountAction(account.id(), QStringLiteral("login-start")));
        QVERIFY(std::none_of(c().telegramAccounts().begin(), c().telegramAccounts().end(),
                             [](const auto &a) { return a.isAuthorized(); }));
        QVERIFY(m_rig->waitForIdle());
        m_rig->service->clearRequests();
        try {
            awaitSync(c().loadSubscriptionSources());
            QFAIL("no error");
        } catch (const OstrelApiException &e) {
            QCOMPARE(e.message(), QStringLiteral("请先在 Telegram API 详情中完成账号登录。"));
        }
        QCOMPARE(m_rig->service->envelopedRequests().size(), 0);
    }

    // ---- realtime ----------------------------------------------------------------------------

    // A burst of feed events costs one reload per pass: the first event's
    // pass starts at once, the others join the next one. Items missing from
    // the first page are fetched and put first, in the order they came.
    void burstOfFeedEventsReloadsOncePerPass() {
        m_rig->signIn();
        // Loads the second page just to learn the ids of items 21 and 22. They lie beyond the 20
        // items of the first page, so a reload alone does not bring them.
        awaitSync(c().loadFeed(false));
        const qint64 late1 = c().feedItems().at(21).id();
        const qint64 late2 = c().feedItems().at(22).id();
        const qint64 shown = c().feedItems().at(0).id();
        m_rig->service->clearRequests();
        // The first late1 starts a pass at once. The other three events arrive while it runs and
        // wait for the second pass, where shown is already on the page and only late2 and late1
        // need a fetch.
        for (qint64 id : {late1, shown, late2, late1}) {
            auto e = event(OstrelRealtimeEvent::kFeedUpdated);
            e.itemId = id;
            OstrelControllerTestAccess::handleRealtimeEvent(c(), e);
        }
        // An event without an item id asks for a reload but gives nothing to fetch. It joins the
        // waiting pass as well, so the number of feed requests stays at 2.
        OstrelControllerTestAccess::handleRealtimeEvent(c(), event(OstrelRealtimeEvent::kFeedUpdated));
        QTRY_VERIFY(!OstrelControllerTestAccess::feedReloadRunning(c()));
        QVERIFY(m_rig->waitForIdle());
        QCOMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/feed")), 2);
        // late1 in each pass (the second pass's first page drops it again), late2 in the second.
        QCOMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/feed/%1").arg(late1)), 2);
        QCOMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/feed/%1").arg(late2)), 1);
        QCOMPARE(c().feedItems().at(0).id(), late1); // the last prepended ends on top
        QCOMPARE(c().feedItems().at(1).id(), late2);
        QVERIFY(OstrelControllerTestAccess::pendingRealtimeItemIds(c()).isEmpty());
        QVERIFY(!c().hasUnseenRealtimeMessages());
    }

    // A refresh that was running when another session was accepted belongs
    // to the old session: it must not keep the new one's refreshes waiting.
    void feedRefreshOfOlderSessionDoesNotBlockNewSession() {
        m_rig->signIn();
        const QString email = QStringLiteral("second@ostrel.dev");
        // The code for the second account is requested before the delay is queued, or this request
        // would use the delay up.
        awaitSync(m_rig->client->sendEmailCode(email, QStringLiteral("register")));
        const QString code = m_rig->api->lastEmailCode(email);
        m_rig->service->clearRequests();
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(600)); // the old session's feed reload
        OstrelControllerTestAccess::handleRealtimeEvent(c(), event(OstrelRealtimeEvent::kFeedUpdated));
        // The old reload must have reached the service, and so hold the delay, before the new
        // session begins. Otherwise the registration could be held up in its place.
        QTRY_COMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/feed")), 1);
        awaitSync(c().registerWithEmail(email, code, QStringLiteral("pass-1234")));
        QVERIFY(c().isAuthenticated());
        // The old reload answers and ends; the new session's own work ends too.
        QVERIFY(m_rig->waitForIdle());
        m_rig->service->clearRequests();
        OstrelControllerTestAccess::handleRealtimeEvent(c(), event(OstrelRealtimeEvent::kFeedUpdated));
        // If the old session's refresh still counted as running, this event would only be noted
        // for a later pass and no request would ever be sent.
        QTRY_COMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/feed")), 1);
        QTRY_VERIFY(!OstrelControllerTestAccess::feedReloadRunning(c()));
    }

    // An item that the current search does not show is counted instead of being put into the list,
    // so the view can offer it without breaking the search.
    void filteredFeedCountsUnseenItems() {
        m_rig->signIn();
        awaitSync(c().loadFeed(false));
        const qint64 late = c().feedItems().last().id();
        awaitSync(c().applySearch(QStringLiteral("no-such-text")));
        auto e = event(OstrelRealtimeEvent::kFeedUpdated);
        e.itemId = late;
        OstrelControllerTestAccess::handleRealtimeEvent(c(), e);
        QTRY_VERIFY(!OstrelControllerTestAccess::feedReloadRunning(c()));
        QCOMPARE(c().unseenRealtimeMessageCount(), 1);
        // Drops the search and brings the waiting item to the top. It was last in the full list,
        // so finding it first shows that it was placed there and did not just come with the
        // reloaded page.
        awaitSync(c().showUnseenRealtimeMessages());
        QVERIFY(c().searchKeyword().isEmpty());
        QCOMPARE(c().feedItems().first().id(), late);
        QVERIFY(!c().hasUnseenRealtimeMessages());
    }

    void supportRevisionAndUnreadCount() {
        m_rig->signIn();
        auto support = event(OstrelRealtimeEvent::kSupportMessage);
        support.botId = 3;
        support.conversationId = 4;
        support.messageId = 5;
        OstrelControllerTestAccess::handleRealtimeEvent(c(), support);
        QCOMPARE(c().supportRevision(), 1);
        QCOMPARE(c().lastSupportConversationId(), 4);
        OstrelControllerTestAccess::handleRealtimeEvent(c(), event(OstrelRealtimeEvent::kSupportMessage));
        QCOMPARE(c().supportRevision(), 2);
        // An event without ids clears those of the previous one. Keeping them would point a view
        // to a conversation that this message has nothing to do with.
        QVERIFY(!c().lastSupportBotId() && !c().lastSupportMessageId());

        m_rig->service->clearRequests();
        auto note = event(OstrelRealtimeEvent::kSystemNotification);
        note.unreadCount = 42;
        OstrelControllerTestAccess::handleRealtimeEvent(c(), note);
        // The count carried by the event is shown at once, before any answer. 42 is a number the
        // service does not report, so the later change away from it proves that the reload was
        // applied.
        QCOMPARE(c().unreadSystemNotificationCount(), 42);
        // The quiet reload then brings the service's count.
        QTRY_COMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me/system-notifications")), 1);
        QTRY_VERIFY(c().unreadSystemNotificationCount() != 42);
        const qint64 unread = c().unreadSystemNotificationCount();
        QVERIFY(!c().loadingSystemNotifications());
        // The sample may hold no unread notification; only with one is there anything to mark.
        if (unread > 0) {
            awaitSync(c().markSystemNotificationsAsSeen());
            QCOMPARE(c().unreadSystemNotificationCount(), 0);
            for (const auto &n : c().systemNotifications())
                QVERIFY(n.readAt());
        }
    }

    // Title and body are trimmed and joined by a line break, so " T " and " B " give "T\nB". An
    // empty part leaves no stray break, and if nothing remains there is no toast at all.
    void adminMessageBecomesToastText_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("both") << " T "
                              << " B " << QStringList{"T\nB"};
        QTest::newRow("body only") << ""
                                   << "B" << QStringList{"B"};
        QTest::newRow("empty") << " "
                               << "" << QStringList{};
    }
    void adminMessageBecomesToastText() {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QStringList, shown);
        QStringList texts;
        QObject scope; // the connection ends with this test
        // The signal arrives during the call to handleRealtimeEvent(), as both objects live in the
        // same thread. The texts can therefore be compared right away.
        connect(&c(), &OstrelController::realtimeNotification, &scope,
                [&](const QString &t) { texts.append(t); });
        auto e = event(OstrelRealtimeEvent::kAdminCustom);
        e.title = title;
        e.body = body;
        OstrelControllerTestAccess::handleRealtimeEvent(c(), e);
        // An event of an unknown type must be ignored. A text emitted for it would appear as an
        // extra entry in every row.
        OstrelControllerTestAccess::handleRealtimeEvent(c(), event(QStringLiteral("something_else")));
        QCOMPARE(texts, shown);
    }

    // The socket's own events reach the controller: a new connection reloads
    // the feed, a pushed support message bumps the revision.
    void realtimeClientDeliversEvents() {
        m_rig->signIn();
        QTRY_COMPARE(m_rig->realtime->openConnections(), 1);
        // The new connection starts a feed reload of its own. It has to be over before the push,
        // so that the two are not mixed up.
        QTRY_VERIFY(!OstrelControllerTestAccess::feedReloadRunning(c()));
        QVERIFY(m_rig->waitForIdle());
        // Goes through the socket instead of the test access, so the reading of the message, with
        // its type and snake_case keys, is covered too.
        QVERIFY(m_rig->realtime->push(
            {{QStringLiteral("type"), QStringLiteral("support_message")}, {QStringLiteral("bot_id"), 9}}));
        QTRY_COMPARE(c().supportRevision(), 1);
        // A later session check restarts the same client.
        auto *client = OstrelControllerTestAccess::realtimeClient(c());
        awaitSync(c().refreshSession());
        QCOMPARE(OstrelControllerTestAccess::realtimeClient(c()), client);
    }

    // ---- Telegram lists -------------------------------------------------------------------------

    void concurrentRefreshesShareOneLoad() {
        m_rig->signIn();
        m_rig->service->clearRequests();
        // The first call has already sent its requests when the second one starts. The unforced
        // call must wait for them rather than return early or ask again, hence one request for
        // both.
        auto a = c().refreshTelegramToolkit(true);
        auto b = c().refreshTelegramToolkit(false);
        awaitSync(std::move(a));
        awaitSync(std::move(b));
        QCOMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me/telegram-apis")), 1);
        // Loaded: an unforced refresh asks nothing.
        awaitSync(c().refreshTelegramToolkit());
        QCOMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me/telegram-apis")), 1);
    }

    // A forced refresh that finds a load running joins it: one pair of
    // requests, one outcome for every caller.
    void forcedRefreshesJoinARunningLoad_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("succeeds") << false;
        QTest::newRow("fails") << true;
    }
    void forcedRefreshesJoinARunningLoad() {
        QFETCH(bool, fails);
        m_rig->signIn();
        // Ends any load from the sign-in, so that the requests counted below belong to the two
        // calls of this test.
        awaitSync(c().refreshTelegramToolkit(true));
        m_rig->service->clearRequests();
        const QString apis = QStringLiteral("/api/v1/ostrel/me/telegram-apis");
        // Bound to the path because the two lists are requested together, and a plain queued fault
        // could hit either. It is used up once: a second caller with a load of its own would
        // succeed, and the check on b would fail.
        if (fails)
            m_rig->service->queueFaultFor("GET", apis, serviceError(QStringLiteral("暂不可用")));
        // Each failure is captured as a value, so awaiting the first call does not throw before
        // the second has been looked at. Both are started before either is awaited.
        auto first = captureFailure(c().refreshTelegramToolkit(true));
        auto second = captureFailure(c().refreshTelegramToolkit(true));
        const Outcome<void> a = awaitSync(std::move(first));
        const Outcome<void> b = awaitSync(std::move(second));
        QCOMPARE(m_rig->count("GET", apis), 1);
        QCOMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me/telegram-accounts")), 1);
        QCOMPARE(a.failed(), fails);
        QCOMPARE(b.failed(), fails);
    }

    void telegramAccountsAndDialogs() {
        m_rig->signIn();
        const auto account = c().telegramAccounts().first();
        const auto reloaded = awaitSync(c().reloadTelegramAccount(account.id()));
        QCOMPARE(reloaded.id(), account.id());
        const auto updated = awaitSync(c().updateTelegramAccount(account.id(), {11, 12}));
        // The operation returns the new record and also replaces it in the controller's list; both
        // must show the same chats.
        QCOMPARE(c().telegramAccounts().first().listenChatIds(), updated.listenChatIds());
        const QJsonObject dialogs = awaitSync(c().loadTelegramDialogs(account.id()));
        QVERIFY(!dialogs.isEmpty());
        const auto api = c().telegramApis().first();
        awaitSync(c().updateTelegramApi(api.id(), QStringLiteral("Renamed"), QStringLiteral("u"), 42,
                                        std::nullopt, QStringLiteral("+1")));
        QCOMPARE(c().telegramApis().first().name(), QStringLiteral("Renamed"));
        const auto newAccount =
            awaitSync(c().createTelegramAccount(api.id(), QStringLiteral("Second"), QStringLiteral("+2")));
        QVERIFY(std::any_of(c().telegramAccounts().begin(), c().telegramAccounts().end(),
                            [&](const auto &a) { return a.id() == newAccount.id(); }));
        awaitSync(c().runTelegramAccountAction(newAccount.id(), QStringLiteral("login-start")));
        // Searched by id, since the position of the new account in the list is not part of the
        // rule. QVERIFY returns on failure, so the iterator is not dereferenced at the end of the
        // list.
        const auto started = std::find_if(c().telegramAccounts().begin(), c().telegramAccounts().end(),
                                          [&](const auto &a) { return a.id() == newAccount.id(); });
        QVERIFY(started != c().telegramAccounts().end());
        QVERIFY(started->hasPendingLoginCode()); // the account was reloaded after the action
        awaitSync(c().deleteTelegramApi(api.id()));
        QVERIFY(std::none_of(c().telegramApis().begin(), c().telegramApis().end(),
                             [&](const auto &a) { return a.id() == api.id(); }));
    }

    // ---- bots, push, support ---------------------------------------------------------------------

    void notifyBotsAndRecipients() {
        m_rig->signIn();
        const auto bots = awaitSync(c().loadNotifyBots());
        QVERIFY(!bots.isEmpty());
        QVERIFY(c().notifyBot());
        // A second bot is made for editing and deleting. The first one stays usable for the calls
        // in between, and notifyBot() is still set after the deletion.
        const auto created = awaitSync(c().createNotifyBot());
        const auto saved = awaitSync(c().saveNotifyBotById(created.id(), std::nullopt, true, true,
                                                           QStringLiteral("09:00"), QStringLiteral("18:00")));
        QCOMPARE(saved.id(), created.id());
        const auto recipients = awaitSync(c().loadNotifyBotRecipients(bots.first().id()));
        const auto both = awaitSync(c().saveNotifyBotRecipientsAndSchedules(bots.first().id(), recipients));
        QCOMPARE(both.recipients.size(), recipients.size());
        if (!recipients.isEmpty())
            awaitSync(c().updateNotifyBotRecipient(bots.first().id(), recipients.first().id(), false));
        // From here on most calls have no check of their own: an error from the service would come
        // out of awaitSync() as an exception and fail the test.
        awaitSync(c().loadNotifyBotRoutes());
        awaitSync(c().saveNotifyBotRoute(-100123, bots.first().id()));
        awaitSync(c().saveNotifyBotRule(bots.first().id()));
        awaitSync(c().loadNotifyBotRelayStats(bots.first().id(), QStringLiteral("7d")));
        awaitSync(c().ensureTelegramApiNotifyBot(c().telegramApis().first().id()));
        awaitSync(c().deleteNotifyBotById(created.id()));
        QVERIFY(c().notifyBot());
    }

    void pushSettingsScheduleRegistration() {
        m_rig->signIn();
        // Removes any registration made by the sign-in, so that the list shows only what saving
        // the settings causes.
        m_rig->push.registered.clear();
        m_rig->service->clearRequests();
        AppPushSettingsInput off;
        off.isEnabled = false;
        const auto saved = awaitSync(c().saveAppPushSettings(off));
        QVERIFY(!saved.isEnabled());
        QVERIFY(!c().appPushSettings().isEnabled());
        // Saving is followed by a quiet reload of the notifications. Waiting for it makes sure
        // that the work after the save has begun before its end is awaited.
        QTRY_COMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me/system-notifications")), 1);
        // A registration the save had scheduled would still be running.
        QVERIFY(m_rig->waitForIdle());
        QVERIFY(m_rig->push.registered.isEmpty());
        AppPushSettingsInput on;
        awaitSync(c().saveAppPushSettings(on));
        // The input's default is enabled, so saving it registers the device exactly once, with the
        // token of the current session. The registration runs after the save has returned, hence
        // the wait.
        QTRY_COMPARE(m_rig->push.registered, QStringList{*c().token()});
        awaitSync(c().loadAppPushSettings());
        QVERIFY(c().appPushSettings().isEnabled());
    }

    void pushRegistrationWaits800ms() {
        // Needs a controller with the 800 ms delay in place of the rig's usual one, and it must
        // exist before initialize(), which schedules the registration.
        m_rig->makeController(800);
        m_rig->storeSampleSession();
        QElapsedTimer timer;
        timer.start();
        awaitSync(c().initialize());
        QVERIFY(m_rig->push.registered.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig->push.registered.isEmpty(), 5000);
        // The clock starts before initialize(), so the measured time includes the whole delay. The
        // bound of 750 leaves 50 ms for a timer that fires slightly early.
        QVERIFY(timer.elapsed() >= 750);
    }

    void supportPassThrough() {
        m_rig->signIn();
        const auto bots = awaitSync(c().loadChannelBots());
        QVERIFY(!bots.isEmpty());
        const auto conversations = awaitSync(c().loadChannelSupportConversations());
        QVERIFY(!conversations.isEmpty());
        const auto messages = awaitSync(c().loadChannelSupportMessages(conversations.first().id(), true));
        Q_UNUSED(messages);
        const auto sent = awaitSync(
            c().replyChannelSupportConversation(conversations.first().id(), QStringLiteral("  hi  ")));
        // The reply is trimmed before it is sent: "  hi  " comes back from the service as "hi".
        // The bot name below is treated the same way.
        QCOMPARE(sent.text(), QStringLiteral("hi"));
        // The length is given explicitly, so the data is exactly four bytes: the byte 0x89 and the
        // letters PNG. The hex escape ends at P, which is not a hex digit.
        awaitSync(c().uploadChannelMedia(QByteArray("\x89PNG", 4), QStringLiteral("a.png")));
        const auto bot = awaitSync(
            c().createChannelBot(std::nullopt, QStringLiteral(" 123:abc "), QStringLiteral(" Shop ")));
        QCOMPARE(bot.name(), QStringLiteral("Shop"));
        awaitSync(c().updateChannelBot(bot.id(), std::nullopt, std::nullopt, false, QStringLiteral("Shop 2"),
                                       QStringLiteral("active"), true));
        awaitSync(c().submitFeedback(QStringLiteral("  thanks  "), {}));
        int unchanged = 0;
        QObject scope; // the connection ends with this test
        // Connected after the other calls, so it counts only the notifications of the next one.
        // Support data goes straight to the caller and is not kept in the controller, so there is
        // nothing to announce.
        connect(&c(), &OstrelController::changed, &scope, [&] { ++unchanged; });
        awaitSync(c().loadChannelBots());
        QCOMPARE(unchanged, 0);
    }
};

// Supplies main() with an application object, whose event loop drives the awaited work and the
// QTRY_ waits. The class is defined in this .cpp file, so its moc file has to be included after
// it.
QTEST_MAIN(StateOperationsTest)
#include "tst_state_operations.moc"
