#pragma once

#include "core/theme/app_icons.h"

#include <QRgb>
#include <QString>

class QToolButton;
class QWidget;

// A borderless square icon button, as in the main screen's top bar and pane
// headers: `iconSize` glyph in `color` on a `side` by `side` button.
QToolButton *makeAppIconButton(const QString &objectName, AppIconGlyph glyph, QRgb color, int iconSize,
                               int side, QWidget *parent);

// Tooltip and accessible name in one: an icon button has no other label.
void setAppToolTip(QWidget *widget, const QString &text);
