#include "core/theme/app_theme.h"

#include "base/utils/pool_task.h"
#include "core/theme/app_colors.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QTimer>

#include <array>

namespace {

QString _rgba(const QColor &c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString _hex(QRgb rgb) {
    return QColor::fromRgba(rgb).name(QColor::HexRgb);
}

QFont::Weight _weight(int css) {
    return static_cast<QFont::Weight>(css);
}

AppTextStyle _style(qreal size, int weight, QRgb color, qreal lineHeight = 0, qreal spacing = 0) {
    QFont font = QApplication::font();
    font.setPixelSize(qRound(size));
    font.setWeight(_weight(weight));
    if (spacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return AppTextStyle{font, QColor::fromRgba(color), lineHeight, spacing};
}

QString _buildStyleSheet(const AppTextTheme &t) {
    using namespace AppColors;
    QString css;
    // Screens stay transparent so the backdrop shows through.
    css += QStringLiteral(
        "QWidget#appScreen, QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }\n");
    css +=
        QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit { background: white; border: 1px solid %1; "
                       "border-radius: 14px;"
                       " padding: 14px; font-size: 14px; color: %2; selection-background-color: %3; }\n"
                       "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 1.4px solid %4; }\n"
                       // Hidden passwords show round dots whatever the style's own mark.
                       "QLineEdit { lineedit-password-character: 8226; }\n")
            .arg(_hex(outlineVariant), _hex(onSurface), _hex(primaryContainer), _hex(primary));
    css += QStringLiteral(
               "QPushButton { font-size: 13px; font-weight: 600; border-radius: 14px; padding: 14px 18px;"
               " background: %1; color: %2; border: none; }\n"
               "QPushButton:disabled { background: %3; color: %4; }\n"
               "QPushButton[variant=\"tonal\"] { background: %5; color: %6; }\n"
               "QPushButton[variant=\"outlined\"] { background: transparent; color: %1; border: 1px solid "
               "%7; }\n"
               "QPushButton[variant=\"outlined\"]:disabled { color: %4; border: 1px solid %3; }\n"
               "QPushButton[variant=\"text\"] { background: transparent; color: %1; padding: 10px 12px; }\n"
               "QPushButton[variant=\"text\"]:hover, QPushButton[variant=\"outlined\"]:hover { background: "
               "%8; }\n")
               .arg(_hex(primary), _hex(onPrimary), _rgba(withOpacity(onSurface, 0.12)),
                    _rgba(withOpacity(onSurface, 0.38)), _hex(secondaryContainer), _hex(onSecondaryContainer),
                    _hex(outlineVariant), _rgba(withOpacity(primary, 0.08)));
    css +=
        QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; max-height: 1px; }\n")
            .arg(_rgba(withOpacity(outlineVariant, 0.7)));
    css += QStringLiteral("QToolTip { background: %1; color: %2; border: none; padding: 6px 8px; }\n")
               .arg(_hex(inverseSurface), _hex(onInverseSurface));
    css += QStringLiteral("QCheckBox, QRadioButton { color: %1; font-size: 14px; }\n").arg(_hex(onSurface));
    css += QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 8px; }\n"
               "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 24px; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }\n")
               .arg(_rgba(withOpacity(onSurfaceVariant, 0.35)));
    // The thin running bar of a loading page (AppThinProgressBar), by tone.
    css += QStringLiteral(
               "AppThinProgressBar { border: none; background: %1; }\n"
               "AppThinProgressBar::chunk { background: %2; }\n"
               "AppThinProgressBar[tone=\"support\"] { background: #DCE8FF; }\n"
               "AppThinProgressBar[tone=\"support\"]::chunk { background: #1677FF; }\n"
               "AppThinProgressBar[tone=\"neutral\"] { border-radius: 2px; background: %3; }\n"
               "AppThinProgressBar[tone=\"neutral\"]::chunk { border-radius: 2px; background: %2; }\n")
               .arg(_hex(primaryContainer), _hex(primary), _hex(surfaceContainerHighest));
    // The eye of a password field.
    css += QStringLiteral(
        "QToolButton[variant=\"eye\"] { border: none; border-radius: 20px; background: transparent; }\n"
        "QToolButton[variant=\"eye\"]:hover { background: rgba(0,0,0,0.06); }\n");
    // Screens whose look does not change with their state.
    css += QStringLiteral("QPushButton#emailAuthModeLink, QPushButton#emailAuthForgotLink"
                          " { padding-left: 8px; padding-right: 8px; }\n");
    css += QStringLiteral(
               "#subscriptionEditorBody { background: transparent; }\n"
               "#subscriptionEditorGuide { background: %1; border: 1px solid %2; border-radius: 14px; }\n"
               "QPlainTextEdit#subscriptionKeywordsField { padding: 6px 8px; border-radius: 12px; }\n"
               "#subscriptionSourcesBox { background: white; border: 1px solid %3; border-radius: 14px; }\n"
               "QListView#subscriptionSourcesList { background: transparent; border: none; }\n"
               "QPushButton#subscriptionEditorSaveButton { padding: 10px 22px; }\n")
               .arg(withOpacity(primaryContainer, 0.35).name(QColor::HexArgb),
                    withOpacity(primary, 0.18).name(QColor::HexArgb), _hex(outlineVariant));
    css += QStringLiteral(
        "QToolButton#systemNotificationsBackButton, QToolButton#systemNotificationsRefreshButton"
        " { border: none; border-radius: 22px; background: transparent; }\n"
        "QToolButton#systemNotificationsBackButton:hover, QToolButton#systemNotificationsRefreshButton:hover"
        " { background: rgba(0,0,0,0.06); }\n"
        "QListView#systemNotificationsList { background: transparent; }\n");
    Q_UNUSED(t);
    return css;
}

} // namespace

