#include "widgets/feed/feed_grouping.h"

#include "models/feed_match.h"

#include <QHash>
#include <QMutex>

#include <algorithm>

FeedTimeline::FeedTimeline(const QList<FeedItem> &items, qint64 nowMs) : m_items(items) {
    m_times.reserve(items.size());
    m_ids.reserve(items.size());
    for (const FeedItem &item : items) {
        const std::optional<QDateTime> &stamp = item.publishedAt() ? item.publishedAt() : item.collectedAt();
        m_times.append(stamp ? stamp->toMSecsSinceEpoch() : nowMs);
        m_ids.append(item.id());
    }
}

bool FeedTimeline::newerFirst(qsizetype a, qsizetype b) const {
    if (m_times[a] != m_times[b])
        return m_times[a] > m_times[b];
    return m_ids[a] > m_ids[b];
}

namespace {

// An enabled subscription's keywords as positions in the distinct lowered
// needles of all of them: an item's text is searched for each needle at most
// once, however many subscriptions name it (and the item keeps the answer).
struct PreparedSubscription {
    qsizetype position = 0;     // in the subscription list
    QList<qsizetype> needleIds; // into the distinct needles
    bool anyText = false;       // no keywords, or a blank one
};

// One stamp per arrangement of the enabled subscriptions and the selected
// one (the last arrangement seen keeps its stamp, any other takes a new
// one): an item keeps its answer for as long as the same one is asked about.
quint64 assignmentStamp(const QList<SubscriptionRecord> &subscriptions, qsizetype selected) {
    QStringList signature{QString::number(selected)};
    for (qsizetype i = 0; i < subscriptions.size(); ++i) {
        const SubscriptionRecord &s = subscriptions[i];
        if (!s.isEnabled())
            continue;
        signature << QString::number(i) << s.sourceChatId() << s.sourceCode() << s.sourceChatTitle()
                  << s.keyword() << QString::number(s.keywords().size());
        signature += s.keywords();
    }
    static QMutex mutex;
    static QStringList last;
    static quint64 lastStamp = 0;
    const QMutexLocker lock(&mutex);
    if (lastStamp == 0 || last != signature) {
        last = std::move(signature);
        ++lastStamp;
    }
    return lastStamp;
}

} // namespace

FeedSubscriptionAssignment::FeedSubscriptionAssignment(const QList<FeedItem> &items,
                                                       const QList<SubscriptionRecord> &subscriptions,
                                                       std::optional<qint64> selectedSubscriptionId) {
    // Paused subscriptions never claim items, even the selected one.
    QList<SubscriptionMatcher> matchers;
    QList<PreparedSubscription> prepared;
    QStringList needles;
    QHash<QString, qsizetype> needleIds;
    qsizetype selected = -1;
    for (qsizetype i = 0; i < subscriptions.size(); ++i) {
        if (!subscriptions[i].isEnabled())
            continue;
        if (selected < 0 && selectedSubscriptionId && subscriptions[i].id() == *selectedSubscriptionId)
            selected = prepared.size();
        matchers.append(SubscriptionMatcher(subscriptions[i]));
        PreparedSubscription one;
        one.position = i;
        one.anyText = matchers.last().needles().isEmpty();
        for (const QString &needle : matchers.last().needles()) {
            one.anyText = one.anyText || needle.isEmpty();
            const auto found = needleIds.constFind(needle);
            one.needleIds.append(found != needleIds.constEnd() ? *found : needles.size());
            if (found == needleIds.constEnd()) {
                needleIds.insert(needle, needles.size());
                needles.append(needle);
            }
        }
        prepared.append(std::move(one));
    }
    // The selected subscription is tried first, then the others in order.
    QList<qsizetype> order;
    if (selected >= 0)
        order.append(selected);
    for (qsizetype k = 0; k < prepared.size(); ++k) {
        if (k != selected)
            order.append(k);
    }
    const quint64 stamp = assignmentStamp(subscriptions, selected);
    const FeedKeywordSet keywords(std::move(needles));
    m_assigned.reserve(items.size());
    for (const FeedItem &item : items) {
        qsizetype answer = item.keptSubscription(stamp);
        if (answer != -2) {
            m_assigned.append(answer);
            continue;
        }
        answer = -1;
        if (!order.isEmpty()) {
            const FeedMatchTarget target(item);
            const auto has = [&](qsizetype id) { return keywords.foundIn(item, id); };
            for (qsizetype k : order) {
                const PreparedSubscription &one = prepared[k];
                if (!matchers[k].matchesSource(target))
                    continue;
                if (one.anyText || std::any_of(one.needleIds.begin(), one.needleIds.end(), has)) {
                    answer = one.position;
                    break;
                }
            }
        }
        item.keepSubscription(stamp, answer);
        m_assigned.append(answer);
    }
}

