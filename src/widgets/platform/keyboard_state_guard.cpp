/*
 * Keeps a list of the keys held down in the application and sends the missing releases when its
 * active state changes. An event filter on the application object fills and empties the list, and
 * releasePressedKeys() turns the rest into key releases for the focused widget. Separately, a
 * message handler drops matching log texts and passes the others on.
 */
#include "widgets/platform/keyboard_state_guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

// A key is identified by scan code and key code together. The modifiers are those of the press and
// are reused for the release sent later.
struct PressedKey {
    int key;
    quint32 nativeScanCode;
    Qt::KeyboardModifiers modifiers;
};

// Records presses and releases application-wide and releases what is still
// held when the application loses or regains its active state.
class KeyboardStateGuard : public QObject {
public:
    KeyboardStateGuard() {
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationInactive || state == Qt::ApplicationHidden ||
                state == Qt::ApplicationSuspended || state == Qt::ApplicationActive)
                releasePressedKeys();
        });
    }
    // The guard is a child of the application object, so it can be destroyed when qApp is already
    // null.
    ~KeyboardStateGuard() override {
        if (qApp)
            qApp->removeEventFilter(this);
    }

    int pressedCount() const { return int(m_pressed.size()); }

    // It returns false throughout, so events are watched and not held back. A key event that a
    // widget ignores goes on to its parent and passes here again, which is why isPressed() is
    // checked before adding.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!watched->isWidgetType())
            return false;
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (!key->isAutoRepeat() && !isPressed(key->nativeScanCode(), key->key()))
                m_pressed.append({key->key(), key->nativeScanCode(), key->modifiers()});
        } else if (event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (!key->isAutoRepeat())
                forget(key->nativeScanCode(), key->key());
        }
        return false;
    }

private:
    bool isPressed(quint32 scanCode, int key) const {
        for (const PressedKey &pressed : m_pressed) {
            if (pressed.nativeScanCode == scanCode && pressed.key == key)
                return true;
        }
        return false;
    }

    void forget(quint32 scanCode, int key) {
        m_pressed.removeIf([&](const PressedKey &p) { return p.nativeScanCode == scanCode && p.key == key; });
    }

    // The list is emptied before anything is sent, because each release sent passes through
    // eventFilter() and changes m_pressed during the loop. Without a focus widget nothing is sent,
    // but the keys are forgotten all the same.
    void releasePressedKeys() {
        const QList<PressedKey> snapshot = std::exchange(m_pressed, {});
        QWidget *target = QApplication::focusWidget();
        for (const PressedKey &pressed : snapshot) {
            if (!target)
                break;
            QKeyEvent release(QEvent::KeyRelease, pressed.key, pressed.modifiers, pressed.nativeScanCode, 0,
                              0);
            QCoreApplication::sendEvent(target, &release);
        }
    }

    QList<PressedKey> m_pressed;
};

// Becomes null by itself when the application deletes the guard, and the count is then 0.
QPointer<KeyboardStateGuard> g_guard;
QtMessageHandler g_previousHandler = nullptr;

void guardMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (_isHardwareKeyboardDesyncAssertion(message))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

} // namespace

// Both parts are required: "KeyUpEvent is dispatched" matches together with "_pressedKeys", but
// not alone.
bool _isHardwareKeyboardDesyncAssertion(const QString &text) {
    const bool namesKeyboard =
        text.contains(QLatin1String("hardware_keyboard")) || text.contains(QLatin1String("_pressedKeys"));
    if (!namesKeyboard)
        return false;
    for (const char *phrase :
         {"KeyDownEvent is dispatched", "KeyUpEvent is dispatched", "KeyRepeatEvent is dispatched"}) {
        if (text.contains(QLatin1String(phrase)))
            return true;
    }
    return false;
}

void installKeyboardStateGuard() {
    delete g_guard.data(); // a second install replaces the first
    g_guard = new KeyboardStateGuard;
    g_guard->setParent(qApp);
    // The handler must be installed just once. A second time, g_previousHandler would be
    // guardMessageHandler itself, and the next message would call it without end.
    static bool handlerInstalled = false;
    if (!handlerInstalled) {
        g_previousHandler = qInstallMessageHandler(guardMessageHandler);
        handlerInstalled = true;
    }
}

int keyboardStateGuardPressedKeyCount() {
    return g_guard ? g_guard->pressedCount() : 0;
}
