#pragma once

#include "widgets/common/app_navigator.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <QCoro/QCoroTask>

class QToolButton;

// A picture fitted into the view that zooms (wheel, double click, + and -)
// from its fitted size up to five times and pans by dragging.
class ZoomableImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kMaxScale = 5.0;

    explicit ZoomableImageView(QImage image, QWidget *parent = nullptr);
    const QImage &image() const { return m_image; }
    qreal scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    // Zooms about `anchor` (view coordinates), kept between 1 and 5.
    void zoomTo(qreal scale, QPointF anchor);
    void panBy(QPointF delta);
    // Where the picture is drawn.
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF fittedRect() const;
    void clampOffset();

    QImage m_image;
    qreal m_scale = 1.0;
    QPointF m_offset; // of the picture's centre from the view's centre
    bool m_dragging = false;
    QPointF m_lastDrag;
};

// The black full-window layer of the picture and video views, with the round
// close button in its top right corner.
class ReaderMediaRoute : public AppRouteEntry {
    Q_OBJECT
public:
    ReaderMediaRoute(AppNavigator *navigator, QWidget *content);
    QWidget *content() const { return m_content; }
    QToolButton *closeButton() const { return m_close; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeCloseButton();

    QWidget *m_content;
    QToolButton *m_close;
};

// The full-window zoomable picture of `bytes`; ends when it is closed.
class ImagePreviewDialog : public ZoomableImageView {
    Q_OBJECT
public:
    explicit ImagePreviewDialog(const QByteArray &bytes, QWidget *parent = nullptr);
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

QCoro::Task<> showImagePreviewDialog(const QWidget *context, QByteArray bytes);
