#include "widgets/feed/feed_list_footer.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/i18n/widget_l10n.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FeedListFooter::FeedListFooter(QWidget *parent)
    : QWidget(parent), m_button(new QPushButton(this)), m_end(new QLabel(this)) {
    setObjectName(QStringLiteral("feedFooter"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    m_button->setObjectName(QStringLiteral("feedLoadMoreButton"));
    m_button->setProperty("variant", QStringLiteral("tonal"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setIconSize(QSize(16, 16));
    connect(m_button, &QPushButton::clicked, this, &FeedListFooter::loadMoreRequested);
    m_end->setObjectName(QStringLiteral("feedEndLabel"));
    m_end->setAlignment(Qt::AlignCenter);
    buildAppTheme().text.bodyMedium.applyTo(m_end);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addWidget(m_end);
}

void FeedListFooter::showState(bool loadingMore, bool canLoadMore, bool hasItems) {
    m_button->setVisible(loadingMore || canLoadMore);
    m_end->setVisible(!loadingMore && !canLoadMore);
    m_button->setEnabled(!loadingMore && canLoadMore);
    const QString label =
        loadingMore ? l10n(this, QStringLiteral("加载中")) : l10n(this, QStringLiteral("加载更多"));
    m_button->setText(label);
    m_button->setAccessibleName(label);
    m_button->setIcon(
        loadingMore ? QIcon()
                    : appIcon(AppIconGlyph::chevronDown, QColor::fromRgba(AppColors::onSecondaryContainer)));
    m_end->setText(hasItems ? l10n(this, QStringLiteral("已经到底了")) : QString());
}
