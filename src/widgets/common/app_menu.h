#pragma once

class QMenu;

// The look of the app's pop-up menus: white, rounded, 48-pixel entries.
void applyAppMenuStyle(QMenu *menu);
