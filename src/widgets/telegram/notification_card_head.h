#pragma once

#include <QWidget>

class QLabel;

// The first row of a notification card: the icon tile, the title and the
// chevron. When the title does not fit between them on one line (a narrow
// panel, a long German word), it takes the next line across the whole
// width, wrapping if it must, so that it is never cut.
class NotificationCardHead : public QWidget {
    Q_OBJECT
public:
    NotificationCardHead(QLabel *tile, QLabel *title, QWidget *chevron, QWidget *parent = nullptr);

    bool stackedAt(int width) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // After the title's text or the chevron's visibility changed.
    void relayout();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int besideWidth(int width) const;
    void place();

    QLabel *m_tile;
    QLabel *m_title;
    QWidget *m_chevron;
};
