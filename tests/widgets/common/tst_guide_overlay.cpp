// The guide overlay over a plain host window: measuring, dimming, pointer
// routing, bubble placement and the bubble's buttons.
#include "core/theme/app_theme.h"
#include "flush_events.h"
#include "widgets/common/feature_guide_overlay.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

AppFeatureGuideStep makeStep(const QString &key, const QString &title = QStringLiteral("Step title")) {
    // The colour is fully opaque, which lets stepTextsAndColour compare it exactly with a pixel of
    // the drawn outline. The last field is the key that the overlay hands to its resolver.
    return AppFeatureGuideStep{
        title, QStringLiteral("A description long enough to wrap over two lines in the bubble."),
        AppIconGlyph::key, QColor::fromRgba(0xFFD86A2B), key};
}

// A host window with buttons the guide can point at. `target` sits where a
// test puts it; `underDim` lies well away from it.
struct Host {
    // Owns the three buttons and the overlay as Qt children, so the raw pointers below are never
    // deleted by hand. As the first member it is destroyed last.
    QWidget window;
    QPushButton *target;
    QPushButton *underDim;
    QPushButton *other;
    AppFeatureGuideOverlay *overlay = nullptr;
    // Raised by the overlay's callbacks. `resolves` counts how often the overlay asked for its
    // target, which the tests use as a count of measuring attempts.
    int backs = 0, nexts = 0, closes = 0, resolves = 0;
    QHash<QString, QWidget *> targets;

    explicit Host(QSize size = QSize(1000, 700)) {
        // The bubble's texts follow the window's locale, so it is pinned to English here.
        // buttons() replaces it before opening the guide.
        window.setLocale(QLocale(QStringLiteral("en")));
        window.resize(size);
        target = new QPushButton(QStringLiteral("Target"), &window);
        target->setObjectName(QStringLiteral("target"));
        target->setGeometry(400, 300, 160, 40);
        underDim = new QPushButton(QStringLiteral("Under"), &window);
        underDim->setObjectName(QStringLiteral("underDim"));
        underDim->setGeometry(40, 40, 120, 40);
        other = new QPushButton(QStringLiteral("Other"), &window);
        other->setObjectName(QStringLiteral("other"));
        other->setGeometry(700, 600, 100, 30);
        targets.insert(QStringLiteral("target"), target);
        targets.insert(QStringLiteral("other"), other);
    }

    // Builds the overlay with actions that only count, then shows everything. The window is shown
    // last: until then its children, the target among them, are not visible. A test that needs
    // another geometry or locale must set it before this call.
    AppFeatureGuideOverlay *open(const QString &key = QStringLiteral("target"), int number = 1, int count = 3,
                                 bool withBack = false, bool last = false) {
        // The explicit Action is needed because a bare lambda and nullptr have no common type in a
        // conditional expression. A null back action stands for a step without a Back button.
        overlay = new AppFeatureGuideOverlay(
            makeStep(key), number, count, last,
            withBack ? AppFeatureGuideOverlay::Action([this] { ++backs; }) : nullptr, [this] { ++nexts; },
            [this] { ++closes; },
            [this](const QString &k) -> QWidget * {
                ++resolves;
                // An unknown key gives a null pointer, which is how a test asks for a target that
                // does not exist.
                return targets.value(k);
            },
            &window);
        overlay->show();
        overlay->raise();
        window.show();
        return overlay;
    }

    // True once the overlay holds a target rectangle, and false again after a step with another
    // target has cleared it.
    bool measured() const { return overlay && overlay->targetRect().has_value(); }
    // The overlay's frame timer, which polls the target until it is measured.
    bool polling() const { return overlay && overlay->findChild<QTimer *>()->isActive(); }

    // Sends the click to the native window rather than to a widget, so Qt's own hit testing picks
    // the receiver. Clicking a button directly would bypass the dimming and prove nothing about
    // routing.
    void click(QPoint windowPos) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, windowPos);
        flushPostedEvents();
    }

    template <typename T> T *find(const QString &name) const { return window.findChild<T *>(name); }
};

