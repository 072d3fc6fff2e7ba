#pragma once

#include "models/feed_item.h"
#include "widgets/feed/feed_media_fetcher.h"

#include <QList>
#include <QWidget>

class MessageMedia;

// Two to four pictures or videos as one grid (3 px gaps), in the order the
// interface reads.
class AlbumMedia : public QWidget {
    Q_OBJECT
public:
    AlbumMedia(const QList<FeedMedia> &media, FeedMediaFetcher fetchMedia, QWidget *parent = nullptr);
    const QList<MessageMedia *> &tiles() const { return m_tiles; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeTiles();

    QList<MessageMedia *> m_tiles;
};

// The media of one message: an album when it has 2 to 4 visual media (the
// others below it), otherwise every medium one below another.
class MediaGroup : public QWidget {
    Q_OBJECT
public:
    MediaGroup(const QList<FeedMedia> &media, FeedMediaFetcher fetchMedia, QWidget *parent = nullptr);

    AlbumMedia *album() const { return m_album; }
    // The views in order, top to bottom (the album first when there is one).
    const QList<QWidget *> &parts() const { return m_parts; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr int kGap = 3;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    AlbumMedia *m_album = nullptr;
    QList<QWidget *> m_parts;
};
