// Opens every screen, page, sheet and dialog of the program in its main
// states, in one language per run, saves each as a PNG under the build tree
// and runs the layout check on it. A few stable screens are compared with
// stored pictures, so that a change that moves them shows in a review.
#include "auth_screens_rig.h"
#include "cjk_fonts.h"
#include "dashboard_fixture.h"
#include "layout_check.h"
#include "network_idle.h"

#include "screens/auth_screen.h"
#include "screens/channel_customer_service_page.h"
#include "screens/email_bind_page.h"
#include "screens/email_password_change_page.h"
#include "screens/language_settings_sheet.h"
#include "screens/legal_document_screen.h"
#include "screens/relay_bots_workspace_page.h"
#include "screens/splash_screen.h"
#include "screens/subscription_editor_sheet.h"
#include "screens/telegram_api_detail_panel.h"
#include "screens/telegram_apis_panel.h"
#include "screens/telegram_bot_settings_page.h"
#include "widgets/bots/relay_bot_card.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/snack_bar.h"
#include "widgets/feed/message_media.h"
#include "widgets/subscriptions/subscription_tile.h"
#include "widgets/subscriptions/subscriptions_panel.h"
#include "widgets/telegram/telegram_api_card.h"

#include <QAbstractAnimation>
#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QScopeGuard>
#include <QScrollArea>
#include <QWheelEvent>

