#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// The indeterminate progress circle: a rotating arc of the given size and
// stroke width, in the primary colour unless told otherwise.
class AppProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit AppProgressRing(int size = 36, qreal strokeWidth = 4, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    qreal m_stroke;
    QColor m_color;
    QVariantAnimation *m_spin;
};
