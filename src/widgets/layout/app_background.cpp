#include "widgets/layout/app_background.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QtMath>

#include <array>
#include <cmath>

namespace {

// The blobs' circles from the corner each hangs over: the top right one from
// the widget's top right corner, the bottom left one from its bottom left.
const QRect kTopRightCircle(80 - 180, -60, 180, 180);
const QRect kBottomLeftCircle(-70, -120 - 160, 160, 160);
constexpr QRgb kTopRightColor = 0x180E6B6C;
constexpr QRgb kBottomLeftColor = 0x12D86A2B;
constexpr int kFar = 1 << 20;

constexpr qreal kSpread = 8;
constexpr qreal kSigma = 60 * 0.57735 + 0.5; // blur radius 60 -> sigma

qreal glowReach(const QRect &circle) {
    return circle.width() / 2.0 + kSpread + 3 * kSigma;
}

// A filled circle with a glow of its own colour (blur 60, spread 8): the
// shadow is a disc blurred with a Gaussian, drawn as a radial gradient.
void _paintSoftBlob(QPainter &p, const QRect &circle, QRgb argb) {
    const QColor color = QColor::fromRgba(argb);
    const QPointF centre = QRectF(circle).center();
    const qreal radius = circle.width() / 2.0 + kSpread;
    const qreal reach = glowReach(circle);
    QRadialGradient glow(centre, reach);
    for (int i = 0; i <= 24; ++i) {
        const qreal d = reach * i / 24.0;
        const qreal coverage = 0.5 * std::erfc((d - radius) / (kSigma * std::sqrt(2.0)));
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

// One blob painted once, as far as it can fall inside a widget (`inside`,
// from the same corner as the circle). Filling the glow's gradient costs
// milliseconds at every full repaint, and blending this image does not.
struct SoftBlob {
    QImage image;
    QPoint topLeft; // from the corner
};

SoftBlob makeSoftBlob(const QRect &circle, QRgb argb, const QRect &inside, qreal dpr) {
    const qreal reach = glowReach(circle);
    const QPointF centre = QRectF(circle).center();
    const QRect area =
        QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)).toAlignedRect() & inside;
    QImage image(qCeil(area.width() * dpr), qCeil(area.height() * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-area.topLeft());
    _paintSoftBlob(p, circle, argb);
    return {image, area.topLeft()};
}

// Both blobs at one pixel ratio; every backdrop of the program shares them.
const std::array<SoftBlob, 2> &softBlobs(qreal dpr) {
    static qreal madeFor = 0;
    static std::array<SoftBlob, 2> blobs;
    if (madeFor != dpr) {
        blobs = {
            makeSoftBlob(kTopRightCircle, kTopRightColor, QRect(QPoint(-kFar, 0), QPoint(-1, kFar)), dpr),
            makeSoftBlob(kBottomLeftCircle, kBottomLeftColor, QRect(QPoint(0, -kFar), QPoint(kFar, -1)),
                         dpr)};
        madeFor = dpr;
    }
    return blobs;
}

} // namespace

AppBackground::AppBackground(QWidget *child, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appBackground"));
    // Every pixel is painted opaque, so nothing behind is filled first.
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    return kTopRightCircle.translated(width(), 0);
}

QRect AppBackground::bottomLeftBlob() const {
    return kBottomLeftCircle.translated(0, height());
}

void AppBackground::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, QColor::fromRgba(0xFFF7F4EF));
    gradient.setColorAt(0.5, QColor::fromRgba(0xFFF3F6F5));
    gradient.setColorAt(1.0, QColor::fromRgba(0xFFEEF3F2));
    p.fillRect(rect(), gradient);
    // The ratio of what is painted on (a grab or print may differ from the screen's).
    const auto &[topRight, bottomLeft] = softBlobs(p.paintEngine()->paintDevice()->devicePixelRatioF());
    p.drawImage(QPoint(width(), 0) + topRight.topLeft, topRight.image);
    p.drawImage(QPoint(0, height()) + bottomLeft.topLeft, bottomLeft.image);
}
