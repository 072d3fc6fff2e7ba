#pragma once

#include "widgets/feed/feed_grouping.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTimer>

#include <vector>

class QAbstractItemView;
class QHelpEvent;

// Paints feed cards and group headers and turns clicks into the row actions:
// a tap, a long press (half a second), the delete button, the checkbox.
class FeedListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FeedListDelegate(QObject *parent = nullptr);

    static constexpr int kIndent = 28;
    static constexpr int kLongPressMs = 500;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    void clearSizeCache() {
        m_heights.clear();
        m_rowHeights.clear();
    }
    // The least height `row` has at any width, its gap included.
    int minimumHeight(const FeedRow &row) const;
    // The footer's height (its widget sits in the row).
    void setFooterHeight(int height) { m_footerHeight = height; }
    // The area of the row that a card paints into (gap and indent removed;
    // the indent is on the leading side).
    static QRect cardRect(const QRect &rowRect, const FeedRow &row, Qt::LayoutDirection direction);

Q_SIGNALS:
    void itemTapped(int row);
    void itemLongPressed(int row);
    void itemDeleteRequested(int row);
    void headerTapped(const QString &key);

private:
    struct CachedHeight {
        int width = -1;
        int height = 0;
    };
    mutable QHash<qint64, CachedHeight> m_heights;
    // Per row, the item and the answer it last had there: every layout asks
    // every row in order, and rows mostly keep their items (a next page is
    // added below), so this is read in order instead of hashed per row.
    struct RowHeight {
        qint64 id = 0;
        int width = -1;
        int height = 0;
    };
    mutable std::vector<RowHeight> m_rowHeights;
    int m_footerHeight = 60;
    QPersistentModelIndex m_pressed;
    bool m_pressOnDelete = false;
    bool m_longPressFired = false;
    QTimer m_longPress;
    QPersistentModelIndex m_hovered;
    bool m_deleteHovered = false;
};
