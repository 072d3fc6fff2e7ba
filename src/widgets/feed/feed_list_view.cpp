#include "widgets/feed/feed_list_view.h"

#include "widgets/feed/feed_list_model.h"

#include <QLoggingCategory>
#include <QScrollBar>

Q_LOGGING_CATEGORY(lcFeedList, "ostrel.feed")

void FeedListView::paintEvent(QPaintEvent *event) {
    QListView::paintEvent(event);
    // Seen from outside (start-up is timed to it), once per view.
    if (!m_paintedRows && model() && model()->rowCount() > 0) {
        m_paintedRows = true;
        qCDebug(lcFeedList).noquote() << "[Feed] first feed page painted";
    }
}

void FeedListView::setModel(QAbstractItemModel *model) {
    disconnect(m_aboutToUpdate);
    disconnect(m_updated);
    m_holding = false;
    QListView::setModel(model);
    if (auto *feed = qobject_cast<FeedListModel *>(model)) {
        m_aboutToUpdate =
            connect(feed, &FeedListModel::rowsAboutToBeUpdated, this, &FeedListView::holdTopRow);
        m_updated = connect(feed, &FeedListModel::rowsUpdated, this, &FeedListView::restoreTopRow);
    }
}

void FeedListView::holdTopRow() {
    // Measured on the layout of the rows as they are now.
    executeDelayedItemsLayout();
    m_anchor = indexAt(QPoint(4, 4));
    m_anchorTop = m_anchor.isValid() ? visualRect(m_anchor).top() : 0;
    m_heldOffset = verticalScrollBar()->value();
    m_holding = true;
}

void FeedListView::restoreTopRow() {
    if (!m_holding)
        return;
    m_holding = false;
    // Lay the new rows out now, so that the anchor's place and the scroll
    // range are those of the update.
    doItemsLayout();
    QScrollBar *bar = verticalScrollBar();
    // At the top the list stays at the top, so rows arriving above show.
    if (m_heldOffset == 0)
        bar->setValue(0);
    else if (m_anchor.isValid())
        bar->setValue(bar->value() + visualRect(m_anchor).top() - m_anchorTop);
    else
        bar->setValue(m_heldOffset);
    m_anchor = QPersistentModelIndex();
}
