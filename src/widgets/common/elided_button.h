#pragma once

#include <QPushButton>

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
