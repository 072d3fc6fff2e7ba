// Renders guide steps over the main screen for review.
#include "dashboard_fixture.h"
#include "screenshot.h"

// Opens the signed-in main screen for each row, jumps directly to one guide step and saves the
// window once the overlay has measured its target and the screen is still.
class TestGuideScreenshots : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();

private Q_SLOTS:
    void initTestCase() { prepareScreenshots(); }

    void render_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("step");
        // The tag counts steps from 1 and the value from 0, so "step2" passes 1. The tag also
        // names the file: guide-zh-cn-step2.png.
        QTest::newRow("zh-cn step2") << "zh_CN" << 1;
        QTest::newRow("zh-cn step6") << "zh_CN" << 5;
        QTest::newRow("en step2") << "en" << 1;
        QTest::newRow("en step6") << "en" << 5;
        QTest::newRow("en step1") << "en" << 0;
        QTest::newRow("en step4") << "en" << 3;
    }
    void render() {
        QFETCH(QString, locale);
        QFETCH(int, step);
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), locale));
        rig.access().setFeatureGuideStep(step);
        auto *overlay = rig.dashboard->findChild<AppFeatureGuideOverlay *>();
        QVERIFY(overlay);
        // Without a measured target the overlay has nothing to highlight, so the shot must wait
        // for it.
        QTRY_VERIFY(overlay->targetRect().has_value());
        QVERIFY(rig.waitForStill());
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        QVERIFY(saveScreenshot(rig.window.get(), QStringLiteral("guide-%1.png").arg(name)));
    }
};

QTEST_MAIN(TestGuideScreenshots)
#include "tst_guide_screenshots.moc"
