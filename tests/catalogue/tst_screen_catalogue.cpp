// Opens every screen, page, sheet and dialog of the program in its main
// states, in one language per run, saves each as a PNG under the build tree
// and runs the layout check on it. A few stable screens are compared with
// stored pictures, so that a change that moves them shows in a review.
#include "auth_screens_rig.h"
#include "cjk_fonts.h"
#include "dashboard_fixture.h"
#include "layout_check.h"
#include "network_idle.h"

#include "screens/language_settings_sheet.h"
#include "screens/legal_document_screen.h"
#include "screens/relay_bots_workspace_page.h"
#include "screens/subscription_editor_sheet.h"
#include "screens/telegram_api_detail_panel.h"
#include "screens/telegram_apis_panel.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/common/progress_ring.h"
#include "widgets/subscriptions/subscription_tile.h"
#include "widgets/subscriptions/subscriptions_panel.h"
#include "widgets/telegram/telegram_api_card.h"

#include <QAction>
#include <QDir>
#include <QScopeGuard>

class ScreenCatalogue : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();
    QString m_language;
    QStringList m_problems;

    static QString referencePath(const QString &name) {
        return QStringLiteral(CATALOGUE_REFERENCE_DIR "/%1.png").arg(name);
    }

    // Pages that slide in have arrived, and nothing loads any more.
    static bool settled(QWidget *window) {
        for (auto *route : window->findChildren<MobilePageRoute *>())
            if (route->isVisible() && route->x() != 0)
                return false;
        for (auto *ring : window->findChildren<AppProgressRing *>())
            if (ring->isVisible())
                return false;
        return true;
    }

    // A wait that ends without its condition is a finding, not a pass.
    template <typename Condition> void waitFor(const QString &what, Condition condition, int limitMs) {
        if (!QTest::qWaitFor(condition, limitMs))
            m_problems << QStringLiteral("%1: waited in vain for %2").arg(m_language, what);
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

    void mainScreen(DashboardRig &rig) {
        QWidget *window = rig.window.get();
        shoot(window, QStringLiteral("main-1440"));
        // Below each breakpoint of the row: the wider rail, the row's least width.
        for (const int width : {1300, 1000}) {
            window->resize(width, 900);
            shoot(window, QStringLiteral("main-%1").arg(width));
        }
        window->resize(1440, 900);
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
    }

    void subscriptionSheets(DashboardRig &rig) {
        QWidget *window = rig.window.get();
        if (open(rig, QStringLiteral("subscriptionAddButton"), QStringLiteral("subscription-new"))) {
            if (auto *sheet = window->findChild<SubscriptionEditorSheet *>())
                waitFor(
                    QStringLiteral("the sources"), [sheet] { return !sheet->loadingSources(); }, 10000);
            shoot(window, QStringLiteral("subscription-new"));
            closeTop(rig);
            // The closed sheet goes with the next turn of the event loop.
            waitFor(
                QStringLiteral("the new sheet to go"),
                [window] { return !window->findChild<SubscriptionEditorSheet *>(); }, 10000);
        }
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
        }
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
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSupport"))->click();
        QVERIFY(waitNetworkIdle(*rig.controller));
        shoot(window, QStringLiteral("support"));
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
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
        if (!open(rig, QStringLiteral("dashboardSystemMessagesButton"), QStringLiteral("sign-in")))
            return;
        shoot(window, QStringLiteral("sign-in"));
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
