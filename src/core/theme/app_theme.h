#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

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
    AppTextStyle displayLarge, displaySmall, headlineLarge, headlineMedium, headlineSmall, titleLarge,
        titleMedium, titleSmall, bodyLarge, bodyMedium, bodySmall, labelLarge, labelMedium, labelSmall;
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

// Built once; the colour roles are constants (app_colors.h). The text
// styles' families follow the interface language (setThemeFontFamilies).
const AppTheme &buildAppTheme();
// Gives the theme's text styles these families. Their family stays
// unresolved, so a widget given a style takes its parent's (the
// application's) and follows it when the language changes.
void setThemeFontFamilies(const QStringList &families);

// The Noto Sans CJK family (Debian's fonts-noto-cjk) whose glyph forms an
// interface language writes Han characters in, by app language code.
QString cjkFontFamilyForLanguage(const QString &languageCode);
// The application font's families for an interface language: the system's
// family as the font configuration resolves it (spelled for each CJK family
// in its own letter case, which Qt's font cache tells apart), then the
// language's CJK family. The fallback the font configuration would pick for
// Han follows the process locale, not the interface language.
QStringList interfaceFontFamilies(const QString &languageCode, const QString &systemFamily,
                                  bool systemFamilyIsCjk);
// The system's font with the families of `languageCode`; the system's
// family is resolved on first use.
QFont interfaceFont(const QString &languageCode);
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
