#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QObject;

// One text style: font (size in logical pixels), colour, line height as a
// multiple of the size (0: the font's own), letter spacing in pixels.
struct AppTextStyle {
    QFont font;
    QColor color;
    qreal lineHeight = 0;
    qreal letterSpacing = 0;

    AppTextStyle withSize(qreal pixels) const;
    AppTextStyle withWeight(int cssWeight) const;
    AppTextStyle withColor(const QColor &c) const;
    // "font: ...; color: ..." for a style sheet rule.
    QString styleSheet() const;
    // Applies font and colour to a label (line height via rich text is left
    // to callers). A template, so that the theme needs no widget header.
    template <typename Label> void applyTo(Label *label) const {
        label->setFont(font);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        p.setColor(QPalette::Text, color);
        label->setPalette(p);
    }
};

struct AppTextTheme {
    AppTextStyle displaySmall, headlineLarge, headlineMedium, headlineSmall, titleLarge, titleMedium,
        titleSmall, bodyLarge, bodyMedium, bodySmall, labelLarge, labelMedium, labelSmall;
};

struct AppTheme {
    AppTextTheme text;
    QString styleSheet;
    // Resolved on first use: asking the font configuration costs start-up
    // time, and only code runs use it.
    const QString &monospaceFamily() const;
    int dialogRadius = 20;
    int snackBarRadius = 14;
};

// Built once; the colour roles are constants (app_colors.h).
const AppTheme &buildAppTheme();
// Loads the font files the theme's texts draw with, Latin and Chinese, in
// both weights, so that the first screen laid out afterwards does not. One
// file per event-loop turn, from the next turn on, while `context` lives:
// answers and TLS handshakes that need this thread meanwhile wait for one
// file, not for all of them.
void preloadThemeFonts(QObject *context);
// Starts reading the system's font list on a pool thread: the list is
// shared by all threads, so the first text the GUI thread measures finds
// it read.
void prepareFontDatabase();
