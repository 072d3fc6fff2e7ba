#pragma once

#include <QPainter>
#include <QRectF>

// Runs `draw` with the painter mapped onto the 24-unit grid the glyphs are
// drawn on, as a square centred in `rect`, antialiased; the painter's state
// is restored afterwards. Nothing is drawn in an empty rect.
template <typename Draw> void paintOnIconGrid(QPainter &painter, const QRectF &rect, Draw &&draw) {
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    draw();
    painter.restore();
}
