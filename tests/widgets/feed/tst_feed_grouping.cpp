// Grouping, ordering and flattening of the feed tree.
#include "widgets/feed/feed_grouping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <thread>

namespace {

// An empty chat leaves the chat id out, and the item then forms a source of its own, keyed like
// "item:1". Negative minutes leave the time out, which makes the item undated. Other values are
// minutes after one fixed UTC instant, so a larger number is a newer item.
FeedItem item(qint64 id, const QString &chat, const QString &title, const QString &text, qint64 minutes) {
    QJsonObject o{{"id", id}, {"content_text", text}, {"external_chat_name", title}};
    if (!chat.isEmpty())
        o.insert("external_chat_id", chat);
    if (minutes >= 0)
        o.insert("published_at",
                 QDateTime::fromSecsSinceEpoch(1'800'000'000 + minutes * 60, Qt::UTC).toString(Qt::ISODate));
    return FeedItem::fromJson(o);
}

// Without a chat the source field is omitted and the subscription takes items from every source.
// An empty keyword list is allowed and matches whatever text comes from those sources.
SubscriptionRecord subscription(qint64 id, const QStringList &keywords, const QString &chat = {},
                                bool enabled = true) {
    QJsonObject o{{"id", id}, {"keywords", QJsonArray::fromStringList(keywords)}, {"is_enabled", enabled}};
    if (!chat.isEmpty())
        o.insert("source_chat_id", chat);
    return SubscriptionRecord::fromJson(o);
}

// "key(count)[children or item ids]" for a compact comparison.
QString describe(const QList<FeedGroupNode> &nodes, const QList<FeedItem> &items) {
    // Works recursively: a node with children prints them in its brackets, a node without prints
    // its items. Titles and times are left out, so comparisons rest on keys, counts and order
    // alone.
    QStringList parts;
    for (const FeedGroupNode &n : nodes) {
        QString s = n.key + QStringLiteral("(%1)").arg(n.itemCount);
        if (!n.children.isEmpty()) {
            s += QLatin1Char('[') + describe(n.children, items) + QLatin1Char(']');
        } else {
            QStringList ids;
            // Nodes hold positions in the item list, not ids. The same list that was grouped must
            // therefore be passed in, or the printed ids would belong to other items.
            for (qsizetype i : n.items)
                ids << QString::number(items[i].id());
            s += QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
        }
        parts << s;
    }
    return parts.join(QLatin1Char(' '));
}

// In milliseconds, 100 000 seconds (about 1666 minutes) after the base instant used by item(). The
// largest offset in these tests is 199 minutes, so "now" is later than any dated item.
const qint64 kNow = 1'800'100'000'000;

} // namespace

// The tests follow the feed's own path: a timeline gives the items their times, an assignment
// gives each item at most one subscription, buildFeedGroups joins the two into a two-level tree,
// and flattenFeedGroups turns that into rows. The steps refer to items by index, so timeline and
// assignment must be built from the same list in the same order.
class TestFeedGrouping : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groups_data() {
        QTest::addColumn<QList<FeedItem>>("items");
        QTest::addColumn<QList<SubscriptionRecord>>("subscriptions");
        QTest::addColumn<qint64>("selected"); // 0: none
        // Cast to FeedGroupingMode below: 1 puts the keyword groups outside and the sources
        // inside, 2 the other way round.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");

        const QList<FeedItem> two{item(1, "-1001", "A", "apple pie", 10),
                                  item(2, "-1002", "B", "banana", 20)};
        // Subscription 7 would match the first item but is paused, so both items fall to
        // keyword:all and no empty group appears for it. Chat -1002 comes first because its item
        // is ten minutes newer.
        QTest::newRow("no enabled subscription, keywords")
            << two << QList<SubscriptionRecord>{subscription(7, {"apple"}, {}, false)} << qint64(0) << 1
            << "keyword:all(2)[chat:-1002(1)[2] chat:-1001(1)[1]]";
        QTest::newRow("no enabled subscription, sources")
            << two << QList<SubscriptionRecord>{} << qint64(0) << 2
            << "chat:-1002(1)[keyword:all(1)[2]] chat:-1001(1)[keyword:all(1)[1]]";

        // One text that two subscriptions match. It must turn up in one group only; the four rows
        // below vary which one.
        const QList<FeedItem> both{item(1, "-1001", "A", "apple banana", 10)};
        const QList<SubscriptionRecord> overlapping{subscription(5, {"apple"}), subscription(6, {"banana"})};
        QTest::newRow("several match: first in list")
            << both << overlapping << qint64(0) << 1 << "keyword:sub:5(1)[chat:-1001(1)[1]]";
        QTest::newRow("several match: the selected one")
            << both << overlapping << qint64(6) << 1 << "keyword:sub:6(1)[chat:-1001(1)[1]]";
        // Being selected gives precedence among enabled subscriptions but does not enable a paused
        // one, so the item goes to 5.
        QTest::newRow("selected but paused does not claim")
            << both
            << QList<SubscriptionRecord>{subscription(5, {"apple"}), subscription(6, {"banana"}, {}, false)}
            << qint64(6) << 1 << "keyword:sub:5(1)[chat:-1001(1)[1]]";
        QTest::newRow("selected does not match: first match")
            << both << QList<SubscriptionRecord>{subscription(5, {"apple"}), subscription(6, {"cherry"})}
            << qint64(6) << 1 << "keyword:sub:5(1)[chat:-1001(1)[1]]";

        // Equal newest instants: keys ascending as UTF-16 text.
        const QList<FeedItem> ties{item(1, "", "S", "x", 5), item(2, "-1001", "C", "x", 5)};
        QTest::newRow("tie: chat before item")
            << ties << QList<SubscriptionRecord>{} << qint64(0) << 2
            << "chat:-1001(1)[keyword:all(1)[2]] item:1(1)[keyword:all(1)[1]]";
        // "none" contains neither "nine" nor "ten", so the third item stays in keyword:all. All
        // three groups are equally new, which leaves the order to the keys.
        const QList<FeedItem> subTies{item(1, "-1001", "A", "nine", 5), item(2, "-1001", "A", "ten", 5),
                                      item(3, "-1001", "A", "none", 5)};
        // Keys compare as text: "a" comes before "s", then "1" before "9". The subscriptions are
        // listed as 9, 10, so their list order is seen to play no part.
        QTest::newRow("tie: all before sub, 10 before 9")
            << subTies << QList<SubscriptionRecord>{subscription(9, {"nine"}), subscription(10, {"ten"})}
            << qint64(0) << 1
            << "keyword:all(1)[chat:-1001(1)[3]] keyword:sub:10(1)[chat:-1001(1)[2]] "
               "keyword:sub:9(1)[chat:-1001(1)[1]]";
        // Item 6 leads as the newest in spite of its smaller id; 9 and 4 share a minute, and there
        // the larger id goes first.
        const QList<FeedItem> sameTime{item(4, "-1001", "A", "x", 5), item(9, "-1001", "A", "x", 5),
                                       item(6, "-1001", "A", "x", 7)};
        QTest::newRow("items: later first, then larger id")
            << sameTime << QList<SubscriptionRecord>{} << qint64(0) << 2
            << "chat:-1001(3)[keyword:all(3)[6,9,4]]";
        // Chats are told apart by id, so sources with the same title are not merged.
        const QList<FeedItem> sameTitle{item(1, "-1001", "Same", "x", 1), item(2, "-1002", "Same", "x", 2)};
        QTest::newRow("equal titles, two groups")
            << sameTitle << QList<SubscriptionRecord>{} << qint64(0) << 2
            << "chat:-1002(1)[keyword:all(1)[2]] chat:-1001(1)[keyword:all(1)[1]]";
    }
    void groups() {
        QFETCH(QList<FeedItem>, items);
        QFETCH(QList<SubscriptionRecord>, subscriptions);
        QFETCH(qint64, selected);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        const FeedTimeline timeline(items, kNow);
        // The table writes "nothing selected" as 0, which must become an empty optional; passed on
        // as it is, 0 would be looked for as a subscription id.
        const std::optional<qint64> filter = selected ? std::optional<qint64>(selected) : std::nullopt;
        const FeedSubscriptionAssignment assignment(items, subscriptions, filter);
        const auto nodes =
            buildFeedGroups(timeline, subscriptions, assignment, FeedGroupingMode(mode), "全部消息");
        QCOMPARE(describe(nodes, items), expected);
    }

    // Which subscription claims each item, against each subscription's own
    // test; run twice and after other keywords, so that what the items keep
    // from one regrouping never leaks into another.
    void assignmentAgreesWithEachSubscription_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<QStringList>>("keywords"); // subscriptions 1, 2, ...
        QTest::addColumn<qint64>("selected");             // 0: none
        QTest::addColumn<QList<qint64>>("expected");      // per text; 0: none
        QTest::addColumn<QStringList>("itemChats");       // per text; none given: all "-1001"
        QTest::addColumn<QStringList>("sourceChats");     // per subscription; "": every source

        // Case is folded on both sides, but the space in "Mac Book" stays and keeps the keyword
        // from matching.
        QTest::newRow("latin case folding")
            << QStringList{"New MACBOOK deal", "macbook pro", "Mac Book"} << QList<QStringList>{{"MacBook"}}
            << qint64(0) << QList<qint64>{1, 1, 0} << QStringList{} << QStringList{};
        // The first text matches 招聘 and remote, and the earlier subscription wins. Full-width
        // letters fold to small full-width ones but not to ASCII, so the third text belongs to 3
        // and not to 2.
        QTest::newRow("cjk beside latin capitals")
            << QStringList{"远程招聘UI设计师REMOTE", "招 聘", "ＲＥＭＯＴＥ 全职"}
            << QList<QStringList>{{"招聘"}, {"remote"}, {"ｒｅｍｏｔｅ"}} << qint64(0)
            << QList<qint64>{1, 0, 3} << QStringList{} << QStringList{};
        QTest::newRow("greek and cyrillic capitals")
            << QStringList{"ΣΟΦΊΑ", "ПРИВЕТ мир", "İstanbul"}
            << QList<QStringList>{{"σΟΦΊΑ"}, {"привет"}, {"İSTANBUL"}} << qint64(0) << QList<qint64>{1, 2, 3}
            << QStringList{} << QStringList{};
        // "golang jobs" contains all three keywords, and two of them lie inside the first. A
        // search that stopped at the shortest hit would wrongly hand it to subscription 2.
        QTest::newRow("overlapping keywords") << QStringList{"golang jobs", "go home", "GOLANG"}
                                              << QList<QStringList>{{"golang"}, {"go"}, {"lang"}} << qint64(0)
                                              << QList<qint64>{1, 2, 1} << QStringList{} << QStringList{};
        // "rust" belongs to subscriptions 1 and 3, so a hit has to count for both. With 3
        // selected, "rust weekly" goes to 3 although 1 and 2 match it as well.
        QTest::newRow("one keyword in several subscriptions")
            << QStringList{"rust weekly", "weekly digest", "python"}
            << QList<QStringList>{{"digest", "rust"}, {"weekly"}, {"rust", "python"}} << qint64(3)
            << QList<qint64>{3, 1, 3} << QStringList{} << QStringList{};
        QTest::newRow("several match: selected first, then list order")
            << QStringList{"apple banana cherry", "apple", "cherry"}
            << QList<QStringList>{{"apple"}, {"banana"}, {"cherry"}} << qint64(2) << QList<qint64>{2, 1, 3}
            << QStringList{} << QStringList{};
        // A list without keywords matches even the empty text, whereas {"zzz", " "} shrinks to
        // "zzz" and must not become a match for everything. Both texts therefore pass 1 and 2 and
        // reach 3.
        QTest::newRow("blank keywords dropped, none match any text")
            << QStringList{"anything", ""} << QList<QStringList>{{"zzz"}, {"zzz", " "}, {}} << qint64(0)
            << QList<qint64>{3, 3} << QStringList{} << QStringList{};
        // Trimming touches only the ends: the two inner spaces of "a  b" remain part of the
        // keyword, so it does not find "ab".
        QTest::newRow("keywords trimmed, text searched as is")
            << QStringList{"a  b", "ab"} << QList<QStringList>{{" a  b "}, {"AB\t"}} << qint64(0)
            << QList<qint64>{1, 2} << QStringList{} << QStringList{};
        // Subscriptions bound to a chat: the source is tested before the text.
        QTest::newRow("bound to a chat: only that chat's items")
            << QStringList{"apple", "apple", "pear"} << QList<QStringList>{{"apple"}, {"apple"}, {}}
            << qint64(0) << QList<qint64>{2, 1, 3} << QStringList{"-1001", "-1002", "-1002"}
            << QStringList{"-1002", "", "-1002"};
        QTest::newRow("selected bound to another chat does not claim")
            << QStringList{"apple", "apple"} << QList<QStringList>{{"apple"}, {"apple"}} << qint64(1)
            << QList<qint64>{2, 1} << QStringList{"-1001", "-1002"} << QStringList{"-1002", ""};
        // The chat id is compared whole after trimming; -10011, which merely begins with -1001, is
        // not claimed.
        QTest::newRow("bound chat ids trimmed")
            << QStringList{"apple", "apple"} << QList<QStringList>{{"apple"}} << qint64(0)
            << QList<qint64>{1, 0} << QStringList{"-1001", "-10011"} << QStringList{" -1001 "};
    }
    void assignmentAgreesWithEachSubscription() {
        QFETCH(QStringList, texts);
        QFETCH(QList<QStringList>, keywords);
        QFETCH(qint64, selected);
        QFETCH(QList<qint64>, expected);
        QFETCH(QStringList, itemChats);
        QFETCH(QStringList, sourceChats);
        QList<FeedItem> items;
        // QList::value falls back to "-1001" when a row gives no chats. Ids count from 1, so
        // position i in the list has id i + 1.
        for (const QString &text : texts)
            items << item(items.size() + 1, itemChats.value(items.size(), "-1001"), "Chat", text, 1);
        QList<SubscriptionRecord> subs;
        QList<SubscriptionRecord> others;
        // The second list keeps the ids 1, 2, ... but gives them the keywords and sources in
        // reverse; with three subscriptions, id 1 gets the third one's. Anything remembered under
        // a subscription's id or position would then give wrong claims.
        for (qsizetype k = 0; k < keywords.size(); ++k) {
            const qsizetype back = keywords.size() - 1 - k;
            subs << subscription(k + 1, keywords[k], sourceChats.value(k));
            others << subscription(k + 1, keywords[back], sourceChats.value(back));
        }
        // Builds a fresh assignment over the same item objects on each call, so whatever the items
        // themselves keep is carried into the next one. A negative index means unclaimed and
        // becomes 0.
        const auto claimedIds = [&](const QList<SubscriptionRecord> &list, qint64 chosen) {
            const std::optional<qint64> filter = chosen ? std::optional<qint64>(chosen) : std::nullopt;
            const FeedSubscriptionAssignment assignment(items, list, filter);
            QList<qint64> ids;
            for (qsizetype i = 0; i < items.size(); ++i) {
                const qsizetype s = assignment.subscriptionOf(i);
                ids << (s < 0 ? 0 : list[s].id());
            }
            return ids;
        };
        // Each subscription's own test, pair by pair.
        const auto ownTestIds = [&](const QList<SubscriptionRecord> &list, qint64 chosen) {
            // The slow reference: the first inner loop lets the selected subscription claim, the
            // second gives an item still at 0 to the first match in list order. It works because
            // subscription ids start at 1, leaving 0 free for "none".
            QList<qint64> ids;
            for (const FeedItem &one : items) {
                qint64 id = 0;
                for (const SubscriptionRecord &s : list) {
                    if (s.isEnabled() && s.id() == chosen && s.matchesFeedItem(one))
                        id = s.id();
                }
                for (const SubscriptionRecord &s : list) {
                    if (id == 0 && s.isEnabled() && s.matchesFeedItem(one))
                        id = s.id();
                }
                ids << id;
            }
            return ids;
        };
        // The order of these calls matters: the list, then the reversed one, then the list again.
        // The last comparison fails if the reversed keywords left anything behind in the items.
        QCOMPARE(claimedIds(subs, selected), expected);
        QCOMPARE(ownTestIds(subs, selected), expected);
        QCOMPARE(claimedIds(others, selected), ownTestIds(others, selected));
        QCOMPARE(claimedIds(subs, selected), expected);
        // Another selection over the same subscriptions, and back.
        for (qint64 chosen = 0; chosen <= keywords.size(); ++chosen)
            QCOMPARE(claimedIds(subs, chosen), ownTestIds(subs, chosen));
        QCOMPARE(claimedIds(subs, selected), expected);
        // The first one paused over the same items.
        QList<SubscriptionRecord> paused = subs;
        // Same id, keywords and source as before, but disabled, so only the enabled state can
        // change the result.
        paused[0] = subscription(1, keywords[0], sourceChats.value(0), false);
        QCOMPARE(claimedIds(paused, selected), ownTestIds(paused, selected));
    }

