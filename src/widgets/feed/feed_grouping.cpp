#include "widgets/feed/feed_grouping.h"

#include "models/feed_match.h"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cstring>
#include <vector>

FeedTimeline::FeedTimeline(const QList<FeedItem> &items, qint64 nowMs) : m_items(items) {
    m_stamps.resize(items.size());
    Stamp *stamp = m_stamps.data();
    for (const FeedItem &item : items) {
        const std::optional<QDateTime> &time = item.publishedAt() ? item.publishedAt() : item.collectedAt();
        *stamp++ = {time ? time->toMSecsSinceEpoch() : nowMs, item.id()};
    }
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

// What the sorts order: the timeline's key of an item and its position,
// side by side, so that a comparison reads no other memory.
struct SortKey {
    FeedTimeline::Stamp stamp;
    qsizetype index;
};

bool newerKey(const SortKey &a, const SortKey &b) {
    return FeedTimeline::newer(a.stamp, b.stamp);
}

// A group while the tree is made: where its items are among the sorted keys
// (leaves) or which leaves it holds (level 0), and what it is ordered by.
struct PendingGroup {
    QString key;
    QString title;
    size_t first = 0; // leaves: range in the keys
    size_t count = 0; // leaves: items; level 0: items of its leaves
    qint64 newestDisplayTime = 0;
    std::vector<size_t> leaves; // level 0: in the order they were made
};

// Source keys numbered in the order they first come, in open tables with
// fixed hashes: every process probes alike (QHash seeds its hash per
// process). Items of one chat mostly share one copy of its key
// (FeedItem::sourceIdentity), so a key is first looked up by the address of
// its text, which reads nothing but the item; only an address not seen yet
// is looked up by the text.
class SourceNumbers {
public:
    SourceNumbers() : m_byText(64), m_byAddress(64) {}
    // The number of `key`, a new one when it is new. `key` must outlive this.
    size_t numberOf(const QString &key) {
        const QChar *text = key.constData();
        const size_t size = size_t(key.size());
        const size_t mask = m_byAddress.size() - 1;
        for (size_t at = addressHash(text) & mask;; at = (at + 1) & mask) {
            AddressSlot &slot = m_byAddress[at];
            if (slot.text == text && slot.size == size)
                return slot.number;
            if (!slot.text) {
                const size_t number = byText(key);
                slot = {text, size, number};
                if (2 * ++m_addresses > m_byAddress.size())
                    m_byAddress =
                        grown(m_byAddress, [](const AddressSlot &s) { return addressHash(s.text); });
                return number;
            }
        }
    }

private:
    struct TextSlot {
        size_t hash = 0;
        const QString *key = nullptr;
        size_t number = 0;
    };
    struct AddressSlot {
        const QChar *text = nullptr;
        size_t size = 0;
        size_t number = 0;
    };

    size_t byText(const QString &key) {
        const size_t hash = textHash(key);
        const size_t mask = m_byText.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            TextSlot &slot = m_byText[at];
            if (!slot.key) {
                slot = {hash, &key, m_count++};
                if (2 * m_count > m_byText.size())
                    m_byText = grown(m_byText, [](const TextSlot &s) { return s.hash; });
                return m_count - 1;
            }
            if (slot.hash == hash && *slot.key == key)
                return slot.number;
        }
    }
    static size_t addressHash(const QChar *text) {
        const quint64 hash = quint64(quintptr(text)) * 0x9E3779B97F4A7C15ULL;
        return size_t(hash ^ (hash >> 32));
    }
    // Four code units at a time: a short chain of multiplications per key.
    static size_t textHash(const QString &key) {
        const char *data = reinterpret_cast<const char *>(key.constData());
        size_t left = size_t(key.size()) * sizeof(QChar);
        quint64 hash = 0x9E3779B97F4A7C15ULL ^ left;
        for (; left >= 8; left -= 8, data += 8) {
            quint64 word;
            std::memcpy(&word, data, 8);
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDULL;
            hash ^= hash >> 32;
        }
        if (left > 0) {
            quint64 word = 0;
            std::memcpy(&word, data, left);
            hash = (hash ^ word) * 0xC4CEB9FE1A85EC53ULL;
        }
        return size_t(hash ^ (hash >> 29));
    }
    // The same slots in a table twice the size.
    template <typename Slot, typename Hash>
    static std::vector<Slot> grown(const std::vector<Slot> &slots, Hash hashOf) {
        std::vector<Slot> bigger(slots.size() * 2);
        const size_t mask = bigger.size() - 1;
        for (const Slot &slot : slots) {
            if (!used(slot))
                continue;
            size_t at = hashOf(slot) & mask;
            while (used(bigger[at]))
                at = (at + 1) & mask;
            bigger[at] = slot;
        }
        return bigger;
    }
    static bool used(const TextSlot &slot) { return slot.key != nullptr; }
    static bool used(const AddressSlot &slot) { return slot.text != nullptr; }

    std::vector<TextSlot> m_byText;       // a power of two, at most half full
    std::vector<AddressSlot> m_byAddress; // a power of two, at most half full
    size_t m_count = 0;
    size_t m_addresses = 0;
};

