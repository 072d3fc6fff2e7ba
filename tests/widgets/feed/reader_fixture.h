/*
 * Stands in for the network and the feed's data in the reader's tests. A test fills a
 * FakeMediaStore with answers, passes it through fetcherFor to the code that loads media, and
 * later reads from the same store what was requested and how much has ended. The shared pointer
 * keeps the store alive for fetches still waiting. The builders below it make feed items and
 * media, with fixed values wherever a test does not choose its own.
 */
#pragma once
// Feed items and a recording media fetcher for the reader's tests.
#include "models/feed_item.h"
#include "widgets/feed/feed_media_fetcher.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>
#include <stdexcept>

inline QByteArray pngOf(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    // QBuffer writes into png through the pointer, and saving needs the device open for writing
    // first.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

struct FakeMediaStore {
    QHash<QString, QByteArray> bytes; // address -> answer; absent: the fetch fails
    QStringList requested;
    int answered = 0; // fetches that have ended, with bytes or failing
    std::chrono::milliseconds delay{0};

    // Every fetch asked for has ended.
    bool settled() const { return answered == requested.size(); }
};

// Both parameters are taken by value, so the coroutine's frame still owns them after the wait.
inline QCoro::Task<QByteArray> fakeFetch(std::shared_ptr<FakeMediaStore> store, QString address) {
    store->requested.append(address);
    if (store->delay.count() > 0)
        co_await QCoro::sleepFor(store->delay);
    // Counted before the throw, so a failed fetch also brings settled() to true. An address asked
    // for twice counts twice on both sides.
    ++store->answered;
    if (!store->bytes.contains(address))
        throw std::runtime_error("not found");
    co_return store->bytes.value(address);
}

inline FeedMediaFetcher fetcherFor(std::shared_ptr<FakeMediaStore> store) {
    return [store](QString address) { return fakeFetch(store, address); };
}

inline FeedMedia photo(QString url, qint64 w = 800, qint64 h = 600, QString thumb = {}) {
    return FeedMedia({}, QStringLiteral("photo"), QStringLiteral("image/png"), {}, 0, w, h, 0, thumb, url,
                     false);
}

inline FeedMedia video(QString url, QString thumb, bool playable, qint64 size = 2500000) {
    return FeedMedia({}, QStringLiteral("video"), QStringLiteral("video/mp4"), {}, size, 1280, 720, 12, thumb,
                     url, playable);
}

inline FeedMedia document(QString type, QString name, qint64 size, qint64 duration, QString mime = {}) {
    return FeedMedia({}, type, mime, name, size, 0, 0, duration, {}, QStringLiteral("/file"), false);
}

struct ItemSpec {
    QString chatName = QStringLiteral("Open Source News");
    QString chatType = QStringLiteral("channel");
    QString chatId = QStringLiteral("-1001234");
    QString text;
    QList<FeedTextEntity> entities;
    QList<FeedMedia> media;
    std::optional<FeedReplyPreview> reply;
    std::optional<FeedForwardInfo> forward;
    QString author;
    qint64 views = 0;
    qint64 forwards = 0;
    bool invertMedia = false;
    QString messageUrl = QStringLiteral("https://t.me/opensourcenews/15");
    // Evaluated anew for each ItemSpec, so a test needing a fixed time or order must set it.
    QDateTime published = QDateTime::currentDateTime();
};

inline FeedItem makeItem(const ItemSpec &s) {
    return FeedItem(7, QStringLiteral("tg"), QStringLiteral("Telegram"), QStringLiteral("15"), s.chatId,
                    s.chatName, s.chatType, s.messageUrl, {}, {}, s.text, s.media, s.entities, s.reply,
                    s.forward, s.author, s.views, s.forwards, s.invertMedia, {}, s.published, s.published);
}
