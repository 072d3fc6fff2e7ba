#pragma once

#include "core/theme/app_icons.h"

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <functional>

// Pixmaps made once for what the support list paints on every row.

// A small mark: one pixmap per glyph, colour, size and ratio.
void paintCachedIcon(QPainter &p, const QRectF &rect, AppIconGlyph glyph, const QColor &color);

// `draw` into `rect` through a pixmap kept under `what`, its size and its
// place within a device pixel; drawn directly under a scaling transform.
void paintCachedShape(QPainter &p, const QRectF &rect, const QString &what,
                      const std::function<void(QPainter &, const QRectF &)> &draw);
