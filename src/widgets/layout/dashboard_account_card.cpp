/*
 * Builds the account card's widgets once, with empty labels, and afterwards only rewrites what
 * they show. The constructor ends in retranslate(), which sets the fixed wording and then calls
 * refresh() for the parts that depend on the session. A locale change comes in through
 * changeEvent() and runs both; a change of session or Telegram state runs refresh() alone. Clicks
 * and menu choices leave as signals, so nothing here opens a window or signs anyone out.
 */
#include "widgets/layout/dashboard_account_card.h"
#include "base/utils/bidi_isolate.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "state/ostrel_controller.h"
#include "widgets/common/app_menu.h"
#include "widgets/common/desktop_shortcut_tile.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/icon_button.h"
#include "widgets/i18n/widget_l10n.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

// The options are moved into m_options, so the body has to read m_options; the parameter is
// already emptied. The controller is kept by reference and must outlive the card.
DashboardAccountCard::DashboardAccountCard(OstrelController &controller, Options options, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_options(std::move(options)) {
    using namespace AppColors;
    setObjectName(QStringLiteral("accountCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const AppTheme &theme = buildAppTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    // Made without a parent: addLayout() below hands the row to the column, while its widgets
    // belong to the card from the start.
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_avatar = new AccountAvatar(18, QColor::fromRgba(primaryContainer), m_options.resolveAvatar, this);
    row->addWidget(m_avatar);
    m_name = new ElidedText(theme.text.titleSmall, 1, this);
    m_name->setObjectName(QStringLiteral("accountCardName"));
    row->addWidget(m_name, 1, Qt::AlignVCenter);
    m_menuButton = makeAppIconButton(QStringLiteral("accountMenuButton"), AppIconGlyph::moreVertical,
                                     onSurfaceVariant, 20, 36, this);
    // InstantPopup opens the menu on press, which is why this button has no clicked handler.
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    // setMenu() does not take ownership, so the button is made the menu's parent to have it
    // deleted along.
    m_menu = new QMenu(m_menuButton);
    m_menu->setObjectName(QStringLiteral("accountMenu"));
    applyAppMenuStyle(m_menu);
    const QColor iconColor = QColor::fromRgba(onSurface);
    // The actions get their icons here and their words in retranslate(), so each is kept in a
    // member.
    m_profileAction = m_menu->addAction(appIcon(AppIconGlyph::person, iconColor), QString());
    m_profileAction->setObjectName(QStringLiteral("accountMenuProfile"));
    m_profileAction->setEnabled(m_options.profileAvailable);
    m_languageAction = m_menu->addAction(appIcon(AppIconGlyph::language, iconColor), QString());
    m_languageAction->setObjectName(QStringLiteral("accountMenuLanguage"));
    m_menu->addSeparator();
    m_signOutAction = m_menu->addAction(appIcon(AppIconGlyph::logout, iconColor), QString());
    m_signOutAction->setObjectName(QStringLiteral("accountMenuSignOut"));
    // The three entries share one signal, and the enum value tells the receiver which one was
    // chosen.
    connect(m_profileAction, &QAction::triggered, this,
            [this] { Q_EMIT accountActionChosen(DesktopAccountAction::profile); });
    connect(m_languageAction, &QAction::triggered, this,
            [this] { Q_EMIT accountActionChosen(DesktopAccountAction::language); });
    connect(m_signOutAction, &QAction::triggered, this,
            [this] { Q_EMIT accountActionChosen(DesktopAccountAction::signOut); });
    m_menuButton->setMenu(m_menu);
    row->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    column->addLayout(row);

    m_telegramApiTile = new DesktopShortcutTile(AppIconGlyph::key, this);
    m_telegramApiTile->setObjectName(QStringLiteral("accountTelegramApiTile"));
    m_telegramApiTile->setEnabled(m_options.telegramApisAvailable);
    connect(m_telegramApiTile, &QAbstractButton::clicked, this, &DashboardAccountCard::telegramApisRequested);
    column->addWidget(m_telegramApiTile);
    m_appPushTile = new DesktopShortcutTile(AppIconGlyph::phone, this);
    m_appPushTile->setObjectName(QStringLiteral("accountAppPushTile"));
    connect(m_appPushTile, &QAbstractButton::clicked, this, &DashboardAccountCard::appPushRequested);
    column->addWidget(m_appPushTile);

    // Has to come after the last widget is made, because retranslate() and the refresh() inside it
    // use them all without null checks.
    retranslate();
    m_controller.follow(this, {&m_controller.sessionState(), &m_controller.telegramState()},
                        [this] { refresh(); });
}

// The count is put in front of the translated phrase, so a translation holds only the words after
// it. With 3 credentials the result is "3", one space and the trimmed phrase; with 0 it is the
// set-up hint and no number.
QString DashboardAccountCard::telegramApiSubtitle(const QWidget *context, qsizetype credentialCount) {
    if (credentialCount == 0)
        return l10n(context, QStringLiteral("配置 api_id / api_hash，授权与消息处理"));
    // Some tables start the text with its own space.
    return QString::number(credentialCount) + QLatin1Char(' ') +
           l10n(context, QStringLiteral("组凭证 · 授权与消息处理")).trimmed();
}

// Ends in refresh() because the placeholder name and the Telegram tile's subtitle are translated
// as well, but depend on the current state.
void DashboardAccountCard::retranslate() {
    m_menuButton->setToolTip(l10n(this, QStringLiteral("账号设置")));
    // The button shows just an icon, so the tooltip text also serves as its name for screen
    // readers.
    m_menuButton->setAccessibleName(m_menuButton->toolTip());
    m_profileAction->setText(l10n(this, QStringLiteral("个人资料")));
    m_languageAction->setText(l10n(this, QStringLiteral("应用语言")));
    m_signOutAction->setText(l10n(this, QStringLiteral("退出登录")));
    m_appPushTile->setTexts(
        appText(this, QStringLiteral("App 推送设置"), QStringLiteral("App Push Settings")),
        appText(this, QStringLiteral("开启系统通知并设置免打扰时段"),
                QStringLiteral("Enable system alerts and quiet hours")));
    refresh();
}

// Photo and name stay unset unless there is a user and the session is authenticated. A user record
// without authentication therefore shows the placeholder, as if nobody were there.
void DashboardAccountCard::refresh() {
    const std::optional<AppUser> &user = m_controller.user();
    std::optional<QString> photo;
    std::optional<QString> name;
    if (user && m_controller.isAuthenticated()) {
        photo = user->photoUrl();
        name = user->displayName();
    }
    m_avatar->setPerson(photo, name);
    m_name->setText(name ? isolatedName(*name) : l10n(this, QStringLiteral("当前用户")));
    // The title is a name: the same in every language.
    // A kept session the service never answered has loaded no credentials:
    // the tile says why rather than offer to configure the first ones.
    const std::optional<QString> &unchecked = m_controller.sessionState().uncheckedFailure();
    // The failure text needs both conditions. With a failure and 0 credentials the tile shows the
    // failure; with the same failure and 2 credentials it shows the count.
    const qsizetype credentials = m_controller.telegramApis().size();
    m_telegramApiTile->setTexts(QStringLiteral("Telegram API"), unchecked && credentials == 0
                                                                    ? l10n(this, *unchecked)
                                                                    : telegramApiSubtitle(this, credentials));
}

void DashboardAccountCard::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        retranslate();
}

// The half-pixel inset keeps the outline inside the widget: on a card 300 wide the path runs from
// 0.5 to 299.5, and its pen of width 1 covers 0 to 300. The fill comes first so that the outline
// lies over it.
void DashboardAccountCard::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    p.fillPath(shape, QColor::fromRgba(AppColors::surface));
    p.setPen(QPen(QColor::fromRgba(AppColors::outlineVariant), 1));
    p.drawPath(shape);
}
