#include "core/theme/app_icons.h"

#include "base/utils/pool_task.h"
#include "core/theme/app_icon_glyphs.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Glyphs are drawn on a 24-unit grid with round 2-unit strokes; the artwork
// keeps to roughly 3..21 so every glyph has the same optical size.
constexpr qreal kStroke = 2.0;
// Width of the gap a crossing slash cuts through the glyph under it.
constexpr qreal kSlashGap = 1.5;
// The last glyph of the enum: the path cache holds one slot per glyph.
constexpr int kGlyphCount = int(AppIconGlyph::groupAdd) + 1;

// The glyph as one filled outline, so overlapping strokes never double up
// when the colour is translucent (the disabled look).
QPainterPath outline(AppIconGlyph glyph) {
    const AppIconGlyphParts parts = appIconGlyphParts(glyph);
    QPainterPathStroker stroker;
    stroker.setWidth(kStroke);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath shape = stroker.createStroke(parts.stroke).simplified();
    if (!parts.fill.isEmpty())
        shape = shape.united(parts.fill);
    if (!parts.slash.isEmpty()) {
        QPainterPathStroker gap;
        gap.setWidth(kStroke + 2 * kSlashGap);
        gap.setCapStyle(Qt::FlatCap);
        shape = shape.subtracted(gap.createStroke(parts.slash)).united(stroker.createStroke(parts.slash));
    }
    if (!parts.cut.isEmpty()) {
        QPainterPathStroker gap;
        gap.setWidth(2 * kSlashGap);
        gap.setJoinStyle(Qt::MiterJoin);
        shape = shape.subtracted(gap.createStroke(parts.cut));
    }
    shape.setFillRule(Qt::WindingFill);
    return shape;
}

using GlyphOutlines = std::array<QPainterPath, kGlyphCount>;

// Every glyph's outline, worked out once on a pool thread when the program
// asks for it ahead of time (prepareAppIcons): the path operations are a
// noticeable part of painting the first screen, and they need no GUI thread.
// Read and set on the GUI thread only; the worker hands its table over
// through the future.
QFuture<std::shared_ptr<const GlyphOutlines>> &preparedOutlines() {
    static QFuture<std::shared_ptr<const GlyphOutlines>> outlines;
    return outlines;
}

const QPainterPath &cachedOutline(AppIconGlyph glyph) {
    const int index = int(glyph);
    Q_ASSERT(index >= 0 && index < kGlyphCount);
    const QFuture<std::shared_ptr<const GlyphOutlines>> &prepared = preparedOutlines();
    if (prepared.isValid() && prepared.isFinished())
        return (*prepared.result())[size_t(index)]; // lives as long as the future
    // Not asked for, or not made yet: this glyph alone, here, rather than
    // waiting for all of them.
    static std::array<std::optional<QPainterPath>, kGlyphCount> own;
    auto &slot = own[size_t(index)];
    if (!slot)
        slot = outline(glyph);
    return *slot;
}

class AppIconEngine final : public QIconEngine {
public:
    AppIconEngine(AppIconGlyph glyph, QColor color) : m_glyph(glyph), m_color(color) {}

    // QIcon keeps no pixmaps of an engine of its own: every pixmap is
    // painted here, in the direction of the moment.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38);
        paintAppIcon(*painter, rect, m_glyph, color, QGuiApplication::layoutDirection());
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // QIcon::pixmap(size, ratio) already hands over the size in device
    // pixels; scaling it again would give a pixmap twice too large.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            paint(&p, QRect(QPoint(0, 0), size), mode, state);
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

void prepareAppIcons() {
    QFuture<std::shared_ptr<const GlyphOutlines>> &prepared = preparedOutlines();
    if (prepared.isValid())
        return;
    prepared = runOnPool([] {
        auto all = std::make_shared<GlyphOutlines>();
        for (int i = 0; i < kGlyphCount; ++i)
            (*all)[size_t(i)] = outline(AppIconGlyph(i));
        return std::shared_ptr<const GlyphOutlines>(std::move(all));
    });
}

bool isDirectionalAppIcon(AppIconGlyph glyph) {
    switch (glyph) {
    case AppIconGlyph::chevronRight:
    case AppIconGlyph::reply:
    case AppIconGlyph::forward:
    case AppIconGlyph::send:
    case AppIconGlyph::arrowBack:
    case AppIconGlyph::logout:
    case AppIconGlyph::arrowForward:
        return true;
    default:
        return false;
    }
}

void paintAppIcon(QPainter &painter, const QRectF &rect, AppIconGlyph glyph, const QColor &color) {
    paintAppIcon(painter, rect, glyph, color, Qt::LeftToRight);
}

void paintAppIcon(QPainter &painter, const QRectF &rect, AppIconGlyph glyph, const QColor &color,
                  Qt::LayoutDirection direction) {
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    if (direction == Qt::RightToLeft && isDirectionalAppIcon(glyph)) {
        painter.translate(24, 0);
        painter.scale(-1, 1);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(cachedOutline(glyph));
    painter.restore();
}

QIcon appIcon(AppIconGlyph glyph, const QColor &color) {
    return QIcon(new AppIconEngine(glyph, color));
}

QPixmap appIconPixmap(AppIconGlyph glyph, int size, const QColor &color, qreal devicePixelRatio) {
    return appIconPixmap(glyph, size, color, devicePixelRatio, QGuiApplication::layoutDirection());
}

QPixmap appIconPixmap(AppIconGlyph glyph, int size, const QColor &color, qreal devicePixelRatio,
                      Qt::LayoutDirection direction) {
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        paintAppIcon(p, QRectF(0, 0, pm.width(), pm.height()), glyph, color, direction);
    }
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}
