// Regrouping and painting the feed: 10,000 items against 50 subscriptions of
// three keywords, beside the sort floor (bench/floors/floor_sort: the same
// items' ids and times ordered by a plain Qt program that takes each key
// once) and a plain list view with uniform item sizes and the default
// delegate over the same texts.
#include "common/bench_common.h"
#include "widgets/feed/feed_card.h"
#include "widgets/feed/feed_grouping.h"
#include "widgets/feed/feed_list_delegate.h"
#include "widgets/feed/feed_list_model.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const char *const kWords[] = {"招聘",   "remote", "release", "显卡",   "MacBook",  "求购", "iPhone",
                              "后端",   "设计",   "测试",    "plugin", "security", "sync", "weekly",
                              "digest", "客户",   "项目",    "竞品",   "offer",    "sale", "二手",
                              "全职",   "兼职",   "Rust",    "Go",     "Python",   "AI",   "数据",
                              "产品",   "运营",   "market",  "price"};
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

QList<FeedItem> makeItems(int count, int chats) {
    QRandomGenerator rng(0xfeed);
    QList<FeedItem> items;
    items.reserve(count);
    const qint64 base = 1'800'000'000;
    for (int i = 0; i < count; ++i) {
        QStringList words;
        const int n = 8 + int(rng.bounded(24));
        for (int w = 0; w < n; ++w)
            words << QString::fromUtf8(kWords[rng.bounded(kWordCount)]);
        const int chat = int(rng.bounded(chats));
        QJsonObject o{
            {"id", 100000 + i},
            {"external_chat_id", QString::number(-1001000000000LL - chat)},
            {"external_chat_name", QStringLiteral("Chat %1").arg(chat)},
            {"chat_type", "channel"},
            {"content_text", words.join(QLatin1Char(' '))},
            {"published_at", QDateTime::fromSecsSinceEpoch(base - qint64(rng.bounded(3'000'000)), Qt::UTC)
                                 .toString(Qt::ISODate)}};
        items << FeedItem::fromJson(o);
    }
    return items;
}

QList<SubscriptionRecord> makeSubscriptions(int count, int chats) {
    QRandomGenerator rng(0x5ab5);
    QList<SubscriptionRecord> list;
    for (int i = 0; i < count; ++i) {
        QJsonArray keywords;
        for (int k = 0; k < 3; ++k)
            keywords << QString::fromUtf8(kWords[rng.bounded(kWordCount)]);
        QJsonObject o{{"id", i + 1}, {"keywords", keywords}, {"is_enabled", i % 10 != 9}};
        if (i % 2 == 0) // half are bound to one chat, half watch all sources
            o.insert("source_chat_id", QString::number(-1001000000000LL - int(rng.bounded(chats))));
        list << SubscriptionRecord::fromJson(o);
    }
    return list;
}

// The sort floor's median time over the items' ids and times, or nothing.
std::optional<double> fairSortMs(const QList<FeedItem> &items) {
    QTemporaryFile file;
    if (!file.open())
        return std::nullopt;
    for (const FeedItem &item : items)
        file.write(QByteArray::number(item.id()) + ' ' +
                   item.publishedAt()->toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n');
    file.close();
    const std::optional<QByteArray> out = bench::runFloor(QStringLiteral("floor_sort"), {file.fileName()});
    if (!out || bench::field(*out, "items") != double(items.size()))
        return std::nullopt;
    return bench::field(*out, "sort_ms");
}

// Scrolls from the top to the end a page at a time, painting each page.
double scrollThrough(QListView &list) {
    QScrollBar *bar = list.verticalScrollBar();
    bar->setValue(0);
    QElapsedTimer t;
    t.start();
    qsizetype pixels = 0;
    for (;;) {
        pixels += list.viewport()->grab().width();
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + bar->pageStep());
    }
    volatile qsizetype sink = pixels;
    (void)sink;
    return t.nsecsElapsed() / 1e6;
}

