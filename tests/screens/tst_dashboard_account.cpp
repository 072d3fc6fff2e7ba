// The account card and the system messages of the main screen, against the
// dev service: sign-out, the menu's and tiles' windows, the picture, the
// list's opening and the routing of its actions.
#include "base/utils/bidi_isolate.h"
#include "dashboard_fixture.h"

#include "screens/app_push_settings_page.h"
#include "screens/auth_screen.h"
#include "screens/language_settings_sheet.h"
#include "screens/system_notifications_page.h"
#include "screens/telegram_apis_panel.h"
#include "widgets/common/desktop_shortcut_tile.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/snack_bar.h"
#include "widgets/layout/dashboard_account_card.h"
#include "widgets/telegram/telegram_api_card.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

namespace {

// Drives the main screen through a DashboardRig, which ties the window, navigator, session
// controller and dev service together. Tests that need the screen open the rig signed in or as a
// guest, press a tile, menu entry or button, wait for the expected view in the topmost modal, and
// then check the controller, the workspace or the requests the service recorded. Clicks start
// tasks that go on after the click returns, so results are waited for, and checks that something
// did not happen come after the tasks have settled. One set of certificates serves all the rigs.
const QString kListPath = QStringLiteral("/api/v1/ostrel/me/system-notifications");
// Built from kListPath, which must stay above it: constants at namespace scope are initialised in
// the order they stand in the file.
const QString kReadAllPath = kListPath + QStringLiteral("/read-all");

// Looks the action up by object name, so the interface language does not matter. Triggering the
// result runs the entry without opening the menu, whose own event loop would hold up the test.
QAction *menuAction(DashboardRig &rig, const char *name) {
    return rig.access().accountCard().menu()->findChild<QAction *>(QString::fromLatin1(name));
}

// The view in the topmost modal, if it is a T.
template <typename T> T *topView(DashboardRig &rig) {
    // The search covers all descendants of the modal, so the view may sit deep inside it. Null
    // means that no modal is open or that the top one holds no T; a T in a modal further down is
    // not found.
    AppModalEntry *modal = rig.topModal();
    return modal ? modal->findChild<T *>() : nullptr;
}

// Gives null until the dialog is up, so it can serve as the condition of a QTRY_VERIFY as well as
// to fetch the button.
QPushButton *dialogButton(DashboardRig &rig, const char *name) {
    AppModalEntry *modal = rig.topModal();
    return modal ? modal->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
}

// Waits until the top modal is another one, not until there is none, because closing may uncover a
// modal below, as in actionRoutes. After close() the old pointer is only compared, never followed.
// A check that fails here returns from this helper only, and the calling test goes on.
void closeTopModal(DashboardRig &rig) {
    AppModalEntry *modal = rig.topModal();
    QVERIFY(modal);
    modal->close({});
    QTRY_VERIFY(rig.topModal() != modal);
}

} // namespace

// Lets QTest keep the enum in a data column and hand it back through QFETCH. The macro has to
// stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(SystemNotificationAction)
Q_DECLARE_METATYPE(DesktopWorkspaceTab)

class DashboardAccountTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();

