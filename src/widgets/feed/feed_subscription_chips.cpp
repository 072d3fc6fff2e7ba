#include "widgets/feed/feed_subscription_chips.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/flow_layout.h"
#include "widgets/i18n/widget_l10n.h"

#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

FeedSubscriptionChips::FeedSubscriptionChips(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("feedSubscriptionChips"));
    new AppFlowLayout(this, 8, 8);
}

void FeedSubscriptionChips::showSubscriptions(const QList<SubscriptionRecord> &subscriptions,
                                              std::optional<qint64> filter) {
    if (m_built && subscriptions.isSharedWith(m_subscriptions) && filter == m_filter)
        return;
    m_built = true;
    m_subscriptions = subscriptions;
    m_filter = filter;
    QLayout *flow = layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto addChip = [this, flow](const QString &label, const QString &objectName,
                                      std::optional<qint64> id, bool selected, const QIcon &icon) {
        auto *chip = new QToolButton(this);
        chip->setObjectName(objectName);
        chip->setText(label);
        chip->setAccessibleName(label);
        chip->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        chip->setIcon(icon);
        chip->setIconSize(QSize(16, 16));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("selected", selected);
        chip->setProperty("subscriptionId", id ? QVariant(*id) : QVariant());
        chip->setProperty("fullLabel", label);
        connect(chip, &QToolButton::clicked, this, [this, id] { Q_EMIT chosen(id); });
        flow->addWidget(chip);
    };
    addChip(l10n(this, QStringLiteral("全部")), QStringLiteral("feedChipAll"), std::nullopt, !filter,
            QIcon());
    for (const SubscriptionRecord &s : subscriptions) {
        const QIcon icon =
            s.isEnabled() ? appIcon(AppIconGlyph::bellActive, QColor::fromRgba(AppColors::primary))
                          : appIcon(AppIconGlyph::pauseCircle, QColor::fromRgba(AppColors::onSurfaceVariant));
        addChip(s.shortLabel(), QStringLiteral("feedChip-%1").arg(s.id()), s.id(),
                filter && *filter == s.id(), icon);
    }
    fitChips();
    updateGeometry();
}

void FeedSubscriptionChips::fitChips() {
    // A chip is at most a line wide, its label cut at the end, so that a
    // very long keyword cannot push the other chips out of sight.
    const int room = contentsRect().width();
    if (room <= 0)
        return;
    for (QToolButton *chip : findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString full = chip->property("fullLabel").toString();
        chip->ensurePolished();
        if (chip->text() != full)
            chip->setText(full);
        chip->setMaximumWidth(room);
        const int natural = chip->sizeHint().width();
        if (natural <= room)
            continue;
        const QFontMetrics metrics = chip->fontMetrics();
        const int frame = natural - metrics.horizontalAdvance(full);
        chip->setText(metrics.elidedText(full, Qt::ElideRight, std::max(0, room - frame)));
    }
}

void FeedSubscriptionChips::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        fitChips();
}
