// The first-run guide over the main screen, against the dev service.
#include "dashboard_fixture.h"

#include "widgets/common/segmented_control.h"
#include "widgets/subscriptions/subscriptions_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// Drives the six-step feature guide on a live dashboard and checks the step number, workspace tab,
// overlay geometry, texts and stored completion flag after each move. Each test opens its own rig,
// starts the guide by button, option or direct step call, and waits for the overlay to measure its
// target before comparing rectangles. Rectangles are compared in dashboard coordinates, which the
// two small helpers and the overlay share. Steps count from 0 in code and from 1 in the visible
// texts. State that changes through events or the service is polled, while the rest is compared at
// once.
AppFeatureGuideOverlay *overlayOf(const DashboardRig &rig) {
    return rig.dashboard->findChild<AppFeatureGuideOverlay *>(QStringLiteral("featureGuideOverlay"),
                                                              Qt::FindDirectChildrenOnly);
}

// Gives the widget's rectangle in the ancestor's coordinates, the same space as targetRect() when
// the ancestor is the dashboard. mapTo needs `ancestor` to be a real parent of `widget`, at any
// depth.
QRect rectIn(QWidget *widget, QWidget *ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint()), widget->size());
}

// Waits until the overlay has measured its target.
bool settled(AppFeatureGuideOverlay *overlay) {
    // Returns false after 3 seconds without a target. The lambda dereferences the overlay, so a
    // null pointer must be ruled out before the call.
    return QTest::qWaitFor([overlay] { return overlay->targetRect().has_value(); }, 3000);
}

} // namespace

class TestGuideDashboard : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();

