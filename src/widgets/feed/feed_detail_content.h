#pragma once

#include "models/feed_item.h"
#include "widgets/feed/feed_media_fetcher.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class DateMarker;
class FeedDetailHeader;
class QScrollArea;
class TelegramMessage;

// The message reader: one feed item shown the way a chat client shows a
// message. It only displays; it fills the space it is given.
class FeedDetailContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnMaxWidth = 760;
    static constexpr QRgb kChatBackground = 0xFFE7EEF3;

    FeedDetailContent(const FeedItem &item, FeedMediaFetcher fetchMedia, QWidget *parent = nullptr);

    const FeedItem &item() const { return m_item; }
    FeedDetailHeader *header() const { return m_header; }
    QScrollArea *scrollArea() const { return m_scroll; }
    DateMarker *dateMarker() const { return m_date; }
    TelegramMessage *message() const { return m_message; }

private:
    FeedItem m_item;
    FeedDetailHeader *m_header;
    QScrollArea *m_scroll;
    DateMarker *m_date;
    TelegramMessage *m_message;
};
