/*
 * Marks a menu with the dynamic property "variant" set to "app".
 */
#include "widgets/common/app_menu.h"

#include "core/theme/app_colors.h"

#include <QMenu>

void applyAppMenuStyle(QMenu *menu) {
    menu->setProperty("variant", QStringLiteral("app"));
}