private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    void walksThroughTheSixSteps() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(!rig.controller->onboardingCompleted());
        // Onboarding is still open here, yet with default options no guide appears by itself. The
        // button below has to start it.
        QVERIFY(!overlayOf(rig));
        rig.find<QToolButton>("dashboardGuideButton")->click();
        auto *tabs = rig.find<AppSegmentedControl>("workspaceTabs");
        auto *rail = rig.dashboard->findChild<SubscriptionsPanel *>();
        QWidget *feedPane = rig.find<QWidget>("feedPane");
        QVERIFY(feedPane);
        QWidget *telegramApiTile = rig.find<QWidget>("accountTelegramApiTile");
        QWidget *appPushTile = rig.find<QWidget>("accountAppPushTile");
        QVERIFY(telegramApiTile && appPushTile);
        // This list and the two after it are parallel and indexed by the step, so a new or moved
        // step needs an edit at the same place in each, and in the loop bound. Steps 3 and 4 point
        // at the label inside a tab, not at the whole tab.
        const QList<QWidget *> targets{telegramApiTile,       rail->addButton(),     appPushTile,
                                       tabs->segmentLabel(1), tabs->segmentLabel(2), feedPane};
        const QList<DesktopWorkspaceTab> workspaces{
            DesktopWorkspaceTab::subscriptions, DesktopWorkspaceTab::subscriptions,
            DesktopWorkspaceTab::subscriptions, DesktopWorkspaceTab::relay,
            DesktopWorkspaceTab::support,       DesktopWorkspaceTab::subscriptions};
        const QStringList titles{
            "1. Add Telegram API",    "2. Set keyword subscriptions",  "3. Enable App Push",
            "4. Configure Bot relay", "5. Configure support messages", "6. Review matches on Home"};
        AppFeatureGuideOverlay *overlay = overlayOf(rig);
        QVERIFY(overlay);
        // Each pass checks one step and then clicks the next button, so the pass for i = 5 clicks
        // Done and ends the guide.
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(rig.dashboard->featureGuideStep(), std::optional<int>(i));
            QCOMPARE(overlayOf(rig), overlay); // one overlay, given each step
            QCOMPARE(rig.dashboard->workspaceTab(), workspaces[i]);
            QCOMPARE(overlay->geometry(), rig.dashboard->rect());
            QVERIFY(overlay->isVisible());
            QVERIFY(settled(overlay));
            QCOMPARE(rig.find<QLabel>("featureGuideTitle")->text(), titles[i]);
            QCOMPARE(rig.find<QLabel>("featureGuideProgress")->text(),
                     QStringLiteral("Tap the highlighted real control to continue · %1/6").arg(i + 1));
            // Every step highlights a control on the screen, the account
            // card's tiles included; a tab by its words alone.
            QCOMPARE(*overlay->targetRect(), rectIn(targets[i], rig.dashboard));
            if (i == 3 || i == 4) {
                // Step 3 belongs to segment 1 and step 4 to segment 2, hence i - 2.
                QToolButton *tab = tabs->segment(i - 2);
                // Subtracting the tab's top left turns the target from dashboard into tab
                // coordinates. With a tab at x = 300 and a target at x = 330, words.left() is 30.
                const QRect words = overlay->targetRect()->translated(-rectIn(tab, rig.dashboard).topLeft());
                QVERIFY(tab->rect().contains(words));
                // The highlight must be as wide as the text drawn in the tab's font, so extra
                // padding or a highlight over the whole tab would fail here.
                QCOMPARE(words.width(), tab->fontMetrics().horizontalAdvance(tab->text()));
                QVERIFY(words.left() > tab->iconSize().width()); // after the icon
            }
            QCOMPARE(overlay->step().color, rig.access().featureGuideSteps()[i].color);
            const QRect bubble = overlay->bubble()->geometry();
            // The bubble must fit inside the dashboard at each step. On failure the message gives
            // its bottom edge.
            QVERIFY2(rig.dashboard->rect().contains(bubble), qPrintable(QString::number(bubble.bottom())));
            QCOMPARE(rig.find<QPushButton>("featureGuideBackButton")->isVisible(), i > 0);
            auto *next = rig.find<QPushButton>("featureGuideNextButton");
            QCOMPARE(next->text(), i == 5 ? QStringLiteral("Done") : QStringLiteral("Next"));
            QTest::mouseClick(next, Qt::LeftButton);
        }
        // The step is cleared within the click itself, so it is checked without waiting. The
        // overlay may go later, so its removal is polled.
        QVERIFY(!rig.dashboard->featureGuideStep());
        QCOMPARE(rig.dashboard->workspaceTab(), DesktopWorkspaceTab::subscriptions);
        QTRY_VERIFY(!overlayOf(rig));
        // overlayOf looks only at direct children. This search goes through the whole tree, so an
        // overlay left under another parent is caught too.
        QTRY_VERIFY(!rig.dashboard->findChild<AppFeatureGuideOverlay *>());
        QTRY_VERIFY(rig.controller->onboardingCompleted());
        // The flag must also be in the preferences, not only in the controller's state.
        QVERIFY(rig.prefs->boolean(OstrelController::kOnboardingKey));
        QVERIFY(!rig.dashboard->findChild<QWidget *>(QStringLiteral("featureGuideOutline")));
    }

    void backAndCloseFollowTheSteps() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false));
        // Jumps straight to the support step without walking through the earlier ones, which also
        // creates the overlay.
        rig.access().setFeatureGuideStep(4);
        AppFeatureGuideOverlay *overlay = overlayOf(rig);
        QVERIFY(overlay && settled(overlay));
        // Read once the support step is showing. Going back to relay must leave this number as it
        // is, which the comparison after the click checks.
        const int support = rig.dashboard->supportPageGeneration();
        QTest::mouseClick(rig.find<QPushButton>("featureGuideBackButton"), Qt::LeftButton);
        QCOMPARE(rig.dashboard->featureGuideStep(), std::optional<int>(3));
        QCOMPARE(rig.dashboard->workspaceTab(), DesktopWorkspaceTab::relay);
        QCOMPARE(rig.dashboard->supportPageGeneration(), support);
        // The same overlay serves the previous step, so the pointer fetched before the click is
        // still used here.
        QVERIFY(settled(overlay));
        QCOMPARE(*overlay->targetRect(),
                 rectIn(rig.find<AppSegmentedControl>("workspaceTabs")->segmentLabel(1), rig.dashboard));
        // Closing on the relay step leaves Relay shown; a guest stores the flag too.
        QTest::mouseClick(rig.find<QToolButton>("featureGuideCloseButton"), Qt::LeftButton);
        QVERIFY(!rig.dashboard->featureGuideStep());
        QCOMPARE(rig.dashboard->workspaceTab(), DesktopWorkspaceTab::relay);
        QTRY_VERIFY(!overlayOf(rig));
        QTRY_VERIFY(rig.controller->onboardingCompleted());
    }

    void startsOnFirstShowWhenAsked() {
        DashboardRig rig;
        OstrelDashboard::Options options;
        options.showFeatureGuide = true;
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), QStringLiteral("en"), options));
        // Polled, because the guide may start only after open() has returned.
        QTRY_VERIFY(overlayOf(rig));
        // A guide started by the option begins at the first step, where there is nothing to go
        // back to and the back button is hidden.
        QCOMPARE(rig.dashboard->featureGuideStep(), std::optional<int>(0));
        QVERIFY(!rig.find<QPushButton>("featureGuideBackButton")->isVisible());
    }

    void coversTheTopBarAndFollowsTheWindow() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        rig.access().setFeatureGuideStep(5);
        AppFeatureGuideOverlay *overlay = overlayOf(rig);
        QVERIFY(overlay && settled(overlay));
        // Above the top bar: a press on a top-bar button lands on the dim.
        auto *settings = rig.find<QToolButton>("dashboardSettingsButton");
        // childAt takes window coordinates and returns the topmost visible child at that point, so
        // it shows which widget covers the button.
        QWidget *hit = rig.window->childAt(settings->mapTo(rig.window.get(), settings->rect().center()));
        // A missing hit becomes an empty name, so the test fails with a readable comparison
        // instead of dereferencing null.
        QCOMPARE(hit ? hit->objectName() : QString(), QStringLiteral("featureGuideDimAbove"));
        rig.window->resize(1600, 1000);
        // The resize reaches the overlay and the feed pane through layout events, so both
        // rectangles are polled until they match the new size.
        QTRY_COMPARE(overlay->geometry(), rig.dashboard->rect());
        QWidget *feedPane = rig.find<QWidget>("feedPane");
        QTRY_COMPARE(*overlay->targetRect(), rectIn(feedPane, rig.dashboard));
        QVERIFY(rig.dashboard->rect().contains(overlay->bubble()->geometry()));
    }

    void aClickOnTheHighlightedControlReachesIt() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        rig.access().setFeatureGuideStep(1);
        AppFeatureGuideOverlay *overlay = overlayOf(rig);
        QVERIFY(overlay && settled(overlay));
        QWidget *add = rig.dashboard->findChild<SubscriptionsPanel *>()->addButton();
        QVERIFY(!rig.topModal());
        // The click goes to the native window, so Qt finds the receiving widget by position. Sent
        // to the add button directly, it would reach the button even if the overlay covered it,
        // and prove nothing.
        QTest::mouseClick(rig.window->windowHandle(), Qt::LeftButton, {},
                          add->mapTo(rig.window.get(), add->rect().center()));
        QTRY_VERIFY(rig.topModal()); // the subscription editor
        // The rest of the rail is dimmed.
        auto *relayTab = rig.find<QToolButton>("workspaceTabRelay");
        // A press at the relay tab's position, again through the window, must not reach the tab.
        // The wait that follows gives a wrong tab switch time to show before the check.
        QTest::mouseClick(rig.window->windowHandle(), Qt::LeftButton, {},
                          relayTab->mapTo(rig.window.get(), relayTab->rect().center()));
        QVERIFY(rig.waitForSessionIdle()); // the editor stays open
        QCOMPARE(rig.dashboard->workspaceTab(), DesktopWorkspaceTab::subscriptions);
    }

    void languageChangeRetranslatesTheStep() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        rig.access().setFeatureGuideStep(3);
        QVERIFY(settled(overlayOf(rig)));
        // A locale set on the window passes down to its children. The guide must update its texts
        // in place and stay on the same step.
        rig.window->setLocale(QLocale(QStringLiteral("zh_CN")));
        // Step 3 in code is the fourth on screen, hence "4." in the title and 4/6 in the progress
        // text.
        QTRY_COMPARE(rig.find<QLabel>("featureGuideTitle")->text(), QStringLiteral("4. 配置 Bot 中转"));
        QCOMPARE(rig.find<QPushButton>("featureGuideNextButton")->text(), QStringLiteral("下一步"));
        QCOMPARE(rig.find<QLabel>("featureGuideProgress")->text(),
                 QStringLiteral("请点击高亮的真实控件继续操作 · 4/6"));
        QCOMPARE(rig.dashboard->featureGuideStep(), std::optional<int>(3));
    }
};

QTEST_MAIN(TestGuideDashboard)
#include "tst_guide_dashboard.moc"
