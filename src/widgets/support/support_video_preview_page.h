#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>

class AppProgressRing;
class OstrelVideoController;
class QLabel;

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
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> initialize();
    QString errorText() const;

    std::unique_ptr<OstrelVideoController> m_player;
    QString m_title;
    State m_state = State::preparing;
    AppProgressRing *m_spinner;
    QLabel *m_error = nullptr;
};
