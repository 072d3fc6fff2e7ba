#pragma once

#include <QPersistentModelIndex>
#include <QPoint>
#include <QStyledItemDelegate>

#include <functional>

class QListView;
class SystemNotificationListModel;

// Paints the tiles and turns a click anywhere on a card (its button
// included) into `tapped`. The button is painted, not a widget: the list can
// hold 50 notifications and the button does what a tap on the card does.
class SystemNotificationTileDelegate : public QStyledItemDelegate {
public:
    SystemNotificationTileDelegate(QListView *view, const SystemNotificationListModel *model,
                                   std::function<void(int)> tapped);

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    void clearPress();

private:
    QListView *m_view;
    const SystemNotificationListModel *m_model;
    std::function<void(int)> m_tapped;
    QPersistentModelIndex m_pressed;
    bool m_pressOnButton = false;
    QPoint m_hoverPos;
};
