#pragma once
// The artwork of the app's glyphs, apart from how they are outlined and
// painted (app_icons.cpp).
#include "core/theme/app_icons.h"

#include <QPainterPath>

// What a glyph is made of: centre lines that get the round stroke, solid
// areas, an optional slash that cuts a gap through the rest, and an optional
// bare gap.
struct AppIconGlyphParts {
    QPainterPath stroke;
    QPainterPath fill;
    QPainterPath slash;
    QPainterPath cut; // centre line of a gap cut through, left empty
};

// The parts of `glyph` on the 24-unit grid.
AppIconGlyphParts appIconGlyphParts(AppIconGlyph glyph);
