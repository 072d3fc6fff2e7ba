#pragma once

#include "core/theme/app_theme.h"

#include <QPixmap>
#include <QWidget>

// The product brand for the view's interface locale on one line, cut with an
// ellipsis when the room is too narrow.
class BrandName : public QWidget {
    Q_OBJECT
public:
    explicit BrandName(AppTextStyle style, Qt::Alignment textAlign = Qt::AlignLeft,
                       QWidget *parent = nullptr);
    QString text() const;
    // The text as painted at the current width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    AppTextStyle m_style;
    Qt::Alignment m_align;
};

// The product logo as a `side`-pixel square with rounded corners, for the
// given device pixel ratio.
QPixmap roundedBrandLogo(int side, qreal radius, qreal devicePixelRatio);