double medianMs(int runs, const std::function<void()> &work) {
    QList<double> times;
    work(); // warm-up
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    applyAppTheme(app);
    const QList<FeedItem> items = makeItems(10000, 300);
    const QList<SubscriptionRecord> subscriptions = makeSubscriptions(50, 300);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    volatile qsizetype sink = 0;

    bench::Goals goals;
    // Before and after the regroups; the faster run counts.
    const std::optional<double> sortBefore = fairSortMs(items);
    if (!sortBefore)
        return 2;
    const char *const names[] = {"time", "keywords", "source"};
    const auto regroup = [&](const QList<FeedItem> &list, const QList<SubscriptionRecord> &subs, int mode) {
        const FeedTimeline timeline(list, now);
        QList<FeedRow> rows;
        if (mode == 0) {
            rows = chronologicalFeedRows(timeline);
        } else {
            const FeedSubscriptionAssignment assignment(list, subs, std::nullopt);
            const auto nodes = buildFeedGroups(timeline, subs, assignment, FeedGroupingMode(mode),
                                               QStringLiteral("全部消息"));
            rows = flattenFeedGroups(nodes, {}, FeedGroupingMode(mode));
        }
        sink = sink + rows.size();
    };
    // What a regroup costs the first time: items just loaded keep nothing
    // yet (their lowered texts are built, every keyword searched), and after
    // a change of the subscriptions (the lowered texts kept, every keyword
    // searched again). Printed, not goals.
    {
        std::vector<double> lowered, fresh[3];
        for (int run = 0; run < 5; ++run) {
            for (int mode = 1; mode < 3; ++mode) {
                const QList<FeedItem> loaded = makeItems(10000, 300);
                QElapsedTimer t;
                t.start();
                regroup(loaded, subscriptions, mode);
                fresh[mode].push_back(t.nsecsElapsed() / 1e6);
            }
            const QList<FeedItem> loaded = makeItems(10000, 300);
            QElapsedTimer t;
            t.start();
            for (const FeedItem &item : loaded)
                sink = sink + item.keywordHaystack().size();
            lowered.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("regroup parts: building the lowered texts of 10000 new items %.2f ms\n",
                    bench::median(lowered));
        for (int mode = 1; mode < 3; ++mode)
            std::printf("  first regroup of 10000 new items, mode %-8s: %6.2f ms\n", names[mode],
                        bench::median(fresh[mode]));
        // Another keyword list each time: the kept answers do not apply.
        QList<SubscriptionRecord> changed = subscriptions;
        changed.last() = SubscriptionRecord::fromJson(
            QJsonObject{{"id", 999}, {"keywords", QJsonArray{QStringLiteral("新词")}}, {"is_enabled", true}});
        for (int mode = 1; mode < 3; ++mode) {
            bool flip = false;
            const double ms = medianMs(15, [&] {
                flip = !flip;
                regroup(items, flip ? changed : subscriptions, mode);
            });
            std::printf("  regroup after the subscriptions changed, mode %-8s: %6.2f ms\n", names[mode], ms);
        }
    }
    const double assign = medianMs(15, [&] {
        const FeedSubscriptionAssignment assignment(items, subscriptions, std::nullopt);
        sink = sink + assignment.subscriptionOf(0);
    });
    std::printf("regroup parts: matching items to subscriptions (answers kept) %.2f ms\n", assign);
    if (qEnvironmentVariableIsSet("BENCH_FEED_DETAIL")) {
        const double previews = medianMs(15, [&] {
            for (const FeedItem &item : items)
                sink = sink + item.feedPreview().size() + item.chatTitle().size();
        });
        const double lower = medianMs(15, [&] {
            for (const FeedItem &item : items)
                sink = sink + item.contentText().toLower().size();
        });
        std::printf("    previews and titles %.2f ms, lowering the text %.2f ms\n", previews, lower);
    }
    double regroupMs[3] = {};
    for (int mode = 0; mode < 3; ++mode)
        regroupMs[mode] = medianMs(15, [&] { regroup(items, subscriptions, mode); });
    const std::optional<double> sortAfter = fairSortMs(items);
    if (!sortAfter)
        return 2;
    const double fairSort = std::min(*sortBefore, *sortAfter);
    std::printf("sort floor (each key taken once) of 10000 items by time: %.2f ms (runs %.2f, %.2f)\n",
                fairSort, *sortBefore, *sortAfter);
    for (int mode = 0; mode < 3; ++mode)
        std::printf("regroup mode %-8s: %6.2f ms (%.2f x the sort floor)\n", names[mode], regroupMs[mode],
                    regroupMs[mode] / fairSort);

    // One screenful after a reload: layout of every row's height and one paint.
    QStringList previews;
    for (const FeedItem &item : items)
        previews << item.chatTitle() + QLatin1Char('\n') + item.feedPreview();
    const QSize screen(380, 800);

    QListView plain;
    QStringListModel plainModel;
    plain.setModel(&plainModel);
    plain.setUniformItemSizes(true);
    plain.resize(screen);
    plain.show();
    const double plainPaint = medianMs(7, [&] {
        plainModel.setStringList(previews);
        plain.doItemsLayout();
        const QPixmap frame = plain.viewport()->grab();
        sink = sink + frame.width();
    });

    QListView feed;
    FeedListModel model;
    FeedListDelegate delegate(&feed);
    model.timeText = [](const QDateTime &t) { return t.toString(QStringLiteral("HH:mm")); };
    feed.setModel(&model);
    feed.setItemDelegate(&delegate);
    feed.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    feed.resize(screen);
    feed.show();
    const FeedTimeline timeline(items, now);
    const double feedPaint = medianMs(7, [&] {
        model.setRows(items, chronologicalFeedRows(timeline));
        feed.doItemsLayout();
        const QPixmap frame = feed.viewport()->grab();
        sink = sink + frame.width();
    });
    delegate.clearSizeCache();
    const double feedColdPaint = medianMs(3, [&] {
        delegate.clearSizeCache();
        model.setRows(items, chronologicalFeedRows(timeline));
        feed.doItemsLayout();
        const QPixmap frame = feed.viewport()->grab();
        sink = sink + frame.width();
    });
    // One item arriving on top and going again: rows inserted and removed in
    // place, then the layout and one paint.
    QList<FeedItem> arrived{FeedItem::fromJson(QJsonObject{
        {"id", 99999},
        {"external_chat_id", "-1001000000000"},
        {"external_chat_name", "Chat 0"},
        {"chat_type", "channel"},
        {"content_text", "release 显卡 sale"},
        {"published_at", QDateTime::fromSecsSinceEpoch(1'800'000'001, Qt::UTC).toString(Qt::ISODate)}})};
    arrived += items;
    const FeedTimeline arrivedTimeline(arrived, now);
    const QList<FeedRow> arrivedRows = chronologicalFeedRows(arrivedTimeline);
    const QList<FeedRow> plainRows = chronologicalFeedRows(timeline);
    model.setRows(items, plainRows);
    bool plainOnTop = false;
    const double plainArrival = medianMs(7, [&] {
        if ((plainOnTop = !plainOnTop)) {
            plainModel.insertRows(0, 1);
            plainModel.setData(plainModel.index(0), previews.first());
        } else {
            plainModel.removeRows(0, 1);
        }
        plain.doItemsLayout();
        const QPixmap frame = plain.viewport()->grab();
        sink = sink + frame.width();
    });
    bool feedOnTop = false;
    const double feedArrival = medianMs(7, [&] {
        if ((feedOnTop = !feedOnTop))
            model.setRows(arrived, arrivedRows);
        else
            model.setRows(items, plainRows);
        feed.doItemsLayout();
        const QPixmap frame = feed.viewport()->grab();
        sink = sink + frame.width();
    });
    std::printf(
        "reload + layout + paint one screenful (heights known): plain list %.2f ms, feed %.2f ms (%.2f x)\n",
        plainPaint, feedPaint, feedPaint / plainPaint);
    std::printf(
        "  cold: first layout of 10000 new cards (heights measured): %.2f ms (%.2f x the plain list)\n",
        feedColdPaint, feedColdPaint / plainPaint);
    std::printf(
        "  an item arriving on top (rows inserted in place): plain list %.2f ms, feed %.2f ms (%.2f x)\n",
        plainArrival, feedArrival, feedArrival / plainArrival);

    // Scrolling all 10,000 rows a page at a time, heights cached, no fade.
    plainModel.setStringList(previews);
    plain.doItemsLayout();
    model.setRows(items, plainRows);
    feed.doItemsLayout();
    scrollThrough(plain);
    scrollThrough(feed);
    const double plainScroll = medianMs(3, [&] { sink = sink + qsizetype(scrollThrough(plain)); });
    const double feedScroll = medianMs(3, [&] { sink = sink + qsizetype(scrollThrough(feed)); });
    std::printf("scroll all 10000 rows a page at a time: plain list %.2f ms, feed %.2f ms (%.2f x)\n",
                plainScroll, feedScroll, feedScroll / plainScroll);

    std::printf("the goals\n");
    for (int mode = 0; mode < 3; ++mode) {
        const QByteArray what = QByteArray("regroup of 10000 items, mode ") + names[mode];
        goals.judge(what.constData(), regroupMs[mode], 25, " ms");
        goals.judge((what + ", to the sort floor").constData(), regroupMs[mode] / fairSort, 4);
    }
    goals.judge("reload + one screenful (warm) to the uniform list", feedPaint / plainPaint, 2);
    goals.judge("scroll through 10000 rows to the uniform list", feedScroll / plainScroll, 3);
    return goals.exitCode();
}
