// The root view: splash while the controller starts, then the home; the
// interface locale, title and layout direction.
#include "../state/state_fixture.h"
#include "app/ostrel_app.h"
#include "await_sync.h"
#include "base/config/preferences_store.h"
#include "base/utils/bidi_isolate.h"
#include "cjk_fonts.h"
#include "core/i18n/app_brand.h"
#include "core/i18n/app_language.h"
#include "file_dialog_driver.h"
#include "network/ostrel_api_client.h"
#include "screens/feedback_page.h"
#include "screenshot.h"
#include "state/ostrel_controller.h"
#include "state/session_token_store.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/theme/apply_app_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

// A toast hide timer that fires only when the test says so.
class HeldToastTimer : public AppToastTimer {
public:
    explicit HeldToastTimer(std::function<void()> &fire) : m_fire(fire) {}
    void start(std::chrono::milliseconds, std::function<void()> onTimeout) override {
        m_fire = std::move(onTimeout);
    }

private:
    std::function<void()> &m_fire;
};

class RootViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PreferencesStore> m_prefs;
    std::unique_ptr<OstrelApiClient> m_api;
    std::unique_ptr<OstrelController> m_controller;
    // Toasts stay until the test hides them.
    std::function<void()> m_hideToast;

    void makeController() {
        m_prefs = std::make_unique<PreferencesStore>(m_dir.filePath(QStringLiteral("prefs.ini")));
        // Nothing listens there; without a stored token nothing is sent.
        m_api = std::make_unique<OstrelApiClient>(QStringLiteral("https://127.0.0.1:9"), m_prefs.get());
        OstrelController::Options options;
        PreferencesStore *prefs = m_prefs.get();
        options.openPreferences = [prefs]() -> QCoro::Task<PreferencesStore *> { co_return prefs; };
        options.tokenStore = std::make_shared<MemorySessionTokenStore>();
        m_controller = std::make_unique<OstrelController>(*m_api, nullptr, options);
    }

    // The root view over `rig`'s controller, shown at the home's usual size.
    static std::unique_ptr<OstrelApp> shownApp(StateRig &rig) {
        auto app = std::make_unique<OstrelApp>(*rig.controller);
        app->resize(1200, 800);
        app->show();
        return app;
    }

    // The root view in a shown window of 1200 by 800, its session checked.
    OstrelApp *showHome(QWidget &window) {
        window.resize(1200, 800);
        auto *app = new OstrelApp(*m_controller, &window);
        app->resize(window.size());
        window.show();
        awaitSync(m_controller->initialize());
        return app;
    }