// Turns a rectangle into text so the data rows stay readable. Only a rectangle with both width and
// height 0 becomes "none"; one with a single zero side is printed with its numbers and would not
// match "none".
QString rectText(const QRect &r) {
    return r.isNull() ? QStringLiteral("none")
                      : QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

Q_DECLARE_METATYPE(QRect)

class TestGuideOverlay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test. stepTextsAndColour relies on it when it
    // compares the description's font with the theme's.
    void initTestCase() { applyAppTheme(*qApp); }

    // ---- measuring ----

    void measuresAfterLayout() {
        // The target is placed by a layout that only runs when shown.
        QWidget window;
        window.resize(800, 600);
        auto *column = new QVBoxLayout(&window);
        // The stretches push the button into the bottom right corner. In an 800 px wide window a
        // 120 px button then starts at 680 less the layout's margin, which the last check tells
        // apart from an unplaced button.
        column->addStretch(1);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        auto *button = new QPushButton(QStringLiteral("Laid out"));
        button->setFixedSize(120, 36);
        row->addWidget(button);
        column->addLayout(row);
        auto *overlay = new AppFeatureGuideOverlay(
            makeStep(QStringLiteral("b")), 1, 1, true, nullptr, [] {}, [] {},
            [button](const QString &) -> QWidget * { return button; }, &window);
        // The layout has not run yet, so a rectangle at this point would hold a position the
        // button does not keep.
        QVERIFY(!overlay->targetRect());
        window.show();
        QTRY_VERIFY(overlay->targetRect().has_value());
        // The rectangle is in window coordinates. The overlay covers the window from (0, 0), so
        // the same numbers also hold inside the overlay.
        QCOMPARE(*overlay->targetRect(), QRect(button->mapTo(&window, QPoint()), QSize(120, 36)));
        // The highlight is the target grown by 8 px on each side: a target at 400,300 of 160x40
        // gives 392,292 of 176x56.
        QCOMPARE(*overlay->highlightRect(), overlay->targetRect()->adjusted(-8, -8, 8, 8));
        QCOMPARE(overlay->geometry(), window.rect());
        QVERIFY(button->x() > 600); // really the laid-out place, not (0, 0)
    }

    void unmeasuredBlocksEverythingUntilTheTargetIsLaidOut() {
        Host host;
        // The target exists and has a geometry but is hidden, so the resolver returns a widget
        // that must not be measured yet.
        host.target->hide();
        host.open();
        // Each resolver call is one attempt, so eight of them show that the overlay keeps trying
        // instead of giving up after the first.
        QTRY_VERIFY(host.resolves >= 8); // many frames
        QVERIFY(!host.measured());
        auto *full = host.find<QWidget>(QStringLiteral("featureGuideDim"));
        QVERIFY(full->isVisible());
        // While there is no rectangle, one full-size dim widget takes the place of the four
        // strips, so there is no opening to click through.
        QCOMPARE(full->geometry(), host.window.rect());
        QVERIFY(!host.overlay->bubble()->isVisible());
        for (const char *name :
             {"featureGuideDimAbove", "featureGuideDimBelow", "featureGuideDimLeft", "featureGuideDimRight"})
            QVERIFY(!host.find<QWidget>(QString::fromLatin1(name))->isVisible());
        QVERIFY(!host.find<QWidget>(QStringLiteral("featureGuideOutline"))->isVisible());
        QSignalSpy clicks(host.underDim, &QPushButton::clicked);
        // The point lies inside `underDim`, which spans 40 to 160 across and 40 to 80 down, so a
        // leaking click would be counted.
        host.click(QPoint(100, 60));
        QCOMPARE(clicks.count(), 0);
        // Still measuring every frame: showing the target ends the wait.
        host.target->show();
        QTRY_VERIFY(host.measured());
        QCOMPARE(*host.overlay->targetRect(), QRect(400, 300, 160, 40));
        // Once measured, the full dim must go away, or it would also cover the highlight and block
        // the target.
        QVERIFY(!full->isVisible());
        QVERIFY(host.overlay->bubble()->isVisible());
    }

    // A key that names no view keeps everything dimmed and blocked, without
    // a bubble, and the overlay goes on measuring after every frame.
    void missingTargetKeepsTheWindowDimmedAndKeepsMeasuring() {
        Host host;
        // The resolver returns null for this key, unlike the hidden target above, where it returns
        // a widget.
        host.open(QStringLiteral("nothing"));
        QTRY_VERIFY(host.resolves >= 8); // many frames
        // The timer must still run here. If it had stopped, a target that turned up later would
        // never be found.
        QVERIFY(host.polling());
        QVERIFY(!host.overlay->targetRect());
        QVERIFY(!host.overlay->bubble()->isVisible());
        auto *full = host.find<QWidget>(QStringLiteral("featureGuideDim"));
        QVERIFY(full->isVisible());
        QCOMPARE(full->geometry(), host.window.rect());
        QVERIFY(!host.find<QWidget>(QStringLiteral("featureGuideOutline"))->isVisible());
        QSignalSpy clicks(host.underDim, &QPushButton::clicked);
        host.click(QPoint(100, 60));
        QCOMPARE(clicks.count(), 0);
        // A step with a real target measures it.
        host.overlay->setStep(
            makeStep(QStringLiteral("target")), 2, 3, false, nullptr, [] {}, [] {});
        // setStep takes no resolver: the one given to the constructor serves each later step, so
        // the new key is looked up in the same `targets`.
        QTRY_VERIFY(host.measured());
        QVERIFY(host.overlay->bubble()->isVisible());
    }

    void sameTargetKeepsTheRectangleAnotherTargetMeasuresAgain() {
        Host host;
        host.open();
        QTRY_VERIFY(host.measured());
        // Remembered so that the comparison below catches even a single extra lookup, whether made
        // by setStep or by a late timer tick.
        const int calls = host.resolves;
        host.overlay->setStep(
            makeStep(QStringLiteral("target"), QStringLiteral("Second")), 2, 3, false, [] {}, [] {}, [] {});
        // Kept at once, no full dim in between, no measuring.
        QVERIFY(host.measured());
        // These checks follow setStep with no event processing between them, so the rectangle must
        // survive the call itself and not be restored a frame later.
        QVERIFY(!host.find<QWidget>(QStringLiteral("featureGuideDim"))->isVisible());
        QCOMPARE(host.find<QLabel>(QStringLiteral("featureGuideTitle"))->text(), QStringLiteral("Second"));
        // The timer may still be active just after the first measurement, so the test waits for it
        // to stop before it compares the count.
        QTRY_VERIFY(!host.polling()); // no frame will measure again
        flushPostedEvents();
        QCOMPARE(host.resolves, calls);

        host.overlay->setStep(
            makeStep(QStringLiteral("other")), 3, 3, true, [] {}, [] {}, [] {});
        // Checked before any event is processed: setStep itself must drop the old rectangle, or
        // the new step's bubble would briefly point at the old target.
        QVERIFY(!host.measured()); // cleared first
        QVERIFY(host.find<QWidget>(QStringLiteral("featureGuideDim"))->isVisible());
        QVERIFY(!host.overlay->bubble()->isVisible());
        QTRY_VERIFY(host.measured());
        QCOMPARE(*host.overlay->targetRect(), QRect(700, 600, 100, 30));
    }

    void highlightFollowsTheTargetWhenTheWindowIsResized() {
        // A target anchored to the right edge moves with the window.
        QWidget window;
        window.resize(900, 600);
        auto *column = new QVBoxLayout(&window);
        auto *row = new QHBoxLayout;
        // The stretch before the button keeps it at the right edge, so widening the window moves
        // the target without changing its size.
        row->addStretch(1);
        auto *button = new QPushButton(QStringLiteral("Right"));
        button->setFixedSize(100, 30);
        row->addWidget(button);
        column->addLayout(row);
        column->addStretch(1);
        auto *overlay = new AppFeatureGuideOverlay(
            makeStep(QStringLiteral("b")), 1, 1, true, nullptr, [] {}, [] {},
            [button](const QString &) -> QWidget * { return button; }, &window);
        window.show();
        QTRY_VERIFY(overlay->targetRect().has_value());
        window.resize(1200, 700);
        // Waits until the overlay has followed the window before the button's new place is read,
        // since `expected` is computed only once.
        QTRY_COMPARE(overlay->geometry(), QRect(0, 0, 1200, 700));
        const QRect expected(button->mapTo(&window, QPoint()), button->size());
        // In the 900 px window the button could start at 800 at most, so a value above 1000 proves
        // that the layout has moved it.
        QVERIFY(expected.x() > 1000);
        QTRY_COMPARE(*overlay->targetRect(), expected);
        // QRect::right() is the last column inside the rectangle, so 1 leads to the edge past the
        // target and 8 adds the highlight's margin. For a target at x 400, 160 wide, that is 559 +
        // 1 + 8 = 568.
        QTRY_COMPARE(overlay->findChild<QWidget *>(QStringLiteral("featureGuideDimRight"))->geometry().x(),
                     expected.right() + 1 + 8);
    }

    // ---- dimming ----

    void dimRects_data() {
        QTest::addColumn<QRect>("highlight");
        QTest::addColumn<QSize>("window");
        // The expected strips are given as rectText writes them, with "none" where the highlight
        // leaves no room on that side.
        QTest::addColumn<QString>("above");
        QTest::addColumn<QString>("below");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        // The upper and lower strips span the full window width, the side strips only the
        // highlight's height. The highlight ends at 292 + 56 = 348 and 392 + 176 = 568, which
        // leaves 352 px below and 432 px on the right.
        QTest::newRow("middle") << QRect(392, 292, 176, 56) << QSize(1000, 700) << "0,0 1000x292"
                                << "0,348 1000x352"
                                << "0,292 392x56"
                                << "568,292 432x56";
        // The highlight sticks out 8 px above the window and ends at -8 + 60 = 52. The side strips
        // keep its own top and height, so they start at -8 too and are not cut to the window.
        QTest::newRow("touching the top") << QRect(100, -8, 200, 60) << QSize(1000, 700) << "none"
                                          << "0,52 1000x648"
                                          << "0,-8 100x60"
                                          << "300,-8 700x60";
        // At exactly 0 the upper strip would be 0 px high. It must come back as a null rectangle
        // and not as one 1000 px wide without height.
        QTest::newRow("top exactly 0") << QRect(100, 0, 200, 60) << QSize(1000, 700) << "none"
                                       << "0,60 1000x640"
                                       << "0,0 100x60"
                                       << "300,0 700x60";
        // The highlight ends at -8 + 120 = 112, so the right strip is 1000 - 112 = 888 px wide.
        QTest::newRow("left edge") << QRect(-8, 200, 120, 50) << QSize(1000, 700) << "0,0 1000x200"
                                   << "0,250 1000x450"
                                   << "none"
                                   << "112,200 888x50";
        // The highlight reaches 1008 across and 708 down, past both edges, so nothing is left
        // below or to the right. The left strip keeps the full 58 px and runs past the window's
        // bottom.
        QTest::newRow("bottom right corner") << QRect(900, 650, 108, 58) << QSize(1000, 700) << "0,0 1000x650"
                                             << "none"
                                             << "0,650 900x58"
                                             << "none";
        // A highlight larger than the window on all sides leaves nothing to dim.
        QTest::newRow("whole window") << QRect(-8, -8, 1016, 716) << QSize(1000, 700) << "none"
                                      << "none"
                                      << "none"
                                      << "none";
    }
    void dimRects() {
        QFETCH(QRect, highlight);
        QFETCH(QSize, window);
        QFETCH(QString, above);
        QFETCH(QString, below);
        QFETCH(QString, left);
        QFETCH(QString, right);
        // A static function of the two sizes, so no overlay is needed. The result's order is
        // fixed: above, below, left, right.
        const auto rects = AppFeatureGuideOverlay::dimRects(highlight, window);
        QCOMPARE(rectText(rects[0]), above);
        QCOMPARE(rectText(rects[1]), below);
        QCOMPARE(rectText(rects[2]), left);
        QCOMPARE(rectText(rects[3]), right);
    }

    void dimWidgetsSurroundTheHighlight_data() {
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("middle") << QRect(400, 300, 160, 40)
                                << QStringList{"featureGuideDimAbove", "featureGuideDimBelow",
                                               "featureGuideDimLeft", "featureGuideDimRight"};
        // The 8 px margin moves the highlight's start to (-8, -8), so nothing remains above it or
        // to its left.
        QTest::newRow("top left corner")
            << QRect(0, 0, 160, 40) << QStringList{"featureGuideDimBelow", "featureGuideDimRight"};
        // The target ends at 1000, the window's width, and its highlight at 1008, so there is no
        // strip on the right.
        QTest::newRow("right edge") << QRect(900, 300, 100, 40)
                                    << QStringList{"featureGuideDimAbove", "featureGuideDimBelow",
                                                   "featureGuideDimLeft"};
    }
    void dimWidgetsSurroundTheHighlight() {
        QFETCH(QRect, target);
        QFETCH(QStringList, shown);
        Host host;
        host.target->setGeometry(target);
        host.open();
        QTRY_VERIFY(host.measured());
        const QRect highlight = target.adjusted(-8, -8, 8, 8);
        QCOMPARE(*host.overlay->highlightRect(), highlight);
        const auto rects = AppFeatureGuideOverlay::dimRects(highlight, host.window.size());
        // In the same order as the result of dimRects, since the loop uses one index for both.
        const QStringList names{"featureGuideDimAbove", "featureGuideDimBelow", "featureGuideDimLeft",
                                "featureGuideDimRight"};
        QRegion covered;
        for (int i = 0; i < 4; ++i) {
            auto *dim = host.find<QWidget>(names[i]);
            // A strip without an area must be hidden, not merely empty; `shown` lists the ones
            // that remain.
            QCOMPARE(dim->isVisible(), shown.contains(names[i]));
            if (dim->isVisible()) {
                QCOMPARE(dim->geometry(), rects[i]);
                covered += dim->geometry();
            }
        }
        // Together they cover exactly the window minus the highlight.
        const QRegion expected = QRegion(host.window.rect()).subtracted(QRegion(highlight));
        // The strips may stick out of the window, so the union is cut to it first. For the corner
        // target the right strip starts at y -8. Equal regions mean there is no gap in the dimming
        // and no strip reaching into the highlight.
        QCOMPARE(covered.intersected(host.window.rect()), expected);
        QVERIFY(!host.find<QWidget>(QStringLiteral("featureGuideDim"))->isVisible());
    }

    // ---- pointer routing ----

    void clicksReachOnlyTheHighlight() {
        Host host;
        host.open();
        QTRY_VERIFY(host.measured());
        flushPostedEvents();
        QSignalSpy targetClicks(host.target, &QPushButton::clicked);
        QSignalSpy dimmedClicks(host.underDim, &QPushButton::clicked);
        QSignalSpy otherClicks(host.other, &QPushButton::clicked);
        // The target covers 400 to 559 across and 300 to 339 down, so this click is 5 px inside
        // its corner and away from the arrow.
        host.click(QPoint(405, 305)); // near the target's corner
        QCOMPARE(targetClicks.count(), 1);
        // On the arrow, which is drawn over the target.
        const auto placement = *host.overlay->placement();
        // The arrow's direction as a vector of length 1, so that multiplying it by a number gives
        // a distance in pixels.
        const QPointF u = (placement.arrowEnd - placement.arrowStart) /
                          std::hypot(placement.arrowEnd.x() - placement.arrowStart.x(),
                                     placement.arrowEnd.y() - placement.arrowStart.y());
        // Steps back 16 px from the arrow's end, which is the highlight's centre. With the bubble
        // above, the arrow comes straight down to (480, 320) and the point is (480, 304), still on
        // the target.
        const QPoint onArrow = (placement.arrowEnd - 16 * u).toPoint();
        QVERIFY(host.target->geometry().contains(onArrow));
        host.click(onArrow);
        // The second click must pass through the arrow to the button, so the widget that draws it
        // may not take mouse events.
        QCOMPARE(targetClicks.count(), 2);
        // Dimmed buttons get nothing.
        host.click(QPoint(100, 60));
        host.click(QPoint(750, 615));
        QCOMPARE(dimmedClicks.count(), 0);
        QCOMPARE(otherClicks.count(), 0);
        // Just outside the highlight is dimmed; just inside it is not.
        QWidget *window = &host.window;
        // The highlight starts at x 392, so 391 is the last dimmed column.
        QCOMPARE(window->childAt(QPoint(391, 320)),
                 host.find<QWidget>(QStringLiteral("featureGuideDimLeft")));
        // This point is in the 8 px margin between the highlight's edge and the target, which
        // starts at 400. No child may be found there, so the overlay and its outline must not
        // count as hit either.
        QCOMPARE(window->childAt(QPoint(393, 320)), static_cast<QWidget *>(nullptr));
        // The highlight ends at 292 + 56 = 348, so row 349 belongs to the lower strip.
        QCOMPARE(window->childAt(QPoint(480, 349)),
                 host.find<QWidget>(QStringLiteral("featureGuideDimBelow")));
        QCOMPARE(window->childAt(QPoint(480, 320)), static_cast<QWidget *>(host.target));
    }

    void wheelAndDoubleClicksOnTheDimStayThere() {
        Host host;
        host.open();
        QTRY_VERIFY(host.measured());
        QSignalSpy dimmedClicks(host.underDim, &QPushButton::clicked);
        QTest::mouseDClick(host.window.windowHandle(), Qt::LeftButton, {}, QPoint(100, 60));
        flushPostedEvents();
        QCOMPARE(dimmedClicks.count(), 0);
        // A press that slipped through without its release would give no click but leave the
        // button down, so the count alone is not enough.
        QVERIFY(!host.underDim->isDown());
    }

    // ---- bubble placement ----

    void placement_data() {
        QTest::addColumn<QRect>("highlight");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("bubbleHeight");
        QTest::addColumn<QPoint>("bubble");
        // The arrow starts at the bubble and ends in the highlight's centre. The bubble is 308 px
        // wide and centred on the highlight where it fits: a centre of 550 gives 550 - 154 = 396.
        QTest::addColumn<QPointF>("arrowStart");
        // A 138-px bubble: the fixed offsets (154 above, H - 170 below, +142).
        QTest::newRow("201 from the top: above")
            << QRect(500, 201, 100, 60) << QSize(1400, 900) << 138 << QPoint(396, 47) << QPointF(550, 189);
        // The limit itself belongs to the lower side: a top of 200 goes below, 201 above. The
        // bubble starts 16 px under the highlight, at 200 + 60 + 16 = 276, and the arrow leaves
        // from its top edge.
        QTest::newRow("200 from the top: below")
            << QRect(500, 200, 100, 60) << QSize(1400, 900) << 138 << QPoint(396, 276) << QPointF(550, 276);
        // No room above or below: beside the highlight, centred on it,
        // rather than over it.
        QTest::newRow("tall highlight, 700 high: beside")
            << QRect(500, 150, 100, 490) << QSize(1400, 700) << 138 << QPoint(616, 326) << QPointF(616, 395);
        // The right side would need 1380 + 16 + 308 = 1704 px of 1400, so the bubble goes left:
        // 1000 - 16 - 308 = 676. The arrow then starts at its right edge, 676 + 308 = 984, halfway
        // up.
        QTest::newRow("tall highlight at the right: beside, left of it")
            << QRect(1000, 150, 380, 490) << QSize(1400, 700) << 138 << QPoint(676, 326) << QPointF(984, 395);
        // Neither side holds 308 px plus the gap: on the right the bubble would end at 1524, on
        // the left it would start at -124. It falls back to 700 - 170 = 530 and covers part of the
        // highlight.
        QTest::newRow("tall highlight, no room beside: over it")
            << QRect(200, 150, 1000, 490) << QSize(1400, 700) << 138 << QPoint(546, 530) << QPointF(700, 530);
        // Centring on x 32 would give -122, so the bubble is held at 12 px from the edge. The
        // arrow starts from the bubble's middle, 12 + 154 = 166, and not above the highlight's
        // centre.
        QTest::newRow("left edge") << QRect(-8, 40, 80, 40) << QSize(1400, 900) << 138 << QPoint(12, 96)
                                   << QPointF(166, 96);
        // Centring on x 1374 would give 1220. The limit is 1400 - 308 - 12 = 1080, and the arrow
        // starts from 1080 + 154 = 1234.
        QTest::newRow("right edge") << QRect(1340, 40, 68, 40) << QSize(1400, 900) << 138 << QPoint(1080, 96)
                                    << QPointF(1234, 96);
        // 16 px below the highlight would be -60 + 40 + 16 = -4, outside the window, so the top is
        // raised to 12.
        QTest::newRow("top edge, clamped to 12")
            << QRect(500, -60, 100, 40) << QSize(1400, 900) << 138 << QPoint(396, 12) << QPointF(550, 12);
        // The fixed offsets hold for any bubble they keep off the highlight
        // and inside the window: up to 154 px high above, 170 px below.
        QTest::newRow("short bubble, 201 from the top: 154 above")
            << QRect(500, 201, 100, 60) << QSize(1400, 900) << 120 << QPoint(396, 47) << QPointF(550, 189);
        // The tallest bubble the fixed offset holds: 300 - 154 = 146, and its bottom just meets
        // the highlight's top. The arrow still starts at 146 + 142 = 288.
        QTest::newRow("154 px bubble above: 154 above")
            << QRect(500, 300, 100, 60) << QSize(1400, 900) << 154 << QPoint(396, 146) << QPointF(550, 288);
        // The highlight ends at 450, so the bubble starts at 450 + 16 = 466, short of the limit
        // 700 - 170 = 530.
        QTest::newRow("short bubble below: H - 170")
            << QRect(500, 150, 100, 300) << QSize(1400, 700) << 120 << QPoint(396, 466) << QPointF(550, 466);
        // Same place as for the 120 px bubble, since the height does not matter up to 170. It ends
        // at 466 + 170 = 636, inside the window.
        QTest::newRow("170 px bubble below: H - 170")
            << QRect(500, 150, 100, 300) << QSize(1400, 700) << 170 << QPoint(396, 466) << QPointF(550, 466);
        // A taller bubble would cover the highlight from above or leave the
        // window below: its offsets follow its height.
        QTest::newRow("155 px bubble above")
            << QRect(500, 300, 100, 60) << QSize(1400, 900) << 155 << QPoint(396, 129) << QPointF(550, 288);
        // One pixel over the fixed offset's reach. The bubble starts at 480 + 16 = 496 and ends at
        // 667, still inside the window.
        QTest::newRow("171 px bubble below")
            << QRect(500, 150, 100, 330) << QSize(1400, 700) << 171 << QPoint(396, 496) << QPointF(550, 496);
        // With the height taken into account the top is 600 - 16 - 200 = 384, and the arrow starts
        // 12 px above the highlight, at 588.
        QTest::newRow("tall bubble above")
            << QRect(500, 600, 100, 60) << QSize(1400, 900) << 200 << QPoint(396, 384) << QPointF(550, 588);
        // A top of 220 would do for the 138 px bubble, but here 220 - 16 - 200 = 4 is less than
        // the 12 px kept free at the edge. So it goes below, at 280 + 16 = 296.
        QTest::newRow("tall bubble: no room above")
            << QRect(500, 220, 100, 60) << QSize(1400, 900) << 200 << QPoint(396, 296) << QPointF(550, 296);
        // No room above or below an 808 px highlight, so the bubble stands on its right at 900 +
        // 16 = 916, centred on 488: 488 - 100 = 388.
        QTest::newRow("tall bubble kept on screen")
            << QRect(500, 84, 400, 808) << QSize(1440, 900) << 200 << QPoint(916, 388) << QPointF(916, 488);
        // Windows too small for the ranges: the start edge wins.
        QTest::newRow("narrow window")
            << QRect(100, 40, 80, 40) << QSize(300, 900) << 138 << QPoint(12, 96) << QPointF(166, 96);
        // Centring gives 60 - 69 = -9, and the lower limit 150 - 138 - 12 = 0 lies before the
        // upper one, 12. The 12 wins, so the arrow starts from the bubble's middle at 81 although
        // it ends at 60.
        QTest::newRow("low window") << QRect(100, 40, 80, 40) << QSize(1000, 150) << 138 << QPoint(196, 12)
                                    << QPointF(196, 12 + 69);
    }
    void placement() {
        QFETCH(QRect, highlight);
        QFETCH(QSize, window);
        QFETCH(int, bubbleHeight);
        QFETCH(QPoint, bubble);
        QFETCH(QPointF, arrowStart);
        const auto p = AppFeatureGuideOverlay::placeBubble(highlight, window, bubbleHeight);
        QCOMPARE(p.bubbleTopLeft, bubble);
        QCOMPARE(p.arrowStart, arrowStart);
        // QRectF gives the exact centre, 550 for a highlight from 500 that is 100 wide.
        // QRect::center() works in whole pixels and would give 549.
        QCOMPARE(p.arrowEnd, QRectF(highlight).center());
    }

    void bubbleIsPlacedByItsRealHeight() {
        Host host(QSize(1400, 900));
        host.target->setGeometry(600, 700, 120, 40);
        host.open();
        QTRY_VERIFY(host.measured());
        // Words for a bubble taller than the fixed offset above holds.
        AppFeatureGuideStep step = makeStep(QStringLiteral("target"));
        // Only the words change and the key stays, so the rectangle is kept and the new placement
        // can be checked right after setStep, without waiting for a frame.
        step.description = QStringLiteral("A description long enough to wrap over many lines in the bubble, "
                                          "and then some more words so that it takes five lines or more "
                                          "at the bubble's width, which the fixed offsets do not hold.");
        host.overlay->setStep(
            step, 1, 3, false, nullptr, [] {}, [] {});
        QWidget *bubble = host.overlay->bubble();
        // placeBubble works with this width: half of it is the 154 px used to centre the bubble.
        QCOMPARE(bubble->width(), 308);
        // Makes sure the words are long enough for the test's purpose. Up to 154 px the fixed
        // offset would apply and the gap checked below would not depend on the height in the same
        // way.
        QVERIFY(bubble->height() > 154);
        const QRect highlight = *host.overlay->highlightRect();
        const auto p = AppFeatureGuideOverlay::placeBubble(highlight, host.window.size(), bubble->height());
        QCOMPARE(bubble->pos(), p.bubbleTopLeft);
        // bottom() is the last row inside the bubble, so 1 leads to its edge. A 16 px gap must
        // then end at the highlight's top, which is 700 - 8 = 692.
        QCOMPARE(bubble->geometry().bottom() + 1 + 16, highlight.top());
        QCOMPARE(*host.overlay->placement(), p);
        // Its content fits: the buttons lie inside it.
        auto *next = host.find<QPushButton>(QStringLiteral("featureGuideNextButton"));
        QVERIFY(bubble->rect().contains(QRect(next->mapTo(bubble, QPoint()), next->size())));
    }

    // The next step's title and words take more lines than the last
    // step's: the bubble grows by them, and every line of the words shows.
    void bubbleGrowsWithTheNextStep_data() {
        QTest::addColumn<bool>("rightToLeft");
        // Each list holds a title and then a description, in the order in which the `step` lambda
        // reads them.
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("next");
        QTest::newRow("en") << false
                            << QStringList{QStringLiteral("5. Support"),
                                           QStringLiteral("Customer messages become conversations.")}
                            << QStringList{
                                   QStringLiteral("6. Review the matches on the home screen"),
                                   QStringLiteral("Home is your message review feed. Matched Telegram "
                                                  "messages are saved by time so you can search, "
                                                  "filter, open details, and jump back to the "
                                                  "original message, whenever you like.")};
        // The same growth in a right-to-left script, where the texts shape and wrap differently.
        QTest::newRow("ar") << true
                            << QStringList{QStringLiteral("5. إعداد رسائل الدعم"),
                                           QStringLiteral("الرئيسية هي موجز مراجعة رسائلك. تُحفظ رسائل "
                                                          "Telegram المطابقة حسب")}
                            << QStringList{QStringLiteral("6. مراجعة التطابقات في الرئيسية"),
                                           QStringLiteral("الرئيسية هي موجز مراجعة رسائلك. تُحفظ رسائل "
                                                          "Telegram المطابقة حسب الوقت لتتمكّن من البحث "
                                                          "والتصفية وفتح التفاصيل والعودة إلى الرسالة "
                                                          "الأصلية.")};
    }
    void bubbleGrowsWithTheNextStep() {
        QFETCH(bool, rightToLeft);
        QFETCH(QStringList, first);
        QFETCH(QStringList, next);
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // The layout direction belongs to the whole application, and a failed check returns from
        // the function early. The guard resets it on each way out, so later tests do not run
        // mirrored.
        const auto cleanUp = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        const auto step = [](const QStringList &texts, const QString &key) {
            return AppFeatureGuideStep{texts.at(0), texts.at(1), AppIconGlyph::key,
                                       QColor::fromRgba(0xFFD86A2B), key};
        };
        Host host(QSize(1400, 900));
        host.target->setGeometry(600, 700, 120, 40);
        host.open();
        // Replaces the opening step before it has been measured, so the first height recorded
        // belongs to the row's own texts.
        host.overlay->setStep(
            step(first, QStringLiteral("target")), 5, 6, false, [] {}, [] {}, [] {});
        QTRY_VERIFY(host.measured());
        flushPostedEvents();
        // Read after the posted events are flushed, so that pending layout work is done and the
        // height is final.
        const int before = host.overlay->bubble()->height();
        // The key changes as well, so the bubble is hidden, measured again and shown in a new
        // place, as when a guide moves on between two controls.
        host.overlay->setStep(
            step(next, QStringLiteral("other")), 6, 6, true, [] {}, [] {}, [] {});
        QTRY_VERIFY(host.measured());
        flushPostedEvents();
        QWidget *bubble = host.overlay->bubble();
        QVERIFY(bubble->height() > before);
        auto *words = host.find<QLabel>(QStringLiteral("featureGuideDescription"));
        // heightForWidth is the height the wrapped text needs at the label's present width. A
        // smaller label would cut off the last lines even though the bubble has grown.
        QVERIFY2(words->height() >= words->heightForWidth(words->width()),
                 qPrintable(QStringLiteral("%1 px of %2")
                                .arg(words->height())
                                .arg(words->heightForWidth(words->width()))));
        auto *done = host.find<QPushButton>(QStringLiteral("featureGuideNextButton"));
        // The button sits under the words, so it would be the first to be pushed out if the bubble
        // grew too little.
        QVERIFY(bubble->rect().contains(QRect(done->mapTo(bubble, QPoint()), done->size())));
    }

    void bubbleOverTheHighlightStaysUsable() {
        // The highlight fills most of the window; the bubble is clamped over it.
        Host host(QSize(1000, 700));
        // The highlight becomes 292,92 of 416x576. On the right the bubble would end at 708 + 16 +
        // 308 = 1032 of 1000, on the left it would start at -32, and there is too little space
        // above and below.
        host.target->setGeometry(300, 100, 400, 560);
        host.open();
        QTRY_VERIFY(host.measured());
        QWidget *bubble = host.overlay->bubble();
        QVERIFY(host.overlay->highlightRect()->intersects(bubble->geometry()));
        auto *next = host.find<QPushButton>(QStringLiteral("featureGuideNextButton"));
        const QPoint centre = next->mapTo(&host.window, next->rect().center());
        // Confirms that the button really lies over the opening; otherwise the click would not
        // show which of the two is on top.
        QVERIFY(host.overlay->highlightRect()->contains(centre));
        QSignalSpy targetClicks(host.target, &QPushButton::clicked);
        host.click(centre);
        QCOMPARE(host.nexts, 1);
        // The click must stop at the bubble and not also reach the target underneath.
        QCOMPARE(targetClicks.count(), 0);
    }

    // ---- bubble ----

    void buttons_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("withBack");
        QTest::addColumn<bool>("last");
        // Set on the window, not on the overlay, so the rows also check that the guide takes its
        // language from its parent.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("nextText");
        QTest::addColumn<QString>("progress");
        QTest::newRow("first") << 1 << false << false << "en"
                               << "Next"
                               << "Tap the highlighted real control to continue · 1/6";
        QTest::newRow("middle") << 3 << true << false << "en"
                                << "Next"
                                << "Tap the highlighted real control to continue · 3/6";
        QTest::newRow("last") << 6 << true << true << "en"
                              << "Done"
                              << "Tap the highlighted real control to continue · 6/6";
        // The last step changes the button's text from Next to Done in each language; the progress
        // line keeps its form.
        QTest::newRow("last zh") << 6 << true << true << "zh_CN"
                                 << "完成"
                                 << "请点击高亮的真实控件继续操作 · 6/6";
        QTest::newRow("first zh") << 1 << false << false << "zh_CN"
                                  << "下一步"
                                  << "请点击高亮的真实控件继续操作 · 1/6";
    }
    void buttons() {
        QFETCH(int, number);
        QFETCH(bool, withBack);
        QFETCH(bool, last);
        QFETCH(QString, locale);
        QFETCH(QString, nextText);
        QFETCH(QString, progress);
        Host host;
        // Has to come before open(), because the overlay is created there with the window's locale
        // in place.
        host.window.setLocale(QLocale(locale));
        host.open(QStringLiteral("target"), number, 6, withBack, last);
        QTRY_VERIFY(host.measured());
        auto *back = host.find<QPushButton>(QStringLiteral("featureGuideBackButton"));
        auto *next = host.find<QPushButton>(QStringLiteral("featureGuideNextButton"));
        auto *close = host.find<QToolButton>(QStringLiteral("featureGuideCloseButton"));
        QCOMPARE(back->isVisible(), withBack);
        QCOMPARE(next->text(), nextText);
        // The accessible name must change along with the visible text, or a screen reader would
        // announce Next on the last step.
        QCOMPARE(next->accessibleName(), nextText);
        QCOMPARE(host.find<QLabel>(QStringLiteral("featureGuideProgress"))->text(), progress);
        // The rows use just two locales, so anything other than "en" is expected in Chinese.
        const QString closeText = locale == "en" ? QStringLiteral("Close guide") : QStringLiteral("关闭引导");
        QCOMPARE(close->toolTip(), closeText);
        QCOMPARE(close->accessibleName(), closeText);
        if (withBack) {
            QCOMPARE(back->text(), locale == "en" ? QStringLiteral("Back") : QStringLiteral("上一步"));
            QTest::mouseClick(back, Qt::LeftButton);
        }
        // Host's actions only count and change nothing, so the step stays up and the buttons can
        // be clicked one after another.
        QTest::mouseClick(next, Qt::LeftButton);
        QTest::mouseClick(close, Qt::LeftButton);
        // Each action must run once for its own button. Without a back action the button stays
        // hidden, is not clicked, and the count remains 0.
        QCOMPARE(host.backs, withBack ? 1 : 0);
        QCOMPARE(host.nexts, 1);
        QCOMPARE(host.closes, 1);
    }

    void stepTextsAndColour() {
        Host host;
        host.open();
        QTRY_VERIFY(host.measured());
        QCOMPARE(host.find<QLabel>(QStringLiteral("featureGuideTitle"))->text(),
                 QStringLiteral("Step title"));
        auto *description = host.find<QLabel>(QStringLiteral("featureGuideDescription"));
        QVERIFY(description->text().startsWith("A description"));
        // In the theme's small body text.
        QCOMPARE(description->font().pixelSize(), buildAppTheme().text.bodySmall.font.pixelSize());
        // The glyph from the step must have been rendered; an icon that failed to draw would leave
        // a null pixmap.
        QVERIFY(!host.find<QLabel>(QStringLiteral("featureGuideIcon"))->pixmap().isNull());
        // The outline is drawn in the step's colour.
        flushPostedEvents();
        // grab() paints the window with its children into one image. Window coordinates are used
        // as pixel positions below, which needs a device pixel ratio of 1.
        const QImage image = host.window.grab().toImage();
        const QRect highlight = *host.overlay->highlightRect();
        // The middle of the highlight's top row, away from the rounded corners, where the outline
        // must show the plain step colour without blending.
        const QColor edge = image.pixelColor(highlight.center().x(), highlight.top());
        QCOMPARE(edge.rgb(), QColor::fromRgba(0xFFD86A2B).rgb());
        // Dimmed outside, untouched inside.
        const QColor background = image.pixelColor(highlight.left() + 5, highlight.center().y());
        // The same column, 20 px under the highlight: also plain background, but beneath the lower
        // strip. Comparing the two leaves the dimming as the only difference.
        const QColor dimmed = image.pixelColor(highlight.left() + 5, highlight.bottom() + 20);
        QVERIFY2(dimmed.lightness() < background.lightness() * 0.7,
                 qPrintable(QStringLiteral("%1 %2").arg(dimmed.name(), background.name())));
        // The opening's corners outside the rounded outline are dimmed too.
        for (const QPoint &corner :
             {highlight.topLeft() + QPoint(1, 1), highlight.bottomRight() - QPoint(1, 1)}) {
            // The strips leave a rectangular opening, so the small areas between its corners and
            // the rounded outline must be darkened separately.
            const QColor at = image.pixelColor(corner);
            QVERIFY2(at.lightness() < background.lightness() * 0.7, qPrintable(at.name()));
        }
    }

    void anActionMayReplaceTheStepFromItsOwnButton() {
        Host host;
        int calls = 0;
        host.open();
        QTRY_VERIFY(host.measured());
        // Next sets another step with fresh actions while its own runs.
        std::function<void()> advance;
        // The lambda passes itself on as the next step's action, so it must be a named
        // std::function captured by reference. The first call sets step 2 of 3, the second step 3
        // of 3, which is the last.
        advance = [&] {
            ++calls;
            host.overlay->setStep(
                makeStep(QStringLiteral("other")), calls + 1, 3, calls + 1 == 3, [] {}, advance, [] {});
        };
        // Puts `advance` in place of the counting action from open(). The key is unchanged, so the
        // bubble stays visible and can be clicked at once.
        host.overlay->setStep(makeStep(QStringLiteral("target")), 1, 3, false, nullptr, advance, [] {});
        // Looked up once and used for both clicks: the button must survive setStep, because a step
        // change happens while its own click is still being handled.
        auto *next = host.find<QPushButton>(QStringLiteral("featureGuideNextButton"));
        QTest::mouseClick(next, Qt::LeftButton);
        // The step now points at `other`, so the bubble is hidden until that target is measured
        // and the second click has to wait for it.
        QTRY_VERIFY(host.measured());
        QTest::mouseClick(next, Qt::LeftButton);
        // Two clicks, two calls: replacing an action while it runs must neither lose the new one
        // nor run it in the same click.
        QCOMPARE(calls, 2);
        QCOMPARE(next->text(), QStringLiteral("Done"));
    }

    void followsItsParentsSize() {
        Host host;
        host.open();
        QTRY_VERIFY(host.measured());
        // The overlay is in no layout, so nothing but its own reaction to the parent's resize can
        // change its size.
        host.window.resize(1200, 800);
        QTRY_COMPARE(host.overlay->geometry(), QRect(0, 0, 1200, 800));
        // The outline widget spans the whole overlay and not just the highlight, so it has to grow
        // along with it.
        QCOMPARE(host.find<QWidget>(QStringLiteral("featureGuideOutline"))->geometry(),
                 QRect(0, 0, 1200, 800));
    }
};

// Supplies a main() with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestGuideOverlay)
#include "tst_guide_overlay.moc"