AppTextStyle AppTextStyle::withSize(qreal pixels) const {
    AppTextStyle s = *this;
    s.font.setPixelSize(qRound(pixels));
    return s;
}

AppTextStyle AppTextStyle::withWeight(int cssWeight) const {
    AppTextStyle s = *this;
    s.font.setWeight(_weight(cssWeight));
    return s;
}

AppTextStyle AppTextStyle::withColor(const QColor &c) const {
    AppTextStyle s = *this;
    s.color = c;
    return s;
}

QString AppTextStyle::styleSheet() const {
    return QStringLiteral("font-size: %1px; font-weight: %2; color: %3;")
        .arg(font.pixelSize())
        .arg(font.weight())
        .arg(_rgba(color));
}

void AppTextStyle::applyTo(QLabel *label) const {
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
}

const AppTheme &buildAppTheme() {
    static const AppTheme theme = [] {
        using namespace AppColors;
        AppTheme th;
        AppTextTheme &t = th.text;
        t.displaySmall = _style(32, 700, onSurface, 1.15, -0.6);
        t.headlineLarge = _style(28, 700, onSurface);
        t.headlineMedium = _style(22, 700, onSurface);
        t.headlineSmall = _style(24, 400, onSurface);
        t.titleLarge = _style(18, 700, onSurface);
        t.titleMedium = _style(16, 600, onSurface);
        t.titleSmall = _style(14, 500, onSurface);
        t.bodyLarge = _style(15, 400, onSurface, 1.5);
        t.bodyMedium = _style(14, 400, onSurfaceVariant, 1.45);
        t.bodySmall = _style(12, 400, onSurfaceVariant);
        t.labelLarge = _style(13, 600, onSurface);
        t.labelMedium = _style(12, 500, onSurface);
        t.labelSmall = _style(11, 500, onSurface);
        th.styleSheet = _buildStyleSheet(t);
        return th;
    }();
    return theme;
}

const QString &AppTheme::monospaceFamily() const {
    static const QString family = [] {
        const QString generic = QStringLiteral("monospace");
        return QFontDatabase::hasFamily(generic)
                   ? generic
                   : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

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

namespace {

// One sample per font file the theme draws with: a font file is opened the
// first time a text needs it, and the Chinese ones are large. Regular and
// bold are separate files; other sizes of a loaded file are cheap.
const std::array<std::pair<const QFont *, QString>, 4> &themeFontSamples() {
    static const std::array<std::pair<const QFont *, QString>, 4> samples = [] {
        const AppTextTheme &text = buildAppTheme().text;
        return std::array<std::pair<const QFont *, QString>, 4>{{
            {&text.bodyMedium.font, QStringLiteral("Ostrel")},
            {&text.bodyMedium.font, QStringLiteral("订阅")},
            {&text.labelLarge.font, QStringLiteral("Ostrel")},
            {&text.labelLarge.font, QStringLiteral("订阅")},
        }};
    }();
    return samples;
}

// Opens the file of sample `step` in the next turn, then goes on; the timer
// is bound to `context`, so nothing runs once it is gone.
void preloadThemeFontFrom(QObject *context, size_t step) {
    if (step >= themeFontSamples().size())
        return;
    QTimer::singleShot(0, context, [context, step] {
        const auto &[font, sample] = themeFontSamples()[step];
        QFontMetrics(*font).horizontalAdvance(sample);
        preloadThemeFontFrom(context, step + 1);
    });
}

} // namespace

void preloadThemeFonts(QObject *context) {
    if (context)
        preloadThemeFontFrom(context, 0);
}

void prepareFontDatabase() {
    // Qt's font database may be used from any thread; the font files a
    // thread opens stay that thread's, so only the list is read here.
    runOnPool([] { return QFontDatabase::families().size(); });
}
