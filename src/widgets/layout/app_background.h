#pragma once

#include <QWidget>

// The backdrop behind every screen: a soft vertical gradient with two glowing
// blobs partly outside the window, and the content on top.
class AppBackground : public QWidget {
    Q_OBJECT
public:
    explicit AppBackground(QWidget *child = nullptr, QWidget *parent = nullptr);
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    // The blobs' circles in this widget's coordinates (top right, bottom left).
    QRect topRightBlob() const;
    QRect bottomLeftBlob() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child = nullptr;
};
