// The subscription sheets, the Telegram pages and dialogs, the settings
// and profile pages, and the pages below their breakpoints.
#include "screen_catalogue.h"

#include "screens/email_bind_page.h"
#include "screens/email_password_change_page.h"
#include "screens/language_settings_sheet.h"
#include "screens/subscription_editor_sheet.h"
#include "screens/telegram_api_detail_panel.h"
#include "screens/telegram_apis_panel.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/subscriptions/subscription_tile.h"
#include "widgets/subscriptions/subscriptions_panel.h"
#include "widgets/telegram/telegram_api_card.h"
#include "widgets/telegram/telegram_dialog_list_view.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QWheelEvent>

// Each new sheet is closed through closeSubscriptionSheet before the next one opens, because the
// sheets are looked up by type and an old one still in the window would be found instead.
void ScreenCatalogue::subscriptionSheets(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    if (open(rig, QStringLiteral("subscriptionAddButton"), QStringLiteral("subscription-new"))) {
        if (auto *sheet = window->findChild<SubscriptionEditorSheet *>())
            waitFor(
                QStringLiteral("the sources"), [sheet] { return !sheet->loadingSources(); }, 10000);
        shoot(window, QStringLiteral("subscription-new"));
        closeSubscriptionSheet(rig);
    }
    // The sources, from the chats of the signed-in Telegram account,
    // still loading, then failing.
    const auto openNew = [&] {
        return open(rig, QStringLiteral("subscriptionAddButton"), QStringLiteral("subscription-new"));
    };
    // The loading shot needs the path of a real account, so the first authorized one supplies its
    // id and the loop stops there. With no such account that shot is skipped, while the failure
    // below is set up with the {id} pattern and needs none.
    for (const TelegramAccountRecord &account : rig.controller->telegramAccounts())
        if (account.isAuthorized()) {
            shootLoading(rig, ostrel("/me/telegram-accounts/%1/dialogs").arg(account.id()),
                         QStringLiteral("subscription-new-loading"), openNew);
            closeSubscriptionSheet(rig);
            break;
        }
    shootFailure(rig, ostrel("/me/telegram-accounts/{id}/dialogs"), QStringLiteral("subscription-new-error"),
                 openNew);
    closeSubscriptionSheet(rig);
    auto *panel = window->findChild<SubscriptionsPanel *>();
    // Without a tile there is nothing to edit or delete, and both parts are left out.
    if (panel && !panel->tiles().isEmpty()) {
        panel->tiles().first()->findChild<QAction *>(QStringLiteral("subscriptionTileEditAction"))->trigger();
        SubscriptionEditorSheet *sheet = nullptr;
        // The assignment inside the condition keeps the sheet that ended the wait; on a timeout it
        // stays null and the edit shots are skipped.
        if (QTest::qWaitFor([&] { return (sheet = window->findChild<SubscriptionEditorSheet *>()); },
                            10000)) {
            waitFor(
                QStringLiteral("the sources"), [sheet] { return !sheet->loadingSources(); }, 10000);
            shoot(window, QStringLiteral("subscription-edit"));
            // More keywords than the field has lines: it shows its
            // most lines, whole, and scrolls the rest.
            if (auto *keywords =
                    sheet->findChild<QPlainTextEdit *>(QStringLiteral("subscriptionKeywordsField"))) {
                // Six keywords, one to a line. They are only shown: the sheet is closed without a
                // save.
                keywords->setPlainText(QStringLiteral("MacBook\niPhone\nGPU\nRust\nremote\nrelease"));
                shoot(window, QStringLiteral("subscription-edit-keywords"));
            }
            closeTop(rig);
        }
        // Deleting asks first.
        panel->tiles()
            .first()
            ->findChild<QAction *>(QStringLiteral("subscriptionTileDeleteAction"))
            ->trigger();
        // The edit sheet was closed above, so any modal that turns up now is the question. Where a
        // page is itself the top modal, as in telegramPages, the entry has to be compared instead.
        if (waitFor(
                QStringLiteral("the delete question"), [&] { return rig.topModal() != nullptr; }, 10000)) {
            shoot(window, QStringLiteral("subscription-delete-dialog"));
            closeTop(rig);
        }
    }
}

