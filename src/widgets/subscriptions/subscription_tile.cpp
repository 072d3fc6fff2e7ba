/*
 * Shows one subscription as a focusable tile with a badge, title, source, switch and menu. The
 * record and the selected flag are the tile's state: the constructor and setSubscription() store
 * them, and refresh() derives the child widgets' contents from them. The tile does not change the
 * record itself. Clicks, keys, the switch and the menu only send signals, and the owner answers
 * with a new record through setSubscription(). Background, outline and focus ring are painted
 * here, from the selected, hover and focus states.
 */
#include "widgets/subscriptions/subscription_tile.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/app_menu.h"
#include "widgets/common/app_switch.h"
#include "widgets/common/elided_text.h"
#include "widgets/i18n/widget_l10n.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

// The words, badge and switch position are left to refresh() at the end, which needs every child
// to exist.
SubscriptionTile::SubscriptionTile(SubscriptionRecord subscription, bool selected, QWidget *parent)
    : QWidget(parent), m_subscription(std::move(subscription)), m_selected(selected) {
    setObjectName(QStringLiteral("subscriptionTile"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    const AppTheme &theme = buildAppTheme();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 6, 12);
    row->setSpacing(10);

    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("subscriptionTileBadge"));
    m_badge->setFixedSize(kBadgeSize, kBadgeSize);
    m_badge->setAlignment(Qt::AlignCenter);
    row->addWidget(m_badge, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_title = new ElidedText(theme.text.titleMedium, 2, this);
    m_title->setObjectName(QStringLiteral("subscriptionTileTitle"));
    column->addWidget(m_title);
    auto *sourceRow = new QHBoxLayout;
    sourceRow->setContentsMargins(0, 0, 0, 0);
    sourceRow->setSpacing(4);
    m_tagIcon = new QLabel(this);
    m_tagIcon->setFixedSize(14, 14);
    m_tagIcon->setPixmap(appIconPixmap(AppIconGlyph::tag, 14, QColor::fromRgba(AppColors::onSurfaceVariant),
                                       devicePixelRatioF()));
    sourceRow->addWidget(m_tagIcon, 0, Qt::AlignVCenter);
    m_source = new ElidedText(theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)),
                              1, this);
    m_source->setObjectName(QStringLiteral("subscriptionTileSource"));
    sourceRow->addWidget(m_source, 1);
    column->addLayout(sourceRow);
    row->addLayout(column, 1);

    m_switch = new AppSwitch(this);
    m_switch->setObjectName(QStringLiteral("subscriptionTileSwitch"));
    m_switch->setScale(kSwitchScale);
    // With automatic toggling off, a click is just a request. The tile sets the switch from the
    // record in refresh(), so a change that the owner does not carry out is not shown as done.
    m_switch->setAutoToggle(false);
    connect(m_switch, &AppSwitch::toggleRequested, this, &SubscriptionTile::toggleRequested);
    row->addWidget(m_switch, 0, Qt::AlignTop);

    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("subscriptionTileMenuButton"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setFixedSize(32, 32);
    m_menuButton->setIconSize(QSize(20, 20));
    m_menuButton->setIcon(appIcon(AppIconGlyph::moreVertical, QColor::fromRgba(AppColors::onSurfaceVariant)));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_menuButton);
    m_menu->setObjectName(QStringLiteral("subscriptionTileMenu"));
    applyAppMenuStyle(m_menu);
    // Edit has to stay first and delete second, since refresh() labels the actions by position.
    // The data strings tell them apart when one is triggered.
    auto *edit =
        m_menu->addAction(appIcon(AppIconGlyph::edit, QColor::fromRgba(AppColors::onSurface)), QString());
    edit->setObjectName(QStringLiteral("subscriptionTileEditAction"));
    edit->setData(QStringLiteral("edit"));
    auto *remove = m_menu->addAction(
        appIcon(AppIconGlyph::deleteOutline, QColor::fromRgba(AppColors::onSurface)), QString());
    remove->setObjectName(QStringLiteral("subscriptionTileDeleteAction"));
    remove->setData(QStringLiteral("delete"));
    // Compares the data and not the text, which changes with the language.
    connect(m_menu, &QMenu::triggered, this, [this](QAction *action) {
        const QString value = action->data().toString();
        if (value == QLatin1String("edit"))
            Q_EMIT editRequested();
        else if (value == QLatin1String("delete"))
            Q_EMIT deleteRequested();
    });
    m_menuButton->setMenu(m_menu);
    row->addWidget(m_menuButton, 0, Qt::AlignTop);

    refresh();
}

// Replaces the record as a whole and sends no signal, so the owner can call it in answer to one.
void SubscriptionTile::setSubscription(SubscriptionRecord subscription, bool selected) {
    m_subscription = std::move(subscription);
    m_selected = selected;
    refresh();
}

