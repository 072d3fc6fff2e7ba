#pragma once

#include <QPushButton>

class QStyleOptionButton;
class QStylePainter;

// A push button whose text stays on one line, cut with an ellipsis when the
// button is narrower than it. text() and the accessible name keep it whole.
class AppElidedButton : public QPushButton {
    Q_OBJECT
public:
    explicit AppElidedButton(QWidget *parent = nullptr);

    // The text as painted at the current width.
    QString shownText() const;
    // Narrower than the text: the layout decides the width.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Draws a push button as the style does, with its words beside its icon
// also right to left, where the style and the painter would otherwise
// both mirror the label and put it at the far edge.
void drawPushButton(QStylePainter &painter, QStyleOptionButton option);
