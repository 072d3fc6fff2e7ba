/*
 * Breaks a row of items into lines and gives each line the height of its tallest item. One
 * routine, doLayout, serves both measuring and placing: heightForWidth runs it without touching
 * the items, setGeometry runs it again to move them. Sharing it keeps the reported height in step
 * with the real line breaks. The item list owns its entries until takeAt hands them out.
 */
#include "widgets/common/flow_layout.h"

#include <QStyle>

#include <QWidget>

AppFlowLayout::AppFlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_hSpace(horizontalSpacing), m_vSpace(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

AppFlowLayout::~AppFlowLayout() {
    // takeAt returns nullptr once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void AppFlowLayout::addItem(QLayoutItem *item) {
    m_items.append(item);
}

void AppFlowLayout::setSpacing(int spacing) {
    // A new gap can move line breaks and so change the height.
    m_hSpace = spacing;
    invalidate();
}

int AppFlowLayout::count() const {
    return int(m_items.size());
}

QLayoutItem *AppFlowLayout::itemAt(int index) const {
    // An index out of range gives nullptr.
    return m_items.value(index);
}

QLayoutItem *AppFlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations AppFlowLayout::expandingDirections() const {
    return {};
}

bool AppFlowLayout::hasHeightForWidth() const {
    return true;
}

int AppFlowLayout::heightForWidth(int width) const {
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize AppFlowLayout::minimumSize() const {
    QSize size;
    // Wide enough for the widest item alone; the height covers a single line, and heightForWidth
    // tells the rest.
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize AppFlowLayout::sizeHint() const {
    return minimumSize();
}

void AppFlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int AppFlowLayout::doLayout(const QRect &rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    // Lines first, so that each item can be centred on its line's height.
    struct Line {
        QList<QPair<QLayoutItem *, QSize>> items;
        int height = 0;
    };
    QList<Line> lines(1);
    int x = area.x();
    for (QLayoutItem *item : m_items) {
        if (item->widget() && item->widget()->isHidden())
            continue;
        QSize hint = item->sizeHint();
        // An item wider than a whole line gets the line, down to its minimum.
        hint.setWidth(qMax(qMin(hint.width(), area.width()), item->minimumSize().width()));
        // The first item of a line never wraps, so an oversized one leaves no empty line.
        // QRect::right() is x + width - 1, hence the + 1. With width 100 and gap 8, three items of
        // 40 start at 0, 48 and, since 96 + 40 exceeds 100, 0 on the next line.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            lines.append(Line());
            x = area.x();
        }
        lines.last().items.append({item, hint});
        lines.last().height = qMax(lines.last().height, hint.height());
        x += hint.width() + m_hSpace;
    }
    const Qt::LayoutDirection direction =
        parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    int y = area.y();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        int left = area.x();
        for (const auto &[item, hint] : lines[i].items) {
            // Lines start at the leading edge: the right one in right-to-left.
            if (apply)
                item->setGeometry(QStyle::visualRect(
                    direction, area, QRect(QPoint(left, y + (lines[i].height - hint.height()) / 2), hint)));
            left += hint.width() + m_hSpace;
        }
        y += lines[i].height + (i + 1 < lines.size() ? m_vSpace : 0);
    }
    // y began below the top margin, so the difference already includes it.
    return y - rect.y() + m.bottom();
}
