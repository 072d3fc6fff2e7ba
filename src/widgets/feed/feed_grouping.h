#pragma once

#include "core/theme/app_icons.h"
#include "models/feed_item.h"
#include "models/subscription_record.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// How the feed pane arranges the loaded items.
enum class FeedGroupingMode { timeDesc, keywordFirst, sourceFirst };

// One group of the feed tree. Level-0 nodes hold children only, level-1 nodes
// hold items only (as positions in the feed list they were built from).
struct FeedGroupNode {
    QString key;
    QString title;
    int level = 0;
    QList<FeedGroupNode> children; // in insertion order until sorted
    QList<qsizetype> items;        // positions in the feed list
    qint64 newestDisplayTime = 0;  // newest display time, ms since the epoch
    int itemCount = 0;
};

// Display times and ids of a feed list, read once: an item without any time
// takes the same "now" in every comparison, so the order stays consistent.
class FeedTimeline {
public:
    // An item's sort key: its display time (ms since the epoch) and id.
    struct Stamp {
        qint64 ms = 0;
        qint64 id = 0;
    };

    FeedTimeline(const QList<FeedItem> &items, qint64 nowMs);
    qint64 timeOf(qsizetype index) const { return m_stamps[index].ms; }
    // Later display time first, then the larger id.
    bool newerFirst(qsizetype a, qsizetype b) const { return newer(m_stamps[a], m_stamps[b]); }
    static bool newer(const Stamp &a, const Stamp &b) { return a.ms != b.ms ? a.ms > b.ms : a.id > b.id; }
    const QList<FeedItem> &items() const { return m_items; }
    const QList<Stamp> &stamps() const { return m_stamps; }

private:
    const QList<FeedItem> &m_items;
    QList<Stamp> m_stamps; // one small key per item, side by side for the sorts
};

// The subscription each item is grouped under, worked out once per feed and
// subscription list: the selected one when it is enabled and matches, else the
// first enabled one that matches, else none.
class FeedSubscriptionAssignment {
public:
    FeedSubscriptionAssignment(const QList<FeedItem> &items, const QList<SubscriptionRecord> &subscriptions,
                               std::optional<qint64> selectedSubscriptionId);
    // Position in `subscriptions`, or -1 for none.
    qsizetype subscriptionOf(qsizetype itemIndex) const { return m_assigned[itemIndex]; }

private:
    QList<qsizetype> m_assigned;
};

inline const QString kFeedAllMessagesKey = QStringLiteral("keyword:all");
QString feedSubscriptionGroupKey(const SubscriptionRecord &subscription);

// The sorted two-level tree for a grouped mode. `allMessagesTitle` is the
// looked-up title of the group of items no subscription claims.
QList<FeedGroupNode> buildFeedGroups(const FeedTimeline &timeline,
                                     const QList<SubscriptionRecord> &subscriptions,
                                     const FeedSubscriptionAssignment &assignment, FeedGroupingMode mode,
                                     const QString &allMessagesTitle);
// Positions of the items newest first.
QList<qsizetype> feedItemsNewestFirst(const FeedTimeline &timeline);

// One entry of a feed list: a group header, an item or the load-more footer.
struct FeedRow {
    enum class Kind { header, item, footer };
    Kind kind = Kind::item;
    int gapBefore = 0;
    // Headers.
    QString key;
    QString title;
    int level = 0;
    int count = 0;
    AppIconGlyph icon = AppIconGlyph::folder;
    bool collapsed = false;
    // Items.
    qsizetype itemIndex = -1;
    bool indented = false;
};

QList<FeedRow> flattenFeedGroups(const QList<FeedGroupNode> &nodes, const QSet<QString> &collapsedKeys,
                                 FeedGroupingMode mode);
QList<FeedRow> chronologicalFeedRows(const FeedTimeline &timeline);
// The gap above an item row that is not the first, in the chronological rows.
inline constexpr int kFeedRowGap = 2;
// The rows of `count` items added to a feed shown in the chronological rows:
// at the end of `items` (`atEnd`) or at its start. They are newest first
// and, since they must all go below the last shown row or above the first,
// `neighbour` (the position of that shown item) sorts after them or before
// them; empty when it does not, and the rows must be arranged anew.
QList<FeedRow> chronologicalRowsOfAdded(const QList<FeedItem> &items, qsizetype count, bool atEnd,
                                        qsizetype neighbour, qint64 nowMs);
