#include "widgets/theme/apply_app_theme.h"

#include "core/theme/app_colors.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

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

void applyInterfaceFont(const QString &languageCode) {
    const QFont font = interfaceFont(languageCode);
    setThemeFontFamilies(font.families());
    if (font == QGuiApplication::font())
        return;
    QApplication::setFont(font);
    // Under the application's style sheet Qt hands a new application font
    // to windows only, and the widgets inside keep their family: each is
    // told, parents before their children.
    QEvent change(QEvent::ApplicationFontChange);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->parentWidget())
            continue; // reached from its parent
        QCoreApplication::sendEvent(window, &change);
        for (QWidget *widget : window->findChildren<QWidget *>())
            QCoreApplication::sendEvent(widget, &change);
    }
}