private Q_SLOTS:
    // Runs once, before the first test, so the windows of all tests are built with the theme in
    // place.
    void initTestCase() { applyAppTheme(*qApp); }
    // Events still waiting when a test ends run here and not in the middle of the next one.
    void cleanup() { flushPostedEvents(); }

    void telegramApiSubtitle_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        // A count of 0 gets a text of its own that says what to set up, instead of a count of zero
        // credentials.
        QTest::newRow("zh-cn, none") << "zh_CN" << 0 << "配置 api_id / api_hash，授权与消息处理";
        QTest::newRow("zh-cn, two") << "zh_CN" << 2 << "2 组凭证 · 授权与消息处理";
        QTest::newRow("en, none") << "en" << 0
                                  << "Configure api_id / api_hash, sign-in and message processing";
        QTest::newRow("en, two") << "en" << 2 << "2 credentials · authorization and message processing";
    }
    void telegramApiSubtitle() {
        QFETCH(QString, locale);
        QFETCH(int, count);
        QFETCH(QString, expected);
        // The subtitle needs only a widget to take its locale from, so this test starts no rig and
        // no service.
        QWidget context;
        context.setLocale(QLocale(locale));
        QCOMPARE(DashboardAccountCard::telegramApiSubtitle(&context, count), expected);
    }

    // A guest's card: the placeholder name, no picture, and tiles that ask
    // for sign-in first.
    void guestCardAsksForSignIn() {
        DashboardRig rig;
        // The second argument decides the session: false opens the screen as a guest, true signed
        // in.
        QVERIFY(rig.open(m_certificates, false));
        DashboardAccountCard &card = rig.access().accountCard();
        QCOMPARE(card.findChild<ElidedText *>(QStringLiteral("accountCardName"))->text(),
                 QStringLiteral("Current user"));
        QVERIFY(!card.avatar()->showsPicture());
        QCOMPARE(card.appPushTile()->title(), QStringLiteral("App Push Settings"));
        card.appPushTile()->click();
        QTRY_VERIFY(topView<AuthScreen>(rig));
        QVERIFY(!topView<AppPushSettingsPage>(rig));
        closeTopModal(rig);
        // A follow-up to the closed sign-in would come from a task that is still running. Waiting
        // for idle gives it the chance to open something before the next line says that nothing
        // did.
        QVERIFY(rig.waitForIdle());
        QVERIFY(!rig.topModal()); // closed without signing in: nothing follows
    }

    // The language entry needs no account; its sheet starts on "system".
    void languageSheetOpensForAGuest() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false));
        menuAction(rig, "accountMenuLanguage")->trigger();
        QTRY_VERIFY(topView<LanguageSettingsSheet>(rig));
        QCOMPARE(topView<LanguageSettingsSheet>(rig)->languageCode(), QStringLiteral("system"));
    }

    // The picture comes from the service's host once, and shows.
    // The account menu opens inside the window in either direction.
    void menuOpensInsideTheWindow_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void menuOpensInsideTheWindow() {
        QFETCH(bool, rightToLeft);
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // The direction belongs to the whole application, so it is put back even when a check
        // returns early. The guard is declared before the rig and therefore runs after the rig has
        // been destroyed.
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false, QSize(1440, 900),
                         rightToLeft ? QStringLiteral("ar") : QStringLiteral("en")));
        rig.window->move(0, 0);
        QMenu *menu = rig.access().accountCard().menu();
        QRect shown;
        // The button's menu runs its own loop: looked at and closed from inside.
        QTimer watch;
        // The click below does not return while the menu is open, so the timer must be running
        // before it. On the first tick that finds the menu visible, it notes the geometry and
        // closes the menu, which ends the inner loop and lets the click return.
        connect(&watch, &QTimer::timeout, menu, [&] {
            if (menu->isVisible()) {
                shown = menu->geometry();
                menu->close();
            }
        });
        watch.start(5);
        rig.find<QToolButton>(QStringLiteral("accountMenuButton"))->click();
        // A default QRect is invalid, so a valid one means that the timer did see the menu open.
        QTRY_VERIFY(shown.isValid());
        // The menu is a window of its own and reports global coordinates, so the main window's
        // area is mapped to global ones before the two are compared.
        const QRect window(rig.window->mapToGlobal(QPoint()), rig.window->size());
        QVERIFY2(window.contains(shown), qPrintable(QStringLiteral("menu at %1,%2 %3x%4")
                                                        .arg(shown.x())
                                                        .arg(shown.y())
                                                        .arg(shown.width())
                                                        .arg(shown.height())));
    }

    void pictureLoadsOnce() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        AccountAvatar *avatar = rig.access().accountCard().avatar();
        QTRY_VERIFY(avatar->showsPicture());
        int downloads = 0;
        // The service records each request, so downloads are counted by the path of the pictures.
        for (const DevRequest &r : rig.service->requests())
            downloads += r.path.startsWith(QLatin1String("/static/avatars/")) ? 1 : 0;
        QVERIFY(downloads <= 1); // none when an earlier test of this run fetched it
        // The card wraps the name for bidirectional text, so the expected value is wrapped in the
        // same way; the bare display name would not compare equal.
        QCOMPARE(
            rig.access().accountCard().findChild<ElidedText *>(QStringLiteral("accountCardName"))->text(),
            isolatedName(rig.controller->user()->displayName()));
    }

    void signOut_data() {
        QTest::addColumn<QString>("answer"); // "cancel", "dismiss", "confirm"
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("dismissed") << "dismiss";
        QTest::newRow("confirmed") << "confirm";
    }
    // Only a confirmed sign-out ends the session, and it brings the
    // Subscriptions workspace back from wherever the user was.
    void signOut() {
        QFETCH(QString, answer);
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // Starting from the relay workspace makes both outcomes visible: a confirmed sign-out has
        // to move to subscriptions, and a cancelled one has to stay put.
        rig.find<AppSegmentedControl>("workspaceTabs")->segment(1)->click();
        QCOMPARE(rig.dashboard->workspaceTab(), DesktopWorkspaceTab::relay);
        menuAction(rig, "accountMenuSignOut")->trigger();
        QTRY_VERIFY(dialogButton(rig, "confirmDialogConfirmButton"));
        QCOMPARE(
            rig.topModal()->findChild<QLabel *>(QStringLiteral("confirmDialogText"))->accessibleName(),
            QStringLiteral("After signing out you will return to the Home intro page and need to sign in "
                           "again to continue."));
        if (answer == u"cancel")
            dialogButton(rig, "confirmDialogCancelButton")->click();
        else if (answer == u"dismiss")
            QTest::keyClick(rig.topModal(), Qt::Key_Escape);
        else
            dialogButton(rig, "confirmDialogConfirmButton")->click();
        QTRY_VERIFY(!rig.topModal());
        if (answer != u"confirm") {
            // A sign-out started by mistake would still be on its way when the dialog closes, so
            // the session is checked only after everything has settled.
            QVERIFY(rig.waitForIdle());
            QVERIFY(rig.controller->isAuthenticated());
            QCOMPARE(rig.dashboard->workspaceTab(), DesktopWorkspaceTab::relay);
            return;
        }
        // The dialog closes before the sign-out has finished, so its effects are waited for. The
        // session ending, the workspace and the name on the card can each follow at its own time.
        QTRY_VERIFY(!rig.controller->isAuthenticated());
        QTRY_COMPARE(rig.dashboard->workspaceTab(), DesktopWorkspaceTab::subscriptions);
        QVERIFY(!rig.controller->token());
        QTRY_COMPARE(
            rig.access().accountCard().findChild<ElidedText *>(QStringLiteral("accountCardName"))->text(),
            QStringLiteral("Current user"));
    }

    // The App push tile opens the settings page in its 620-wide modal.
    void appPushTileOpensTheSettings() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        rig.access().accountCard().appPushTile()->click();
        QTRY_VERIFY(topView<AppPushSettingsPage>(rig));
        // The constant is an upper limit, not an exact width, so the page may also be narrower.
        QVERIFY(topView<AppPushSettingsPage>(rig)->width() <= AppPushSettingsPage::kMaxWidth);
    }

    // The Telegram API tile opens the credentials list, 880 wide; a guest
    // signs in first.
    void telegramApiTileOpensTheCredentials() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.access().accountCard().telegramApiTile()->isEnabled());
        rig.access().accountCard().telegramApiTile()->click();
        QTRY_VERIFY(topView<TelegramApisPanel>(rig));
        QVERIFY(topView<TelegramApisPanel>(rig)->width() <= TelegramApisPanel::kModalWidth);
        // Compares the cards with the controller's own list, one card for each credential, so the
        // test does not depend on how many the dev service holds.
        QCOMPARE(topView<TelegramApisPanel>(rig)->cards().size(), rig.controller->telegramApis().size());
    }
    void telegramApiTileAsksAGuestToSignIn() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false));
        rig.access().accountCard().telegramApiTile()->click();
        QTRY_VERIFY(topView<AuthScreen>(rig));
        QVERIFY(!topView<TelegramApisPanel>(rig));
        closeTopModal(rig);
        // As with the push tile, giving up on the sign-in must not lead on to the page that was
        // asked for, and such a page could open only while tasks still run.
        QVERIFY(rig.waitForIdle());
        QVERIFY(!rig.topModal());
    }

    // Opening the list reloads it quietly and marks everything seen: one
    // read-all per opening, and a second press while it is open is ignored.
    void openingMarksSeenOnce() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // Loads the list beforehand so that there is something unread. Without a count above 0
        // here, reaching 0 later would prove nothing.
        awaitSync(rig.controller->loadSystemNotifications());
        QVERIFY(rig.controller->unreadSystemNotificationCount() > 0);
        auto *button = rig.find<QToolButton>("dashboardSystemMessagesButton");
        button->click();
        // The second press comes before any events have run, so the list cannot have appeared yet
        // and the press must be ignored on the strength of the opening alone.
        button->click();
        QTRY_VERIFY(topView<SystemNotificationsPage>(rig));
        QVERIFY(rig.dashboard->openingSystemNotifications());
        QTRY_COMPARE(rig.controller->unreadSystemNotificationCount(), 0);
        QTRY_COMPARE(rig.count("POST", kReadAllPath), 1);
        QVERIFY(rig.waitForSessionIdle());
        // The open list keeps tasks of its own running, so waiting for full idle would not end.
        // The present number is the baseline, and the extra press has been dealt with once the
        // count is back to it.
        const int running = runningTasks(); // the open list's
        button->click();
        QVERIFY(rig.waitForRunningTasks(running));
        QCOMPARE(rig.navigator->entries().size(), 1); // one list
        QCOMPARE(rig.count("POST", kReadAllPath), 1);
        closeTopModal(rig);
        // The next press would be ignored while the previous opening still counts as running, so
        // the flag has to fall first.
        QTRY_VERIFY(!rig.dashboard->openingSystemNotifications());
        button->click();
        QTRY_VERIFY(topView<SystemNotificationsPage>(rig));
        // The service's count runs over the whole test, so the second opening brings it from 1 to
        // 2.
        QTRY_COMPARE(rig.count("POST", kReadAllPath), 2);
    }

    // A guest gets the sign-in screen and no list, even after signing in.
    void guestGetsSignInInstead() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false));
        rig.find<QToolButton>("dashboardSystemMessagesButton")->click();
        QTRY_VERIFY(topView<AuthScreen>(rig));
        QVERIFY(!rig.dashboard->openingSystemNotifications());
        // Signs in behind the open screen. This is the moment at which a remembered request for
        // the list would wrongly be carried out.
        rig.signIn();
        flushPostedEvents();
        // The sign-in screen may have closed by itself after the sign-in, so it is closed here
        // only if it is still on top.
        if (topView<AuthScreen>(rig))
            closeTopModal(rig);
        QVERIFY(rig.waitForIdle());
        QVERIFY(!topView<SystemNotificationsPage>(rig));
        // The request count also catches a list that opened and went away again before the check
        // above.
        QCOMPARE(rig.count("POST", kReadAllPath), 0);
    }

    // A service refusal of the marking shows its message; the list stays.
    void markingFailureIsShown() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // Queued before the button is pressed, so the read-all request that the opening sends is
        // answered with the 503.
        rig.service->queueFaultFor(
            "POST", kReadAllPath,
            DevReply::json({{QStringLiteral("error"), QStringLiteral("服务繁忙")}}, 503));
        rig.find<QToolButton>("dashboardSystemMessagesButton")->click();
        QTRY_VERIFY(currentAppToast());
        QVERIFY(topView<SystemNotificationsPage>(rig));
    }

    void actionRoutes_data() {
        QTest::addColumn<SystemNotificationAction>("action");
        QTest::addColumn<DesktopWorkspaceTab>("from");
        // For actions that open a modal, this is the same as "from": the workspace behind must not
        // change.
        QTest::addColumn<DesktopWorkspaceTab>("to");
        QTest::addColumn<bool>("opensAppPush");
        QTest::addColumn<bool>("opensTelegramApis");
        QTest::newRow("notify bot") << SystemNotificationAction::notifyBot
                                    << DesktopWorkspaceTab::subscriptions << DesktopWorkspaceTab::relay
                                    << false << false;
        QTest::newRow("subscriptions from support")
            << SystemNotificationAction::subscriptions << DesktopWorkspaceTab::support
            << DesktopWorkspaceTab::subscriptions << false << false;
        QTest::newRow("app push") << SystemNotificationAction::appPush << DesktopWorkspaceTab::support
                                  << DesktopWorkspaceTab::support << true << false;
        QTest::newRow("telegram api")
            << SystemNotificationAction::telegramApi << DesktopWorkspaceTab::subscriptions
            << DesktopWorkspaceTab::subscriptions << false << true;
    }
    // Each action goes to its place behind the open list, which stays; the
    // relay page that was there is kept.
    void actionRoutes() {
        QFETCH(SystemNotificationAction, action);
        QFETCH(DesktopWorkspaceTab, from);
        QFETCH(DesktopWorkspaceTab, to);
        QFETCH(bool, opensAppPush);
        QFETCH(bool, opensTelegramApis);
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        auto *tabs = rig.find<AppSegmentedControl>("workspaceTabs");
        tabs->segment(1)->click(); // a relay page exists
        // The generation stands for the relay page that exists now. The same number at the end
        // means that the action did not replace the page.
        const int relayGeneration = rig.dashboard->relayPageGeneration();
        // The enum value is used as the segment's index, so the order of the tabs has to match the
        // order of DesktopWorkspaceTab.
        if (from != DesktopWorkspaceTab::relay)
            tabs->segment(int(from))->click();
        rig.find<QToolButton>("dashboardSystemMessagesButton")->click();
        QTRY_VERIFY(topView<SystemNotificationsPage>(rig));
        // Kept to compare at the end: the same pointer on top means that the list stayed open and
        // was not closed and opened again.
        AppModalEntry *list = rig.topModal();
        // The action is started and not awaited, because one that opens a modal goes on until that
        // modal is closed, and the test itself has to close it.
        runTask(rig.dashboard, rig.access().handleSystemNotificationAction(action), "test action");
        if (opensAppPush) {
            QTRY_VERIFY(topView<AppPushSettingsPage>(rig));
            QVERIFY(rig.dashboard->handlingSystemNotificationAction());
            // A second action meanwhile does nothing.
            auto ended = std::make_shared<bool>(false);
            // The wrapper sets the flag when the second action returns. The task and the flag are
            // passed as parameters because a coroutine keeps those in its own frame; captures
            // would stay in the temporary lambda, which is gone while the task still runs.
            runTask(
                rig.dashboard,
                [](QCoro::Task<> action, std::shared_ptr<bool> ended) -> QCoro::Task<> {
                    co_await std::move(action);
                    *ended = true;
                }(rig.access().handleSystemNotificationAction(SystemNotificationAction::notifyBot), ended),
                "again");
            QTRY_VERIFY(*ended);
            flushPostedEvents();
            // The second action was notifyBot, which otherwise leads to the relay workspace. Still
            // being on "from", which is support in this row, shows that it was dropped.
            QCOMPARE(rig.dashboard->workspaceTab(), from);
            closeTopModal(rig);
        }
        if (opensTelegramApis) {
            QTRY_VERIFY(topView<TelegramApisPanel>(rig));
            QVERIFY(rig.dashboard->handlingSystemNotificationAction());
            closeTopModal(rig);
        }
        // For actions without a modal this waits for the task itself; for the others it falls once
        // the modal has been closed above.
        QTRY_VERIFY(!rig.dashboard->handlingSystemNotificationAction());
        QCOMPARE(rig.dashboard->workspaceTab(), to);
        QCOMPARE(rig.dashboard->relayPageGeneration(), relayGeneration);
        QCOMPARE(rig.topModal(), list); // the list stays open
    }
};

// The generated main() creates the QApplication before it runs the tests, so qApp is already valid
// in initTestCase.
QTEST_MAIN(DashboardAccountTest)
#include "tst_dashboard_account.moc"
