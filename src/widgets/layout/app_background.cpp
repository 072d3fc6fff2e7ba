#include "widgets/layout/app_background.h"

#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A filled circle with a glow of its own colour (blur 60, spread 8): the
// shadow is a disc blurred with a Gaussian, drawn as a radial gradient.
void _paintSoftBlob(QPainter &p, const QRect &circle, QRgb argb) {
    const QColor color = QColor::fromRgba(argb);
    const QPointF centre = QRectF(circle).center();
    const qreal radius = circle.width() / 2.0 + 8; // spread
    const qreal sigma = 60 * 0.57735 + 0.5;        // blur radius -> sigma
    const qreal reach = radius + 3 * sigma;
    QRadialGradient glow(centre, reach);
    for (int i = 0; i <= 24; ++i) {
        const qreal d = reach * i / 24.0;
        const qreal coverage = 0.5 * std::erfc((d - radius) / (sigma * std::sqrt(2.0)));
        QColor c = color;
        c.setAlphaF(static_cast<float>(color.alphaF() * coverage));
        glow.setColorAt(i / 24.0, c);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, reach, reach);
    p.setBrush(color);
    p.drawEllipse(circle);
}

} // namespace

AppBackground::AppBackground(QWidget *child, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appBackground"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        setChild(child);
}

void AppBackground::setChild(QWidget *child) {
    if (m_child) {
        layout()->removeWidget(m_child);
        m_child->deleteLater();
    }
    m_child = child;
    if (child) {
        child->setAutoFillBackground(false);
        layout()->addWidget(child);
    }
}

QRect AppBackground::topRightBlob() const {
    return QRect(width() + 80 - 180, -60, 180, 180);
}

QRect AppBackground::bottomLeftBlob() const {
    return QRect(-70, height() - 120 - 160, 160, 160);
}

void AppBackground::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, QColor::fromRgba(0xFFF7F4EF));
    gradient.setColorAt(0.5, QColor::fromRgba(0xFFF3F6F5));
    gradient.setColorAt(1.0, QColor::fromRgba(0xFFEEF3F2));
    p.fillRect(rect(), gradient);
    _paintSoftBlob(p, topRightBlob(), 0x180E6B6C);
    _paintSoftBlob(p, bottomLeftBlob(), 0x12D86A2B);
}
