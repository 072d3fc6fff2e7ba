#include "widgets/telegram/telegram_key_tile.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"

#include <QLabel>

QLabel *makeTelegramKeyTile(int side, QWidget *parent) {
    auto *tile = new QLabel(parent);
    tile->setFixedSize(side, side);
    tile->setAlignment(Qt::AlignCenter);
    tile->setProperty("variant", QStringLiteral("iconTile"));
    // The corner grows with the side; the application style sheet has the
    // one of the usual 40 and 42 pixel tiles.
    if (const int radius = side / 4 + 2; radius != 12)
        tile->setStyleSheet(QStringLiteral("QLabel { border-radius: %1px; }").arg(radius));
    const int icon = side / 2;
    tile->setPixmap(appIconPixmap(AppIconGlyph::key, icon, QColor::fromRgba(AppColors::primary),
                                  parent ? parent->devicePixelRatioF() : 1.0));
    return tile;
}