// Closes the top entry and waits until the sheet is really gone from the window. Without the wait,
// the next findChild could return the old sheet, whose sources are already loaded, and the shot
// would come too early.
void ScreenCatalogue::closeSubscriptionSheet(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    closeTop(rig);
    // The closed sheet goes with the next turn of the event loop.
    waitFor(
        QStringLiteral("the new sheet to go"),
        [window] { return !window->findChild<SubscriptionEditorSheet *>(); }, 10000);
}

// The credential list stays open under the detail panel, the editors and the delete question, so
// each of them must be closed before the next step looks for the list's buttons. The list is then
// closed and opened afresh for its loading and error states, and stays open again for those of the
// detail panel.
void ScreenCatalogue::telegramPages(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    if (!open(rig, QStringLiteral("accountTelegramApiTile"), QStringLiteral("telegram-apis")))
        return;
    shoot(window, QStringLiteral("telegram-apis"));
    auto *panel = window->findChild<TelegramApisPanel *>();
    // The mirror check compares two cards side by side, so it needs two columns and at least two
    // cards.
    if (panel && panel->columns() == 2 && panel->cards().size() >= 2)
        checkMirrored(panel->cards().at(0), panel->cards().at(1), QStringLiteral("the card grid"),
                      QStringLiteral("telegram-apis"));
    // The first card starts the grid: at its right, right to left.
    if (m_language == u"ar" && panel && panel->columns() == 2 && !panel->cards().isEmpty()) {
        const QWidget *first = panel->cards().first();
        // QRect::right() is the last pixel inside the rectangle, hence the - 1: in a parent 800
        // wide, a card flush with the right edge has right() at 799. Up to 2 pixels of difference
        // pass.
        if (qAbs(first->geometry().right() - (first->parentWidget()->width() - 1)) > 2)
            m_problems
                << QStringLiteral("%1 telegram-apis: the first card is not at the right").arg(m_language);
    }
    if (panel)
        checkIsolatedHandles(panel, QStringLiteral("telegram-apis"));
    if (panel && !panel->cards().isEmpty()) {
        // The number of entries before the click tells when the panel has opened: the stack has to
        // grow past it.
        const int before = int(rig.navigator->entries().size());
        QTest::mouseClick(panel->cards().first(), Qt::LeftButton, {}, QPoint(60, 20));
        if (QTest::qWaitFor([&] { return int(rig.navigator->entries().size()) > before; }, 10000)) {
            // The panel is on screen before its data is, so the shot waits until it is no longer
            // busy.
            if (auto *detail = window->findChild<TelegramApiDetailPanel *>())
                waitFor(
                    QStringLiteral("the credential's details"), [detail] { return !detail->busy(); }, 10000);
            shoot(window, QStringLiteral("telegram-api-detail"));
            if (auto *detail = window->findChild<TelegramApiDetailPanel *>()) {
                const QString screen = QStringLiteral("telegram-api-detail");
                checkBesideLabel(
                    detail, detail->findChild<QLabel *>(QStringLiteral("telegramApiDetailTitle")),
                    detail->findChild<QLabel *>(QStringLiteral("telegramApiDetailSubtitle")), screen);
                checkIsolatedHandles(detail, screen);
                // The chats' titles at the start, their switches at the end.
                auto *chats =
                    detail->findChild<TelegramDialogListView *>(QStringLiteral("telegramDialogList"));
                if (m_language == u"ar" && chats && !detail->dialogs().isEmpty()) {
                    const QRect sw = chats->switchRectOf(detail->dialogs().first().chatId());
                    // A null rectangle has to be tested for itself: its centre lies at x 0, which
                    // would pass as the left half.
                    if (sw.isNull() || sw.center().x() > chats->viewport()->width() / 2)
                        m_problems << QStringLiteral("%1 %2: the chats' switches are not on the left")
                                          .arg(m_language, screen);
                }
            }
            closeTop(rig);
        }
    }
    if (open(rig, QStringLiteral("telegramApisAddButton"), QStringLiteral("telegram-api-editor"))) {
        shoot(window, QStringLiteral("telegram-api-editor"));
        closeTop(rig);
    }
    // A credential's editor whose save the service refuses.
    if (open(rig, QStringLiteral("telegramApiCardEditButton"), QStringLiteral("telegram-api-editor-error"))) {
        // The requests made by opening the editor are let finish first, so they are behind the
        // index taken from the request log below.
        QVERIFY(waitNetworkIdle(*rig.controller));
        // Queued before the click, so the refusal is in place when the save sends its PATCH.
        rig.service->queueFaultFor("PATCH", ostrel("/me/telegram-apis/{id}"),
                                   serviceError(QStringLiteral("服务暂时不可用，请稍后重试")));
        if (auto *save = rig.navigator->entries().last()->findChild<QAbstractButton *>(
                QStringLiteral("telegramApiEditorSaveButton"))) {
            // Only requests from this index on are searched. If the log holds 40 entries, the
            // search starts at index 40, and a PATCH from an earlier step cannot end the wait.
            const qsizetype from = rig.service->requests().size();
            save->click();
            waitFor(
                QStringLiteral("the refused save"),
                [&] {
                    for (qsizetype i = from; i < rig.service->requests().size(); ++i)
                        if (rig.service->requests().at(i).method == "PATCH")
                            return true;
                    return false;
                },
                10000);
            // The log shows that the PATCH was made, not that its answer has been handled; the
            // error is on screen only after that.
            QVERIFY(waitNetworkIdle(*rig.controller));
            shoot(window, QStringLiteral("telegram-api-editor-error"));
            // The toast would otherwise still be there in the following shots. Deleting null does
            // nothing, so no check is needed.
            delete currentAppToast();
        }
        closeTop(rig);
    }
    if (auto *remove = rig.find<QAbstractButton>(QStringLiteral("telegramApiCardDeleteButton"))) {
        // The list is itself the top modal, so the question is recognised by the top entry
        // becoming a different one.
        const AppModalEntry *list = rig.topModal();
        remove->click();
        if (waitFor(
                QStringLiteral("the delete question"), [&] { return rig.topModal() != list; }, 10000)) {
            shoot(window, QStringLiteral("telegram-api-delete-dialog"));
            closeTop(rig);
        }
    }
    // Closes the list, which the steps above left open.
    closeTop(rig);
    // The list pulled down past its top asks for the credentials
    // again: loading, and refused (it keeps what it had).
    const auto pullList = [&] {
        // Looks in the top entry, so the list has to be the page in front. False tells the caller
        // that there was nothing to pull.
        auto *list = rig.navigator->entries().last()->findChild<TelegramApisPanel *>();
        auto *scroll = list ? list->findChild<QScrollArea *>() : nullptr;
        if (!scroll)
            return false;
        const QPointF at(scroll->viewport()->width() / 2.0, 40);
        // The pixel delta is empty and the angle delta is 480, four wheel notches of 120 each. A
        // positive y scrolls up, which at the top of the list pulls it past its edge.
        QWheelEvent wheel(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 480), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scroll->viewport(), &wheel);
        return true;
    };
    if (open(rig, QStringLiteral("accountTelegramApiTile"), QStringLiteral("telegram-apis"))) {
        shootLoading(rig, ostrel("/me/telegram-apis"), QStringLiteral("telegram-apis-loading"), pullList);
        shootFailure(rig, ostrel("/me/telegram-apis"), QStringLiteral("telegram-apis-error"), pullList);
    }
    // The detail panel while it loads the credential's routes, and when
    // they fail.
    const auto openDetail = [&] {
        // Also relies on the list being in front, which is why the detail panel is closed between
        // the two uses below.
        auto *list = rig.navigator->entries().last()->findChild<TelegramApisPanel *>();
        if (!list || list->cards().isEmpty())
            return false;
        const int before = int(rig.navigator->entries().size());
        QTest::mouseClick(list->cards().first(), Qt::LeftButton, {}, QPoint(60, 20));
        return waitFor(
            QStringLiteral("the detail panel"), [&] { return int(rig.navigator->entries().size()) > before; },
            10000);
    };
    shootLoading(rig, ostrel("/me/notify-bot-routes"), QStringLiteral("telegram-api-detail-loading"),
                 openDetail);
    // The loading shot leaves the panel open with its request under way; it is let finish before
    // the panel is closed.
    if (auto *detail = rig.navigator->entries().last()->findChild<TelegramApiDetailPanel *>())
        waitFor(
            QStringLiteral("the credential's details"), [detail] { return !detail->busy(); }, 10000);
    closeTop(rig);
    shootFailure(rig, ostrel("/me/notify-bot-routes"), QStringLiteral("telegram-api-detail-error"),
                 openDetail);
    // Two entries are left, the detail panel and the list beneath it, and each takes its own
    // close.
    closeTop(rig);
    closeTop(rig);
}

