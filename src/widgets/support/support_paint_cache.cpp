#include "widgets/support/support_paint_cache.h"

#include <QHash>
#include <QPaintDevice>
#include <QPixmap>
#include <QTransform>

#include <cmath>

// The small marks are drawn often: one pixmap per glyph, colour and ratio.
void paintCachedIcon(QPainter &p, const QRectF &rect, AppIconGlyph glyph, const QColor &color) {
    static QHash<QString, QPixmap> cache;
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int side = qRound(rect.width());
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(int(glyph)).arg(color.rgba()).arg(side).arg(ratio);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, appIconPixmap(glyph, side, color, ratio));
    p.drawPixmap(rect.topLeft(), *it);
}

// A card's plate or badge, or a large mark, through a pixmap made once for
// its size, colour and place within a device pixel: Qt fills an outline of
// some dozens of rows on a worker thread and waits for it, a pixmap is
// copied at once.
void paintCachedShape(QPainter &p, const QRectF &rect, const QString &what,
                      const std::function<void(QPainter &, const QRectF &)> &draw) {
    const QTransform device = p.deviceTransform();
    if (device.type() > QTransform::TxTranslate || p.worldTransform().type() > QTransform::TxTranslate) {
        draw(p, rect);
        return;
    }
    const QPointF at = device.map(rect.topLeft());
    const QPointF within(at.x() - std::floor(at.x()), at.y() - std::floor(at.y()));
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(what)
                            .arg(rect.width(), 0, 'g', 17)
                            .arg(rect.height(), 0, 'g', 17)
                            .arg(within.x(), 0, 'g', 17)
                            .arg(within.y(), 0, 'g', 17);
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() > 256)
            cache.clear();
        QPixmap pixmap(int(std::ceil(within.x() + rect.width())) + 1,
                       int(std::ceil(within.y() + rect.height())) + 1);
        pixmap.fill(Qt::transparent);
        QPainter q(&pixmap);
        q.setRenderHint(QPainter::Antialiasing);
        q.translate(within);
        draw(q, QRectF(QPointF(0, 0), rect.size()));
        q.end();
        it = cache.insert(key, pixmap);
    }
    const QPointF world = p.worldTransform().map(rect.topLeft()) - within;
    p.save();
    p.resetTransform();
    p.drawPixmap(QPoint(qRound(world.x()), qRound(world.y())), *it);
    p.restore();
}
