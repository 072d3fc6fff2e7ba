/*
 * Paints and measures the rows of the feed list and turns mouse events on them into signals.
 * Painting, clicks and the tooltip share cardRect(), so a hit lands where the card was drawn, and
 * sizeHint() counts the same gap and indent. A press records its row and may start the long-press
 * timer; the release then decides which signal goes out, so the two events depend on state kept
 * between them. Rows come from a FeedListModel, and with another model nothing is painted,
 * measured or clicked.
 */
#include "widgets/feed/feed_list_delegate.h"

#include "base/utils/bidi_isolate.h"

#include "widgets/feed/feed_card.h"
#include "widgets/feed/feed_list_model.h"
#include "widgets/i18n/widget_l10n.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

FeedListDelegate::FeedListDelegate(QObject *parent) : QStyledItemDelegate(parent) {
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    // Fires while the button is still held, since the release stops the timer. m_pressed is a
    // persistent index, so a row removed during the wait becomes invalid and sends nothing. The
    // flag set here keeps the coming release from also counting as a tap.
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressed.isValid() || m_pressOnDelete)
            return;
        m_longPressFired = true;
        Q_EMIT itemLongPressed(m_pressed.row());
    });
}

QRect FeedListDelegate::cardRect(const QRect &rowRect, const FeedRow &row, Qt::LayoutDirection direction) {
    const int indent = row.indented ? kIndent : 0;
    // The trailing edge stays put in both directions. An indented row 400 wide with a gap of 8
    // gives a card 372 wide that starts 8 lower: at x 28 left to right, at x 0 right to left.
    return direction == Qt::RightToLeft ? rowRect.adjusted(0, row.gapBefore, -indent, 0)
                                        : rowRect.adjusted(indent, row.gapBefore, 0, 0);
}

void FeedListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const {
    const auto *model = qobject_cast<const FeedListModel *>(index.model());
    if (!model)
        return;
    const FeedRow &row = model->rowAt(index.row());
    // The option carries the view's direction, which a test may set on the view alone.
    const QRect rect = cardRect(option.rect, row, option.direction);
    // Both tests are needed: m_hovered is set on mouse moves and keeps its last row when the
    // pointer leaves the view, while the view drops State_MouseOver then.
    const bool hovered = (option.state & QStyle::State_MouseOver) && m_hovered == index;
    if (row.kind == FeedRow::Kind::header) {
        FeedGroupHeader::paint(*painter, rect, isolatedName(row.title), row.level, row.count, row.icon,
                               row.collapsed, hovered, option.direction);
        return;
    }
    const FeedItem *item = model->itemAt(index.row());
    // The footer row has no item and ends here; its widget fills the row.
    if (!item)
        return;
    FeedCard::Flags flags;
    flags.highlighted = model->isHighlighted(index.row());
    flags.highlightLevel = model->highlightLevel(index.row());
    flags.selectionMode = model->selectionMode();
    flags.ticked = model->isTicked(index.row());
    flags.hovered = hovered;
    flags.deleteHovered = hovered && m_deleteHovered;
    flags.direction = option.direction;
    // timeText may be unset, and calling an empty std::function throws.
    const QString time = model->timeText ? model->timeText(item->displayTime()) : QString();
    FeedCard::paint(*painter, rect, *item, flags, time);
}

// Card heights are cached without the gap, so a row whose gap changes needs no new layout. The
// caches compare id and width, not content: an item whose text changes under the same id keeps its
// old height until clearSizeCache() is called.
QSize FeedListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const auto *model = qobject_cast<const FeedListModel *>(index.model());
    if (!model)
        return {};
    const FeedRow &row = model->rowAt(index.row());
    const int width = option.rect.width() > 0 ? option.rect.width() : 360;
    switch (row.kind) {
    case FeedRow::Kind::header:
        return QSize(width, row.gapBefore + FeedGroupHeader::heightFor(row.level));
    case FeedRow::Kind::footer:
        return QSize(width, row.gapBefore + m_footerHeight);
    case FeedRow::Kind::item:
        break;
    }
    // The card is laid out at its own width: 400 for a plain row, 372 for an indented one.
    const int cardWidth = width - (row.indented ? kIndent : 0);
    const qint64 id = model->itemIdAt(index.row());
    const size_t at = size_t(index.row());
    if (at >= m_rowHeights.size())
        m_rowHeights.resize(at + 1);
    RowHeight &known = m_rowHeights[at];
    // The slot belongs to a position, not an item. After rows are inserted above, it holds another
    // item's id, the test fails and the lookup goes on to the hash by id.
    if (option.rect.width() > 0 && known.id == id && known.width == cardWidth)
        return QSize(width, row.gapBefore + known.height);
    const FeedItem &item = model->items()[row.itemIndex];
    CachedHeight &cached = m_heights[id];
    // Asked without a width (Qt's size hint of one index, say): the row's
    // last measurement, not a layout at a made-up width that the next
    // layout pass would redo.
    if (option.rect.width() <= 0 && cached.width >= 0)
        return QSize(width, row.gapBefore + cached.height);
    // One height is kept per item, so a new width overwrites the old one.
    if (cached.width != cardWidth) {
        cached.width = cardWidth;
        cached.height = FeedCard::heightFor(item, cardWidth);
    }
    known = {id, cached.width, cached.height};
    return QSize(width, row.gapBefore + cached.height);
}