// Pages opened from within the settings are closed one by one before the settings page itself,
// since its rows are needed for the next of them. Later steps each start again from the dashboard.
void ScreenCatalogue::settingsPages(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    if (open(rig, QStringLiteral("dashboardSettingsButton"), QStringLiteral("app-settings"))) {
        shoot(window, QStringLiteral("app-settings"));
        if (open(rig, QStringLiteral("appSettingsAboutRow"), QStringLiteral("about"))) {
            shoot(window, QStringLiteral("about"));
            closeTop(rig);
        }
        // Clearing the cache asks first.
        if (open(rig, QStringLiteral("cacheSettingsTile"), QStringLiteral("cache-clear-dialog"))) {
            shoot(window, QStringLiteral("cache-clear-dialog"));
            closeTop(rig);
        }
        closeTop(rig);
    }
    // Pairs of the object name of the button to press and the name of the screen, which also names
    // its picture.
    const struct {
        const char *button;
        const char *screen;
    } pages[] = {
        {"dashboardSystemMessagesButton", "system-notifications"},
        {"accountAppPushTile", "app-push"},
        {"dashboardFeedbackButton", "feedback"},
    };
    for (const auto &page : pages)
        if (open(rig, QString::fromLatin1(page.button), QString::fromLatin1(page.screen))) {
            shoot(window, QString::fromLatin1(page.screen));
            closeTop(rig);
        }
    notificationStates(rig);
    // Opened a second time because the loop above has closed it, and pickTime works on the page in
    // front.
    if (open(rig, QStringLiteral("accountAppPushTile"), QStringLiteral("app-push"))) {
        pickTime(rig, QStringLiteral("app-push-time-picker"));
        closeTop(rig);
    }
    profilePages(rig);
    // Only the language sheet can be compared: on the profile pass the lookup by type finds no
    // LanguageSettingsSheet. With the language "ar" the reference is named "ar-language-sheet".
    for (const auto &[action, screen] : {std::pair{"accountMenuLanguage", "language-sheet"},
                                         std::pair{"accountMenuProfile", "profile-sheet"}})
        if (trigger(rig, QString::fromLatin1(action), QString::fromLatin1(screen))) {
            shoot(window, QString::fromLatin1(screen));
            // The sheet alone: the screen behind it shows the clock.
            if (auto *sheet = window->findChild<LanguageSettingsSheet *>();
                sheet && m_compare.contains(screen))
                compareWithReference(sheet->grab().toImage(), m_language + QStringLiteral("-") + screen);
            closeTop(rig);
        }
}

