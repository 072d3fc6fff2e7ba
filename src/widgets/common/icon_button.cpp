/*
 * Builds flat square icon buttons and labels them in a separate step, so a new button has no
 * tooltip or accessible name until setAppToolTip() is called on it.
 */
#include "widgets/common/icon_button.h"

#include <QColor>
#include <QToolButton>

QToolButton *makeAppIconButton(const QString &objectName, AppIconGlyph glyph, QRgb color, int iconSize,
                               int side, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(appIcon(glyph, QColor::fromRgba(color)));
    button->setIconSize(QSize(iconSize, iconSize));
    // Fixed in both directions, so a layout cannot stretch the square.
    button->setFixedSize(side, side);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setProperty("variant", QStringLiteral("icon"));
    return button;
}

void setAppToolTip(QWidget *widget, const QString &text) {
    widget->setToolTip(text);
    widget->setAccessibleName(text);
}