class ScreenCatalogue : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();
    QString m_language;
    QString m_locale;
    QStringList m_firstShapes;
    QStringList m_problems;

    static QString referencePath(const QString &name) {
        return QStringLiteral(CATALOGUE_REFERENCE_DIR "/%1.png").arg(name);
    }

    // Pages that slide in have arrived, nothing loads and nothing fades any more.
    static bool settled(QWidget *window) {
        for (auto *route : window->findChildren<MobilePageRoute *>())
            if (route->isVisible() && route->x() != 0)
                return false;
        for (auto *ring : window->findChildren<AppProgressRing *>())
            if (ring->isVisible())
                return false;
        // Fades that end (a chosen row's highlight) have ended.
        for (auto *animation : window->findChildren<QAbstractAnimation *>())
            if (animation->state() == QAbstractAnimation::Running && animation->loopCount() != -1)
                return false;
        return true;
    }

    // A wait that ends without its condition is a finding, not a pass.
    template <typename Condition> bool waitFor(const QString &what, Condition condition, int limitMs) {
        if (QTest::qWaitFor(condition, limitMs))
            return true;
        m_problems << QStringLiteral("%1: waited in vain for %2").arg(m_language, what);
        return false;
    }

    // A text that arrives re-lays its block out, which may re-lay the
    // area around it: run the layout requests until nothing moves.
    static void settleLayouts(QWidget *window) {
        auto geometries = [window] {
            QList<QRect> all;
            for (const QWidget *w : window->findChildren<QWidget *>())
                all.append(w->isVisible() ? w->geometry() : QRect());
            return all;
        };
        QList<QRect> before;
        for (int round = 0; round < 10; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            QList<QRect> now = geometries();
            if (now == before)
                return;
            before = std::move(now);
        }
    }

    // Saves the window as `screen` and notes what the check finds. Loading
    // states are shot while their ring turns.
    void shoot(QWidget *window, const QString &screen, bool loading = false) {
        if (!loading && !QTest::qWaitFor([window] { return settled(window); }, 10000))
            m_problems << QStringLiteral("%1 %2: still loading").arg(m_language, screen);
        if (loading)
            waitFor(
                QStringLiteral("the route to arrive"),
                [window] {
                    for (auto *route : window->findChildren<MobilePageRoute *>())
                        if (route->isVisible() && route->x() != 0)
                            return false;
                    return true;
                },
                5000);
        settleLayouts(window);
        // The main screen's pictures show it alone.
        if (screen.startsWith(u"main-"))
            if (auto *navigator = window->findChild<AppNavigator *>();
                navigator && !navigator->entries().isEmpty())
                m_problems << QStringLiteral("%1 %2: %3 is still open")
                                  .arg(m_language, screen,
                                       navigator->entries().last()->objectName() + QStringLiteral(" [") +
                                           QString::fromLatin1(
                                               navigator->entries().last()->metaObject()->className()) +
                                           QStringLiteral("]"));
        const QString dir = QStringLiteral(SCREENSHOT_DIR "/%1").arg(m_language);
        QDir().mkpath(dir);
        const QImage image = window->grab().toImage();
        const QString path = QStringLiteral("%1/%2.png").arg(dir, screen);
        if (!image.save(path))
            m_problems << QStringLiteral("cannot write %1").arg(path);
        // Shadows are drawn past their panels on purpose.
        for (QWidget *shadow : window->findChildren<QWidget *>(QStringLiteral("glassPanelShadow")))
            shadow->setProperty("layoutCheckSkip", true);
        for (const LayoutProblem &problem : checkLayout(window))
            m_problems << QStringLiteral("%1 %2: %3").arg(m_language, screen, problem.describe());
    }

    QStringList m_compare;

    // Few pixels may differ, and those only slightly: glyph edges move with
    // the font library's hinting, a moved or resized view changes many.
    void compareWithReference(const QImage &shot, const QString &name) {
        const QImage reference(referencePath(name));
        const QString fresh = QStringLiteral(SCREENSHOT_DIR "/%1.png").arg(name);
        if (reference.isNull()) {
            shot.save(fresh);
            m_problems << QStringLiteral("%1: no stored picture; this run's is %2").arg(name, fresh);
            return;
        }
        const QImage a = reference.convertToFormat(QImage::Format_RGB32);
        const QImage b = shot.convertToFormat(QImage::Format_RGB32);
        if (a.size() != b.size()) {
            shot.save(fresh);
            m_problems << QStringLiteral("%1: size changed, see %2").arg(name, fresh);
            return;
        }
        qint64 differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                if (qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q)) > 48)
                    ++differing;
            }
        if (differing * 1000 > qint64(a.width()) * a.height() * 3) {
            shot.save(fresh);
            m_problems << QStringLiteral("%1: %2 pixels differ from the stored picture, see %3")
                              .arg(name)
                              .arg(differing)
                              .arg(fresh);
        }
    }

    void closeTop(DashboardRig &rig) {
        const int before = int(rig.navigator->entries().size());
        // The home screen is no entry.
        if (before == 0)
            return;
        rig.navigator->entries().last()->close({});
        QTRY_COMPARE(int(rig.navigator->entries().size()), before - 1);
    }

    // Presses the button and waits for a new entry on the navigator.
    bool open(DashboardRig &rig, const QString &button, const QString &screen) {
        auto *target = rig.find<QAbstractButton>(button);
        if (!target) {
            m_problems << QStringLiteral("%1 %2: no button %3").arg(m_language, screen, button);
            return false;
        }
        const int before = int(rig.navigator->entries().size());
        target->click();
        if (!QTest::qWaitFor([&] { return int(rig.navigator->entries().size()) > before; }, 10000)) {
            m_problems << QStringLiteral("%1 %2: %3 opened nothing").arg(m_language, screen, button);
            return false;
        }
        return true;
    }

    bool trigger(DashboardRig &rig, const QString &action, const QString &screen) {
        auto *target = rig.window->findChild<QAction *>(action);
        if (!target) {
            m_problems << QStringLiteral("%1 %2: no action %3").arg(m_language, screen, action);
            return false;
        }
        const int before = int(rig.navigator->entries().size());
        target->trigger();
        if (!QTest::qWaitFor([&] { return int(rig.navigator->entries().size()) > before; }, 10000)) {
            m_problems << QStringLiteral("%1 %2: %3 opened nothing").arg(m_language, screen, action);
            return false;
        }
        return true;
    }

    static QString ostrel(const char *path) { return QStringLiteral("/api/v1/ostrel") + QLatin1String(path); }
    static QString channels(const char *path) {
        return QStringLiteral("/api/v1/channels") + QLatin1String(path);
    }

    // What the service answers for a list that holds nothing.
    static DevReply emptyList() {
        return DevReply::json({{QStringLiteral("items"), QJsonArray()},
                               {QStringLiteral("total"), 0},
                               {QStringLiteral("unread_count"), 0}});
    }

    // Whether the service saw a GET on `path` ("{id}" matches one segment)
    // since it had seen `from` requests.
    static bool asked(DashboardRig &rig, const QString &path, qsizetype from) {
        const QStringList want = path.split(u'/');
        const QList<DevRequest> &requests = rig.service->requests();
        for (qsizetype i = from; i < requests.size(); ++i) {
            const QStringList got = requests.at(i).path.split(u'/');
            if (requests.at(i).method != "GET" || got.size() != want.size())
                continue;
            bool same = true;
            for (qsizetype k = 0; k < got.size() && same; ++k)
                same = want.at(k) == u"{id}" || want.at(k) == got.at(k);
            if (same)
                return true;
        }
        return false;
    }

    // The service's next answer to GET `path` is held while `show` brings
    // the screen up: it is shot loading, then the answer goes.
    template <typename Show>
    void shootLoading(DashboardRig &rig, const QString &path, const QString &screen, Show show) {
        // What the last screen asks as it goes is answered first.
        QVERIFY(waitNetworkIdle(*rig.controller));
        rig.service->queueHeadDelayFor("GET", path, std::chrono::minutes(2));
        const qsizetype from = rig.service->requests().size();
        if (show()) {
            waitFor(
                screen + QStringLiteral(" to ask for ") + path, [&] { return asked(rig, path, from); },
                10000);
            shoot(rig.window.get(), screen, true);
        }
        rig.service->answerDelayedNow();
        QVERIFY(waitNetworkIdle(*rig.controller));
    }

    // The service refuses the next GET `path` while `show` brings the screen
    // up: it is shot with what it makes of that, toast included.
    template <typename Show>
    void shootFailure(DashboardRig &rig, const QString &path, const QString &screen, Show show,
                      const DevReply &reply = serviceError(QStringLiteral("服务暂时不可用，请稍后重试"))) {
        QVERIFY(waitNetworkIdle(*rig.controller));
        rig.service->queueFaultFor("GET", path, reply);
        const qsizetype from = rig.service->requests().size();
        if (show()) {
            QVERIFY(waitNetworkIdle(*rig.controller));
            if (!asked(rig, path, from))
                m_problems << QStringLiteral("%1 %2: asked nothing of %3").arg(m_language, screen, path);
            shoot(rig.window.get(), screen);
        }
        // The next picture shows its own state alone.
        delete currentAppToast();
    }

    void mainScreen(DashboardRig &rig) {
        QWidget *window = rig.window.get();
        shoot(window, QStringLiteral("main-1440"));
        m_firstShapes = segmentShapes(window);
        // Below each breakpoint of the row: the wider rail, the row's least width.
        for (const int width : {1300, 1000}) {
            window->resize(width, 900);
            shoot(window, QStringLiteral("main-%1").arg(width));
        }
        window->resize(1440, 900);
        // Clearing the feed asks first.
        if (open(rig, QStringLiteral("feedClearButton"), QStringLiteral("feed-clear-dialog"))) {
            shoot(window, QStringLiteral("feed-clear-dialog"));
            closeTop(rig);
        }
        rig.access().setFeedGroupingMode(FeedGroupingMode::keywordFirst);
        shoot(window, QStringLiteral("main-keywords"));
        rig.access().setFeedGroupingMode(FeedGroupingMode::sourceFirst);
        shoot(window, QStringLiteral("main-sources"));
        rig.access().setFeedGroupingMode(FeedGroupingMode::timeDesc);
        if (auto *guide = rig.find<QAbstractButton>(QStringLiteral("dashboardGuideButton"))) {
            guide->click();
            shoot(window, QStringLiteral("guide-1"));
            rig.access().setFeatureGuideStep(3);
            shoot(window, QStringLiteral("guide-4"));
            rig.access().finishFeatureGuide();
            rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
        }
        mediaViews(rig);
    }

    // The reader's picture opened large, from a tap on it.
    void mediaViews(DashboardRig &rig) { openMedia(rig, QStringLiteral("image-preview"), false); }

    void openMedia(DashboardRig &rig, const QString &screen, bool video) {
        MessageMedia *media = nullptr;
        for (auto *m : rig.dashboard->findChildren<MessageMedia *>())
            if (m->isVisible() && m->state() != MessageMedia::State::loading &&
                m->media().playable() == video)
                media = m;
        if (!media) {
            m_problems << QStringLiteral("%1 %2: nothing to open").arg(m_language, screen);
            return;
        }
        const int before = int(rig.navigator->entries().size());
        QTest::mouseClick(media, Qt::LeftButton, {}, media->rect().center());
        if (waitFor(
                screen, [&] { return int(rig.navigator->entries().size()) > before; }, 10000)) {
            QVERIFY(waitNetworkIdle(*rig.controller));
            shoot(rig.window.get(), screen);
            closeTop(rig);
        }
    }

    // A video of a new message, opened from the reader: this platform
    // plays none and says so.
    void videoView(DashboardRig &rig) {
        const auto isVideo = [](const FeedItem &item) {
            return std::any_of(item.media().begin(), item.media().end(),
                               [](const FeedMedia &m) { return m.playable() && !m.mediaUrl().isEmpty(); });
        };
        for (int i = 0; i < 6; ++i) {
            rig.api->addSampleFeedItem();
            awaitSync(rig.controller->loadFeed(true));
            QVERIFY(waitNetworkIdle(*rig.controller));
            if (!rig.controller->feedItems().isEmpty() && isVideo(rig.controller->feedItems().first()))
                break;
        }
        if (rig.controller->feedItems().isEmpty() || !isVideo(rig.controller->feedItems().first())) {
            m_problems << QStringLiteral("%1: no video on top of the feed").arg(m_language);
            return;
        }
        awaitSync(rig.access().loadDesktopDetail(rig.controller->feedItems().first().id()));
        QVERIFY(waitNetworkIdle(*rig.controller));
        settleLayouts(rig.window.get());
        openMedia(rig, QStringLiteral("video-preview"), true);
    }

    void subscriptionSheets(DashboardRig &rig) {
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
        for (const TelegramAccountRecord &account : rig.controller->telegramAccounts())
            if (account.isAuthorized()) {
                shootLoading(rig, ostrel("/me/telegram-accounts/%1/dialogs").arg(account.id()),
                             QStringLiteral("subscription-new-loading"), openNew);
                closeSubscriptionSheet(rig);
                break;
            }
        shootFailure(rig, ostrel("/me/telegram-accounts/{id}/dialogs"),
                     QStringLiteral("subscription-new-error"), openNew);
        closeSubscriptionSheet(rig);
        auto *panel = window->findChild<SubscriptionsPanel *>();
        if (panel && !panel->tiles().isEmpty()) {
            panel->tiles()
                .first()
                ->findChild<QAction *>(QStringLiteral("subscriptionTileEditAction"))
                ->trigger();
            SubscriptionEditorSheet *sheet = nullptr;
            if (QTest::qWaitFor([&] { return (sheet = window->findChild<SubscriptionEditorSheet *>()); },
                                10000)) {
                waitFor(
                    QStringLiteral("the sources"), [sheet] { return !sheet->loadingSources(); }, 10000);
                shoot(window, QStringLiteral("subscription-edit"));
                // More keywords than the field has lines: it shows its
                // most lines, whole, and scrolls the rest.
                if (auto *keywords =
                        sheet->findChild<QPlainTextEdit *>(QStringLiteral("subscriptionKeywordsField"))) {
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
            if (waitFor(
                    QStringLiteral("the delete question"), [&] { return rig.topModal() != nullptr; },
                    10000)) {
                shoot(window, QStringLiteral("subscription-delete-dialog"));
                closeTop(rig);
            }
        }
    }

    void closeSubscriptionSheet(DashboardRig &rig) {
        QWidget *window = rig.window.get();
        closeTop(rig);
        // The closed sheet goes with the next turn of the event loop.
        waitFor(
            QStringLiteral("the new sheet to go"),
            [window] { return !window->findChild<SubscriptionEditorSheet *>(); }, 10000);
    }

    void telegramPages(DashboardRig &rig) {
        QWidget *window = rig.window.get();
        if (!open(rig, QStringLiteral("accountTelegramApiTile"), QStringLiteral("telegram-apis")))
            return;
        shoot(window, QStringLiteral("telegram-apis"));
        auto *panel = window->findChild<TelegramApisPanel *>();
        if (panel && !panel->cards().isEmpty()) {
            const int before = int(rig.navigator->entries().size());
            QTest::mouseClick(panel->cards().first(), Qt::LeftButton, {}, QPoint(60, 20));
            if (QTest::qWaitFor([&] { return int(rig.navigator->entries().size()) > before; }, 10000)) {
                if (auto *detail = window->findChild<TelegramApiDetailPanel *>())
                    waitFor(
                        QStringLiteral("the credential's details"), [detail] { return !detail->busy(); },
                        10000);
                shoot(window, QStringLiteral("telegram-api-detail"));
                closeTop(rig);
            }
        }
        if (open(rig, QStringLiteral("telegramApisAddButton"), QStringLiteral("telegram-api-editor"))) {
            shoot(window, QStringLiteral("telegram-api-editor"));
            closeTop(rig);
        }
        // A credential's editor whose save the service refuses.
        if (open(rig, QStringLiteral("telegramApiCardEditButton"),
                 QStringLiteral("telegram-api-editor-error"))) {
            QVERIFY(waitNetworkIdle(*rig.controller));
            rig.service->queueFaultFor("PATCH", ostrel("/me/telegram-apis/{id}"),
                                       serviceError(QStringLiteral("服务暂时不可用，请稍后重试")));
            if (auto *save = rig.navigator->entries().last()->findChild<QAbstractButton *>(
                    QStringLiteral("telegramApiEditorSaveButton"))) {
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
                QVERIFY(waitNetworkIdle(*rig.controller));
                shoot(window, QStringLiteral("telegram-api-editor-error"));
                delete currentAppToast();
            }
            closeTop(rig);
        }
        if (auto *remove = rig.find<QAbstractButton>(QStringLiteral("telegramApiCardDeleteButton"))) {
            const AppModalEntry *list = rig.topModal();
            remove->click();
            if (waitFor(
                    QStringLiteral("the delete question"), [&] { return rig.topModal() != list; }, 10000)) {
                shoot(window, QStringLiteral("telegram-api-delete-dialog"));
                closeTop(rig);
            }
        }
        closeTop(rig);
        // The list pulled down past its top asks for the credentials
        // again: loading, and refused (it keeps what it had).
        const auto pullList = [&] {
            auto *list = rig.navigator->entries().last()->findChild<TelegramApisPanel *>();
            auto *scroll = list ? list->findChild<QScrollArea *>() : nullptr;
            if (!scroll)
                return false;
            const QPointF at(scroll->viewport()->width() / 2.0, 40);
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
            auto *list = rig.navigator->entries().last()->findChild<TelegramApisPanel *>();
            if (!list || list->cards().isEmpty())
                return false;
            const int before = int(rig.navigator->entries().size());
            QTest::mouseClick(list->cards().first(), Qt::LeftButton, {}, QPoint(60, 20));
            return waitFor(
                QStringLiteral("the detail panel"),
                [&] { return int(rig.navigator->entries().size()) > before; }, 10000);
        };
        shootLoading(rig, ostrel("/me/notify-bot-routes"), QStringLiteral("telegram-api-detail-loading"),
                     openDetail);
        if (auto *detail = rig.navigator->entries().last()->findChild<TelegramApiDetailPanel *>())
            waitFor(
                QStringLiteral("the credential's details"), [detail] { return !detail->busy(); }, 10000);
        closeTop(rig);
        shootFailure(rig, ostrel("/me/notify-bot-routes"), QStringLiteral("telegram-api-detail-error"),
                     openDetail);
        closeTop(rig);
        closeTop(rig);
    }

    void settingsPages(DashboardRig &rig) {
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
        if (open(rig, QStringLiteral("accountAppPushTile"), QStringLiteral("app-push"))) {
            pickTime(rig, QStringLiteral("app-push-time-picker"));
            closeTop(rig);
        }
        profilePages(rig);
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
    void notificationStates(DashboardRig &rig) {
        const QString path = ostrel("/me/system-notifications");
        rig.service->queueFaultFor("GET", path, emptyList());
        if (!open(rig, QStringLiteral("dashboardSystemMessagesButton"),
                  QStringLiteral("system-notifications")))
            return;
        QVERIFY(waitNetworkIdle(*rig.controller));
        shoot(rig.window.get(), QStringLiteral("system-notifications-empty"));
        const auto refresh = [&] {
            auto *button = rig.navigator->entries().last()->findChild<QAbstractButton *>(
                QStringLiteral("systemNotificationsRefreshButton"));
            if (button)
                button->click();
            return button != nullptr;
        };
        shootLoading(rig, path, QStringLiteral("system-notifications-loading"), refresh);
        shootFailure(rig, path, QStringLiteral("system-notifications-error"), refresh);
        closeTop(rig);
    }

    // The time picker of the shown page's quiet hours, with a window of
    // hours rather than the whole day.
    void pickTime(DashboardRig &rig, const QString &screen) {
        QWidget *page = rig.navigator->entries().last();
        const auto pick = [page] {
            for (const char *name : {"notifyWindowStartTile", "notifyWindowStartButton"})
                if (auto *button = page->findChild<QAbstractButton *>(QString::fromLatin1(name));
                    button && button->isVisible())
                    return button;
            return static_cast<QAbstractButton *>(nullptr);
        };
        // The sample account's push is on, for the whole day.
        if (auto *allDay = page->findChild<QWidget *>(QStringLiteral("notifyWindowAllDay"));
            allDay && !pick()) {
            QTest::mouseClick(allDay, Qt::LeftButton, {}, QPoint(20, allDay->height() / 2));
            settleLayouts(rig.window.get());
        }
        QAbstractButton *button = pick();
        if (!button) {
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
    void profilePages(DashboardRig &rig) {
        QWidget *window = rig.window.get();
        if (trigger(rig, QStringLiteral("accountMenuProfile"), QStringLiteral("profile-delete-dialog"))) {
            if (auto *remove = rig.navigator->entries().last()->findChild<QAbstractButton *>(
                    QStringLiteral("profileDeleteButton"))) {
                const AppModalEntry *sheet = rig.topModal();
                remove->click();
                if (waitFor(
                        QStringLiteral("the delete question"), [&] { return rig.topModal() != sheet; },
                        10000)) {
                    shoot(window, QStringLiteral("profile-delete-dialog"));
                    closeTop(rig);
                }
            }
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
                        return rig.navigator->entries().size() == 1 &&
                               rig.navigator->entries().last()->findChild<EmailPasswordChangePage *>();
                    },
                    10000))
                shoot(window, QStringLiteral("email-password"));
            while (!rig.navigator->entries().isEmpty())
                closeTop(rig);
        }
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

    void workspaces(DashboardRig &rig) {
        QWidget *window = rig.window.get();
        rig.api->addSampleRelayBots(rig.controller->token().value_or(QString()));
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabRelay"))->click();
        waitFor(
            QStringLiteral("the relay overview"),
            [window] {
                auto *page = window->findChild<RelayBotsWorkspacePage *>();
                return page && page->overview().has_value();
            },
            10000);
        shoot(window, QStringLiteral("relay"));
        relayEditor(rig);
        // Each press of the tab brings a fresh page, which loads anew.
        const auto relayTab = [&] {
            rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
            rig.find<QAbstractButton>(QStringLiteral("workspaceTabRelay"))->click();
            return true;
        };
        const QString bots = ostrel("/me/notify-bots");
        shootLoading(rig, bots, QStringLiteral("relay-loading"), relayTab);
        shootFailure(rig, bots, QStringLiteral("relay-error"), relayTab);
        shootFailure(rig, bots, QStringLiteral("relay-empty"), relayTab, emptyList());

        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSupport"))->click();
        QVERIFY(waitNetworkIdle(*rig.controller));
        shoot(window, QStringLiteral("support"));
        supportSheets(rig);
        const auto supportTab = [&] {
            rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
            rig.find<QAbstractButton>(QStringLiteral("workspaceTabSupport"))->click();
            return true;
        };
        const QString conversations = channels("/support/conversations");
        shootLoading(rig, conversations, QStringLiteral("support-loading"), supportTab);
        shootFailure(rig, conversations, QStringLiteral("support-error"), supportTab);
        rig.service->queueFaultFor("GET", channels("/bots"), emptyList());
        shootFailure(rig, conversations, QStringLiteral("support-empty"), supportTab, emptyList());
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
    }

    // The support page's sheets: its bots, one bot's settings, a new bot.
    void supportSheets(DashboardRig &rig) {
        auto *page = rig.window->findChild<ChannelCustomerServicePage *>();
        if (!page || page->state().bots().isEmpty()) {
            m_problems << QStringLiteral("%1: no support bots").arg(m_language);
            return;
        }
        const ChannelBot bot = page->state().bots().first();
        const struct {
            const char *screen;
            std::function<QCoro::Task<>()> open;
        } sheets[] = {
            {"support-bot-list-sheet", [page] { return page->openBotListSheet(); }},
            {"support-bot-sheet", [page, bot] { return page->openBotSheet(bot); }},
            {"support-new-bot-sheet", [page] { return page->openBotSheet(); }},
        };
        for (const auto &sheet : sheets) {
            const int before = int(rig.navigator->entries().size());
            runTask(page, sheet.open(), "catalogue sheet");
            if (waitFor(
                    QString::fromLatin1(sheet.screen),
                    [&] { return int(rig.navigator->entries().size()) > before; }, 10000)) {
                shoot(rig.window.get(), QString::fromLatin1(sheet.screen));
                closeTop(rig);
            }
        }
    }

    // A relay bot's editor from the list: loaded, loading, refused; its
    // recipient dialog; and the wizard of a new bot.
    void relayEditor(DashboardRig &rig) {
        QWidget *window = rig.window.get();
        const auto openEditor = [&] {
            auto *page = window->findChild<RelayBotsWorkspacePage *>();
            auto *card = page ? page->findChild<RelayBotCard *>() : nullptr;
            if (!card) {
                m_problems << QStringLiteral("%1: no relay bot card").arg(m_language);
                return false;
            }
            const int before = int(rig.navigator->entries().size());
            QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, card->height() / 2));
            return waitFor(
                QStringLiteral("the relay bot editor"),
                [&] { return int(rig.navigator->entries().size()) > before; }, 10000);
        };
        const auto editorLoaded = [&] {
            auto *panel = window->findChild<TelegramBotSettingsPanel *>();
            waitFor(
                QStringLiteral("the relay bot"),
                [panel] {
                    return panel && !panel->busy() &&
                           (!panel->botLoaded() ||
                            (panel->recipientsSection() && !panel->recipientsSection()->loading()));
                },
                10000);
        };
        if (openEditor()) {
            editorLoaded();
            QVERIFY(waitNetworkIdle(*rig.controller));
            shoot(window, QStringLiteral("relay-bot-editor"));
            if (open(rig, QStringLiteral("relayAddRecipientButton"), QStringLiteral("relay-add-recipient"))) {
                shoot(window, QStringLiteral("relay-add-recipient"));
                closeTop(rig);
            }
            // A save the service refuses ends in a short alert.
            rig.service->queueFaultFor("PATCH", ostrel("/me/notify-bots/{id}"),
                                       serviceError(QStringLiteral("Bot Token 无效")));
            if (open(rig, QStringLiteral("relayBotSaveButton"), QStringLiteral("relay-bot-save-alert"))) {
                QVERIFY(waitNetworkIdle(*rig.controller));
                // The save is still underway behind its alert.
                shoot(window, QStringLiteral("relay-bot-save-alert"), true);
                closeTop(rig);
            }
            closeTop(rig);
        }
        const QString bots = ostrel("/me/notify-bots");
        shootLoading(rig, bots, QStringLiteral("relay-bot-editor-loading"), openEditor);
        editorLoaded();
        closeTop(rig);
        shootFailure(rig, bots, QStringLiteral("relay-bot-editor-error"), openEditor);
        closeTop(rig);
        if (open(rig, QStringLiteral("relayAddBotButton"), QStringLiteral("relay-new-bot"))) {
            QVERIFY(waitNetworkIdle(*rig.controller));
            shoot(window, QStringLiteral("relay-new-bot"));
            closeTop(rig);
        }
        QVERIFY(waitNetworkIdle(*rig.controller));
    }

    // Below the breakpoints of the pages and sheets: one column of
    // credentials, the support page's narrow form, sheets at the window's
    // width.
    void narrowPages(DashboardRig &rig) {
        QWidget *window = rig.window.get();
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
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSupport"))->click();
        QVERIFY(waitNetworkIdle(*rig.controller));
        shoot(window, QStringLiteral("narrow-support"));
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
        window->resize(1440, 900);
        // Back at its first size, the screen is arranged as it was then.
        settleLayouts(window);
        const QStringList now = segmentShapes(window);
        if (now != m_firstShapes)
            m_problems << QStringLiteral("%1 main-1440 after narrower widths: segments %2, at first %3")
                              .arg(m_language, now.join(u' '), m_firstShapes.join(u' '));
    }

    // What each shown segment of the switches shows: icon, words or both.
    static QStringList segmentShapes(QWidget *window) {
        QStringList shapes;
        for (AppSegmentedControl *control : window->findChildren<AppSegmentedControl *>()) {
            if (!control->isVisible())
                continue;
            for (int i = 0; i < control->count(); ++i)
                shapes << QStringLiteral("%1=%2")
                              .arg(control->segment(i)->objectName())
                              .arg(int(control->segment(i)->toolButtonStyle()));
        }
        return shapes;
    }

    // A new account has no credential: the list shows its empty state.
    void emptyTelegramList(DashboardRig &rig) {
        for (const TelegramApiCredential &credential : rig.controller->telegramApis())
            awaitSync(rig.controller->deleteTelegramApi(credential.id()));
        if (open(rig, QStringLiteral("accountTelegramApiTile"), QStringLiteral("telegram-apis-empty"))) {
            shoot(rig.window.get(), QStringLiteral("telegram-apis-empty"));
            if (auto *panel = rig.window->findChild<TelegramApisPanel *>();
                panel && m_compare.contains(QStringLiteral("telegram-apis-empty")))
                compareWithReference(panel->grab().toImage(),
                                     m_language + QStringLiteral("-telegram-apis-empty"));
            closeTop(rig);
        }
    }

    void feedStates(DashboardRig &rig) {
        QWidget *window = rig.window.get();
        const QString feed = QStringLiteral("/api/v1/ostrel/feed");
        // A feed that fails to load, then one still loading.
        rig.service->queueFaultFor("GET", feed, serviceError(QStringLiteral("boom")));
        try {
            awaitSync(rig.controller->loadFeed(true));
        } catch (...) {
        }
        QVERIFY(waitNetworkIdle(*rig.controller));
        shoot(window, QStringLiteral("main-feed-error"));
        rig.service->queueHeadDelayFor("GET", feed, std::chrono::seconds(2));
        auto loading = rig.controller->loadFeed(true);
        waitFor(
            QStringLiteral("the feed to load"), [&] { return rig.controller->loadingFeed(); }, 5000);
        shoot(window, QStringLiteral("main-feed-loading"), true);
        try {
            awaitSync(std::move(loading));
        } catch (...) {
        }
        QVERIFY(waitNetworkIdle(*rig.controller));
        // A feed with nothing in it.
        rig.service->queueFaultFor("GET", feed, emptyList());
        try {
            awaitSync(rig.controller->loadFeed(true));
        } catch (...) {
        }
        QVERIFY(waitNetworkIdle(*rig.controller));
        shoot(window, QStringLiteral("main-feed-empty"));
        try {
            awaitSync(rig.controller->loadFeed(true));
        } catch (...) {
        }
        QVERIFY(waitNetworkIdle(*rig.controller));
        detailStates(rig);
        videoView(rig);
    }

    // The reader beside the feed when its message fails to load, then as
    // its retry loads it.
    void detailStates(DashboardRig &rig) {
        if (rig.controller->feedItems().isEmpty())
            return;
        const qint64 id = rig.controller->feedItems().first().id();
        const QString item = ostrel("/feed/%1").arg(id);
        shootFailure(rig, item, QStringLiteral("main-detail-error"), [&] {
            runTask(rig.dashboard, rig.access().loadDesktopDetail(id), "catalogue detail");
            return true;
        });
        auto *error = rig.find<QWidget>(QStringLiteral("detailError"));
        auto *retry =
            error ? error->findChild<QPushButton *>(QStringLiteral("appEmptyStateAction")) : nullptr;
        if (!retry) {
            m_problems << QStringLiteral("%1 main-detail-error: no retry").arg(m_language);
            return;
        }
        shootLoading(rig, item, QStringLiteral("main-detail-loading"), [&] {
            retry->click();
            return true;
        });
    }

    // What shows while the program starts.
    void splash() {
        QWidget window;
        window.setLocale(QLocale(m_locale));
        window.resize(1440, 900);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new SplashScreen(&window));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        shoot(&window, QStringLiteral("splash"), true);
    }

    void signedOut(DashboardRig &rig) {
        QWidget *window = rig.window.get();
        if (!trigger(rig, QStringLiteral("accountMenuSignOut"), QStringLiteral("sign-out")))
            return;
        shoot(window, QStringLiteral("sign-out-dialog"));
        // The dialog's confirming action is its last button.
        const auto buttons = rig.navigator->entries().last()->findChildren<QPushButton *>();
        if (!buttons.isEmpty())
            buttons.last()->click();
        waitFor(
            QStringLiteral("the sign-out"), [&] { return !rig.controller->isAuthenticated(); }, 10000);
        waitFor(
            QStringLiteral("the sheets to close"), [&] { return rig.navigator->entries().isEmpty(); }, 10000);
        shoot(window, QStringLiteral("main-guest"));
        for (const char *tab : {"Relay", "Support"}) {
            rig.find<QAbstractButton>(QStringLiteral("workspaceTab") + QLatin1String(tab))->click();
            shoot(window, QStringLiteral("%1-guest").arg(QString::fromLatin1(tab).toLower()));
        }
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
        if (!open(rig, QStringLiteral("dashboardSystemMessagesButton"), QStringLiteral("sign-in")))
            return;
        shoot(window, QStringLiteral("sign-in"));
        // The sign-in screen's error dialog, with the words of a Telegram
        // sign-in that timed out.
        if (auto *screen = window->findChild<AuthScreen *>()) {
            const int before = int(rig.navigator->entries().size());
            runTask(screen,
                    showAppErrorDialog(screen, QStringLiteral("Telegram 登录超时，请重试。"),
                                       QStringLiteral("Telegram 登录失败")),
                    "catalogue dialog");
            if (waitFor(
                    QStringLiteral("the error dialog"),
                    [&] { return int(rig.navigator->entries().size()) > before; }, 10000)) {
                shoot(window, QStringLiteral("sign-in-error-dialog"));
                closeTop(rig);
            }
        }
        if (open(rig, QStringLiteral("legalTermsLink"), QStringLiteral("legal-terms"))) {
            shoot(window, QStringLiteral("legal-terms"));
            if (auto *page = window->findChild<LegalDocumentScreen *>();
                page && m_compare.contains(QStringLiteral("legal-terms")))
                compareWithReference(page->grab().toImage(), m_language + QStringLiteral("-legal-terms"));
            closeTop(rig);
        }
        if (open(rig, QStringLiteral("authEmailLink"), QStringLiteral("email"))) {
            shoot(window, QStringLiteral("email"));
            if (auto *code = rig.find<QAbstractButton>(QStringLiteral("emailLoginCodeSegment"))) {
                code->click();
                shoot(window, QStringLiteral("email-code"));
            }
            if (auto *forgot = rig.find<QAbstractButton>(QStringLiteral("emailAuthForgotLink"))) {
                forgot->click();
                shoot(window, QStringLiteral("email-reset"));
            }
            if (auto *mode = rig.find<QAbstractButton>(QStringLiteral("emailAuthModeLink"))) {
                mode->click();
                mode->click();
                shoot(window, QStringLiteral("email-register"));
            }
        }
        while (!rig.navigator->entries().isEmpty())
            closeTop(rig);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(ensureCjkFonts(), "no CJK font");
        applyAppTheme(*qApp);
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    }
    void cleanup() { QApplication::setLayoutDirection(Qt::LeftToRight); }

    void screens_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("zh-cn") << "zh_CN" << false;
        QTest::newRow("en") << "en" << false;
        QTest::newRow("de") << "de" << false;
        QTest::newRow("ru") << "ru" << false;
        QTest::newRow("ar") << "ar" << true;
        QTest::newRow("ja") << "ja" << false;
    }
    void screens() {
        QFETCH(QString, locale);
        QFETCH(bool, rightToLeft);
        // What the root view sets for the language.
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        m_language = QString::fromLatin1(QTest::currentDataTag());
        m_problems.clear();
        // Stored pictures of static pages, in the source language.
        m_compare.clear();
        if (m_language == u"zh-cn")
            m_compare = {QStringLiteral("legal-terms"), QStringLiteral("language-sheet"),
                         QStringLiteral("telegram-apis-empty")};
        m_locale = locale;
        splash();
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), locale));
        QVERIFY(waitNetworkIdle(*rig.controller));
        mainScreen(rig);
        subscriptionSheets(rig);
        telegramPages(rig);
        settingsPages(rig);
        workspaces(rig);
        narrowPages(rig);
        feedStates(rig);
        emptyTelegramList(rig);
        signedOut(rig);
        // One line each: a long failure message would be cut.
        for (const QString &problem : std::as_const(m_problems))
            qWarning("%s", qPrintable(problem));
        QVERIFY2(m_problems.isEmpty(), qPrintable(QStringLiteral("%1 findings").arg(m_problems.size())));
    }
};

QTEST_MAIN(ScreenCatalogue)
#include "tst_screen_catalogue.moc"
