/*
 * Holds the feed's items and the rows that show them, and reports changes to the views. Items,
 * rows, row keys and the map from id to row describe one state and must change together. New
 * content comes in through setRows(), which compares keys and keeps what it can, addItemRows(),
 * which trusts its caller about what is new, or resetRows(), which replaces everything. Marks are
 * separate: setMarks() leaves the rows alone and starts a fade, whose progress highlightLevel()
 * reports to the painter.
 */
#include "widgets/feed/feed_list_model.h"

#include <QVariantAnimation>

#include <algorithm>

FeedListModel::FeedListModel(QObject *parent)
    : QAbstractListModel(parent), m_fade(new QVariantAnimation(this)) {
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(200);
    // Each step of the animation repaints just the rows that are fading.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this] { repaintIds(m_fading); });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        // Emptied before the repaint, so that highlightLevel() already answers with the final 0 or
        // 1.
        const QSet<qint64> done = std::exchange(m_fading, {});
        repaintIds(done);
    });
}

// Gives one key per row, in row order. The footer's key is its kind alone, so it matches itself
// across updates.
QList<FeedListModel::RowKey> FeedListModel::keysOf(const QList<FeedItem> &items, const QList<FeedRow> &rows) {
    QList<RowKey> keys;
    keys.reserve(rows.size());
    QString parentKey; // the level-0 header above
    for (const FeedRow &row : rows) {
        RowKey key;
        key.kind = row.kind;
        if (row.kind == FeedRow::Kind::item) {
            key.id = items[row.itemIndex].id();
        } else if (row.kind == FeedRow::Kind::header) {
            key.id = row.level;
            if (row.level == 0)
                parentKey = row.key;
            // The parent's key is part of the path, so that equal keys under two parents stay
            // apart: "b" under "a" becomes "a", the separator, "b". The rows must therefore come
            // with each level-0 header above its children.
            key.path = row.level == 0 ? row.key : parentKey + QChar(0x1F) + row.key;
        }
        keys.append(std::move(key));
    }
    return keys;
}

FeedListModel::RowKey FeedListModel::itemKey(const QList<FeedItem> &items, const FeedRow &row) {
    RowKey key;
    key.kind = row.kind;
    key.id = items[row.itemIndex].id();
    return key;
}

// The rows must all be item rows with ids not yet in the list, and their itemIndex counts in the
// list after the addition. With 50 items shown, 20 more at the end use 50 to 69; at the top they
// use 0 to 19 and the old ones move up by 20.
void FeedListModel::addItemRows(const QList<FeedItem> &added, QList<FeedRow> rows, bool atEnd) {
    if (rows.isEmpty() || added.isEmpty())
        return;
    const int count = int(rows.size());
    const qsizetype shift = added.size();
    if (atEnd) {
        // Below the rows shown: nothing on screen moves.
        const int first = footerRow() < 0 ? int(m_rows.size()) : footerRow();
        beginInsertRows(QModelIndex(), first, first + count - 1);
        // Appended before the loop, because the new rows' itemIndex already points into the joined
        // list.
        m_items.append(added);
        m_rows.insert(first, count, FeedRow());
        m_keys.insert(first, count, RowKey());
        for (int i = 0; i < count; ++i) {
            m_rows[first + i] = rows[i];
            m_keys[first + i] = itemKey(m_items, rows[i]);
            // A footer pushed down needs no update here, since the map holds item rows only.
            m_rowOfId.insert(m_items[rows[i].itemIndex].id(), first + i);
        }
        endInsertRows();
        return;
    }
    // Above the rows shown: the top row keeps its place on screen.
    Q_EMIT rowsAboutToBeUpdated();
    beginInsertRows(QModelIndex(), 0, count - 1);
    m_items = added + m_items;
    // Item positions move by the number of items, row positions in the map below by the number of
    // rows.
    for (FeedRow &row : m_rows)
        if (row.kind == FeedRow::Kind::item)
            row.itemIndex += shift;
    for (auto it = m_rowOfId.begin(); it != m_rowOfId.end(); ++it)
        it.value() += count;
    // Done before the insert, while first() is still the old top row.
    if (!m_rows.isEmpty() && m_rows.first().kind == FeedRow::Kind::item)
        m_rows.first().gapBefore = kFeedRowGap;
    m_rows.insert(0, count, FeedRow());
    m_keys.insert(0, count, RowKey());
    for (int i = 0; i < count; ++i) {
        m_rows[i] = rows[i];
        m_keys[i] = itemKey(m_items, rows[i]);
        m_rowOfId.insert(m_items[rows[i].itemIndex].id(), i);
    }
    endInsertRows();
    // The row that was first now has a gap above it.
    if (m_rows.size() > count)
        Q_EMIT dataChanged(index(count), index(count));
    Q_EMIT rowsUpdated();
}

void FeedListModel::indexRows() {
    m_rowOfId.clear();
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].kind == FeedRow::Kind::item)
            m_rowOfId.insert(m_items[m_rows[row].itemIndex].id(), row);
    }
}