// Newest first, ties by key (UTF-16 code units).
void orderByNewest(std::vector<size_t> &order, const std::vector<PendingGroup> &groups) {
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const PendingGroup &x = groups[a];
        const PendingGroup &y = groups[b];
        if (x.newestDisplayTime != y.newestDisplayTime)
            return x.newestDisplayTime > y.newestDisplayTime;
        return x.key < y.key;
    });
}

PendingGroup pendingGroup(const QString &key, QString title) {
    PendingGroup group;
    group.key = key;
    group.title = std::move(title);
    return group;
}

FeedGroupNode makeNode(const PendingGroup &group, int level) {
    FeedGroupNode node;
    node.key = group.key;
    node.title = group.title;
    node.level = level;
    node.newestDisplayTime = group.newestDisplayTime;
    node.itemCount = int(group.count);
    return node;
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
    const QList<FeedItem> &items = timeline.items();
    const size_t count = size_t(items.size());
    // Groups are found by small numbers: a subscription by its position + 1
    // (0 for all messages), a source by the order it first appears in. The
    // groups are made in the order their first items come, and take their
    // titles from them. The tables are std::vector: their element access,
    // once per item, never checks for sharing as QList's does.
    std::vector<QString> subscriptionKeys(size_t(subscriptions.size()) + 1);
    std::vector<QString> subscriptionTitles(size_t(subscriptions.size()) + 1);
    subscriptionKeys[0] = kFeedAllMessagesKey;
    subscriptionTitles[0] = allMessagesTitle;
    SourceNumbers sourceNumbers;
    std::vector<size_t> outerGroups; // outer number -> index in `outers` + 1, or 0
    std::vector<std::vector<size_t>>
        innerGroups; // [outer index][inner number] -> index in `leaves` + 1, or 0
    std::vector<PendingGroup> outers;
    std::vector<PendingGroup> leaves;
    std::vector<size_t> leafOf(count); // per item
    for (size_t i = 0; i < count; ++i) {
        const size_t s = size_t(assignment.subscriptionOf(qsizetype(i)) + 1);
        if (s > 0 && subscriptionKeys[s].isEmpty()) {
            subscriptionKeys[s] = feedSubscriptionGroupKey(subscriptions[qsizetype(s) - 1]);
            subscriptionTitles[s] = subscriptions[qsizetype(s) - 1].keywordDisplayLabel();
        }
        const FeedItem &item = items[qsizetype(i)];
        const QString &sourceKey = item.sourceIdentity();
        const size_t source = sourceNumbers.numberOf(sourceKey);
        const size_t outer = keywordFirst ? s : source;
        const size_t inner = keywordFirst ? source : s;
        if (outer >= outerGroups.size())
            outerGroups.resize(outer + 1, 0);
        if (outerGroups[outer] == 0) {
            outers.push_back(keywordFirst ? pendingGroup(subscriptionKeys[s], subscriptionTitles[s])
                                          : pendingGroup(sourceKey, item.chatTitle()));
            innerGroups.emplace_back();
            outerGroups[outer] = outers.size();
        }
        const size_t outerGroup = outerGroups[outer] - 1;
        std::vector<size_t> &inners = innerGroups[outerGroup];
        if (inner >= inners.size())
            inners.resize(inner + 1, 0);
        if (inners[inner] == 0) {
            leaves.push_back(keywordFirst ? pendingGroup(sourceKey, item.chatTitle())
                                          : pendingGroup(subscriptionKeys[s], subscriptionTitles[s]));
            inners[inner] = leaves.size();
            outers[outerGroup].leaves.push_back(leaves.size() - 1);
        }
        leafOf[i] = inners[inner] - 1;
        ++leaves[leafOf[i]].count;
    }

    // The items' keys leaf by leaf (each leaf's range placed by counting),
    // then each range sorted newest first: small sorts of small keys.
    std::vector<size_t> fill(leaves.size());
    size_t next = 0;
    for (size_t l = 0; l < leaves.size(); ++l) {
        leaves[l].first = next;
        fill[l] = next;
        next += leaves[l].count;
    }
    std::vector<SortKey> keys(count);
    const FeedTimeline::Stamp *stamps = timeline.stamps().constData();
    for (size_t i = 0; i < count; ++i)
        keys[fill[leafOf[i]]++] = {stamps[i], qsizetype(i)};
    for (PendingGroup &leaf : leaves) {
        const auto begin = keys.begin() + std::ptrdiff_t(leaf.first);
        std::sort(begin, begin + std::ptrdiff_t(leaf.count), newerKey);
        leaf.newestDisplayTime = begin->stamp.ms;
    }
    std::vector<size_t> outerOrder(outers.size());
    for (size_t o = 0; o < outers.size(); ++o) {
        PendingGroup &group = outers[o];
        outerOrder[o] = o;
        orderByNewest(group.leaves, leaves);
        group.newestDisplayTime = leaves[group.leaves.front()].newestDisplayTime;
        for (size_t l : group.leaves)
            group.count += leaves[l].count;
    }
    orderByNewest(outerOrder, outers);

    top.reserve(qsizetype(outers.size()));
    for (size_t o : outerOrder) {
        const PendingGroup &group = outers[o];
        FeedGroupNode &node = top.emplaceBack(makeNode(group, 0));
        node.children.reserve(qsizetype(group.leaves.size()));
        for (size_t l : group.leaves) {
            const PendingGroup &leaf = leaves[l];
            FeedGroupNode &child = node.children.emplaceBack(makeNode(leaf, 1));
            child.items.resize(qsizetype(leaf.count));
            qsizetype *out = child.items.data();
            for (size_t k = 0; k < leaf.count; ++k)
                out[k] = keys[leaf.first + k].index;
        }
    }
    return top;
}

