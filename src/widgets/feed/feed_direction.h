#pragma once

#include <QRectF>
#include <QString>

// Where user content (chat names, previews, message texts) sits follows the
// interface; the direction its paragraph reads in follows the content itself,
// by its first strong character as Qt::LayoutDirectionAuto finds it. So a
// Chinese name in an Arabic interface keeps its "。" at its end, and an
// Arabic one in a Chinese interface reads from the right.

inline Qt::LayoutDirection contentDirection(const QString &text) {
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// The drawText() flag that lays a text out in `direction` whatever the
// painter's own (a widget's painter takes the widget's, an image's none).
inline int textDirectionFlag(Qt::LayoutDirection direction) {
    return direction == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
}

// The edge a line starts or ends at in `direction`, as an absolute alignment.
inline Qt::Alignment leadingEdge(Qt::LayoutDirection direction) {
    return Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
}
inline Qt::Alignment trailingEdge(Qt::LayoutDirection direction) {
    return Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight);
}

// `logical`, placed as for left to right inside `bounds`, where it sits in
// `direction` (QStyle::visualRect() for fractional rectangles).
inline QRectF visualRectF(Qt::LayoutDirection direction, const QRectF &bounds, const QRectF &logical) {
    if (direction != Qt::RightToLeft)
        return logical;
    return QRectF(2 * bounds.left() + bounds.width() - logical.left() - logical.width(), logical.top(),
                  logical.width(), logical.height());
}
