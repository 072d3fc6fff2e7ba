// Renders the profile, e-mail, settings, feedback and about pages to PNG
// files for review (offscreen platform), in Simplified Chinese and English.
#include "settings_rig.h"

#include "screens/about_page.h"
#include "screens/app_settings_page.h"
#include "screens/email_bind_page.h"
#include "screens/email_password_change_page.h"
#include "screens/feedback_page.h"
#include "screens/profile_settings_sheet.h"
#include "screenshot.h"
#include "widgets/common/cache_settings_tile.h"
#include "widgets/common/mobile_page_route.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

// One slot, run once per locale row, walks through the pages one after the other in a single
// window. Each block opens a page, brings it into the wanted state, saves a picture and closes it
// again, so every block starts from an empty navigator.
class SettingsScreenshotsTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();
    QTemporaryDir m_files;

    // A failing QVERIFY leaves only this helper: the row is marked as failed, but render goes on
    // and still writes the other pictures.
    static void save(QWidget &window, const QString &file) { QVERIFY(saveScreenshot(&window, file)); }
    // Needs at least one open entry. Waiting for the count to drop by one keeps the closing page
    // out of the next picture.
    static void closeTop(SettingsRig &rig) {
        clearToast();
        const int before = rig.entryCount();
        rig.navigator->entries().last()->close({});
        QTRY_COMPARE(rig.entryCount(), before - 1);
    }
    // Writes a real file of the wanted size, since the page is given a path. The content is just
    // the letter x, not an image; 1572864 bytes are 1.5 MiB. The directory is removed with the
    // test object.
    FeedbackPickedFile file(const QString &name, qint64 bytes) {
        const QString path = m_files.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(bytes, 'x'));
        return {path, name};
    }

private Q_SLOTS:
    // Without a font for Chinese the pictures would be useless, so a failure here skips all
    // rendering.
    void initTestCase() { QVERIFY2(prepareScreenshots(), "no CJK font"); }

    void render_data() { addScreenshotLocaleRows(); }
    void render() {
        QFETCH(QString, locale);
        QFETCH(QString, suffix);
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1200, 860), locale));
        OstrelController &controller = *rig.controller;

        // The profile sheet at 560, and in a narrow window (names stacked).
        for (const int width : {1200, 460}) {
            rig.window->resize(width, 860);
            // Empty callbacks are enough, as nothing on the sheet is pressed.
            auto *sheet = new ProfileSettingsSheet(controller, {});
            auto modal =
                showResponsiveModalValue(sheet, rig.navigator, ProfileSettingsSheet::kMaxWidth, false);
            save(*rig.window, QStringLiteral("profile_sheet_%1_%2.png").arg(width).arg(suffix));
            closeTop(rig);
        }
        // The loop leaves the window at 460, and the pages below are meant to be rendered wide.
        rig.window->resize(1200, 860);

        {
            auto *page = new EmailBindPage(controller);
            auto route = pushMobilePageRouteValue(page, rig.navigator);
            typeInto(rig.find<QLineEdit>(QStringLiteral("emailBindEmailField")),
                     QStringLiteral("me@example.com"));
            save(*rig.window, QStringLiteral("email_bind_%1.png").arg(suffix));
            rig.find<QPushButton>(QStringLiteral("emailBindSubmitButton"))->click();
            // The message appears only after the service has answered, so the second picture waits
            // for that.
            QVERIFY(waitNetworkIdle(controller));
            save(*rig.window, QStringLiteral("email_bind_message_%1.png").arg(suffix));
            closeTop(rig);
        }
        for (const bool hasPassword : {true, false}) {
            auto *page = new EmailPasswordChangePage(controller, hasPassword);
            auto route = pushMobilePageRouteValue(page, rig.navigator);
            save(*rig.window,
                 QStringLiteral("password_%1_%2.png").arg(hasPassword ? "change" : "set").arg(suffix));
            closeTop(rig);
        }
        {
            auto modal = showAppSettingsModal(rig.navigator, controller);
            // The cache size is measured in the background; a picture taken earlier would show the
            // unfinished state and differ from run to run.
            QTRY_VERIFY(rig.findView<CacheSettingsTile>() && !rig.findView<CacheSettingsTile>()->measuring());
            save(*rig.window, QStringLiteral("app_settings_%1.png").arg(suffix));
            closeTop(rig);
        }
        {
            FeedbackPage::Options options;
            QList<FeedbackPickedFile> picked{
                file(QStringLiteral("screen-recording-of-the-feed-list.png"), 1572864),
                file(QStringLiteral("photo.jpg"), 2048)};
            // Replaces the system's file dialog, which a test could not operate, and answers with
            // the two prepared files.
            options.pickImages = [picked]() -> QCoro::Task<QList<FeedbackPickedFile>> { co_return picked; };
            auto *page = new FeedbackPage(controller, options);
            auto modal = showResponsiveModalValue(page, rig.navigator, FeedbackPage::kMaxWidth, true);
            save(*rig.window, QStringLiteral("feedback_empty_%1.png").arg(suffix));
            rig.find<QPushButton>(QStringLiteral("feedbackAddImagesButton"))->click();
            rig.find<QPlainTextEdit>(QStringLiteral("feedbackContentField"))
                ->setPlainText(QStringLiteral("订阅列表在切换标签后没有刷新。\nThe list does not refresh."));
            save(*rig.window, QStringLiteral("feedback_attachments_%1.png").arg(suffix));
            closeTop(rig);
        }
        {
            AboutPage::Options options;
            options.appVersion = [] {
                return DeviceAppVersion{QStringLiteral("1.2.3"), QStringLiteral("45")};
            };
            auto *page = new AboutPage(options);
            auto modal = showResponsiveModalValue(page, rig.navigator, AboutPage::kMaxWidth, true, 0.9);
            // The version arrives after the page is shown, so the picture waits for its text.
            QTRY_VERIFY(!page->versionText().isEmpty());
            save(*rig.window, QStringLiteral("about_%1.png").arg(suffix));
            closeTop(rig);
        }
    }
};

QTEST_MAIN(SettingsScreenshotsTest)
#include "tst_settings_screenshots.moc"
