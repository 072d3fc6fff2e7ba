/*
 * Keeps the thumb's painted position, m_position, apart from the button's checked state. A click
 * reaches nextCheckState(), which flips the state if auto-toggle is on and then reports the
 * request. A change of state reaches onToggled(), which slides m_position to its new end, and
 * paintEvent() draws the position it finds. The accessible interface acts on the same button, so
 * assistive tools follow the click path.
 */
#include "widgets/common/app_switch.h"

#include "widgets/common/switch_painter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace {

// Screen readers see a check box (Qt 6.4 has no switch role) that toggles.
class AppSwitchAccessible : public QAccessibleWidget {
public:
    explicit AppSwitchAccessible(AppSwitch *w) : QAccessibleWidget(w, QAccessible::CheckBox) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return button()->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return button()->isEnabled() ? QStringList{toggleAction()} : QStringList{};
    }
    void doAction(const QString &name) override {
        // The press action is accepted too, though only toggle is listed. click() leads to
        // nextCheckState(), so toggleRequested is emitted as for a mouse click.
        if ((name == toggleAction() || name == pressAction()) && button()->isEnabled())
            button()->click();
    }

private:
    AppSwitch *button() const { return static_cast<AppSwitch *>(widget()); }
};

QAccessibleInterface *_accessibleFactory(const QString &className, QObject *object) {
    if (className == QLatin1String("AppSwitch") && object && object->isWidgetType())
        return new AppSwitchAccessible(static_cast<AppSwitch *>(object));
    // Null leaves objects of other classes to the remaining factories.
    return nullptr;
}

} // namespace

AppSwitch::AppSwitch(QWidget *parent) : QAbstractButton(parent) {
    // A local static is initialised once, so the first switch installs the factory and later ones
    // do not.
    static const bool registered = [] {
        QAccessible::installFactory(_accessibleFactory);
        return true;
    }();
    Q_UNUSED(registered);
    setObjectName(QStringLiteral("appSwitch"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide.setDuration(kSlideMs);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_position = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, &AppSwitch::onToggled);
}

void AppSwitch::setScale(qreal scale) {
    m_scale = scale;
    updateGeometry();
    update();
}

void AppSwitch::setCheckedImmediately(bool checked) {
    // With signals blocked, toggled does not reach onToggled(), so neither a slide nor an
    // accessibility event follows. A slide already running is stopped below, or it would overwrite
    // the position set here.
    const QSignalBlocker block(this);
    setChecked(checked);
    m_slide.stop();
    m_position = checked ? 1.0 : 0.0;
    update();
}

QSize AppSwitch::sizeHint() const {
    return QSize(qCeil(kTrackWidth * m_scale), qCeil(kTrackHeight * m_scale));
}

void AppSwitch::nextCheckState() {
    // Taken before setChecked(), which changes what isChecked() returns.
    const bool wanted = !isChecked();
    if (m_autoToggle)
        setChecked(wanted);
    Q_EMIT toggleRequested(wanted);
}

void AppSwitch::onToggled(bool checked) {
    m_slide.stop();
    // Starting at the shown position avoids a jump on reversal: switched off at 0.4, the thumb
    // goes from 0.4 to 0.
    m_slide.setStartValue(m_position);
    m_slide.setEndValue(checked ? 1.0 : 0.0);
    if (isVisible())
        m_slide.start();
    else
        m_position = checked ? 1.0 : 0.0;
    QAccessible::State changed;
    // Marks which state changed, not its new value, so it is true when switching off too.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void AppSwitch::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AppSwitch::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AppSwitch::paintEvent(QPaintEvent *) {
    QPainter p(this);
    AppSwitchLook look;
    look.position = m_position;
    look.scale = m_scale;
    look.enabled = isEnabled();
    look.pressed = isDown();
    // Focus wins over hover: with both, the halo gets 0.12.
    if (m_hovered || hasFocus())
        look.haloOpacity = hasFocus() ? 0.12 : 0.08;
    look.haloLimit = qreal(height()) / 2 + 2;
    paintAppSwitch(p, appSwitchTrack(QRectF(rect()), m_scale), look);
}
