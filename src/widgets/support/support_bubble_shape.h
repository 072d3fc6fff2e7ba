#pragma once

#include <QPainterPath>
#include <QRectF>

class QColor;
class QPainter;
class QPixmap;

// A message bubble's outline: rounded by 14 but for the bottom corner on
// the side the bubble stands, rounded by 4.
QPainterPath supportBubblePath(const QRectF &rect, bool standsRight);

// The bubble filled (white, or green for the user's own) over its faint
// shadow. The corners come from a template drawn once per side and ratio
// and the straight parts are plain fills, so a long chat paints quickly.
void paintSupportBubbleShape(QPainter &p, const QRectF &bubble, bool outbound, bool standsRight);

// Qt's raster engine hands a fill of about a hundred spans or more to a
// worker thread and waits for it, which costs more than the fill. These cut
// such fills into bands of whole device rows (a clipped row can have three
// spans), drawn on this thread; the pixels are the same but for a few edge
// pixels at the seams, by one level.
void fillRectInBands(QPainter &p, const QRectF &rect, const QColor &color);
// `pixmap` (device pixels) shown unscaled at `target` (logical).
void drawPixmapInBands(QPainter &p, const QRectF &target, const QPixmap &pixmap);
