// Renders the main screen against the dev service's sample data for review.
#include "dashboard_fixture.h"
#include "screenshot.h"

#include "widgets/layout/dashboard_account_card.h"

#include <QMenu>
#include <QPainter>
#include <QToolButton>

// Opens the main screen in a DashboardRig for each data row, waits until it is still and saves it
// as a PNG named after the row. One test varies locale, grouping mode, sign-in and width. The
// other takes two shots from a single rig, first the account menu and then the system messages
// modal, so the menu has to be hidden before the second. The certificates are generated once and
// shared by the rigs, while each row builds its own rig and starts from fresh state.
class TestDashboardScreenshots : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();

private Q_SLOTS:
    void initTestCase() { prepareScreenshots(); }

    void render_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("width");
        QTest::newRow("zh-cn time") << "zh_CN" << 0 << true << 1440;
        QTest::newRow("en time") << "en" << 0 << true << 1440;
        QTest::newRow("en keywords") << "en" << 1 << true << 1440;
        QTest::newRow("zh-cn source") << "zh_CN" << 2 << true << 1440;
        QTest::newRow("en guest") << "en" << 0 << false << 1440;
        QTest::newRow("en narrow") << "en" << 0 << true << 1000;
    }
    void render() {
        QFETCH(QString, locale);
        QFETCH(int, mode);
        QFETCH(bool, signedIn);
        QFETCH(int, width);
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, signedIn, QSize(width, 900), locale));
        // The rows carry the mode as a plain int that is cast here, so renumbering
        // FeedGroupingMode would change what 0, 1 and 2 render. The mode is set after opening, so
        // the second wait lets the feed settle again.
        rig.access().setFeedGroupingMode(FeedGroupingMode(mode));
        QVERIFY(rig.waitForStill());
        // Spaces in the tag become hyphens: "en narrow" is saved as dashboard-en-narrow.png. Two
        // rows with the same tag would overwrite each other.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        QVERIFY(saveScreenshot(rig.window.get(), QStringLiteral("dashboard-%1.png").arg(name)));
    }

    // The account menu and the system messages list over the main screen.
    void renderAccountParts_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("zh-cn") << "zh_CN";
        QTest::newRow("en") << "en";
    }
    void renderAccountParts() {
        QFETCH(QString, locale);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), locale));
        QVERIFY(rig.waitForStill());
        QMenu *menu = rig.access().accountCard().menu();
        QToolButton *button = rig.access().accountCard().menuButton();
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QVERIFY(rig.waitForStill());
        // The pop-up is a window of its own: drawn into the shot where it shows.
        QImage shot = rig.window->grab().toImage();
        {
            // The inner block ends the painter before the image is handed on to be saved.
            QPainter p(&shot);
            // A pop-up's pos() is in screen coordinates, so it is mapped into the window before
            // drawing.
            p.drawPixmap(rig.window->mapFromGlobal(menu->pos()), menu->grab());
        }
        QVERIFY(
            saveScreenshot(shot, QStringLiteral("account-menu-%1.png").arg(tag), {rig.window.get(), menu}));
        menu->hide();
        rig.find<QToolButton>("dashboardSystemMessagesButton")->click();
        QTRY_VERIFY(rig.topModal());
        // Opening the list brings the unread count down to zero. Waiting for that keeps the shot
        // from depending on when the count changes.
        QTRY_COMPARE(rig.controller->unreadSystemNotificationCount(), 0);
        QVERIFY(rig.waitForStill(true));
        QVERIFY(saveScreenshot(rig.window.get(), QStringLiteral("system-messages-%1.png").arg(tag)));
    }
};

QTEST_MAIN(TestDashboardScreenshots)
#include "tst_dashboard_screenshots.moc"
