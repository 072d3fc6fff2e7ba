/*
 * Paints one glyph across its whole fixed square and lets mouse events through, so an icon laid
 * over a clickable row does not block it.
 */
#include "widgets/common/app_icon_view.h"

#include <QPainter>

AppIconView::AppIconView(AppIconGlyph glyph, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_glyph(glyph), m_color(color) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppIconView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintAppIcon(painter, QRectF(rect()), m_glyph, m_color, layoutDirection());
}
