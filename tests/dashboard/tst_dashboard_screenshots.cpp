// Renders the main screen against the dev service's sample data for review.
#include "dashboard_fixture.h"

#include "widgets/layout/dashboard_account_card.h"

#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

// Opens the main screen through DashboardRig for each data row, waits until it is still and saves
// what the window draws as PNG files in SCREENSHOT_DIR. No pixels are compared: a row fails when
// the screen does not open, settle or save, so a wrong layout still passes. The certificates are
// generated once with the test object and shared, while each row builds its own rig. File names
// come from the row tags, so the tags must stay distinct.
class TestDashboardScreenshots : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        // QImage::save creates no directories, so the target has to exist before the first shot.
        QDir().mkpath(SCREENSHOT_DIR);
    }

    void render_data() {
        QTest::addColumn<QString>("locale");
        // Cast unchecked to FeedGroupingMode in render(), so the numbers must match its
        // enumerators.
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
        rig.access().setFeedGroupingMode(FeedGroupingMode(mode));
        QVERIFY(rig.waitForStill());
        const QImage image = rig.window->grab().toImage();
        // The row "en guest" becomes dashboard-en-guest.png.
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        QVERIFY(image.save(QStringLiteral(SCREENSHOT_DIR "/dashboard-%1.png").arg(name)));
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
        // popup() returns at once, unlike exec(), so the test can go on to wait for the menu.
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QVERIFY(rig.waitForStill());
        // The pop-up is a window of its own: drawn into the shot where it shows.
        QImage shot = rig.window->grab().toImage();
        {
            // The block ends the painter before the image is saved.
            QPainter p(&shot);
            p.drawPixmap(rig.window->mapFromGlobal(menu->pos()), menu->grab());
        }
        QVERIFY(shot.save(QStringLiteral(SCREENSHOT_DIR "/account-menu-%1.png").arg(tag)));
        menu->hide();
        rig.find<QToolButton>("dashboardSystemMessagesButton")->click();
        QTRY_VERIFY(rig.topModal());
        // Opening the list brings the unread count to zero some time later; waiting for it keeps
        // the shot independent of timing.
        QTRY_COMPARE(rig.controller->unreadSystemNotificationCount(), 0);
        QVERIFY(rig.waitForStill(true));
        QVERIFY(rig.window->grab().save(QStringLiteral(SCREENSHOT_DIR "/system-messages-%1.png").arg(tag)));
    }
};

QTEST_MAIN(TestDashboardScreenshots)
#include "tst_dashboard_screenshots.moc"
