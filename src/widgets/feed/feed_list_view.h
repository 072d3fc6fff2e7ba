#pragma once

#include <QList>
#include <QListView>
#include <QMetaObject>
#include <QPersistentModelIndex>

// The feed's list view. Across an update of its FeedListModel (rows
// inserted or removed anywhere) the row at the top of the view stays where
// it was on screen, so items arriving at the top do not push the reading
// position down; when that row itself went, the scroll offset stays.
class FeedListView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

    void setModel(QAbstractItemModel *model) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void holdTopRow();
    void restoreTopRow();
    void updateScrollBarPolicy();

    QList<QMetaObject::Connection> m_modelConnections;
    QPersistentModelIndex m_anchor;
    int m_anchorTop = 0;
    int m_heldOffset = 0;
    bool m_holding = false;
    bool m_paintedRows = false;
};
