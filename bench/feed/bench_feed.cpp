// Regrouping and painting the feed: 10,000 items against 50 subscriptions of
// three keywords, beside the sort floor (bench/floors/floor_sort: the same
// items' ids and times ordered by a plain Qt program that takes each key
// once), a plain list view with uniform item sizes and the default
// delegate over the same texts, and for scrolling a plain list view whose
// delegate paints a card's two text lines (common/two_line_delegate.h).
// A regroup is judged warm (the items regrouped once already) and cold
// (items just loaded, nothing kept).
#include "common/bench_common.h"
#include "common/two_line_delegate.h"
#include "core/theme/app_theme.h"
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
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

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

// The sort floor as a child process that takes turns with the regroups:
// each of its rounds, like each of theirs, is one untimed run and one timed.
class SortFloor {
public:
    bool start(const QList<FeedItem> &items) {
        if (!m_file.open())
            return false;
        for (const FeedItem &item : items)
            m_file.write(QByteArray::number(item.id()) + ' ' +
                         item.publishedAt()->toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n');
        m_file.close();
        m_child.start(bench::floorProgram(QStringLiteral("floor_sort")),
                      {QStringLiteral("--serve"), m_file.fileName()});
        const std::optional<QByteArray> first = line();
        return first && bench::field(*first, "items") == double(items.size());
    }
    std::optional<double> roundMs() {
        m_child.write("\n");
        const std::optional<QByteArray> said = line();
        return said ? bench::field(*said, "sort_ms") : std::nullopt;
    }
    ~SortFloor() {
        m_child.closeWriteChannel();
        if (!m_child.waitForFinished(10000))
            m_child.kill();
    }

private:
    std::optional<QByteArray> line() {
        while (!m_child.canReadLine()) {
            if (!m_child.waitForReadyRead(60000)) {
                std::fprintf(stderr, "floor floor_sort: %s\n%s\n", qPrintable(m_child.errorString()),
                             m_child.readAllStandardError().constData());
                return std::nullopt;
            }
        }
        return m_child.readLine();
    }
    QTemporaryFile m_file;
    QProcess m_child;
};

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

// Usage: bench_feed [--only regroup | --profile time|keywords|source]
// --only regroup measures the regroups alone; --profile repeats one mode's
// regroup and prints nothing, for a profiler.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    applyAppTheme(app);
    const QStringList args = app.arguments();
    const bool regroupOnly =
        args.size() == 3 && args[1] == QLatin1String("--only") && args[2] == QLatin1String("regroup");
    const qsizetype profiled = args.size() == 3 && args[1] == QLatin1String("--profile")
                                   ? QStringList{"time", "keywords", "source"}.indexOf(args[2])
                                   : -1;
    const QList<FeedItem> items = makeItems(10000, 300);
    const QList<SubscriptionRecord> subscriptions = makeSubscriptions(50, 300);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    volatile qsizetype sink = 0;

