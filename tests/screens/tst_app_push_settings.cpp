// The App push settings page: how it reads the settings, what it hands to
// the save callback, and its one save at a time.
#include "push_fixture.h"

#include "network/ostrel_api_exception.h"
#include "screens/app_push_settings_page.h"
#include "widgets/common/app_switch.h"
#include "widgets/common/switch_row.h"
#include "widgets/theme/apply_app_theme.h"

#include <QLabel>
#include <QPushButton>

#include <QCoro/QCoroSignal>

#include <memory>

// Reaches the page's state and its save, as a second quick press would.
class AppPushSettingsPageTestAccess {
public:
    // These read the private members themselves, so a test can tell the page's state apart from
    // what its widgets show.
    static bool allDay(const AppPushSettingsPage &p) { return p.m_notifyAllDay; }
    static QTime start(const AppPushSettingsPage &p) { return p.m_notifyStart; }
    static QTime end(const AppPushSettingsPage &p) { return p.m_notifyEnd; }
    static bool saving(const AppPushSettingsPage &p) { return p.m_saving; }
    // Enters the save without the button. A disabled button swallows clicks, so only this call
    // shows whether the page itself refuses a second save.
    static void save(AppPushSettingsPage &p) { p.startSave(); }
};
using Access = AppPushSettingsPageTestAccess;

namespace {

// Holds every save until released, then lets it end or fail.
class SaveGate : public QObject {
    Q_OBJECT
public:
    // The values of each call, in order. They are appended before the gate waits or throws, so a
    // held or failed save is counted too.
    QList<AppPushSettingsInput> calls;
    // Read once as a save starts; clearing it later does not free a save that is already waiting.
    bool hold = false;
    // Read after the wait and kept until reset, so while it is set each save that gets that far
    // throws it.
    std::optional<OstrelApiException> failure;

