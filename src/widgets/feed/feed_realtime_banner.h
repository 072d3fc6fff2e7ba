#pragma once

#include <QWidget>

#include <functional>

// The new-messages banner: a pale blue strip, tappable as a whole.
class FeedRealtimeBanner : public QWidget {
    Q_OBJECT
public:
    explicit FeedRealtimeBanner(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::function<void()> m_onTap;
};
