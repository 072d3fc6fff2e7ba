#pragma once

#include "models/feed_item.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

// Loads one media file by its address (the controller's fetchFeedMedia).
using FeedMediaFetcher = std::function<QCoro::Task<QByteArray>(QString mediaUrl)>;

// The message reader: one feed item shown the way a chat client shows a
// message. It only displays; it fills the space it is given.
class FeedDetailContent : public QWidget {
    Q_OBJECT
public:
    FeedDetailContent(const FeedItem &item, FeedMediaFetcher fetchMedia, QWidget *parent = nullptr);

    const FeedItem &item() const { return m_item; }

private:
    FeedItem m_item;
    FeedMediaFetcher m_fetchMedia;
};