private Q_SLOTS:
    void init() {
        makeController();
        setAppToastTimerFactoryForTesting([this] { return std::make_unique<HeldToastTimer>(m_hideToast); });
    }
    void cleanup() {
        m_controller.reset();
        setDevicePreferredLocalesForTesting(std::nullopt);
        setAppToastTimerFactoryForTesting({});
    }

    // Narrower than the home's row, the whole app scrolls it sideways: the
    // handle is painted where the bar takes it, at the reading's leading
    // end, and a drag toward the trailing end shows the trailing columns.
    void sidewaysBarPaintsWhereItScrolls_data() {
        QTest::addColumn<QString>("tag");
        QTest::newRow("zh-CN") << "zh-CN";
        QTest::newRow("ar") << "ar-EG";
    }
    void sidewaysBarPaintsWhereItScrolls() {
        QFETCH(QString, tag);
        applyAppTheme(*qApp);
        setDevicePreferredLocalesForTesting(QList<AppLocale>{AppLocale::fromTag(tag)});
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        QWidget window;
        window.resize(1000, 860);
        auto *app = new OstrelApp(*m_controller, &window);
        app->resize(window.size());
        window.show();
        awaitSync(m_controller->initialize());
        const bool rightToLeft = QApplication::layoutDirection() == Qt::RightToLeft;
        QCOMPARE(rightToLeft, tag == u"ar-EG");
        QScrollArea *scroll = nullptr;
        QTRY_VERIFY((scroll = app->findChild<QScrollArea *>(QStringLiteral("subscriptionsWorkspace"))));
        QScrollBar *bar = scroll->horizontalScrollBar();
        QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);

        // The columns of the painted handle: darker than the bar's ground.
        const auto paintedHandle = [bar] {
            QWidget *top = bar->window();
            const QImage image = top->grab(QRect(bar->mapTo(top, QPoint(0, 0)), bar->size())).toImage();
            const int y = image.height() / 2;
            int ground = 0;
            for (int x = 0; x < image.width(); ++x)
                ground = std::max(ground, qGray(image.pixel(x, y)));
            int first = -1;
            int last = -1;
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < ground - 12) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
            return std::pair{first, last};
        };
        const auto [first, last] = paintedHandle();
        QVERIFY2(first >= 0, "no handle painted");
        const int leadingGap = rightToLeft ? bar->width() - 1 - last : first;
        const int trailingGap = rightToLeft ? first : bar->width() - 1 - last;
        // The part of the bar the handle leaves free stands for what is
        // out of sight.
        const int hidden = bar->width() * bar->maximum() / (bar->maximum() + bar->pageStep());
        QVERIFY2(
            leadingGap < 4 && trailingGap > hidden / 2,
            qPrintable(
                QStringLiteral("handle painted at %1..%2 of %3").arg(first).arg(last).arg(bar->width())));

        // Dragged by what is painted, toward the trailing end.
        QWidget *detail = app->findChild<QWidget *>(QStringLiteral("detailPane"));
        QVERIFY(detail);
        const auto shownOfDetail = [&] {
            QWidget *viewport = scroll->viewport();
            return QRect(detail->mapTo(viewport, QPoint(0, 0)), detail->size())
                .intersected(viewport->rect())
                .width();
        };
        const int before = shownOfDetail();
        const QPoint grip((first + last) / 2, bar->height() / 2);
        const QPoint toward = grip + QPoint(rightToLeft ? -300 : 300, 0);
        QTest::mousePress(bar, Qt::LeftButton, {}, grip);
        QTest::mouseMove(bar, toward);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, toward);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(shownOfDetail() > before);
        QCOMPARE(shownOfDetail(), detail->width());
    }

    void splashThenHome() {
        OstrelApp app(*m_controller);
        app.resize(1000, 700);
        app.show();
        QVERIFY(app.showsSplash());
        const auto *status = app.findChild<QLabel *>(QStringLiteral("splashStatus"));
        QVERIFY(status);
        QCOMPARE(status->text(), QStringLiteral("Preparing your subscription feed and account status…"));
        // Not in the first frame or two: a home ready by then is painted first.
        const auto *splash = app.findChild<QWidget *>(QStringLiteral("splashScreen"));
        QVERIFY(splash && !splash->isVisible());
        QTRY_VERIFY(splash->isVisible());
        QVERIFY(saveScreenshotNow(&app, QStringLiteral("splash.png")));

        awaitSync(m_controller->initialize());
        QVERIFY(!app.showsSplash());
        QVERIFY(app.homeView());
        QTRY_VERIFY(!app.findChild<QWidget *>(QStringLiteral("splashScreen")));
        QVERIFY(saveScreenshot(&app, QStringLiteral("home.png")));
    }

    void locale_data() {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("German for Germany") << QStringList{"de-DE"} << "de" << false;
        QTest::newRow("Chinese for Hong Kong") << QStringList{"zh-HK"} << "zh-CN" << false;
        QTest::newRow("Swahili then French") << QStringList{"sw-KE", "fr-FR"} << "fr" << false;
        QTest::newRow("nothing known") << QStringList{"sw"} << "en" << false;
        QTest::newRow("Hebrew by its old code") << QStringList{"iw-IL"} << "he" << true;
        QTest::newRow("Arabic") << QStringList{"ar-EG"} << "ar" << true;
    }
    void locale() {
        QFETCH(QStringList, preferred);
        QFETCH(QString, expected);
        QFETCH(bool, rightToLeft);
        QList<AppLocale> locales;
        for (const QString &tag : preferred)
            locales << AppLocale::fromTag(tag);
        setDevicePreferredLocalesForTesting(locales);
        QWidget window;
        auto *app = new OstrelApp(*m_controller, &window);
        QCOMPARE(app->resolvedLocale().tag(), expected);
        QCOMPARE(window.windowTitle(), appBrandForLocale(app->resolvedLocale()).name);
        QCOMPARE(QApplication::layoutDirection() == Qt::RightToLeft, rightToLeft);
        QCOMPARE(app->locale().language(), app->resolvedLocale().toQLocale().language());
    }

    // Choosing a language in the language sheet's list changes the texts of
    // the home already shown, its direction and the window title.
    void everyLanguageChangesTheHome_data() {
        QTest::addColumn<QString>("code");
        for (const AppLanguageOption &option : appLanguageOptions())
            if (option.code != u"system")
                QTest::newRow(qPrintable(option.code)) << option.code;
    }
    void everyLanguageChangesTheHome() {
        QFETCH(QString, code);
        QWidget window;
        OstrelApp *app = showHome(window);
        QVERIFY(app->homeView());
        awaitSync(m_controller->setPreferredLanguage(code));
        QTRY_COMPARE(appLanguageCodeFromLocale(interfaceLocaleOf(app->homeView())), code);
        const auto expected = [&](const char *source) {
            return lookupUiMessage(code, QString::fromUtf8(source)).value_or(QString::fromUtf8(source));
        };
        for (const auto &[name, source] :
             {std::pair{"workspaceTabSubscriptions", "订阅"}, std::pair{"workspaceTabRelay", "中转"},
              std::pair{"workspaceTabSupport", "客服"}}) {
            const auto *tab = app->findChild<QAbstractButton *>(QString::fromLatin1(name));
            QVERIFY2(tab, name);
            QTRY_COMPARE(tab->text(), expected(source));
            // Each language has its own table: nothing stays in Chinese
            // (Traditional Chinese writes these three alike).
            if (code != u"zh-cn" && code != u"zh-tw")
                QVERIFY2(tab->text() != QString::fromUtf8(source), name);
        }
        const bool rightToLeft = code == u"ar" || code == u"fa" || code == u"he";
        QCOMPARE(QApplication::layoutDirection() == Qt::RightToLeft, rightToLeft);
        QCOMPARE(window.windowTitle(), appBrandForLocale(app->resolvedLocale()).name);
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // The file picker speaks the chosen interface language, its filter's
    // name (the program's own text) and Qt's own words alike, and changes
    // with it.
    void filePickerFollowsTheLanguage() {
        QWidget window;
        OstrelApp *app = showHome(window);
        QVERIFY(app->homeView());
        QHash<QString, QStringList> seen;
        for (const QString code : {QStringLiteral("zh-cn"), QStringLiteral("de")}) {
            awaitSync(m_controller->setPreferredLanguage(code));
            QTRY_COMPARE(appLanguageCodeFromLocale(interfaceLocaleOf(app->homeView())), code);
            auto *page = new FeedbackPage(*m_controller, {}, app->homeView());
            page->findChild<QAbstractButton *>(QStringLiteral("feedbackAddImagesButton"))->click();
            QFileDialog *dialog = waitForFileDialog();
            QVERIFY(dialog);
            const QString filterName =
                lookupUiMessage(code, QStringLiteral("图片")).value_or(QStringLiteral("图片")) +
                QStringLiteral(" (");
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types && types->count() > 0);
            QVERIFY2(types->itemText(0).startsWith(filterName), qPrintable(types->itemText(0)));
            const QString lookIn = dialog->findChild<QLabel *>(QStringLiteral("lookInLabel"))->text();
            const QString typesLabel = dialog->findChild<QLabel *>(QStringLiteral("fileTypeLabel"))->text();
            QString cancel;
            for (const QAbstractButton *button : dialog->findChild<QDialogButtonBox *>()->buttons())
                if (dialog->findChild<QDialogButtonBox *>()->buttonRole(
                        const_cast<QAbstractButton *>(button)) == QDialogButtonBox::RejectRole)
                    cancel = button->text();
            for (const QString &text : {lookIn, typesLabel, cancel})
                QVERIFY2(!text.isEmpty() && text != u"Look in:" && text != u"Files of type:" &&
                             text != u"Cancel" && text != u"&Cancel",
                         qPrintable(code + QLatin1Char(' ') + text));
            seen[code] = {types->itemText(0), lookIn, typesLabel, cancel};
            dialog->reject();
            QTRY_VERIFY(!dialog->isVisible());
            delete page;
        }
        // Each language its own words: nothing of the first one is left.
        for (int i = 0; i < 4; ++i)
            QVERIFY2(seen[QStringLiteral("de")].at(i) != seen[QStringLiteral("zh-cn")].at(i),
                     qPrintable(seen[QStringLiteral("de")].at(i)));
    }

    // A label of the home already shown draws Han in the forms of each
    // language chosen, whatever the system locale.
    void labelsTakeTheLanguageGlyphForms() {
        QVERIFY(ensureCjkFonts());
        QWidget window;
        OstrelApp *app = showHome(window);
        auto *title = app->findChild<QLabel *>(QStringLiteral("feedTitle"));
        QVERIFY(title);
        const QString han = QStringLiteral("骨");
        for (const auto &[code, family] :
             {std::pair{"ja", "Noto Sans CJK JP"}, std::pair{"zh-tw", "Noto Sans CJK TC"},
              std::pair{"ko", "Noto Sans CJK KR"}, std::pair{"zh-cn", "Noto Sans CJK SC"},
              std::pair{"de", "Noto Sans CJK SC"}}) {
            awaitSync(m_controller->setPreferredLanguage(QString::fromLatin1(code)));
            QTRY_COMPARE(appLanguageCodeFromLocale(interfaceLocaleOf(title)), QString::fromLatin1(code));
            QCOMPARE(drawingFamilies(title->font(), han), QStringList{QString::fromLatin1(family)});
        }
        QCOMPARE(app->findChild<QLabel *>(QStringLiteral("feedTitle")), title);
    }

    // The host builds the view first and puts it into its window later: the
    // window shown carries the brand's name all the same.
    void titleReachesALaterHostWindow() {
        auto *view = new QWidget;
        auto *app = new OstrelApp(*m_controller, view);
        QWidget host;
        host.setWindowTitle(QStringLiteral("ostrel"));
        view->setParent(&host);
        host.show();
        QTRY_VERIFY(app->isVisible());
        QCOMPARE(host.windowTitle(), appBrandForLocale(app->resolvedLocale()).name);
        QVERIFY(host.windowTitle() != QStringLiteral("ostrel"));
    }

    // An administrator's message pushed over the realtime socket shows as a
    // toast on the real main screen.
    void adminMessageShowsAToast() {
        StateRig rig;
        QVERIFY(rig.setUp(DevCertificates::generate()));
        rig.signIn();
        const std::unique_ptr<OstrelApp> shown = shownApp(rig);
        OstrelApp &app = *shown;
        QTRY_VERIFY(app.homeView());
        QTRY_COMPARE(rig.realtime->openConnections(), 1);
        QVERIFY(rig.realtime->push({{QStringLiteral("type"), QStringLiteral("admin_custom")},
                                    {QStringLiteral("title"), QStringLiteral("维护通知")},
                                    {QStringLiteral("body"), QStringLiteral("今晚 23:00 维护")}}));
        QTRY_VERIFY(currentAppToast());
        QVERIFY(currentAppToast()->message().contains(QStringLiteral("今晚 23:00 维护")));
        QVERIFY(app.isAncestorOf(currentAppToast()));
    }

    // A previous run's session started while the service does not answer:
    // the home shows the signed-in views with the kept user and the notice
    // once as a toast, and the top bar's refresh checks the session again
    // once the service answers.
    void homeKeepsASessionStartedWithoutNetwork_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("region");
        QTest::newRow("zh-CN") << "zh"
                               << "CN";
        QTest::newRow("en") << "en"
                            << "US";
    }
    void homeKeepsASessionStartedWithoutNetwork() {
        QFETCH(QString, language);
        QFETCH(QString, region);
        setDevicePreferredLocalesForTesting(QList<AppLocale>{AppLocale(language, region)});
        const QString source = QStringLiteral("连接ostrel服务失败，请稍后重试。");
        const QString notice =
            lookupUiMessage(appLanguageCodeFromLocale(AppLocale(language, region)), source).value_or(source);
        StateRig rig;
        QVERIFY(rig.setUp(DevCertificates::generate()));
        rig.storeSampleSession();
        const quint16 port = rig.service->port();
        rig.service->stopListening();
        const std::unique_ptr<OstrelApp> shown = shownApp(rig);
        OstrelApp &app = *shown;
        awaitSync(rig.controller->initialize());
        QTRY_VERIFY(app.homeView());
        QVERIFY(rig.controller->isAuthenticated());
        QCOMPARE(rig.controller->noticeMessage().value_or(QString()), notice);
        QVERIFY(currentAppToast());
        QCOMPARE(currentAppToast()->message(), notice);
        QVERIFY(app.isAncestorOf(currentAppToast()));
        const QWidget *home = app.homeView();
        const auto *name = home->findChild<ElidedText *>(QStringLiteral("accountCardName"));
        QVERIFY(name);
        QTRY_COMPARE(name->text(), isolatedName(rig.controller->user()->displayName()));
        QVERIFY(!home->findChild<QWidget *>(QStringLiteral("detailSignedOut")));
        QTRY_VERIFY(home->findChild<QWidget *>(QStringLiteral("feedSelectButton"))->isVisible());
        QVERIFY(!home->findChild<QWidget *>(QStringLiteral("feedSelectButtonSignedOut"))->isVisible());

        QTRY_VERIFY(!app.findChild<QWidget *>(QStringLiteral("splashScreen")));
        QVERIFY(saveScreenshotNow(&app, QStringLiteral("home_kept_session_%1.png").arg(language)));
        m_hideToast();
        QVERIFY(!currentAppToast());

        QVERIFY(rig.service->listen(port));
        QCOMPARE(rig.count("GET", QStringLiteral("/api/v1/ostrel/me")), 0);
        auto *refresh = home->findChild<QAbstractButton *>(QStringLiteral("dashboardRefreshButton"));
        QVERIFY(refresh && refresh->isEnabled());
        refresh->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller->feedItems().size(), 20, 10000);
        QCOMPARE(rig.count("GET", QStringLiteral("/api/v1/ostrel/me")), 1);
        QVERIFY(!rig.controller->noticeMessage());
        QVERIFY(rig.waitForSessionIdle());
        // The refresh changes the session again; the notice is not shown again.
        QVERIFY(!currentAppToast());
    }

    // A stored session the service confirms at start-up: no notice.
    void normalStartShowsNoNotice() {
        StateRig rig;
        QVERIFY(rig.setUp(DevCertificates::generate()));
        rig.storeSampleSession();
        const std::unique_ptr<OstrelApp> shown = shownApp(rig);
        OstrelApp &app = *shown;
        awaitSync(rig.controller->initialize());
        QTRY_VERIFY(app.homeView());
        QVERIFY(rig.controller->isAuthenticated());
        QVERIFY(rig.waitForSessionIdle());
        QVERIFY(!rig.controller->noticeMessage());
        QVERIFY(!currentAppToast());
    }

    // The session's background services (the realtime link and the warm-up
    // lists) start within the session check, right after its first feed
    // page: the realtime client is there when the page first paints rows.
    void sessionServicesStartWithinTheSessionCheck() {
        StateRig rig;
        QVERIFY(rig.setUp(DevCertificates::generate()));
        rig.storeSampleSession();
        // What had started when the feed list first painted rows.
        struct FirstRows : QObject {
            StateRig *rig = nullptr;
            std::optional<std::pair<bool, int>> seen;
            bool eventFilter(QObject *watched, QEvent *event) override {
                if (event->type() != QEvent::Paint || seen)
                    return false;
                const auto *list = qobject_cast<QListView *>(watched->parent());
                if (!list || list->objectName() != u"feedList" || !list->model() ||
                    list->model()->rowCount() == 0)
                    return false;
                seen = {OstrelControllerTestAccess::realtimeClient(*rig->controller) != nullptr,
                        rig->count("GET", QStringLiteral("/api/v1/ostrel/me/telegram-apis")) +
                            rig->count("GET", QStringLiteral("/api/v1/ostrel/me/system-notifications"))};
                return false;
            }
        } firstRows;
        firstRows.rig = &rig;
        qApp->installEventFilter(&firstRows);
        const auto removeFilter = qScopeGuard([&] { qApp->removeEventFilter(&firstRows); });
        const std::unique_ptr<OstrelApp> shown = shownApp(rig);
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        awaitSync(rig.controller->initialize());
        QTRY_VERIFY(firstRows.seen);
        QCOMPARE(firstRows.seen->first, true);
        QTRY_COMPARE(rig.realtime->openConnections(), 1);
        QVERIFY(rig.waitForSessionIdle());
        QCOMPARE(rig.count("GET", QStringLiteral("/api/v1/ostrel/me/telegram-apis")), 1);
        QCOMPARE(rig.count("GET", QStringLiteral("/api/v1/ostrel/me/system-notifications")), 1);
    }
};

QTEST_MAIN(RootViewTest)
#include "tst_root_view.moc"
