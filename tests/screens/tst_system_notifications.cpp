// The system notifications page against a controller on the dev service:
// its tables, what it shows as the controller changes, taps and refreshes.
#include "network_idle.h"
#include "push_fixture.h"
#include "state_fixture.h"

#include "base/utils/formatters.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "screens/system_notifications_page.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/progress_ring.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/theme/apply_app_theme.h"

#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <QCoro/QCoroSignal>

// Follows notifications from the dev service through the controller into the page, and taps and
// refreshes back out of it. This class reaches the page's private tables and roles for the tests.
// Rig joins a signed-in controller, a window with the page open and a RefreshGate that counts
// refreshes and can hold them. Most page tests load the list through the controller first and open
// the page afterwards, so the first load is not counted as a refresh. The page's widgets are found
// by object name and its rows read through model roles.
class SystemNotificationsPageTestAccess {
public:
    static std::optional<SystemNotificationAction> actionFor(const QString &type) {
        return SystemNotificationsPage::_actionFor(type);
    }
    static QString actionLabel(const QString &type) { return SystemNotificationsPage::_actionLabel(type); }
    static AppIconGlyph iconFor(const QString &type) { return SystemNotificationsPage::_iconFor(type); }
    static QColor toneColor(const QString &tone) { return SystemNotificationsPage::_toneColor(tone); }
    static int timeRole() { return SystemNotificationsPage::TimeRole; }
    static int actionLabelRole() { return SystemNotificationsPage::ActionLabelRole; }
    static int unreadRole() { return SystemNotificationsPage::UnreadRole; }
};
using Access = SystemNotificationsPageTestAccess;

// The data tables below carry these two types as columns, so QVariant has to be able to hold them.
Q_DECLARE_METATYPE(std::optional<SystemNotificationAction>)
Q_DECLARE_METATYPE(AppIconGlyph)

namespace {

// Serves both to queue a prepared answer for the list request and, with "/read-all" added, to
// count the marking requests.
const QString kListPath = QStringLiteral("/api/v1/ostrel/me/system-notifications");

QJsonObject notification(qint64 id, const QString &title, const QString &actionType = {},
                         const QString &createdAt = {}) {
    QJsonObject n{{QStringLiteral("id"), id},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("body"), QStringLiteral("正文 ") + title},
                  {QStringLiteral("tone"), QStringLiteral("info")}};
    // An optional field that is not given is left out of the object, not sent empty, so the page
    // is tested against keys that are absent. "read_at" is not set at all, which makes the
    // notification unread.
    if (!actionType.isEmpty())
        n.insert(QStringLiteral("action_type"), actionType);
    if (!createdAt.isEmpty())
        n.insert(QStringLiteral("created_at"), createdAt);
    return n;
}

DevReply listReply(const QList<QJsonObject> &items) {
    QJsonArray array;
    for (const QJsonObject &item : items)
        array.append(item);
    // Counts the items without a "read_at" key, so the count agrees with the list: two items, one
    // of them with the key, give 1. The key alone matters, whatever its value.
    int unread = 0;
    for (const QJsonObject &item : items)
        unread += item.contains(QStringLiteral("read_at")) ? 0 : 1;
    return DevReply::json({{QStringLiteral("items"), array}, {QStringLiteral("unread_count"), unread}});
}

// Holds each refresh until released.
class RefreshGate : public QObject {
    Q_OBJECT
public:
    // Raised before any waiting, so a refresh that is being held is already counted.
    int calls = 0;
    // Read when a refresh starts; clearing it later does not free one that is already waiting,
    // only release() does.
    bool hold = false;
    SystemNotificationsPage::RefreshCallback callback(OstrelController &controller) {
        // The captures live in the closure and not in the coroutine's frame, so the callback, the
        // gate and the controller must all outlive a refresh that is suspended here.
        return [this, &controller]() -> QCoro::Task<> {
            ++calls;
            // Waits for the next emission only. A release() that comes before the refresh has
            // reached this point is lost, so the tests first wait for `calls` to rise.
            if (hold)
                co_await qCoro(this, &RefreshGate::released);
            co_await controller.loadSystemNotifications();
        };
    }
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();
};

