#pragma once

#include <QRectF>
#include <QString>

// Hand-painted parts of the feed and the reader are laid out left to right
// and mirrored for a right to left interface; the direction comes from the
// widget painted, never from the application.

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
