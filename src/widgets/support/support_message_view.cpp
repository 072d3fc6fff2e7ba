/*
 * Shows the conversation as a scrolling list over a fixed wallpaper and reports clicks on media.
 * Row heights start as the delegate's estimates; laying out, scrolling and painting all lead to
 * settleVisibleRows, which has the delegate measure the rows in view, lays the list out again and
 * corrects the scroll bar so the content does not jump. Model and picture signals drop the
 * delegate's cached layouts. Mouse handling uses those same layouts to find what lies under the
 * pointer, and an animation drives the scroll bar when the list is sent to its end.
 */
#include "widgets/support/support_message_view.h"

#include "widgets/support/support_media_images.h"
#include "widgets/support/support_message_delegate.h"
#include "widgets/support/support_message_model.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QVariantAnimation>

namespace {

constexpr int kTile = 116;

// Draws one square of the pattern on a transparent ground, so the colour filled beneath shows
// through. The pixmap is sized in device pixels and given its ratio before the painter opens, so
// the shapes can use logical coordinates: at ratio 2 it holds 232 by 232 pixels and is still drawn
// as 116 by 116. Every shape must stay inside that square, as anything beyond its edge would be
// cut off at the seam.
QPixmap wallpaperTile(qreal ratio) {
    QPixmap tile(QSize(kTile, kTile) * ratio);
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    QPen stroke(QColor(255, 255, 255, 0x33), 1.2);
    stroke.setCapStyle(Qt::RoundCap);
    const QBrush fill(QColor(255, 255, 255, 0x18));
    // Pen and brush are switched together: with a brush left on, the open paths below would be
    // filled as well as stroked.
    auto strokeOnly = [&] {
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
    };
    auto fillOnly = [&] {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
    };
    strokeOnly();
    p.drawEllipse(QPointF(22, 20), 9, 9);
    fillOnly();
    p.drawEllipse(QPointF(22, 20), 3, 3);
    strokeOnly();
    p.drawRoundedRect(QRectF(52, 14, 34, 22), 8, 8);
    QPainterPath tail;
    tail.moveTo(60, 36);
    tail.lineTo(53, 43);
    tail.lineTo(68, 38);
    p.drawPath(tail);
    QPainterPath plane;
    plane.moveTo(18, 78);
    plane.lineTo(74, 56);
    plane.lineTo(56, 92);
    plane.lineTo(46, 76);
    plane.closeSubpath();
    p.drawPath(plane);
    p.drawLine(QPointF(46, 76), QPointF(74, 56));
    // Qt counts angles anticlockwise; the arc runs clockwise on screen.
    QPainterPath arc;
    // Radius 11 around (100, 88). The arc starts 0.4 radians (about 23 degrees) below the
    // horizontal on the right and sweeps 4.6 radians (about 264 degrees); both are negated to run
    // clockwise.
    const QRectF circle(100 - 11, 88 - 11, 22, 22);
    arc.arcMoveTo(circle, -qRadiansToDegrees(0.4));
    arc.arcTo(circle, -qRadiansToDegrees(0.4), -qRadiansToDegrees(4.6));
    p.drawPath(arc);
    p.drawLine(QPointF(93, 98), QPointF(88, 106));
    fillOnly();
    p.drawEllipse(QPointF(36, 110), 2.4, 2.4);
    return tile;
}

} // namespace

void paintSupportWallpaper(QPainter &painter, const QRectF &area) {
    painter.fillRect(area, QColor(0xFF8DA9BC));
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // One tile is shared by all calls and made again only when the device's pixel ratio differs
    // from the tile's.
    static QPixmap tile;
    if (tile.isNull() || !qFuzzyCompare(tile.devicePixelRatio(), ratio))
        tile = wallpaperTile(ratio);
    const qreal width = area.width();
    const qreal height = area.height();
    for (int y = -kTile; y < height + kTile; y += kTile) {
        // Odd rows move right by half a tile. The first row has y = -116, so row is -1 and -1 % 2
        // is -1; testing against 0 rather than 1 keeps negative rows in the alternation. Starting
        // x one tile early leaves no gap: a shifted row begins at -58.
        const int row = y / kTile;
        const int shift = (row % 2 != 0) ? kTile / 2 : 0;
        for (int x = -kTile; x < width + kTile; x += kTile)
            painter.drawPixmap(QPointF(area.left() + x + shift, area.top() + y), tile);
    }
}

