#pragma once

#include <QRectF>
#include <QString>
#include <Qt>

class QLabel;
class QPainter;
class QWidget;

// The paragraph direction of `text`: that of its first strong character,
// left to right for a text without one ("99+", "/open").
Qt::LayoutDirection textDirection(const QString &text);

// The direction a label that may hold an interface text or user content
// reads in: right to left in a right-to-left interface whenever the text
// holds a right-to-left letter (every translation does, also one starting
// with a placeholder or a Latin term), else left to right; in a
// left-to-right interface, the text's own direction.
Qt::LayoutDirection shownTextDirection(const QString &text, Qt::LayoutDirection interface);

// The absolute horizontal alignment of the interface's start edge: the
// right in a right-to-left language, the left otherwise.
Qt::Alignment interfaceStart(Qt::LayoutDirection direction);

// `logical`, placed as for left to right inside `bounds`, where it sits in
// `direction` (QStyle::visualRect() for fractional rectangles).
QRectF visualRectF(Qt::LayoutDirection direction, const QRectF &bounds, const QRectF &logical);

// Draws `text` at the interface's start of `rect` in the text's own
// direction, so that "@name", "99+" or a Chinese sentence keep their order
// in a right-to-left interface. `flags` carry the vertical alignment and
// any other text flags; the painter's own direction is left as it was.
void drawTextAtStart(QPainter &painter, const QRectF &rect, int flags, const QString &text,
                     Qt::LayoutDirection interface);

// Keeps a plain-text label's text at the interface's start whatever the
// text's own direction: a plain-text QLabel aligns by its text, which puts
// a Latin-only label at the left of a right-to-left page. Follows later
// changes of the label's layout direction; the vertical alignment stays.
void alignToInterfaceStart(QLabel *label);

// A label of the given `variant` of the application style sheet (and
// object name, when not empty) aligned as alignToInterfaceStart does.
QLabel *startAlignedLabel(const QString &variant, QWidget *parent, const QString &objectName = {});