// The system messages: none, reloading with none yet, refused.
void ScreenCatalogue::notificationStates(DashboardRig &rig) {
    const QString path = ostrel("/me/system-notifications");
    // Opening the page makes the first request for the messages, so the empty answer has to be
    // queued before that.
    rig.service->queueFaultFor("GET", path, emptyList());
    if (!open(rig, QStringLiteral("dashboardSystemMessagesButton"), QStringLiteral("system-notifications")))
        return;
    QVERIFY(waitNetworkIdle(*rig.controller));
    shoot(rig.window.get(), QStringLiteral("system-notifications-empty"));
    // The button is looked up at each call, in the page in front; false reports that it was not
    // there to press.
    const auto refresh = [&] {
        auto *button = rig.navigator->entries().last()->findChild<QAbstractButton *>(
            QStringLiteral("systemNotificationsRefreshButton"));
        if (button)
            button->click();
        return button != nullptr;
    };
    // Both shots refresh the page that is already open and still empty, so no old messages stand
    // behind the loading and error states.
    shootLoading(rig, path, QStringLiteral("system-notifications-loading"), refresh);
    shootFailure(rig, path, QStringLiteral("system-notifications-error"), refresh);
    closeTop(rig);
}

// The time picker of the shown page's quiet hours, with a window of
// hours rather than the whole day.
void ScreenCatalogue::pickTime(DashboardRig &rig, const QString &screen) {
    // The caller must have the page open already: last() needs a non-empty list. The page is left
    // open as well, and only the picker is closed here.
    QWidget *page = rig.navigator->entries().last();
    const auto pick = [page] {
        // The time button goes by one of two names, and only a visible one counts: a hidden one
        // means that the hours cannot be picked yet.
        for (const char *name : {"notifyWindowStartTile", "notifyWindowStartButton"})
            if (auto *button = page->findChild<QAbstractButton *>(QString::fromLatin1(name));
                button && button->isVisible())
                return button;
        // The cast gives this return the same type as the one above; a plain nullptr would make
        // the lambda's return type ambiguous.
        return static_cast<QAbstractButton *>(nullptr);
    };
    // The sample account's push is on, for the whole day.
    if (auto *allDay = page->findChild<QWidget *>(QStringLiteral("notifyWindowAllDay")); allDay && !pick()) {
        // Reached only while no time button shows. The layouts are settled afterwards so that the
        // second pick() sees the buttons that this click has brought up.
        QTest::mouseClick(allDay, Qt::LeftButton, {}, QPoint(20, allDay->height() / 2));
        settleLayouts(rig.window.get());
    }
    QAbstractButton *button = pick();
    if (!button) {
        // Noted as a problem instead of ending the run, so the remaining screens are still taken.
        m_problems << QStringLiteral("%1 %2: no time to pick").arg(m_language, screen);
        return;
    }
    const int before = int(rig.navigator->entries().size());
    button->click();
    if (waitFor(
            screen, [&] { return int(rig.navigator->entries().size()) > before; }, 10000)) {
        shoot(rig.window.get(), screen);
        closeTop(rig);
    }
}