void FeedListModel::resetRows(QList<FeedItem> items, QList<FeedRow> rows) {
    beginResetModel();
    // The keys read the item ids, so they are made before the list is moved away.
    m_keys = keysOf(items, rows);
    m_items = std::move(items);
    m_rows = std::move(rows);
    indexRows();
    endResetModel();
}

// Works in stages: find each new row's old position, pick the rows that can stay, remove the
// others, then insert what is missing. Rows that stay keep their persistent indexes, and with them
// the view's anchor and the delegate's pressed row.
void FeedListModel::setRows(QList<FeedItem> items, QList<FeedRow> rows) {
    QList<RowKey> keys = keysOf(items, rows);
    if (!keys.isEmpty() && keys == m_keys) {
        // The same rows (a reload): only their contents may differ.
        m_items = std::move(items);
        m_rows = std::move(rows);
        indexRows();
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = rows.size();
    // Where each new row stood before (-1: new). A key seen twice cannot be
    // followed; such lists are reset.
    QHash<RowKey, qsizetype> oldPosition;
    oldPosition.reserve(oldCount);
    for (qsizetype i = 0; i < oldCount; ++i)
        oldPosition.insert(m_keys[i], i);
    // A repeated key overwrites its earlier entry, which leaves the hash smaller than the row
    // count.
    bool unique = oldPosition.size() == oldCount;
    QList<qsizetype> from(newCount, -1);
    QList<bool> oldTaken(oldCount, false);
    for (qsizetype j = 0; unique && j < newCount; ++j) {
        const qsizetype i = oldPosition.value(keys[j], -1);
        if (i < 0)
            continue;
        // Two new rows claim the same old one.
        if (oldTaken[i])
            unique = false;
        oldTaken[i] = true;
        from[j] = i;
    }
    if (oldCount == 0 || !unique) {
        resetRows(std::move(items), std::move(rows));
        return;
    }

    // The rows that stay: the most new rows whose old positions rise in
    // order (patience sorting); every other row is removed or inserted.
    QList<qsizetype> tails;                // per length, the new row ending the best sequence
    QList<qsizetype> before(newCount, -1); // the row before this one in its sequence
    // With old positions 2, new, 0, 1 the longest rising run is 0, 1. New rows 2 and 3 stay, while
    // row 0 counts as moved: it is removed from old position 2 and inserted again at the top.
    for (qsizetype j = 0; j < newCount; ++j) {
        if (from[j] < 0)
            continue;
        // tails holds new row numbers sorted by their old positions, so a binary search finds the
        // longest sequence this row can extend.
        const auto at = std::lower_bound(tails.begin(), tails.end(), from[j],
                                         [&](qsizetype row, qsizetype old) { return from[row] < old; });
        if (at != tails.begin())
            before[j] = *(at - 1);
        if (at == tails.end())
            tails.append(j);
        else
            *at = j;
    }
    QList<bool> keepNew(newCount, false);
    QList<bool> keepOld(oldCount, false);
    // Entries in tails may come from different sequences. The real one is found by walking back
    // from its last row through before.
    for (qsizetype j = tails.isEmpty() ? -1 : tails.last(); j >= 0; j = before[j]) {
        keepNew[j] = true;
        keepOld[from[j]] = true;
    }

    const bool moves = tails.size() != oldCount || tails.size() != newCount;
    if (moves)
        Q_EMIT rowsAboutToBeUpdated();
    // Removals from the bottom up, so that the positions above stay valid.
    for (qsizetype i = oldCount - 1; i >= 0;) {
        if (keepOld[i]) {
            --i;
            continue;
        }
        // Neighbouring rows go in one removal: if old rows 2 and 3 both leave, the view gets a
        // single range 2 to 3.
        const qsizetype last = i;
        while (i >= 0 && !keepOld[i])
            --i;
        const qsizetype first = i + 1;
        beginRemoveRows(QModelIndex(), int(first), int(last));
        m_rows.remove(first, last - first + 1);
        m_keys.remove(first, last - first + 1);
        endRemoveRows();
    }
    // The rows left are the kept ones in their new order: they take the new
    // items' rows.
    m_items = std::move(items);
    // No signal is needed for this swap: the count is the same, and the dataChanged at the end
    // covers the contents.
    m_rows.clear();
    m_keys.clear();
    for (qsizetype j = 0; j < newCount; ++j) {
        if (keepNew[j]) {
            m_rows.append(rows[j]);
            m_keys.append(keys[j]);
        }
    }
    // Insertions from the top down, each at its final position.
    for (qsizetype j = 0; j < newCount;) {
        if (keepNew[j]) {
            ++j;
            continue;
        }
        const qsizetype first = j;
        while (j < newCount && !keepNew[j])
            ++j;
        beginInsertRows(QModelIndex(), int(first), int(j - 1));
        // One shift per run, then the run's rows in place.
        m_rows.insert(first, j - first, FeedRow());
        m_keys.insert(first, j - first, RowKey());
        std::copy(rows.begin() + first, rows.begin() + j, m_rows.begin() + first);
        std::copy(keys.begin() + first, keys.begin() + j, m_keys.begin() + first);
        endInsertRows();
    }
    // Rebuilt before the closing signals, so that their receivers can look up rows by id.
    indexRows();
    // Kept rows may show new texts, counts or times.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
    if (moves)
        Q_EMIT rowsUpdated();
}

QSet<qint64> FeedListModel::highlightedIds() const {
    QSet<qint64> ids = m_tickedIds;
    if (m_detailItemId)
        ids.insert(*m_detailItemId);
    return ids;
}

void FeedListModel::repaintIds(const QSet<qint64> &ids) {
    for (qint64 id : ids) {
        // An item without a row is skipped.
        const int row = m_rowOfId.value(id, -1);
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row));
    }
}

