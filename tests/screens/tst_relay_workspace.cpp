// The relay workspace against the dev service: when it loads, the bot
// cards with their week and the summed overview, the empty states, guest
// mode, and the main screen's fresh page per tab switch.
#include "base/utils/bidi_isolate.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "relay_fixture.h"

#include "screens/ostrel_dashboard.h"
#include "widgets/bots/relay_bot_card.h"
#include "widgets/layout/dashboard_top_bar.h"

#include <QStackedWidget>

class RelayWorkspaceTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;
    std::unique_ptr<StateRig> m_rig;
    int m_loginRequests = 0;

    OstrelController &controller() { return *m_rig->controller; }
    QString token() { return controller().token().value_or(QString()); }
    int listLoads() const { return m_rig->count("GET", kBotsPath); }

    RelayBotsWorkspacePage::Params params(bool guest, bool active) {
        RelayBotsWorkspacePage::Params p;
        p.guestMode = guest;
        p.active = active;
        p.onRequireLogin = [this] { ++m_loginRequests; };
        return p;
    }

    struct Window : TestWindow {
        RelayBotsWorkspacePage *page;
        Window(OstrelController &c, RelayBotsWorkspacePage::Params p, int width = 1000)
            : TestWindow(QSize(width, 760)) {
            page = new RelayBotsWorkspacePage(c, std::move(p));
            setHome(page);
        }
    };

    static RelayBotCard *card(RelayBotsWorkspacePage *page, qint64 id) {
        return page->findChild<RelayBotCard *>(QStringLiteral("relayBotCard_%1").arg(id));
    }

