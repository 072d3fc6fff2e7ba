/*
 * Turns a left-button drag into horizontal steps for the owner's callback; the widget resizes
 * nothing itself. A press sets the start, moves report the steps and a release ends the drag.
 */
#include "screens/dashboard_feed_resize_handle.h"

#include "core/theme/app_colors.h"

#include <QMouseEvent>
#include <QPainter>

DashboardFeedResizeHandle::DashboardFeedResizeHandle(std::function<void(double)> onDrag, QWidget *parent)
    : QWidget(parent), m_onDrag(std::move(onDrag)) {
    setObjectName(QStringLiteral("feedResizeHandle"));
    setAccessibleName(QStringLiteral("feed width"));
    setCursor(Qt::SplitHCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void DashboardFeedResizeHandle::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor grip = QColor::fromRgba(AppColors::outline);
    grip.setAlphaF(m_dragging ? 0.7 : 0.4);
    // A pill 4 wide and 48 high, centred: in a strip 12 wide its left edge is at 12 / 2 - 2 = 4.
    const QRectF pill(width() / 2.0 - 2, height() / 2.0 - 24, 4, 48);
    p.setPen(Qt::NoPen);
    p.setBrush(grip);
    p.drawRoundedRect(pill, 2, 2);
}

void DashboardFeedResizeHandle::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // Global, since local coordinates would shift whenever the handle moves with the resized feed.
    m_lastX = event->globalPosition().x();
    update();
}

void DashboardFeedResizeHandle::mouseMoveEvent(QMouseEvent *event) {
    if (!m_dragging)
        return;
    const double x = event->globalPosition().x();
    // Towards the detail pane widens the feed, whichever side it is on.
    const double dx = isRightToLeft() ? m_lastX - x : x - m_lastX;
    // Steps count from the previous move: 100, 104, 110 reports 4, then 6.
    m_lastX = x;
    if (dx != 0)
        m_onDrag(dx);
}

void DashboardFeedResizeHandle::mouseReleaseEvent(QMouseEvent *) {
    m_dragging = false;
    update();
}
