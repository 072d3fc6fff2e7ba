/*
 * Lays out the media of a message: two to four visual ones as a grid, the rest stacked with small
 * gaps. Both widgets derive their height from their width, so a parent layout must honour
 * heightForWidth(). MediaGroup measures its parts with the same helper when it reports its height
 * and when it places them, which keeps the two in step.
 */
#include "widgets/feed/media_group.h"

#include "widgets/common/size_policy.h"
#include "widgets/feed/message_media.h"
#include "widgets/feed/reader_format.h"

#include <QResizeEvent>
#include <QStyle>

namespace {

// A part whose height depends on its width is asked for this width; the size hint serves for the
// others.
int partHeight(const QWidget *part, int width) {
    return part->hasHeightForWidth() ? part->heightForWidth(width) : part->sizeHint().height();
}

} // namespace

AlbumMedia::AlbumMedia(const QList<FeedMedia> &media, FeedMediaFetcher fetchMedia, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("albumMedia"));
    setSizePolicy(heightForWidthPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    for (const FeedMedia &m : media)
        m_tiles.append(new MessageMedia(m, fetchMedia, true, this));
}

int AlbumMedia::heightForWidth(int width) const {
    return albumHeight(width);
}

QSize AlbumMedia::sizeHint() const {
    return {400, albumHeight(400)};
}

void AlbumMedia::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeTiles();
}

void AlbumMedia::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeTiles();
}

void AlbumMedia::placeTiles() {
    // The tiles are read in the interface's direction: the first at the right
    // in a right to left one.
    const QList<QRect> rects = albumTileRects(int(m_tiles.size()), size());
    // Stops at the shorter list, so a tile without a rectangle is left where it is rather than
    // read past the end.
    for (qsizetype i = 0; i < m_tiles.size() && i < rects.size(); ++i)
        m_tiles[i]->setGeometry(QStyle::visualRect(layoutDirection(), rect(), rects[i]));
}

MediaGroup::MediaGroup(const QList<FeedMedia> &media, FeedMediaFetcher fetchMedia, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mediaGroup"));
    setSizePolicy(heightForWidthPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred));

    QList<FeedMedia> visual;
    for (const FeedMedia &m : media)
        if (m.isVisual())
            visual.append(m);
    // Three pictures and a document give two parts, the album and then the document, even if the
    // document came first. With one visual medium, or five and more, the given order is kept.
    if (visual.size() >= 2 && visual.size() <= 4) {
        m_album = new AlbumMedia(visual, fetchMedia, this);
        m_parts.append(m_album);
        for (const FeedMedia &m : media)
            if (!m.isVisual())
                m_parts.append(new MessageMedia(m, fetchMedia, false, this));
    } else {
        for (const FeedMedia &m : media)
            m_parts.append(new MessageMedia(m, fetchMedia, false, this));
    }
}

int MediaGroup::heightForWidth(int width) const {
    int total = 0;
    // Gaps go between parts only: heights of 200 and 56 give 200 + 3 + 56 = 259, and no parts give
    // 0.
    for (qsizetype i = 0; i < m_parts.size(); ++i)
        total += (i > 0 ? kGap : 0) + partHeight(m_parts[i], width);
    return total;
}

QSize MediaGroup::sizeHint() const {
    return {400, heightForWidth(400)};
}

void MediaGroup::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    int y = 0;
    for (QWidget *part : m_parts) {
        const int h = partHeight(part, width());
        part->setGeometry(0, y, width(), h);
        // The same sum as in heightForWidth(); the gap added after the last part is never used.
        y += h + kGap;
    }
}