// The profile sheet's question before deleting the account, and the
// e-mail pages it opens in its place.
void ScreenCatalogue::profilePages(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    if (trigger(rig, QStringLiteral("accountMenuProfile"), QStringLiteral("profile-delete-dialog"))) {
        if (auto *remove = rig.navigator->entries().last()->findChild<QAbstractButton *>(
                QStringLiteral("profileDeleteButton"))) {
            // The profile sheet is the top modal here, so the wait looks for a different entry on
            // top, not just for any.
            const AppModalEntry *sheet = rig.topModal();
            remove->click();
            if (waitFor(
                    QStringLiteral("the delete question"), [&] { return rig.topModal() != sheet; }, 10000)) {
                shoot(window, QStringLiteral("profile-delete-dialog"));
                closeTop(rig);
            }
        }
        // Closes the profile sheet itself, whether or not the question came up.
        closeTop(rig);
    }
    // The sample account has its e-mail: the sheet offers only the
    // password page; the binding page is what an account without one
    // is shown.
    if (trigger(rig, QStringLiteral("accountMenuProfile"), QStringLiteral("email-password"))) {
        if (auto *button = rig.navigator->entries().last()->findChild<QAbstractButton *>(
                QStringLiteral("profilePasswordButton")))
            button->click();
        if (waitFor(
                QStringLiteral("email-password"),
                [&] {
                    // One entry alone would also fit the profile sheet still being open, so the
                    // page is looked for as well. Both together mean that it has taken the sheet's
                    // place.
                    return rig.navigator->entries().size() == 1 &&
                           rig.navigator->entries().last()->findChild<EmailPasswordChangePage *>();
                },
                10000))
            shoot(window, QStringLiteral("email-password"));
        // Depending on how far the step got, the sheet or the page may be open. The stack must be
        // empty afterwards, because the wait for the binding page below takes any entry as its
        // arrival.
        while (!rig.navigator->entries().isEmpty())
            closeTop(rig);
    }
    // Started as a task of the navigator, so this method can go on and take the shot while the
    // push is still being awaited. The controller and the navigator are parameters because
    // captures would be gone with the closure once this statement ends.
    runTask(
        rig.navigator,
        [](OstrelController &controller, AppNavigator *navigator) -> QCoro::Task<> {
            co_await pushMobilePageRouteValue(new EmailBindPage(controller), navigator);
        }(*rig.controller, rig.navigator),
        "catalogue page");
    if (waitFor(
            QStringLiteral("email-bind"), [&] { return !rig.navigator->entries().isEmpty(); }, 10000)) {
        shoot(window, QStringLiteral("email-bind"));
        closeTop(rig);
    }
}

