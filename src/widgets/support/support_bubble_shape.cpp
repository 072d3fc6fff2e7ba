#include "widgets/support/support_bubble_shape.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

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

// The bubble's outline and its faint shadow, drawn once per side and
// ratio: the corners come from it and the straight parts are stretched.
constexpr int kCorner = 14;

const QPixmap &bubbleTemplate(bool outbound, bool standsRight, qreal ratio) {
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1/%2/%3").arg(outbound).arg(standsRight).arg(ratio);
    auto it = cache.find(key);
    if (it == cache.end()) {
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
    auto corner = [&](int x, int y, int sx, int sy, int cw, int ch) {
        p.drawPixmap(QRectF(target.left() + x, target.top() + y, cw, ch), pixmap,
                     QRectF(sx * ratio, sy * ratio, cw * ratio, ch * ratio));
    };
    const int logicalSide = qRound(side / ratio);
    const int logicalTall = qRound(tall / ratio);
    corner(0, 0, 0, 0, kCorner, kCorner);
    corner(w - kCorner, 0, logicalSide - kCorner, 0, kCorner, kCorner);
    corner(0, h - kCorner, 0, logicalTall - kCorner - 1, kCorner, kCorner + 1);
    corner(w - kCorner, h - kCorner, logicalSide - kCorner, logicalTall - kCorner - 1, kCorner, kCorner + 1);
    const QColor fill = outbound ? QColor(0xFFE7FFDB) : QColor(Qt::white);
    const int left = target.left();
    const int top = target.top();
    p.fillRect(QRect(left + kCorner, top, w - 2 * kCorner, kCorner), fill);
    p.fillRect(QRect(left, top + kCorner, w, h - 2 * kCorner), fill);
    p.fillRect(QRect(left + kCorner, top + h - kCorner, w - 2 * kCorner, kCorner), fill);
    p.fillRect(QRect(left + kCorner, top + h, w - 2 * kCorner, 1), QColor(0, 0, 0, 0x14));
}
