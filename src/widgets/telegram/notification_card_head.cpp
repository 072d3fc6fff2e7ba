/*
 * Places a tile, a title and a chevron by hand, without a layout. besideWidth gives the room left
 * for the title and stackedAt compares it with the title's one-line width. heightForWidth and
 * place both follow that answer, so the height reported matches the geometry set.
 */
#include "widgets/telegram/notification_card_head.h"

#include "widgets/common/size_policy.h"

#include <QEvent>
#include <QLabel>
#include <QStyle>

namespace {

constexpr int kGap = 10;
constexpr int kLineGap = 6;

} // namespace

NotificationCardHead::NotificationCardHead(QLabel *tile, QLabel *title, QWidget *chevron, QWidget *parent)
    : QWidget(parent), m_tile(tile), m_title(title), m_chevron(chevron) {
    // As their new Qt parent the head owns the three widgets, and place works in its coordinates.
    for (QWidget *part : {static_cast<QWidget *>(tile), static_cast<QWidget *>(title), chevron})
        part->setParent(this);
    m_title->setWordWrap(true);
    setSizePolicy(heightForWidthPolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
}

int NotificationCardHead::besideWidth(int width) const {
    // isVisibleTo is already true for a chevron that will show together with the head, while
    // isVisible stays false until then. With a 36-pixel tile and a 20-pixel chevron, a width of
    // 200 leaves 200 - 36 - 10 - 30 = 124.
    const int chevron = m_chevron->isVisibleTo(this) ? kGap + m_chevron->width() : 0;
    return width - m_tile->width() - kGap - chevron;
}

bool NotificationCardHead::stackedAt(int width) const {
    const int needs = m_title->fontMetrics().horizontalAdvance(m_title->text());
    return besideWidth(width) < needs;
}

int NotificationCardHead::heightForWidth(int width) const {
    const int tile = m_tile->height();
    if (!stackedAt(width))
        return qMax(tile, m_title->heightForWidth(qMax(1, besideWidth(width))));
    return tile + kLineGap + m_title->heightForWidth(qMax(1, width));
}

QSize NotificationCardHead::sizeHint() const {
    const int needs = m_title->fontMetrics().horizontalAdvance(m_title->text());
    // besideWidth(0) is minus the space of tile, gaps and chevron, for example -76, so subtracting
    // it adds that space to the title's one-line width.
    const int w = needs - besideWidth(0);
    return {w, heightForWidth(w)};
}

QSize NotificationCardHead::minimumSizeHint() const {
    // The row never widens a narrow card: the title wraps below instead.
    const int w = m_tile->width() + kGap + m_chevron->width();
    return {w, heightForWidth(w)};
}

void NotificationCardHead::relayout() {
    // The size may stay the same after a text change, and then no resizeEvent would place the
    // parts.
    updateGeometry();
    place();
}

void NotificationCardHead::place() {
    const int w = width();
    const int tile = m_tile->height();
    const QSize chevron = m_chevron->size();
    auto put = [this](QWidget *part, const QRect &area) {
        part->setGeometry(QStyle::visualRect(layoutDirection(), rect(), area));
    };
    put(m_tile, QRect(0, 0, m_tile->width(), tile));
    put(m_chevron,
        QRect(w - chevron.width(), (tile - chevron.height()) / 2, chevron.width(), chevron.height()));
    if (stackedAt(w)) {
        put(m_title, QRect(0, tile + kLineGap, w, m_title->heightForWidth(w)));
        return;
    }
    const int beside = qMax(1, besideWidth(w));
    const int h = m_title->heightForWidth(beside);
    // Centred on the tile; a title taller than the tile starts at the top instead of above it.
    put(m_title, QRect(m_tile->width() + kGap, qMax(0, (tile - h) / 2), beside, qMax(h, 1)));
}

void NotificationCardHead::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void NotificationCardHead::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
    QWidget::changeEvent(event);
}