// Below the breakpoints of the pages and sheets: one column of
// credentials, the support page's narrow form, sheets at the window's
// width.
void ScreenCatalogue::narrowPages(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    // The size holds for every step up to the resize near the end, which puts the window back to
    // 1440 by 900.
    window->resize(680, 760);
    if (open(rig, QStringLiteral("accountTelegramApiTile"), QStringLiteral("narrow-telegram-apis"))) {
        shoot(window, QStringLiteral("narrow-telegram-apis"));
        closeTop(rig);
    }
    for (const auto &[action, screen] : {std::pair{"accountMenuProfile", "narrow-profile-sheet"},
                                         std::pair{"accountMenuLanguage", "narrow-language-sheet"}})
        if (trigger(rig, QString::fromLatin1(action), QString::fromLatin1(screen))) {
            shoot(window, QString::fromLatin1(screen));
            closeTop(rig);
        }
    if (open(rig, QStringLiteral("dashboardSettingsButton"), QStringLiteral("narrow-app-settings"))) {
        shoot(window, QStringLiteral("narrow-app-settings"));
        closeTop(rig);
    }
    // Support is a tab of the workspace and not an entry of the navigator, so it is left by
    // choosing another tab instead of closeTop.
    rig.find<QAbstractButton>(QStringLiteral("workspaceTabSupport"))->click();
    QVERIFY(waitNetworkIdle(*rig.controller));
    shoot(window, QStringLiteral("narrow-support"));
    rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
    window->resize(1440, 900);
    // Back at its first size, the screen is arranged as it was then.
    settleLayouts(window);
    // A widget that keeps a size or an arrangement from the narrow layout shows up here as a
    // difference from the shapes in m_firstShapes.
    const QStringList now = segmentShapes(window);
    if (now != m_firstShapes)
        m_problems << QStringLiteral("%1 main-1440 after narrower widths: segments %2, at first %3")
                          .arg(m_language, now.join(u' '), m_firstShapes.join(u' '));
}

// A new account has no credential: the list shows its empty state.
void ScreenCatalogue::emptyTelegramList(DashboardRig &rig) {
    // Each deletion is waited for, so the account has no credential left when the list opens. This
    // outlasts the method: screens that need an existing card have to be taken before it, or make
    // their own credential as telegramLogin does.
    for (const TelegramApiCredential &credential : rig.controller->telegramApis())
        awaitSync(rig.controller->deleteTelegramApi(credential.id()));
    if (open(rig, QStringLiteral("accountTelegramApiTile"), QStringLiteral("telegram-apis-empty"))) {
        shoot(rig.window.get(), QStringLiteral("telegram-apis-empty"));
        // The panel is grabbed alone, without the window around it, and compared only if m_compare
        // asks for this screen.
        if (auto *panel = rig.window->findChild<TelegramApisPanel *>();
            panel && m_compare.contains(QStringLiteral("telegram-apis-empty")))
            compareWithReference(panel->grab().toImage(),
                                 m_language + QStringLiteral("-telegram-apis-empty"));
        closeTop(rig);
    }
}