QString feedSubscriptionGroupKey(const SubscriptionRecord &subscription) {
    return QStringLiteral("keyword:sub:") + QString::number(subscription.id());
}

namespace {

FeedGroupNode makeNode(const QString &key, const QString &title, int level) {
    FeedGroupNode node;
    node.key = key;
    node.title = title;
    node.level = level;
    return node;
}

void summarise(FeedGroupNode &node, const FeedTimeline &timeline) {
    node.newestMs = 0; // 1970-01-01 for an empty node
    node.itemCount = 0;
    if (node.children.isEmpty()) {
        node.itemCount = int(node.items.size());
        bool first = true;
        for (qsizetype i : node.items) {
            node.newestMs = first ? timeline.timeOf(i) : qMax(node.newestMs, timeline.timeOf(i));
            first = false;
        }
        return;
    }
    bool first = true;
    for (FeedGroupNode &child : node.children) {
        summarise(child, timeline);
        node.itemCount += child.itemCount;
        node.newestMs = first ? child.newestMs : qMax(node.newestMs, child.newestMs);
        first = false;
    }
}

} // namespace

QList<FeedGroupNode> buildFeedGroups(const FeedTimeline &timeline,
                                     const QList<SubscriptionRecord> &subscriptions,
                                     const FeedSubscriptionAssignment &assignment, FeedGroupingMode mode,
                                     const QString &allMessagesTitle) {
    QList<FeedGroupNode> top;
    if (mode == FeedGroupingMode::timeDesc)
        return top;
    const bool keywordFirst = mode == FeedGroupingMode::keywordFirst;
    // Groups are found by small numbers: a subscription by its position + 1
    // (0 for all messages), a source by the order it first appears in.
    QList<QString> subscriptionKeys(subscriptions.size() + 1);
    QList<QString> subscriptionTitles(subscriptions.size() + 1);
    subscriptionKeys[0] = kFeedAllMessagesKey;
    subscriptionTitles[0] = allMessagesTitle;
    QHash<QString, qsizetype> sourceIds;
    QList<qsizetype> outerPositions;        // outer number -> position in `top`, or -1
    QList<QList<qsizetype>> innerPositions; // [outer][inner] -> position in its children, or -1
    const QList<FeedItem> &items = timeline.items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const FeedItem &item = items[i];
        const qsizetype s = assignment.subscriptionOf(i) + 1;
        if (s > 0 && subscriptionKeys[s].isEmpty()) {
            subscriptionKeys[s] = feedSubscriptionGroupKey(subscriptions[s - 1]);
            subscriptionTitles[s] = subscriptions[s - 1].keywordDisplayLabel();
        }
        const QString &sourceKey = item.sourceIdentity();
        qsizetype source = sourceIds.value(sourceKey, -1);
        if (source < 0) {
            source = sourceIds.size();
            sourceIds.insert(sourceKey, source);
        }
        const qsizetype outer = keywordFirst ? s : source;
        const qsizetype inner = keywordFirst ? source : s;
        if (outer >= outerPositions.size()) {
            outerPositions.resize(outer + 1, -1);
            innerPositions.resize(outer + 1);
        }
        // Titles come from the item that creates the group.
        if (outerPositions[outer] < 0) {
            outerPositions[outer] = top.size();
            top.append(keywordFirst ? makeNode(subscriptionKeys[s], subscriptionTitles[s], 0)
                                    : makeNode(sourceKey, item.chatTitle(), 0));
        }
        FeedGroupNode &outerNode = top[outerPositions[outer]];
        QList<qsizetype> &inners = innerPositions[outer];
        if (inner >= inners.size())
            inners.resize(inner + 1, -1);
        qsizetype child = inners[inner];
        if (child < 0) {
            child = outerNode.children.size();
            inners[inner] = child;
            outerNode.children.append(keywordFirst ? makeNode(sourceKey, item.chatTitle(), 1)
                                                   : makeNode(subscriptionKeys[s], subscriptionTitles[s], 1));
        }
        outerNode.children[child].items.append(i);
    }
    sortFeedGroupsByNewest(top, timeline);
    return top;
}

