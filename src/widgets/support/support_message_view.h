#pragma once

#include <QListView>
#include <QPixmap>

class SupportMediaImages;
class SupportMessageDelegate;
class SupportMessageModel;
class QVariantAnimation;

// Paints the chat wallpaper: 0xFF8DA9BC under a 116 px doodle tile.
void paintSupportWallpaper(QPainter &painter, const QRectF &area);

// The message list of the chat pane over the wallpaper. A tap on media or a
// card reports the row and what was hit. The bubbles follow the view's
// layout direction: in right to left the user's own stand at the left.
class SupportMessageView : public QListView {
    Q_OBJECT
public:
    enum class Hit { none, visual, file, location };

    SupportMessageView(SupportMessageModel *model, SupportMediaImages *images, QWidget *parent = nullptr);

    SupportMessageModel *messageModel() const { return m_model; }
    SupportMessageDelegate *messageDelegate() const { return m_delegate; }
    // What is under `point` (viewport coordinates).
    Hit hitAt(const QPoint &point, int *row = nullptr) const;
    // Animates to the end over 220 ms, easing out.
    void _scrollToBottom();
    void doItemsLayout() override;

Q_SIGNALS:
    void mediaActivated(int row, SupportMessageView::Hit hit);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScreenWidth();
    // Measures the rows in and next to the viewport and lays the list out
    // again when one of them was only estimated, keeping the first row shown
    // in place, or the end when the list was at its end.
    void settleVisibleRows();

    SupportMessageModel *m_model;
    SupportMessageDelegate *m_delegate;
    QVariantAnimation *m_scroll;
    // Kept at the end while pictures arriving change the heights, until the
    // user scrolls away.
    bool m_settling = false;
    QPixmap m_wallpaper;
};
