#include "widgets/common/elided_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

AppElidedButton::AppElidedButton(QWidget *parent) : QPushButton(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString AppElidedButton::shownText() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    int room = contents.width();
    if (!option.icon.isNull())
        room -= option.iconSize.width() + 4; // the style's gap between icon and text
    return fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, room));
}

QSize AppElidedButton::minimumSizeHint() const {
    const QSize full = QPushButton::minimumSizeHint();
    return QSize(qMin(full.width(), 48), full.height());
}

void AppElidedButton::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_PushButton, option);
}
