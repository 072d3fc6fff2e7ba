#include "widgets/theme/apply_app_theme.h"

#include "core/theme/app_colors.h"

#include <QApplication>
#include <QPalette>

void applyAppTheme(QApplication &app) {
    using namespace AppColors;
    QPalette p = app.palette();
    p.setColor(QPalette::Window, QColor::fromRgba(surface));
    p.setColor(QPalette::WindowText, QColor::fromRgba(onSurface));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, QColor::fromRgba(onSurface));
    p.setColor(QPalette::Button, QColor::fromRgba(surfaceContainerHighest));
    p.setColor(QPalette::ButtonText, QColor::fromRgba(onSurface));
    p.setColor(QPalette::Highlight, QColor::fromRgba(primary));
    p.setColor(QPalette::HighlightedText, QColor::fromRgba(onPrimary));
    p.setColor(QPalette::PlaceholderText, QColor::fromRgba(onSurfaceVariant));
    p.setColor(QPalette::Link, QColor::fromRgba(primary));
    app.setPalette(p);
    app.setStyleSheet(buildAppTheme().styleSheet);
}