// The delegate and the animation are children of the view and go with it; the model and the
// pictures are only referred to.
SupportMessageView::SupportMessageView(SupportMessageModel *model, SupportMediaImages *images,
                                       QWidget *parent)
    : QListView(parent), m_model(model), m_delegate(new SupportMessageDelegate(images, this)),
      m_scroll(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("supportMessageList"));
    setAccessibleName(QStringLiteral("messages"));
    setModel(model);
    setItemDelegate(m_delegate);
    m_delegate->setLayoutDirection(layoutDirection());
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    // Without tracking, move events would come only while a button is held, and the cursor could
    // not change on hover.
    setMouseTracking(true);
    setSpacing(0);
    viewport()->setAutoFillBackground(false);
    // The wallpaper covers every pixel: nothing under the list is painted.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setViewportMargins(0, 8, 0, 0);
    verticalScrollBar()->setSingleStep(40);
    m_scroll->setDuration(220);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { verticalScrollBar()->setValue(value.toInt()); });
    // The end is the list's maximum extent: rows measured on the way move it,
    // and the running animation aims at where it is now. Once it stops,
    // nothing follows.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_scroll->state() == QAbstractAnimation::Running)
            m_scroll->setEndValue(maximum);
    });
    // After a reset the same row numbers stand for other messages, so no cached layout may be
    // kept.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { m_delegate->invalidate(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        // Must come before the measuring below, which would otherwise be thrown away again.
        m_delegate->invalidateFrom(first);
        // A message or two arriving is about to be shown: measured now, so
        // that following it needs no second layout.
        if (last - first < 8)
            for (int row = first; row <= last; ++row)
                m_delegate->measureRow(*m_model, row);
    });
    // Queued: a picture found in the cache is announced while its row is
    // being painted, and that row's layout must outlive the paint.
    if (images)
        connect(
            images, &SupportMediaImages::imageChanged, this,
            [this](const QString &url) {
                m_delegate->invalidateUrl(url);
                scheduleDelayedItemsLayout();
                viewport()->update();
            },
            Qt::QueuedConnection);
}

// The bound is the width of the top-level window, not of the monitor or of this list.
void SupportMessageView::updateScreenWidth() {
    const QWidget *top = window();
    m_delegate->setScreenWidth(top ? top->width() : width());
}

void SupportMessageView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LayoutDirectionChange &&
        m_delegate->layoutDirection() != layoutDirection()) {
        // The delegate must know the new direction before the rows are laid out again.
        m_delegate->setLayoutDirection(layoutDirection());
        scheduleDelayedItemsLayout();
        viewport()->update();
    }
    QListView::changeEvent(event);
}

void SupportMessageView::showEvent(QShowEvent *event) {
    // The view may have been placed in another window since its last resize, so both widths are
    // read again before it appears.
    updateScreenWidth();
    m_delegate->setRowWidth(viewport()->width());
    QListView::showEvent(event);
}

void SupportMessageView::resizeEvent(QResizeEvent *event) {
    updateScreenWidth();
    QListView::resizeEvent(event);
    m_delegate->setRowWidth(viewport()->width());
}

void SupportMessageView::doItemsLayout() {
    QListView::doItemsLayout();
    settleVisibleRows();
}

void SupportMessageView::scrollContentsBy(int dx, int dy) {
    // The wallpaper stays where it is, so the pixels shown cannot be moved
    // along: the viewport is painted again instead.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    QListView::scrollContentsBy(dx, dy);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    settleVisibleRows();
}

// Replaces estimated heights with measured ones for the rows in view, keeping what is seen in
// place. Setting the scroll bar here leads back through scrollContentsBy to this method;
// m_settling ends that inner call at once. The relayout calls QListView's own doItemsLayout, which
// bypasses the override for the same reason.
void SupportMessageView::settleVisibleRows() {
    if (m_settling || m_model->rowCount() == 0)
        return;
    m_settling = true;
    QScrollBar *bar = verticalScrollBar();
    // Each pass can bring other rows into view; a few settle any list.
    for (int pass = 0; pass < 4; ++pass) {
        const int count = m_model->rowCount();
        const QModelIndex top = indexAt(QPoint(1, 0));
        const QModelIndex bottom = indexAt(QPoint(1, viewport()->height() - 1));
        // No row is found at the bottom edge when the messages do not fill the viewport; the range
        // then runs to the last row.
        const int first = top.isValid() ? top.row() : 0;
        const int last = bottom.isValid() ? bottom.row() : count - 1;
        // Read before measuring, because new heights change the bar's maximum and the answer would
        // be lost.
        const bool atEnd = bar->value() >= bar->maximum();
        // What was on screen before stays put: the first row already measured.
        int anchor = first;
        while (anchor < last && !m_delegate->isMeasured(anchor))
            ++anchor;
        if (!m_delegate->isMeasured(anchor))
            anchor = first;
        // The position before the relayout. If rows above the anchor grow by 30 pixels, its top
        // goes from 40 to 70 and the bar is moved on by 30, which brings it back to 40.
        const int anchorTop = visualRect(m_model->index(anchor, 0)).top();
        bool changed = false;
        // Takes in one row beyond each edge. measureRow stands first in the "or" so that it runs
        // for every row, even once a change has been found.
        for (int row = std::max(0, first - 1); row <= std::min(count - 1, last + 1); ++row)
            changed = m_delegate->measureRow(*m_model, row) || changed;
        if (!changed)
            break;
        QListView::doItemsLayout();
        if (atEnd)
            bar->setValue(bar->maximum());
        else
            bar->setValue(bar->value() + visualRect(m_model->index(anchor, 0)).top() - anchorTop);
    }
    m_settling = false;
}

