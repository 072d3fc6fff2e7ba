/*
 * Draws the app's glyphs as vector paths in a single colour, straight into a painter, through a
 * QIcon or as a one-off pixmap. Each route ends in the paintAppIcon overload that takes a
 * direction, which fills the glyph's cached outline. The icon engine looks up the layout direction
 * at each paint, while a finished pixmap keeps the one it was made with.
 */
#include "core/theme/app_icons.h"

#include "core/theme/app_icon_outlines.h"
#include "core/theme/icon_grid.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <optional>

namespace {

// A glyph's outline, made from the build-time table the first time the
// glyph is painted. Read and set on the GUI thread only.
const QPainterPath &cachedOutline(AppIconGlyph glyph) {
    const int index = int(glyph);
    Q_ASSERT(index >= 0 && index < kAppIconGlyphCount);
    static std::array<std::optional<QPainterPath>, kAppIconGlyphCount> outlines;
    auto &slot = outlines[size_t(index)];
    if (!slot) {
        const AppIconOutlineSpan span = kAppIconOutlineSpans[index];
        slot = appIconOutlinePath(kAppIconOutlineElements + span.first, span.count);
    }
    // The reference stays valid because the array is static and a filled slot is never reset.
    return *slot;
}

class AppIconEngine final : public QIconEngine {
public:
    AppIconEngine(AppIconGlyph glyph, QColor color) : m_glyph(glyph), m_color(color) {}

    // QIcon keeps no pixmaps of an engine of its own: every pixmap is
    // painted here, in the direction of the moment.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = m_color;
        // Scales the colour's own alpha, so a half-transparent colour ends at 0.5 * 0.38 = 0.19;
        // the other modes all look like Normal.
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
        // Set only after painting, since the rectangle above is in device pixels: 48 x 48 at scale
        // 2 becomes a 24 x 24 logical pixmap.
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

// A new glyph counts as non-directional until it is listed here; the default label keeps the
// compiler from pointing out the omission.
bool isDirectionalAppIcon(AppIconGlyph glyph) {
    switch (glyph) {
    case AppIconGlyph::chevronRight:
    case AppIconGlyph::reply:
    case AppIconGlyph::forward:
    case AppIconGlyph::send:
    case AppIconGlyph::arrowBack:
    case AppIconGlyph::logout:
    case AppIconGlyph::login:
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
    paintOnIconGrid(painter, rect, [&] {
        if (direction == Qt::RightToLeft && isDirectionalAppIcon(glyph)) {
            // Together these map x to 24 - x, so a point at 4 lands on 20; in the opposite order
            // the glyph would fall left of the grid.
            painter.translate(24, 0);
            painter.scale(-1, 1);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(cachedOutline(glyph));
    });
}

QIcon appIcon(AppIconGlyph glyph, const QColor &color) {
    // QIcon takes ownership of the engine.
    return QIcon(new AppIconEngine(glyph, color));
}

QPixmap appIconPixmap(AppIconGlyph glyph, int size, const QColor &color, qreal devicePixelRatio) {
    return appIconPixmap(glyph, size, color, devicePixelRatio, QGuiApplication::layoutDirection());
}

QPixmap appIconPixmap(AppIconGlyph glyph, int size, const QColor &color, qreal devicePixelRatio,
                      Qt::LayoutDirection direction) {
    // QSize rounds the product, so 15 at ratio 1.5 gives 23 pixels, not 22.5; the glyph is fitted
    // to the pixmap's real size below.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        paintAppIcon(p, QRectF(0, 0, pm.width(), pm.height()), glyph, color, direction);
    }
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}
