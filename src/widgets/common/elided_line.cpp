/*
 * Paints one line of plain text cut to the label's width: the text stays in m_whole and is never
 * handed to QLabel, so the hints, the accessible name and the painting are all done here.
 */
#include "widgets/common/elided_line.h"

#include "widgets/common/bidi_text.h"

#include <QPainter>

ElidedLine::ElidedLine(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLine::setWhole(const QString &text) {
    if (text == m_whole)
        return;
    m_whole = text;
    setAccessibleName(text);
    update();
    updateGeometry();
}

QSize ElidedLine::sizeHint() const {
    const QMargins margins = contentsMargins();
    // No width is asked for, however long the text is; only the font's height counts.
    return QSize(0, fontMetrics().height() + margins.top() + margins.bottom());
}

QSize ElidedLine::minimumSizeHint() const {
    return sizeHint();
}

void ElidedLine::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QRect room = contentsRect();
    drawTextAtStart(p, room, Qt::AlignVCenter,
                    fontMetrics().elidedText(m_whole, Qt::ElideRight, room.width()), layoutDirection());
}
