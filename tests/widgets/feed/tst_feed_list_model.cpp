// How the feed list model follows a changed feed, how the feed's list view
// keeps the reading place across it, and where a mirrored list takes clicks.
#include "flush_events.h"
#include "widgets/feed/feed_card.h"
#include "widgets/feed/feed_grouping.h"
#include "widgets/feed/feed_list_delegate.h"
#include "widgets/feed/feed_list_model.h"
#include "widgets/feed/feed_list_view.h"
#include "widgets/theme/apply_app_theme.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const qint64 kNow = 1'800'100'000'000;

// An item whose time follows its id: a larger id is newer.
FeedItem item(qint64 id, const QString &text = QStringLiteral("message"),
              const QString &chat = QStringLiteral("-1001")) {
    return FeedItem::fromJson(
        QJsonObject{{"id", id},
                    {"content_text", text + QStringLiteral(" %1").arg(id)},
                    {"external_chat_id", chat},
                    {"external_chat_name", QStringLiteral("Chat ") + chat},
                    {"published_at",
                     QDateTime::fromSecsSinceEpoch(1'800'000'000 + id * 60, Qt::UTC).toString(Qt::ISODate)}});
}

QList<FeedItem> items(const QList<qint64> &ids) {
    QList<FeedItem> list;
    for (qint64 id : ids)
        list << item(id);
    return list;
}

QList<FeedRow> timeRows(const QList<FeedItem> &list) {
    return chronologicalFeedRows(FeedTimeline(list, kNow));
}

// What the model announced, in order.
struct Recorder {
    QStringList signals_;
    explicit Recorder(FeedListModel &model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                         [this](const QModelIndex &, int first, int last) {
                             signals_ << QStringLiteral("insert %1-%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                         [this](const QModelIndex &, int first, int last) {
                             signals_ << QStringLiteral("remove %1-%2").arg(first).arg(last);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model,
                         [this] { signals_ << QStringLiteral("reset"); });
    }
};

// "id,id,…,footer" of the model's rows, and each item found at its row.
QString rowsOf(const FeedListModel &model) {
    QStringList parts;
    for (int row = 0; row < model.rowCount(); ++row) {
        const FeedRow &r = model.rowAt(row);
        if (r.kind == FeedRow::Kind::footer) {
            parts << QStringLiteral("footer");
        } else if (r.kind == FeedRow::Kind::header) {
            parts << QStringLiteral("[%1 %2]").arg(r.key).arg(r.count);
        } else {
            const qint64 id = model.itemAt(row)->id();
            const FeedItem *found = model.itemAt(model.rowOfItem(id));
            parts << (found && found->id() == id ? QString::number(id) : QStringLiteral("misplaced"));
        }
    }
    return parts.join(QLatin1Char(','));
}

SubscriptionRecord subscription(qint64 id, const QString &keyword) {
    return SubscriptionRecord::fromJson(
        QJsonObject{{"id", id}, {"keywords", QJsonArray{keyword}}, {"is_enabled", true}});
}

QList<FeedRow> keywordRows(const QList<FeedItem> &list, const QList<SubscriptionRecord> &subscriptions) {
    const FeedTimeline timeline(list, kNow);
    const FeedSubscriptionAssignment assignment(list, subscriptions, std::nullopt);
    const auto nodes = buildFeedGroups(timeline, subscriptions, assignment, FeedGroupingMode::keywordFirst,
                                       QStringLiteral("all"));
    return flattenFeedGroups(nodes, {}, FeedGroupingMode::keywordFirst);
}

} // namespace

Q_DECLARE_METATYPE(QList<qint64>)

// The widths the view measured its rows at.
class MeasuringDelegate : public FeedListDelegate {
public:
    using FeedListDelegate::FeedListDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        if (option.rect.width() > 0)
            widths.insert(option.rect.width());
        return FeedListDelegate::sizeHint(option, index);
    }
    mutable QSet<int> widths;
};

// Whether the laid-out rows are taller than the view.
bool rowsTaller(const QListView &view, const QAbstractItemModel &model) {
    const int rows = model.rowCount();
    if (rows == 0)
        return false;
    const QRect last = view.visualRect(model.index(rows - 1, 0));
    return last.bottom() + 1 + view.verticalScrollBar()->value() > view.viewport()->height();
}

class TestFeedListModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    void updatesInPlace_data() {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<QList<qint64>>("after");
        QTest::addColumn<QStringList>("announced");
        using L = QList<qint64>;
        QTest::newRow("first fill") << L{} << L{2, 1} << QStringList{"reset"};
        QTest::newRow("realtime item on top") << L{5, 4, 3} << L{6, 5, 4, 3} << QStringList{"insert 0-0"};
        // A first page reloaded: two new on top, the oldest beyond the page.
        QTest::newRow("reloaded first page")
            << L{5, 4, 3} << L{7, 6, 5, 4} << QStringList{"remove 2-2", "insert 0-1"};
        QTest::newRow("next page") << L{5, 4, 3} << L{5, 4, 3, 2, 1} << QStringList{"insert 3-4"};
        QTest::newRow("deleted in the middle") << L{5, 4, 3} << L{5, 3} << QStringList{"remove 1-1"};
        QTest::newRow("unchanged") << L{5, 4, 3} << L{5, 4, 3} << QStringList{};
        QTest::newRow("all replaced") << L{5, 4, 3} << L{9, 8} << QStringList{"remove 0-2", "insert 0-1"};
        // Rows of one id twice cannot be told apart.
        QTest::newRow("an id twice before") << L{6, 6, 5} << L{7, 6, 6, 5} << QStringList{"reset"};
    }
    void updatesInPlace() {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, after);
        QFETCH(QStringList, announced);
        FeedListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<FeedItem> old = items(before);
        if (!before.isEmpty())
            model.resetRows(old, timeRows(old));
        Recorder recorder(model);
        const QList<FeedItem> next = items(after);
        model.setRows(next, timeRows(next));
        QCOMPARE(recorder.signals_, announced);
        QStringList expected;
        for (qint64 id : after)
            expected << QString::number(id);
        expected << QStringLiteral("footer");
        QCOMPARE(rowsOf(model), expected.join(QLatin1Char(',')));
    }

    // Items the feed only added (a next page, items on top) are rows inserted
    // where they go, as a fresh arrangement of the whole list has them,
    // without a reset and without repainting the rows that stayed.
    void addedItemsAreRowInserts_data() {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<QList<qint64>>("added");
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<QStringList>("announced");
        QTest::addColumn<QList<int>>("repainted");
        using L = QList<qint64>;
        QTest::newRow("next page") << L{9, 8, 7} << L{6, 4, 5} << true << QStringList{"insert 3-5"}
                                   << QList<int>{};
        QTest::newRow("one on top") << L{9, 8, 7} << L{10} << false << QStringList{"insert 0-0"}
                                    << QList<int>{1};
        QTest::newRow("two on top") << L{9, 8} << L{11, 12} << false << QStringList{"insert 0-1"}
                                    << QList<int>{2};
    }
    void addedItemsAreRowInserts() {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, added);
        QFETCH(bool, atEnd);
        QFETCH(QStringList, announced);
        QFETCH(QList<int>, repainted);
        FeedListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<FeedItem> old = items(before);
        model.resetRows(old, timeRows(old));
        Recorder recorder(model);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QList<FeedItem> next = atEnd ? old + items(added) : items(added) + old;
        const qsizetype neighbour = atEnd ? old.size() - 1 : added.size();
        QList<FeedRow> rows = chronologicalRowsOfAdded(next, added.size(), atEnd, neighbour, kNow);
        QCOMPARE(rows.size(), added.size());
        model.addItemRows(items(added), rows, atEnd);
        QCOMPARE(recorder.signals_, announced);
        QList<int> rowsRepainted;
        for (const QList<QVariant> &args : changed) {
            QCOMPARE(args.at(0).toModelIndex(), args.at(1).toModelIndex());
            rowsRepainted << args.at(0).toModelIndex().row();
        }
        QCOMPARE(rowsRepainted, repainted);
        FeedListModel fresh;
        fresh.resetRows(next, timeRows(next));
        QCOMPARE(rowsOf(model), rowsOf(fresh));
        for (int row = 0; row < fresh.rowCount(); ++row) {
            QCOMPARE(model.rowAt(row).gapBefore, fresh.rowAt(row).gapBefore);
            QCOMPARE(model.data(model.index(row), Qt::DisplayRole),
                     fresh.data(fresh.index(row), Qt::DisplayRole));
        }
    }

    // Added items that would go between the shown rows have no rows of their
    // own: the list is arranged anew.
    void addedItemsBetweenShownRows_data() {
        QTest::addColumn<QList<qint64>>("before");
        QTest::addColumn<QList<qint64>>("added");
        QTest::addColumn<bool>("atEnd");
        using L = QList<qint64>;
        QTest::newRow("next page newer than the last row") << L{9, 7} << L{6, 8} << true;
        QTest::newRow("on top but older than the first") << L{9, 7} << L{8} << false;
    }
    void addedItemsBetweenShownRows() {
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, added);
        QFETCH(bool, atEnd);
        const QList<FeedItem> next = atEnd ? items(before) + items(added) : items(added) + items(before);
        const qsizetype neighbour = atEnd ? before.size() - 1 : added.size();
        QVERIFY(chronologicalRowsOfAdded(next, added.size(), atEnd, neighbour, kNow).isEmpty());
    }

    // A grouped feed gaining an item: its group moves to the top with the new
    // count, by moving rows rather than resetting.
    void groupedArrivalMovesRows() {
        const QList<SubscriptionRecord> subscriptions{subscription(1, "alpha"), subscription(2, "beta")};
        const QList<FeedItem> old{item(10, "alpha"), item(11, "beta")};
        const QList<FeedItem> next{item(12, "alpha"), item(10, "alpha"), item(11, "beta")};
        FeedListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.resetRows(old, keywordRows(old, subscriptions));
        Recorder recorder(model);
        model.setRows(next, keywordRows(next, subscriptions));
        QVERIFY(!recorder.signals_.contains("reset"));
        QVERIFY(!recorder.signals_.isEmpty());
        FeedListModel fresh;
        fresh.resetRows(next, keywordRows(next, subscriptions));
        QCOMPARE(rowsOf(model), rowsOf(fresh));
        QVERIFY(rowsOf(model).startsWith(QStringLiteral("[keyword:sub:1 2],[chat:-1001 2],12,10,")));
    }

    // The row at the top of the view keeps its place on screen when rows
    // come or go above it; when it goes itself, the scroll offset stays.
    void viewKeepsTheTopRow_data() {
        QTest::addColumn<QList<qint64>>("after");
        QTest::addColumn<bool>("topRowGoes");
        QTest::addColumn<bool>("asAddedRows");
        QList<qint64> base;
        for (qint64 id = 160; id > 120; --id)
            base << id;
        QList<qint64> prepended{163, 162, 161};
        prepended += base;
        QList<qint64> removedAbove = base;
        removedAbove.removeAt(1);
        removedAbove.removeAt(1);
        QList<qint64> appended = base;
        appended << 120 << 119;
        QTest::newRow("inserted above") << prepended << false << false;
        QTest::newRow("removed above") << removedAbove << false << false;
        QTest::newRow("appended below") << appended << false << false;
        QTest::newRow("added above") << prepended << false << true;
        QTest::newRow("added below") << appended << false << true;
        QList<qint64> topGone = base;
        topGone.removeAt(8); // the row at the top, see below
        QTest::newRow("top row removed") << topGone << true << false;
    }
    void viewKeepsTheTopRow() {
        QFETCH(QList<qint64>, after);
        QFETCH(bool, topRowGoes);
        QFETCH(bool, asAddedRows);
        QList<qint64> base;
        for (qint64 id = 160; id > 120; --id)
            base << id;
        FeedListModel model;
        model.timeText = [](const QDateTime &t) { return t.toString(QStringLiteral("HH:mm")); };
        FeedListView view;
        FeedListDelegate delegate(&view);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.resize(380, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QList<FeedItem> old = items(base);
        model.resetRows(old, timeRows(old));
        view.doItemsLayout();
        // Scroll so that the ninth item is at the top, partly cut off.
        const QRect ninth = view.visualRect(model.index(8));
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + ninth.top() + 10);
        const QModelIndex top = view.indexAt(QPoint(4, 4));
        QCOMPARE(top.row(), 8);
        const qint64 topId = model.itemAt(top.row())->id();
        const int topY = view.visualRect(top).top();
        const int offset = view.verticalScrollBar()->value();

        const QList<FeedItem> next = items(after);
        if (asAddedRows) {
            const qsizetype count = next.size() - old.size();
            const bool atEnd = after.first() == base.first();
            const qsizetype neighbour = atEnd ? old.size() - 1 : count;
            const QList<FeedItem> added = atEnd ? next.mid(old.size()) : next.mid(0, count);
            model.addItemRows(added, chronologicalRowsOfAdded(next, count, atEnd, neighbour, kNow), atEnd);
        } else {
            model.setRows(next, timeRows(next));
        }
        if (topRowGoes) {
            QCOMPARE(view.verticalScrollBar()->value(), offset);
            return;
        }
        const QModelIndex now = view.indexAt(QPoint(4, 4));
        QCOMPARE(model.itemAt(now.row())->id(), topId);
        QCOMPARE(view.visualRect(now).top(), topY);
    }

    // The scroll bar shows exactly when there is something to scroll, and
    // a feed that overflows is measured at one width only: with the bar.
    void scrollBarOnlyWhenRowsOverflow_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("longTexts");
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("two") << 2 << false;
        QTest::newRow("about a screenful") << 7 << false;
        // Too many even at their least heights.
        QTest::newRow("forty") << 40 << false;
        // Fit at their least heights, but their three-line texts do not.
        QTest::newRow("five long") << 5 << true;
    }
    void scrollBarOnlyWhenRowsOverflow() {
        QFETCH(int, count);
        QFETCH(bool, longTexts);
        FeedListModel model;
        model.timeText = [](const QDateTime &t) { return t.toString(QStringLiteral("HH:mm")); };
        FeedListView view;
        MeasuringDelegate delegate(&view);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setResizeMode(QListView::Adjust);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.resize(380, 400);
        QList<FeedItem> list;
        for (int i = count; i > 0; --i)
            list << item(i, longTexts ? QStringLiteral("a long message ").repeated(12)
                                      : QStringLiteral("short"));
        model.setRows(list, timeRows(list));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        flushPostedEvents(); // the view's delayed layout
        QScrollBar *bar = view.verticalScrollBar();
        QCOMPARE(bar->isVisible(), bar->maximum() > 0);
        QCOMPARE(bar->isVisible(), rowsTaller(view, model));
        if (count == 40 || longTexts)
            QVERIFY(bar->isVisible());
        if (count == 40)
            QCOMPARE(delegate.widths, QSet<int>{view.viewport()->width()});

        // Down to two rows: no bar, and the rows take the whole width.
        const QList<FeedItem> two = list.mid(0, qMin<qsizetype>(2, list.size()));
        model.setRows(two, timeRows(two));
        flushPostedEvents();
        QVERIFY(!bar->isVisible());
        if (!two.isEmpty())
            QCOMPARE(view.visualRect(model.index(0)).width(), view.viewport()->width());
        QCOMPARE(view.viewport()->width(), view.width() - 2 * view.frameWidth());
    }

    // The delegate remembers each row's last answer; a row that holds
    // another item, or is asked at another width, is measured anew.
    void rowHeightsFollowTheirItems() {
        FeedListModel model;
        FeedListDelegate delegate;
        QStyleOptionViewItem option;
        const auto heightAt = [&](int width) {
            option.rect = QRect(0, 0, width, 10);
            return delegate.sizeHint(option, model.index(0)).height();
        };
        const QList<FeedItem> one{item(1)};
        const QList<FeedItem> other{item(2, QStringLiteral("words that wrap in a narrow row ").repeated(4))};
        model.setRows(one, timeRows(one));
        QCOMPARE(heightAt(360), FeedCard::heightFor(one.first(), 360));
        model.setRows(other, timeRows(other));
        QCOMPARE(heightAt(360), FeedCard::heightFor(other.first(), 360));
        QVERIFY(heightAt(360) > FeedCard::heightFor(one.first(), 360));
        QCOMPARE(heightAt(700), FeedCard::heightFor(other.first(), 700));
        QCOMPARE(heightAt(360), FeedCard::heightFor(other.first(), 360));
    }

    // Asked for a row's size without a width, the delegate answers from the
    // row's layout, not from a layout at some other width.
    void sizeWithoutAWidthIsTheLaidOutOne() {
        FeedListModel model;
        model.timeText = [](const QDateTime &t) { return t.toString(QStringLiteral("HH:mm")); };
        FeedListView view;
        FeedListDelegate delegate(&view);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.resize(700, 400);
        // One line across 700 pixels, two across the 360 of a size asked blind.
        const QList<FeedItem> list{item(1, QStringLiteral("words that wrap in a narrow row ").repeated(2))};
        model.setRows(list, timeRows(list));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.doItemsLayout();
        const int laidOut = view.visualRect(model.index(0)).height();
        QVERIFY(laidOut < FeedCard::heightFor(list.first(), 360));
        QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), model.index(0)).height(), laidOut);
    }

    // A list set right to left on its own paints the delete button at the
    // left end of a row: hovering it lights it, a click on it deletes, and a
    // click where it sits left to right only opens the item. An indented row
    // keeps its indent on the leading side, the right.
    void mirroredDeleteButton_data() {
        QTest::addColumn<bool>("indented");
        QTest::addColumn<bool>("atPaintedButton");
        QTest::addColumn<bool>("opens");
        QTest::newRow("painted button") << false << true << false;
        QTest::newRow("where it sits left to right") << false << false << true;
        QTest::newRow("indented, painted button") << true << true << false;
        // There the indent is, outside the card.
        QTest::newRow("indented, where it sits left to right") << true << false << false;
    }
    void mirroredDeleteButton() {
        QFETCH(bool, indented);
        QFETCH(bool, atPaintedButton);
        QFETCH(bool, opens);
        FeedListModel model;
        model.timeText = [](const QDateTime &t) { return t.toString(QStringLiteral("HH:mm")); };
        FeedListView view;
        view.setLayoutDirection(Qt::RightToLeft);
        FeedListDelegate delegate(&view);
        view.setMouseTracking(true);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.resize(380, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QList<FeedItem> list = items({3, 2, 1});
        QList<FeedRow> rows;
        for (qsizetype i = 0; i < list.size(); ++i) {
            FeedRow row;
            row.itemIndex = i;
            row.indented = indented;
            row.gapBefore = 4;
            rows << row;
        }
        model.resetRows(list, rows);
        view.doItemsLayout();
        QSignalSpy deleted(&delegate, &FeedListDelegate::itemDeleteRequested);
        QSignalSpy tapped(&delegate, &FeedListDelegate::itemTapped);

        // The button's centre: 10 px in from the row's trailing end, in the
        // middle of the 32 px first line.
        const QRect row = view.visualRect(model.index(1));
        const int fromEnd = FeedCard::kInsetX + FeedCard::kDeleteSize / 2;
        const int y = row.top() + 4 + FeedCard::kInsetY + FeedCard::kDeleteSize / 2;
        const QPoint painted(row.left() + fromEnd, y);
        const QPoint target = atPaintedButton ? painted : QPoint(row.right() - fromEnd, y);

        // The hovered button's disc shows inside it, beside the icon.
        const QPoint disc = painted + QPoint(12, 0);
        QTest::mouseMove(view.viewport(), row.center());
        QCoreApplication::processEvents();
        const QRgb unlit = view.viewport()->grab().toImage().pixel(disc);
        QTest::mouseMove(view.viewport(), target);
        QCoreApplication::processEvents();
        const QRgb now = view.viewport()->grab().toImage().pixel(disc);
        QCOMPARE(now != unlit, atPaintedButton);

        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, target);
        QCOMPARE(deleted.count(), atPaintedButton ? 1 : 0);
        QCOMPARE(tapped.count(), opens ? 1 : 0);
        if (atPaintedButton || opens)
            QCOMPARE((atPaintedButton ? deleted : tapped).first().at(0).toInt(), 1);
    }
};

QTEST_MAIN(TestFeedListModel)
#include "tst_feed_list_model.moc"
