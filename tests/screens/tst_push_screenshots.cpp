// Renders the App push settings page, the notification window editor and
// the system notifications page to PNG files for review.
#include "push_fixture.h"
#include "screenshot.h"
#include "state_fixture.h"

#include "base/utils/task_runner.h"
#include "screens/app_push_settings_page.h"
#include "screens/system_notifications_page.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/notify_window_editor.h"

#include <QJsonArray>
#include <QVBoxLayout>

namespace {

// Saves pictures of the push settings, the time picker, the compact window editor and the system
// notifications page, once for each locale row. The settings part needs no service and works on
// fixed values. The notifications part signs in to a StateRig and uses one controller for three
// states in order: sample list, empty list, then a reload in progress over the empty list. The
// last two get their replies from queued answers for this path, so the order of queueing and
// loading matters.
const QString kListPath = QStringLiteral("/api/v1/ostrel/me/system-notifications");

} // namespace

class PushScreenshotsTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;

    // QVERIFY returns only from this helper when it fails. The test is marked as failed, but the
    // caller goes on and takes its remaining shots.
    static void save(QWidget *widget, const QString &name) { QVERIFY(saveScreenshot(widget, name)); }

private Q_SLOTS:
    void initTestCase() {
        // A failure here makes Qt Test skip the test functions, so no pictures are made without
        // the fonts they need.
        QVERIFY2(prepareScreenshots(), "no CJK font");
        m_certificates = DevCertificates::generate();
    }

    void render_data() { addScreenshotLocaleRows(); }

    // The page at its width of 620: all day, a custom window, App push off,
    // and the time picker over it.
    void render() {
        QFETCH(QString, locale);
        QFETCH(QString, suffix);
        // A save callback that finishes at once, so the page can be shown without a service behind
        // it.
        const auto noSave = [](AppPushSettingsInput) -> QCoro::Task<> { co_return; };
        struct Case {
            const char *name;
            AppPushSettings settings;
        };
        // The same start and end, 00:00 to 00:00, is the all-day case. The "off" case keeps the
        // times of "window", so the two pictures differ only by the switch.
        const QList<Case> cases{
            {"all_day", AppPushSettings(true, QStringLiteral("00:00"), QStringLiteral("00:00"))},
            {"window", AppPushSettings(true, QStringLiteral("08:30"), QStringLiteral("23:15"))},
            {"off", AppPushSettings(false, QStringLiteral("08:30"), QStringLiteral("23:15"))},
        };
        for (const Case &c : cases) {
            // Each case gets a new window, so no modal or picker carries over from the one before.
            ScreenshotWindow w(QSize(1100, 820), locale);
            auto *page = new AppPushSettingsPage(c.settings, noSave);
            openModal(page, w.navigator, AppPushSettingsPage::kMaxWidth);
            save(&w.window, QStringLiteral("app_push_settings_%1_%2.png").arg(QLatin1String(c.name), suffix));
            // Only this case opens the picker, which gives one time_picker file per suffix. The
            // settings shot is already saved by then.
            if (QLatin1String(c.name) == QLatin1String("window")) {
                page->findChild<QAbstractButton *>(QStringLiteral("notifyWindowEndTile"))->click();
                QTRY_VERIFY(pickerField(w.navigator));
                save(&w.window, QStringLiteral("time_picker_%1.png").arg(suffix));
            }
        }

        // The compact form in a card with its own padding, 360 wide.
        ScreenshotWindow w(QSize(520, 460), locale);
        auto *home = new QWidget;
        auto *column = new QVBoxLayout(home);
        // The side margins make the width: 520 - 40 - 120 leaves 360 for each card.
        column->setContentsMargins(40, 40, 120, 40);
        column->setSpacing(20);
        // Both cards get the same 09:00 to 22:00 times, so they differ only in the all-day state.
        for (bool allDay : {true, false}) {
            NotifyWindowEditorParams params;
            params.allDay = allDay;
            params.start = QTime(9, 0);
            params.end = QTime(22, 0);
            params.compact = true;
            column->addWidget(new GlassPanel(new NotifyWindowEditor(params), QMargins(16, 12, 16, 16)));
        }
        column->addStretch(1);
        w.navigator->setHome(home);
        save(&w.window, QStringLiteral("notify_window_compact_%1.png").arg(suffix));
    }

    // Reuses the same locale and suffix rows, so both tests name their files alike.
    void renderSystemNotifications_data() { render_data(); }
    // The sample list at the modal width of 780, the empty state and the
    // loading state.
    void renderSystemNotifications() {
        QFETCH(QString, locale);
        QFETCH(QString, suffix);
        StateRig rig;
        QVERIFY(rig.setUp(m_certificates));
        rig.signIn();
        OstrelController &c = *rig.controller;
        awaitSync(c.loadSystemNotifications());
        // Captures the controller by reference. That holds because the rig is declared before the
        // windows and so is destroyed after them.
        const auto refresh = [&c]() -> QCoro::Task<> { co_await c.loadSystemNotifications(); };
        {
            // The inner scope closes this window before the list is reloaded as empty, so the
            // first page does not see that change.
            ScreenshotWindow w(QSize(1100, 820), locale);
            openModal(new SystemNotificationsPage(c, {}, refresh), w.navigator,
                      SystemNotificationsPage::kModalWidth, true);
            save(&w.window, QStringLiteral("system_notifications_%1.png").arg(suffix));
        }
        // The fault queue is used here for an ordinary reply: an empty list with no unread
        // messages in place of the sample data. It is queued again below for the second reload.
        rig.service->queueFaultFor(
            "GET", kListPath,
            DevReply::json({{QStringLiteral("items"), QJsonArray()}, {QStringLiteral("unread_count"), 0}}));
        awaitSync(c.loadSystemNotifications());
        QVERIFY(c.systemNotifications().isEmpty());
        ScreenshotWindow w(QSize(1100, 820), locale);
        openModal(new SystemNotificationsPage(c, {}, refresh), w.navigator,
                  SystemNotificationsPage::kModalWidth, true);
        save(&w.window, QStringLiteral("system_notifications_empty_%1.png").arg(suffix));
        rig.service->queueFaultFor(
            "GET", kListPath,
            DevReply::json({{QStringLiteral("items"), QJsonArray()}, {QStringLiteral("unread_count"), 0}}));
        // Holds the reply back for 1.5 seconds, so the loading state lasts long enough to be seen
        // and saved.
        rig.service->queueHeadDelay(std::chrono::milliseconds(1500));
        // Started without waiting for the result. awaitSync would return only after the load, when
        // the loading state is already over.
        runTask(w.navigator, c.loadSystemNotifications(), "screenshot reload");
        QTRY_VERIFY(c.loadingSystemNotifications());
        save(&w.window, QStringLiteral("system_notifications_loading_%1.png").arg(suffix));
        // Lets the load finish before the window and the rig are destroyed. The 5 seconds leave
        // room for the 1.5 second delay.
        QTRY_VERIFY_WITH_TIMEOUT(!c.loadingSystemNotifications(), 5000);
    }
};

QTEST_MAIN(PushScreenshotsTest)
#include "tst_push_screenshots.moc"
