/*
 * Paints the background of a chat bubble with its faint shadow, and offers banded drawing for tall
 * fills and pixmaps. Bubbles of ordinary size are put together from four corners, cut from a small
 * cached pixmap, and plain rectangles between them; a bubble too small for that is drawn directly
 * as a path. Both ways use the outline from supportBubblePath and the same colours, so a change to
 * one must be made to the other.
 */
#include "widgets/support/support_bubble_shape.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

// Goes clockwise from the top left, with each corner a quadratic curve whose control point is the
// corner itself. The bottom corner on the bubble's own side has radius 4, the others 14. For a 100
// by 50 rectangle standing right, the last curve on the right side runs from (100, 46) to (96,
// 50).
QPainterPath supportBubblePath(const QRectF &r, bool standsRight) {
    const qreal big = 14;
    const qreal small = 4;
    const qreal bl = standsRight ? big : small;
    const qreal br = standsRight ? small : big;
    QPainterPath path;
    path.moveTo(r.left() + big, r.top());
    path.lineTo(r.right() - big, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + big));
    path.lineTo(r.right(), r.bottom() - br);
    path.quadTo(r.bottomRight(), QPointF(r.right() - br, r.bottom()));
    path.lineTo(r.left() + bl, r.bottom());
    path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - bl));
    path.lineTo(r.left(), r.top() + big);
    path.quadTo(r.topLeft(), QPointF(r.left() + big, r.top()));
    path.closeSubpath();
    return path;
}

namespace {

constexpr int kBandRows = 24;

// Calls `draw(top, bottom)` for logical bands of `top`..`bottom` that end on
// whole device rows, or once when the painter turns or shears.
template <typename Draw> void inBands(QPainter &p, qreal top, qreal bottom, Draw draw) {
    const QTransform device = p.deviceTransform();
    // An empty or short range also ends here with a single call, so `draw` may receive a range
    // without height.
    if (device.type() > QTransform::TxScale || device.m22() <= 0 ||
        (bottom - top) * device.m22() <= kBandRows) {
        draw(top, bottom);
        return;
    }
    const qreal scale = device.m22();
    const qreal offset = device.dy();
    while (top < bottom) {
        // With scale 2 and offset 5, a range of 0 to 40 first gives seam 29, so the band ends at
        // (29 - 5) / 2 = 12; the next ones end at 24, 36 and 40. Ending on whole device rows keeps
        // neighbouring bands from both partly covering one row, which would show as a line.
        const qreal seam = std::floor(top * scale + offset) + kBandRows;
        const qreal next = std::min(bottom, (seam - offset) / scale);
        draw(top, next);
        top = next;
    }
}

// The bubble's outline and its faint shadow, drawn once per side and
// ratio: the corners come from it and the straight parts are stretched.
constexpr int kCorner = 14;

// The cache has no lock, so calls must stay on one thread. The returned reference points into the
// hash, and a later insertion may move it: use it before the next call.
const QPixmap &bubbleTemplate(bool outbound, bool standsRight, qreal ratio) {
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1/%2/%3").arg(outbound).arg(standsRight).arg(ratio);
    auto it = cache.find(key);
    if (it == cache.end()) {
        // 30 by 31 logical units: two corners with 2 between them, and one more row for the
        // shadow. At ratio 2 the pixmap is 60 by 62.
        const QSizeF size(2 * kCorner + 2, 2 * kCorner + 2 + 1);
        QPixmap pixmap((size * ratio).toSize());
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QPainterPath shape =
            supportBubblePath(QRectF(0, 0, size.width(), size.height() - 1), standsRight);
        p.setBrush(QColor(0, 0, 0, 0x14));
        p.drawPath(shape.translated(0, 1));
        p.setBrush(outbound ? QColor(0xFFE7FFDB) : QColor(Qt::white));
        p.drawPath(shape);
        // Painting ends before the pixmap is copied into the cache, as the copy shares its data.
        p.end();
        it = cache.insert(key, pixmap);
    }
    return *it;
}

} // namespace