    // The callback uses this gate by pointer, so the gate has to outlive the page. The tests
    // declare the gate before the Opened, which makes it the last of the two to be destroyed.
    AppPushSettingsPage::SaveCallback callback() {
        return [this](AppPushSettingsInput values) -> QCoro::Task<> {
            calls.append(values);
            if (hold)
                co_await qCoro(this, &SaveGate::released);
            if (failure)
                throw *failure;
        };
    }
    // Wakes only the saves waiting at this moment. One that starts later with hold still set needs
    // another release.
    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

// The window is owned here, the page is only watched: the pointer turns null once the page is
// deleted, which is how a test sees that it is gone.
struct Opened {
    std::unique_ptr<TestWindow> window;
    QPointer<AppPushSettingsPage> page;
};

Opened open(const AppPushSettings &settings, SaveGate &gate,
            const QString &locale = QStringLiteral("zh_CN")) {
    Opened o;
    o.window = std::make_unique<TestWindow>(QSize(1000, 820), locale);
    o.page = new AppPushSettingsPage(settings, gate.callback());
    openModal(o.page, o.window->navigator, AppPushSettingsPage::kMaxWidth);
    return o;
}

// Searches the whole subtree by object name and type, and gives null when nothing matches.
template <typename T> T *child(QWidget *parent, const char *name) {
    return parent->findChild<T *>(QString::fromLatin1(name));
}

QPushButton *saveButton(AppPushSettingsPage *page) {
    return child<QPushButton>(page, "appPushSettingsSaveButton");
}

// Flips the all-day switch as the user would.
void clickAllDay(AppPushSettingsPage *page) {
    // The click lands on the middle of the switch. A disabled widget drops mouse events, so this
    // flips nothing while App push is off.
    QTest::mouseClick(child<AppSwitch>(page, "notifyWindowAllDaySwitch"), Qt::LeftButton);
}

} // namespace

class AppPushSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }
    void cleanup() { flushPostedEvents(); }

    // The first three columns are what the service had stored; the others are what the page must
    // make of it and send back.
    void readsAndSends_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("sentStart");
        QTest::addColumn<QString>("sentEnd");
        // Equality is what makes a window all day, not midnight: 09:00 to 09:00 is read as all day
        // and goes back as 00:00 to 00:00.
        QTest::newRow("equal times are all day") << true << "09:00"
                                                 << "09:00" << true << "00:00"
                                                 << "00:00";
        QTest::newRow("a window") << true << "08:30"
                                  << "23:15" << false << "08:30"
                                  << "23:15";
        // An end before the start is an ordinary window that runs into the next day, so both times
        // are kept.
        QTest::newRow("across midnight") << true << "22:00"
                                         << "07:30" << false << "22:00"
                                         << "07:30";
        // Only the bad start falls back. 00:00 and 08:00 still differ, so this stays a window and
        // not all day.
        QTest::newRow("out of range reads as 00:00") << true << "25:00"
                                                     << "08:00" << false << "00:00"
                                                     << "08:00";
        // Neither text can be read, so both become 00:00, and two equal times mean all day.
        QTest::newRow("not times: both 00:00, all day") << true << "later"
                                                        << "9h" << true << "00:00"
                                                        << "00:00";
        // Spaces and missing zeros are accepted: " 9:5 " becomes 09:05, and a save writes the
        // padded form back.
        QTest::newRow("unpadded and spaced") << true << " 9:5 "
                                             << "18:00" << false << "09:05"
                                             << "18:00";
        QTest::newRow("push off keeps its window") << false << "08:30"
                                                   << "23:15" << false << "08:30"
                                                   << "23:15";
    }
    // Every save sends the window as read, the switch, and the fixed
    // do-not-disturb values, whatever the service had stored.
    void readsAndSends() {
        QFETCH(bool, enabled);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, allDay);
        QFETCH(QString, sentStart);
        QFETCH(QString, sentEnd);
        SaveGate gate;
        Opened o = open(AppPushSettings(enabled, start, end), gate);
        // The page's state and the row that shows it are compared separately, so the test fails if
        // they disagree.
        QCOMPARE(Access::allDay(*o.page), allDay);
        QCOMPARE(child<AppSwitchRow>(o.page, "notifyWindowAllDay")->value(), allDay);
        QCOMPARE(child<AppSwitchRow>(o.page, "appPushEnabled")->value(), enabled);
        if (!allDay) {
            // Compared with the sent text, not the stored one, because the tile shows the time
            // after it was read, such as 09:05 for " 9:5 ".
            QCOMPARE(child<QLabel>(o.page, "notifyWindowStartTileValue")->text(), sentStart);
            // The window editor is off with App push, its values still sent.
            QCOMPARE(child<QWidget>(o.page, "notifyWindowStartTile")->isEnabled(), enabled);
        }
        QCOMPARE(child<AppSwitch>(o.page, "notifyWindowAllDaySwitch")->isEnabled(), enabled);
        saveButton(o.page)->click();
        QTRY_COMPARE(gate.calls.size(), 1);
        const AppPushSettingsInput &sent = gate.calls.first();
        QCOMPARE(sent.isEnabled, enabled);
        QCOMPARE(sent.notifyStart, sentStart);
        QCOMPARE(sent.notifyEnd, sentEnd);
        QCOMPARE(sent.dndEnabled, false);
        QCOMPARE(sent.dndStart, QStringLiteral("22:00"));
        QCOMPARE(sent.dndEnd, QStringLiteral("08:00"));
    }

    // Turning all day on and off again proposes 09:00 to 22:00, not the
    // times the page opened with; on, it sends 00:00 to 00:00.
    void allDayRule() {
        SaveGate gate;
        Opened o = open(AppPushSettings(true, QStringLiteral("08:30"), QStringLiteral("23:15")), gate);
        clickAllDay(o.page);
        QVERIFY(Access::allDay(*o.page));
        // The start is already midnight when the switch flips, not only when the page saves.
        QCOMPARE(Access::start(*o.page), QTime(0, 0));
        QVERIFY(child<QWidget>(o.page, "notifyWindowAllDayNote")->isVisible());
        QVERIFY(!child<QWidget>(o.page, "notifyWindowStartTile")->isVisible());
        clickAllDay(o.page);
        QVERIFY(!Access::allDay(*o.page));
        QCOMPARE(child<QLabel>(o.page, "notifyWindowStartTileValue")->text(), QStringLiteral("09:00"));
        QCOMPARE(child<QLabel>(o.page, "notifyWindowEndTileValue")->text(), QStringLiteral("22:00"));
        // The third click leaves all day on, so the save below must send midnight twice and not
        // the proposed 09:00 to 22:00.
        clickAllDay(o.page);
        saveButton(o.page)->click();
        QTRY_COMPARE(gate.calls.size(), 1);
        QCOMPARE(gate.calls.first().notifyStart, QStringLiteral("00:00"));
        QCOMPARE(gate.calls.first().notifyEnd, QStringLiteral("00:00"));
    }

    // A picked time is what is saved; two equal picked times with the switch
    // off are sent as they are.
    void pickedTimesAreSaved() {
        SaveGate gate;
        Opened o = open(AppPushSettings(true, QStringLiteral("08:30"), QStringLiteral("23:15")), gate);
        AppNavigator *navigator = o.window->navigator;
        QTest::mouseClick(child<QWidget>(o.page, "notifyWindowEndTile"), Qt::LeftButton);
        QTRY_VERIFY(pickerField(navigator));
        // The same time as the start, which makes the two ends equal while the switch is off.
        pickerField(navigator)->setTime(QTime(8, 30));
        pickerButton(navigator, "timePickerConfirmButton")->click();
        // Waits until the picked time is back on the page; a save before that would send the old
        // 23:15.
        QTRY_COMPARE(child<QLabel>(o.page, "notifyWindowEndTileValue")->text(), QStringLiteral("08:30"));
        // Equal times turn into all day only when settings are read. Picking them leaves the
        // switch alone, though a page opened later with 08:30 to 08:30 would show all day.
        QVERIFY(!Access::allDay(*o.page));
        saveButton(o.page)->click();
        QTRY_COMPARE(gate.calls.size(), 1);
        QCOMPARE(gate.calls.first().notifyStart, QStringLiteral("08:30"));
        QCOMPARE(gate.calls.first().notifyEnd, QStringLiteral("08:30"));
    }

    void oneSaveAtATime_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("savingText");
        QTest::addColumn<QString>("savedToast");
        QTest::newRow("zh-cn") << "zh_CN"
                               << "保存中…"
                               << "App 推送设置已保存";
        QTest::newRow("en") << "en"
                            << "Saving…"
                            << "App Push settings saved.";
    }
    // While a save runs, the button, the switch and the editor are off and
    // a second save is ignored; once it ends the toast shows and the page closes.
    void oneSaveAtATime() {
        QFETCH(QString, locale);
        QFETCH(QString, savingText);
        QFETCH(QString, savedToast);
        SaveGate gate;
        // Set before the first press, because the callback looks at it as soon as it runs.
        gate.hold = true;
        Opened o =
            open(AppPushSettings(true, QStringLiteral("08:30"), QStringLiteral("23:15")), gate, locale);
        saveButton(o.page)->click();
        saveButton(o.page)->click();
        Access::save(*o.page);
        // Gives a wrongly started second save the chance to reach the gate before the calls are
        // counted.
        flushPostedEvents();
        QCOMPARE(gate.calls.size(), 1);
        QVERIFY(Access::saving(*o.page));
        QCOMPARE(saveButton(o.page)->text(), savingText);
        QVERIFY(!saveButton(o.page)->isEnabled());
        QVERIFY(!child<AppSwitch>(o.page, "appPushEnabledSwitch")->isEnabled());
        QVERIFY(!child<AppSwitch>(o.page, "notifyWindowAllDaySwitch")->isEnabled());
        QVERIFY(!child<QWidget>(o.page, "notifyWindowStartTile")->isEnabled());
        gate.release();
        // The page closes only after the held save has ended, so this also shows that the release
        // reached it.
        QTRY_VERIFY(!topModal(o.window->navigator));
        QCOMPARE(toastText(), savedToast);
        QCOMPARE(gate.calls.size(), 1);
    }

    // A failure leaves the page open with the user's values, the service's
    // message in the toast, and another save possible.
    void failedSaveStaysOpen() {
        SaveGate gate;
        // With hold off, the callback records the values and throws at once.
        gate.failure = OstrelApiException(QStringLiteral("推送服务暂不可用"));
        Opened o = open(AppPushSettings(true, QStringLiteral("08:30"), QStringLiteral("23:15")), gate);
        // An unsaved change, so the checks below can tell the user's values from those the page
        // opened with.
        QTest::mouseClick(child<AppSwitch>(o.page, "appPushEnabledSwitch"), Qt::LeftButton);
        saveButton(o.page)->click();
        QTRY_COMPARE(toastText(), QStringLiteral("推送服务暂不可用"));
        QVERIFY(o.page);
        QVERIFY(topModal(o.window->navigator));
        QCOMPARE(saveButton(o.page)->text(), QStringLiteral("保存"));
        QVERIFY(saveButton(o.page)->isEnabled());
        QCOMPARE(child<AppSwitchRow>(o.page, "appPushEnabled")->value(), false);
        // Without this the retry would throw the same exception again.
        gate.failure.reset();
        saveButton(o.page)->click();
        QTRY_VERIFY(!topModal(o.window->navigator));
        QCOMPARE(gate.calls.size(), 2);
        // The retry carries the change made before the failure, not the stored settings.
        QCOMPARE(gate.calls.last().isEnabled, false);
        QCOMPARE(gate.calls.last().notifyStart, QStringLiteral("08:30"));
    }

    // Closed while saving: the save ends without touching the page.
    void closedWhileSaving() {
        SaveGate gate;
        gate.hold = true;
        Opened o = open(AppPushSettings(true, QStringLiteral("00:00"), QStringLiteral("00:00")), gate);
        saveButton(o.page)->click();
        // The save has to be waiting at the gate before the page closes; otherwise there would be
        // no late ending to test.
        QTRY_COMPARE(gate.calls.size(), 1);
        child<QAbstractButton>(o.page, "appPushSettingsBackButton")->click();
        QTRY_VERIFY(!o.page);
        // A toast of the test's own. If the late save showed one as well, it would take the place
        // of this text.
        showAppSnackBar(o.window->navigator, QStringLiteral("marker"));
        gate.release();
        flushPostedEvents();
        QCOMPARE(toastText(), QStringLiteral("marker"));
    }
};

// Creates the application object that initTestCase styles. The moc include after it is needed
// because the classes with Q_OBJECT are declared in this source file.
QTEST_MAIN(AppPushSettingsTest)
#include "tst_app_push_settings.moc"
