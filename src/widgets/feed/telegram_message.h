#pragma once

#include "models/feed_item.h"
#include "widgets/feed/feed_media_fetcher.h"

#include <QDateTime>
#include <QLabel>
#include <QWidget>

class MediaGroup;
class QBoxLayout;

// The day pill above the message.
class DateMarker : public QWidget {
    Q_OBJECT
public:
    explicit DateMarker(const QDateTime &time, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};

// The quote of the message this one answers: a blue bar, "回复消息" and up
// to two lines of the quote.
class ReplyPreview : public QWidget {
    Q_OBJECT
public:
    explicit ReplyPreview(const FeedReplyPreview &reply, QWidget *parent = nullptr);
    QString quoteText() const { return m_quote; }
    // The quote as shown in `width`: at most two lines, the last cut with an ellipsis.
    QStringList shownLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_quote;
};

// Author, views, forwards and the time at the bubble's foot, against its
// trailing edge (the right one, the left one in a right to left interface).
class MessageMeta : public QWidget {
    Q_OBJECT
public:
    explicit MessageMeta(const FeedItem &item, QWidget *parent = nullptr);
    QString authorText() const { return m_author; }
    QString viewsText() const { return m_views; }
    QString forwardsText() const { return m_forwards; }
    QString timeText() const { return m_time; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_author, m_views, m_forwards, m_time;
};

// The message text with its entities as styled, selectable rich text.
class MessageText : public QLabel {
    Q_OBJECT
public:
    explicit MessageText(const FeedItem &item, QWidget *parent = nullptr);

    static constexpr int kFontSize = 15;
    // Each line is 1.32 font sizes high, whatever the font's own spacing.
    static constexpr qreal kLineHeight = 1.32 * kFontSize;

protected:
    // The toolkit's text menu (copy, select all): a label's own menu only
    // serves links.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int m_length = 0;
};

// The bubble's white card, with the avatar's corner less rounded.
class MessageBubble : public QWidget {
    Q_OBJECT
public:
    MessageBubble(const FeedItem &item, FeedMediaFetcher fetchMedia, QWidget *parent = nullptr);
    MediaGroup *mediaGroup() const { return m_media; }
    MessageText *text() const { return m_text; }
    int heightForBubbleWidth(int width) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeMeta();

    MediaGroup *m_media = nullptr;
    MessageText *m_text = nullptr;
    QBoxLayout *m_metaRow = nullptr;
    QMargins m_metaMargins; // as for left to right
};

// One incoming message: the small avatar and the bubble, bottom-aligned; the
// avatar on the interface's leading side.
class TelegramMessage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAvatar = 34;
    static constexpr int kAvatarGap = 6;

    TelegramMessage(const FeedItem &item, FeedMediaFetcher fetchMedia, QWidget *parent = nullptr);
    MessageBubble *bubble() const { return m_bubble; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {560, heightForWidth(560)}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeBubble();

    QString m_title;
    MessageBubble *m_bubble;
};
