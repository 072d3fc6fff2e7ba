// Renders the credentials list and the credential editor at their modal
// widths, in Simplified Chinese and English, to PNG files for review.
#include "screenshot.h"
#include "telegram_fixture.h"

#include "screens/telegram_api_detail_panel.h"
#include "widgets/layout/app_background.h"
#include "widgets/telegram/telegram_dialog_list_view.h"
#include "widgets/theme/apply_app_theme.h"

#include <QMenu>

// Drives the real dialogs against a dev service that each test function sets up for itself, and
// saves a picture at each chosen state. The three render functions share one path: build a
// StateRig, sign in, refresh the toolkit, add what data they need, then open windows on that
// state. A dialog runs as a coroutine left unfinished while the test polls for the topmost modal,
// finds the widgets in it by type or object name and waits for them to load before saving. What
// passes or fails is whether each state is reached and each save succeeds. Only the certificates
// are shared between functions.
class TelegramScreenshotsTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;

    // QVERIFY returns from the function it stands in, so a failed save marks the row as failed but
    // leaves only this helper; the caller goes on to its next picture.
    static void save(QWidget *widget, const QString &name) { QVERIFY(saveScreenshot(widget, name)); }

private Q_SLOTS:
    void initTestCase() {
        // A failure here makes Qt Test skip the render functions altogether, so no pictures come
        // out without the font.
        QVERIFY2(prepareScreenshots(), "no CJK font");
        // Made once and handed to every rig, whose service and HTTP client must agree on the same
        // CA.
        m_certificates = DevCertificates::generate();
    }

    // Qt Test pairs this with render() by the _data suffix and runs render() once for each row.
    void render_data() { addScreenshotLocaleRows(); }

    void render() {
        QFETCH(QString, locale);
        QFETCH(QString, suffix);
        // Declared before any window, so it is destroyed after them: the controller outlives the
        // widgets that use it.
        StateRig rig;
        QVERIFY(rig.setUp(m_certificates));
        rig.signIn();
        OstrelController &c = *rig.controller;
        awaitSync(c.refreshTelegramToolkit(true));
        // A second credential without a name or login, a third logged in.
        awaitSync(
            c.createTelegramApi(QString(), QString(), 424242, QStringLiteral("0123456789abcdef"), QString()));
        // This one must be created last, since the account below and the login round of the detail
        // loop both find it through telegramApis().last().
        awaitSync(c.createTelegramApi(QStringLiteral("工作号 API（一个很长的名字，用来检查省略）"),
                                      QStringLiteral("work_account_with_long_name"), 987654,
                                      QStringLiteral("0123456789abcdef"), QStringLiteral("+447700900123")));
        awaitSync(c.createTelegramAccount(c.telegramApis().last().id(), QStringLiteral("工作号"), QString()));

        // The width goes into the file name, as in telegram_apis_1280 and telegram_apis_720, so
        // the second round does not overwrite the first.
        for (const QSize size : {QSize(1280, 860), QSize(720, 860)}) {
            TestWindow w(size, locale);
            w.setHome(new AppBackground(nullptr));
            // The lambda captures nothing and takes pointers as arguments: the closure is gone at
            // the end of this statement while the coroutine is still suspended on the open dialog.
            // Arguments live in the coroutine's frame, captures would not. The task is not
            // awaited, as it would not end before the dialog closes.
            [](TestWindow *win, OstrelController *controller) -> QCoro::Task<> {
                co_await showTelegramApisModal(win->navigator, *controller);
            }(&w, &c);
            QTRY_VERIFY(topModal(w.navigator));
            save(&w.window, QStringLiteral("telegram_apis_%1_%2.png").arg(size.width()).arg(suffix));
        }
        // The detail panel: the listening sample, then a session waiting for
        // its login with the confirm dialog open.
        for (const bool login : {false, true}) {
            TestWindow w(QSize(1100, 860), locale);
            w.setHome(new AppBackground(nullptr));
            const qint64 id = login ? c.telegramApis().last().id() : c.telegramApis().first().id();
            [](TestWindow *win, OstrelController *controller, qint64 credentialId) -> QCoro::Task<> {
                co_await showTelegramApiDetailModal(win->navigator, *controller, credentialId);
            }(&w, &c, id);
            QTRY_VERIFY(topModal(w.navigator));
            auto *panel = topModal(w.navigator)->findChild<TelegramApiDetailPanel *>();
            // The order matters: first the session must be there, then the requests must end, then
            // the panel must leave its busy state. A picture taken earlier could show it half
            // loaded.
            QTRY_VERIFY(panel->session());
            QVERIFY(waitNetworkIdle(c));
            QTRY_VERIFY(!panel->busy());
            const QString state = login ? QStringLiteral("login") : QStringLiteral("listening");
            save(&w.window, QStringLiteral("telegram_api_detail_%1_%2.png").arg(state, suffix));
            if (login) {
                panel->findChild<QPushButton *>(QStringLiteral("telegramApiLoginConfirmButton"))->click();
                // The top modal is looked up again because the click puts the confirm dialog above
                // the panel; the code field is searched for there.
                QTRY_VERIFY(
                    topModal(w.navigator)->findChild<QLineEdit *>(QStringLiteral("confirmLoginCode")));
                save(&w.window, QStringLiteral("telegram_api_detail_confirm_%1.png").arg(suffix));
            }
        }
        {
            TestWindow w(QSize(1100, 860), locale);
            w.setHome(new AppBackground(nullptr));
            [](TestWindow *win, OstrelController *controller) -> QCoro::Task<> {
                // No credential is passed, which gives the adding form; the block below passes one
                // to get the editing form.
                co_await showTelegramApiEditorModal(win->navigator, *controller, std::nullopt);
            }(&w, &c);
            QTRY_VERIFY(topModal(w.navigator));
            save(&w.window, QStringLiteral("telegram_api_editor_add_%1.png").arg(suffix));
            auto *editor = topModal(w.navigator)->findChild<TelegramApiEditorPage *>();
            // 100000 is simply past the end: the scroll bar clamps it to its maximum, so the form
            // is shown at its bottom whatever its height.
            editor->findChild<QScrollArea *>(QStringLiteral("telegramApiEditorScroll"))
                ->verticalScrollBar()
                ->setValue(100000);
            save(&w.window, QStringLiteral("telegram_api_editor_add_bottom_%1.png").arg(suffix));
        }
        {
            TestWindow w(QSize(1100, 860), locale);
            w.setHome(new AppBackground(nullptr));
            TelegramApiCredential credential = c.telegramApis().first();
            // Rebuilds the value with only its fifth field replaced. This changes the local copy
            // handed to the editor; nothing is saved through the controller.
            credential = TelegramApiCredential(
                credential.id(), credential.name(), credential.username(), credential.apiId(),
                QStringLiteral("0123456789abcdef0123456789abcdef"), credential.phone());
            // The bot has to exist before it can be saved by id, and both steps finish before the
            // editor opens, so the editor finds the bot already filled in.
            const NotifyBotSettings bot = awaitSync(c.ensureTelegramApiNotifyBot(credential.id()));
            awaitSync(c.saveNotifyBotById(bot.id(), QStringLiteral("111:real-token"), true, true,
                                          QStringLiteral("09:00"), QStringLiteral("18:00")));
            // The credential is taken by value, so the coroutine keeps its own copy: the local one
            // is destroyed before the window at the end of this block.
            [](TestWindow *win, OstrelController *controller, TelegramApiCredential cred) -> QCoro::Task<> {
                co_await showTelegramApiEditorModal(win->navigator, *controller, cred);
            }(&w, &c, credential);
            QTRY_VERIFY(topModal(w.navigator));
            auto *editor = topModal(w.navigator)->findChild<TelegramApiEditorPage *>();
            QTRY_VERIFY(editor->apiNotifyBot());
            QTRY_VERIFY(!editor->busy());
            save(&w.window, QStringLiteral("telegram_api_editor_edit_%1.png").arg(suffix));
            editor->findChild<QScrollArea *>(QStringLiteral("telegramApiEditorScroll"))
                ->verticalScrollBar()
                ->setValue(100000);
            save(&w.window, QStringLiteral("telegram_api_editor_edit_bottom_%1.png").arg(suffix));
        }
    }

    // The detail panel at its modal width and below the cards' breakpoint,
    // logged out and listening, the top and the chat list.
    void renderDetail() {
        QFETCH(QString, locale);
        QFETCH(QString, suffix);
        StateRig rig;
        QVERIFY(rig.setUp(m_certificates));
        rig.signIn();
        OstrelController &c = *rig.controller;
        awaitSync(c.refreshTelegramToolkit(true));
        const QString token = *c.token();
        // Added straight to the service, not through the controller; the returned id is what the
        // route below points to.
        const qint64 ready =
            rig.api->addNotifyBot(token, {{QStringLiteral("bot_username"), QStringLiteral("jobs_alerts_bot")},
                                          {QStringLiteral("is_enabled"), true},
                                          {QStringLiteral("has_bot_token"), true},
                                          {QStringLiteral("can_receive"), true},
                                          {QStringLiteral("notify_start"), QStringLiteral("09:00")},
                                          {QStringLiteral("notify_end"), QStringLiteral("22:00")}});
        // The same chat id is used further down to find the row whose chooser is clicked.
        awaitSync(c.saveNotifyBotRoute(-1001234567890, ready));
        // Read before the spare credential is added, so the id stays that of the sample whatever
        // place the new one takes in the list.
        const qint64 listening = c.telegramApis().first().id();
        const TelegramApiCredential spare = awaitSync(
            c.createTelegramApi(QStringLiteral("备用号"), QStringLiteral("spare_account"), 777001,
                                QStringLiteral("0123456789abcdef"), QStringLiteral("+447700900000")));
        awaitSync(c.createTelegramAccount(spare.id(), QStringLiteral("spare_account"),
                                          QStringLiteral("+447700900000")));
        for (const QSize size : {QSize(1000, 900), QSize(560, 900)}) {
            for (const bool login : {true, false}) {
                TestWindow w(size, locale);
                // Set on the window before its content is added; child widgets without a direction
                // of their own inherit it.
                if (locale == QLatin1String("ar"))
                    w.window.setLayoutDirection(Qt::RightToLeft);
                w.setHome(new AppBackground(nullptr));
                const qint64 id = login ? spare.id() : listening;
                [](TestWindow *win, OstrelController *controller, qint64 credentialId) -> QCoro::Task<> {
                    co_await showTelegramApiDetailModal(win->navigator, *controller, credentialId);
                }(&w, &c, id);
                QTRY_VERIFY(topModal(w.navigator));
                auto *panel = topModal(w.navigator)->findChild<TelegramApiDetailPanel *>();
                QTRY_VERIFY(panel->session());
                QVERIFY(waitNetworkIdle(c));
                QTRY_VERIFY(!panel->busy());
                // Uses the panel's own width rather than the window's, so the name tells the width
                // that was really laid out. The bottom, dialog and menu pictures add their endings
                // to this base.
                const QString base = QStringLiteral("telegram_api_detail_%1_%2_%3")
                                         .arg(login ? QStringLiteral("login") : QStringLiteral("listening"))
                                         .arg(panel->width())
                                         .arg(suffix);
                save(&w.window, base + QStringLiteral(".png"));
                panel->findChild<QScrollArea *>(QStringLiteral("telegramApiDetailScroll"))
                    ->verticalScrollBar()
                    ->setValue(100000);
                save(&w.window, base + QStringLiteral("_bottom.png"));
                // The dialogs and the route menu are taken for the listening credential only.
                if (login)
                    continue;
                // The small dialogs over the panel, and the bot chooser.
                for (const char *button : {"telegramApiEditButton", "telegramApiJoinButton"}) {
                    panel->findChild<QAbstractButton *>(QString::fromLatin1(button))->click();
                    // The dialog is up once the top modal no longer contains the panel. After
                    // closing it, the panel must be on top again before the next button is
                    // clicked.
                    QTRY_VERIFY(!topModal(w.navigator)->findChild<TelegramApiDetailPanel *>());
                    const QString name =
                        base + QLatin1Char('_') + QString::fromLatin1(button) + QStringLiteral(".png");
                    save(&w.window, name);
                    topModal(w.navigator)->close();
                    QTRY_VERIFY(topModal(w.navigator)->findChild<TelegramApiDetailPanel *>());
                }
                auto *chats =
                    panel->findChild<TelegramDialogListView *>(QStringLiteral("telegramDialogList"));
                // The click goes to the viewport, which is where an item view receives its mouse
                // events.
                QTest::mouseClick(chats->viewport(), Qt::LeftButton, {},
                                  chats->chooserRectOf(-1001234567890).center());
                QMenu *menu = nullptr;
                // The assignment inside the check is deliberate: each retry searches again, and
                // the pointer from the successful one is kept for the lines below.
                QTRY_VERIFY((menu = panel->findChild<QMenu *>(QStringLiteral("telegramApiRouteMenu"))));
                QVERIFY(QTest::qWaitForWindowExposed(menu));
                // A menu is a window of its own, so it is saved itself, once exposed, instead of
                // the test window.
                save(menu, base + QStringLiteral("_route_menu.png"));
                // Closed here so that the popup is not left open over the next round's window.
                menu->close();
            }
        }
    }
    void renderDetail_data() { renderNarrowDetail_data(); }

    // The detail panel on a narrow window, where its pairs and buttons wrap.
    void renderNarrowDetail_data() {
        // Must come first: it brings the locale and suffix columns, which the two rows below fill
        // in that order.
        render_data();
        QTest::newRow("de") << "de"
                            << "de";
        QTest::newRow("ar") << "ar"
                            << "ar";
    }
    void renderNarrowDetail() {
        QFETCH(QString, locale);
        QFETCH(QString, suffix);
        StateRig rig;
        QVERIFY(rig.setUp(m_certificates));
        rig.signIn();
        OstrelController &c = *rig.controller;
        awaitSync(c.refreshTelegramToolkit(true));
        for (const int width : {430, 340}) {
            TestWindow w(QSize(width, 900), locale);
            if (locale == QLatin1String("ar"))
                w.window.setLayoutDirection(Qt::RightToLeft);
            w.setHome(new AppBackground(nullptr));
            [](TestWindow *win, OstrelController *controller, qint64 credentialId) -> QCoro::Task<> {
                co_await showTelegramApiDetailModal(win->navigator, *controller, credentialId);
            }(&w, &c, c.telegramApis().first().id());
            QTRY_VERIFY(topModal(w.navigator));
            auto *panel = topModal(w.navigator)->findChild<TelegramApiDetailPanel *>();
            QTRY_VERIFY(panel->session());
            // Here the wait is for the chats themselves, so the narrow pictures never show an
            // empty list.
            QTRY_VERIFY(!panel->dialogs().isEmpty());
            QTRY_VERIFY(!panel->busy());
            const QString base = QStringLiteral("telegram_api_detail_narrow_%1_%2").arg(width).arg(suffix);
            save(&w.window, base + QStringLiteral(".png"));
            auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("telegramApiDetailScroll"));
            // Leaves 12 pixels above the section: with y() at 400 the bar goes to 388. y() counts
            // from the section's parent, so this holds while the section sits directly in the
            // scrolled content.
            scroll->verticalScrollBar()->setValue(
                panel->findChild<QWidget *>(QStringLiteral("telegramApiLoginSection"))->y() - 12);
            save(&w.window, base + QStringLiteral("_buttons.png"));
        }
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TelegramScreenshotsTest)
#include "tst_telegram_screenshots.moc"
