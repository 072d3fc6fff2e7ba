// The feed list's rows under the model tester through a session's worth of
// updates, each the way the feed pane makes it: the first page, items
// arriving on top, the next page, a reloaded first page, marks and their
// fade, another grouping, an item joining a group, and an emptied feed.
#include "model_signals.h"

#include "widgets/feed/feed_list_model.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

const qint64 kNow = 1'800'100'000'000;

// An item whose time follows its id: a larger id is newer.
FeedItem item(qint64 id, const QString &keyword = QStringLiteral("alpha")) {
    return FeedItem::fromJson(
        QJsonObject{{"id", id},
                    {"content_text", keyword + QStringLiteral(" %1").arg(id)},
                    {"external_chat_id", QStringLiteral("-1001")},
                    {"published_at",
                     QDateTime::fromSecsSinceEpoch(1'800'000'000 + id * 60, Qt::UTC).toString(Qt::ISODate)}});
}

QList<FeedItem> items(const QList<qint64> &ids) {
    QList<FeedItem> list;
    for (qint64 id : ids)
        list << item(id, id % 2 ? QStringLiteral("alpha") : QStringLiteral("beta"));
    return list;
}

QList<FeedRow> timeRows(const QList<FeedItem> &list) {
    return chronologicalFeedRows(FeedTimeline(list, kNow));
}

QList<SubscriptionRecord> subscriptions() {
    QList<SubscriptionRecord> list;
    for (const char *keyword : {"alpha", "beta"})
        list << SubscriptionRecord::fromJson(QJsonObject{
            {"id", list.size() + 1}, {"keywords", QJsonArray{QLatin1String(keyword)}}, {"is_enabled", true}});
    return list;
}

QList<FeedRow> keywordRows(const QList<FeedItem> &list) {
    const FeedTimeline timeline(list, kNow);
    const FeedSubscriptionAssignment assignment(list, subscriptions(), std::nullopt);
    const auto nodes = buildFeedGroups(timeline, subscriptions(), assignment, FeedGroupingMode::keywordFirst,
                                       QStringLiteral("all"));
    return flattenFeedGroups(nodes, {}, FeedGroupingMode::keywordFirst);
}

// The ids of the item rows, "h" for a header, top to bottom.
QString rowsOf(const FeedListModel &model) {
    QStringList parts;
    for (int row = 0; row < model.rowCount(); ++row) {
        const FeedItem *shown = model.itemAt(row);
        parts << (shown ? QString::number(shown->id()) : QStringLiteral("h"));
    }
    return parts.join(u',');
}

// The rows a model given `list` afresh shows.
QString freshRowsOf(const QList<FeedItem> &list, const QList<FeedRow> &rows) {
    FeedListModel fresh;
    fresh.resetRows(list, rows);
    return rowsOf(fresh);
}

} // namespace

class FeedListModelTesterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSessionOfUpdates() {
        FeedListModel model;
        model.timeText = [](const QDateTime &t) { return t.toString(QStringLiteral("HH:mm")); };
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ModelSignals seen(model);

        QList<FeedItem> shown = items({8, 7, 6, 5});
        model.resetRows(shown, timeRows(shown));
        QCOMPARE(seen.take(), QStringLiteral("reset"));
        QCOMPARE(rowsOf(model), freshRowsOf(shown, timeRows(shown)));

        // Realtime items on top, then the next page below.
        const QList<FeedItem> onTop = items({10, 9});
        shown = onTop + shown;
        model.addItemRows(onTop, chronologicalRowsOfAdded(shown, onTop.size(), false, onTop.size(), kNow),
                          false);
        const QList<FeedItem> nextPage = items({4, 3});
        shown += nextPage;
        model.addItemRows(
            nextPage, chronologicalRowsOfAdded(shown, nextPage.size(), true, shown.size() - 3, kNow), true);
        QVERIFY(!seen.take().contains(QLatin1String("reset")));
        QCOMPARE(rowsOf(model), freshRowsOf(shown, timeRows(shown)));

        // The first page reloaded: one new, one deleted, the rest kept.
        shown = items({11, 10, 8, 7, 6, 5, 4, 3});
        model.setRows(shown, timeRows(shown));
        QVERIFY(!seen.take().contains(QLatin1String("reset")));
        QCOMPARE(rowsOf(model), freshRowsOf(shown, timeRows(shown)));

        // The reader opens an item: its row fades in; then ticks in the
        // selection mode repaint every row.
        const int opened = model.rowOfItem(8);
        model.setMarks(8, {}, false);
        QTRY_COMPARE(model.highlightLevel(opened), 1.0);
        QVERIFY(seen.take().startsWith(QLatin1String("change")));
        model.setMarks(std::nullopt, {7, 5}, true);
        QVERIFY(model.isTicked(model.rowOfItem(5)));
        QTRY_COMPARE(model.highlightLevel(opened), 0.0);
        model.setMarks(std::nullopt, {}, false);
        QTRY_COMPARE(model.highlightLevel(model.rowOfItem(7)), 0.0);
        const QString marks = seen.take();
        QVERIFY2(!marks.contains(QLatin1String("reset")) && !marks.contains(QLatin1String("insert")) &&
                     !marks.contains(QLatin1String("remove")),
                 qPrintable(marks));

        // Grouped by keyword, then an item joins its group at the top.
        model.resetRows(shown, keywordRows(shown));
        QCOMPARE(seen.take(), QStringLiteral("reset"));
        shown = items({12}) + shown;
        model.setRows(shown, keywordRows(shown));
        QVERIFY(!seen.take().contains(QLatin1String("reset")));
        QCOMPARE(rowsOf(model), freshRowsOf(shown, keywordRows(shown)));

        // Every item deleted.
        model.setRows({}, {});
        QCOMPARE(model.rowCount(), 0);
        model.resetRows({}, {});
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_MAIN(FeedListModelTesterTest)
#include "tst_feed_list_model_tester.moc"
