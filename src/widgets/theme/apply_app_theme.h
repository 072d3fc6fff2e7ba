#pragma once

#include "core/theme/app_theme.h"

class QApplication;

// Font, palette and style sheet on the application.
void applyAppTheme(QApplication &app);
