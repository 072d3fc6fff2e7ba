#pragma once

#include <QWidget>

class AppProgressRing;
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
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString title() const;
    void update(const QString &url);

    QString m_url;
    SupportMediaImages *m_images;
    QWidget *m_body;
    AppProgressRing *m_spinner;
    ZoomableImageView *m_viewer = nullptr;
    bool m_failed = false;
};
