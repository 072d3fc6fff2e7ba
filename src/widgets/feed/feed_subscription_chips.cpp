/*
 * Rebuilds a wrapping row of tool buttons from a subscription list and a filter, and turns a click
 * into the chosen() signal with that chip's id. A click does not move the selected mark: that
 * needs another showSubscriptions() call with the new filter. The last list and filter are kept to
 * skip calls that bring nothing new.
 */
#include "widgets/feed/feed_subscription_chips.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/flow_layout.h"
#include "widgets/i18n/widget_l10n.h"

#include <QToolButton>

FeedSubscriptionChips::FeedSubscriptionChips(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("feedSubscriptionChips"));
    new AppFlowLayout(this, 8, 8);
}

void FeedSubscriptionChips::showSubscriptions(const QList<SubscriptionRecord> &subscriptions,
                                              std::optional<qint64> filter) {
    // isSharedWith() compares the storage, not the records, so the check is cheap, but an equal
    // list with storage of its own still rebuilds. Holding m_subscriptions keeps that storage
    // alive, so no other list can turn up at its address.
    if (m_built && subscriptions.isSharedWith(m_subscriptions) && filter == m_filter)
        return;
    m_built = true;
    m_subscriptions = subscriptions;
    m_filter = filter;
    QLayout *flow = layout();
    // takeAt() gives up only the layout item; the chip is a child of this widget and would stay on
    // screen without its own delete.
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
        // A label wider than the line runs past its end rather than widen the
        // pane (and says so to the layout checks).
        chip->setMinimumWidth(1);
        chip->setProperty("elidesByDesign", true);
        chip->setProperty("selected", selected);
        chip->setProperty("subscriptionId", id ? QVariant(*id) : QVariant());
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
    updateGeometry();
}
