// Renders the rail's subscriptions panel and the editor to PNG files for review.
#include "screenshot.h"
#include "state_fixture.h"
#include "subscriptions_fixture.h"

#include "widgets/subscriptions/subscription_tile.h"
#include "widgets/subscriptions/subscriptions_panel.h"
#include "widgets/theme/apply_app_theme.h"

#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// Saves pictures of the subscriptions panel and its editor sheet, driven by a controller on
// fixture state. The certificates made once in initTestCase serve each test's own StateRig, which
// must be set up before its controller is used. The first test runs per locale row: it signs in,
// shapes the list, then reaches the editor through the panel's own controls. The guest test
// initialises the controller without signing in. Pictures are written but not compared here, so
// the checks cover only the state behind them.
class SubscriptionsScreenshotsTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;

    // QVERIFY returns only from this helper, so a failed save marks the test as failed while the
    // caller goes on to its next picture.
    static void save(QWidget *widget, const QString &name) { QVERIFY(saveScreenshot(widget, name)); }

private Q_SLOTS:
    // Runs once before the tests. If it fails, for example for want of a CJK font, Qt Test skips
    // the render functions.
    void initTestCase() {
        m_certificates = DevCertificates::generate();
        setDevicePreferredLocalesForTesting(
            QList<AppLocale>{AppLocale(QStringLiteral("zh"), QStringLiteral("CN"))});
        QVERIFY2(prepareScreenshots(), "no CJK font");
    }

    void render_data() { addScreenshotLocaleRows(); }
    // Three subscriptions, the second selected and the third paused; then the
    // editor for the first one and the editor for a new one.
    void render() {
        QFETCH(QString, locale);
        QFETCH(QString, suffix);
        StateRig rig;
        QVERIFY(rig.setUp(m_certificates));
        rig.signIn();
        OstrelController &c = *rig.controller;
        // Only this subscription is created here; the count of 3 checked below includes two that
        // are there after sign-in. Its keywords mix full-width separators with spaces inside a
        // keyword.
        SubscriptionInput third;
        third.keywordsText = QStringLiteral("求购 iPhone，显卡；MacBook Pro 二手");
        third.sourceChatId = QStringLiteral("-1005550001111");
        third.sourceChatTitle = QStringLiteral("产品交流群");
        awaitSync(c.createSubscription(third));
        awaitSync(c.toggleSubscription(c.subscriptions().at(2), false));
        awaitSync(c.selectSubscription(c.subscriptions().at(1).id()));
        QCOMPARE(c.subscriptions().size(), 3);

        ScreenshotWindow w(QSize(1100, 820), locale);
        auto *home = new QWidget;
        auto *rail = new QVBoxLayout(home);
        rail->setContentsMargins(20, 20, 20, 20);
        SubscriptionsPanel::Hooks hooks;
        hooks.openEditor = openEditorSheet;
        auto *panel = new SubscriptionsPanel(c, hooks, home);
        // The rail's width, whatever the window's.
        panel->setFixedWidth(360);
        rail->addWidget(panel, 2);
        auto *card = new QWidget(home);
        card->setMinimumHeight(200);
        rail->addSpacing(12);
        rail->addWidget(card, 1);
        w.setHome(home);
        QCoreApplication::processEvents();
        QCOMPARE(panel->tiles().size(), 3);
        save(panel, QStringLiteral("subscriptions_panel_%1.png").arg(suffix));

        // The editor for the first subscription, over the whole window.
        panel->tiles().at(0)->findChild<QAction *>("subscriptionTileEditAction")->trigger();
        SubscriptionEditorSheet *sheet = nullptr;
        // The assignment sits inside the polled condition, so the pointer is set as soon as the
        // sheet appears.
        QTRY_VERIFY_WITH_TIMEOUT((sheet = openSheet(w.navigator)) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loadingSources(), 10000);
        // The same chat id as the third subscription's source.
        sheet->toggleSource(SubscriptionEditorSheet::chatSourceValue(QStringLiteral("-1005550001111")));
        save(&w.window, QStringLiteral("subscription_editor_%1.png").arg(suffix));
        popAppRoute(sheet);
        // The old sheet must be gone before the next one opens, or openSheet could find the wrong
        // one.
        QTRY_VERIFY(!topModal(w.navigator));

        // A new one in a short window: the whole content scrolls.
        w.resize(QSize(900, 460));
        qobject_cast<QToolButton *>(panel->addButton())->click();
        QTRY_VERIFY_WITH_TIMEOUT((sheet = openSheet(w.navigator)) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->loadingSources(), 10000);
        // Confirms that 460 pixels of height gave the short layout before it is pictured.
        QVERIFY(!sheet->tallForm());
        save(&w.window, QStringLiteral("subscription_editor_new_short_%1.png").arg(suffix));
        popAppRoute(sheet);
        QTRY_VERIFY(!topModal(w.navigator));
    }

    void renderGuestEmpty() {
        StateRig rig;
        QVERIFY(rig.setUp(m_certificates));
        awaitSync(rig.controller->initialize());
        ScreenshotWindow w(QSize(400, 760));
        auto *home = new QWidget;
        auto *rail = new QVBoxLayout(home);
        rail->setContentsMargins(20, 20, 20, 20);
        auto *panel = new SubscriptionsPanel(*rig.controller, SubscriptionsPanel::Hooks{}, home);
        rail->addWidget(panel);
        w.setHome(home);
        QCoreApplication::processEvents();
        save(panel, QStringLiteral("subscriptions_panel_guest_zh-cn.png"));
    }
};

QTEST_MAIN(SubscriptionsScreenshotsTest)
#include "tst_subscriptions_screenshots.moc"
