/*
 * Places and measures items with one routine, arrange: setGeometry runs it with apply on, and
 * heightForWidth runs it with apply off to learn the height a width needs. The layout owns the
 * items in its list until takeAt hands one to the caller, and the destructor deletes those still
 * held.
 */
#include "widgets/auth/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) {
    m_items.append(item);
}

QLayoutItem *FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : m_items) {
        width += item->sizeHint().width() + m_spacing;
        height = qMax(height, item->sizeHint().height());
    }
    // Takes off the gap counted after the last item: widths 50 and 30 with spacing 6 sum to 92 and
    // give 86. An empty list is clamped to 0.
    return {qMax(0, width - m_spacing), height};
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

int FlowLayout::arrange(const QRect &rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    QList<QPair<QLayoutItem *, QPoint>> line;
    // Items wait in line until it is complete, because centring them needs the height of the
    // tallest.
    const auto flush = [&] {
        if (apply)
            for (const auto &[item, at] : line) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(at.x(), at.y() + (lineHeight - hint.height()) / 2), hint));
            }
        line.clear();
    };
    for (QLayoutItem *item : m_items) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        // QRect::right() is one less than the true edge, hence the + 1: in a width of 100, an item
        // 40 wide at 60 still fits. The first test keeps an item wider than the rect from leaving
        // an empty line above it.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            flush();
            x = rect.x();
            y += lineHeight;
            lineHeight = 0;
        }
        line.append({item, QPoint(x, y)});
        x += hint.width() + m_spacing;
        lineHeight = qMax(lineHeight, hint.height());
    }
    flush();
    return y + lineHeight - rect.y();
}
