#pragma once

#include "core/theme/app_theme.h"

class QApplication;
class QString;

// Font, palette and style sheet on the application.
void applyAppTheme(QApplication &app);
// The application font of an interface language (interfaceFont), on the
// theme's text styles too; widgets already built take it at once.
void applyInterfaceFont(const QString &languageCode);