// A lower bound found without measuring text, cheap enough for the view to add up row by row when
// it decides on the scroll bar.
int FeedListDelegate::minimumHeight(const FeedRow &row) const {
    switch (row.kind) {
    case FeedRow::Kind::header:
        return row.gapBefore + FeedGroupHeader::heightFor(row.level);
    case FeedRow::Kind::footer:
        return row.gapBefore + m_footerHeight;
    case FeedRow::Kind::item:
        break;
    }
    return row.gapBefore + FeedCard::kMinimumHeight;
}

bool FeedListDelegate::editorEvent(QEvent *event, QAbstractItemModel *abstractModel,
                                   const QStyleOptionViewItem &option, const QModelIndex &index) {
    auto *model = qobject_cast<FeedListModel *>(abstractModel);
    if (!model || !index.isValid())
        return false;
    const FeedRow &row = model->rowAt(index.row());
    if (row.kind == FeedRow::Kind::footer)
        return false;
    const QRect rect = cardRect(option.rect, row, option.direction);
    const QRect deleteButton = FeedCard::deleteButtonRect(rect, option.direction);
    const bool selection = model->selectionMode();
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // In selection mode the delete button takes no part, so the whole card acts as one target.
        const bool onDelete = row.kind == FeedRow::Kind::item && !selection &&
                              deleteButton.contains(mouse->position().toPoint());
        // Repaints just when the hover state changes, not on each move. The whole viewport is
        // updated because the row left behind must lose its hover too. This needs the delegate's
        // parent to be the view.
        if (m_hovered != index || m_deleteHovered != onDelete) {
            m_hovered = index;
            m_deleteHovered = onDelete;
            if (auto *view = qobject_cast<QAbstractItemView *>(parent()))
                view->viewport()->update();
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !rect.contains(mouse->position().toPoint()))
            return false;
        m_pressed = index;
        m_longPressFired = false;
        m_pressOnDelete = row.kind == FeedRow::Kind::item && !selection &&
                          deleteButton.contains(mouse->position().toPoint());
        // Headers and the delete button have no long press, so their presses don't start the
        // timer.
        if (row.kind == FeedRow::Kind::item && !m_pressOnDelete)
            m_longPress.start();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Stopped before any test, so that a release on another row or outside the card ends the
        // wait as well.
        m_longPress.stop();
        // Compared before m_pressed is cleared on the next line. A release without a recorded
        // press never matches, because index is valid here.
        const bool same = m_pressed == index;
        m_pressed = QPersistentModelIndex();
        if (mouse->button() != Qt::LeftButton || !same || m_longPressFired ||
            !rect.contains(mouse->position().toPoint()))
            return true;
        if (row.kind == FeedRow::Kind::header) {
            // Sends the key, not the row number, which can change as groups open and close.
            Q_EMIT headerTapped(row.key);
        } else if (m_pressOnDelete) {
            // Deleting needs both press and release on the button. Pressing it and letting go
            // elsewhere on the card does nothing, while pressing the card and letting go on the
            // button is a tap.
            if (deleteButton.contains(mouse->position().toPoint()))
                Q_EMIT itemDeleteRequested(index.row());
        } else {
            // The checkbox and the row run the same action.
            Q_EMIT itemTapped(index.row());
        }
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // Qt sends the second press of a double click as this event. It records no row, so the
        // release after it finds no match and a double click gives one tap.
        return true;
    default:
        return false;
    }
}

bool FeedListDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                 const QStyleOptionViewItem &option, const QModelIndex &index) {
    const auto *model = qobject_cast<const FeedListModel *>(index.model());
    // itemAt() is null for headers and the footer, so they fall through to hiding the tooltip, as
    // does the rest of the card.
    if (model && event->type() == QEvent::ToolTip && model->itemAt(index.row()) && !model->selectionMode()) {
        const QRect rect = cardRect(option.rect, model->rowAt(index.row()), option.direction);
        if (FeedCard::deleteButtonRect(rect, option.direction).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), l10n(view, QStringLiteral("删除消息")), view);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}
