/*
 * Shows two notification cards, one for the bots and one for App push, and places them by hand.
 * setData stores the whole state; refresh derives texts, counts and active flags from it and
 * passes them to each card's set, and a locale change runs refresh again on the stored data. A
 * card is a column whose first row is a NotificationCardHead. The height a card reports for a
 * width feeds both the section's own height and place.
 */
#include "widgets/telegram/notification_config_section.h"

#include "base/utils/bidi_isolate.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/common/app_icon_view.h"
#include "widgets/common/repolish.h"
#include "widgets/common/size_policy.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/telegram/notification_card_head.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QLabel *wrappedLabel(const QString &objectName, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    // Plain text, so that markup characters in a status, detail or footnote are shown as they are.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

NotificationConfigCard::NotificationConfigCard(const QString &objectName, QWidget *parent) : QFrame(parent) {
    using namespace AppColors;
    const AppTheme &theme = buildAppTheme();
    setObjectName(objectName);
    setProperty("variant", QStringLiteral("focusCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(4);
    m_tile = new QLabel(this);
    m_tile->setObjectName(objectName + QStringLiteral("Tile"));
    m_tile->setFixedSize(36, 36);
    m_tile->setProperty("variant", QStringLiteral("configTile"));
    m_tile->setProperty("active", false);
    m_tile->setAlignment(Qt::AlignCenter);
    m_title = new QLabel(this);
    m_title->setObjectName(objectName + QStringLiteral("Title"));
    m_title->setTextFormat(Qt::PlainText);
    theme.text.titleSmall.withWeight(700).applyTo(m_title);
    m_chevron = new AppIconView(AppIconGlyph::chevronRight, 20, QColor::fromRgba(onSurfaceVariant), this);
    // The head becomes the parent of the tile, the title and the chevron; the card keeps its
    // pointers to update them in set.
    m_head = new NotificationCardHead(m_tile, m_title, m_chevron, this);
    column->addWidget(m_head);
    column->addSpacing(6);
    m_status = wrappedLabel(objectName + QStringLiteral("Status"), this);
    theme.text.bodyMedium.withWeight(600).applyTo(m_status);
    column->addWidget(m_status);
    const QColor muted = QColor::fromRgba(onSurfaceVariant);
    m_detail = wrappedLabel(objectName + QStringLiteral("Detail"), this);
    theme.text.bodySmall.withColor(muted).applyTo(m_detail);
    column->addWidget(m_detail);
    m_footnote = wrappedLabel(objectName + QStringLiteral("Footnote"), this);
    theme.text.labelSmall.withColor(muted).applyTo(m_footnote);
    column->addWidget(m_footnote);
    // Takes the surplus height when the card is stretched to match a taller neighbour, so the text
    // stays at the top.
    column->addStretch(1);
}

// Replaces the whole content of the card. An empty onTap makes it inert: the chevron hides, focus
// and the hand cursor go, and the mouse and key handlers find no callback. A callback left from an
// earlier call is dropped in the same way.
void NotificationConfigCard::set(AppIconGlyph icon, const QString &title, const QString &status,
                                 const QString &detail, const QString &footnote, bool active,
                                 std::function<void()> onTap) {
    using namespace AppColors;
    m_active = active;
    m_onTap = std::move(onTap);
    const bool tappable = bool(m_onTap);
    const QColor tone = QColor::fromRgba(active ? primary : onSurfaceVariant);
    // A style sheet does not look at a dynamic property again by itself, so a change needs the
    // repolish; an equal value skips that work.
    if (m_tile->property("active").toBool() != active) {
        m_tile->setProperty("active", active);
        repolish(m_tile);
    }
    // The tone is drawn into the pixels, so a change of active needs a new pixmap as well as the
    // new property.
    m_tile->setPixmap(appIconPixmap(icon, 20, tone, devicePixelRatioF()));
    m_title->setText(title);
    m_status->setText(status);
    m_detail->setText(detail);
    m_footnote->setText(footnote);
    m_chevron->setVisible(tappable);
    // Comes after the title and the chevron's visibility are set, since the head measures both to
    // choose between beside and stacked.
    m_head->relayout();
    setAccessibleName(title + QStringLiteral(" · ") + status);
    setAccessibleDescription(detail + QLatin1Char('\n') + footnote);
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

int NotificationConfigCard::heightForWidth(int width) const {
    // Includes the margins around the column, so the result is the height of the whole card, which
    // the section can use as it is.
    return layout()->totalHeightForWidth(width);
}

void NotificationConfigCard::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    // A release outside the card cancels the tap. The base handler has already run, so the card's
    // members are not used after the callback returns.
    if (m_onTap && isEnabled() && event->button() == Qt::LeftButton && rect().contains(event->pos()))
        m_onTap();
}

void NotificationConfigCard::keyPressEvent(QKeyEvent *event) {
    // Gives the keyboard the same action as a click. The early return keeps the key from QFrame,
    // which would ignore it and let it travel on to the parent.
    if (m_onTap &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_onTap();
        return;
    }
    QFrame::keyPressEvent(event);
}

NotificationConfigSection::NotificationConfigSection(QWidget *parent)
    : QWidget(parent), m_botCard(new NotificationConfigCard(QStringLiteral("notifyBotCard"), this)),
      m_pushCard(new NotificationConfigCard(QStringLiteral("notifyAppPushCard"), this)) {
    setObjectName(QStringLiteral("notificationConfigSection"));
    setSizePolicy(heightForWidthPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    // Both cards exist by now. Without data the bot card starts in its no-bot state, inactive and
    // not tappable.
    refresh();
}

// All five values are replaced together, so a call without onOpenBotConfig also removes the
// callback of an earlier call.
void NotificationConfigSection::setData(QList<NotifyBotSettings> bots, QHash<qint64, qint64> routes,
                                        QSet<qint64> selectedChatIds, AppPushSettings appPush,
                                        std::function<void()> onOpenBotConfig) {
    m_bots = std::move(bots);
    m_routes = std::move(routes);
    m_selected = std::move(selectedChatIds);
    m_appPush = std::move(appPush);
    m_onOpenBotConfig = std::move(onOpenBotConfig);
    refresh();
}

std::optional<NotifyBotSettings>
NotificationConfigSection::_defaultNotifyBot(const QList<NotifyBotSettings> &bots) {
    if (bots.isEmpty())
        return std::nullopt;
    for (const NotifyBotSettings &bot : bots)
        if (bot.isDefault())
            return bot;
    return bots.first();
}

// The first matching test wins, so their order matters. A bot that cannot receive counts as
// waiting for configuration if it has no token, even when enabled. With a token it reads as
// unavailable when enabled and as switched off otherwise. Only a bot that can receive is shown by
// name.
QString NotificationConfigSection::_botStatusText(const std::optional<NotifyBotSettings> &bot) const {
    if (!bot)
        return l10n(this, QStringLiteral("未配置 · 将使用 App 推送"));
    if (!bot->canReceive() && !bot->hasBotToken())
        return l10n(this, QStringLiteral("默认机器人待配置"));
    if (!bot->canReceive() && bot->isEnabled())
        return l10n(this, QStringLiteral("默认机器人暂不可用"));
    if (!bot->canReceive())
        return l10n(this, QStringLiteral("默认机器人已关闭"));
    // The id stands in for a missing username: id 7 gives "#7", while the username news_bot gives
    // "@news_bot".
    const QString name =
        leftToRightRun(bot->botUsername().isEmpty() ? QStringLiteral("#") + QString::number(bot->id())
                                                    : QStringLiteral("@") + bot->botUsername());
    return l10n(this, QStringLiteral("默认机器人")) + QLatin1Char(' ') + name;
}

QString NotificationConfigSection::_botDetailText(const std::optional<NotifyBotSettings> &bot,
                                                  int readyCount) const {
    if (!bot)
        return l10n(this, QStringLiteral("配置 Telegram Bot 后会优先转发原消息链接。"));
    const QString &start = bot->notifyStart();
    const QString &end = bot->notifyEnd();
    // A range needs two ends that are set and differ: "09:00" and "18:00" give "09:00-18:00",
    // while one empty end or two equal ends read as all day.
    const QString window = !start.isEmpty() && !end.isEmpty() && start != end
                               ? start + QLatin1Char('-') + end
                               : l10n(this, QStringLiteral("全天"));
    // The count covers the whole list, not just the bot passed in: two usable bots of three end
    // the line with "2/3".
    return window + QStringLiteral(" · ") + l10n(this, QStringLiteral("可用机器人")) + QLatin1Char(' ') +
           QString::number(readyCount) + QLatin1Char('/') + QString::number(m_bots.size());
}

QString NotificationConfigSection::_botRouteText(int routedCount, int selectedCount) const {
    // Tested before routedCount, which is also zero when nothing is selected; the other order
    // would speak of selected sources that do not exist.
    if (selectedCount == 0)
        return l10n(this, QStringLiteral("选择消息来源后，可为单个群/频道指定机器人。"));
    if (routedCount == 0)
        return l10n(this, QStringLiteral("已选来源使用默认机器人；默认不可用则 App 推送。"));
    return l10n(this, QStringLiteral("已单独指定")) + QLatin1Char(' ') + QString::number(routedCount) +
           QLatin1Char('/') + QString::number(selectedCount) + QLatin1Char(' ') +
           l10n(this, QStringLiteral("个来源"));
}

void NotificationConfigSection::refresh() {
    const std::optional<NotifyBotSettings> bot = _defaultNotifyBot(m_bots);
    int ready = 0;
    for (const NotifyBotSettings &b : m_bots)
        ready += b.canReceive() ? 1 : 0;
    int routed = 0;
    // Only routes of chats selected now count, so routed cannot exceed the selection. Routes for
    // chats 1 and 2 with chats 2 and 3 selected give 1, shown as "1/2".
    for (const qint64 chat : m_selected)
        routed += m_routes.contains(chat) ? 1 : 0;
    // One bot that can receive is enough to make the card active. The tile can therefore be active
    // while the status line says that the default bot is unavailable.
    m_botCard->set(AppIconGlyph::smartToy, l10n(this, QStringLiteral("机器人通知")), _botStatusText(bot),
                   _botDetailText(bot, ready), _botRouteText(routed, int(m_selected.size())), ready > 0,
                   m_onOpenBotConfig);
    const bool on = m_appPush.isEnabled();
    // No onTap is passed, so this card stays inert whether App push is on or off.
    m_pushCard->set(AppIconGlyph::bellActive, l10n(this, QStringLiteral("App 推送")),
                    on ? l10n(this, QStringLiteral("已开启 · Bot 不可用时接管通知"))
                       : l10n(this, QStringLiteral("已关闭")),
                    on ? l10n(this, m_appPush.summaryLabel())
                       : l10n(this, QStringLiteral("关闭后，未配置 Bot 的命中不会通过 App 推送提醒。")),
                    on ? l10n(this, QStringLiteral("Bot 不可用时由 App 推送接管"))
                       : l10n(this, QStringLiteral("可在设置中开启 App 推送")),
                    on);
    // New texts may wrap to other heights, so the parent layout is told. The cards are also placed
    // at once, because an unchanged section size brings no resizeEvent.
    updateGeometry();
    place();
}

int NotificationConfigSection::heightForWidth(int width) const {
    if (width >= kSideBySideWidth) {
        // The first card's half rounds down and the second takes the rest, so no pixel is lost:
        // 621 less the gap of 12 is 609, split into 304 and 305. The taller card decides the
        // height.
        const int half = (width - kGap) / 2;
        return qMax(m_botCard->heightForWidth(half), m_pushCard->heightForWidth(width - kGap - half));
    }
    return m_botCard->heightForWidth(width) + kGap + m_pushCard->heightForWidth(width);
}

QSize NotificationConfigSection::sizeHint() const {
    // A very small current width would wrap the texts into a tall, thin column, so the hint is
    // measured at 320 or more.
    const int w = qMax(width(), 320);
    return {w, heightForWidth(w)};
}

QSize NotificationConfigSection::minimumSizeHint() const {
    // Narrow enough for the detail panel on a 340-pixel window.
    return {200, heightForWidth(200)};
}

void NotificationConfigSection::place() {
    const int w = width();
    if (w >= kSideBySideWidth) {
        const int half = (w - kGap) / 2;
        // Both cards get the height of the taller one, so their lower edges line up.
        const int h = heightForWidth(w);
        m_botCard->setGeometry(0, 0, half, h);
        m_pushCard->setGeometry(half + kGap, 0, w - kGap - half, h);
        return;
    }
    const int first = m_botCard->heightForWidth(w);
    m_botCard->setGeometry(0, 0, w, first);
    m_pushCard->setGeometry(0, first + kGap, w, m_pushCard->heightForWidth(w));
}

void NotificationConfigSection::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void NotificationConfigSection::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        refresh();
    QWidget::changeEvent(event);
}