private Q_SLOTS:
    void initTestCase() { m_certificates = DevCertificates::generate(); }
    void init() {
        m_rig = std::make_unique<StateRig>();
        QVERIFY(m_rig->setUp(m_certificates));
        m_rig->signIn();
        m_rig->service->clearRequests();
        m_loginRequests = 0;
    }
    void cleanup() {
        QTest::qWait(20);
        m_rig.reset();
    }

    // Loads once, the first time it is active; never while inactive or a guest.
    void activation_data() {
        QTest::addColumn<bool>("createdActive");
        QTest::newRow("created active") << true;
        QTest::newRow("activated later") << false;
    }
    void activation() {
        QFETCH(bool, createdActive);
        Window w(controller(), params(false, createdActive));
        // Under the sanitizers the first load can take longer than a settle.
        if (createdActive)
            QTRY_COMPARE(listLoads(), 1);
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(listLoads(), createdActive ? 1 : 0);
        if (!createdActive) {
            QVERIFY(!w.page->loading());
            w.page->setParams(params(false, true));
            QTRY_COMPARE(listLoads(), 1);
        }
        QTRY_VERIFY(!w.page->bots().isEmpty());
        // Off and on again: no second load.
        w.page->setParams(params(false, false));
        w.page->setParams(params(false, true));
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(listLoads(), 1);
        // A guest period, then signed in and active: loads again.
        w.page->setParams(params(true, false));
        w.page->setParams(params(false, true));
        QTRY_COMPARE(listLoads(), 2);
    }

    void guestLoadsNothingAndAsksForSignIn() {
        m_rig->api->removeNotifyBots(token());
        Window w(controller(), params(true, false));
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(botCalls(*m_rig), QStringList());
        QVERIFY(!w.page->loading());
        QCOMPARE(textOf(w.page, "relayBotsEmptyTitle"), QStringLiteral("把重要消息发回 Telegram"));
        auto *add = w.page->findChild<QAbstractButton *>(QStringLiteral("relayAddBotButton"));
        QCOMPARE(add->toolTip(), QStringLiteral("登录后配置中转"));
        // The sign-in glyph, not a person.
        const QImage shown = add->icon().pixmap(24).toImage();
        QCOMPARE(shown, appIcon(AppIconGlyph::login, QColor::fromRgba(AppColors::onPrimaryContainer))
                            .pixmap(24)
                            .toImage());
        QVERIFY(shown != appIcon(AppIconGlyph::person, QColor::fromRgba(AppColors::onPrimaryContainer))
                             .pixmap(24)
                             .toImage());
        add->click();
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(m_loginRequests, 1);
        QVERIFY(!pushedPanel(w.navigator));
    }

    // The empty state's texts take the page's width less its padding, with
    // no cap of their own.
    void emptyStateTakesTheWidth() {
        m_rig->api->removeNotifyBots(token());
        Window w(controller(), params(false, true));
        QTRY_VERIFY(!w.page->loading());
        QVERIFY(waitNetworkIdle(controller()));
        auto *area = w.page->findChild<QWidget *>(QStringLiteral("relayBotsEmptyState"));
        auto *title = w.page->findChild<QLabel *>(QStringLiteral("relayBotsEmptyTitle"));
        QVERIFY(area && title);
        QTRY_COMPARE(title->width(), area->width() - 48);
        QVERIFY(area->width() - 48 > 520);
    }

    void signedInWithoutBots() {
        m_rig->api->removeNotifyBots(token());
        Window w(controller(), params(false, true));
        QTRY_VERIFY(!w.page->loading());
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(textOf(w.page, "relayBotsEmptyTitle"), QStringLiteral("还没有中转机器人"));
        QVERIFY(!w.page->overview());
        QCOMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me/notify-bots/0/stats")), 0);
    }

    // Every bot's week asked at once; the summary adds them; a failed one is zeros.
    void statisticsTogetherAndSummed() {
        const QList<qint64> extra = m_rig->api->addSampleRelayBots(token());
        const qint64 first = awaitSync(controller().loadNotifyBots()).first().id();
        m_rig->service->clearRequests();
        // The first answer holds back; the other requests must come meanwhile.
        m_rig->service->queueFaultFor("GET", statsPath(extra.at(1)),
                                      serviceError(QStringLiteral("统计暂不可用")));
        // The list comes at once, the first statistics answer is held back:
        // the other two requests must arrive meanwhile.
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(1));
        // Wide margins, so that a loaded machine cannot tell one at a time
        // from all at once.
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(6000));
        Window w(controller(), params(false, true));
        QTRY_COMPARE(listLoads(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(requestsOf(*m_rig, "GET", kBotsPath + QLatin1Char('/')).size(), 3, 5000);
        QVERIFY(!w.page->overview().has_value());
        m_rig->service->answerDelayedNow();
        QTRY_VERIFY_WITH_TIMEOUT(w.page->overview().has_value(), 15000);
        for (const DevRequest &r : requestsOf(*m_rig, "GET", kBotsPath + QLatin1Char('/')))
            QCOMPARE(r.query.queryItemValue(QStringLiteral("range")), QStringLiteral("7d"));
        // Sample bot 18/17/1, the ready one 42/40/2, the failed one zeros.
        const NotifyBotRelayStats sum = *w.page->overview();
        QCOMPARE(sum.totalMessages(), 60);
        QCOMPARE(sum.totalSent(), 57);
        QCOMPARE(sum.totalFailed(), 3);
        QCOMPARE(textOf(w.page, "relayOverviewMessagesValue"), QStringLiteral("60"));
        QCOMPARE(textOf(w.page, "relayOverviewSentValue"), QStringLiteral("57"));
        QCOMPARE(textOf(w.page, "relayOverviewFailedValue"), QStringLiteral("3"));
        QCOMPARE(card(w.page, extra.at(1))->statsText(), QStringLiteral("近 7 天转发 0 · 失败 0"));
        QCOMPARE(card(w.page, extra.at(0))->statsText(), QStringLiteral("近 7 天转发 40 · 失败 2"));
        QCOMPARE(card(w.page, extra.at(0))->statusText(), QStringLiteral("中转可用"));
        QCOMPARE(card(w.page, extra.at(1))->nameText(), QStringLiteral("待配置机器人"));
        QCOMPARE(card(w.page, first)->nameText(), leftToRightRun(QStringLiteral("@ostrel_demo_bot")));
        // Not ready: the service's own status text, in every language.
        QCOMPARE(card(w.page, extra.at(1))->statusText(), QStringLiteral("未设置"));
        QVERIFY(card(w.page, first)->tappable());
    }

    // A failed list load: the toast, and the list on screen stays.
    void failedLoadKeepsList() {
        Window w(controller(), params(false, true));
        QTRY_VERIFY(w.page->overview().has_value());
        const int bots = int(w.page->bots().size());
        m_rig->service->queueFaultFor("GET", kBotsPath, serviceError(QStringLiteral("服务繁忙")));
        w.page->refresh();
        QTRY_COMPARE(toastText(), QStringLiteral("服务繁忙"));
        QVERIFY(!w.page->loading());
        QCOMPARE(int(w.page->bots().size()), bots);
        QVERIFY(w.page->overview().has_value());
    }

    // The main screen: a fresh page per switch to the tab, loading once each.
    void dashboardBuildsFreshPages() {
        OstrelDashboard dashboard(controller());
        dashboard.resize(1280, 800);
        dashboard.show();
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(listLoads(), 0);
        auto *tabs = dashboard.findChild<QStackedWidget *>(QStringLiteral("dashboardWorkspaces"));
        // The top bar's relay tab.
        Q_EMIT dashboard.findChild<DashboardTopBar *>()->workspaceChosen(1);
        QTRY_COMPARE(listLoads(), 1);
        auto *page = qobject_cast<RelayBotsWorkspacePage *>(tabs->currentWidget());
        QVERIFY(page);
        QCOMPARE(page->objectName(), QStringLiteral("desktop-relay-1"));
        QVERIFY(page->params().active);
        QTRY_VERIFY(page->overview().has_value());
        Q_EMIT dashboard.findChild<DashboardTopBar *>()->workspaceChosen(0);
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(listLoads(), 1);
        Q_EMIT dashboard.findChild<DashboardTopBar *>()->workspaceChosen(1);
        QTRY_COMPARE(listLoads(), 2);
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("desktop-relay-2"));
    }

    // Signing in while the relay tab is shown loads the page there at once.
    void signInOnRelayTabLoads() {
        awaitSync(controller().signOut());
        QVERIFY(waitNetworkIdle(controller()));
        OstrelDashboard dashboard(controller());
        dashboard.resize(1280, 800);
        dashboard.show();
        Q_EMIT dashboard.findChild<DashboardTopBar *>()->workspaceChosen(1);
        auto *tabs = dashboard.findChild<QStackedWidget *>(QStringLiteral("dashboardWorkspaces"));
        QPointer<RelayBotsWorkspacePage> page = qobject_cast<RelayBotsWorkspacePage *>(tabs->currentWidget());
        QVERIFY(page);
        QVERIFY(page->params().guestMode);
        QVERIFY(waitNetworkIdle(controller()));
        m_rig->service->clearRequests();
        awaitSync(controller().signInWithEmail(DevApi::kSampleEmail, QStringLiteral("ostrel-demo")));
        QTRY_VERIFY(page && page->params().active);
        QTRY_VERIFY(page->overview().has_value());
        QCOMPARE(tabs->currentWidget(), page.data());
        QCOMPARE(listLoads() >= 1, true);
    }
};

QTEST_MAIN(RelayWorkspaceTest)
#include "tst_relay_workspace.moc"
