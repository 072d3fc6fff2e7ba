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
    drawPushButton(painter, std::move(option));
}

void drawPushButton(QStylePainter &painter, QStyleOptionButton option) {
    if (option.direction == Qt::RightToLeft && !option.icon.isNull()) {
        // Right to left, the style already sets the label right-aligned
        // against the icon, and the painter would flip that to the far left
        // edge: the painter keeps the style's own alignment, and the text
        // reads in its own direction inside it.
        painter.setLayoutDirection(Qt::LeftToRight);
        if (option.text.isRightToLeft())
            option.text = QChar(0x202B) + option.text + QChar(0x202C); // embedding, pop
    }
    painter.drawControl(QStyle::CE_PushButton, option);
}
