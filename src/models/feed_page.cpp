/*
 * Builds a feed page from JSON; an absent or null page number reads as 1, and one of another type
 * throws JsonTypeError.
 */
#include "models/feed_page.h"

#include "models/json_reader.h"

FeedPage::FeedPage(QList<FeedItem> items, qint64 page, qint64 total)
    : m_items(std::move(items)), m_page(page), m_total(total) {}

FeedPage FeedPage::fromJson(const QJsonObject &json) {
    static const JsonKeys keys{"items", "page", "total"};
    const JsonReader r(json, "FeedPage", keys);
    return FeedPage(r.strictList<FeedItem>("items"), r.integer("page", 1), r.integer("total"));
}
