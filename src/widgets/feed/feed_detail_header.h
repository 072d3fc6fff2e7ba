#pragma once

#include "models/feed_item.h"

#include <QColor>
#include <QWidget>

class QPainter;
class QToolButton;

void paintReaderAvatar(QPainter &painter, const QRectF &circle, const QString &title);

// The reader's top bar: avatar, chat title over the kind of chat, and the
// control that opens the original message in Telegram; mirrored in a right
// to left interface.
class FeedDetailHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;
    static constexpr int kLabelledWidth = 460;

    explicit FeedDetailHeader(const FeedItem &item, QWidget *parent = nullptr);

    QString titleText() const;
    QString subtitleText() const;
    // Absent when the item has no web link.
    QToolButton *openButton() const { return m_open; }
    bool showsLabel() const;

    QSize sizeHint() const override { return {640, kHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeButton();

    FeedItem m_item;
    QToolButton *m_open = nullptr;
};