void SupportMessageView::paintEvent(QPaintEvent *event) {
    // Rows shown for the first time are measured before they are painted.
    settleVisibleRows();
    {
        // The wallpaper does not move with the messages: drawn once per size.
        QPainter painter(viewport());
        const qreal ratio = viewport()->devicePixelRatioF();
        if (m_wallpaper.size() != viewport()->size() * ratio) {
            m_wallpaper = QPixmap(viewport()->size() * ratio);
            // Set before the painter opens: paintSupportWallpaper reads the ratio from the device
            // it paints on.
            m_wallpaper.setDevicePixelRatio(ratio);
            QPainter tiles(&m_wallpaper);
            paintSupportWallpaper(tiles, QRectF(QPointF(0, 0), QSizeF(viewport()->size())));
        }
        // The target is in logical pixels, the source in device pixels. At ratio 2, an exposed
        // area at (10, 20) of 100 by 50 is copied from (20, 40), 200 by 100.
        painter.drawPixmap(
            event->rect(), m_wallpaper,
            QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio));
    }
    // Opens its own painter on the viewport, so the one above has to be closed by the end of its
    // block first.
    QListView::paintEvent(event);
}

// Finds the part of a bubble under a viewport point. The row is written whenever the point lies on
// one, even if the result is none.
SupportMessageView::Hit SupportMessageView::hitAt(const QPoint &point, int *row) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return Hit::none;
    const QRect rect = visualRect(index);
    const SupportBubbleLayout &l = m_delegate->layoutFor(*m_model, index.row());
    // The layout's rectangles count from the bubble's corner: with the row at (0, 100) and the
    // bubble at (12, 6) in it, the point (30, 120) becomes (18, 14).
    const QPointF local = QPointF(point - rect.topLeft()) - l.bubble.topLeft();
    if (row)
        *row = index.row();
    if (l.locationRect.contains(local))
        return Hit::location;
    if (!l.mediaRect.contains(local))
        return Hit::none;
    switch (l.media) {
    case SupportBubbleLayout::Media::visual:
        return Hit::visual;
    case SupportBubbleLayout::Media::file:
        return Hit::file;
    case SupportBubbleLayout::Media::location:
        return Hit::location;
    case SupportBubbleLayout::Media::none:
        break;
    }
    return Hit::none;
}

void SupportMessageView::mouseMoveEvent(QMouseEvent *event) {
    viewport()->setCursor(hitAt(event->position().toPoint()) == Hit::none ? Qt::ArrowCursor
                                                                          : Qt::PointingHandCursor);
    QListView::mouseMoveEvent(event);
}

void SupportMessageView::mouseReleaseEvent(QMouseEvent *event) {
    int row = -1;
    // Looked up before the base class handles the release, so the hit belongs to the layout that
    // was clicked.
    const Hit hit = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint(), &row) : Hit::none;
    QListView::mouseReleaseEvent(event);
    if (hit != Hit::none)
        Q_EMIT mediaActivated(row, hit);
}

void SupportMessageView::wheelEvent(QWheelEvent *event) {
    QListView::wheelEvent(event);
    // A running animation would pull the list back at its next step, so the wheel ends it.
    m_scroll->stop();
}

void SupportMessageView::_scrollToBottom() {
    // Carries out any pending layout first, so that the bar's maximum already counts rows just
    // added.
    executeDelayedItemsLayout();
    QScrollBar *bar = verticalScrollBar();
    m_scroll->stop();
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(bar->maximum());
    m_scroll->start();
}
