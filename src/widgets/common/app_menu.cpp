#include "widgets/common/app_menu.h"

#include "core/theme/app_colors.h"

#include <QMenu>

void applyAppMenuStyle(QMenu *menu) {
    menu->setStyleSheet(
        QStringLiteral(
            "QMenu { background: white; border: 1px solid %1; border-radius: 12px; padding: 4px 0; }"
            "QMenu::item { height: 48px; padding: 0 20px 0 12px; color: %2; font-size: 14px; }"
            "QMenu::item:selected { background: %3; }"
            "QMenu::item:disabled { color: %4; }"
            "QMenu::icon { padding-left: 12px; }"
            "QMenu::separator { height: 1px; background: %1; margin: 4px 0; }")
            .arg(QColor::fromRgba(AppColors::outlineVariant).name(),
                 QColor::fromRgba(AppColors::onSurface).name(),
                 AppColors::withOpacity(AppColors::primary, 0.08).name(QColor::HexArgb),
                 AppColors::withOpacity(AppColors::onSurface, 0.38).name(QColor::HexArgb)));
}
