#include "widgets/common/app_switch.h"

#include "core/theme/app_colors.h"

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
        if ((name == toggleAction() || name == pressAction()) && button()->isEnabled())
            button()->click();
    }

private:
    AppSwitch *button() const { return static_cast<AppSwitch *>(widget()); }
};

QAccessibleInterface *_accessibleFactory(const QString &className, QObject *object) {
    if (className == QLatin1String("AppSwitch") && object && object->isWidgetType())
        return new AppSwitchAccessible(static_cast<AppSwitch *>(object));
    return nullptr;
}

} // namespace

AppSwitch::AppSwitch(QWidget *parent) : QAbstractButton(parent) {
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
    const bool wanted = !isChecked();
    if (m_autoToggle)
        setChecked(wanted);
    Q_EMIT toggleRequested(wanted);
}

void AppSwitch::onToggled(bool checked) {
    m_slide.stop();
    m_slide.setStartValue(m_position);
    m_slide.setEndValue(checked ? 1.0 : 0.0);
    if (isVisible())
        m_slide.start();
    else
        m_position = checked ? 1.0 : 0.0;
    QAccessible::State changed;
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
    using namespace AppColors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF track(kTrackWidth * m_scale, kTrackHeight * m_scale);
    const QRectF trackRect(QPointF((width() - track.width()) / 2, (height() - track.height()) / 2), track);
    const qreal radius = track.height() / 2;
    const qreal t = m_position;
    const bool enabled = isEnabled();

    auto mix = [](const QColor &a, const QColor &b, qreal f) {
        return QColor::fromRgbF(
            a.redF() + (b.redF() - a.redF()) * f, a.greenF() + (b.greenF() - a.greenF()) * f,
            a.blueF() + (b.blueF() - a.blueF()) * f, a.alphaF() + (b.alphaF() - a.alphaF()) * f);
    };
    QColor trackOff = QColor::fromRgba(surfaceContainerHighest);
    QColor trackOn = QColor::fromRgba(primary);
    QColor border = QColor::fromRgba(outline);
    QColor thumbOff = QColor::fromRgba(outline);
    QColor thumbOn = QColor::fromRgba(onPrimary);
    if (!enabled) {
        trackOff = withOpacity(surfaceVariant, 0.12);
        trackOn = withOpacity(onSurface, 0.12);
        border = withOpacity(onSurface, 0.12);
        thumbOff = withOpacity(onSurface, 0.38);
        thumbOn = QColor::fromRgba(surface);
    }
    const qreal borderWidth = 2 * m_scale * (1 - t);
    p.setPen(borderWidth > 0.05 ? QPen(border, borderWidth) : Qt::NoPen);
    p.setBrush(mix(trackOff, trackOn, t));
    const qreal inset = borderWidth / 2;
    p.drawRoundedRect(trackRect.adjusted(inset, inset, -inset, -inset), radius - inset, radius - inset);

    // The thumb grows from 16 to 24 as it slides on (28 while pressed).
    qreal diameter = (16 + 8 * t) * m_scale;
    if (isDown())
        diameter = 28 * m_scale;
    const qreal travel = track.width() - track.height();
    const QPointF centre(trackRect.left() + radius + travel * t, trackRect.center().y());
    if ((m_hovered || hasFocus()) && enabled) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(t > 0.5 ? primary : onSurface, hasFocus() ? 0.12 : 0.08));
        const qreal halo = radius + 4 * m_scale;
        p.drawEllipse(centre, qMin(halo, qreal(height()) / 2 + 2), qMin(halo, qreal(height()) / 2 + 2));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(mix(thumbOff, thumbOn, t));
    p.drawEllipse(centre, diameter / 2, diameter / 2);
}