void sortFeedGroupsByNewest(QList<FeedGroupNode> &nodes, const FeedTimeline &timeline) {
    for (FeedGroupNode &node : nodes) {
        if (node.children.isEmpty())
            std::sort(node.items.begin(), node.items.end(),
                      [&](qsizetype a, qsizetype b) { return timeline.newerFirst(a, b); });
        else
            sortFeedGroupsByNewest(node.children, timeline);
        summarise(node, timeline);
    }
    std::sort(nodes.begin(), nodes.end(), [](const FeedGroupNode &a, const FeedGroupNode &b) {
        if (a.newestMs != b.newestMs)
            return a.newestMs > b.newestMs;
        return a.key < b.key; // UTF-16 code units
    });
}

QList<qsizetype> feedItemsNewestFirst(const FeedTimeline &timeline) {
    QList<qsizetype> order(timeline.items().size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](qsizetype a, qsizetype b) { return timeline.newerFirst(a, b); });
    return order;
}

namespace {

void flattenInto(QList<FeedRow> &rows, const QList<FeedGroupNode> &nodes, const QSet<QString> &collapsedKeys,
                 FeedGroupingMode mode) {
    for (const FeedGroupNode &node : nodes) {
        FeedRow header;
        header.kind = FeedRow::Kind::header;
        header.key = node.key;
        header.title = node.title;
        header.level = node.level;
        header.count = node.itemCount;
        header.icon = node.level == 1                         ? AppIconGlyph::folder
                      : mode == FeedGroupingMode::sourceFirst ? AppIconGlyph::source
                                                              : AppIconGlyph::tag;
        header.collapsed = collapsedKeys.contains(node.key);
        rows.append(header);
        if (header.collapsed)
            continue;
        if (!node.children.isEmpty()) {
            flattenInto(rows, node.children, collapsedKeys, mode);
            continue;
        }
        for (qsizetype i : node.items) {
            FeedRow row;
            row.itemIndex = i;
            row.indented = true;
            rows.append(row);
        }
    }
}

// 8 pixels next to a header, 2 between other entries, none before the first.
void setGaps(QList<FeedRow> &rows, bool headerGaps) {
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i == 0) {
            rows[i].gapBefore = 0;
            continue;
        }
        const bool header =
            rows[i].kind == FeedRow::Kind::header || rows[i - 1].kind == FeedRow::Kind::header;
        rows[i].gapBefore = headerGaps && header ? 8 : kFeedRowGap;
    }
}

} // namespace

QList<FeedRow> flattenFeedGroups(const QList<FeedGroupNode> &nodes, const QSet<QString> &collapsedKeys,
                                 FeedGroupingMode mode) {
    QList<FeedRow> rows;
    // Every item and every group at most, and the footer.
    qsizetype most = 1;
    for (const FeedGroupNode &node : nodes)
        most += 1 + node.children.size() + node.itemCount;
    rows.reserve(most);
    flattenInto(rows, nodes, collapsedKeys, mode);
    FeedRow footer;
    footer.kind = FeedRow::Kind::footer;
    rows.append(footer);
    setGaps(rows, true);
    return rows;
}

QList<FeedRow> chronologicalFeedRows(const FeedTimeline &timeline) {
    const QList<qsizetype> order = feedItemsNewestFirst(timeline);
    QList<FeedRow> rows;
    rows.reserve(order.size() + 1);
    for (qsizetype i : order) {
        FeedRow row;
        row.itemIndex = i;
        rows.append(row);
    }
    FeedRow footer;
    footer.kind = FeedRow::Kind::footer;
    rows.append(footer);
    setGaps(rows, false);
    return rows;
}

QList<FeedRow> chronologicalRowsOfAdded(const QList<FeedItem> &items, qsizetype count, bool atEnd,
                                        qsizetype neighbour, qint64 nowMs) {
    // The shown item first, then the added ones: one small timeline that
    // compares them exactly as the whole list's would.
    const qsizetype first = atEnd ? items.size() - count : 0;
    QList<FeedItem> some{items[neighbour]};
    some.append(items.mid(first, count));
    const QList<qsizetype> order = feedItemsNewestFirst(FeedTimeline(some, nowMs));
    if (order.isEmpty() || (atEnd ? order.first() : order.last()) != 0)
        return {};
    QList<FeedRow> rows;
    rows.reserve(count);
    for (qsizetype i : order) {
        if (i == 0)
            continue;
        FeedRow row;
        row.itemIndex = first + i - 1;
        row.gapBefore = rows.isEmpty() && !atEnd ? 0 : kFeedRowGap;
        rows.append(row);
    }
    return rows;
}
