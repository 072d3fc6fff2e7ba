#include "core/theme/app_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

// Glyphs are drawn on a 24-unit grid with round 2-unit strokes.
void drawGlyph(QPainter &p, AppIconGlyph glyph) {
    Q_UNUSED(glyph);
    p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
}

class AppIconEngine final : public QIconEngine {
public:
    AppIconEngine(AppIconGlyph glyph, QColor color) : m_glyph(glyph), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38);
        paintAppIcon(*painter, rect, m_glyph, color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        const QSize device = size * scale;
        QPixmap pm(device);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            paint(&p, QRect(QPoint(0, 0), device), mode, state);
        }
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    QIconEngine *clone() const override { return new AppIconEngine(m_glyph, m_color); }
    QString key() const override { return QStringLiteral("ostrel-app-icon"); }

private:
    AppIconGlyph m_glyph;
    QColor m_color;
};

} // namespace

void paintAppIcon(QPainter &painter, const QRectF &rect, AppIconGlyph glyph, const QColor &color) {
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    drawGlyph(painter, glyph);
    painter.restore();
}

QIcon appIcon(AppIconGlyph glyph, const QColor &color) {
    return QIcon(new AppIconEngine(glyph, color));
}

QPixmap appIconPixmap(AppIconGlyph glyph, int size, const QColor &color, qreal devicePixelRatio) {
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        paintAppIcon(p, QRectF(0, 0, pm.width(), pm.height()), glyph, color);
    }
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}
