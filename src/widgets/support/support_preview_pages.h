#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>

class AppProgressRing;
class OstrelVideoController;
class QLabel;
class SupportMediaImages;
class ZoomableImageView;

// The full page of one chat picture: black bar titled "图片", the picture
// fitted and zoomable, a spinner while it loads, a broken picture on failure.
class SupportImagePreviewPage : public QWidget {
    Q_OBJECT
public:
    SupportImagePreviewPage(QString url, SupportMediaImages *images, QWidget *parent = nullptr);
    bool showsPicture() const { return m_viewer != nullptr; }
    bool failed() const { return m_failed; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void update(const QString &url);

    QString m_url;
    SupportMediaImages *m_images;
    QWidget *m_body;
    AppProgressRing *m_spinner;
    ZoomableImageView *m_viewer = nullptr;
    bool m_failed = false;
};

// The full page of one chat video; where the platform has no playback it
// ends with "视频加载失败".
class SupportVideoPreviewPage : public QWidget {
    Q_OBJECT
public:
    enum class State { preparing, playing, failed };
    SupportVideoPreviewPage(QString url, QString title, QWidget *parent = nullptr);
    ~SupportVideoPreviewPage() override;
    State state() const { return m_state; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> initialize();

    std::unique_ptr<OstrelVideoController> m_player;
    State m_state = State::preparing;
    AppProgressRing *m_spinner;
    QLabel *m_error;
};

// The black bar of both pages: back button and white title.
QWidget *makeSupportPreviewBar(const QString &title, QWidget *page);
