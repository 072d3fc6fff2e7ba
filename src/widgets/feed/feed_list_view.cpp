#include "widgets/feed/feed_list_view.h"

#include "widgets/feed/feed_list_delegate.h"
#include "widgets/feed/feed_list_model.h"

#include <QLoggingCategory>
#include <QScrollBar>

#include <utility>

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
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_holding = false;
    QListView::setModel(model);
    if (auto *feed = qobject_cast<FeedListModel *>(model)) {
        // Before the update's own layout in restoreTopRow.
        const auto policy = [this] { updateScrollBarPolicy(); };
        m_modelConnections = {
            connect(feed, &FeedListModel::rowsAboutToBeUpdated, this, &FeedListView::holdTopRow),
            connect(feed, &QAbstractItemModel::rowsInserted, this, policy),
            connect(feed, &QAbstractItemModel::rowsRemoved, this, policy),
            connect(feed, &QAbstractItemModel::modelReset, this, policy),
            connect(feed, &QAbstractItemModel::layoutChanged, this, policy),
            connect(feed, &FeedListModel::rowsUpdated, this, &FeedListView::restoreTopRow),
        };
    }
    updateScrollBarPolicy();
}

void FeedListView::resizeEvent(QResizeEvent *event) {
    QListView::resizeEvent(event);
    updateScrollBarPolicy();
}

void FeedListView::updateScrollBarPolicy() {
    const auto *feed = qobject_cast<const FeedListModel *>(model());
    const auto *delegate = qobject_cast<const FeedListDelegate *>(itemDelegate());
    bool overflows = false;
    if (feed && delegate) {
        const int room = viewport()->height();
        int least = 0;
        for (int row = 0, rows = feed->rowCount(); row < rows && !overflows; ++row) {
            least += delegate->minimumHeight(feed->rowAt(row));
            overflows = least > room;
        }
    }
    const Qt::ScrollBarPolicy policy = overflows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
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