void FeedListModel::setMarks(std::optional<qint64> detailItemId, QSet<qint64> tickedIds, bool selectionMode) {
    // Without this test, a call that changes nothing would restart the fade.
    if (m_detailItemId == detailItemId && m_tickedIds == tickedIds && m_selectionMode == selectionMode)
        return;
    // Taken before the members below are overwritten.
    const QSet<qint64> before = highlightedIds();
    const bool modeChanged = m_selectionMode != selectionMode;
    m_detailItemId = detailItemId;
    m_tickedIds = std::move(tickedIds);
    m_selectionMode = selectionMode;
    const QSet<qint64> after = highlightedIds();
    // Rows whose background changes fade over 200 ms.
    QSet<qint64> changed = before;
    changed.unite(after);
    // Keeps the ids that are in one set but not both: before 1, 2 and after 2, 3 gives 1, 3. An
    // item that goes from open to ticked stays highlighted and does not fade.
    changed.subtract(QSet<qint64>(before).intersect(after));
    if (!changed.isEmpty()) {
        m_fading = changed;
        // start() does nothing on a running animation, so it is stopped first and the new fade
        // begins at 0.
        m_fade->stop();
        m_fade->start();
    }
    // The selection mode affects how every card is drawn, not just those whose highlight changed.
    if (modeChanged && !m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
    else
        repaintIds(changed);
}

qreal FeedListModel::highlightLevel(int row) const {
    const FeedItem *item = itemAt(row);
    if (!item)
        return 0;
    const bool now = isHighlighted(row);
    if (!m_fading.contains(item->id()) || m_fade->state() != QAbstractAnimation::Running)
        return now ? 1 : 0;
    // 50 ms into the 200 ms, t is 0.25: a row gaining its highlight is at 0.25, one losing it at
    // 0.75.
    const qreal t = m_fade->currentValue().toReal();
    return now ? t : 1 - t;
}

// The view's layout asks for every row's index on each pass (a next page
// lays out all rows again): the bounds are checked here, without the base
// class's two virtual count calls per index.
QModelIndex FeedListModel::index(int row, int column, const QModelIndex &parent) const {
    if (parent.isValid() || column != 0 || row < 0 || row >= m_rows.size())
        return {};
    return createIndex(row, column);
}

int FeedListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

// Null for headers, the footer and rows out of range. The pointer leads into m_items, so don't
// keep it across an update.
const FeedItem *FeedListModel::itemAt(int row) const {
    if (row < 0 || row >= m_rows.size() || m_rows[row].kind != FeedRow::Kind::item)
        return nullptr;
    return &m_items[m_rows[row].itemIndex];
}

// A footer counts only as the last row; -1 means there is none, and addItemRows() then appends at
// the very end.
int FeedListModel::footerRow() const {
    return m_rows.isEmpty() || m_rows.last().kind != FeedRow::Kind::footer ? -1 : int(m_rows.size()) - 1;
}

// Gives -1 when the item has no row.
int FeedListModel::rowOfItem(qint64 itemId) const {
    return m_rowOfId.value(itemId, -1);
}

bool FeedListModel::isHighlighted(int row) const {
    const FeedItem *item = itemAt(row);
    return item && ((m_detailItemId && *m_detailItemId == item->id()) || m_tickedIds.contains(item->id()));
}

bool FeedListModel::isTicked(int row) const {
    const FeedItem *item = itemAt(row);
    return item && m_tickedIds.contains(item->id());
}

QVariant FeedListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const FeedRow &row = m_rows[index.row()];
    switch (role) {
    case KindRole:
        return int(row.kind);
    case ItemIdRole:
        return row.kind == FeedRow::Kind::item ? QVariant(m_items[row.itemIndex].id()) : QVariant();
    case GroupKeyRole:
        return row.kind == FeedRow::Kind::header ? QVariant(row.key) : QVariant();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // A header titled "A" with 3 items reads "A · 3". Item rows give title and time on one
        // line and the preview on the next, so screen readers get what the delegate paints by
        // hand. The footer gives no text.
        if (row.kind == FeedRow::Kind::header)
            return row.title + QStringLiteral(" · ") + QString::number(row.count);
        if (row.kind == FeedRow::Kind::item) {
            const FeedItem &item = m_items[row.itemIndex];
            const QString time = timeText ? timeText(item.displayTime()) : QString();
            return item.chatTitle() + QStringLiteral(" · ") + time + QStringLiteral("\n") +
                   item.feedPreview();
        }
        return {};
    default:
        return {};
    }
}