    void titlesComeFromTheCreatingItem() {
        // The older item stands first in the list and creates the group, so its title stays even
        // though the second item is newer and is shown above it.
        const QList<FeedItem> items{item(1, "-1001", "First", "x", 1), item(2, "-1001", "Renamed", "x", 2)};
        const QList<SubscriptionRecord> subs{subscription(3, {"x", "y"})};
        const FeedTimeline timeline(items, kNow);
        const FeedSubscriptionAssignment assignment(items, subs, std::nullopt);
        const auto keyword =
            buildFeedGroups(timeline, subs, assignment, FeedGroupingMode::keywordFirst, "全部消息");
        // The keyword group's title joins the subscription's keywords with "、".
        QCOMPARE(keyword[0].title, QStringLiteral("x、y"));
        QCOMPARE(keyword[0].children[0].title, QStringLiteral("First"));
    }

    // Many items over many groups, with equal times: every group holds
    // exactly the items that belong to it, newest first, and groups at each
    // level come newest first, ties by key.
    void largeTreesKeepEveryItemInOrder_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("keywords first") << int(FeedGroupingMode::keywordFirst);
        QTest::newRow("sources first") << int(FeedGroupingMode::sourceFirst);
    }
    void largeTreesKeepEveryItemInOrder() {
        QFETCH(int, mode);
        const QStringList words{"apple", "pear", "plum", "fig"};
        // Ids are 1000 - (i * 7 % 401), all different because 401 is prime and i stays below it.
        // The times use only 50 minutes, eight items on each, so ties are common. For i = 1 this
        // gives id 993, chat -1001, the text "pear fig" and minute 37.
        QList<FeedItem> items;
        for (int i = 0; i < 400; ++i)
            items << item(1000 - i * 7 % 401, QString::number(-1000 - i % 13),
                          QStringLiteral("C%1").arg(i % 13),
                          words[i % 4] + QLatin1Char(' ') + words[i * 3 % 5 % 4], i * 37 % 50);
        // "plum" counts only in chat -1003 and "fig" has no subscription, so some items are left
        // for the group of all messages as well.
        const QList<SubscriptionRecord> subs{subscription(1, {"plum"}, "-1003"), subscription(2, {"apple"}),
                                             subscription(3, {"pear"})};
        const FeedTimeline timeline(items, kNow);
        const FeedSubscriptionAssignment assignment(items, subs, std::nullopt);
        const auto nodes = buildFeedGroups(timeline, subs, assignment, FeedGroupingMode(mode), "全部消息");
        // Neighbours must be strictly ordered: with equal times the keys have to ascend, so two
        // groups with the same key and time fail too. A level with a single group passes.
        const auto inOrder = [](const QList<FeedGroupNode> &level) {
            for (qsizetype k = 1; k < level.size(); ++k) {
                const FeedGroupNode &a = level[k - 1];
                const FeedGroupNode &b = level[k];
                if (a.newestDisplayTime < b.newestDisplayTime ||
                    (a.newestDisplayTime == b.newestDisplayTime && !(a.key < b.key)))
                    return false;
            }
            return true;
        };
        QVERIFY(inOrder(nodes));
        QList<qsizetype> seen;
        for (const FeedGroupNode &outer : nodes) {
            QVERIFY(inOrder(outer.children));
            int count = 0;
            for (const FeedGroupNode &leaf : outer.children) {
                QCOMPARE(leaf.itemCount, int(leaf.items.size()));
                count += leaf.itemCount;
                for (qsizetype k = 0; k < leaf.items.size(); ++k) {
                    const qsizetype i = leaf.items[k];
                    // Checked in the strict sense, so two neighbours that rank equal would fail as
                    // well.
                    if (k > 0)
                        QVERIFY(timeline.newerFirst(leaf.items[k - 1], i));
                    const qsizetype s = assignment.subscriptionOf(i);
                    const QString subKey = s < 0 ? kFeedAllMessagesKey : feedSubscriptionGroupKey(subs[s]);
                    const bool keywordFirst = mode == int(FeedGroupingMode::keywordFirst);
                    // The same two keys are expected in both modes; the mode only decides which
                    // one is the outer group's and which the leaf's.
                    QCOMPARE(keywordFirst ? outer.key : leaf.key, subKey);
                    QCOMPARE(keywordFirst ? leaf.key : outer.key, items[i].sourceIdentity());
                    seen << i;
                }
                // Items are newest first, so a leaf's time is that of its first item. The outer
                // group's time, compared below, is that of its first child for the same reason.
                QCOMPARE(leaf.newestDisplayTime, timeline.timeOf(leaf.items.first()));
            }
            QCOMPARE(outer.itemCount, count);
            QCOMPARE(outer.newestDisplayTime, outer.children.first().newestDisplayTime);
        }
        // Sorting brings repeated indices together for adjacent_find. As many indices as items,
        // none of them twice, means that no item was lost or put into two groups.
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen.size(), items.size());
        QVERIFY(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
    }

    // Items of one chat usually share one copy of its key; one whose key is
    // a copy of its own (made on another thread) still joins the group.
    void sourceKeyCopiesJoinOneGroup() {
        QList<FeedItem> items{item(1, "-1001", "A", "x", 1)};
        // Joined at once, so the list is never touched by two threads at a time; the thread is
        // there only to have the key made outside the main one.
        std::thread([&] {
            const FeedItem other = item(2, "-1001", "A", "x", 2);
            // The result is dropped on purpose: the call makes the key while still on this thread,
            // before the item is copied into the list.
            other.sourceIdentity();
            items << other;
        }).join();
        items << item(3, "-1002", "B", "x", 3);
        QCOMPARE(items[0].sourceIdentity(), items[1].sourceIdentity());
        // Equal text at different addresses is what this test depends on. If both items shared one
        // buffer, grouping by pointer would pass unnoticed.
        QVERIFY(items[0].sourceIdentity().constData() != items[1].sourceIdentity().constData());
        const FeedTimeline timeline(items, kNow);
        const FeedSubscriptionAssignment assignment(items, {}, std::nullopt);
        const auto nodes =
            buildFeedGroups(timeline, {}, assignment, FeedGroupingMode::sourceFirst, "全部消息");
        QCOMPARE(describe(nodes, items),
                 QStringLiteral("chat:-1002(1)[keyword:all(1)[3]] chat:-1001(2)[keyword:all(2)[2,1]]"));
    }

    // Items without any time take one "now": the order is consistent and
    // puts them before dated items.
    void undatedItemsShareOneNow() {
        // Every third item is undated, from i = 0 to i = 198. They all count as kNow, so the
        // larger id decides between them, and i = 198 with id 199 comes first.
        QList<FeedItem> items;
        for (int i = 0; i < 200; ++i)
            items << item(i + 1, "-1001", "A", "x", i % 3 == 0 ? -1 : i);
        const FeedTimeline timeline(items, kNow);
        // The loop asks that no item ranks before its predecessor. With a separate clock reading
        // per undated item, their order could change between comparisons.
        const QList<qsizetype> order = feedItemsNewestFirst(timeline);
        for (qsizetype k = 1; k < order.size(); ++k)
            QVERIFY(!timeline.newerFirst(order[k], order[k - 1]));
        QVERIFY(!items[order.first()].publishedAt());
        QCOMPARE(items[order.first()].id(), qint64(199)); // largest id among the undated ones
    }

    void flattenHonoursCollapsedKeysEverywhere() {
        const QList<FeedItem> items{item(1, "-1001", "A", "apple", 1), item(2, "-1001", "A", "banana", 2),
                                    item(3, "-1002", "B", "apple", 3)};
        const QList<SubscriptionRecord> subs{subscription(5, {"apple"}), subscription(6, {"banana"})};
        const FeedTimeline timeline(items, kNow);
        const FeedSubscriptionAssignment assignment(items, subs, std::nullopt);
        const auto nodes =
            buildFeedGroups(timeline, subs, assignment, FeedGroupingMode::keywordFirst, "全部消息");
        // The collapsed set holds plain group keys without their parents, so one entry closes this
        // chat under both subscriptions.
        const QList<FeedRow> rows =
            flattenFeedGroups(nodes, {QStringLiteral("chat:-1001")}, FeedGroupingMode::keywordFirst);
        QStringList shown;
        // A header prints as + when collapsed or - when open, then its key and count; an item
        // prints as its id. The chat -1002 comes first within keyword:sub:5 because its item is
        // the newest.
        for (const FeedRow &r : rows) {
            if (r.kind == FeedRow::Kind::header)
                shown << QStringLiteral("%1%2:%3").arg(r.collapsed ? "+" : "-", r.key).arg(r.count);
            else if (r.kind == FeedRow::Kind::item)
                shown << QString::number(items[r.itemIndex].id());
            else
                shown << QStringLiteral("footer");
        }
        // chat:-1001 is collapsed under both subscriptions, and keeps its count.
        QCOMPARE(shown.join(' '), QStringLiteral("-keyword:sub:5:2 -chat:-1002:1 3 +chat:-1001:1 "
                                                 "-keyword:sub:6:1 +chat:-1001:1 footer"));
        // Row 0 is the subscription's header and row 1 the chat's, so each level has its own icon.
        QCOMPARE(rows[0].icon, AppIconGlyph::tag);
        QCOMPARE(rows[1].icon, AppIconGlyph::folder);
        // Gaps: 8 next to a header, 2 between other rows, none first.
        QCOMPARE(rows[0].gapBefore, 0);
        // Row 2 is item 3, directly below a header, which is why it gets the wider gap.
        QCOMPARE(rows[2].gapBefore, 8);
        QVERIFY(rows[2].indented);
    }

    void chronologicalRowsEndWithTheFooter() {
        const QList<FeedItem> items{item(1, "-1001", "A", "x", 1), item(2, "-1001", "A", "x", 2)};
        // Without groups there are no headers: the two items, newest first, then the footer.
        // Nothing stands above them, so the items are not indented.
        const QList<FeedRow> rows = chronologicalFeedRows(FeedTimeline(items, kNow));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(items[rows[0].itemIndex].id(), qint64(2));
        QCOMPARE(rows[1].gapBefore, 2);
        QCOMPARE(rows[2].kind, FeedRow::Kind::footer);
        QVERIFY(!rows[0].indented);
    }
};

// Grouping works on data alone, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestFeedGrouping)
#include "tst_feed_grouping.moc"