// Takes the first that is present: the keyword list, the single keyword, the placeholder. The list
// "sale", "refund" gives "sale · refund"; an empty list with the keyword "sale" gives "sale".
QString SubscriptionTile::titleText(const QWidget *context, const SubscriptionRecord &subscription) {
    if (!subscription.keywords().isEmpty())
        return subscription.keywords().join(QStringLiteral(" · "));
    if (!subscription.keyword().isEmpty())
        return subscription.keyword();
    return l10n(context, QStringLiteral("未命名订阅"));
}

// The name is preferred over the code. When both are empty the subscription is shown as covering
// all sources.
QString SubscriptionTile::sourceText(const QWidget *context, const SubscriptionRecord &subscription) {
    if (!subscription.sourceName().isEmpty())
        return subscription.sourceName();
    if (!subscription.sourceCode().isEmpty())
        return subscription.sourceCode();
    return l10n(context, QStringLiteral("全部来源"));
}

// Also serves as the retranslation, since the texts are looked up anew on each call.
void SubscriptionTile::refresh() {
    using namespace AppColors;
    const bool enabled = m_subscription.isEnabled();
    setProperty("subscriptionId", m_subscription.id());
    setProperty("selected", m_selected);
    const int badgeIcon = 20;
    // The pixmap is made in device pixels and then told its ratio, so the drawing below can use
    // logical sizes: at ratio 2 it has twice the pixels each way. It must be cleared first,
    // because a new pixmap's contents are undefined and the rounded corners are left unpainted.
    QPixmap badge(QSize(kBadgeSize, kBadgeSize) * devicePixelRatioF());
    badge.setDevicePixelRatio(devicePixelRatioF());
    badge.fill(Qt::transparent);
    {
        // The inner block ends the painter before the label receives the pixmap.
        QPainter p(&badge);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(enabled ? primaryContainer : surfaceContainerHighest));
        p.drawRoundedRect(QRectF(0, 0, kBadgeSize, kBadgeSize), 11, 11);
        const qreal offset = (kBadgeSize - badgeIcon) / 2.0;
        paintAppIcon(p, QRectF(offset, offset, badgeIcon, badgeIcon),
                     enabled ? AppIconGlyph::bellActive : AppIconGlyph::bellOff,
                     QColor::fromRgba(enabled ? primary : onSurfaceVariant));
    }
    m_badge->setPixmap(badge);

    const QString title = titleText(this, m_subscription);
    const QString source = sourceText(this, m_subscription);
    m_title->setText(title);
    m_source->setText(source);
    m_switch->setCheckedImmediately(enabled);
    const QString state = l10n(this, enabled ? QStringLiteral("已开启") : QStringLiteral("已暂停"));
    // The switch has no text of its own, so its accessible name carries the title to tell it from
    // the switches of other tiles.
    m_switch->setAccessibleName(title + QStringLiteral(" · ") + l10n(this, QStringLiteral("启用该订阅")));
    const QString more = l10n(this, QStringLiteral("更多操作"));
    m_menuButton->setToolTip(more);
    m_menuButton->setAccessibleName(more);
    const auto actions = m_menu->actions();
    // Positions follow the order in which the constructor added the actions.
    actions.at(0)->setText(l10n(this, QStringLiteral("编辑")));
    actions.at(1)->setText(l10n(this, QStringLiteral("删除")));
    setAccessibleName(title + QStringLiteral(" · ") + source);
    setAccessibleDescription(state);
    update();
}

void SubscriptionTile::paintEvent(QPaintEvent *) {
    using namespace AppColors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill =
        m_selected ? withOpacity(primaryContainer, 0.42) : withOpacity(surfaceContainerLowest, 0.72);
    // Selection wins over hover: a selected tile keeps its 0.42 fill under the pointer, and
    // another goes to the fainter 0.16 tint.
    if (m_hovered && !m_selected)
        fill = withOpacity(primaryContainer, 0.16);
    p.setPen(QPen(m_selected ? QColor::fromRgba(primary) : QColor::fromRgba(outlineVariant),
                  m_selected ? 1.2 : 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(box, kRadius, kRadius);
    // The ring's line lies 0.5 + 1.5 = 2 from the edge and is 2 wide, so it covers 1 to 3 and
    // leaves the outline visible. The radius shrinks by the same 1.5 to keep the corners parallel.
    if (hasFocus()) {
        p.setPen(QPen(withOpacity(primary, 0.6), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), kRadius - 1.5, kRadius - 1.5);
    }
}

// A left press is accepted so that the matching release comes to this tile. Other buttons go to
// the base class.
void SubscriptionTile::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// The flag is cleared before the checks, so whatever the release turns out to be, the press is
// over. Releasing outside the tile cancels: pressing, dragging off and letting go sends no
// tapped().
void SubscriptionTile::mouseReleaseEvent(QMouseEvent *event) {
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->position().toPoint())) {
        event->accept();
        Q_EMIT tapped();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Return, Enter and Space send the same signal as a click, so the tile works without a mouse.
void SubscriptionTile::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SubscriptionTile::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        refresh();
    QWidget::changeEvent(event);
}

// The hover flag is read only in paintEvent(), so a repaint is enough and refresh() is not needed.
void SubscriptionTile::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void SubscriptionTile::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}
