// The main screen against the dev service: frame rules, feed actions and the
// detail pane.
#include "../../screens/dashboard_fixture.h"

#include "base/utils/task_runner.h"
#include "flush_events.h"
#include "screens/subscription_editor_sheet.h"
#include "widgets/common/desktop_shortcut_tile.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/snack_bar.h"
#include "widgets/feed/feed_detail_pane.h"
#include "widgets/feed/feed_list_model.h"
#include "widgets/feed/feed_list_view.h"
#include "widgets/subscriptions/subscription_tile.h"
#include "widgets/subscriptions/subscriptions_panel.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QtGlobal>

namespace {

// Keeps the feed's order, which the selection tests rely on when they compare lists of ticked ids.
QList<qint64> idsOf(const QList<FeedItem> &items) {
    QList<qint64> ids;
    for (const FeedItem &item : items)
        ids << item.id();
    return ids;
}

// A new item on the service, announced over the realtime socket.
bool pushRealtimeItem(DashboardRig &rig, qint64 id, const QString &text) {
    // The item is stored before the push, because the socket message holds only a type and an id;
    // the text can come only from the service. The publishing time is now, which puts the item
    // above the sample items when the feed is in time order.
    rig.api->addFeedItem(*rig.controller->token(),
                         {{"id", id},
                          {"content_text", text},
                          {"external_chat_id", "-1001234567890"},
                          {"published_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
    // The result tells whether the push went out. Callers check it, and they wait for an open
    // connection first.
    return rig.realtime->push(
        {{QStringLiteral("type"), QStringLiteral("feed_updated")}, {QStringLiteral("item_id"), id}});
}

// Paint events the widgets get.
struct PaintCounter : QObject {
    int count = 0;
    // The filter sits on the tiles themselves, so a paint event sent to a child widget of a tile
    // is not counted. Qt drops the filter when this object is destroyed, so the counter may go
    // before the tiles do.
    explicit PaintCounter(const QList<SubscriptionTile *> &widgets) {
        for (QWidget *widget : widgets)
            widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        // False lets the event go on to the tile, so counting does not change what is painted.
        return false;
    }
};

// Gives a null string when no toast is up. QCOMPARE treats null and empty strings as equal, so a
// comparison with QString() checks that there is no message.
QString lastToast() {
    AppToast *toast = currentAppToast();
    return toast ? toast->message() : QString();
}

} // namespace

// Tests that need a screen build their own DashboardRig, so no state passes from one to the next
// except what is application-wide, such as the layout direction. The certificates are made once
// and shared by the rigs. The second argument of open chooses between starting signed in and
// starting as a guest; a test that stores a session in beforeStart passes false and is signed in
// all the same.
class TestDashboard : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();

private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }

    // The rows follow from the row's width less the rail and 36 pixels between the columns. For
    // 1600 that leaves 1600 - 360 - 36 = 1204: the default feed is 38 % of it, 457.52, the detail
    // pane gets the other 746.48, and the widest feed is 1204 - 320 = 884. For 1080 the share
    // would be 704 * 0.38 = 267.52, so the floor of 300 applies.
    void columns_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("rail");
        QTest::addColumn<double>("defaultFeed");
        QTest::addColumn<double>("maxFeed");
        QTest::addColumn<double>("detail");
        QTest::newRow("1080") << 1080.0 << 340 << 300.0 << 384.0 << 404.0;
        QTest::newRow("1319") << 1319.0 << 340 << 358.34 << 623.0 << 584.66;
        // One pixel more than the row before switches the rail from 340 to 360. The default feed
        // therefore shrinks, from 358.34 to 351.12, although the row has grown.
        QTest::newRow("1320") << 1320.0 << 360 << 351.12 << 604.0 << 572.88;
        QTest::newRow("1600") << 1600.0 << 360 << 457.52 << 884.0 << 746.48;
    }
    void columns() {
        QFETCH(double, width);
        QFETCH(int, rail);
        QFETCH(double, defaultFeed);
        QFETCH(double, maxFeed);
        QFETCH(double, detail);
        // With nullopt there is no dragged width, so this gives the default layout.
        const auto c = OstrelDashboard::subscriptionsColumns(width, std::nullopt);
        QCOMPARE(c.rail, rail);
        // The share of the width is a binary fraction and rarely exact, hence the tolerance of a
        // hundredth of a pixel.
        QVERIFY(qAbs(c.defaultFeed - defaultFeed) < 0.01);
        QVERIFY(qAbs(c.maxFeed - maxFeed) < 0.01);
        QVERIFY(qAbs(c.detail - detail) < 0.01);
        // A drag is clamped at every layout and never written back.
        QCOMPARE(OstrelDashboard::subscriptionsColumns(width, 5000).feed, maxFeed);
        // A dragged width of 10 is raised to the floor of 300, which is the same at every row
        // width tested.
        QCOMPARE(OstrelDashboard::subscriptionsColumns(width, 10).feed, 300.0);
    }

