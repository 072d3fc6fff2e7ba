#pragma once

#include <QPainterPath>
#include <QRectF>

class QPainter;

// A message bubble's outline: rounded by 14 but for the bottom corner on
// the side the bubble stands, rounded by 4.
QPainterPath supportBubblePath(const QRectF &rect, bool standsRight);

// The bubble filled (white, or green for the user's own) over its faint
// shadow. The corners come from a template drawn once per side and ratio
// and the straight parts are plain fills, so a long chat paints quickly.
void paintSupportBubbleShape(QPainter &p, const QRectF &bubble, bool outbound, bool standsRight);
