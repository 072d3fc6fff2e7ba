#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// Three glyphs of the recipients section in the style of the shared set (a
// 24-unit grid, 2-unit round strokes).
enum class SectionGlyph { personAdd, helpOutline, contentCopy };

void paintSectionGlyph(QPainter &p, const QRectF &rect, SectionGlyph glyph, const QColor &color);
// An icon of the glyph, drawn fainter when disabled as the shared icons are.
QIcon sectionIcon(SectionGlyph glyph, const QColor &color, int size = 20);
