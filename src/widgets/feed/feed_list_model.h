#pragma once

#include "models/feed_item.h"
#include "widgets/feed/feed_grouping.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

// The rows of the feed list (headers, items, the footer) over one loaded feed.
class FeedListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, ItemIdRole, GroupKeyRole };

    explicit FeedListModel(QObject *parent = nullptr);

    // The same arrangement over changed items: rows that are new are
    // inserted, rows that went are removed, the others stay (items that
    // arrive at the top are inserted rows, a next page is appended rows).
    void setRows(QList<FeedItem> items, QList<FeedRow> rows);
    // Items added after the shown ones (`atEnd`) or before them, with their
    // rows (from chronologicalRowsOfAdded, positions in the whole list):
    // inserted before the footer or first, without comparing the other
    // rows. Only the added items are copied.
    void addItemRows(const QList<FeedItem> &added, QList<FeedRow> rows, bool atEnd);
    // A new arrangement (another mode, a collapsed group): a reset.
    void resetRows(QList<FeedItem> items, QList<FeedRow> rows);
    // Highlight, ticks and the selection mode; repaints without a reset.
    void setMarks(std::optional<qint64> detailItemId, QSet<qint64> tickedIds, bool selectionMode);

    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const FeedRow &rowAt(int row) const { return m_rows[row]; }
    const FeedItem *itemAt(int row) const;
    // The id of an item row, read from the rows' own keys (side by side, in
    // row order), not from the item.
    qint64 itemIdAt(int row) const { return m_keys[row].id; }
    int footerRow() const;
    int rowOfItem(qint64 itemId) const;
    bool isHighlighted(int row) const;
    // 0..1 while the row's highlight fades in or out (200 ms), else 0 or 1.
    qreal highlightLevel(int row) const;
    bool isTicked(int row) const;
    bool selectionMode() const { return m_selectionMode; }
    const QList<FeedItem> &items() const { return m_items; }

    // The card's time text; set by the pane (interface language).
    std::function<QString(const QDateTime &)> timeText;

Q_SIGNALS:
    // Around the inserts and removals of one setRows(), when it has any.
    void rowsAboutToBeUpdated();
    void rowsUpdated();

private:
    // What a row is across updates: an item by id, a header by its place in
    // the tree, the footer.
    struct RowKey {
        FeedRow::Kind kind = FeedRow::Kind::item;
        qint64 id = 0; // the item's id, a header's level
        QString path;  // a header's key under its parent's
        bool operator==(const RowKey &other) const {
            return kind == other.kind && id == other.id && path == other.path;
        }
        friend size_t qHash(const RowKey &key, size_t seed = 0) {
            return qHashMulti(seed, int(key.kind), key.id, key.path);
        }
    };
    static QList<RowKey> keysOf(const QList<FeedItem> &items, const QList<FeedRow> &rows);
    // The key of an item row; a header's needs the rows above it.
    static RowKey itemKey(const QList<FeedItem> &items, const FeedRow &row);
    void indexRows();

    QSet<qint64> highlightedIds() const;
    void repaintIds(const QSet<qint64> &ids);

    QList<FeedItem> m_items;
    QList<FeedRow> m_rows;
    QList<RowKey> m_keys;
    QHash<qint64, int> m_rowOfId;
    QSet<qint64> m_fading; // ids whose highlight changes in the running fade
    class QVariantAnimation *m_fade = nullptr;
    std::optional<qint64> m_detailItemId;
    QSet<qint64> m_tickedIds;
    bool m_selectionMode = false;
};
