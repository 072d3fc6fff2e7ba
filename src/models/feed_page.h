#pragma once

#include "models/feed_item.h"

// One page of the feed; one bad item fails the whole page.
class FeedPage {
public:
    FeedPage() = default;
    FeedPage(QList<FeedItem> items, qint64 page, qint64 total);
    static FeedPage fromJson(const QJsonObject &json);

    const QList<FeedItem> &items() const { return m_items; }
    // counted from 1
    qint64 page() const { return m_page; }
    // matching items on all pages
    qint64 total() const { return m_total; }

private:
    QList<FeedItem> m_items;
    qint64 m_page = 1;
    qint64 m_total = 0;
};
