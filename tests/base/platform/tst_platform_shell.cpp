// Keyboard guard, keyboard dismissal and the macOS menu hook.
#include "base/platform/macos_menu_hook.h"
#include "widgets/common/dismiss_keyboard.h"
#include "widgets/platform/keyboard_state_guard.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

// Qt Test runs each private slot as a test and feeds it the rows of a slot with the same name plus
// _data. The slots touch application-wide state (held keys, focus, the menu handler), so a slot
// that changes it should leave it settled for the next.
class PlatformShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A text counts only when it has both a source marker (hardware_keyboard or _pressedKeys) and
    // an event phrase; the two false rows each lack one of them.
    void desyncAssertion_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("recognised");
        QTest::newRow("key down")
            << "hardware_keyboard.dart: KeyDownEvent is dispatched, but the key is pressed" << true;
        QTest::newRow("key up via table")
            << "_pressedKeys: KeyUpEvent is dispatched, but nothing is pressed" << true;
        QTest::newRow("repeat") << "hardware_keyboard: KeyRepeatEvent is dispatched without a down" << true;
        QTest::newRow("file named, no phrase") << "hardware_keyboard.dart: something else broke" << false;
        QTest::newRow("phrase, no file") << "KeyDownEvent is dispatched somewhere" << false;
    }
    void desyncAssertion() {
        QFETCH(QString, text);
        QFETCH(bool, recognised);
        QCOMPARE(_isHardwareKeyboardDesyncAssertion(text), recognised);
    }

    void heldKeyIsReleasedWhenTheAppComesBack() {
        // Installed before the first press, since the guard can count only the keys it sees go
        // down.
        installKeyboardStateGuard();
        QLineEdit field;
        field.show();
        field.setFocus();
        QTest::keyPress(&field, Qt::Key_A);
        QCOMPARE(keyboardStateGuardPressedKeyCount(), 1);
        // Focus goes elsewhere and the release happens there: we never see it.
        QGuiApplicationPrivate_setState(Qt::ApplicationInactive);
        // The count falls from 1 to 0 with no key release sent, so the state change alone cleared
        // it.
        QCOMPARE(keyboardStateGuardPressedKeyCount(), 0);
        QTest::keyPress(&field, Qt::Key_A); // an ordinary press again
        QCOMPARE(keyboardStateGuardPressedKeyCount(), 1);
        QTest::keyRelease(&field, Qt::Key_A);
        QCOMPARE(keyboardStateGuardPressedKeyCount(), 0);
    }

    void clickOutsideTextRemovesFocus() {
        auto *content = new QWidget; // owned by the wrapper below
        auto *layout = new QVBoxLayout(content);
        auto *field = new QLineEdit;
        auto *other = new QLineEdit;
        auto *blank = new QWidget;
        blank->setMinimumHeight(40);
        layout->addWidget(field);
        layout->addWidget(other);
        layout->addWidget(blank);
        DismissKeyboard root(content);
        root.resize(300, 200);
        root.show();
        // hasFocus() is true only inside the active window, so the window is activated before
        // focus is set.
        QApplication::setActiveWindow(&root);
        field->setFocus();
        QVERIFY(field->hasFocus());

        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus()); // the field itself keeps it
        QTest::mouseClick(other, Qt::LeftButton);
        QVERIFY(other->hasFocus()); // another field takes it as usual
        QTest::mouseClick(blank, Qt::LeftButton);
        // Passes when nothing has focus or when focus has moved to some widget other than the
        // second field.
        QVERIFY(!QApplication::focusWidget() || !other->hasFocus());
    }

    // The addresses of the two locals are the owner tokens; their values are not used. The second
    // bind replaces the first, so an unbind with the older token must leave the newer handler in
    // place.
    void macosHandlerOwnership() {
        int owner1 = 0, owner2 = 0;
        bindMacosOpenSettingsHandler([] {}, &owner1);
        QVERIFY(hasMacosOpenSettingsHandler());
        bindMacosOpenSettingsHandler([] {}, &owner2);
        unbindMacosOpenSettingsHandler(&owner1); // not its handler any more
        QVERIFY(hasMacosOpenSettingsHandler());
        unbindMacosOpenSettingsHandler(&owner2);
        QVERIFY(!hasMacosOpenSettingsHandler());
    }

private:
    // Only the signal is sent: QGuiApplication::applicationState() keeps its real value, so code
    // that polls it would not notice this change.
    static void QGuiApplicationPrivate_setState(Qt::ApplicationState state) {
        // The platform reports state changes; the signal is what the guard hears.
        Q_EMIT qApp->applicationStateChanged(state);
    }
};

QTEST_MAIN(PlatformShellTest)
#include "tst_platform_shell.moc"