// Members are destroyed in reverse order: the window goes before the gate and the controller, to
// which the page holds references. The action callback captures the Rig itself, so it has to stay
// where it was opened.
struct Rig {
    StateRig state;
    RefreshGate refresh;
    // Collects the actions in the order the page reports them; nothing is navigated to.
    QList<SystemNotificationAction> actions;
    std::unique_ptr<TestWindow> window;
    // Does not own the page. It turns null when the page is destroyed, which lets a test check
    // that the page is still there.
    QPointer<SystemNotificationsPage> page;

    OstrelController &c() { return *state.controller; }
    QString token() { return c().token().value_or(QString()); }

    // The test's first step. False means the service side did not come up, and the test must stop
    // there; signing in gives token() the value needed to add notifications.
    bool setUp(const DevCertificates &certificates) {
        if (!state.setUp(certificates))
            return false;
        state.signIn();
        return true;
    }
    void open(const QString &locale = QStringLiteral("zh_CN"), QSize size = QSize(1100, 820)) {
        // The window comes first because its navigator takes the page.
        window = std::make_unique<TestWindow>(size, locale);
        page = new SystemNotificationsPage(
            c(), [this](SystemNotificationAction action) { actions.append(action); }, refresh.callback(c()));
        openModal(page, window->navigator, SystemNotificationsPage::kModalWidth, true);
        // Lets what opening has posted run before the first read, so a test can look at rows and
        // geometry straight after open().
        flushPostedEvents();
    }
    // Looked up by name on each call, like the other widgets here. The page must be open, since
    // the results are used without a null check.
    QListView *list() const {
        return page->findChild<QListView *>(QStringLiteral("systemNotificationsList"));
    }
    QAbstractItemModel *model() const { return list()->model(); }
    QVariant data(int row, int role) const { return model()->data(model()->index(row, 0), role); }
    // The body is a stack of which one page shows at a time: the list's container, the loading
    // indicator or the empty state.
    QWidget *shownBody() const {
        return page->findChild<QStackedWidget *>(QStringLiteral("systemNotificationsBody"))->currentWidget();
    }
    QString unreadText() const {
        return page->findChild<QLabel *>(QStringLiteral("systemNotificationsUnreadCount"))->text();
    }
    QToolButton *refreshButton() const {
        return page->findChild<QToolButton *>(QStringLiteral("systemNotificationsRefreshButton"));
    }
    bool refreshRingShown() const {
        return page->findChild<AppProgressRing *>(QStringLiteral("systemNotificationsRefreshRing"))
            ->isVisible();
    }
    // Compares with the title as the page shows it, which may be a localized one, and gives the
    // first match. On -1 the index would be invalid and the data empty, so the tests check for it
    // before going on.
    int rowOf(const QString &title) const {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (data(row, Qt::DisplayRole).toString() == title)
                return row;
        return -1;
    }
    // The painted action button sits at the start of the card's last line.
    QPoint buttonCentre(int row) const {
        // The button is painted and not a widget, so its place is worked out from the card: 16 +
        // 36 + 14 + 20 = 86 from the left edge and 34 up from the bottom. A card from x 0 with its
        // bottom at 199 gives (86, 165). These numbers have to follow any change in how the card
        // is painted.
        const QRect r = list()->visualRect(model()->index(row, 0));
        return QPoint(r.left() + 16 + 36 + 14 + 20, r.bottom() - 16 - 18);
    }
    // A reload of `items`, the controller's flag raised first, answered late.
    void reloadSlowly(const QList<QJsonObject> &items, std::chrono::milliseconds delay) {
        // Answer and delay are queued before the load starts, so that its request meets both. The
        // task is not awaited: the caller gets control back while the load runs and can look at
        // the page in that state.
        state.service->queueFaultFor("GET", kListPath, listReply(items));
        state.service->queueHeadDelay(delay);
        runTask(page, c().loadSystemNotifications(), "test reload");
    }
};

} // namespace

class SystemNotificationsTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        m_certificates = DevCertificates::generate();
    }
    // Runs after the test's Rig has left its scope, so events posted while it was torn down are
    // dealt with before the next test.
    void cleanup() { flushPostedEvents(); }

    void actionTable_data() {
        using A = SystemNotificationAction;
        // One row gives all three results for a type, so an action without a label, or an icon
        // that belongs to another type, shows up here.
        QTest::addColumn<QString>("type");
        QTest::addColumn<std::optional<SystemNotificationAction>>("action");
        QTest::addColumn<QString>("label");
        QTest::addColumn<AppIconGlyph>("icon");
        QTest::newRow("notify_bot") << "notify_bot" << std::optional(A::notifyBot) << "查看 Bot"
                                    << AppIconGlyph::smartToy;
        QTest::newRow("telegram_api")
            << "telegram_api" << std::optional(A::telegramApi) << "查看 API" << AppIconGlyph::key;
        QTest::newRow("subscriptions")
            << "subscriptions" << std::optional(A::subscriptions) << "查看订阅" << AppIconGlyph::bellRinging;
        // The singular is accepted as another spelling and gives the same three results as the
        // plural.
        QTest::newRow("subscription")
            << "subscription" << std::optional(A::subscriptions) << "查看订阅" << AppIconGlyph::bellRinging;
        // White space around the type is dropped, a line break included.
        QTest::newRow("app_push with spaces")
            << "  app_push \n"
            << std::optional(A::appPush) << "调整推送" << AppIconGlyph::phone;
        // Case counts: a known type in capitals is as good as unknown. The last three rows share
        // the fallback of no action, an empty label and the mail icon.
        QTest::newRow("capitals") << "APP_PUSH" << std::optional<A>() << "" << AppIconGlyph::mailOutline;
        QTest::newRow("empty") << "" << std::optional<A>() << "" << AppIconGlyph::mailOutline;
        QTest::newRow("unknown") << "billing" << std::optional<A>() << "" << AppIconGlyph::mailOutline;
    }
    void actionTable() {
        QFETCH(QString, type);
        QFETCH(std::optional<SystemNotificationAction>, action);
        QFETCH(QString, label);
        QFETCH(AppIconGlyph, icon);
        QCOMPARE(Access::actionFor(type), action);
        QCOMPARE(Access::actionLabel(type), label);
        QCOMPARE(Access::iconFor(type), icon);
    }

    void actionText_data() {
        QTest::addColumn<SystemNotificationAction>("action");
        QTest::addColumn<QString>("text");
        // The text is the type's name, a dot and the enumerator, spelled out for each so that a
        // change in any of them is noticed.
        QTest::newRow("notifyBot") << SystemNotificationAction::notifyBot
                                   << "SystemNotificationAction.notifyBot";
        QTest::newRow("telegramApi") << SystemNotificationAction::telegramApi
                                     << "SystemNotificationAction.telegramApi";
        QTest::newRow("subscriptions")
            << SystemNotificationAction::subscriptions << "SystemNotificationAction.subscriptions";
        QTest::newRow("appPush") << SystemNotificationAction::appPush << "SystemNotificationAction.appPush";
    }
    void actionText() {
        QFETCH(SystemNotificationAction, action);
        QFETCH(QString, text);
        QCOMPARE(systemNotificationActionText(action), text);
    }

    void toneTable_data() {
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("success") << "success" << AppColors::primary;
        QTest::newRow("warning") << "warning" << AppColors::secondary;
        // Spaces around a tone are dropped, as with the types, while "Success" below falls back to
        // the colour that "info" has.
        QTest::newRow("error, spaced") << " error " << AppColors::error;
        QTest::newRow("info") << "info" << AppColors::tertiary;
        QTest::newRow("empty") << "" << AppColors::tertiary;
        QTest::newRow("capitals") << "Success" << AppColors::tertiary;
        QTest::newRow("unknown") << "danger" << AppColors::tertiary;
    }
    void toneTable() {
        QFETCH(QString, tone);
        QFETCH(QRgb, colour);
        // rgba() includes the alpha channel, so a colour of the right hue but another opacity
        // fails as well.
        QCOMPARE(Access::toneColor(tone).rgba(), colour);
    }

    void followsTheController_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("unreadBefore");
        QTest::addColumn<QString>("unreadAfter");
        // Of the five sample notifications one is already read, which leaves 4; after marking, the
        // count is written as 0 and not hidden.
        QTest::newRow("zh-cn") << "zh_CN"
                               << "4 条未读"
                               << "0 条未读";
        QTest::newRow("en") << "en"
                            << "4 unread"
                            << "0 unread";
    }
    // The sample list in the controller's order with its unread marks, which
    // go once marking as seen completes; the page itself marks nothing.
    void followsTheController() {
        QFETCH(QString, locale);
        QFETCH(QString, unreadBefore);
        QFETCH(QString, unreadAfter);
        Rig rig;
        QVERIFY(rig.setUp(m_certificates));
        awaitSync(rig.c().loadSystemNotifications());
        // Forgets the requests of signing in and loading, so the count of "/read-all" further down
        // covers only the time the page is open.
        rig.state.service->clearRequests();
        rig.open(locale);
        // A copy taken before anything is marked; the rows are compared with it one for one.
        const QList<SystemNotificationRecord> records = rig.c().systemNotifications();
        QCOMPARE(records.size(), 5);
        QCOMPARE(rig.shownBody(), rig.list()->parentWidget());
        QCOMPARE(rig.model()->rowCount(), 5);
        for (int row = 0; row < 5; ++row) {
            // Expected through the same localizing function the app has, as the service's own
            // titles are not what the page has to show.
            QCOMPARE(rig.data(row, Qt::DisplayRole).toString(),
                     localizeSystemNotificationTitle(rig.page, records.at(row).title()));
            QCOMPARE(rig.data(row, Access::unreadRole()).toBool(), !records.at(row).readAt().has_value());
        }
        QCOMPARE(rig.unreadText(), unreadBefore);
        // That a request was not sent can be checked only once the network is idle; without the
        // wait the count would be 0 merely for being early.
        QVERIFY(rig.state.waitForIdle()); // nothing marks them on its own
        QCOMPARE(rig.state.count("POST", kListPath + QStringLiteral("/read-all")), 0);

        awaitSync(rig.c().markSystemNotificationsAsSeen());
        // Read without polling: when the awaited marking has finished, the page has to have
        // followed already.
        QCOMPARE(rig.unreadText(), unreadAfter);
        for (int row = 0; row < 5; ++row)
            QVERIFY(!rig.data(row, Access::unreadRole()).toBool());
    }

    // The time is the created time as "YYYY-MM-DD HH:MM", or nothing; the
    // button label only for a known action.
    void timeAndButton() {
        Rig rig;
        QVERIFY(rig.setUp(m_certificates));
        const QString created = QStringLiteral("2026-03-04T05:06:07Z");
        rig.state.api->addSystemNotification(
            rig.token(), notification(9001, QStringLiteral("有时间"), QStringLiteral("app_push"), created));
        // Has neither a creation time nor an action type, so both of its roles have to come out as
        // empty strings and not as some placeholder.
        rig.state.api->addSystemNotification(rig.token(), notification(9002, QStringLiteral("无时间")));
        awaitSync(rig.c().loadSystemNotifications());
        rig.open();
        // Found by title, since the order among the sample notifications is up to the service and
        // the controller.
        const int timed = rig.rowOf(QStringLiteral("有时间"));
        const int untimed = rig.rowOf(QStringLiteral("无时间"));
        QVERIFY(timed >= 0 && untimed >= 0);
        // The expected text goes through the same parser and formatter, so this checks which field
        // the page uses and that it formats it.
        QCOMPARE(rig.data(timed, Access::timeRole()).toString(), formatDateTime(*parseDateTime(created)));
        QCOMPARE(rig.data(timed, Access::actionLabelRole()).toString(), QStringLiteral("调整推送"));
        QCOMPARE(rig.data(untimed, Access::timeRole()).toString(), QString());
        QCOMPARE(rig.data(untimed, Access::actionLabelRole()).toString(), QString());
        // The button takes room of its own.
        QVERIFY(rig.list()->visualRect(rig.model()->index(timed, 0)).height() >
                rig.list()->visualRect(rig.model()->index(untimed, 0)).height() + 30);
    }

    // A tap on the card and one on its button do the same; a notification
    // without a known action does nothing; Enter taps the current one.
    void tapsCallTheAction() {
        Rig rig;
        QVERIFY(rig.setUp(m_certificates));
        awaitSync(rig.c().loadSystemNotifications());
        rig.open();
        QListView *list = rig.list();
        const int subscriptions = rig.rowOf(QStringLiteral("订阅已开启"));
        const int welcome = rig.rowOf(QStringLiteral("欢迎使用"));
        const int bot = rig.rowOf(QStringLiteral("Telegram Bot 转发"));
        QVERIFY(subscriptions >= 0 && welcome >= 0 && bot >= 0);
        // A point near the card's top, well away from the button on its last line, so this is a
        // tap on the card itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(rig.model()->index(subscriptions, 0)).topLeft() + QPoint(120, 24));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rig.buttonCentre(subscriptions));
        // Scrolled into view first, because a click outside the viewport's visible part would hit
        // nothing. The events are processed so that visualRect() gives the place after the scroll.
        list->scrollTo(rig.model()->index(welcome, 0));
        QCoreApplication::processEvents();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(rig.model()->index(welcome, 0)).center());
        // The key acts on the current row, which therefore has to be set, and the list needs the
        // focus to receive it.
        list->setCurrentIndex(rig.model()->index(bot, 0));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        // Four gestures, three actions: the card and the button of the subscription row, then
        // Enter on the bot row. The tap on the welcome card between them adds nothing.
        QCOMPARE(rig.actions, (QList<SystemNotificationAction>{SystemNotificationAction::subscriptions,
                                                               SystemNotificationAction::subscriptions,
                                                               SystemNotificationAction::notifyBot}));
        QVERIFY(rig.page); // the page stays open
    }

    // An empty list while loading shows only the centred indicator; after
    // loading, the empty state whose "刷新" runs the refresh.
    void emptyWhileAndAfterLoading() {
        Rig rig;
        QVERIFY(rig.setUp(m_certificates));
        // An empty answer queued for the list request stands in for the sample notifications, so
        // the page opens with no rows.
        rig.state.service->queueFaultFor("GET", kListPath, listReply({}));
        awaitSync(rig.c().loadSystemNotifications());
        rig.open();
        QVERIFY(rig.c().systemNotifications().isEmpty());
        // The delay of 800 ms keeps the load running long enough for the checks below to see the
        // page in its loading state.
        rig.reloadSlowly({}, std::chrono::milliseconds(800));
        QTRY_VERIFY(rig.c().loadingSystemNotifications());
        QCOMPARE(rig.shownBody()->objectName(), QStringLiteral("systemNotificationsLoading"));
        QVERIFY(!rig.refreshButton()->isEnabled());
        QVERIFY(rig.refreshRingShown());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.c().loadingSystemNotifications(), 5000);
        // The cast doubles as the check: were the list or the indicator still showing, it would
        // give null.
        auto *empty = qobject_cast<AppEmptyState *>(rig.shownBody());
        QVERIFY(empty);
        QCOMPARE(empty->findChild<QLabel *>(QStringLiteral("appEmptyStateTitle"))->text(),
                 QStringLiteral("暂无系统消息"));
        QVERIFY(rig.refreshButton()->isEnabled());
        QVERIFY(!rig.refreshRingShown());
        QCOMPARE(empty->actionButton()->text(), QStringLiteral("刷新"));
        empty->actionButton()->click();
        // The page calls the given callback and does not load by itself, so the gate counts
        // exactly this click.
        QTRY_COMPARE(rig.refresh.calls, 1);
    }

    // A failed refresh belongs to the loading operation: the page shows no
    // toast of its own, whether the button or the pull started it.
    void failedRefreshShowsNoToast_data() {
        QTest::addColumn<bool>("pull");
        QTest::newRow("button") << false;
        QTest::newRow("pull") << true;
    }
    void failedRefreshShowsNoToast() {
        QFETCH(bool, pull);
        Rig rig;
        QVERIFY(rig.setUp(m_certificates));
        rig.state.api->addSystemNotification(rig.token(), notification(8100, QStringLiteral("一条")));
        // Loaded before the failure is queued, since this request would otherwise take the failure
        // meant for the refresh.
        awaitSync(rig.c().loadSystemNotifications());
        rig.open();
        rig.state.service->queueFaultFor("GET", kListPath, serviceError(QStringLiteral("服务繁忙")));
        // Keeps the warning out of the log and also demands it: Qt Test fails a test whose
        // expected message does not come. The failure thus has to be logged even though nothing is
        // shown.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refresh failed:")));
        if (pull) {
            QWidget *viewport = rig.list()->viewport();
            const QPoint at = viewport->rect().center();
            // Three notches of 120 upwards with the list at its top, enough to set off the pull.
            for (int i = 0; i < 3; ++i) {
                QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(viewport, &wheel);
            }
        } else {
            rig.refreshButton()->click();
        }
        // That no toast appears is checked last, after the refresh was called, the loading flag
        // fell and the network went idle; earlier it would prove nothing.
        QTRY_COMPARE(rig.refresh.calls, 1);
        QTRY_VERIFY(!rig.c().loadingSystemNotifications());
        QVERIFY(waitNetworkIdle(rig.c()));
        QVERIFY(toastText().isEmpty());
    }

    // During a reload a list stays; only the header button turns into the
    // small indicator.
    void listStaysWhileReloading() {
        Rig rig;
        QVERIFY(rig.setUp(m_certificates));
        awaitSync(rig.c().loadSystemNotifications());
        rig.open();
        rig.refreshButton()->click();
        QTRY_COMPARE(rig.refresh.calls, 1);
        // A single notification replaces the longer sample list, so the row count of 1 at the end
        // shows that the new answer was taken in.
        rig.reloadSlowly({notification(1, QStringLiteral("一条"))}, std::chrono::milliseconds(800));
        QTRY_VERIFY(rig.c().loadingSystemNotifications());
        QCOMPARE(rig.shownBody(), rig.list()->parentWidget());
        // Disabled for the whole load, so a second refresh cannot be started by the button
        // meanwhile.
        QVERIFY(!rig.refreshButton()->isEnabled());
        QVERIFY(rig.refreshRingShown());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.c().loadingSystemNotifications(), 5000);
        QCOMPARE(rig.model()->rowCount(), 1);
        QVERIFY(rig.refreshButton()->isEnabled());
    }

    // Wheeling up past the top refreshes once and shows the pull indicator
    // until the refresh ends; wheeling lower down the list does not.
    void pullToRefresh() {
        Rig rig;
        QVERIFY(rig.setUp(m_certificates));
        // Ten more than the samples, in a window only 600 high, so that the list can scroll at
        // all; the check on the bar's maximum makes sure of it.
        for (int i = 0; i < 10; ++i)
            rig.state.api->addSystemNotification(rig.token(),
                                                 notification(8000 + i, QStringLiteral("消息 %1").arg(i)));
        awaitSync(rig.c().loadSystemNotifications());
        rig.open(QStringLiteral("zh_CN"), QSize(1100, 600));
        QListView *list = rig.list();
        QScrollBar *bar = list->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Set after the first load, which goes straight to the controller. From here on a refresh
        // stays open until release(), so its indicator can be looked at without a race.
        rig.refresh.hold = true;
        const auto wheelUp = [&] {
            const QPoint at = list->viewport()->rect().center();
            QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(list->viewport(), &wheel);
        };
        // Halfway down, the same three notches only scroll. The events are flushed before the
        // count is read, so a refresh begun from a posted event would be seen.
        bar->setValue(bar->maximum() / 2);
        for (int i = 0; i < 3; ++i)
            wheelUp();
        flushPostedEvents();
        QCOMPARE(rig.refresh.calls, 0);
        bar->setValue(bar->minimum());
        for (int i = 0; i < 3; ++i)
            wheelUp();
        QTRY_COMPARE(rig.refresh.calls, 1);
        auto *ring = list->findChild<AppProgressRing *>(QStringLiteral("systemNotificationsPullRing"));
        QVERIFY(ring->isVisible());
        // A second full pull while the first refresh is still held must not add a call.
        for (int i = 0; i < 3; ++i)
            wheelUp();
        flushPostedEvents();
        QCOMPARE(rig.refresh.calls, 1); // one pull at a time
        // Lets the held refresh go on to the real load; the indicator goes only when that has
        // ended too, hence the polling.
        rig.refresh.release();
        QTRY_VERIFY(!ring->isVisible());
    }

    // Marking as seen changes the rows in place: the list keeps its place.
    void markingSeenKeepsTheScroll() {
        Rig rig;
        QVERIFY(rig.setUp(m_certificates));
        for (int i = 0; i < 10; ++i)
            rig.state.api->addSystemNotification(rig.token(),
                                                 notification(7000 + i, QStringLiteral("通知 %1").arg(i)));
        awaitSync(rig.c().loadSystemNotifications());
        rig.open(QStringLiteral("zh_CN"), QSize(1100, 600));
        QScrollBar *bar = rig.list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        const int at = bar->value();
        // Guards the comparison at the end: in a list too short to scroll the value would be 0
        // before and after, and the test would pass without testing anything.
        QVERIFY(at > 0);
        // Counts resets from just before the marking, so rows started anew are noticed even if the
        // scroll value came out the same.
        QSignalSpy resets(rig.model(), &QAbstractItemModel::modelReset);
        awaitSync(rig.c().markSystemNotificationsAsSeen());
        // A view may put off its layout until events are handled, so a jump would show only after
        // this.
        QCoreApplication::processEvents();
        QCOMPARE(resets.size(), 0);
        QCOMPARE(bar->value(), at);
    }

    void backCloses() {
        Rig rig;
        QVERIFY(rig.setUp(m_certificates));
        // Opened without loading anything first: the header's buttons have to be there and work
        // whatever the list holds.
        rig.open();
        QCOMPARE(
            rig.page->findChild<QToolButton *>(QStringLiteral("systemNotificationsBackButton"))->toolTip(),
            QStringLiteral("返回"));
        QCOMPARE(rig.refreshButton()->toolTip(), QStringLiteral("刷新数据"));
        rig.page->findChild<QToolButton *>(QStringLiteral("systemNotificationsBackButton"))->click();
        // Polled, as the click may only begin the closing and the navigator can hold the page a
        // moment longer.
        QTRY_VERIFY(!topModal(rig.window->navigator));
    }
};

// QTEST_MAIN supplies the application object that widgets need. The moc output is included below
// because this source itself declares classes with Q_OBJECT, the gate and the test.
QTEST_MAIN(SystemNotificationsTest)
#include "tst_system_notifications.moc"
