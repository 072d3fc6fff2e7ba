#pragma once

#include "models/feed_item.h"

#include <QWidget>

// A file, voice message or audio as a compact card; it has no action.
class DocumentMedia : public QWidget {
    Q_OBJECT
public:
    explicit DocumentMedia(const FeedMedia &media, QWidget *parent = nullptr);
    QString nameText() const;
    QString descriptionText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, kHeight}; }

    static constexpr int kHeight = 58;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FeedMedia m_media;
};
