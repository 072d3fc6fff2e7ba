#pragma once

#include <QWidget>

#include <functional>

// The strip between the feed and the detail pane; dragging it sizes the feed.
class DashboardFeedResizeHandle : public QWidget {
    Q_OBJECT
public:
    // `onDrag` gets the distance moved towards the detail pane.
    explicit DashboardFeedResizeHandle(std::function<void(double)> onDrag, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void(double)> m_onDrag;
    bool m_dragging = false;
    double m_lastX = 0;
};
