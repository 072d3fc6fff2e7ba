#pragma once

#include "widgets/common/bidi_text.h"

#include <QString>

// Where user content (chat names, previews, message texts) sits follows the
// interface; the direction its paragraph reads in follows the content itself
// (textDirection()), so a Chinese name in an Arabic interface keeps its "。"
// at its end, and an Arabic one in a Chinese interface reads from the right.
// The start edge is interfaceStart(); these add what the feed's painting
// needs beyond it.

// The drawText() flag that lays a text out in `direction` whatever the
// painter's own (a widget's painter takes the widget's, an image's none).
inline int textDirectionFlag(Qt::LayoutDirection direction) {
    return direction == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
}

// The edge a line ends at in `direction`, as an absolute alignment.
inline Qt::Alignment trailingEdge(Qt::LayoutDirection direction) {
    return Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight);
}