void paintSupportBubbleShape(QPainter &p, const QRectF &bubble, bool outbound, bool standsRight) {
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QRect target(qRound(bubble.left()), qRound(bubble.top()), qRound(bubble.width()),
                       qRound(bubble.height()) + 1);
    // The target height includes the shadow row, so the template needs a bubble at least 29 wide
    // and 29 high. Below that the corners would leave no middle part.
    if (target.width() < 2 * kCorner + 1 || target.height() < 2 * kCorner + 2) {
        const QPainterPath shape = supportBubblePath(bubble, standsRight);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 0x14));
        p.drawPath(shape.translated(0, 1));
        p.setBrush(outbound ? QColor(0xFFE7FFDB) : QColor(Qt::white));
        p.drawPath(shape);
        return;
    }
    // Corners from the template, the rest as plain fills.
    const QPixmap &pixmap = bubbleTemplate(outbound, standsRight, ratio);
    const int w = target.width();
    const int h = target.height() - 1;
    const int side = pixmap.width();
    const int tall = pixmap.height();
    // Source positions are given in logical units and multiplied by the ratio here, because
    // drawPixmap takes its source rectangle in the pixmap's own pixels.
    auto corner = [&](int x, int y, int sx, int sy, int cw, int ch) {
        p.drawPixmap(QRectF(target.left() + x, target.top() + y, cw, ch), pixmap,
                     QRectF(sx * ratio, sy * ratio, cw * ratio, ch * ratio));
    };
    const int logicalSide = qRound(side / ratio);
    const int logicalTall = qRound(tall / ratio);
    corner(0, 0, 0, 0, kCorner, kCorner);
    corner(w - kCorner, 0, logicalSide - kCorner, 0, kCorner, kCorner);
    // The bottom corners are one row taller, 15 instead of 14, to bring the shadow row along.
    corner(0, h - kCorner, 0, logicalTall - kCorner - 1, kCorner, kCorner + 1);
    corner(w - kCorner, h - kCorner, logicalSide - kCorner, logicalTall - kCorner - 1, kCorner, kCorner + 1);
    const QColor fill = outbound ? QColor(0xFFE7FFDB) : QColor(Qt::white);
    const int left = target.left();
    const int top = target.top();
    // The fills meet the corners without overlap. A 100 by 60 bubble gets strips of 72 by 14 at
    // top and bottom, a middle of 100 by 32, and a shadow of 72 by 1 below.
    p.fillRect(QRect(left + kCorner, top, w - 2 * kCorner, kCorner), fill);
    fillRectInBands(p, QRectF(left, top + kCorner, w, h - 2 * kCorner), fill);
    p.fillRect(QRect(left + kCorner, top + h - kCorner, w - 2 * kCorner, kCorner), fill);
    p.fillRect(QRect(left + kCorner, top + h, w - 2 * kCorner, 1), QColor(0, 0, 0, 0x14));
}

void fillRectInBands(QPainter &p, const QRectF &rect, const QColor &color) {
    inBands(p, rect.top(), rect.bottom(), [&](qreal top, qreal bottom) {
        p.fillRect(QRectF(rect.left(), top, rect.width(), bottom - top), color);
    });
}

void drawPixmapInBands(QPainter &p, const QRectF &target, const QPixmap &pixmap) {
    // Also prevents a division by zero in the ratio below.
    if (target.height() <= 0)
        return;
    // Source pixels per target unit of height, so each band takes the matching slice. A pixmap 200
    // high drawn 100 high gives 2, and the band from 24 to 48 below the target's top reads rows 48
    // to 96.
    const qreal ratio = pixmap.height() / target.height();
    inBands(p, target.top(), target.bottom(), [&](qreal top, qreal bottom) {
        p.drawPixmap(QRectF(target.left(), top, target.width(), bottom - top), pixmap,
                     QRectF(0, (top - target.top()) * ratio, pixmap.width(), (bottom - top) * ratio));
    });
}
