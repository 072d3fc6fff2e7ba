#include "widgets/common/glass_panel.h"

#include "core/theme/app_colors.h"

#include <QGraphicsDropShadowEffect>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

GlassPanel::GlassPanel(QWidget *child, QMargins padding, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("glassPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor::fromRgba(0x0C17212B));
    shadow->setOffset(0, 6);
    shadow->setBlurRadius(24); // a 16 box-shadow blur in Qt's terms
    setGraphicsEffect(shadow);
    if (child)
        setChild(child);
}

void GlassPanel::setChild(QWidget *child) {
    if (m_child) {
        layout()->removeWidget(m_child);
        m_child->deleteLater();
    }
    m_child = child;
    if (child) {
        layout()->addWidget(child);
        child->installEventFilter(this);
    }
}

bool GlassPanel::eventFilter(QObject *watched, QEvent *event) {
    // A child that reaches into the rounded corners is clipped to them.
    if (watched == m_child && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        const QMargins pad = padding();
        if (qMin(qMin(pad.left(), pad.right()), qMin(pad.top(), pad.bottom())) < kRadius) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
            const QRegion region(shape.toFillPolygon().toPolygon());
            m_child->setMask(region.translated(-m_child->pos()));
        }
    }
    return QWidget::eventFilter(watched, event);
}

QMargins GlassPanel::padding() const {
    return layout()->contentsMargins();
}

void GlassPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::withOpacity(AppColors::outlineVariant, 0.85), 1));
    p.setBrush(AppColors::withOpacity(0xFFFFFFFF, 0.94));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}
