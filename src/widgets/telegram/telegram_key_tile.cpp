#include "widgets/telegram/telegram_key_tile.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/styled_label.h"

#include <QLabel>
#include <QVBoxLayout>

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

QWidget *makeTelegramSectionTitle(const QString &objectName, QLabel *&title, QLabel *&subtitle,
                                  QWidget *parent) {
    const AppTheme &theme = buildAppTheme();
    auto *box = new QWidget(parent);
    box->setObjectName(objectName);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    title = makeWrappedLabel(objectName + QStringLiteral("Title"), theme.text.titleMedium, box);
    column->addWidget(title);
    subtitle =
        makeWrappedLabel(objectName + QStringLiteral("Subtitle"),
                         theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)), box);
    column->addWidget(subtitle);
    return box;
}
