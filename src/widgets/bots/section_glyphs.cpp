/*
 * Draws three line icons from vector paths and packs them into QIcons. sectionGlyphPath() gives
 * the outline in grid units, paintSectionGlyph() strokes it into a rectangle through the shared
 * grid helper, and sectionIcon() calls that painter once for each pairing of pixel ratio and
 * enabled state.
 */
#include "widgets/bots/section_glyphs.h"

#include "core/theme/icon_grid.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPainterPath sectionGlyphPath(SectionGlyph glyph) {
    QPainterPath s;
    switch (glyph) {
    case SectionGlyph::personAdd:
        s.addEllipse(QPointF(10, 8), 3.75, 3.75);
        s.moveTo(3, 20);
        s.cubicTo(3, 16.5, 6.2, 14, 10, 14);
        s.cubicTo(13.8, 14, 17, 16.5, 17, 20);
        s.closeSubpath();
        s.moveTo(18.75, 6.75);
        s.lineTo(18.75, 12.75);
        s.moveTo(15.75, 9.75);
        s.lineTo(21.5, 9.75);
        break;
    case SectionGlyph::helpOutline:
        s.addEllipse(QPointF(12, 12), 9, 9);
        s.moveTo(9.5, 9.5);
        s.cubicTo(9.5, 7.9, 10.7, 7, 12, 7);
        s.cubicTo(13.4, 7, 14.5, 8, 14.5, 9.4);
        s.cubicTo(14.5, 11.4, 12, 11.6, 12, 13.6);
        // A line of 0.1 unit: the round caps of the 2-unit pen turn it into the question mark's
        // dot.
        s.moveTo(12, 16.9);
        s.lineTo(12, 17);
        break;
    // The rear sheet is traced only where the front one leaves it visible, since nothing is filled
    // and hidden lines would show through.
    case SectionGlyph::contentCopy:
        s.moveTo(4.5, 15.5);
        s.lineTo(4.5, 6.5);
        s.quadTo(4.5, 4.5, 6.5, 4.5);
        s.lineTo(15.5, 4.5);
        s.addRoundedRect(QRectF(8.5, 8.5, 11, 11), 2, 2);
        break;
    }
    return s;
}

} // namespace

void paintSectionGlyph(QPainter &p, const QRectF &rect, SectionGlyph glyph, const QColor &color) {
    paintOnIconGrid(p, rect, [&] {
        p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(sectionGlyphPath(glyph));
    });
}

QIcon sectionIcon(SectionGlyph glyph, const QColor &color, int size) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        for (const bool disabled : {false, true}) {
            QPixmap pm(QSize(size, size) * ratio);
            pm.fill(Qt::transparent);
            QColor ink = color;
            if (disabled)
                ink.setAlphaF(ink.alphaF() * 0.38f);
            {
                QPainter p(&pm);
                // The pixmap's ratio is still 1 here, so the rectangle is in real pixels: 40 by 40
                // for size 20 at ratio 2. The painter must end before the pixmap goes into the
                // icon.
                paintSectionGlyph(p, QRectF(0, 0, pm.width(), pm.height()), glyph, ink);
            }
            pm.setDevicePixelRatio(ratio);
            icon.addPixmap(pm, disabled ? QIcon::Disabled : QIcon::Normal);
        }
    }
    return icon;
}
