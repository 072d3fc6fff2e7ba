#pragma once
// The glyphs' filled outlines, worked out at build time (tools/icons) from
// their drawing in assets/icons/app_icon_glyphs.txt, so that no start pays
// for the path operations.
#include "core/theme/app_icons.h"

#include <QPainterPath>

constexpr int kAppIconGlyphCount = int(AppIconGlyph::login) + 1;

// One element of a QPainterPath, as QPainterPath::Element holds it.
struct AppIconOutlineElement {
    double x;
    double y;
    QPainterPath::ElementType type;
};

// The elements of one glyph's outline in the table below.
struct AppIconOutlineSpan {
    int first;
    int count;
};

// Generated: every glyph's span, in the order of AppIconGlyph, and their
// elements.
extern const AppIconOutlineSpan kAppIconOutlineSpans[kAppIconGlyphCount];
extern const AppIconOutlineElement kAppIconOutlineElements[];

// The path made of `count` elements; the build-time tool checks that it
// gives back the outline it wrote.
inline QPainterPath appIconOutlinePath(const AppIconOutlineElement *elements, int count) {
    QPainterPath path;
    path.reserve(count);
    for (int i = 0; i < count; ++i) {
        const AppIconOutlineElement &e = elements[i];
        switch (e.type) {
        case QPainterPath::MoveToElement:
            path.moveTo(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            path.lineTo(e.x, e.y);
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < count) {
                path.cubicTo(e.x, e.y, elements[i + 1].x, elements[i + 1].y, elements[i + 2].x,
                             elements[i + 2].y);
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break; // read with its curve
        }
    }
    path.setFillRule(Qt::WindingFill);
    return path;
}
