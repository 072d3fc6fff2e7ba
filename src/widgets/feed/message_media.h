#pragma once

#include "models/feed_item.h"
#include "widgets/feed/feed_media_fetcher.h"
#include "widgets/feed/reader_media_cache.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <QCoro/QCoroTask>

class AppProgressRing;

class DocumentMedia;

// One medium inside the bubble: a preview loaded through the media cache
// (its own ratio box, or the whole tile inside an album), or a card.
class MessageMedia : public QWidget {
    Q_OBJECT
public:
    enum class State { card, idle, loading, failed, loaded, cover };

    MessageMedia(const FeedMedia &media, FeedMediaFetcher fetchMedia, bool fillsTile,
                 QWidget *parent = nullptr);

    // A rebuild: another preview address starts a new load, the same keeps it.
    void setMedia(const FeedMedia &media);
    const FeedMedia &media() const { return m_media; }
    State state() const { return m_state; }
    const QImage &picture() const { return m_picture; }
    bool fillsTile() const { return m_fillsTile; }

    bool hasHeightForWidth() const override { return !m_fillsTile; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Opens the full-screen view that suits the medium; ends when it closes.
    QCoro::Task<> openMedia();

Q_SIGNALS:
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void startLoad();
    QCoro::Task<> load(QString address, quint64 generation);
    void setState(State state);
    bool clickable() const;
    bool isVideo() const;
    void paintVideoOverlay(class QPainter &painter, const QRect &area) const;

    FeedMedia m_media;
    FeedMediaFetcher m_fetchMedia;
    bool m_fillsTile;
    State m_state = State::idle;
    QString m_address;
    quint64 m_generation = 0;
    QByteArray m_bytes;
    QImage m_picture;
    // The picture scaled once per drawn size, not on every paint.
    QPixmap m_scaled;
    QSize m_scaledFor;
    DocumentMedia *m_card = nullptr;
    AppProgressRing *m_spinner = nullptr;
};
