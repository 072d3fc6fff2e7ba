#include "widgets/feed/feed_detail_content.h"

#include "core/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

// Interim reader: the item's title, text and meta line.
FeedDetailContent::FeedDetailContent(const FeedItem &item, FeedMediaFetcher fetchMedia, QWidget *parent)
    : QWidget(parent), m_item(item), m_fetchMedia(std::move(fetchMedia)) {
    setObjectName(QStringLiteral("feedDetailContent"));
    const AppTheme &theme = buildAppTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto *title = new QLabel(item.chatTitle(), this);
    title->setObjectName(QStringLiteral("feedDetailTitle"));
    theme.text.titleLarge.applyTo(title);
    auto *text = new QLabel(item.messageText(), this);
    text->setObjectName(QStringLiteral("feedDetailText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme.text.bodyLarge.applyTo(text);
    auto *meta = new QLabel(item.displayTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), this);
    meta->setObjectName(QStringLiteral("feedDetailMeta"));
    theme.text.bodySmall.applyTo(meta);
    column->addWidget(title);
    column->addWidget(text);
    column->addWidget(meta);
    column->addStretch(1);
}
