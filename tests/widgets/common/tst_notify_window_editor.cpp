// The notification window editor: what each form shows, when it calls back,
// and its 24-hour picker.
#include "../../screens/push_fixture.h"

#include "base/utils/running_tasks.h"
#include "widgets/common/app_switch.h"
#include "widgets/common/elided_button.h"
#include "widgets/common/notify_window_editor.h"
#include "widgets/common/switch_row.h"
#include "widgets/theme/apply_app_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// An owner that records every callback and, like the real ones, shows the
// editor again with the new values only when `follow` is set.
struct Owner {
    // One list per callback, so a test can tell which callback ran as well as the values it was
    // given, in order.
    QList<bool> allDay;
    QList<QTime> starts;
    QList<QTime> ends;
    // Created by build() as a child of the home widget, which owns it; Owner never deletes it.
    NotifyWindowEditor *editor = nullptr;
    NotifyWindowEditorParams params;

    // The lambdas capture this Owner by address, so it must not be copied or moved after build(),
    // and must not be destroyed while the editor can still call back. They only record: the
    // editor's shown values change when a test calls show().
    NotifyWindowEditorParams withCallbacks(NotifyWindowEditorParams p) {
        p.onAllDayChanged = [this](bool on) { allDay.append(on); };
        p.onStartChanged = [this](QTime t) { starts.append(t); };
        p.onEndChanged = [this](QTime t) { ends.append(t); };
        return p;
    }
    // The home widget must already have a layout, as makeHome() gives it. Events are processed
    // before returning so that the first layout is done when a test starts clicking.
    void build(QWidget *home, NotifyWindowEditorParams p) {
        params = withCallbacks(p);
        editor = new NotifyWindowEditor(params, home);
        home->layout()->addWidget(editor);
        QCoreApplication::processEvents();
    }
    // Updates the existing editor instead of building another, so pointers to it stay good. The
    // callbacks are put in again because window() leaves them unset.
    void show(NotifyWindowEditorParams p) {
        params = withCallbacks(p);
        editor->setParams(params);
        QCoreApplication::processEvents();
    }
    // Total over the three lists. Compared alongside one list's contents, it proves that the other
    // two callbacks stayed silent.
    int calls() const { return int(allDay.size() + starts.size() + ends.size()); }
};

NotifyWindowEditorParams window(bool allDay, QTime start, QTime end, bool enabled, bool compact) {
    NotifyWindowEditorParams p;
    p.allDay = allDay;
    p.start = start;
    p.end = end;
    p.enabled = enabled;
    p.compact = compact;
    return p;
}

QWidget *makeHome(TestWindow &w) {
    auto *home = new QWidget;
    auto *column = new QVBoxLayout(home);
    column->setAlignment(Qt::AlignTop);
    column->setContentsMargins(40, 40, 40, 40);
    // The navigator gets the page before the editor is added to it, so the editor is built into a
    // page already in place.
    w.navigator->setHome(home);
    return home;
}

template <typename T> T *child(QWidget *parent, const char *name) {
    // Both the type and the object name must match, at any depth below the parent; otherwise the
    // result is null. shown() handles null, while tests that use the result directly rely on the
    // child being there.
    return parent->findChild<T *>(QString::fromLatin1(name));
}

bool shown(QWidget *parent, const char *name) {
    auto *widget = child<QWidget>(parent, name);
    // isVisibleTo() asks about hiding between the widget and the parent, not whether the window is
    // on screen. A missing child counts as not shown, so a form may either hide a control or never
    // create it.
    return widget && widget->isVisibleTo(parent);
}

// The label, value and name of the control that opens the picker.
QAbstractButton *timeControl(NotifyWindowEditor *editor, bool compact, bool start) {
    if (compact)
        return child<QAbstractButton>(editor, start ? "notifyWindowStartButton" : "notifyWindowEndButton");
    return child<QAbstractButton>(editor, start ? "notifyWindowStartTile" : "notifyWindowEndTile");
}

} // namespace

class NotifyWindowEditorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    void cleanup() {
        // The default locale is shared by the whole process and pickerIsTwentyFourHour() changes
        // it. Cleanup runs after each data row, so the next row starts from Chinese again even if
        // this one failed halfway.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        flushPostedEvents();
    }

    void allDayShowsOnlyTheNote_data() {
        QTest::addColumn<bool>("compact");
        QTest::newRow("list") << false;
        QTest::newRow("compact") << true;
    }
    // All day hides every time control whatever start and end hold; off, the
    // form's own controls show the two times.
    void allDayShowsOnlyTheNote() {
        QFETCH(bool, compact);
        TestWindow w;
        Owner owner;
        owner.build(makeHome(w), window(true, QTime(8, 30), QTime(23, 15), true, compact));
        NotifyWindowEditor *e = owner.editor;
        QVERIFY(shown(e, "notifyWindowAllDayNote"));
        QCOMPARE(child<QLabel>(e, "notifyWindowAllDayNote")->text(),
                 QStringLiteral("当前为全天通知，命中后随时推送"));
        // All four names are checked in both forms, so neither the form's own controls nor those
        // of the other form may appear.
        for (const char *name : {"notifyWindowStartTile", "notifyWindowEndTile", "notifyWindowStartButton",
                                 "notifyWindowEndButton"})
            QVERIFY2(!shown(e, name), name);

        // Only the all-day flag changes, on the same editor, so this also covers switching a live
        // editor from the note to the time controls.
        owner.show(window(false, QTime(8, 30), QTime(23, 15), true, compact));
        QVERIFY(!shown(e, "notifyWindowAllDayNote"));
        QVERIFY(shown(e, compact ? "notifyWindowStartButton" : "notifyWindowStartTile"));
        QVERIFY(!shown(e, compact ? "notifyWindowStartTile" : "notifyWindowStartButton"));
        // The compact form puts label and time in one button text; the list form has a separate
        // label for the value.
        if (compact) {
            QCOMPARE(timeControl(e, true, true)->text(), QStringLiteral("开始 08:30"));
            QCOMPARE(timeControl(e, true, false)->text(), QStringLiteral("结束 23:15"));
        } else {
            QCOMPARE(child<QLabel>(e, "notifyWindowStartTileValue")->text(), QStringLiteral("08:30"));
            QCOMPARE(child<QLabel>(e, "notifyWindowEndTileValue")->text(), QStringLiteral("23:15"));
        }
    }

    void timesAreTwoDigits_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        // 9:05 needs a leading zero in both the hour and the minute; midnight and 23:59 are the
        // two ends of the range.
        QTest::newRow("9:05") << QTime(9, 5) << "09:05";
        QTest::newRow("midnight") << QTime(0, 0) << "00:00";
        QTest::newRow("last minute") << QTime(23, 59) << "23:59";
    }
    void timesAreTwoDigits() {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        TestWindow w(QSize(1000, 820), QStringLiteral("en"));
        Owner owner;
        // Start and end get the same time, so the list form can be checked through the start and
        // the compact form through the end. The show() below also turns a live editor from list to
        // compact.
        owner.build(makeHome(w), window(false, time, time, true, false));
        QCOMPARE(child<QLabel>(owner.editor, "notifyWindowStartTileValue")->text(), text);
        owner.show(window(false, time, time, true, true));
        QCOMPARE(timeControl(owner.editor, true, false)->text(), QStringLiteral("End ") + text);
    }

    void switchAsksForTheOtherValue_data() {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<bool>("onRow"); // a click on the row's text, not on the switch
        // Four of the eight combinations, chosen so that any two of the three flags still meet in
        // all their pairings.
        QTest::newRow("list, on, switch") << false << true << false;
        QTest::newRow("list, off, row") << false << false << true;
        QTest::newRow("compact, on, row") << true << true << true;
        QTest::newRow("compact, off, switch") << true << false << false;
    }
    // The switch asks; the editor keeps showing the owner's value.
    void switchAsksForTheOtherValue() {
        QFETCH(bool, compact);
        QFETCH(bool, allDay);
        QFETCH(bool, onRow);
        TestWindow w;
        Owner owner;
        owner.build(makeHome(w), window(allDay, QTime(9, 0), QTime(22, 0), true, compact));
        auto *row = child<AppSwitchRow>(owner.editor, "notifyWindowAllDay");
        if (onRow)
            QTest::mouseClick(child<QWidget>(owner.editor, "notifyWindowAllDayTitle"), Qt::LeftButton);
        else
            QTest::mouseClick(row->switchButton(), Qt::LeftButton);
        // With all day on, the list must hold a single false while the row still reads true,
        // because this owner recorded the request and did not call show().
        QCOMPARE(owner.allDay, QList<bool>{!allDay});
        QCOMPARE(row->value(), allDay);
        QCOMPARE(owner.calls(), 1);
    }

    void disabledNeverCallsBack_data() {
        QTest::addColumn<bool>("compact");
        QTest::newRow("list") << false;
        QTest::newRow("compact") << true;
    }
    void disabledNeverCallsBack() {
        QFETCH(bool, compact);
        TestWindow w;
        Owner owner;
        owner.build(makeHome(w), window(false, QTime(9, 0), QTime(22, 0), false, compact));
        NotifyWindowEditor *e = owner.editor;
        auto *row = child<AppSwitchRow>(e, "notifyWindowAllDay");
        QTest::mouseClick(row->switchButton(), Qt::LeftButton);
        QTest::mouseClick(child<QWidget>(e, "notifyWindowAllDayTitle"), Qt::LeftButton);
        // Disabled is not the same as all day: both controls must stay visible but refuse the
        // click.
        for (bool start : {true, false}) {
            QAbstractButton *control = timeControl(e, compact, start);
            QVERIFY(control->isVisibleTo(e));
            QVERIFY(!control->isEnabled());
            QTest::mouseClick(control, Qt::LeftButton);
        }
        // A count of zero means little until whatever the clicks may have posted has run.
        flushPostedEvents();
        QCOMPARE(owner.calls(), 0);
        QVERIFY(!topModal(w.navigator));
        if (!compact) {
            // The rows are drawn dimmed, the time as well as the label.
            auto *tile = child<QWidget>(e, "notifyWindowStartTile");
            const QImage shot = tile->grab().toImage();
            for (const char *part : {"notifyWindowStartTileLabel", "notifyWindowStartTileValue"}) {
                // geometry() is relative to the part's own parent, so it matches pixels in the
                // shot when the part sits directly in the tile and one logical pixel is one image
                // pixel.
                const QRect area = child<QWidget>(tile, part)->geometry();
                // Starts at the highest lightness and keeps the lowest found, which is where the
                // text strokes are. Pixels of 250, 180 and 140 give 140 and pass; text drawn at
                // full strength in a dark colour would fall below the limit of 120.
                int darkest = 255;
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x)
                        darkest = qMin(darkest, QColor(shot.pixel(x, y)).lightness());
                QVERIFY2(darkest > 120,
                         qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(part)).arg(darkest)));
            }
        }
    }

    void pickerAnswers_data() {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("start");
        QTest::addColumn<QString>("answer"); // "confirm", "enter", "cancel", "dismiss"
        QTest::addColumn<QTime>("typed");    // none: left as it opened
        QTest::addColumn<QList<QTime>>("called");
        // A default QTime is invalid, which keeps "nothing typed" apart from midnight, a valid
        // time.
        const QTime none;
        QTest::newRow("list start, confirmed")
            << false << true << "confirm" << QTime(7, 45) << QList<QTime>{QTime(7, 45)};
        // Confirming without a change still calls back, with the 22:00 the picker opened on.
        QTest::newRow("list end, same time confirmed")
            << false << false << "confirm" << none << QList<QTime>{QTime(22, 0)};
        // 06:00 lies before the 09:00 start and is still passed on: the editor does not check the
        // order of the two times.
        QTest::newRow("list end before start, Enter")
            << false << false << "enter" << QTime(6, 0) << QList<QTime>{QTime(6, 0)};
        // A time is typed before cancelling, so the empty result shows that the edit was thrown
        // away.
        QTest::newRow("list start, cancelled") << false << true << "cancel" << QTime(7, 45) << QList<QTime>{};
        QTest::newRow("compact start equal to end")
            << true << true << "confirm" << QTime(22, 0) << QList<QTime>{QTime(22, 0)};
        QTest::newRow("compact end, dismissed")
            << true << false << "dismiss" << QTime(1, 0) << QList<QTime>{};
    }
    // Only a confirmed time calls back, exactly as picked, with the callback
    // of the control that opened the picker.
    void pickerAnswers() {
        QFETCH(bool, compact);
        QFETCH(bool, start);
        QFETCH(QString, answer);
        QFETCH(QTime, typed);
        QFETCH(QList<QTime>, called);
        TestWindow w;
        Owner owner;
        owner.build(makeHome(w), window(false, QTime(9, 0), QTime(22, 0), true, compact));
        QTest::mouseClick(timeControl(owner.editor, compact, start), Qt::LeftButton);
        QTimeEdit *field = nullptr;
        // The picker opens some time after the click, so the lookup is repeated, and field
        // assigned again, until it finds one.
        QTRY_VERIFY((field = pickerField(w.navigator)) != nullptr);
        QCOMPARE(field->time(), start ? QTime(9, 0) : QTime(22, 0));
        if (typed.isValid())
            field->setTime(typed);
        if (answer == u"confirm")
            pickerButton(w.navigator, "timePickerConfirmButton")->click();
        else if (answer == u"enter")
            QTest::keyClick(field, Qt::Key_Return);
        else if (answer == u"cancel")
            pickerButton(w.navigator, "timePickerCancelButton")->click();
        else
            QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(!topModal(w.navigator));
        // The answer arrives from the event loop, later on a busy machine:
        // the pick has ended once its task has.
        QTRY_COMPARE(runningTasks(), 0);
        QTRY_COMPARE(start ? owner.starts : owner.ends, called);
        // The list above was that of the opened control; an equal total shows that neither the
        // other time's callback nor the all-day one ran.
        QCOMPARE(owner.calls(), int(called.size()));
    }

    void pickerIsTwentyFourHour_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US, a 12-hour clock") << "en_US";
        QTest::newRow("ar_EG, other digits") << "ar_EG";
        QTest::newRow("zh_CN") << "zh_CN";
    }
    void pickerIsTwentyFourHour() {
        QFETCH(QString, locale);
        // Set before the window and the picker exist, since a QLocale made without arguments takes
        // the default of that moment.
        QLocale::setDefault(QLocale(locale));
        // Makes sure the en_US row really has an AM/PM marker in its short time format; without
        // one it would prove nothing about 12-hour clocks. The other locales pass on the first
        // condition.
        QVERIFY(locale != u"en_US" || QLocale().timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a')) ||
                QLocale().timeFormat(QLocale::ShortFormat).contains(QLatin1Char('A')));
        TestWindow w(QSize(1000, 820), locale);
        Owner owner;
        owner.build(makeHome(w), window(false, QTime(21, 5), QTime(23, 0), true, false));
        QCOMPARE(child<QLabel>(owner.editor, "notifyWindowStartTileValue")->text(), QStringLiteral("21:05"));
        QTest::mouseClick(timeControl(owner.editor, false, true), Qt::LeftButton);
        QTimeEdit *field = nullptr;
        QTRY_VERIFY((field = pickerField(w.navigator)) != nullptr);
        // A 12-hour field would show 9 for this hour, and a field following ar_EG could use other
        // digits; the text must be the same in all three rows.
        QCOMPARE(field->text(), QStringLiteral("21:05"));
        // The format must also hold after a change: 13:00 would turn into 1 o'clock on a 12-hour
        // clock.
        field->setTime(QTime(13, 0));
        QCOMPARE(field->text(), QStringLiteral("13:00"));
        pickerButton(w.navigator, "timePickerCancelButton")->click();
        QTRY_VERIFY(!topModal(w.navigator));
    }

    // The owner turns the editor off while the picker is open (a save
    // started): the confirmed time is dropped.
    void disabledWhilePickingDropsTheTime() {
        TestWindow w;
        Owner owner;
        owner.build(makeHome(w), window(false, QTime(9, 0), QTime(22, 0), true, false));
        QTest::mouseClick(timeControl(owner.editor, false, true), Qt::LeftButton);
        QTRY_VERIFY(pickerField(w.navigator));
        // The times stay the same and only enabled goes off. The picker stays open through this,
        // as the next lines still use its field.
        owner.show(window(false, QTime(9, 0), QTime(22, 0), false, false));
        pickerField(w.navigator)->setTime(QTime(10, 0));
        pickerButton(w.navigator, "timePickerConfirmButton")->click();
        QTRY_VERIFY(!topModal(w.navigator));
        // Without waiting for the task to end, the zero below could pass merely because the answer
        // had not arrived yet.
        QTRY_COMPARE(runningTasks(), 0);
        QCOMPARE(owner.calls(), 0);
    }

    // The editor is gone before the answer: nothing is called on it.
    void editorGoneWhilePicking() {
        TestWindow w;
        // Held by pointer so that it can be destroyed in the middle of the test, while the picker
        // is still open.
        auto owner = std::make_unique<Owner>();
        owner->build(makeHome(w), window(false, QTime(9, 0), QTime(22, 0), true, true));
        QTest::mouseClick(timeControl(owner->editor, true, false), Qt::LeftButton);
        QTRY_VERIFY(pickerField(w.navigator));
        // The editor goes first because its callbacks point into the owner. Deleting it also takes
        // it out of the home widget's children, so it is not deleted a second time with the
        // window.
        delete owner->editor;
        owner.reset();
        pickerButton(w.navigator, "timePickerConfirmButton")->click();
        QTRY_VERIFY(!topModal(w.navigator));
        QTRY_COMPARE(runningTasks(), 0);
        flushPostedEvents();
    }

    // A label wider than the compact button is cut, the full text kept for
    // screen readers.
    void compactLabelsElide() {
        TestWindow w(QSize(1000, 820), QStringLiteral("en"));
        auto *home = makeHome(w);
        // In a window 1000 wide, a left margin of 40 and a right margin of 1000 - 40 - 150 = 810
        // leave 150 for the whole editor. The 1000 must match the width given to TestWindow.
        home->layout()->setContentsMargins(40, 40, 1000 - 40 - 150, 40);
        Owner owner;
        owner.build(home, window(false, QTime(9, 0), QTime(22, 0), true, true));
        // The cast is unchecked: it relies on the compact form using AppElidedButton for its time
        // controls.
        auto *button = static_cast<AppElidedButton *>(timeControl(owner.editor, true, true));
        QCOMPARE(button->text(), QStringLiteral("Start 09:00"));
        // text() keeps the whole label, while shownText() is the cut one and must end in the
        // single ellipsis character U+2026.
        QVERIFY2(button->shownText().endsWith(QChar(0x2026)), qPrintable(button->shownText()));
        QCOMPARE(button->accessibleName(), QStringLiteral("Start 09:00"));
    }
};

QTEST_MAIN(NotifyWindowEditorTest)
#include "tst_notify_window_editor.moc"
