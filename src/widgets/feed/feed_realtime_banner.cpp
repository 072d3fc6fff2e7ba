/*
 * Paints a rounded strip and calls the stored callback on a left click or on Return, Enter or
 * Space. Entering and leaving only ask for a repaint, because the colour is picked from
 * underMouse() while painting.
 */
#include "widgets/feed/feed_realtime_banner.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

FeedRealtimeBanner::FeedRealtimeBanner(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("feedRealtimeBanner"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void FeedRealtimeBanner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(underMouse() ? QColor(0xDB, 0xEC, 0xF9) : QColor(0xE7, 0xF3, 0xFC));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

void FeedRealtimeBanner::mouseReleaseEvent(QMouseEvent *event) {
    // Qt sends the release to the widget that was pressed, even when the pointer has left it, so
    // dragging off the strip cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onTap();
}

void FeedRealtimeBanner::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        m_onTap();
    else
        QWidget::keyPressEvent(event);
}

void FeedRealtimeBanner::enterEvent(QEnterEvent *) {
    update();
}

void FeedRealtimeBanner::leaveEvent(QEvent *) {
    update();
}