QList<qsizetype> feedItemsNewestFirst(const FeedTimeline &timeline) {
    const QList<FeedTimeline::Stamp> &stamps = timeline.stamps();
    std::vector<SortKey> keys(size_t(stamps.size()));
    for (qsizetype i = 0; i < stamps.size(); ++i)
        keys[size_t(i)] = {stamps[i], i};
    std::sort(keys.begin(), keys.end(), newerKey);
    QList<qsizetype> order(stamps.size());
    qsizetype *out = order.data();
    for (const SortKey &key : keys)
        *out++ = key.index;
    return order;
}

namespace {

// 8 pixels next to a header (when `headerGaps`), 2 between other entries,
// none before the first.
FeedRow &appendRow(QList<FeedRow> &rows, FeedRow::Kind kind, bool headerGaps) {
    const bool first = rows.isEmpty();
    const bool nextToHeader = headerGaps && (kind == FeedRow::Kind::header ||
                                             (!first && rows.last().kind == FeedRow::Kind::header));
    FeedRow &row = rows.emplaceBack();
    row.kind = kind;
    row.gapBefore = first ? 0 : nextToHeader ? 8 : kFeedRowGap;
    return row;
}

void flattenInto(QList<FeedRow> &rows, const QList<FeedGroupNode> &nodes, const QSet<QString> &collapsedKeys,
                 FeedGroupingMode mode) {
    for (const FeedGroupNode &node : nodes) {
        FeedRow &header = appendRow(rows, FeedRow::Kind::header, true);
        header.key = node.key;
        header.title = node.title;
        header.level = node.level;
        header.count = node.itemCount;
        header.icon = node.level == 1                         ? AppIconGlyph::folder
                      : mode == FeedGroupingMode::sourceFirst ? AppIconGlyph::source
                                                              : AppIconGlyph::tag;
        header.collapsed = collapsedKeys.contains(node.key);
        if (header.collapsed)
            continue;
        if (!node.children.isEmpty()) {
            flattenInto(rows, node.children, collapsedKeys, mode);
            continue;
        }
        for (qsizetype i : node.items) {
            FeedRow &row = appendRow(rows, FeedRow::Kind::item, true);
            row.itemIndex = i;
            row.indented = true;
        }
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
    appendRow(rows, FeedRow::Kind::footer, true);
    return rows;
}

QList<FeedRow> chronologicalFeedRows(const FeedTimeline &timeline) {
    const QList<qsizetype> order = feedItemsNewestFirst(timeline);
    QList<FeedRow> rows;
    rows.reserve(order.size() + 1);
    for (qsizetype i : order)
        appendRow(rows, FeedRow::Kind::item, false).itemIndex = i;
    appendRow(rows, FeedRow::Kind::footer, false);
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
