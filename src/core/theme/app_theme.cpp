#include "core/theme/app_theme.h"

#include "base/utils/pool_task.h"
#include "core/theme/app_colors.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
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

// The bits that would pin a style's family on the widget given it.
constexpr uint kFamilyBits = QFont::FamilyResolved | QFont::FamiliesResolved;

AppTextStyle _style(qreal size, int weight, QRgb color, qreal lineHeight = 0, qreal spacing = 0) {
    QFont font = QGuiApplication::font();
    font.setResolveMask(font.resolveMask() & ~kFamilyBits);
    font.setPixelSize(qRound(size));
    font.setWeight(_weight(weight));
    if (spacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return AppTextStyle{font, QColor::fromRgba(color), lineHeight, spacing};
}

// The support workspace keeps colours of its own, not the theme's roles.
QString _supportStyleSheet() {
    return QStringLiteral(
        // Its texts, by the `variant` of each label.
        "QLabel[variant=\"supportEyebrow\"] { font-size: 11px; font-weight: 700; color: #1677FF;"
        " letter-spacing: 1px; }\n"
        "QLabel[variant=\"supportPageTitle\"] { font-size: 22px; font-weight: 700; color: #111827; }\n"
        "QLabel[variant=\"supportSheetTitle\"] { font-size: 18px; font-weight: 700; color: #111827; }\n"
        "QLabel[variant=\"supportTitle\"] { font-size: 15px; font-weight: 700; color: #111827; }\n"
        "QLabel[variant=\"supportTitle\"][mobile=\"true\"], QLabel[variant=\"supportName\"]"
        " { font-size: 16px; font-weight: 700; color: #111827; }\n"
        "QLabel[variant=\"supportMeta\"] { font-size: 12px; color: #8A96A3; }\n"
        "QLabel[variant=\"supportNote\"] { font-size: 13px; color: #667085; }\n"
        "QLabel[variant=\"supportSmallNote\"] { font-size: 12px; color: #667085; }\n"
        "QLabel[variant=\"supportFieldLabel\"] { font-size: 13px; color: #475569; }\n"
        "QLabel[variant=\"supportEmptyTitle\"] { font-size: 16px; font-weight: 700; color: #1F2933; }\n"
        "QLabel[variant=\"supportEmptyMessage\"] { font-size: 13px; color: #667085; }\n"
        "QFrame[variant=\"supportDivider\"] { background: #E5E7EB; border: none; }\n"
        // The page, its panes and lists.
        "#supportDesktopBox { background: white; border: 1px solid #E5E7EB; border-radius: 16px; }\n"
        "#supportCompactHeader, #supportChatTopBar { background: white;"
        " border-bottom: 1px solid #E5E7EB; }\n"
        "#supportConversationsPane { background: white; }\n"
        "SupportSideListView { background: white; border: none; }\n"
        "SupportPaneEmpty, QListView#supportMessageList { background: transparent; border: none; }\n"
        // The chat's header and composer.
        "QPushButton#supportChatAvatar { background: #2B3440; color: white; border: none;"
        " border-radius: 18px; padding: 0px; font-size: 14px; font-weight: 700; }\n"
        "QPushButton#supportChatRefreshButton { border: 1px solid #D0D5DD; border-radius: 10px;"
        " padding: 6px 12px; color: #1677FF; background: white; }\n"
        "QPushButton#supportChatRefreshButton:disabled { color: #98A2B3; }\n"
        "#supportComposer { background: #F1F3F5; }\n"
        "#supportComposerFieldBox { background: white; border-radius: 22px; }\n"
        // The application's field padding (14 px a side) would leave no room
        // inside a one-line field: the white box gives the insets here.
        "QPlainTextEdit#supportComposerField { background: transparent; border: none; padding: 0;"
        " margin: 0; font-size: 16px; }\n"
        // The bot sheets and the media pages.
        "#channelBotListSheet, #channelBotSheet { background: white; }\n"
        "QLabel#channelBotSheetTitle { font-size: 20px; font-weight: 700; color: #111827; }\n"
        "QLabel#supportPreviewTitle { color: white; font-size: 18px; font-weight: 600; }\n"
        "QLabel#supportVideoPreviewError { color: #D0D5DD; font-size: 15px; }\n");
}

// Widgets whose look does not change with their state, by object name or
// by a `variant` property that the code creating them sets.
QString _widgetStyleSheet(const AppTextTheme &t) {
    using namespace AppColors;
    const auto argb = [](QRgb rgb, qreal opacity) { return withOpacity(rgb, opacity).name(QColor::HexArgb); };
    QString css;
    // Cards and their dividers.
    css += QStringLiteral(
               "QFrame[variant=\"card\"] { background: white; border: 1px solid %3; border-radius: 16px; }\n"
               "QFrame[variant=\"focusCard\"] { background: white; border: 1px solid %1;"
               " border-radius: 16px; }\n"
               "QFrame[variant=\"focusCard\"]:focus { border: 2px solid %2; }\n"
               "QFrame[variant=\"divider\"] { background: %3; border: none; }\n"
               "QFrame[variant=\"insetDivider\"] { background: %3; border: none; margin: 0 16px; }\n"
               "QFrame[variant=\"profileDivider\"] { background: %4; border: none; }\n"
               "QFrame#relayReviewDivider { border: none; background: %1; }\n"
               "QLabel[variant=\"iconTile\"] { background: %5; border-radius: 12px; }\n"
               "QLabel[variant=\"caption\"] { color: %6; }\n"
               "QLabel[variant=\"errorNote\"] { color: %7; }\n"
               // The fixed "@" before a user name in its field.
               "QLabel[variant=\"fieldPrefix\"] { color: %6; background: transparent; }\n"
               "QToolButton[variant=\"bare\"] { border: none; background: transparent; }\n")
               .arg(_hex(outlineVariant), _hex(primary), argb(outlineVariant, 0.8), argb(outlineVariant, 0.9),
                    argb(primary, 0.12), _hex(onSurfaceVariant), _hex(error));
    // The app's pop-up menus.
    css += QStringLiteral(
               "QMenu[variant=\"app\"] { background: white; border: 1px solid %1; border-radius: 12px;"
               " padding: 4px 0; }\n"
               "QMenu[variant=\"app\"]::item { height: 48px; padding: 0 20px 0 12px; color: %2;"
               " font-size: 14px; }\n"
               "QMenu[variant=\"app\"]::item:selected { background: %3; }\n"
               "QMenu[variant=\"app\"]::item:disabled { color: %4; }\n"
               "QMenu[variant=\"app\"]::icon { padding-left: 12px; }\n"
               "QMenu[variant=\"app\"]::separator { height: 1px; background: %1; margin: 4px 0; }\n")
               .arg(_hex(outlineVariant), _hex(onSurface), argb(primary, 0.08), argb(onSurface, 0.38));
    // The back button of a page's top bar.
    css += QStringLiteral(
        "QToolButton[variant=\"topBar\"] { border: none; border-radius: 22px; background: transparent; }\n"
        "QToolButton[variant=\"topBar\"]:hover { background: rgba(0,0,0,0.06); }\n");
    // The toast.
    css += QStringLiteral("QWidget#appSnackBar { background: %1; border-radius: 14px; }\n"
                          "QWidget#appSnackBar > QLabel { background: transparent; }\n")
               .arg(_hex(inverseSurface));
    // The time picker.
    css += QStringLiteral(
               "QTimeEdit#timePickerField { background: white; border: 1px solid %1; border-radius: 14px;"
               " padding: 6px 10px; font-size: 30px; font-weight: 600; color: %2;"
               " selection-background-color: %3; selection-color: %2; }\n"
               "QTimeEdit#timePickerField:focus { border: 1.4px solid %4; }\n"
               "QPushButton#timePickerConfirmButton { padding: 10px 22px; }\n"
               "QToolButton#timePickerStepUpButton, QToolButton#timePickerStepDownButton"
               " { border: 1px solid %1; border-radius: 10px; background: white; }\n"
               "QToolButton#timePickerStepUpButton:hover, QToolButton#timePickerStepDownButton:hover"
               " { background: %5; }\n"
               "QLabel[variant=\"windowTime\"] { color: %6; }\n"
               "QLabel[variant=\"windowTime\"]:disabled { color: %7; }\n"
               "QPushButton#notifyWindowStartButton, QPushButton#notifyWindowEndButton"
               " { padding: 10px 12px; }\n")
               .arg(_hex(outlineVariant), _hex(onSurface), _hex(primaryContainer), _hex(primary),
                    argb(primary, 0.08), argb(onSurface, 1.0), argb(onSurfaceVariant, 0.56));
    // The segmented control (AppSegmentedControl); style sheet borders are
    // not mirrored, so the code marks the visual ends.
    css +=
        QStringLiteral(
            "AppSegmentedControl > QToolButton { %1 color: %2; background: transparent; border: 1px solid %3;"
            " border-left: none; padding: 0 16px; border-radius: 0; }\n"
            "AppSegmentedControl[density=\"compact\"] > QToolButton { %4 color: %2; padding: 0 8px; }\n"
            "AppSegmentedControl > QToolButton[segmentLeftEnd=\"true\"] { border-left: 1px solid %3;"
            " border-top-left-radius: 20px; border-bottom-left-radius: 20px; }\n"
            "AppSegmentedControl > QToolButton[segmentRightEnd=\"true\"] { border-top-right-radius: 20px;"
            " border-bottom-right-radius: 20px; }\n"
            "AppSegmentedControl[density=\"compact\"] > QToolButton[segmentLeftEnd=\"true\"]"
            " { border-top-left-radius: 16px; border-bottom-left-radius: 16px; }\n"
            "AppSegmentedControl[density=\"compact\"] > QToolButton[segmentRightEnd=\"true\"]"
            " { border-top-right-radius: 16px; border-bottom-right-radius: 16px; }\n"
            "AppSegmentedControl > QToolButton[segmentTight=\"true\"] { padding: 0 4px; }\n"
            "AppSegmentedControl > QToolButton:hover { background: rgba(22,29,29,0.055); }\n"
            "AppSegmentedControl > QToolButton:checked { background: %5; color: %6; }\n"
            "AppSegmentedControl > QToolButton:checked:hover { background: %7; }\n"
            "AppSegmentedControl > QToolButton:focus { border-color: %8; }\n")
            .arg(t.labelLarge.styleSheet(), _hex(onSurface), _hex(outline), t.labelMedium.styleSheet(),
                 _hex(secondaryContainer), _hex(onSecondaryContainer),
                 QColor::fromRgba(secondaryContainer).darker(104).name(), _hex(primary));
    css += QStringLiteral(
        "QWidget#featureGuideBubble > QPushButton { padding: 8px 16px; border-radius: 10px; }\n");
    // The links of the legal agreement.
    css +=
        QStringLiteral("QPushButton#legalTermsLink, QPushButton#legalPrivacyLink { background: transparent;"
                       " border: none; border-radius: 6px; padding: 2px 4px; color: %1; font-size: %2px;"
                       " font-weight: 700; text-decoration: underline; }\n"
                       "QPushButton#legalTermsLink:hover, QPushButton#legalPrivacyLink:hover"
                       " { background: %3; }\n")
            .arg(_hex(primary))
            .arg(t.bodySmall.font.pixelSize())
            .arg(argb(primary, 0.08));
    // Sign-in.
    const QColor telegramBlue = QColor::fromRgba(0xFF2AABEE);
    css += QStringLiteral(
               "QPushButton#authTelegramButton { background: %1; color: white; }\n"
               "QPushButton#authTelegramButton:hover { background: %2; }\n"
               "QPushButton#authTelegramButton:disabled { background: %3; color: rgba(255,255,255,0.9); }\n"
               "QToolButton#authBackButton { border: none; border-radius: 20px;"
               " background: rgba(255,255,255,0.7); }\n"
               "QToolButton#authBackButton:hover { background: white; }\n"
               "QPushButton#authLanguageButton { padding: 6px 10px; border-radius: 12px;"
               " background: rgba(255,255,255,0.7); }\n")
               .arg(telegramBlue.name(), telegramBlue.darker(108).name(), argb(telegramBlue.rgba(), 0.55));
    // Settings.
    css += QStringLiteral("QPushButton#profileDeleteButton { background: %1; color: %2; }\n"
                          "QPushButton#profileDeleteButton:disabled { background: %3; color: %4; }\n"
                          "QFrame[variant=\"attachmentTile\"] { background: %5; border-radius: 14px; }\n")
               .arg(_hex(errorContainer), _hex(error), argb(onSurface, 0.12), argb(onSurface, 0.38),
                    _hex(surfaceContainerLow));
    // Relay bots.
    const QColor addFill = QColor::fromRgba(primaryContainer);
    css += QStringLiteral(
               "QFrame[variant=\"relayCard\"] { background: white; border: 1px solid %6;"
               " border-radius: 12px; }\n"
               "QWidget#telegramBotSettingsPanel { background: %1; }\n"
               "QToolButton#relayAddBotButton { border: none; border-radius: 16px; background: %2; }\n"
               "QToolButton#relayAddBotButton:hover { background: %3; }\n"
               "QListView#relayRecipientsList { background: transparent; }\n"
               "QFrame[variant=\"stepBar\"] { border: none; border-radius: 2px; background: %7; }\n"
               "QFrame[variant=\"stepBar\"][reached=\"true\"] { background: %8; }\n"
               "QLabel#bindHelpCommand { background: %4; border-radius: 8px; padding: 12px; color: %5; }\n")
               .arg(_hex(surface), addFill.name(), addFill.darker(106).name(),
                    argb(surfaceContainerHighest, 0.5), _hex(onSurface), argb(outlineVariant, 0.7))
               .arg(_hex(outlineVariant), _hex(primary));
    // Telegram API cards and lists.
    css += QStringLiteral(
               "QListView#telegramDialogList { background: white; border: 1px solid %1;"
               " border-radius: 16px; padding: 2px 0; }\n"
               "QFrame#telegramApiCard { background: white; border: 1px solid %1; border-radius: 18px; }\n"
               "QFrame#telegramApiCredentialCard { border: 1px solid %1; border-radius: 18px;"
               " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 %3); }\n"
               "QLabel#telegramApiDialogsEmpty { background: %4; border-radius: 16px;"
               " padding: 22px 16px; }\n")
               .arg(_hex(outlineVariant), argb(primary, 0.10), _hex(surface), argb(primary, 0.06));
    // The feed's subscription chips.
    css += QStringLiteral(
               "QWidget#feedSubscriptionChips > QToolButton { %1 color: %2; background: transparent;"
               " border: 1px solid %3; border-radius: 8px; padding: 5px 10px; }\n"
               "QWidget#feedSubscriptionChips > QToolButton:hover { background: rgba(22,29,29,0.05); }\n"
               "QWidget#feedSubscriptionChips > QToolButton[selected=\"true\"] { background: %4; color: %5;"
               " border-color: %4; }\n")
               .arg(t.labelLarge.styleSheet(), _hex(onSurfaceVariant), _hex(outlineVariant),
                    _hex(secondaryContainer), _hex(onSecondaryContainer));
    // Status pills and tiles, tinted by the state they show.
    const auto tint = [](QRgb rgb) {
        QColor c = QColor::fromRgba(rgb);
        c.setAlpha(30);
        return c.name(QColor::HexArgb);
    };
    css += QStringLiteral(
               "QFrame[variant=\"statusPill\"] { background: %1; border-radius: 12px; }\n"
               "QFrame[variant=\"statusPill\"][status=\"loggedIn\"] { background: %2; }\n"
               "QFrame[variant=\"statusPill\"][status=\"listening\"] { background: %3; }\n"
               "QLabel[variant=\"statusText\"] { color: %4; font-weight: 600; }\n"
               "QLabel[variant=\"statusText\"][status=\"loggedIn\"] { color: %5; }\n"
               "QLabel[variant=\"statusText\"][status=\"listening\"] { color: %6; }\n"
               "QLabel[variant=\"configTile\"] { background: %7; border: none; border-radius: 10px; }\n"
               "QLabel[variant=\"configTile\"][active=\"true\"] { background: %3; }\n")
               .arg(tint(outline), tint(tertiary), tint(primary), _hex(outline), _hex(tertiary),
                    _hex(primary), tint(onSurfaceVariant));
    // The message reader and its media pages.
    css += QStringLiteral(
        "QLabel#videoPreviewError { color: #C9CED3; font-size: 15px; background: transparent; }\n"
        "QToolButton#openOriginalMessageButton { color: #168ACD; background: transparent;"
        " border: none; border-radius: 8px; padding: 6px 10px; font-size: 14px; font-weight: 600; }\n"
        "QToolButton#openOriginalMessageButton:hover { background: rgba(22,138,205,20); }\n"
        "QToolButton#openOriginalMessageButton:pressed { background: rgba(22,138,205,38); }\n");
    // The close button over a picture: filled, so that it shows over light
    // pictures too.
    const QColor closeFill = QColor::fromRgb(primary);
    css += QStringLiteral("QToolButton#mediaPreviewCloseButton { background: %1; border: none;"
                          " border-radius: 20px; }\n"
                          "QToolButton#mediaPreviewCloseButton:hover { background: %2; }\n"
                          "QToolButton#mediaPreviewCloseButton:pressed { background: %3; }\n")
               .arg(closeFill.name(), closeFill.lighter(115).name(), closeFill.darker(115).name());
    // The feed's search row: tighter than other fields, so that the hint
    // shows whole in the narrow pane from a 1280-pixel window.
    css += QStringLiteral("QLineEdit#feedSearchField { padding: 13px 3px 13px 2px; font-size: 13px; }\n"
                          "QPushButton#feedSearchButton { padding: 13px 9px; }\n");
    // The subscriptions panel and its tiles.
    css += QStringLiteral(
               "QToolButton#subscriptionAddButton { background: %1; border: none; border-radius: 20px; }\n"
               "QToolButton#subscriptionAddButton:hover { background: %2; }\n"
               "QToolButton#subscriptionAddButton:focus { border: 2px solid %3; }\n"
               "QFrame#subscriptionsPanelDivider { background: %4; }\n"
               "#subscriptionListContent { background: transparent; }\n"
               "QToolButton#subscriptionTileMenuButton { border: none; border-radius: 16px;"
               " background: transparent; }\n"
               "QToolButton#subscriptionTileMenuButton:hover { background: %5; }\n"
               "QToolButton#subscriptionTileMenuButton::menu-indicator { image: none; width: 0; }\n")
               .arg(_hex(secondaryContainer), QColor::fromRgba(secondaryContainer).darker(106).name(),
                    argb(primary, 0.35), _hex(outlineVariant), argb(onSurface, 0.08));
    // The account card's menu button, flat in every state: the style's own
    // frame shows for a button with a menu once it has had focus.
    css += QStringLiteral("QToolButton#accountMenuButton { border: none; border-radius: 18px;"
                          " background: transparent; }\n"
                          "QToolButton#accountMenuButton:hover, QToolButton#accountMenuButton:focus"
                          " { background: %1; }\n"
                          "QToolButton#accountMenuButton::menu-indicator { image: none; width: 0; }\n")
               .arg(argb(onSurface, 0.08));
    // The e-mail sign-in's two segments: one bar rounded at its outer ends.
    // Style sheet corners are not mirrored, so the code marks the visual
    // ends; the password segment has no border of its own between the two.
    css += QStringLiteral(
               "QPushButton#emailLoginPasswordSegment, QPushButton#emailLoginCodeSegment"
               " { background: transparent; color: %1; border: 1px solid %2; padding: 10px 12px;"
               " font-size: 13px; font-weight: 600; border-radius: 0; }\n"
               "QPushButton#emailLoginPasswordSegment:checked, QPushButton#emailLoginCodeSegment:checked"
               " { background: %3; color: %4; }\n"
               "QPushButton#emailLoginPasswordSegment:disabled, QPushButton#emailLoginCodeSegment:disabled"
               " { color: %5; }\n"
               "QPushButton#emailLoginPasswordSegment[segmentLeftEnd=\"true\"],"
               " QPushButton#emailLoginCodeSegment[segmentLeftEnd=\"true\"]"
               " { border-top-left-radius: 20px; border-bottom-left-radius: 20px; }\n"
               "QPushButton#emailLoginPasswordSegment[segmentRightEnd=\"true\"],"
               " QPushButton#emailLoginCodeSegment[segmentRightEnd=\"true\"]"
               " { border-top-right-radius: 20px; border-bottom-right-radius: 20px; }\n"
               "QPushButton#emailLoginPasswordSegment[segmentLeftEnd=\"true\"] { border-right: none; }\n"
               "QPushButton#emailLoginPasswordSegment[segmentRightEnd=\"true\"] { border-left: none; }\n")
               .arg(_hex(onSurface), _hex(outline), _hex(secondaryContainer), _hex(onSecondaryContainer),
                    argb(onSurface, 0.38));
    css += _supportStyleSheet();
    return css;
}

QString _buildStyleSheet(const AppTextTheme &t) {
    using namespace AppColors;
    QString css;
    // Screens stay transparent so the backdrop shows through.
    css += QStringLiteral(
        "QWidget#appScreen, QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }\n");
    css +=
        QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QComboBox { background: white;"
                       " border: 1px solid %1; border-radius: 14px;"
                       " padding: 14px; font-size: 14px; color: %2; selection-background-color: %3; }\n"
                       "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus"
                       " { border: 1.4px solid %4; }\n"
                       // A drop-down field: a text field with a small arrow at its end.
                       "QComboBox::drop-down { border: none; width: 36px; }\n"
                       "QComboBox::down-arrow { width: 0px; height: 0px; border-left: 5px solid transparent;"
                       " border-right: 5px solid transparent; border-top: 6px solid %5; }\n"
                       "QComboBox QAbstractItemView { background: white; border: 1px solid %1;"
                       " selection-background-color: %3; selection-color: %2; }\n"
                       // Hidden passwords show round dots whatever the style's own mark.
                       "QLineEdit { lineedit-password-character: 8226; }\n")
            .arg(_hex(outlineVariant), _hex(onSurface), _hex(primaryContainer), _hex(primary),
                 _hex(onSurfaceVariant));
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
               "QScrollBar:horizontal { background: transparent; height: 8px; }\n"
               "QScrollBar::handle:horizontal { background: %1; border-radius: 4px; min-width: 24px; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n")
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
    css += _widgetStyleSheet(t);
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

namespace {

AppTheme &themeInstance() {
    static AppTheme theme = [] {
        using namespace AppColors;
        AppTheme th;
        AppTextTheme &t = th.text;
        // Material Design 3's display large: 57 px regular, 64 px lines.
        t.displayLarge = _style(57, 400, onSurface, 64.0 / 57.0, -0.25);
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

std::array<AppTextStyle *, 14> textStyles(AppTextTheme &t) {
    return {&t.displayLarge, &t.displaySmall, &t.headlineLarge, &t.headlineMedium, &t.headlineSmall,
            &t.titleLarge,   &t.titleMedium,  &t.titleSmall,    &t.bodyLarge,      &t.bodyMedium,
            &t.bodySmall,    &t.labelLarge,   &t.labelMedium,   &t.labelSmall};
}

// The application's font as the system gives it, before any interface
// language: its family as the font database names it, and whether that
// family draws CJK text itself.
struct SystemFont {
    QFont font;
    QString family;
    bool cjk = false;
};

const SystemFont &systemFont() {
    static const SystemFont system = [] {
        SystemFont s;
        s.font = QGuiApplication::font();
        // The system's family is often an alias ("Sans Serif") that the font
        // database does not list; heading a list, it would give way to the
        // list's next family, Latin included.
        s.family = QFontInfo(s.font).family();
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(s.family);
        for (QFontDatabase::WritingSystem cjk :
             {QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese, QFontDatabase::Japanese,
              QFontDatabase::Korean})
            s.cjk = s.cjk || systems.contains(cjk);
        return s;
    }();
    return system;
}

} // namespace

const AppTheme &buildAppTheme() {
    return themeInstance();
}

void setThemeFontFamilies(const QStringList &families) {
    for (AppTextStyle *style : textStyles(themeInstance().text)) {
        style->font.setFamilies(families);
        style->font.setResolveMask(style->font.resolveMask() & ~kFamilyBits);
    }
}

namespace {

const std::array<QLatin1StringView, 4> kCjkFamilies{
    QLatin1StringView("Noto Sans CJK SC"), QLatin1StringView("Noto Sans CJK TC"),
    QLatin1StringView("Noto Sans CJK JP"), QLatin1StringView("Noto Sans CJK KR")};

// Qt 6.4 caches a font's engine, with the fallbacks it was made with, by the
// first family alone: the same first family before another CJK family would
// keep drawing Han in the forms of the first CJK family it was used with.
// Family names match without regard to case, so each CJK family gets the
// first family spelled its own way: the case of one letter flipped (the
// `variant`-th), never as the font database or another list spells it.
QString spellingOf(const QString &family, int variant) {
    QString spelled = family;
    int letters = 0;
    for (QChar &c : spelled) {
        if (c.toUpper() == c.toLower())
            continue;
        if (++letters == variant) {
            c = c.isUpper() ? c.toLower() : c.toUpper();
            return spelled;
        }
    }
    return family; // too few letters to tell the lists apart
}

} // namespace

QString cjkFontFamilyForLanguage(const QString &languageCode) {
    if (languageCode == u"zh-tw")
        return kCjkFamilies[1];
    if (languageCode == u"ja")
        return kCjkFamilies[2];
    if (languageCode == u"ko")
        return kCjkFamilies[3];
    // Simplified Chinese, and every other language: the interface's own
    // texts are written in Simplified Chinese first, so its forms are the
    // likeliest for Han text shown in another language.
    return kCjkFamilies[0];
}

QStringList interfaceFontFamilies(const QString &languageCode, const QString &systemFamily,
                                  bool systemFamilyIsCjk) {
    const QString cjkFamily = cjkFontFamilyForLanguage(languageCode);
    if (systemFamily.isEmpty() || systemFamily.compare(cjkFamily, Qt::CaseInsensitive) == 0)
        return {cjkFamily};
    // A CJK system family (a Chinese, Japanese or Korean system locale)
    // would draw Han in its own forms: it only stands in when the
    // language's family is missing.
    if (systemFamilyIsCjk)
        return {cjkFamily, systemFamily};
    const int variant =
        int(std::find(kCjkFamilies.begin(), kCjkFamilies.end(), cjkFamily) - kCjkFamilies.begin());
    return {spellingOf(systemFamily, variant + 1), cjkFamily};
}

QFont interfaceFont(const QString &languageCode) {
    const SystemFont &system = systemFont();
    QFont font = system.font;
    font.setFamilies(interfaceFontFamilies(languageCode, system.family, system.cjk));
    return font;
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
