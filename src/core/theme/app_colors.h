#pragma once

#include <QColor>
#include <QRgb>

// Light colour roles. Generated with tools/theme/m3_tonal_palette.py from the
// seed 0xFF0E6B6C (Material 3 tonal spot: hue 197.76, chroma 33.85), then the
// brand overrides marked below.
namespace AppColors {
// The roles keep the colour scheme's names (AppColors::onPrimary), no k prefix.
// NOLINTBEGIN(readability-identifier-naming)
constexpr QRgb seed = 0xFF0E6B6C;

constexpr QRgb primary = 0xFF0E6B6C; // override (generated 0xFF00696B)
constexpr QRgb onPrimary = 0xFFFFFFFF;
constexpr QRgb primaryContainer = 0xFF9CF1F1;
constexpr QRgb onPrimaryContainer = 0xFF002020;
constexpr QRgb secondary = 0xFFD86A2B; // override (generated 0xFF4A6363)
constexpr QRgb onSecondary = 0xFFFFFFFF;
constexpr QRgb secondaryContainer = 0xFFCCE8E8;
constexpr QRgb onSecondaryContainer = 0xFF041F20;
constexpr QRgb tertiary = 0xFF6F7D59; // override (generated 0xFF4C5F7C)
constexpr QRgb onTertiary = 0xFFFFFFFF;
constexpr QRgb tertiaryContainer = 0xFFD3E3FF;
constexpr QRgb onTertiaryContainer = 0xFF051C35;
constexpr QRgb error = 0xFFBA1A1A;
constexpr QRgb onError = 0xFFFFFFFF;
constexpr QRgb errorContainer = 0xFFFFDAD6;
constexpr QRgb onErrorContainer = 0xFF410002;
constexpr QRgb surface = 0xFFF7F8F7; // override (generated 0xFFF4FBFA)
constexpr QRgb onSurface = 0xFF161D1D;
constexpr QRgb surfaceVariant = 0xFFDAE5E4;
constexpr QRgb onSurfaceVariant = 0xFF5A6573; // override (generated 0xFF3F4948)
constexpr QRgb surfaceDim = 0xFFD5DBDB;
constexpr QRgb surfaceBright = 0xFFF4FBFA;
constexpr QRgb surfaceContainerLowest = 0xFFFFFFFF;
constexpr QRgb surfaceContainerLow = 0xFFEFF5F4;
constexpr QRgb surfaceContainer = 0xFFE9EFEE;
constexpr QRgb surfaceContainerHigh = 0xFFE3E9E9;
constexpr QRgb surfaceContainerHighest = 0xFFE8EEEA; // override (generated 0xFFDDE4E3)
constexpr QRgb outline = 0xFF6F7979;
constexpr QRgb outlineVariant = 0xFFD5DDD8; // override (generated 0xFFBEC8C8)
constexpr QRgb shadow = 0xFF000000;
constexpr QRgb scrim = 0xFF000000;
constexpr QRgb inverseSurface = 0xFF2B3231;
constexpr QRgb onInverseSurface = 0xFFECF2F1;
constexpr QRgb inversePrimary = 0xFF80D4D5;
// NOLINTEND(readability-identifier-naming)

// A role with its opacity set ("outline-variant at 0.85").
inline QColor withOpacity(QRgb role, qreal opacity) {
    QColor c = QColor::fromRgba(role);
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}
} // namespace AppColors