// A new credential's login, as its user goes through it: the detail panel
// without a session, the dialog that creates one, the code dialog that the
// first submit opens (it sends the code), and, for an account with a
// two-step password, the dialog that asks for that password alone.
void ScreenCatalogue::telegramLogin(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    // The record is kept for its id, which finds the card below and deletes the credential at the
    // end.
    const TelegramApiCredential credential = awaitSync(rig.controller->createTelegramApi(
        QStringLiteral("工作号"), QStringLiteral("work_account"), 987654,
        QStringLiteral("0123456789abcdef0123456789abcdef"), QStringLiteral("+447700900123")));
    // Set before the login starts, so that the right code alone does not complete it and the
    // session goes on to ask for the password.
    rig.api->setTwoStepPassword(QStringLiteral("cloud-secret"));
    // Runs on every return below, including those of a failed QVERIFY. The pages are closed before
    // the credential is deleted, so no panel still shows it then. Being declared after
    // `credential`, the guard also runs while that record still exists.
    const auto cleanUp = qScopeGuard([&] {
        rig.api->setTwoStepPassword(QString());
        while (!rig.navigator->entries().isEmpty())
            closeTop(rig);
        awaitSync(rig.controller->deleteTelegramApi(credential.id()));
    });
    if (!open(rig, QStringLiteral("accountTelegramApiTile"), QStringLiteral("telegram-api-detail-new")))
        return;
    auto *list = rig.navigator->entries().last()->findChild<TelegramApisPanel *>();
    ApiCard *card = nullptr;
    // The card is found by its credential's id and not by position, since the account may hold
    // others. Without a list the loop runs over an empty one and `card` stays null.
    for (ApiCard *c : list ? list->cards() : QList<ApiCard *>())
        if (c->credential().id() == credential.id())
            card = c;
    if (!card) {
        m_problems
            << QStringLiteral("%1 telegram-api-detail-new: no card of the new credential").arg(m_language);
        return;
    }
    if (!opens(rig, QStringLiteral("telegram-api-detail-new"),
               [&] { QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(60, 20)); }))
        return;
    auto *detail = rig.navigator->entries().last()->findChild<TelegramApiDetailPanel *>();
    if (!detail)
        return;
    // The panel's buttons, once it has loaded (they wait while it is busy).
    const auto ready = [&](const char *name, const QString &screen) {
        // The button is looked up again at each poll, so one that the panel creates or replaces
        // while loading is still found. It stays null if none turns up.
        QAbstractButton *button = nullptr;
        waitFor(
            screen + QStringLiteral(" to offer ") + QLatin1String(name),
            [&] {
                button = detail->findChild<QAbstractButton *>(QLatin1String(name));
                return button && button->isEnabled() && !detail->busy();
            },
            10000);
        return button;
    };
    // Waits for the button, presses it and reports whether `screen` opened. The steps below stop
    // at the first false and leave the tidying to the scope guard.
    const auto press = [&](const char *name, const QString &screen) {
        QAbstractButton *button = ready(name, screen);
        return button && opens(rig, screen, [button] { button->click(); });
    };
    // Called only for its wait: once the button is enabled, the panel has loaded and can be shot.
    ready("telegramApiCreateSessionButton", QStringLiteral("telegram-api-detail-new"));
    QVERIFY(waitNetworkIdle(*rig.controller));
    shoot(window, QStringLiteral("telegram-api-detail-new"));
    if (!press("telegramApiCreateSessionButton", QStringLiteral("telegram-create-session-dialog")))
        return;
    shoot(window, QStringLiteral("telegram-create-session-dialog"));
    // Filled in from the credential: created as it stands.
    rig.navigator->entries()
        .last()
        ->findChild<QAbstractButton *>(QStringLiteral("createSessionConfirmButton"))
        ->click();
    // The session reaching the panel shows that the creation went through, and the login button
    // pressed next works on that session.
    waitFor(
        QStringLiteral("the login session"), [detail] { return detail->session().has_value(); }, 10000);
    QVERIFY(waitNetworkIdle(*rig.controller));
    delete currentAppToast();
    // No code asked for yet: the submit sends one and asks for it.
    if (!press("telegramApiLoginConfirmButton", QStringLiteral("telegram-login-code-dialog")))
        return;
    QVERIFY(waitNetworkIdle(*rig.controller));
    shoot(window, QStringLiteral("telegram-login-code-dialog"));
    auto *code = rig.navigator->entries().last()->findChild<QLineEdit *>(QStringLiteral("confirmLoginCode"));
    if (!code) {
        m_problems << QStringLiteral("%1 telegram-login-code-dialog: no code field").arg(m_language);
        return;
    }
    // Typed as key events, so the field handles the code as it would a user's input, unlike with
    // setText().
    QTest::keyClicks(code, DevApi::kTelegramLoginCode);
    rig.navigator->entries()
        .last()
        ->findChild<QAbstractButton *>(QStringLiteral("confirmLoginConfirmButton"))
        ->click();
    // The session is optional, so it is tested before it is read. The state changes once the code
    // is accepted, because of the two-step password set at the start.
    waitFor(
        QStringLiteral("the account to ask for its password"),
        [detail] { return detail->session() && detail->session()->needsPassword(); }, 10000);
    QVERIFY(waitNetworkIdle(*rig.controller));
    delete currentAppToast();
    // The same button as for the code: what it opens depends on the session, which now needs only
    // the password.
    if (!press("telegramApiLoginConfirmButton", QStringLiteral("telegram-login-password-dialog")))
        return;
    // The password is not entered; the scope guard closes the dialog and the pages under it.
    shoot(window, QStringLiteral("telegram-login-password-dialog"));
}
