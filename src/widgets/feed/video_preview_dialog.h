#pragma once

#include "models/feed_item.h"
#include "widgets/feed/feed_media_fetcher.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class OstrelVideoController;
class QLabel;
class AppProgressRing;

// Makes the player for a cached file (the platform's unless a test gives one).
using ReaderVideoControllerFactory =
    std::function<std::unique_ptr<OstrelVideoController>(const std::optional<QString> &filePath)>;
void setReaderVideoControllerFactoryForTesting(ReaderVideoControllerFactory factory);

// Downloads a video through the media cache and plays it; where the platform
// has no playback it ends with "视频加载失败".
class VideoPreviewDialog : public QWidget {
    Q_OBJECT
public:
    enum class State { preparing, playing, failed };

    VideoPreviewDialog(const FeedMedia &media, FeedMediaFetcher fetchMedia, QWidget *parent = nullptr);
    ~VideoPreviewDialog() override;

    State state() const { return m_state; }
    OstrelVideoController *player() const { return m_player.get(); }

Q_SIGNALS:
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> initialize();
    void setState(State state);

    FeedMedia m_media;
    FeedMediaFetcher m_fetchMedia;
    std::unique_ptr<OstrelVideoController> m_player;
    State m_state = State::preparing;
    bool m_started = false;
    AppProgressRing *m_spinner;
    QLabel *m_error;
};

QCoro::Task<> showVideoPreviewDialog(const QWidget *context, FeedMedia media, FeedMediaFetcher fetchMedia);