    bench::Goals goals;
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
    if (profiled >= 0) {
        for (int r = 0; r < 50; ++r)
            regroup(items, subscriptions, int(profiled));
        return sink > 0 ? 0 : 1;
    }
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
    // The goals' figures: the sort floor and the three modes take turns in
    // every round, each round one untimed run and one timed, so that load on
    // the machine and the state of the caches hit both sides alike; the
    // medians count. The side that goes first alternates between rounds.
    SortFloor floor;
    if (!floor.start(items))
        return 2;
    constexpr int kRounds = 21;
    std::vector<double> floorTimes, modeTimes[3], ratios[3], coldTimes[3];
    for (int round = 0; round < kRounds; ++round) {
        std::optional<double> floorMs;
        if (round % 2 == 1)
            floorMs = floor.roundMs();
        double ms[3] = {};
        for (int mode = 0; mode < 3; ++mode) {
            // Cold: items just loaded, made untimed.
            const QList<FeedItem> loaded = makeItems(10000, 300);
            QElapsedTimer cold;
            cold.start();
            regroup(loaded, subscriptions, mode);
            coldTimes[mode].push_back(cold.nsecsElapsed() / 1e6);
            regroup(items, subscriptions, mode);
            QElapsedTimer t;
            t.start();
            regroup(items, subscriptions, mode);
            ms[mode] = t.nsecsElapsed() / 1e6;
        }
        if (round % 2 == 0)
            floorMs = floor.roundMs();
        if (!floorMs)
            return 2;
        floorTimes.push_back(*floorMs);
        for (int mode = 0; mode < 3; ++mode) {
            modeTimes[mode].push_back(ms[mode]);
            ratios[mode].push_back(ms[mode] / *floorMs);
        }
    }
    const double fairSort = bench::median(floorTimes);
    double regroupMs[3] = {};
    double coldMs[3] = {};
    std::printf("sort floor (each key taken once) of 10000 items by time: %.2f ms (median of %d rounds)\n",
                fairSort, kRounds);
    for (int mode = 0; mode < 3; ++mode) {
        regroupMs[mode] = bench::median(modeTimes[mode]);
        coldMs[mode] = bench::median(coldTimes[mode]);
        std::printf(
            "regroup mode %-8s: warm %6.2f ms (%.2f x the sort floor; median of the rounds' ratios %.2f), "
            "cold %6.2f ms (%.2f x)\n",
            names[mode], regroupMs[mode], regroupMs[mode] / fairSort, bench::median(ratios[mode]),
            coldMs[mode], coldMs[mode] / fairSort);
    }
    const auto judgeRegroups = [&] {
        for (int mode = 0; mode < 3; ++mode) {
            for (const bool cold : {false, true}) {
                const double ms = cold ? coldMs[mode] : regroupMs[mode];
                const QByteArray what = QByteArray("regroup of 10000 items, ") + (cold ? "cold" : "warm") +
                                        ", mode " + names[mode];
                goals.judge(what.constData(), ms, 25, " ms");
                goals.judge((what + ", to the sort floor").constData(), ms / fairSort, 4);
            }
        }
    };
    if (regroupOnly) {
        std::printf("the goals\n");
        judgeRegroups();
        return goals.exitCode();
    }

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
    const auto [plainPaint, feedPaint] = bench::pairedMedians(
        9, true,
        [&] {
            plainModel.setStringList(previews);
            plain.doItemsLayout();
            const QPixmap frame = plain.viewport()->grab();
            sink = sink + frame.width();
        },
        [&] {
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

    // Scrolling all 10,000 rows a page at a time, heights cached, no fade,
    // beside a plain list whose delegate paints the card's two text lines
    // in the feed's fonts.
    QListView twoLines;
    QStringListModel twoLinesModel(previews);
    bench::TwoLineDelegate twoLineDelegate(buildAppTheme().text.bodyMedium.font, &twoLines);
    twoLines.setItemDelegate(&twoLineDelegate);
    twoLines.setUniformItemSizes(true);
    twoLines.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    twoLines.setModel(&twoLinesModel);
    twoLines.resize(screen);
    twoLines.show();
    twoLines.doItemsLayout();
    model.setRows(items, plainRows);
    feed.doItemsLayout();
    const auto [plainScroll, feedScroll] = bench::pairedMedians(
        5, true, [&] { sink = sink + qsizetype(scrollThrough(twoLines)); },
        [&] { sink = sink + qsizetype(scrollThrough(feed)); });
    std::printf("scroll all 10000 rows a page at a time: two-line list %.2f ms, feed %.2f ms (%.2f x)\n",
                plainScroll, feedScroll, feedScroll / plainScroll);

    std::printf("the goals\n");
    judgeRegroups();
    goals.judge("reload + one screenful (warm) to the uniform list", feedPaint / plainPaint, 2);
    goals.judge("scroll through 10000 rows to the two-line list", feedScroll / plainScroll, 3);
    return goals.exitCode();
}