    void groupingSwitchFitsItsWords_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("zh-cn") << "zh_CN";
        QTest::newRow("ru") << "ru";
        QTest::newRow("de") << "de";
    }
    // At the feed pane's narrowest width no segment of the grouping switch
    // is cut ("Ke…ds") or loses its word.
    void groupingSwitchFitsItsWords() {
        QFETCH(QString, locale);
        DashboardRig rig;
        // The window is 32 pixels wider than the workspace inside it, so this gives a row of 1080,
        // where the feed pane is at its floor of 300.
        QVERIFY(rig.open(m_certificates, false, QSize(1080 + 32, 900), locale));
        QVERIFY(rig.waitForIdle());
        // The width is waited for because the segments can be measured only after the layout has
        // reached its final size.
        QTRY_COMPARE(rig.find<QWidget>("feedPane")->width(), 300);
        auto *selector = rig.find<AppSegmentedControl>("feedGroupingModeSelector");
        for (int i = 0; i < selector->count(); ++i) {
            QToolButton *segment = selector->segment(i);
            // Checked before the width: a segment reduced to its icon would be wide enough for its
            // own size hint and pass the next check without showing a word.
            QVERIFY2(segment->toolButtonStyle() != Qt::ToolButtonIconOnly, qPrintable(segment->text()));
            QVERIFY2(segment->width() >= segment->sizeHint().width(),
                     qPrintable(QStringLiteral("%1: %2 < %3")
                                    .arg(segment->text())
                                    .arg(segment->width())
                                    .arg(segment->sizeHint().width())));
        }
    }

    // Narrower than the row's least width, the row scrolls sideways. The bar
    // is there before the panes are laid out, so each pane is sized once,
    // at the height the bar leaves.
    void panesAreSizedOnce_data() {
        // The narrow window leaves less than the 1080 pixels the row needs, so a horizontal bar
        // takes part of the height. The wide one needs no bar, and its panes get the full height.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("sideways");
        QTest::newRow("narrow") << QSize(900, 700) << true;
        QTest::newRow("wide") << QSize(1440, 900) << false;
    }
    void panesAreSizedOnce() {
        QFETCH(QSize, size);
        QFETCH(bool, sideways);
        // Resizes of the panes, counted from their birth.
        struct Counter : QObject {
            // Counted by object name, because the panes do not exist yet when the filter is
            // installed. A resize delivered before a widget has its name would be filed under the
            // empty name.
            QHash<QString, int> resizes;
            bool eventFilter(QObject *watched, QEvent *event) override {
                if (event->type() == QEvent::Resize)
                    ++resizes[watched->objectName()];
                return false;
            }
        } counter;
        // A filter on the application sees the events of widgets created later, so it has to be in
        // place before the rig opens. The counter is declared before the rig and so outlives it.
        qApp->installEventFilter(&counter);
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true, size));
        QVERIFY(rig.waitForIdle());
        // Removed before the checks, so that nothing they cause can add to the counts.
        qApp->removeEventFilter(&counter);
        auto *workspace = rig.find<QScrollArea>("subscriptionsWorkspace");
        QCOMPARE(workspace->horizontalScrollBar()->isVisible(), sideways);
        for (const char *pane : {"feedPane", "detailPane"}) {
            // A pane laid out without regard to the bar would be taller than the viewport and fail
            // here.
            QCOMPARE(rig.find<QWidget>(pane)->height(), workspace->viewport()->height());
            // Two would mean that the pane was first sized at the full height and then again for
            // the bar. A pane that was never resized gives 0 and fails as well.
            QCOMPARE(counter.resizes.value(QString::fromLatin1(pane)), 1);
        }
    }

    // A 5,000-character keyword makes a chip as wide as the pane at most,
    // cut at its end, and every chip after it stays in view above the list.
    // A chip shows its whole label, however long; the others stay in view on
    // their own lines.
    void longKeywordChipShowsItsWholeLabel() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        SubscriptionInput input;
        input.keywordsText = QString(5000, QLatin1Char('k'));
        awaitSync(rig.controller->createSubscription(input));
        // A second, short keyword gives the row a chip that has to find its place along with the
        // very long one.
        input.keywordsText = QStringLiteral("after");
        awaitSync(rig.controller->createSubscription(input));
        QVERIFY(rig.waitForIdle());
        auto *chips = rig.find<QWidget>("feedSubscriptionChips");
        // Direct children only, so that a button nested inside a chip would not be taken for a
        // chip.
        const QList<QToolButton *> all =
            chips->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
        // One chip for each subscription, and one more that stands for the whole feed.
        QCOMPARE(all.size(), rig.controller->subscriptions().size() + 1);
        QWidget *list = rig.find<QWidget>("feedList");
        QVERIFY(list);
        // The list and the chips have different parents, so both are mapped to the window before
        // their heights are compared.
        const int listTop = list->mapTo(rig.window.get(), QPoint(0, 0)).y();
        bool sawLong = false;
        for (QToolButton *chip : all) {
            QVERIFY(chip->isVisible());
            // The lower edge of the chip may touch the top of the list but not pass it.
            QVERIFY(chip->mapTo(rig.window.get(), QPoint(0, chip->height())).y() <= listTop);
            // The long chip is recognised by its accessible name, so it is found even if its
            // visible text had been shortened; the text is then compared on its own.
            if (chip->accessibleName().size() >= 5000) {
                sawLong = true;
                QCOMPARE(chip->text(), QString(5000, QLatin1Char('k')));
                QCOMPARE(chip->x(), 0); // alone on its line
            } else {
                // The long chip is left out of this check, since its full label may be wider than
                // the row of chips.
                QVERIFY2(chips->rect().contains(chip->geometry()), qPrintable(chip->accessibleName()));
            }
        }
        // Without this the loop would also pass if no chip with the long label had been made.
        QVERIFY(sawLong);
    }

    // At a 1280-pixel window the search field's hint is shown whole.
    void searchHintFitsAt1280() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1280, 800)));
        QVERIFY(rig.waitForIdle());
        auto *field = rig.find<QLineEdit>("feedSearchField");
        QCOMPARE(field->placeholderText(), QStringLiteral("Search subscription matches"));
        // In an empty field the cursor stands where text begins, so its rectangle includes
        // whatever is placed before the text. Measuring from there avoids repeating the field's
        // left padding here.
        const int textLeft = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        const int room = field->width() - textLeft - 5; // right padding and border
        // The advance is measured with the field's own font. With a hint of 190 pixels, for
        // example, the check below needs a room of at least 196.
        const int needed = field->fontMetrics().horizontalAdvance(field->placeholderText());
        // With room to spare: window frames and font hinting differ a little
        // between this test and the running program.
        QVERIFY2(needed + 6 <= room, qPrintable(QStringLiteral("%1 + 6 > %2").arg(needed).arg(room)));
    }

    void rowScrollsBelow1080_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("scrolls");
        // The window's 32 extra pixels make 1112 the narrowest window with a workspace of 1080.
        // One pixel less leaves 1079 for a row that needs 1080, and the row must scroll.
        QTest::newRow("workspace 1080") << 1112 << false;
        QTest::newRow("workspace 1079") << 1111 << true;
    }
    void rowScrollsBelow1080() {
        QFETCH(int, window);
        QFETCH(bool, scrolls);
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false, QSize(window, 800)));
        auto *scroll = rig.find<QScrollArea>("subscriptionsWorkspace");
        // A maximum above 0 means that the content is wider than the viewport. Waiting for it also
        // lets the layout finish before the row is measured.
        QTRY_COMPARE(scroll->horizontalScrollBar()->maximum() > 0, scrolls);
        // Holds in both rows: below the limit the row keeps its 1080 pixels and scrolls instead of
        // squeezing its columns.
        QCOMPARE(rig.find<QWidget>("subscriptionsRow")->width(), 1080);
    }

    // Right to left, the whole row mirrors: rail at the right, detail pane
    // at the left, and a drag towards the detail pane still widens the feed.
    void columnsMirrorRightToLeft_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void columnsMirrorRightToLeft() {
        QFETCH(bool, rightToLeft);
        // The direction belongs to the application, so it is set before the rig creates its
        // widgets.
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // Declared before the rig, so it runs after the rig's widgets are gone. It also runs when
        // a failed check returns early, which keeps a right-to-left setting out of the tests that
        // follow.
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false, QSize(1432, 800), QStringLiteral("ar"))); // row 1400
        QWidget *row = rig.find<QWidget>("subscriptionsRow");
        // The names stand in reading order, so the loop needs only to compare each column with the
        // one before it.
        const QStringList order{"dashboardRail", "feedPane", "feedResizeHandle", "detailPane"};
        QList<QRect> placed;
        for (const QString &name : order) {
            QWidget *column = rig.find<QWidget>(name);
            QVERIFY2(column, qPrintable(name));
            placed << column->geometry();
        }
        QCOMPARE(placed[0].width(), 360);
        for (int i = 1; i < placed.size(); ++i) {
            const QRect before = placed[i - 1];
            const QRect now = placed[i];
            // QRect::right() is the last pixel inside the rectangle, so a strict comparison is
            // enough to rule out any overlap between neighbours.
            if (rightToLeft)
                QVERIFY2(now.right() < before.left(), qPrintable(order[i]));
            else
                QVERIFY2(now.left() > before.right(), qPrintable(order[i]));
        }
        // The rail touches the edge where reading starts. From the right that is the last pixel of
        // the row, 1399 for a width of 1400.
        QCOMPARE(rightToLeft ? placed[0].right() : placed[0].left(), rightToLeft ? row->width() - 1 : 0);

        QWidget *handle = rig.find<QWidget>("feedResizeHandle");
        // At a row of 1400 the feed starts at (1400 - 360 - 36) * 0.38 = 381.52 and may grow to
        // 684. The 40 pixels of the drag therefore stay clear of the limits, and the result shows
        // the drag alone.
        const int before = rig.find<QWidget>("feedPane")->width();
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // The detail pane lies to the left when reading from the right, so the same widening needs
        // a movement of -40 there.
        QTest::mouseMove(handle, grip + QPoint(rightToLeft ? -40 : 40, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(rightToLeft ? -40 : 40, 0));
        QCOMPARE(rig.find<QWidget>("feedPane")->width(), before + 40);
    }

    // Below 1080 px the row scrolls sideways and its bar reads the way the
    // language does: at the start the rail is in view with the handle at the
    // reading start, and moving the handle toward the reading end brings the
    // far side of the row, the detail pane, into view.
    void sidewaysBarFollowsTheReading_data() {
        // The first two rows start in the language's own direction. The last two open the window
        // in the opposite direction and turn it around afterwards, so a bar that took its
        // direction only when it was created would fail them.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("switched");
        QTest::newRow("zh-CN") << "zh_CN" << false;
        QTest::newRow("ar") << "ar" << false;
        QTest::newRow("zh-CN after ar") << "zh_CN" << true;
        QTest::newRow("ar after zh-CN") << "ar" << true;
    }
    void sidewaysBarFollowsTheReading() {
        QFETCH(QString, locale);
        QFETCH(bool, switched);
        const bool rightToLeft = locale == u"ar";
        const auto direction = [](bool rtl) { return rtl ? Qt::RightToLeft : Qt::LeftToRight; };
        // A switched row starts with the wrong direction on purpose; the right one is set after
        // the window is open.
        QApplication::setLayoutDirection(direction(switched ? !rightToLeft : rightToLeft));
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false, QSize(1000, 800), locale));
        if (switched) {
            QApplication::setLayoutDirection(direction(rightToLeft));
            // Changing the direction makes the widgets lay themselves out again, partly through
            // posted events. These are delivered before anything is measured.
            flushPostedEvents();
        }
        auto *scroll = rig.find<QScrollArea>("subscriptionsWorkspace");
        QScrollBar *bar = scroll->horizontalScrollBar();
        // The window of 1000 leaves 968 pixels for a row of 1080, so there must be a bar. Waiting
        // for both conditions makes sure that the handle has its final size.
        QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
        QWidget *viewport = scroll->viewport();
        // How much of a column the viewport shows.
        const auto shown = [&](const char *name) {
            QWidget *column = rig.find<QWidget>(QString::fromLatin1(name));
            // The column's place is taken relative to the viewport, so it moves with the
            // scrolling. A column wholly outside has an empty intersection and a width of 0.
            const QRect placed(column->mapTo(viewport, QPoint(0, 0)), column->size());
            return placed.intersected(viewport->rect()).width();
        };
        const auto handle = [bar] {
            // initStyleOption is protected in QScrollBar. The using-declaration makes the name
            // reachable, and the member pointer taken through Access still has the type of
            // QScrollBar's own function, so it can be called on the real bar without creating an
            // Access object.
            struct Access : QScrollBar {
                using QScrollBar::initStyleOption;
            };
            QStyleOptionSlider option;
            (bar->*(&Access::initStyleOption))(&option);
            return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                                bar);
        };
        const int rail = rig.find<QWidget>("dashboardRail")->width();
        // Before any scrolling the whole rail has to be in view, whichever side it is on.
        QCOMPARE(shown("dashboardRail"), rail);
        const QRect start = handle();
        // Compares the free space on both sides of the handle. In a bar 900 wide with its handle
        // at 0 to 799, the left gap is 0 and the right gap is 899 - 799 = 100, which passes for
        // left to right and fails for right to left.
        QVERIFY2(rightToLeft ? bar->width() - 1 - start.right() < start.left()
                             : start.left() < bar->width() - 1 - start.right(),
                 qPrintable(QStringLiteral("handle %1..%2 of %3")
                                .arg(start.left())
                                .arg(start.right())
                                .arg(bar->width())));
        // What is painted, not only what the style reports: the handle is
        // drawn where the style places it, darker than the rest of the bar.
        const QImage painted =
            bar->window()->grab(QRect(bar->mapTo(bar->window(), QPoint(0, 0)), bar->size())).toImage();
        // The part of the bar that the handle leaves free, on the side where reading ends. With a
        // handle ending at 799 in a bar of 900, it begins at 800 and is 900 - 799 - 1 = 100 wide.
        const QRect rest = rightToLeft
                               ? QRect(0, 0, start.left(), bar->height())
                               : QRect(start.right() + 1, 0, bar->width() - start.right() - 1, bar->height());
        QVERIFY2(qGray(painted.pixel(start.center())) < qGray(painted.pixel(rest.center())),
                 qPrintable(QStringLiteral("handle %1, rest %2")
                                .arg(qGray(painted.pixel(start.center())))
                                .arg(qGray(painted.pixel(rest.center())))));
        const int detailBefore = shown("detailPane");
        const QPoint grip = start.center();
        // The row is only 112 pixels wider than the workspace, so a drag of 400 is more than
        // enough to bring the bar to its end. The sign follows the reading direction.
        const QPoint toward = grip + QPoint(rightToLeft ? -400 : 400, 0);
        QTest::mousePress(bar, Qt::LeftButton, {}, grip);
        QTest::mouseMove(bar, toward);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, toward);
        // Scrolling shows more of the detail pane and less of the rail; both are checked because a
        // handle that moved without its content would change neither.
        QVERIFY(shown("detailPane") > detailBefore);
        QVERIFY(shown("dashboardRail") < rail);
        // At the end of the bar the whole detail pane is in view, not merely more of it.
        QCOMPARE(shown("detailPane"), rig.find<QWidget>("detailPane")->width());
    }

    void dragStopsAtTheLimits() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false, QSize(1432, 800))); // row 1400
        // Far beyond the limit on purpose. What is stored is the width the pane reached, 1400 -
        // 360 - 36 - 320 = 684, and not the distance asked for.
        rig.access().dragFeedPane(5000);
        QCOMPARE(*rig.dashboard->feedPaneWidth(), 1400.0 - 360 - 36 - 320);
        // The last 320 pixels of the row belong to the detail pane and cannot be dragged away.
        QCOMPARE(rig.find<QWidget>("detailPane")->width(), 320);
        // Starts from the stored 684. Had the first drag been kept unclamped, at about 5381, this
        // one would end near 381 instead of at the floor of 300.
        rig.access().dragFeedPane(-5000);
        QCOMPARE(*rig.dashboard->feedPaneWidth(), 300.0);
        QCOMPARE(rig.find<QWidget>("feedPane")->width(), 300);
    }

    void tabsRenewRelayAndSupportPages() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false));
        auto *tabs = rig.find<QStackedWidget>("dashboardWorkspaces");
        rig.find<QToolButton>("workspaceTabRelay")->click();
        // The generation counts the relay pages made so far, and the page's object name carries
        // the same number.
        QCOMPARE(rig.dashboard->relayPageGeneration(), 1);
        // A QPointer turns null when its widget is deleted, which is how the test learns that the
        // old page is really gone.
        QPointer<QWidget> first = tabs->currentWidget();
        QCOMPARE(first->objectName(), QStringLiteral("desktop-relay-1"));
        rig.find<QToolButton>("workspaceTabSubscriptions")->click();
        // Leaving the tab and coming back builds a second page rather than showing the first one
        // again.
        rig.find<QToolButton>("workspaceTabRelay")->click();
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("desktop-relay-2"));
        // Waited for, since the old page may be deleted only once the event loop runs.
        QTRY_VERIFY(!first);
        // The guide's relay step keeps the page; its support step renews.
        rig.access().setFeatureGuideStep(3);
        // The relay tab is already open, so the guide's step finds its page there and the count
        // stays at 2.
        QCOMPARE(rig.dashboard->relayPageGeneration(), 2);
        rig.access().setFeatureGuideStep(4);
        // This step switches the tab by itself, and opening the support page for the first time
        // makes its generation 1.
        QCOMPARE(rig.dashboard->workspaceTab(), DesktopWorkspaceTab::support);
        QCOMPARE(rig.dashboard->supportPageGeneration(), 1);
        rig.access().finishFeatureGuide();
        QCOMPARE(rig.dashboard->workspaceTab(), DesktopWorkspaceTab::support);
        // Ending the guide clears the step but leaves the user on the tab the guide had reached.
        QVERIFY(!rig.dashboard->featureGuideStep());
    }

    void refreshButtonFollowsTheSession() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false));
        auto *refresh = rig.find<QToolButton>("dashboardRefreshButton");
        // A guest has no session to refresh, so the button is shown but disabled until the sign-in
        // below.
        QVERIFY(!refresh->isEnabled());
        awaitSync(rig.controller->signInWithEmail(DevApi::kSampleEmail, "ostrel-demo"));
        QVERIFY(rig.waitForIdle());
        QVERIFY(refresh->isEnabled());
        // Without the delay the refresh could be over before the first look at the progress
        // indicator. The delay has to be queued before the click that sends the request.
        rig.service->queueHeadDelay(std::chrono::milliseconds(400));
        refresh->click();
        QTRY_VERIFY(rig.find<QWidget>("dashboardRefreshProgress")->isVisible());
        // The indicator takes the button's place, so the two are not visible together.
        QVERIFY(!refresh->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(refresh->isVisible() && refresh->isEnabled(), 5000);
    }

    // Started without a network, the stored session stays signed in with its
    // kept user and the refresh button checks it again: the session's feed
    // comes once the service answers.
    void refreshChecksAKeptSessionAgain() {
        DashboardRig rig;
        quint16 port = 0;
        // Runs while the rig is opening, before the application starts: the session is stored and
        // the service is already silent when the first check is made. The port is noted first, so
        // that the service can come back at the same address.
        rig.beforeStart = [&] {
            rig.storeSampleSession();
            port = rig.service->port();
            rig.service->stopListening();
        };
        QVERIFY(rig.open(m_certificates, false));
        // A check that got no answer does not end the session: token and user are kept, and only
        // the feed is still missing.
        QVERIFY(rig.controller->token());
        QVERIFY(rig.controller->isAuthenticated());
        QVERIFY(rig.controller->feedItems().isEmpty());
        auto *refresh = rig.find<QToolButton>("dashboardRefreshButton");
        QVERIFY(refresh->isEnabled());
        // The same port as before, because the client goes on using the address it was started
        // with.
        QVERIFY(rig.service->listen(port));
        refresh->click();
        // The first page holds 20 items; the rest of the sample feed comes through loading more.
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller->feedItems().size(), 20, 10000);
        QTRY_VERIFY(refresh->isVisible() && refresh->isEnabled());
        QVERIFY(rig.controller->isAuthenticated());
    }

    // A kept session whose check the service never answered has loaded no
    // list: both panes fail with the connection text and a retry, never the
    // empty states, until a check succeeds; either retry checks again.
    void startWithoutAnswerFailsUntilALoadSucceeds_data() {
        // Each row presses the retry of one pane and then expects both panes to recover.
        QTest::addColumn<QString>("retryIn");
        QTest::newRow("feed") << "feedFailedState";
        QTest::newRow("subscriptions") << "subscriptionsFailedState";
    }
    void startWithoutAnswerFailsUntilALoadSucceeds() {
        QFETCH(QString, retryIn);
        DashboardRig rig;
        quint16 port = 0;
        rig.beforeStart = [&] {
            rig.storeSampleSession();
            port = rig.service->port();
            rig.service->stopListening();
        };
        QVERIFY(rig.open(m_certificates, false));
        QVERIFY(rig.controller->isAuthenticated());
        const QString failure =
            QStringLiteral("Could not connect to the ostrel service. Please try again later.");
        // True only if the named state exists, is visible, has the connection text as its title
        // and offers a retry. A missing widget gives false rather than a crash, so the lambda can
        // be used at any moment.
        const auto failedShown = [&rig, &failure](const char *name) {
            auto *state = rig.find<AppEmptyState>(QString::fromLatin1(name));
            if (!state || !state->isVisible() || !state->actionButton())
                return false;
            auto *title = state->findChild<QLabel *>(QStringLiteral("appEmptyStateTitle"));
            return title && title->accessibleName() == failure &&
                   state->actionButton()->text() == QStringLiteral("Retry");
        };
        QVERIFY(failedShown("feedFailedState"));
        QVERIFY(failedShown("subscriptionsFailedState"));
        // An empty state would tell the user that there is nothing to show, although nothing has
        // been loaded yet.
        QVERIFY(!rig.find<QWidget>("feedEmptyState"));
        QVERIFY(!rig.find<QWidget>("subscriptionsEmptyState"));
        auto *apiTile = rig.find<DesktopShortcutTile>("accountTelegramApiTile");
        QCOMPARE(apiTile->subtitle(), failure);
        // A retry the service still does not answer changes nothing.
        rig.find<AppEmptyState>(retryIn)->actionButton()->click();
        // The attempt has to end before the states are checked again; otherwise the old error
        // would be mistaken for the result of the new attempt.
        QVERIFY(rig.waitForIdle());
        QVERIFY(failedShown("feedFailedState"));
        QVERIFY(failedShown("subscriptionsFailedState"));
        QVERIFY(rig.service->listen(port));
        // The button is looked up again instead of being kept from the first press, because the
        // state may have been rebuilt in between.
        rig.find<AppEmptyState>(retryIn)->actionButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller->feedItems().size(), 20, 10000);
        QTRY_VERIFY(!rig.find<SubscriptionsPanel>("subscriptionsPanel")->tiles().isEmpty());
        // One successful check clears the failure of the whole session, so the pane whose retry
        // was not pressed recovers too.
        QVERIFY(!rig.controller->sessionState().uncheckedFailure());
        QTRY_VERIFY(!rig.find<QWidget>("subscriptionsFailedState"));
        QCOMPARE(rig.find<QStackedWidget>("feedBody")->currentWidget()->objectName(),
                 QStringLiteral("feedList"));
        // The tile had shown the same connection text and must now say something else.
        QVERIFY(apiTile->subtitle() != failure);
    }

    // The workspace tabs keep their icons and words; a top bar too narrow
    // for them scrolls them sideways, its scroll bar below them.
    void workspaceTabsScrollRatherThanShrink_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("scrolls");
        // The two narrow rows take a longer and a shorter language; the wide row shows that no bar
        // appears where the tabs fit.
        QTest::newRow("ru 560") << "ru" << 560 << true;
        QTest::newRow("en 560") << "en" << 560 << true;
        QTest::newRow("en 1440") << "en" << 1440 << false;
    }
    void workspaceTabsScrollRatherThanShrink() {
        QFETCH(QString, locale);
        QFETCH(int, width);
        QFETCH(bool, scrolls);
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(width, 800), locale));
        auto *tabs = rig.find<AppSegmentedControl>("workspaceTabs");
        auto *strip = rig.find<QScrollArea>("workspaceTabsScroll");
        QVERIFY(tabs && strip);
        // The control keeps the width it asks for, so a lack of room has to be met by scrolling
        // and not by squeezing the segments.
        QCOMPARE(tabs->width(), tabs->sizeHint().width());
        for (int i = 0; i < tabs->count(); ++i) {
            QCOMPARE(tabs->segment(i)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            QVERIFY(!tabs->segment(i)->text().isEmpty());
        }
        QScrollBar *bar = strip->horizontalScrollBar();
        // The range and the visible bar are checked separately: tabs that could be scrolled
        // without showing a bar would be hard to reach.
        QCOMPARE(bar->maximum() > 0, scrolls);
        QCOMPARE(bar->isVisible(), scrolls);
        // The tabs are never cut by their own scroll bar.
        QVERIFY(strip->viewport()->height() >= tabs->height());
        if (!scrolls)
            return;
        // Scrolled to its end, the strip shows the end of the last tab.
        bar->setValue(bar->maximum());
        // The right end of the tabs, seen from the viewport, falls exactly on the viewport's right
        // edge, so scrolling neither cuts the last tab nor runs past it.
        QCOMPARE(tabs->mapTo(strip->viewport(), QPoint(tabs->width(), 0)).x(), strip->viewport()->width());
        bar->setValue(0);
        QCOMPARE(tabs->mapTo(strip->viewport(), QPoint()).x(), 0);
    }

    void guestFormShowsNothingOfTheFeed() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false));
        // The search is disabled rather than hidden for a guest, while feed and detail pane show
        // their own signed-out pages.
        QVERIFY(!rig.find<QLineEdit>("feedSearchField")->isEnabled());
        QVERIFY(!rig.find<QPushButton>("feedSearchButton")->isEnabled());
        QVERIFY(rig.find<QWidget>("detailSignedOut"));
        QCOMPARE(rig.find<QStackedWidget>("feedBody")->currentWidget()->objectName(),
                 QStringLiteral("feedEmptyPage"));
        // The signed-out form has its own two buttons with their own names; the working select
        // button is hidden, as the last check of this test shows.
        for (const char *name : {"feedSelectButtonSignedOut", "feedClearButtonSignedOut"}) {
            auto *b = rig.find<QToolButton>(name);
            QVERIFY(b->isVisible() && !b->isEnabled());
            // The tooltip gives the reason why the button does not react.
            QCOMPARE(b->toolTip(), QStringLiteral("Sign in to use this"));
        }
        QVERIFY(!rig.find<QToolButton>("feedSelectButton")->isVisible());
    }

    // The empty state's box is 45 % of the window's height, also after the
    // window is resized, and has no floor of its own.
    void emptyStateBoxFollowsTheWindow() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false, QSize(1440, 900)));
        auto *state = rig.find<QWidget>("feedEmptyState");
        QVERIFY(state);
        // 45 % of the 900 pixels of this window.
        QCOMPARE(state->height(), 405);
        for (const int height : {500, 1000}) {
            rig.window->resize(1440, height);
            // Compared with the window's actual height, so the expectation stays right if the
            // window does not take the height asked for. For 500 it would be 225.
            QTRY_COMPARE(state->height(), qRound(rig.window->height() * 0.45));
        }
        // Shows that the last resize took effect in full; without it the comparison above could
        // have passed at an unchanged height.
        QCOMPARE(rig.window->height(), 1000);
        rig.window->resize(1440, 480);
        QTRY_COMPARE(state->height(), qRound(rig.window->height() * 0.45));
        // At 480 the box comes to 216, a value that a minimum height of 240 would not allow.
        QVERIFY(state->height() < 240);
    }

    // With a feed there when the pane is made, the first item opens after
    // the current frame; until then nothing loads and the hint shows.
    void detailOpensTheFirstItemAfterTheFrame() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(!rig.controller->feedItems().isEmpty());
        // A second pane, made by hand beside the one on the screen, so that its state can be read
        // before the event loop has run. It is declared after the rig and so is destroyed before
        // the controller it refers to.
        FeedDetailPane pane(*rig.controller, {});
        QVERIFY(!pane.loading());
        QVERIFY(pane.findChild<QWidget *>("detailEmpty"));
        QVERIFY(!pane.findChild<QWidget *>("detailLoading"));
        // A quick answer may arrive between two looks, so an item already loaded counts as well as
        // a load under way.
        QTRY_VERIFY(pane.loading() || pane.item());
        QCOMPARE(pane.itemId(), std::optional<qint64>(rig.controller->feedItems().first().id()));
        // The hint may go only when the item is really there, so the end of the load is awaited
        // before checking it.
        QTRY_VERIFY(pane.item() && !pane.loading());
        QVERIFY(!pane.findChild<QWidget *>("detailEmpty"));
    }
    // The feed empties before the first item could open: the hint stays,
    // and nothing is fetched.
    void detailWithNothingLeftToOpenShowsTheHint() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        FeedDetailPane pane(*rig.controller, {});
        QVERIFY(pane.findChild<QWidget *>("detailEmpty"));
        // The feed is emptied before control returns to the event loop, so the pane's postponed
        // opening finds no first item.
        rig.controller->feedState().reset(false);
        // Lets the postponed opening run; without it the checks below would only see the state
        // from before.
        flushPostedEvents();
        QVERIFY(pane.findChild<QWidget *>("detailEmpty"));
        QVERIFY(!pane.findChild<QWidget *>("detailLoading"));
        QVERIFY(!pane.itemId());
    }

    void firstItemOpensAndStaleAnswersAreDropped() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        const QList<FeedItem> items = rig.controller->feedItems();
        QVERIFY(items.size() >= 3);
        // The automatic opening has to be finished first, or its request could take the delay
        // meant for the next one.
        QTRY_COMPARE(rig.detail().itemId(), std::optional<qint64>(items.first().id()));
        QTRY_VERIFY(!rig.detail().loading());
        // The first fetch answers late; the second item is opened meanwhile.
        rig.service->queueHeadDelay(std::chrono::milliseconds(600));
        // The task is started but not awaited, so its request stays open while the third item is
        // loaded.
        auto slow = rig.access().loadDesktopDetail(items[1].id(), items[1]);
        QTRY_COMPARE(rig.service->unansweredRequests(), 1); // the first fetch holds the delay
        // Finishes first although it was started second, because the delay is held by the earlier
        // request.
        awaitSync(rig.access().loadDesktopDetail(items[2].id(), items[2]));
        // The late answer has now arrived and been handled, so the checks below really show that
        // it did not replace the newer item.
        awaitSync(std::move(slow));
        QCOMPARE(*rig.detail().itemId(), items[2].id());
        QCOMPARE(rig.detail().item()->id(), items[2].id());
        QVERIFY(!rig.detail().loading());
    }

    // Work still in flight when the screen closes never resumes in its
    // destroyed panes (the sanitizer run catches a touch of freed memory).
    void closingWhileWorkRunsLeavesItAlone_data() {
        QTest::addColumn<bool>("deletion");
        QTest::newRow("detail fetch") << false;
        QTest::newRow("deletion") << true;
    }
    // The 300 milliseconds keep the request open long enough for the window to be destroyed
    // between question and answer.
    void closingWhileWorkRunsLeavesItAlone() {
        QFETCH(bool, deletion);
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QTRY_VERIFY(rig.detail().item() && !rig.detail().loading());
        QVERIFY(rig.waitForIdle());
        // The second item, since the first one is already open in the detail pane.
        const FeedItem item = rig.controller->feedItems().at(1);
        // Empties the record, so that the wait further down can be met only by the request started
        // from here.
        rig.service->clearRequests();
        rig.service->queueHeadDelay(std::chrono::milliseconds(300));
        if (deletion) {
            // The task waits at its dialog, so the deletion is sent only after the click on the
            // next line.
            runTask(rig.dashboard, rig.access().confirmDeleteFeedItems({item.id()}), "test deletion");
            rig.topModal()->findChild<QPushButton *>("confirmDialogConfirmButton")->click();
        } else {
            rig.detail().open(item);
        }
        QTRY_VERIFY(!rig.service->envelopedRequests().isEmpty());
        // Destroys the screen with its panes while the service still holds the answer back.
        rig.window.reset();
        // The answer arrives and is read with no screen left.
        QTRY_VERIFY(rig.serviceAnswered() && rig.repliesInFlight() == 0);
        // The controller outlives the window and has to come to rest without it.
        QVERIFY(rig.waitForIdle());
    }

    void detailFailureOffersRetry() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QTRY_VERIFY(!rig.detail().loading());
        const qint64 id = rig.controller->feedItems().first().id();
        rig.service->queueFaultFor("GET", QStringLiteral("/api/v1/ostrel/feed/%1").arg(id),
                                   serviceError("boom"));
        // Loads the item through the pane directly, and the queued fault answers this one request.
        awaitSync(rig.access().loadDesktopDetail(id));
        // The service's own message is passed on to the pane unchanged.
        QCOMPARE(*rig.detail().error(), QStringLiteral("boom"));
        auto *retry = rig.find<QWidget>("detailError")->findChild<QPushButton *>("appEmptyStateAction");
        QVERIFY(retry);
        retry->click();
        // The fault has been used up, so the same request now succeeds and the error goes away.
        QTRY_VERIFY(!rig.detail().error() && !rig.detail().loading());
        QCOMPARE(rig.detail().item()->id(), id);
    }

    // A detail that failed because the session had expired keeps its error
    // at the next sign-in (the id is still in the feed) until "重试".
    void detailFailedBySessionEndStaysUntilRetry() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QTRY_VERIFY(!rig.detail().loading());
        const qint64 id = rig.controller->feedItems().first().id();
        rig.service->queueFaultFor(
            "GET", QStringLiteral("/api/v1/ostrel/feed/%1").arg(id),
            DevReply::json({{QStringLiteral("error"), QStringLiteral("登录已失效，请重新登录。")}}, 401));
        awaitSync(rig.access().loadDesktopDetail(id));
        QVERIFY(rig.detail().error());
        // The 401 ends the session as well as failing the detail; this can come a moment later, so
        // it is waited for.
        QTRY_VERIFY(!rig.controller->isAuthenticated());
        rig.signIn();
        QVERIFY(rig.waitForIdle());
        // Signing in again loads the feed, and the pane keeps its id because the item is still in
        // it.
        QCOMPARE(rig.detail().itemId(), std::optional<qint64>(id));
        // Neither loading nor free of its error: the new sign-in alone does not start the detail's
        // request again.
        QVERIFY(!rig.detail().loading());
        QVERIFY(rig.detail().error());
        auto *retry = rig.find<QWidget>("detailError")->findChild<QPushButton *>("appEmptyStateAction");
        QVERIFY(retry);
        retry->click();
        QTRY_VERIFY(!rig.detail().error() && !rig.detail().loading());
        QCOMPARE(rig.detail().item()->id(), id);
    }

    void searchAndChipsReloadTheFeed() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // Earlier loads are dropped from the record, so that a match below comes from this search.
        rig.service->clearRequests();
        rig.find<QLineEdit>("feedSearchField")->setText("  Release  ");
        rig.find<QPushButton>("feedSearchButton")->click();
        // The keyword is trimmed for the search; the field itself keeps the spaces, as checked
        // further down.
        QTRY_COMPARE(rig.controller->searchKeyword(), QStringLiteral("Release"));
        const auto searched = [&rig] {
            // Looks at what was really sent: a list request whose keyword has no spaces around it.
            return rig.sawRequest([](const DevRequest &r) {
                return r.path.endsWith("/feed") && r.query.queryItemValue("keyword") == "Release";
            });
        };
        QTRY_VERIFY(searched());
        QCOMPARE(rig.find<QLineEdit>("feedSearchField")->text(),
                 QStringLiteral("  Release  ")); // kept as typed
        const qint64 sub = rig.controller->subscriptions().first().id();
        // The chip is found by its subscription's id, which is part of its object name.
        rig.find<QToolButton>(QStringLiteral("feedChip-%1").arg(sub))->click();
        QTRY_COMPARE(rig.controller->selectedSubscriptionId(), std::optional<qint64>(sub));
        QVERIFY(rig.waitForIdle());
        // The selected mark is a dynamic property of the button. The chips are looked up again
        // after the reload instead of reusing earlier pointers.
        QVERIFY(rig.find<QToolButton>(QStringLiteral("feedChip-%1").arg(sub))->property("selected").toBool());
        QVERIFY(!rig.find<QToolButton>("feedChipAll")->property("selected").toBool());
        rig.find<QToolButton>("feedChipAll")->click();
        QTRY_VERIFY(!rig.controller->selectedSubscriptionId());
    }

    // After a chip or "全部" the list shows its newest item at the top,
    // wherever the user had scrolled to.
    void filterChangeShowsTheTop() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitForIdle());
        QListView *list = rig.feed().listView();
        const auto newestAtTop = [&] {
            // A point just inside the corner of the viewport. Row 0 there with its upper edge not
            // above 0 means that the first card is shown uncut.
            const QModelIndex top = list->indexAt(QPoint(4, 4));
            return list->verticalScrollBar()->value() == 0 && top.isValid() && top.row() == 0 &&
                   list->visualRect(top).top() >= 0;
        };
        const qint64 sub = rig.controller->subscriptions().first().id();
        // The second pass leaves the filter chosen by the first, so setting a filter and removing
        // it are both covered.
        for (const QString &chip : {QStringLiteral("feedChip-%1").arg(sub), QStringLiteral("feedChipAll")}) {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
            // Makes sure that the list had really moved, as a list already at the top would pass
            // without any scrolling.
            QVERIFY(list->verticalScrollBar()->value() > 0);
            rig.find<QToolButton>(chip)->click();
            // The end of the load is awaited first, because the old rows may still be shown until
            // then.
            QTRY_VERIFY(!rig.controller->loadingFeed());
            QVERIFY(rig.waitForIdle());
            QVERIFY2(newestAtTop(), qPrintable(chip));
        }
    }

    // A new search, like a chip, shows its result from the top, wherever the
    // user had scrolled to in the list before.
    void searchShowsTheTop() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QListView *list = rig.feed().listView();
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        // Proves that the list starts away from the top, so that the 0 expected below is the
        // search's doing.
        QVERIFY(bar->value() > 0);
        // A letter that most sample texts hold: the result scrolls too.
        rig.find<QLineEdit>("feedSearchField")->setText(QStringLiteral("e"));
        rig.find<QPushButton>("feedSearchButton")->click();
        QTRY_COMPARE(rig.controller->searchKeyword(), QStringLiteral("e"));
        QTRY_VERIFY(!rig.controller->loadingFeed());
        QTRY_VERIFY(list->model()->rowCount() > 1);
        // A result that fits the viewport has its bar at 0 in any case and would prove nothing.
        QVERIFY2(bar->maximum() > 0, "the result must be long enough to scroll");
        QTRY_COMPARE(bar->value(), 0);
        const QModelIndex top = list->indexAt(QPoint(4, 4));
        QVERIFY(top.isValid());
        QCOMPARE(top.row(), 0);
        QVERIFY(list->visualRect(top).top() >= 0);
    }

    // At the top, an item arriving above shows instead of sliding out of view.
    void realtimeItemAtTheTopShows() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // The push goes over the socket, so a connection must be open or the message would reach
        // nobody.
        QTRY_COMPARE(rig.realtime->openConnections(), 1);
        QVERIFY(rig.waitForIdle());
        QListView *list = rig.feed().listView();
        QCOMPARE(list->verticalScrollBar()->value(), 0);
        QVERIFY(pushRealtimeItem(rig, 90200, "Release 3.1 is out"));
        QTRY_COMPARE_WITH_TIMEOUT(rig.feed().listModel()->rowOfItem(90200), 0, 5000);
        QCOMPARE(list->verticalScrollBar()->value(), 0);
        // The scroll value alone does not tell which card is showing, so the item under the corner
        // is checked too.
        QCOMPARE(list->indexAt(QPoint(4, 4)).data(FeedListModel::ItemIdRole).toLongLong(), 90200);
    }

    void groupingModesAndCollapse() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        FeedListModel *model = rig.feed().listModel();
        const int timeRows = model->rowCount();
        // The list has one row more than the feed has items; the extra row is the footer.
        QCOMPARE(timeRows, int(rig.controller->feedItems().size()) + 1);
        rig.find<QToolButton>("feedModeKeywords")->click();
        QCOMPARE(rig.feed().groupingMode(), FeedGroupingMode::keywordFirst);
        QCOMPARE(model->rowAt(0).kind, FeedRow::Kind::header);
        // Row 0 is the subscription's header, and the source below it is the group that gets
        // collapsed. Its key is kept to find the same source after the mode changes, when it
        // stands in another row.
        const QString key = model->rowAt(1).key; // a source under the first subscription
        rig.access().toggleFeedGroup(key);
        const int collapsedRows = model->rowCount();
        QVERIFY(collapsedRows < timeRows);
        rig.find<QToolButton>("feedModeSource")->click();
        // The source is collapsed in the other mode too.
        bool found = false;
        // The other mode arranges the groups differently, so the source is searched for by its key
        // and not by its row.
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->rowAt(r).key == key)
                found = model->rowAt(r).collapsed;
        QVERIFY(found);
    }

    // A ticked id stays ticked when its item leaves the feed (a reload that
    // no longer holds it): it is counted and sent with the deletion.
    void tickedIdsSurviveTheirItemLeaving() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        const QList<qint64> ids = idsOf(rig.controller->feedItems());
        // Entering the mode ticks the given item as well, so three ids are ticked after the two
        // calls below.
        rig.access().enterFeedSelectionMode(ids[0]);
        rig.access().toggleFeedItemSelection(ids[1]);
        rig.access().toggleFeedItemSelection(ids[2]);
        // ids[1] leaves the feed behind the pane's back.
        awaitSync(rig.controller->deleteFeedItems({ids[1]}));
        // Reloads from the start, which replaces the list and leaves the deleted item out.
        awaitSync(rig.controller->loadFeed(true));
        QVERIFY(rig.waitForIdle());
        QVERIFY(!idsOf(rig.controller->feedItems()).contains(ids[1]));
        // The ticks are kept as ids in the order they were made, independent of the rows now in
        // the list.
        QCOMPARE(rig.feed().selectedItemIds(), (QList<qint64>{ids[0], ids[1], ids[2]}));
        rig.service->clearRequests();
        // The task runs up to its dialog and waits there, so the dialog is already on top when the
        // next line asks for it.
        auto task = rig.access().confirmDeleteFeedItems(rig.feed().selectedItemIds());
        AppModalEntry *modal = rig.topModal();
        QVERIFY(modal);
        QCOMPARE(modal->findChild<QLabel *>("confirmDialogText")->accessibleName(),
                 QStringLiteral("This will delete 3 selected messages from Home and Saved."));
        modal->findChild<QPushButton *>("confirmDialogConfirmButton")->click();
        awaitSync(std::move(task));
        QList<qint64> sent;
        // Several ids go out in one request with a list in its body, and the id that has left the
        // feed must be among them.
        for (const DevRequest &r : rig.service->envelopedRequests())
            if (r.method == "DELETE" && r.path.endsWith("/feed"))
                for (const QJsonValue &v : r.json().value("item_ids").toArray())
                    sent << qint64(v.toDouble());
        QCOMPARE(sent, (QList<qint64>{ids[0], ids[1], ids[2]}));
        // A successful deletion ends the selection mode; a failed one does not, as
        // failedDeletionKeepsTheTicks shows.
        QVERIFY(!rig.feed().selectionMode());
    }

    void deleteDialogTexts_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("one, cancelled") << 1 << false;
        QTest::newRow("one, confirmed") << 1 << true;
    }
    void deleteDialogTexts() {
        QFETCH(int, count);
        QFETCH(bool, confirm);
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QTRY_VERIFY(rig.detail().itemId());
        const qint64 open = *rig.detail().itemId();
        const qsizetype before = rig.controller->feedItems().size();
        // The same id twice, a zero and a negative number: the dialog must speak of a single
        // message, so duplicates and ids that are not positive do not count.
        auto task = rig.access().confirmDeleteFeedItems({open, open, 0, -3});
        AppModalEntry *modal = rig.topModal();
        QVERIFY(modal);
        QCOMPARE(modal->findChild<QLabel *>("confirmDialogText")->accessibleName(),
                 QStringLiteral("After deleting this message, it will no longer appear in Home or Saved."));
        modal->findChild<QPushButton *>(confirm ? "confirmDialogConfirmButton" : "confirmDialogCancelButton")
            ->click();
        awaitSync(std::move(task));
        Q_UNUSED(count);
        if (!confirm) {
            // Cancelling ends the task without a deletion, so the feed keeps its length.
            QCOMPARE(rig.controller->feedItems().size(), before);
            return;
        }
        QCOMPARE(lastToast(), QStringLiteral("Message deleted."));
        // The open item was deleted: the first remaining one opens.
        QTRY_VERIFY(rig.detail().itemId() && *rig.detail().itemId() != open);
    }

    void failedDeletionKeepsTheTicks() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        const QList<qint64> ids = idsOf(rig.controller->feedItems());
        rig.access().enterFeedSelectionMode(ids[0]);
        // The detail's own loading is finished first, so that no other request is under way when
        // the fault is queued.
        QTRY_VERIFY(rig.detail().item() && !rig.detail().loading());
        QVERIFY(rig.waitForIdle());
        // A single id is deleted at its own path, unlike several ids, which go to the list's path
        // together.
        rig.service->queueFaultFor("DELETE", QStringLiteral("/api/v1/ostrel/feed/%1").arg(ids[0]),
                                   serviceError("nope"));
        auto task = rig.access().confirmDeleteFeedItems({ids[0]});
        rig.topModal()->findChild<QPushButton *>("confirmDialogConfirmButton")->click();
        awaitSync(std::move(task));
        QCOMPARE(lastToast(), QStringLiteral("nope"));
        // The tick stays, so the user can try the same deletion again.
        QCOMPARE(rig.feed().selectedItemIds(), QList<qint64>{ids[0]});
        QVERIFY(rig.feed().selectionMode());
    }

    void clearAsksThenClears() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // A selection is made first to show that clearing the feed also ends it.
        rig.access().enterFeedSelectionMode(rig.controller->feedItems().first().id());
        auto task = rig.access().confirmClearFeed();
        rig.topModal()->findChild<QPushButton *>("confirmDialogConfirmButton")->click();
        awaitSync(std::move(task));
        QCOMPARE(lastToast(), QStringLiteral("Messages cleared."));
        QVERIFY(!rig.feed().selectionMode());
        QVERIFY(rig.feed().selectedItemIds().isEmpty());
        // The feed is given time to become empty; only then does its body turn to the empty page.
        QTRY_VERIFY(rig.controller->feedItems().isEmpty());
        QCOMPARE(rig.find<QStackedWidget>("feedBody")->currentWidget()->objectName(),
                 QStringLiteral("feedEmptyPage"));
    }

    // Signing out leaves the selection alone: the signed-out form shows its
    // two disabled icons over it.
    void signOutKeepsTheSelection() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        const qint64 id = rig.controller->feedItems().first().id();
        rig.access().enterFeedSelectionMode(id);
        // The selection lives in the pane and not in the session, so ending the session does not
        // touch it.
        awaitSync(rig.controller->signOut());
        QCOMPARE(rig.feed().selectedItemIds(), QList<qint64>{id});
        QVERIFY(rig.feed().selectionMode());
        QVERIFY(rig.find<QToolButton>("feedSelectButtonSignedOut")->isVisible());
        QVERIFY(!rig.find<QToolButton>("feedSelectButtonSignedOut")->isEnabled());
        QVERIFY(!rig.find<QToolButton>("feedSelectAllButton")->isVisible());
    }

    void selectAllTicksEveryLoadedItem() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // One group is collapsed before everything is ticked, so the test also covers items that
        // have no visible row.
        rig.access().setFeedGroupingMode(FeedGroupingMode::sourceFirst);
        rig.access().toggleFeedGroup(rig.feed().listModel()->rowAt(0).key);
        rig.find<QToolButton>("feedSelectButton")->click();
        QVERIFY(rig.feed().selectionMode());
        rig.find<QToolButton>("feedSelectAllButton")->click();
        // Compared with the loaded items and their order, so the items of the collapsed group must
        // be included.
        QCOMPARE(rig.feed().selectedItemIds(), idsOf(rig.controller->feedItems()));
        QCOMPARE(rig.find<QLabel>("feedSelectedCount")->text(),
                 QStringLiteral("%1 selected").arg(rig.controller->feedItems().size()));
    }

    void loadMoreAndItsFailure() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        auto *more = rig.find<QPushButton>("feedLoadMoreButton");
        QVERIFY(more && more->isVisible());
        QCOMPARE(more->text(), QStringLiteral("Load more"));
        auto *spinner = more->findChild<QWidget *>("feedLoadMoreSpinner");
        QVERIFY(spinner && !spinner->isVisible());
        // While the page loads: the pressed button turns, labelled, inside its box.
        rig.service->queueHeadDelayFor("GET", QStringLiteral("/api/v1/ostrel/feed"),
                                       std::chrono::seconds(60));
        // The delay of a minute outlasts the waits below, so the loading state can be examined
        // without haste. The fault then makes this same request fail once it is released.
        rig.service->queueFaultFor("GET", QStringLiteral("/api/v1/ostrel/feed"), serviceError("page failed"));
        more->click();
        QTRY_VERIFY(rig.controller->loadingMore());
        QTRY_VERIFY(spinner->isVisible());
        QVERIFY(!more->isEnabled());
        QCOMPARE(more->text(), QStringLiteral("Loading"));
        QCOMPARE(spinner->size(), QSize(16, 16));
        QVERIFY(more->rect().contains(spinner->geometry()));
        // The spinner has to end in the left half of the button, where it leaves the label free.
        QVERIFY(spinner->geometry().right() < more->width() / 2); // before the label
        // Its failure is not the pane's: no toast, and the button serves again.
        QTRY_COMPARE(rig.service->unansweredRequests(), 1);
        // Releases the held answer at once instead of waiting out the minute; the result says how
        // many answers were released.
        QCOMPARE(rig.service->answerDelayedNow(), 1);
        more = rig.find<QPushButton>("feedLoadMoreButton");
        QTRY_VERIFY(more->isEnabled());
        QVERIFY(!spinner->isVisible());
        QCOMPARE(more->text(), QStringLiteral("Load more"));
        // A failed page is shown by the button becoming usable again, without a message over the
        // window.
        QCOMPARE(lastToast(), QString());
        // The fault was meant for one request, so this second press loads the rest and the end
        // label takes the button's place.
        more->click();
        QTRY_COMPARE(rig.controller->feedItems().size(), qsizetype(DevApi::kSampleFeedItems));
        QTRY_COMPARE(rig.find<QLabel>("feedEndLabel")->text(), QStringLiteral("End of list"));
    }

    // In time order a realtime item is an inserted row, not a reset, and the
    // card at the top of the list stays where it was on screen.
    void realtimeItemIsInsertedAboveTheReadingPlace() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QTRY_COMPARE(rig.realtime->openConnections(), 1);
        QVERIFY(rig.waitForIdle());
        FeedListModel *model = rig.feed().listModel();
        QListView *list = rig.feed().listView();
        // Scrolls away from the top, because a list at the top would show the new item instead of
        // keeping its place.
        list->verticalScrollBar()->setValue(150); // a card partly scrolled away
        const QModelIndex top = list->indexAt(QPoint(4, 4));
        QVERIFY(top.row() > 0);
        const qint64 topId = top.data(FeedListModel::ItemIdRole).toLongLong();
        // The card's offset is kept along with its id, as the card could stay the first one and
        // still jump by a few pixels.
        const int topY = list->visualRect(top).top();
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QVERIFY(pushRealtimeItem(rig, 90100, "Release 3.0 is out"));
        QTRY_COMPARE_WITH_TIMEOUT(model->rowOfItem(90100), 0, 5000);
        // A reset would also show the new item but lose the view's place, so the kind of change is
        // checked and not only the result.
        QCOMPARE(reset.count(), 0);
        QVERIFY(!inserted.isEmpty());
        // The signal's arguments are parent, first row and last row, so index 1 is the first
        // inserted row.
        QCOMPARE(inserted.first().at(1).toInt(), 0);
        const QModelIndex now = list->indexAt(QPoint(4, 4));
        QCOMPARE(now.data(FeedListModel::ItemIdRole).toLongLong(), topId);
        QCOMPARE(list->visualRect(now).top(), topY);
    }

    // A next page inserts its rows before the footer; the rows shown and
    // the subscriptions rail, which did not change, are not painted again.
    void nextPageIsAppendedRows() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        FeedListModel *model = rig.feed().listModel();
        const int footer = model->footerRow();
        const QList<SubscriptionTile *> tiles = rig.find<SubscriptionsPanel>("subscriptionsPanel")->tiles();
        QVERIFY(!tiles.isEmpty());
        // Waits for the opening animations to end, since their repaints would otherwise be
        // counted.
        QVERIFY(rig.waitForStill());
        flushPostedEvents();
        PaintCounter tilePaints(tiles);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        rig.find<QPushButton>("feedLoadMoreButton")->click();
        QTRY_COMPARE(rig.controller->feedItems().size(), qsizetype(DevApi::kSampleFeedItems));
        QVERIFY(rig.waitForStill());
        flushPostedEvents();
        // The subscriptions did not change with the new page, so their tiles have no reason to be
        // painted again.
        QCOMPARE(tilePaints.count, 0);
        // Single rows only (the open card's highlight fading in, say).
        for (const QList<QVariant> &args : changed)
            QCOMPARE(args.at(1).toModelIndex().row(), args.at(0).toModelIndex().row());
        QCOMPARE(reset.count(), 0);
        // The whole page arrives as one insertion, starting at the row where the footer stood.
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), footer);
        // The second page holds the rest of the sample feed.
        const int rest = DevApi::kSampleFeedItems - 20;
        // With 20 items the footer is row 20. A rest of 5, for example, would fill rows 20 to 24
        // and move the footer to 25.
        QCOMPARE(inserted.first().at(2).toInt(), footer + rest - 1);
        QCOMPARE(model->footerRow(), footer + rest);
    }

    void newModeResetsTheRows() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        FeedListModel *model = rig.feed().listModel();
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        rig.find<QToolButton>("feedModeKeywords")->click();
        // Another grouping changes the order and adds headers, so the model replaces its rows in
        // one step instead of reporting single insertions.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(model->rowAt(0).kind, FeedRow::Kind::header);
    }

    void bannerShowsHeldBackItems() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // The search keeps the items pushed below out of the list, which is what makes the banner
        // count them.
        awaitSync(rig.controller->applySearch("Release"));
        QVERIFY(rig.waitForIdle());
        QVERIFY(!rig.find<QWidget>("feedRealtimeBanner")->isVisible());
        // Two new items that the search hides arrive in real time.
        QTRY_COMPARE(rig.realtime->openConnections(), 1);
        for (int i = 0; i < 2; ++i)
            QVERIFY(pushRealtimeItem(rig, 90000 + i, "unrelated"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.find<QWidget>("feedRealtimeBanner")->isVisible(), 5000);
        QTRY_COMPARE(rig.find<QLabel>("feedRealtimeBannerCount")->text(), QStringLiteral("2 new messages"));
        // Pressing the banner leaves the search: the field is emptied and the chip for the whole
        // feed is selected again.
        QTest::mouseClick(rig.find<QWidget>("feedRealtimeBanner"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.find<QWidget>("feedRealtimeBanner")->isVisible(), 5000);
        QVERIFY(rig.find<QLineEdit>("feedSearchField")->text().isEmpty());
        QVERIFY(rig.find<QToolButton>("feedChipAll")->property("selected").toBool());
    }

    // The rail's add and edit actions open the editor over the window, with
    // the rail's sources and save.
    void railOpensTheEditor() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true));
        auto *rail = rig.dashboard->findChild<SubscriptionsPanel *>();
        QVERIFY(rail);
        // Looks the sheet up anew at each call and gives null when no dialog is open, so it can be
        // polled while the editor opens or closes.
        const auto sheet = [&rig]() -> SubscriptionEditorSheet * {
            AppModalEntry *modal = rig.topModal();
            return modal ? modal->findChild<SubscriptionEditorSheet *>() : nullptr;
        };
        qobject_cast<QToolButton *>(rail->addButton())->click();
        // The sheet opens before its sources have arrived, so both are waited for.
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && !sheet()->loadingSources(), 5000);
        QVERIFY(!sheet()->sources().isEmpty());
        QVERIFY(sheet()->findChild<QPlainTextEdit *>("subscriptionKeywordsField")->toPlainText().isEmpty());
        sheet()->findChild<QPushButton *>("subscriptionEditorCancelButton")->click();
        QTRY_VERIFY(!rig.topModal());

        // A copy, so its id and keywords remain as they were after the save has changed the
        // controller's list.
        const SubscriptionRecord first = rig.controller->subscriptions().at(0);
        SubscriptionTile *tile = nullptr;
        // The tile is matched by id, without relying on the rail showing the subscriptions in the
        // controller's order.
        for (SubscriptionTile *t : rail->tiles())
            if (t->subscription().id() == first.id())
                tile = t;
        QVERIFY(tile);
        tile->findChild<QAction *>("subscriptionTileEditAction")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && !sheet()->loadingSources(), 5000);
        auto *keywords = sheet()->findChild<QPlainTextEdit *>("subscriptionKeywordsField");
        // The editor shows the keywords as one text joined with a comma and a space, and has to
        // start from the stored ones.
        QCOMPARE(keywords->toPlainText(), first.keywords().join(QStringLiteral(", ")));
        keywords->setPlainText(QStringLiteral("显卡"));
        sheet()->findChild<QPushButton *>("subscriptionEditorSaveButton")->click();
        // The dialog closes only once the save is through, so the controller can be read right
        // after it.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.topModal(), 10000);
        // The same id at the same place shows that the subscription was changed and not replaced
        // by a new one.
        QCOMPARE(rig.controller->subscriptions().at(0).id(), first.id());
        QCOMPARE(rig.controller->subscriptions().at(0).keywords(), QStringList{QStringLiteral("显卡")});
    }
};

QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
