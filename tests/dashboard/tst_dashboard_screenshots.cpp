// Renders the main screen against the dev service's sample data for review.
#include "dashboard_fixture.h"

#include <QDir>

class TestDashboardScreenshots : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        QDir().mkpath(SCREENSHOT_DIR);
    }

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
        rig.access().setFeedGroupingMode(FeedGroupingMode(mode));
        rig.settle(100);
        QTest::qWait(200);
        const QImage image = rig.window->grab().toImage();
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        QVERIFY(image.save(QStringLiteral(SCREENSHOT_DIR "/dashboard-%1.png").arg(name)));
    }
};

QTEST_MAIN(TestDashboardScreenshots)
#include "tst_dashboard_screenshots.moc"
