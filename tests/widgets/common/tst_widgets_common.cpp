/*
 * Drives the shared widgets of the application through Qt Test: panels, texts, settings rows,
 * toasts, modal layers, page routes, avatars, logo and backdrop. Slots ending in _data list the
 * rows, and the slot of the same name runs once for each row. The layer and toast tests mostly
 * build a Window, which registers its navigator under a global key, then open something, act on it
 * and wait for its task with awaitSync. Toast timers are replaced by records in m_timers that a
 * test fires itself. Painting tests render into images and compare pixels, so they depend on the
 * theme that initTestCase applies first.
 */
#include "await_sync.h"
#include "cjk_fonts.h"

#include "core/i18n/app_l10n.h"
#include "core/theme/app_colors.h"
#include "network/ostrel_api_exception.h"
#include "widgets/common/account_avatar.h"
#include "widgets/common/app_icon_view.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/brand_name.h"
#include "widgets/common/desktop_shortcut_tile.h"
#include "widgets/common/dismiss_keyboard.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/common/modal_bottom_sheet.h"
#include "widgets/common/next_frame.h"
#include "widgets/common/notify_window_editor.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/settings_card.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/thin_progress_bar.h"
#include "widgets/layout/app_background.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <memory>

// Test data columns store their values through Qt's meta-type system, and these two types are used
// as columns in the failure toast and thin progress bar tests.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(AppThinProgressBar::Tone)

namespace {

// A toast timer the test runs by hand.
struct FakeTimer {
    // Holds the time that was asked for. Nothing waits for it: tests compare it with the expected
    // 3000 ms instead.
    std::chrono::milliseconds interval{0};
    // Empty until start() has run, and calling an empty std::function throws. It is not cleared on
    // cancellation, so a test can still call it afterwards to play a timeout that comes too late.
    std::function<void()> fire;
    // Set when the timer object is destroyed, which is how the toast code gives up a timer it no
    // longer wants.
    bool cancelled = false;
};

// The toast code owns this object through a unique_ptr, while the record behind it is shared with
// m_timers. The record therefore outlives the timer, and a test can read it or fire it after the
// toast is gone.
class FakeToastTimer : public AppToastTimer {
public:
    explicit FakeToastTimer(std::shared_ptr<FakeTimer> record) : m_record(std::move(record)) {}
    ~FakeToastTimer() override { m_record->cancelled = true; }
    // Starts no clock. It only notes the interval and keeps the callback, so time passes in a test
    // exactly when the test calls fire(). A second start would overwrite both values.
    void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) override {
        m_record->interval = interval;
        m_record->fire = std::move(onTimeout);
    }

private:
    std::shared_ptr<FakeTimer> m_record;
};

// A window holding the root navigator, as the root view will.
struct Window {
    // Owns the navigator as its child widget, so the raw pointer below is valid for as long as
    // this struct lives and must not be deleted separately.
    QWidget window;
    AppNavigator *navigator;
    // The default locale is "en" because the tests compare what is shown with
    // lookupUiMessage("en", ...) or with English button texts.
    explicit Window(QSize size = QSize(900, 700), const QString &locale = "en") {
        window.setLocale(QLocale(locale));
        window.resize(size);
        navigator = new AppNavigator(&window);
        // No layout ties the navigator to the window, so its geometry is set by hand here and
        // again in resize(). Resizing the inner QWidget directly would leave the navigator at its
        // old size.
        navigator->setGeometry(window.rect());
        // The key is global state: each new Window takes it over from the one before. A test that
        // wants no navigator has to attach null itself, as withoutNavigatorUsesMessageArea does.
        appNavigatorKey().attach(navigator);
        window.show();
    }
    void resize(QSize size) {
        window.resize(size);
        navigator->setGeometry(window.rect());
    }
};

// A view of a fixed preferred size.
class SizedView : public QWidget {
public:
    explicit SizedView(QSize hint) : m_hint(hint) { setObjectName("sizedView"); }
    // Only the preferred size is fixed. The minimum stays QWidget's own, which asks for nothing,
    // so a modal or a layout is free to make the view smaller than its hint.
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

// Whether the chevron painted in `area` of `image` (over a plain ground)
// points right: its arms meet at the side away from its top end.
bool chevronPointsRight(const QImage &image, const QRect &area) {
    // The pixel at the centre serves as the ground colour, so the caller must choose an area whose
    // centre misses the glyph. A centre on a stroke would turn ground and ink round.
    const QRgb ground = image.pixel(area.center());
    QList<QPoint> inked;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Sums the differences of four channels, which gives 0 to 1020. A pixel that is 30 off
            // in each channel sums to exactly 120 and still counts as ground, so faint smoothing
            // at the glyph's edges is left out.
            if (qAbs(qRed(c) - qRed(ground)) + qAbs(qGreen(c) - qGreen(ground)) +
                    qAbs(qBlue(c) - qBlue(ground)) + qAbs(qAlpha(c) - qAlpha(ground)) >
                120)
                inked.append(QPoint(x, y));
        }
    // Without ink there is no box to measure, and the answer is false, the same as for a chevron
    // pointing left.
    if (inked.isEmpty())
        return false;
    QRect box;
    for (const QPoint &point : std::as_const(inked))
        box |= QRect(point, QSize(1, 1));
    // Averages the x of the ink in the top quarter of the box. For a box 8 wide and 12 high that
    // is 3 rows; a ">" has its upper arm start near x 1 there, left of the centre at 3, so it
    // points right.
    qreal topX = 0;
    int top = 0;
    for (const QPoint &point : std::as_const(inked))
        if (point.y() < box.top() + box.height() / 4) {
            topX += point.x();
            ++top;
        }
    // A box lower than 4 pixels has an empty top quarter, since 3 / 4 is 0 in integers. The check
    // on top then avoids a division by zero and gives false.
    return top > 0 && topX / top < box.center().x();
}

// Searches from the back because the navigator appends newer layers at the end. Entries of other
// types are skipped, and null means that no modal is open. The entry still belongs to the
// navigator, so the pointer must not be used after the layer has closed.
AppModalEntry *topModal(AppNavigator *navigator) {
    const auto entries = navigator->entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (auto *modal = qobject_cast<AppModalEntry *>(*it))
            return modal;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each row. The member m_timers gathers one record for each toast timer in the order they
// were made, so m_timers[0] is the first toast's and back() the latest one's. It is emptied by
// init(), so indexes count from the start of the current row.
class TestWidgetsCommon : public QObject {
    Q_OBJECT

    std::vector<std::shared_ptr<FakeTimer>> m_timers;

private Q_SLOTS:
    // The panel paints from a cached tile what painting its outline
    // directly gives, over a background that shows through.
    void glassPanelPaintsItsBody_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        // The ratio 1.5 matters besides the whole ones, because a panel edge can then fall between
        // two device pixels.
        for (const qreal ratio : {1.0, 2.0, 1.5}) {
            const QByteArray at = QByteArray::number(ratio);
            QTest::newRow("small, drawn directly @" + at) << QSize(30, 30) << ratio;
            QTest::newRow("card @" + at) << QSize(120, 80) << ratio;
            // The names tell which way of drawing a size is meant to reach. The test itself
            // compares only pixels, so a change of the size at which tiling begins calls for a
            // look at these sizes too.
            QTest::newRow("pane @" + at) << QSize(340, 700) << ratio;
            QTest::newRow("low strip @" + at) << QSize(900, 38) << ratio;
            QTest::newRow("just tiled @" + at) << QSize(39, 39) << ratio;
        }
    }
    void glassPanelPaintsItsBody() {
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        const auto backdrop = [&] {
            // The product is rounded to whole pixels: 39 at ratio 1.5 is 58.5 and gives an image
            // 59 pixels wide. With the device pixel ratio set before the painter starts, drawing
            // below is in logical units.
            QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            QPainter p(&image);
            QLinearGradient gradient(0, 0, size.width(), size.height());
            gradient.setColorAt(0, QColor(0x0E, 0x6B, 0x6C));
            gradient.setColorAt(1, QColor(0xD8, 0x6A, 0x2B));
            p.fillRect(QRect(QPoint(0, 0), size), gradient);
            return image;
        };
        QImage expected = backdrop();
        {
            // The inner block ends the painter before the image is read for the comparison.
            QPainter p(&expected);
            GlassPanel::paintBody(p, size);
        }
        GlassPanel panel(nullptr, QMargins()); // no padding: any size
        panel.resize(size);
        // A minimum size would silently enlarge the panel, and the two images would then show
        // different bodies. This check reports that cause directly.
        QCOMPARE(panel.size(), size);
        QImage painted = backdrop();
        // With DrawChildren alone the window background is not filled first, so the gradient stays
        // visible behind the panel as it does in the reference image.
        panel.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = expected.pixel(x, y);
                const QRgb b = painted.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        // Allows two steps of 255 for rounding between the two ways of drawing. The value is the
        // largest difference of a single channel in a single pixel, not an average, so one wrong
        // pixel is enough to fail.
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("a channel differs by %1").arg(worst)));
    }

    // The kept lines follow the text and the font, never a stale layout.
    void elidedTextLinesFollowTextAndFont() {
        ElidedText text(buildAppTheme().text.bodyMedium, 3);
        text.setText(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
        const QStringList wide = text.lines(2000);
        QCOMPARE(wide.size(), 1);
        const int narrowLines = int(text.lines(60).size());
        QVERIFY(narrowLines > 1);
        QCOMPARE(text.lines(2000), wide); // back to a width seen before
        text.setText(QStringLiteral("short"));
        // Width 60 was laid out for the long text a few lines up. Lines kept for that width and
        // not dropped by setText() would come back here.
        QCOMPARE(text.lines(60), QStringList{QStringLiteral("short")});
        const int before = text.heightForWidth(60);
        QFont bigger = text.font();
        // pixelSize() is -1 for a font whose size was given in points, and tripling that would be
        // meaningless, so such a font gets 40 pixels instead.
        bigger.setPixelSize(bigger.pixelSize() > 0 ? bigger.pixelSize() * 3 : 40);
        text.setFont(bigger);
        QVERIFY(text.heightForWidth(60) > before);
        // Measured after the font change, so the growth checked below can come only from the
        // longer text.
        const int advance = text.sizeHint().width();
        text.setText(QStringLiteral("a much longer text than before"));
        QVERIFY(text.sizeHint().width() > advance);
    }

    // The text reads in its own direction whatever the interface's; only
    // the edge it starts at follows the interface. Each text has a short
    // mark (".", "+", "。") at one end of its reading; that end of the inked
    // line has nothing in its top band, the other end has a tall glyph.
    void elidedTextReadsInItsOwnDirection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("markAtRight");
        // name, text, where its mark reads in a left-to-right and in a
        // right-to-left interface (0: right, 1: left, -1: no row).
        const QList<std::tuple<const char *, QString, int, int>> texts{
            {"name.", QStringLiteral("demo_bot."), 0, 0},
            {"count", QStringLiteral("99+"), 0, 0},
            {"phone", QStringLiteral("+8613800000000"), 1, 1},
            {"chinese", QStringLiteral("远程工作。"), 0, 0},
            {"arabic", QStringLiteral("السلام."), 1, 1},
            // A translation that starts with a Latin term still reads right to left.
            {"translated", QStringLiteral("api_hash اتركه."), -1, 1},
        };
        for (const char *side : {"ltr ", "rtl "})
            for (const auto &[name, text, ltrMark, rtlMark] : texts) {
                // Picks the column that fits the interface side. Six texts on two sides give 11
                // rows, because "translated" has -1 for left to right and is skipped there. "rtl
                // phone" has 1, so its mark is expected at the left.
                const int mark = side[0] == 'l' ? ltrMark : rtlMark;
                if (mark >= 0)
                    QTest::newRow((QByteArray(side) + name).constData()) << text << (mark == 0);
            }
    }
    void elidedTextReadsInItsOwnDirection() {
        QFETCH(QString, text);
        QFETCH(bool, markAtRight);
        ElidedText label(buildAppTheme().text.bodyMedium, 1);
        // The direction is read from the start of the row's name and has no column of its own.
        // Renaming the "ltr " and "rtl " prefixes would change what is tested.
        label.setLayoutDirection(QByteArray(QTest::currentDataTag()).startsWith("rtl") ? Qt::RightToLeft
                                                                                       : Qt::LeftToRight);
        label.setText(text);
        label.resize(400, label.heightForWidth(400));
        QImage image(label.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        label.render(&image);
        // Grows to the smallest rectangle round the dark pixels. A null QRect united with another
        // gives the other, so the first dark pixel starts the box.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 160)
                    box |= QRect(x, y, 1, 1);
        QVERIFY(box.isValid());
        const bool startsRight = label.layoutDirection() == Qt::RightToLeft;
        // The label is far wider than its short text, so the middle of the ink lies clearly in one
        // half. Which half depends on the interface's direction alone, not on the script of the
        // text.
        QVERIFY2(startsRight == (box.center().x() > label.width() / 2),
                 "the text starts at the interface's edge");
        // Looks for ink in the top 30 % of the box, over three columns starting at fromX. A box 10
        // high gives 3 rows. Full stops and a plus sign stay below that band, letters and digits
        // reach into it.
        const auto topInk = [&](int fromX) {
            for (int y = box.top(); y < box.top() + box.height() * 3 / 10; ++y)
                for (int x = fromX; x < fromX + 3; ++x)
                    if (qGray(image.pixel(x, y)) < 160)
                        return true;
            return false;
        };
        // For the right end the three columns start two before the last: with box.right() at 50
        // they are 48, 49 and 50.
        const int markX = markAtRight ? box.right() - 2 : box.left();
        const int otherX = markAtRight ? box.left() : box.right() - 2;
        QVERIFY2(!topInk(markX), "the short mark is not at the end it reads at");
        // The opposite end must have ink up there. Without this check a line whose two ends were
        // both low would pass as well.
        QVERIFY(topInk(otherX));
    }

    // A row's chevron made before a language change still turns with it.
    void iconViewFollowsItsDirection_data() {
        QTest::addColumn<AppIconGlyph>("glyph");
        QTest::addColumn<bool>("turns");
        QTest::newRow("chevron") << AppIconGlyph::chevronRight << true;
        QTest::newRow("check") << AppIconGlyph::check << false;
    }
    void iconViewFollowsItsDirection() {
        QFETCH(AppIconGlyph, glyph);
        QFETCH(bool, turns);
        QWidget page;
        // The view is given no direction of its own and so inherits the page's. Turning the page
        // reaches it through the direction change that Qt passes on to child widgets.
        auto *view = new AppIconView(glyph, 20, Qt::black, &page);
        const auto shot = [view] {
            QImage image(view->size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            view->render(&image);
            return image;
        };
        // Mean difference of shades, 0..1: a mirrored glyph may land a
        // fraction of a pixel off its exact mirror image.
        const auto distance = [](const QImage &a, const QImage &b) {
            double sum = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    sum += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
            // For an image of 20 by 20 the divisor is 400 * 255. The limit of 0.02 used below then
            // equals 8 pixels changed fully from black to white.
            return sum / (double(a.width()) * a.height() * 255);
        };
        const QImage before = shot();
        page.setLayoutDirection(Qt::RightToLeft);
        const QImage after = shot();
        if (turns) {
            QVERIFY(distance(after, before.mirrored(true, false)) < 0.02);
            // The second condition shows that something did turn. A glyph equal to its own mirror
            // image would satisfy the first one without turning.
            QVERIFY(distance(after, before) > 0.02);
        } else {
            QCOMPARE(after, before);
        }
        // Turning back must give the first picture pixel for pixel, so the mirroring has to start
        // from the unturned glyph and must not pile up over several changes.
        page.setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(shot(), before);
    }

    // Qt Test calls this once before the first test, wherever it is declared. The theme is set on
    // the application, and tests such as thinProgressBarTones read colours that come from its
    // style sheet.
    void initTestCase() { applyAppTheme(*qApp); }

    // Labels and painted texts sit at the interface's start in either
    // direction, whatever their own, and keep their own order: each looks
    // exactly like the text right or left aligned in its own direction.
    void textsSitAtTheInterfaceStart_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rightToLeft");
        const QStringList texts{QStringLiteral("CUSTOMER CHAT"),
                                QStringLiteral("@demo_support_bot"),
                                QStringLiteral("99+"),
                                QStringLiteral("客服小助手？"),
                                QStringLiteral("محادثة العملاء"),
                                QStringLiteral("Bot @demo_bot (مفعّل)")};
        for (const QString &text : texts) {
            QTest::addRow("%s, ltr", qPrintable(text)) << text << false;
            QTest::addRow("%s, rtl", qPrintable(text)) << text << true;
        }
    }
    void textsSitAtTheInterfaceStart() {
        QFETCH(QString, text);
        QFETCH(bool, rightToLeft);
        // QCOMPARE and QVERIFY leave the function on failure, so the reset needs a guard. The
        // direction belongs to the whole application and would otherwise carry over into the tests
        // that follow.
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        // The text's own direction follows its first strongly directed letter. The mixed row
        // begins with Latin letters and counts as left to right, as does "99+", which has no such
        // letter.
        const Qt::LayoutDirection own = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        // AlignAbsolute stops Qt from swapping left and right in a right-to-left widget. Without
        // it the reference, which keeps the text's own direction, would put Arabic text at the
        // opposite edge.
        const Qt::Alignment start = Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *label = new QLabel(text);
        auto *expected = new QLabel(text);
        expected->setLayoutDirection(own);
        expected->setAlignment(start | Qt::AlignVCenter);
        column->addWidget(label);
        column->addWidget(expected);
        // Called before the direction changes, so the label has to react to the later change by
        // itself and not only read the direction once.
        alignToInterfaceStart(label);
        window.resize(300, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Made left to right, then the language changes.
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // The reference stays in the text's own direction whatever the interface does, since it
        // shows the correct order of the characters. Only its absolute alignment depends on the
        // interface.
        expected->setLayoutDirection(own);
        QCoreApplication::processEvents();
        QCOMPARE(label->layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // The label now has the interface's direction, yet its alignment is the same absolute edge
        // as the reference's. The picture comparison below then shows that the characters were not
        // reordered.
        QCOMPARE(label->alignment(), start | Qt::AlignVCenter);
        QCOMPARE(label->grab().toImage(), expected->grab().toImage());

        const QRectF box(0, 0, 300, 30);
        // Gives both drawings the same ground: a white image of 300 by 30 with a black pen. Any
        // difference between the results therefore comes from the text drawing itself.
        auto paint = [&box](const std::function<void(QPainter &)> &draw) {
            QImage image(box.size().toSize(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setPen(Qt::black);
            draw(p);
            return image;
        };
        const QImage drawn = paint([&](QPainter &p) {
            p.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            // The painter already has the interface's direction here, which the helper has to
            // override for the text and put back afterwards. The reference gets the text's own
            // direction straight away.
            drawTextAtStart(p, box, Qt::AlignVCenter, text, rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            // The painter's own direction is left as it was.
            QCOMPARE(p.layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        });
        const QImage reference = paint([&](QPainter &p) {
            p.setLayoutDirection(own);
            p.drawText(box, start | Qt::AlignVCenter, text);
        });
        QCOMPARE(drawn, reference);
    }

    // The chevrons at the end of a row point to that end, in a right-to-left
    // language too and after a change of language, and are not turned twice.
    // A settings row whose texts hold no right-to-left letter ("Telegram
    // API", "266 B") still starts at the interface's start.
    // A section puts its title over its card; the rows go in with a divider
    // between each two, none before the first or after the last.
    void settingsSectionRows_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
    }
    void settingsSectionRows() {
        QFETCH(int, rows);
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        const SettingsSection section =
            addSettingsSection(column, QStringLiteral("title"), QStringLiteral("card"), &page);
        QCOMPARE(section.title->objectName(), QStringLiteral("title"));
        QCOMPARE(section.card->objectName(), QStringLiteral("card"));
        QCOMPARE(column->count(), 2);
        QCOMPARE(column->itemAt(0)->widget(), section.title);
        QCOMPARE(column->itemAt(1)->widget(), section.card);
        QList<QWidget *> added;
        for (int i = 0; i < rows; ++i)
            added.append(new QLabel(section.card));
        addSettingsRows(section.card, added, 16);
        QLayout *items = section.card->layout();
        // Three rows give 5 items: row, divider, row, divider, row. Rows thus sit at even
        // positions, and position i holds row i / 2, which the loop relies on.
        QCOMPARE(items->count(), 2 * rows - 1);
        for (int i = 0; i < items->count(); ++i) {
            QWidget *item = items->itemAt(i)->widget();
            if (i % 2 == 0)
                QCOMPARE(item, added.at(i / 2));
            else
                QCOMPARE(item->property("variant").toString(), QStringLiteral("divider"));
        }
    }

    // An indented divider leaves its indent at the interface's start, also
    // when the direction turns after it was made.
    void settingsDividerIndentFollowsDirection_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("turnAfter");
        QTest::newRow("left to right") << false << false;
        QTest::newRow("right to left") << true << false;
        QTest::newRow("turned to right to left") << true << true;
    }
    void settingsDividerIndentFollowsDirection() {
        QFETCH(bool, rightToLeft);
        QFETCH(bool, turnAfter);
        const auto direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
        // In the turned row the divider is made left to right first, so its indent has to move
        // when the direction changes and cannot be fixed at construction.
        if (!turnAfter)
            QApplication::setLayoutDirection(direction);
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        QWidget window;
        window.resize(200, 20);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        QFrame *line = makeSettingsDivider(54, &window);
        column->addWidget(line);
        column->addStretch();
        if (turnAfter)
            QApplication::setLayoutDirection(direction);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage shot = line->grab().toImage();
        // The middle of the line is always drawn; the indent shows what is
        // behind the line.
        const QRgb drawn = shot.pixel(shot.width() / 2, 0);
        const auto painted = [&](int x) { return shot.pixel(x, 0) == drawn; };
        // The window is 200 wide and the indent 54, so the line leaves out x 0 to 53, or 146 to
        // 199 when turned. The sample at x 100 is on the line in both cases, and its colour is
        // what the two ends are compared with.
        const int start = rightToLeft ? shot.width() - 1 : 0;
        const int end = rightToLeft ? 0 : shot.width() - 1;
        QVERIFY2(!painted(start), "the indent is at the start");
        QVERIFY2(painted(end), "the line reaches the end");
    }

    void latinSettingsRowStartsAtTheInterfaceStart_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void latinSettingsRowStartsAtTheInterfaceStart() {
        QFETCH(bool, rightToLeft);
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        QWidget window;
        window.resize(420, 90);
        auto *layout = new QVBoxLayout(&window);
        auto *row = new SettingsRow(QStringLiteral("row"), {}, &window);
        row->setTexts(QStringLiteral("Telegram API"), QStringLiteral("266 B"));
        layout->addWidget(row);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto labels = row->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 2);
        for (QLabel *label : labels) {
            QImage image(label->size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            // Draws the text alone over the white image. With the window background included, the
            // search for dark pixels would depend on the row's colours as well.
            label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            // The start values are chosen so that the first dark pixel replaces both. A label
            // without ink leaves right at -1, which the check after the loop reports with the
            // label's text.
            int left = image.width(), right = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 200) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            QVERIFY2(right >= 0, qPrintable(label->text()));
            if (rightToLeft)
                QVERIFY2(right >= image.width() - 3 && left > image.width() / 2, qPrintable(label->text()));
            else
                QVERIFY2(left <= 2 && right < image.width() / 2, qPrintable(label->text()));
        }
    }

    // A subtitle mixing Chinese and Latin keeps the whole of its glyphs:
    // the underscores of "api_id" reach below the line's box.
    void shortcutTileSubtitleKeepsItsDescenders_data() {
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("zh-cn") << QStringLiteral("配置 api_id / api_hash，授权与消息处理");
        QTest::newRow("ja") << QStringLiteral("api_id / api_hash を設定");
        QTest::newRow("en") << QStringLiteral("Configure api_id / api_hash, jpg");
    }
    void shortcutTileSubtitleKeepsItsDescenders() {
        QFETCH(QString, subtitle);
        // The Chinese and Japanese rows need fonts that have those glyphs. Their height is part of
        // what is measured, so the test stops here when the fonts cannot be had.
        QVERIFY(ensureCjkFonts());
        DesktopShortcutTile tile(AppIconGlyph::key);
        // The title is left empty so that the subtitle is the only text whose rows are counted.
        tile.setTexts(QString(), subtitle);
        QVERIFY(tile.toolTip().isEmpty()); // the subtitle is no tooltip
        tile.resize(420, 58);
        QImage shot(tile.size(), QImage::Format_RGB32);
        shot.fill(Qt::white);
        tile.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        // The text's columns, away from the icon and the chevron.
        const auto rows = [](const QImage &image, int left, int right) {
            int top = image.height(), bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = left; x < right; ++x)
                    if (qGray(image.pixel(x, y)) < 215) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            // The distance between the first and the last inked row, one less than their number:
            // ink on rows 20 to 33 gives 13. Without ink the result is negative, which the check
            // that whole is above 0 catches.
            return bottom - top;
        };
        // Leaves out 44 columns on each side, so in a tile 420 wide columns 44 to 375 are
        // searched.
        const int painted = rows(shot, 44, shot.width() - 44);
        // The same text drawn with room to spare.
        QImage free(QSize(600, 120), QImage::Format_RGB32);
        free.fill(Qt::white);
        {
            QPainter p(&free);
            p.setFont(buildAppTheme().text.bodySmall.font);
            p.setPen(QColor::fromRgba(AppColors::onSurfaceVariant));
            // The baseline is at y 60 of 120, which leaves ample room for ascenders and
            // descenders. Font and colour repeat the subtitle's, because the shade limit in rows()
            // gives equal results only for equal ink.
            p.drawText(QPoint(10, 60), subtitle);
        }
        const int whole = rows(free, 0, free.width());
        QVERIFY(whole > 0);
        // One row of difference is allowed for smoothing at the glyph edges. A cut descender would
        // cost more than that.
        QVERIFY2(qAbs(painted - whole) <= 1,
                 qPrintable(QStringLiteral("%1 of %2 rows").arg(painted).arg(whole)));
    }

    void chevronsPointToTheRowsEnd_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<bool>("rightToLeft");
        for (const char *widget : {"shortcut tile", "notify window tile"}) {
            QTest::addRow("%s, left to right", widget) << QString::fromLatin1(widget) << false;
            QTest::addRow("%s, right to left", widget) << QString::fromLatin1(widget) << true;
        }
    }
    void chevronsPointToTheRowsEnd() {
        QFETCH(QString, widget);
        QFETCH(bool, rightToLeft);
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        QWidget window;
        window.resize(360, 200);
        auto *layout = new QVBoxLayout(&window);
        DesktopShortcutTile *tile = nullptr;
        NotifyWindowEditor *editor = nullptr;
        NotifyWindowEditorParams params;
        // The editor shows the two chevrons counted at the end only with its time window open,
        // that is, with allDay off.
        params.allDay = false;
        // Exactly one of the two pointers is set here, and the null one decides below which half
        // of the test runs.
        if (widget == u"shortcut tile")
            layout->addWidget(tile = new DesktopShortcutTile(AppIconGlyph::settings));
        else
            layout->addWidget(editor = new NotifyWindowEditor(params));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Built left to right, then the language changes.
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        QCoreApplication::processEvents();
        if (tile) {
            const QImage image = tile->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            // The end half of the middle band holds the chevron alone, away
            // from the rounded corners and the focus outline.
            const int half = image.width() / 2;
            const int band = image.height() / 2 - 12;
            // For a tile image of 340 by 58 the band starts at 29 - 12 = 17 and is 24 high. The
            // area is x 170 to 335, or x 4 to 169 when turned, so 4 pixels at the outer edge are
            // left out.
            const QRect end =
                rightToLeft ? QRect(4, band, half - 4, 24) : QRect(half, band, image.width() - half - 4, 24);
            QCOMPARE(chevronPointsRight(image, end), !rightToLeft);
            return;
        }
        int chevrons = 0;
        for (QLabel *label : editor->findChildren<QLabel *>()) {
            // Labels without a pixmap are the editor's texts, and hidden ones are not seen by the
            // user, so neither counts.
            if (label->pixmap().isNull() || !label->isVisibleTo(editor))
                continue;
            ++chevrons;
            const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
            QImage ground(image.size(), QImage::Format_ARGB32);
            ground.fill(Qt::white);
            // The pixmap is transparent round the glyph, and chevronPointsRight() needs one plain
            // ground colour. The unnamed painter ends with this statement, so the image is
            // finished before it is examined.
            QPainter(&ground).drawImage(0, 0, image);
            QCOMPARE(chevronPointsRight(ground, ground.rect().adjusted(1, 1, -1, -1)), !rightToLeft);
        }
        // The comparisons in the loop are skipped if no label qualifies. Counting makes sure that
        // both chevrons were found and checked.
        QCOMPARE(chevrons, 2);
    }

    // Runs before each row. Each timer the toast code asks for gets a new record, which is kept in
    // m_timers and handed to the fake, so both sides see the same interval, callback and
    // cancellation.
    void init() {
        m_timers.clear();
        setAppToastTimerFactoryForTesting([this] {
            auto record = std::make_shared<FakeTimer>();
            m_timers.push_back(record);
            return std::make_unique<FakeToastTimer>(record);
        });
    }

    void cleanup() {
        // The factory holds this object's pointer, so it is replaced before the test ends and
        // cannot be used later.
        setAppToastTimerFactoryForTesting({});
        // A test that stopped early or let its toast stand must not leave it for the next one,
        // whose first check may be that no toast is shown.
        if (currentAppToast())
            delete currentAppToast();
    }

    // A hidden password shows one "•" per character in every field.
    void passwordFieldsMaskWithDots() {
        QLineEdit field;
        field.setEchoMode(QLineEdit::Password);
        field.setText(QStringLiteral("s3cret"));
        // The field is never shown, so polishing has to be asked for. The style supplies the mask
        // character, and the application's style applies to the field only once it is polished.
        field.ensurePolished();
        QCOMPARE(field.displayText(), QString(6, QChar(0x2022)));
    }

    void toastReplacedThenGoneAfterThreeSeconds() {
        Window w;
        showAppSnackBar(&w.window, QStringLiteral("尚未登录。"));
        // QPointer turns null when the toast is deleted. This lets the test tell deletion from
        // mere hiding, and the check after the second call expects it without any event processing
        // in between.
        QPointer<AppToast> first = currentAppToast();
        QVERIFY(first);
        QCOMPARE(first->message(), lookupUiMessage("en", "尚未登录。").value());
        QCOMPARE(m_timers.size(), size_t(1));
        QCOMPARE(m_timers[0]->interval, std::chrono::milliseconds(3000));

        showAppSnackBar(&w.window, QStringLiteral("反馈已提交"));
        QVERIFY(!first); // gone at once
        QPointer<AppToast> second = currentAppToast();
        QVERIFY(second);
        QCOMPARE(second->message(), lookupUiMessage("en", "反馈已提交").value());
        QVERIFY(m_timers[0]->cancelled);
        QCOMPARE(m_timers.size(), size_t(2));
        QCOMPARE(m_timers[1]->interval, std::chrono::milliseconds(3000)); // from its own start

        // The record still holds the first toast's callback although that toast is deleted.
        // Running it must neither touch freed memory nor close the toast that took its place.
        m_timers[0]->fire(); // a late timer of the replaced toast
        QVERIFY(second);
        QCOMPARE(currentAppToast(), second.data());
        m_timers[1]->fire();
        QVERIFY(!second);
        QVERIFY(!currentAppToast());
    }

    // Its shadow reaches past the toast: when the toast goes, the page is
    // repainted there too, and no faint edge stays behind.
    void toastLeavesNoMark_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("its time is up") << false;
        QTest::newRow("a new toast replaces it") << true;
    }
    void toastLeavesNoMark() {
        QFETCH(bool, replaced);
        Window w(QSize(800, 600));
        // What the window shows once its pending paints are done.
        auto shown = [&w] {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            return w.window.screen()->grabWindow(w.window.winId()).toImage();
        };
        QImage page = shown();
        // Swaps the new picture into page and compares it with the one before. QTRY_VERIFY repeats
        // this until two pictures in a row are equal, so page ends up as the settled window
        // without a toast, the state expected at the end.
        auto still = [&] {
            const QImage before = std::exchange(page, shown());
            return before == page;
        };
        QTRY_VERIFY(still());
        // A wide toast, replaced by a narrow one that does not cover it.
        showAppSnackBar(&w.window,
                        replaced ? QStringLiteral("请先在 Telegram API 详情中完成账号登录，然后再试一次。")
                                 : QStringLiteral("尚未登录。"));
        // Waits until the toast really is on the screen. Otherwise the final comparison could
        // succeed simply because nothing had been painted yet.
        QTRY_VERIFY(shown() != page);
        if (replaced) {
            showAppSnackBar(&w.window, QStringLiteral("好"));
            QTRY_VERIFY(shown() != page);
        }
        // back() is the timer of the toast now shown: the only one, or the second one after a
        // replacement.
        m_timers.back()->fire();
        QVERIFY(!currentAppToast());
        QTRY_COMPARE(shown(), page);
    }

    void toastLayout() {
        Window w(QSize(800, 600));
        showAppSnackBar(&w.window, QStringLiteral("尚未登录。"));
        AppToast *toast = currentAppToast();
        QVERIFY(toast);
        QCOMPARE(toast->parentWidget(), w.navigator);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. The toast ends 28
        // pixels above the window's edge, at 572 of 600.
        QCOMPARE(toast->geometry().bottom() + 1, 600 - 28);
        // An odd width cannot be centred exactly in whole pixels, so one pixel of difference is
        // accepted.
        QVERIFY(qAbs(toast->geometry().center().x() - 400) <= 1);
        QVERIFY(toast->width() < 800 - 40);
        QCOMPARE(toast->accessibleName(), toast->message());

        const QString longText = QString(400, QChar(u'长'));
        showAppSnackBar(&w.window, longText);
        toast = currentAppToast();
        QCOMPARE(toast->width(), 800 - 40); // wraps within the margins
        QVERIFY(toast->height() > 60);
        // The same toast object has to follow the navigator to its new size: the bottom at 400 -
        // 28 = 372 and the width at 500 - 40 = 460.
        w.resize(QSize(500, 400));
        QCOMPARE(toast->geometry().bottom() + 1, 400 - 28);
        QCOMPARE(toast->width(), 500 - 40);
    }

    void toastTexts_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        // A message that contains an address is replaced as a whole by the generic text, whereas
        // an untranslated message without one is shown as it came.
        QTest::newRow("address") << "详见 https://example.com"
                                 << "Something went wrong. Please try again later.";
        QTest::newRow("unknown Chinese") << "服务器正在维护中"
                                         << "服务器正在维护中";
    }
    void toastTexts() {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        Window w;
        showAppSnackBar(&w.window, message);
        QCOMPARE(currentAppToast()->message(), expected);
    }

    void toastForApiException() {
        Window w;
        showAppSnackBar(&w.window, OstrelApiException("raw", QStringLiteral("邮箱或密码不正确")));
        QCOMPARE(currentAppToast()->message(), lookupUiMessage("en", "邮箱或密码不正确").value());
        // The second text is only a space and counts as missing, so the toast falls back to the
        // first one. In the call above, the second text is filled in and "raw" is never shown.
        showAppSnackBar(&w.window,
                        std::make_exception_ptr(OstrelApiException("尚未登录。", QStringLiteral(" "))));
        QCOMPARE(currentAppToast()->message(), lookupUiMessage("en", "尚未登录。").value());
    }

    // The failure handler of actions whose refusals the service words: its
    // message for the service's errors, the generic text for anything else.
    void failureToastShowsServiceMessageOrGenericText_data() {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("expected");
        const QString generic = lookupUiMessage("en", "操作失败，请稍后重试。").value();
        QTest::newRow("service refusal")
            << std::make_exception_ptr(OstrelApiException("raw", QStringLiteral("邮箱或密码不正确")))
            << lookupUiMessage("en", "邮箱或密码不正确").value();
        // This text would be readable, and showAppSnackBar() passes it through when given it
        // directly. The handler shows the generic text all the same, because the type of the error
        // decides and not its wording.
        QTest::newRow("other error, readable text")
            << std::make_exception_ptr(std::runtime_error("服务器正在维护中")) << generic;
        // Any value can be thrown in C++, so the handler also has to cope with something that is
        // not derived from std::exception.
        QTest::newRow("not an exception") << std::make_exception_ptr(42) << generic;
    }
    void failureToastShowsServiceMessageOrGenericText() {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, expected);
        Window w;
        // The first call builds a handler for this window, the second hands it the error, as an
        // action does when it fails.
        serviceMessageOrGenericFailure (&w.window)(error);
        QVERIFY(currentAppToast());
        QCOMPARE(currentAppToast()->message(), expected);
    }

    // The thin bar runs without text, 2 px high, in its tone's colours from
    // the application style sheet.
    void thinProgressBarTones_data() {
        QTest::addColumn<AppThinProgressBar::Tone>("tone");
        QTest::addColumn<QColor>("track");
        QTest::addColumn<QColor>("chunk");
        using namespace AppColors;
        QTest::newRow("primary") << AppThinProgressBar::Tone::primary << QColor::fromRgba(primaryContainer)
                                 << QColor::fromRgba(primary);
        QTest::newRow("support") << AppThinProgressBar::Tone::support << QColor(0xDC, 0xE8, 0xFF)
                                 << QColor(0x16, 0x77, 0xFF);
        QTest::newRow("neutral") << AppThinProgressBar::Tone::neutral
                                 << QColor::fromRgba(surfaceContainerHighest) << QColor::fromRgba(primary);
    }
    void thinProgressBarTones() {
        QFETCH(AppThinProgressBar::Tone, tone);
        QFETCH(QColor, track);
        QFETCH(QColor, chunk);
        AppThinProgressBar bar(QStringLiteral("thinBar"), nullptr, tone);
        QCOMPARE(bar.objectName(), QStringLiteral("thinBar"));
        QCOMPARE(bar.minimum(), 0);
        // Minimum and maximum both at 0 is how QProgressBar is told to run without a known end.
        QCOMPARE(bar.maximum(), 0); // runs until hidden
        QVERIFY(!bar.isTextVisible());
        QCOMPARE(bar.maximumHeight(), 2);
        // A fixed half shows both colours without waiting for the run.
        bar.setRange(0, 100);
        bar.setValue(50);
        bar.setFixedWidth(200);
        const QImage image = bar.grab().toImage();
        // At 50 of 100 the chunk covers x 0 to 99 of the 200 pixels and the track the rest. The
        // samples at 50 and 150 lie in the middle of each part, away from the border between them,
        // on the lower of the two rows.
        QCOMPARE(image.pixelColor(50, 1), chunk);
        QCOMPARE(image.pixelColor(150, 1), track);
    }

    void toastLetsClicksThrough() {
        Window w(QSize(600, 400));
        auto *button = new QPushButton("below", w.navigator);
        button->setObjectName("belowButton");
        button->setGeometry(0, 300, 600, 100);
        button->show();
        QSignalSpy clicked(button, &QPushButton::clicked);
        showAppSnackBar(&w.window, QStringLiteral("尚未登录。"));
        AppToast *toast = currentAppToast();
        const QPoint inToast = toast->geometry().center();
        // Makes sure of the setup: the button fills the lowest 100 pixels, and the toast's centre
        // has to be over it for the click to prove anything.
        QVERIFY(button->geometry().contains(inToast));
        QCOMPARE(w.window.childAt(inToast), button);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        // The click goes to the native window, and Qt finds the receiver as it does for a real
        // mouse. Sent to a widget directly it would skip that search, which is the thing tested
        // here.
        QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {},
                          w.navigator->mapTo(&w.window, inToast));
        QCOMPARE(clicked.count(), 1);
    }

    void withoutNavigatorUsesMessageArea() {
        // Undoes the attachment that an earlier Window made, since the global key is not reset
        // between tests.
        appNavigatorKey().attach(nullptr);
        AppMessenger messenger;
        messenger.resize(600, 400);
        auto *screen = new QWidget;
        messenger.setContent(screen);
        // The widget passed in is the content inside the messenger, so the message area has to be
        // found from there by way of its parents.
        showAppSnackBar(screen, QStringLiteral("尚未登录。"));
        QVERIFY(messenger.currentSnackBar());
        QVERIFY(!currentAppToast());
        // Without navigator and message area nothing is shown.
        QWidget lonely;
        showAppSnackBar(&lonely, QStringLiteral("尚未登录。"));
        QVERIFY(!currentAppToast());
    }

    void responsiveModalGeometry_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<bool>("expand");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("expand, 700 high, default fraction")
            << QSize(1200, 700) << 920 << true << 0.9 << QSize(10, 10) << QSize(920, 630);
        // The width is the window's less 56: 900 - 56 = 844, which is below the 920 allowed. The
        // height is 0.9 * 700 = 630.
        QTest::newRow("expand, narrower than maxWidth + 56")
            << QSize(900, 700) << 920 << true << 0.9 << QSize(10, 10) << QSize(844, 630);
        // 0.96 * 800 would be 768, but the height may not exceed the window's less 48, so it ends
        // at 752.
        QTest::newRow("expand, fraction 0.96 bounded by the margin")
            << QSize(1200, 800) << 640 << true << 0.96 << QSize(10, 10) << QSize(640, 752);
        // Both margins decide here: 400 - 56 = 344 wide, and 300 - 48 = 252 high because 0.9 * 300
        // = 270 is more.
        QTest::newRow("expand, small window")
            << QSize(400, 300) << 560 << true << 0.9 << QSize(10, 10) << QSize(344, 252);
        QTest::newRow("no expand keeps the view's width")
            << QSize(1200, 800) << 520 << false << 0.9 << QSize(300, 200) << QSize(300, 200);
        QTest::newRow("no expand capped by maxWidth")
            << QSize(1200, 800) << 480 << false << 0.9 << QSize(700, 200) << QSize(480, 200);
        // Without expand the view's own size is the starting point. Its 700 by 900 is cut to 344
        // by 252, below the 480 of maxWidth, by the same margins as above.
        QTest::newRow("no expand capped by the window")
            << QSize(400, 300) << 480 << false << 0.9 << QSize(700, 900) << QSize(344, 252);
    }
    void responsiveModalGeometry() {
        QFETCH(QSize, window);
        QFETCH(int, maxWidth);
        QFETCH(bool, expand);
        QFETCH(double, fraction);
        QFETCH(QSize, view);
        QFETCH(QSize, expected);
        // The leading :: is needed because this slot has the same name as the free function and
        // would hide it.
        const QRect box = ::responsiveModalGeometry(window, {maxWidth, expand, fraction}, view);
        QCOMPARE(box.size(), expected);
        QVERIFY(qAbs(box.center().x() - window.width() / 2) <= 1);
        QVERIFY(qAbs(box.center().y() - window.height() / 2) <= 1);

        // The same rule on a real modal of the root navigator.
        Window w(window);
        auto *v = new SizedView(view);
        // Passing nullopt for 0.9 also tests that the default fraction is 0.9, since the expected
        // size is the same as in the direct call above.
        auto task = showResponsiveModalValue(
            v, &w.window, maxWidth, expand, fraction == 0.9 ? std::nullopt : std::optional<double>(fraction));
        AppModalEntry *modal = topModal(w.navigator);
        QVERIFY(modal);
        QCOMPARE(modal->frame()->size(), expected);
        // The entry covers the whole navigator and only its frame has the modal's size. The area
        // round the frame is the barrier that other tests click.
        QCOMPARE(modal->geometry(), w.navigator->rect());
        // The view names the layer to close, and the value becomes the result of the task. The pop
        // has to come before awaitSync(), which would otherwise wait for an answer nobody gives.
        popAppRoute(v, 1);
        QCOMPARE(awaitSync(std::move(task)), QVariant(1));
    }

    void modalFollowsWindowHeight() {
        Window w(QSize(1200, 700));
        auto *v = new SizedView(QSize(10, 10));
        auto task = showResponsiveModal<bool>(v, &w.window, 920, true);
        AppModalEntry *modal = topModal(w.navigator);
        QCOMPARE(modal->frame()->height(), 630);
        w.resize(QSize(1200, 500));
        // 0.9 * 500 = 450, just under the 452 that the margin of 48 allows, so the fraction
        // decides and the open modal must have been laid out again.
        QCOMPARE(modal->frame()->height(), 450);
        popAppRoute(v, true);
        QCOMPARE(awaitSync(std::move(task)), std::optional<bool>(true));
    }

    void modalBarrierDismisses() {
        Window w(QSize(800, 600));
        auto task = showResponsiveModal<bool>(new SizedView(QSize(200, 100)), &w.window, 480);
        AppModalEntry *modal = topModal(w.navigator);
        // The frame of 200 by 100 is centred in 800 by 600 and begins at about x 300, y 250, so
        // the point 5,5 is on the barrier.
        QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(awaitSync(std::move(task)), std::optional<bool>());
        // The task's result can be there before the entry has left the navigator's list, so its
        // removal is waited for.
        QTRY_VERIFY(!topModal(w.navigator));
    }

    // A bottom sheet stands on the window's bottom edge, centred, at most
    // 640 wide and at most the window's height.
    void bottomSheetGeometry_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<QRect>("expected");
        // Centred at (1280 - 640) / 2 = 320, with its top at 800 - 400 = 400 so that it stands on
        // the bottom edge.
        QTest::newRow("wide window") << QSize(1280, 800) << 400 << QRect(320, 400, 640, 400);
        QTest::newRow("narrow window takes the full width")
            << QSize(420, 700) << 300 << QRect(0, 400, 420, 300);
        // The height is cut from 1500 to the window's 600, which puts the top at 0. The left edge
        // is (900 - 640) / 2 = 130.
        QTest::newRow("taller than the window") << QSize(900, 600) << 1500 << QRect(130, 0, 640, 600);
    }
    void bottomSheetGeometry() {
        QFETCH(QSize, window);
        QFETCH(int, wanted);
        QFETCH(QRect, expected);
        QCOMPARE(modalBottomSheetGeometry(window, ModalBottomSheet::kMaxWidth, wanted), expected);

        // The same rule on a real sheet of the root navigator; the content
        // scrolls when the window is too low for it.
        Window w(window);
        auto *content = new QWidget;
        content->setMinimumHeight(wanted);
        auto task = showModalBottomSheetValue(content, &w.window);
        AppModalEntry *modal = topModal(w.navigator);
        QVERIFY(modal);
        QCOMPARE(modal->frame()->geometry(), expected);
        auto *sheet = qobject_cast<ModalBottomSheet *>(modal->view());
        QVERIFY(sheet);
        QCOMPARE(sheet->width(), expected.width());
        // The scroll range must be non-empty exactly when the content was cut. With 1500 wanted in
        // a window 600 high there is something to scroll; in the other rows there is not.
        QCOMPARE(sheet->verticalScrollBar()->maximum() > 0, wanted > window.height());
        popAppRoute(content, 1);
        QCOMPARE(awaitSync(std::move(task)), QVariant(1));
    }

    // Escape and a click on the barrier close the sheet without a value; a
    // click on the sheet does not.
    void bottomSheetDismisses_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("escape") << true;
        QTest::newRow("barrier") << false;
    }
    void bottomSheetDismisses() {
        QFETCH(bool, escape);
        Window w(QSize(1000, 700));
        auto *content = new QLineEdit;
        content->setMinimumHeight(200);
        auto task = showModalBottomSheet<int>(content, &w.window);
        AppModalEntry *modal = topModal(w.navigator);
        QVERIFY(modal);
        // The event is sent to the entry itself, though the point lies within the frame. The entry
        // has to judge by position and must not take each click it receives for one on the
        // barrier.
        QTest::mouseClick(modal, Qt::LeftButton, {}, modal->frame()->geometry().center());
        QCOMPARE(topModal(w.navigator), modal);
        if (escape) {
            content->setFocus();
            QTest::keyClick(content, Qt::Key_Escape);
        } else {
            QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(5, 5));
        }
        QCOMPARE(awaitSync(std::move(task)), std::optional<int>());
        QTRY_VERIFY(!topModal(w.navigator));
    }

    // Escape closes every kind of layer, as it does the toolkit's dialogs:
    // it reaches the layer from wherever the focus went, also after a click
    // on the layer's plain parts (the frame takes the focus from a field
    // there) and after another layer opened and closed above it.
    void escapeClosesEveryLayer_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("before");
        // Six kinds with three preludes each give 18 rows. The kind is compared again in the
        // coroutine below, where "page" is the remaining case.
        for (const char *kind : {"modal", "sheet", "error", "alert", "confirm", "page"})
            for (const char *before : {"opening", "click", "layer above"})
                QTest::newRow(qPrintable(QStringLiteral("%1 after %2").arg(kind, before))) << kind << before;
    }
    void escapeClosesEveryLayer() {
        QFETCH(QString, kind);
        QFETCH(QString, before);
        // The root view's frame: the navigator inside the keyboard dismissal.
        QWidget window;
        window.resize(900, 700);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *navigator = new AppNavigator;
        // The navigator sits inside DismissKeyboard because that widget has a say in where the
        // focus goes after a click, which is what decides where Escape arrives.
        column->addWidget(new DismissKeyboard(navigator));
        appNavigatorKey().attach(navigator);
        // A field on the home page holds the focus before the layer opens. If the layer did not
        // take the focus over, Escape would go to this field and the layer would stay open.
        auto *home = new QLineEdit;
        navigator->setHome(home);
        window.show();
        // Keys reach the focus widget only in the active window, so being exposed is not enough
        // here.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        home->setFocus();
        // A view with a field and a plain part below it.
        const auto view = [] {
            auto *box = new QWidget;
            box->setObjectName(QStringLiteral("layerView"));
            auto *rows = new QVBoxLayout(box);
            rows->addWidget(new QLineEdit(box));
            auto *plain = new QLabel(QStringLiteral("plain"), box);
            plain->setObjectName(QStringLiteral("layerPlain"));
            plain->setMinimumSize(200, 120);
            rows->addWidget(plain);
            return box;
        };
        bool closed = false;
        // The coroutine reads its captures through the closure object, so the lambda is kept in a
        // named variable that outlives the task. Calling an unnamed lambda would leave it with
        // dangling references once it resumes.
        auto open = [&]() -> QCoro::Task<> {
            if (kind == u"modal")
                co_await showResponsiveModalValue(view(), &window, 400);
            else if (kind == u"sheet")
                co_await showModalBottomSheetValue(view(), &window);
            else if (kind == u"error")
                co_await showAppErrorDialog(&window, QStringLiteral("details"), QStringLiteral("错误"));
            else if (kind == u"alert")
                co_await showAppAlertDialog(&window, QStringLiteral("尚未登录。"));
            else if (kind == u"confirm")
                co_await showAppConfirmDialog(&window, "删除订阅", "确定删除吗？", "取消", "删除");
            else
                co_await pushMobilePageRouteValue(view(), &window);
            // Reached only after the awaited dialog or route has finished, so the flag tells that
            // the layer answered its caller and did not merely vanish from view.
            closed = true;
        };
        auto task = open();
        QTRY_COMPARE(navigator->entries().size(), 1);
        AppRouteEntry *layer = navigator->entries().first();
        // Sends the key to the native window, so it goes to whatever has the focus at that moment.
        // Choosing a widget here would hide a layer that lost the focus.
        const auto escape = [&window] { QTest::keyClick(window.windowHandle(), Qt::Key_Escape); };
        if (before == u"click") {
            // A plain part of the layer: the view's label, else the card's title.
            QList<QLabel *> labels = layer->findChildren<QLabel *>(QStringLiteral("layerPlain"));
            if (labels.isEmpty())
                labels = layer->findChildren<QLabel *>(QRegularExpression(QStringLiteral("DialogTitle$")));
            QVERIFY(!labels.isEmpty());
            // Clicks the field first, where there is one, so that the next click on the plain part
            // has a focus to take away.
            if (auto *field = layer->findChild<QLineEdit *>())
                QTest::mouseClick(field, Qt::LeftButton);
            QTest::mouseClick(labels.first(), Qt::LeftButton);
            QCOMPARE(navigator->entries().size(), 1);
        } else if (before == u"layer above") {
            auto above = showResponsiveModalValue(view(), &window, 300);
            QTRY_COMPARE(navigator->entries().size(), 2);
            // Moves the focus into the upper layer, so it has to find its way back to the lower
            // one after the upper one closes.
            QTest::mouseClick(navigator->entries().last()->findChild<QLineEdit *>(), Qt::LeftButton);
            escape();
            awaitSync(std::move(above));
            QTRY_COMPARE(navigator->entries().size(), 1);
            // One Escape may close only the topmost layer. The second one, sent below, is then the
            // test of the lower layer.
            QVERIFY(!closed);
        }
        escape();
        QTRY_VERIFY(closed);
        QVERIFY(navigator->entries().isEmpty());
        awaitSync(std::move(task));
    }

    void errorDialogCopiesDetails() {
        Window w;
        const QString details = QStringLiteral("GoogleSignInFailure: code=10\nstack line 1\nstack line 2");
        auto task = showAppErrorDialog(&w.window, details, QStringLiteral("Google 登录失败"));
        AppModalEntry *modal = topModal(w.navigator);
        QVERIFY(modal);
        QCOMPARE(modal->findChild<QLabel *>("errorDialogTitle")->text(),
                 lookupUiMessage("en", "Google 登录失败").value());
        QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(2, 2)); // outside does nothing
        QCoreApplication::processEvents();
        // Unlike the alert and the confirm dialog, this one stays open after a click outside.
        // Events are processed first so that a delayed close would be noticed.
        QCOMPARE(topModal(w.navigator), modal);
        auto *copy = modal->findChild<QPushButton *>("errorDialogCopyButton");
        QCOMPARE(copy->text(), QStringLiteral("Copy and close"));
        QCOMPARE(modal->findChild<QPushButton *>("errorDialogCloseButton")->text(), QStringLiteral("Close"));
        copy->click();
        awaitSync(std::move(task));
        // The clipboard has to hold the details unchanged, line breaks included, although the
        // title was translated for display.
        QCOMPARE(QGuiApplication::clipboard()->text(), details);
    }

    void alertDialogCloses_data() {
        QTest::addColumn<bool>("outside");
        QTest::newRow("tap outside") << true;
        QTest::newRow("got it") << false;
    }
    void alertDialogCloses() {
        QFETCH(bool, outside);
        Window w;
        // Only the first text is given, so it serves as the message and is translated like one
        // passed as a plain string.
        auto task = showAppAlertDialog(&w.window, std::make_exception_ptr(OstrelApiException("尚未登录。")));
        AppModalEntry *modal = topModal(w.navigator);
        QVERIFY(modal);
        QCOMPARE(modal->findChild<QLabel *>("alertDialogTitle")->text(), QStringLiteral("Unable to save"));
        QCOMPARE(modal->findChild<QLabel *>("alertDialogText")->accessibleName(),
                 lookupUiMessage("en", "尚未登录。").value());
        auto *ok = modal->findChild<QPushButton *>("alertDialogOkButton");
        QCOMPARE(ok->text(), QStringLiteral("Got it"));
        if (outside)
            QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(2, 2));
        else
            ok->click();
        awaitSync(std::move(task));
    }

    void confirmDialogAnswers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm") << "confirm" << true;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("tap outside") << "outside" << false;
        QTest::newRow("escape") << "escape" << false;
    }
    void confirmDialogAnswers() {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        Window w;
        auto task = showAppConfirmDialog(&w.window, "删除订阅", "确定删除 “a” 吗？", "取消", "删除");
        AppModalEntry *modal = topModal(w.navigator);
        QVERIFY(modal);
        // The texts of this dialog are shown as they were passed in, also in a window with the
        // "en" locale, so translating them is up to the caller.
        QCOMPARE(modal->findChild<QLabel *>("confirmDialogTitle")->text(), QStringLiteral("删除订阅"));
        QCOMPARE(modal->findChild<QLabel *>("confirmDialogText")->accessibleName(),
                 QStringLiteral("确定删除 “a” 吗？"));
        if (how == "confirm")
            modal->findChild<QPushButton *>("confirmDialogConfirmButton")->click();
        else if (how == "cancel")
            modal->findChild<QPushButton *>("confirmDialogCancelButton")->click();
        else if (how == "outside")
            QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(2, 2));
        else
            QTest::keyClick(modal, Qt::Key_Escape);
        // Only the confirm button gives true. Cancel, a click outside and Escape are all a plain
        // false, so the caller needs no third case for a dismissed dialog.
        QCOMPARE(awaitSync(std::move(task)), expected);
        QVERIFY(!topModal(w.navigator));
    }

    void flowLayoutWrapsWithItsSpacing() {
        QWidget host;
        auto *flow = new AppFlowLayout(&host, 0, 4);
        QList<QWidget *> items;
        for (int i = 0; i < 3; ++i) {
            auto *item = new SizedView(QSize(40, 10 + 10 * i)); // heights 10, 20, 30
            items << item;
            flow->addWidget(item);
        }
        // Changes only the gap between items on a line, from 0 to 6. The gap between lines stays
        // at the 4 given to the constructor, which the third item's position shows.
        flow->setSpacing(6);
        QCOMPARE(flow->spacing(), 6);
        // Two items need 40 + 6 + 40 = 86 of the 100 pixels. A third would need 132, so it moves
        // to the next line.
        flow->setGeometry(QRect(0, 0, 100, 200));            // two fit on the first line
        QCOMPARE(items[0]->geometry(), QRect(0, 5, 40, 10)); // centred on the 20-high line
        QCOMPARE(items[1]->geometry(), QRect(46, 0, 40, 20));
        QCOMPARE(items[2]->geometry(), QRect(0, 24, 40, 30)); // next line after the 4-pixel gap
        QCOMPARE(flow->heightForWidth(100), 54);
    }

    // An item wider than a line is given the line, not more, unless its
    // minimum asks for more.
    void flowLayoutGivesAWideItemTheLine() {
        QWidget host;
        auto *flow = new AppFlowLayout(&host, 8, 4);
        auto *narrow = new SizedView(QSize(40, 10));
        auto *wide = new SizedView(QSize(300, 10));
        auto *stiff = new SizedView(QSize(300, 10));
        stiff->setMinimumWidth(150);
        flow->addWidget(narrow);
        flow->addWidget(wide);
        flow->addWidget(stiff);
        flow->setGeometry(QRect(0, 0, 100, 200));
        QCOMPARE(narrow->geometry(), QRect(0, 0, 40, 10));
        // Starts a new line at 10 + 4 = 14. Its hint of 300 is cut to the line's 100, since the
        // view sets no minimum.
        QCOMPARE(wide->geometry(), QRect(0, 14, 100, 10));
        // The next line starts at 14 + 10 + 4 = 28. The minimum of 150 wins over the line's width,
        // so this item extends past the right edge.
        QCOMPARE(stiff->geometry(), QRect(0, 28, 150, 10));
    }

    void pageRoutePushAndPop() {
        Window w(QSize(600, 400));
        auto *page = new QWidget;
        auto task = mobilePageRoute<QString>(page, &w.window);
        // The route wraps the page as its direct parent, which is how the test reaches it without
        // a pointer being returned.
        auto *route = page->parentWidget();
        QVERIFY(qobject_cast<MobilePageRoute *>(route));
        // The route moves in with an animation, so its final place is waited for and not expected
        // at once.
        QTRY_COMPARE(route->geometry(), w.navigator->rect()); // slid in
        popAppRoute(page, QStringLiteral("done"));
        QCOMPARE(awaitSync(std::move(task)), std::optional<QString>("done"));
    }

    void pageRouteSwipeBack() {
        Window w(QSize(600, 400));
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        auto *page = new QWidget;
        auto task = mobilePageRoute<QString>(page, &w.window);
        auto *route = qobject_cast<MobilePageRoute *>(page->parentWidget());
        QTRY_COMPARE(route->pos(), QPoint(0, 0));
        QWidget *edge = route->findChild<QWidget *>("mobilePageRouteBackEdge");
        QTest::mousePress(edge, Qt::LeftButton, {}, QPoint(5, 200));
        // Built by hand so that the event carries the held left button, which marks it as part of
        // a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(305, 200), edge->mapToGlobal(QPointF(305, 200)),
                         Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(edge, &move);
        // The route follows the pointer by the distance from the press: 305 - 5 = 300.
        QCOMPARE(route->x(), 300);
        QTest::mouseRelease(edge, Qt::LeftButton, {}, QPoint(305, 200));
        // Letting go after 300 of the 600 pixels closes the page. The optional is empty, just as
        // when a modal is dismissed, because nobody passed a value.
        QCOMPARE(awaitSync(std::move(task)), std::optional<QString>());
    }

    void emptyStateAction_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("handler");
        QTest::addColumn<bool>("shown");
        QTest::newRow("label and handler") << "刷新" << true << true;
        QTest::newRow("label without handler") << "刷新" << false << false;
        QTest::newRow("handler without label") << "" << true << false;
    }
    void emptyStateAction() {
        QFETCH(QString, label);
        QFETCH(bool, handler);
        QFETCH(bool, shown);
        int runs = 0;
        AppEmptyState state(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation),
                            "暂无系统消息", "订阅、通知 Bot、Telegram API 与推送状态消息会保存在这里。",
                            label,
                            handler ? std::function<void()>([&runs] { ++runs; }) : std::function<void()>());
        // The button is not created at all unless there is both a label and a handler. Code that
        // uses actionButton() has to keep that in mind, as this test does by asking only when
        // shown is set.
        QCOMPARE(state.findChild<QPushButton *>("appEmptyStateAction") != nullptr, shown);
        if (shown) {
            state.actionButton()->click();
            QCOMPARE(runs, 1);
        }
    }

    void brandNameElides() {
        QWidget host;
        // The locale is set on the host before the child is made, and the name is expected in the
        // same Latin letters there.
        host.setLocale(QLocale("ja"));
        BrandName brand(buildAppTheme().text.headlineMedium, Qt::AlignLeft, &host);
        QCOMPARE(brand.text(), QStringLiteral("Corvella"));
        brand.resize(brand.sizeHint());
        QCOMPARE(brand.shownText(), QStringLiteral("Corvella"));
        brand.resize(40, brand.sizeHint().height());
        // At 40 pixels the name no longer fits and must end in an ellipsis, the character 0x2026.
        // It is shortened on one line and does not wrap, as the next check shows.
        QVERIFY(brand.shownText().endsWith(QChar(0x2026)));
        QVERIFY(!brand.shownText().contains(u'\n'));
    }

    // Segments added before the control is first shown look as segments
    // added to a shown control do: their rounded ends come from their
    // first polish, not from polishing them again.
    void segmentEndsWhetherAddedBeforeOrAfterShowing_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void segmentEndsWhetherAddedBeforeOrAfterShowing() {
        QFETCH(Qt::LayoutDirection, direction);
        // Both controls go through the same steps and differ only in whether show() comes before
        // or after the segments are added, so a difference in the pictures can have no other
        // cause.
        const auto build = [direction](bool showFirst) {
            auto control = std::make_unique<AppSegmentedControl>();
            control->setLayoutDirection(direction);
            if (showFirst)
                control->show();
            control->addSegment(AppIconGlyph::bellOutline, QStringLiteral("One"), QStringLiteral("one"));
            control->addSegment(AppIconGlyph::swapHorizontal, QStringLiteral("Two"), QStringLiteral("two"));
            control->addSegment(AppIconGlyph::supportAgent, QStringLiteral("Three"), QStringLiteral("three"));
            control->setCurrentIndex(1);
            control->resize(control->sizeHint());
            control->show();
            return control;
        };
        const auto early = build(false);
        const auto late = build(true);
        QVERIFY(QTest::qWaitForWindowExposed(early.get()));
        QVERIFY(QTest::qWaitForWindowExposed(late.get()));
        // Checked before the pictures, since the size comes from sizeHint() and a difference there
        // would make the pixel comparison hard to read.
        QCOMPARE(early->size(), late->size());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(early->segment(i)->property("segmentLeftEnd"),
                     late->segment(i)->property("segmentLeftEnd"));
            QCOMPARE(early->segment(i)->property("segmentRightEnd"),
                     late->segment(i)->property("segmentRightEnd"));
        }
        // The property means the left side on the screen, not the first segment. When laid out
        // from right to left the last of the three, index 2, stands there.
        QCOMPARE(early->segment(direction == Qt::LeftToRight ? 0 : 2)->property("segmentLeftEnd"),
                 QVariant(true));
        // A shown window gives its first segment the focus, which marks its border.
        for (AppSegmentedControl *control : {early.get(), late.get()})
            for (int i = 0; i < control->count(); ++i)
                control->segment(i)->clearFocus();
        QCOMPARE(early->grab().toImage(), late->grab().toImage());
    }

    // Pictures show whatever format they come in; bytes that are no
    // picture, also behind a PNG or JPEG signature, show the initial.
    void avatarDecodesItsPicture_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("picture");
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        // Encodes the same red square in the given format in memory, so the rows need no picture
        // files.
        const auto encoded = [&red](const char *format) {
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            red.save(&buffer, format);
            return out;
        };
        QTest::newRow("png") << encoded("png") << true;
        QTest::newRow("jpeg") << encoded("jpeg") << true;
        QTest::newRow("bmp") << encoded("bmp") << true;
        // A PNG begins with 8 bytes of signature, 4 of length, 4 of chunk type and then width and
        // height. Cutting after 24 bytes keeps a convincing start but no pixel data.
        QTest::newRow("png signature, broken") << encoded("png").left(24) << false;
        // A hexadecimal escape takes in as many hex digits as follow. It ends here because g is
        // not one; a word starting with a to f would become part of the last byte.
        QTest::newRow("jpeg signature, broken") << QByteArray("\xff\xd8\xff\xe0garbage") << false;
        QTest::newRow("no picture") << QByteArray("not a picture") << false;
    }
    void avatarDecodesItsPicture() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, picture);
        int asked = 0;
        AccountAvatar avatar(20, Qt::gray,
                             [&asked, bytes](QString) -> QCoro::Task<std::optional<QByteArray>> {
                                 ++asked;
                                 co_return bytes;
                             });
        avatar.setPerson(QStringLiteral("https://example.com/a.png"), QStringLiteral("Dana"));
        avatar.show();
        // The resolver answers at once, so the bytes are decoded when it was asked.
        QTRY_COMPARE(asked, 1);
        QCOMPARE(avatar.showsPicture(), picture);
    }

    // The answer for an address the avatar no longer shows is dropped: the
    // person shown now never gets the picture of the one before.
    void lateAnswerForAnOldAddressIsDropped() {
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "png");
        bool releaseOld = false;
        int oldAnswered = 0;
        AccountAvatar avatar(
            20, Qt::gray,
            [&releaseOld, &oldAnswered, png](QString url) -> QCoro::Task<std::optional<QByteArray>> {
                // The new address is answered at once with no picture. If a picture does show
                // later, it can only be the one of the old address.
                if (!url.endsWith(QLatin1String("old.png")))
                    co_return std::nullopt;
                // Holds the old answer back until the test allows it. The pauses return to the
                // event loop, so the avatar can go on meanwhile.
                while (!releaseOld) {
                    auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
                    co_await std::move(pause);
                }
                ++oldAnswered;
                co_return png;
            });
        avatar.setPerson(QStringLiteral("https://example.com/old.png"), QStringLiteral("Dana"));
        avatar.show();
        // The person changes while the first request is still held back. Releasing it before this
        // line would make it an answer in time and the test would prove nothing.
        avatar.setPerson(QStringLiteral("https://example.com/new.png"), QStringLiteral("Eli"));
        releaseOld = true;
        QTRY_COMPARE(oldAnswered, 1);
        // Gives the avatar the chance to receive and handle the old answer, so the check below
        // does not pass just because it came too early.
        QCoreApplication::processEvents();
        QVERIFY(!avatar.showsPicture());
        // "E" is from Eli. A "D" would mean that the late answer had brought back the person
        // before.
        QCOMPARE(avatar.initialText(), QStringLiteral("E"));
    }

    // The logo's pixels are made at build time: drawn at any size they look
    // exactly as the decoded PNG drawn the same way.
    void brandLogoIsTheDecodedPng_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("own size, square") << 256 << qreal(0) << qreal(1);
        QTest::newRow("splash") << 58 << qreal(18) << qreal(1);
        QTest::newRow("top bar at 2x") << 42 << qreal(10) << qreal(2);
    }
    void brandLogoIsTheDecodedPng() {
        QFETCH(int, side);
        QFETCH(qreal, radius);
        QFETCH(qreal, ratio);
        // The path comes from the build as a macro. The check below tells a file that cannot be
        // loaded from a logo that differs.
        const QImage png(QStringLiteral(OSTREL_BRAND_LOGO_PNG));
        QVERIFY(!png.isNull());
        // The pixmap has side times ratio device pixels: 42 at ratio 2 gives 84. With its ratio
        // set, the drawing below still uses logical units from 0 to side.
        QPixmap expected(QSize(side, side) * ratio);
        expected.setDevicePixelRatio(ratio);
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            // The comparison at the end is exact, so these hints and the clip have to match what
            // roundedBrandLogo() uses. Changing the drawing on one side means changing it on the
            // other.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
            painter.setClipPath(clip);
            painter.drawImage(QRectF(0, 0, side, side), png);
        }
        const QPixmap logo = roundedBrandLogo(side, radius, ratio);
        QCOMPARE(logo.size(), expected.size());
        QCOMPARE(logo.devicePixelRatio(), ratio);
        QCOMPARE(logo.toImage(), expected.toImage());
    }

    void backgroundBlobsStayPartlyOutside_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small") << QSize(320, 480);
        QTest::newRow("desktop") << QSize(1280, 800);
        QTest::newRow("wide") << QSize(2560, 1440);
    }
    void backgroundBlobsStayPartlyOutside() {
        QFETCH(QSize, size);
        AppBackground background(new QWidget);
        background.resize(size);
        background.show();
        const QRect inside(QPoint(0, 0), size);
        for (const QRect &blob : {background.topRightBlob(), background.bottomLeftBlob()}) {
            // Together the two checks mean partly outside: the blob touches the area but is not
            // contained in it.
            QVERIFY(inside.intersects(blob));
            QVERIFY(!inside.contains(blob));
        }
        // In a window 320 wide the blob begins at x 220 and ends at 400, which is 80 past the
        // right edge, and it begins 60 above the top.
        QCOMPARE(background.topRightBlob(), QRect(size.width() - 100, -60, 180, 180));
        QCOMPARE(background.bottomLeftBlob().bottom() + 1, size.height() - 120);
        QCOMPARE(background.child()->geometry(), inside);
    }

    void backgroundBlobsSitOnTheirCircles_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("small") << QSize(320, 480) << 1.0;
        QTest::newRow("desktop") << QSize(1280, 800) << 1.0;
        QTest::newRow("desktop at 2x") << QSize(1280, 800) << 2.0;
        QTest::newRow("wide at 1.5x") << QSize(2560, 1440) << 1.5;
    }
    // The backdrop paints every pixel itself (nothing behind it is filled),
    // and each blob's disc has its sharp edge where its circle is, at any
    // size and pixel ratio of what it is painted on.
    void backgroundBlobsSitOnTheirCircles() {
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        AppBackground background(new QWidget);
        background.resize(size);
        background.show();
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // Pure red has no green, so a pixel the backdrop leaves alone fails the green limit of 200
        // below, even though its alpha is full.
        image.fill(Qt::red);
        background.render(&image);
        QPoint unpainted(-1, -1);
        for (int y = 0; y < image.height() && unpainted.y() < 0; ++y) {
            // Reading the scan line as QRgb relies on the 32-bit format chosen above. It also
            // keeps the walk over millions of pixels at the largest size quick.
            const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) != 255 || qGreen(line[x]) < 200) {
                    unpainted = QPoint(x, y);
                    break;
                }
            }
        }
        QCOMPARE(unpainted, QPoint(-1, -1));
        // Turns a logical point into a device pixel: 100,50 at ratio 1.5 reads pixel 150,75.
        const auto at = [&](const QPointF &point) { return image.pixelColor((point * ratio).toPoint()); };
        const auto apart = [](const QColor &a, const QColor &b) {
            return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                             std::abs(a.blue() - b.blue())});
        };
        // Each blob hangs over one corner; probe towards the inside.
        const std::pair<QRect, std::array<QPointF, 2>> blobs[] = {
            {background.topRightBlob(), {QPointF(-1, 0), QPointF(0, 1)}},
            {background.bottomLeftBlob(), {QPointF(1, 0), QPointF(0, -1)}},
        };
        for (const auto &[circle, inwards] : blobs) {
            // The centre is taken in floating point. For a circle of 180 starting at x 220 it is
            // 310, whereas QRect::center() would round down to 309 and shift the probes by a
            // pixel.
            const QPointF centre = QRectF(circle).center();
            const qreal radius = circle.width() / 2.0;
            for (const QPointF &towards : inwards) {
                // Probes 3 pixels on either side of the edge. With the centre at 310 and a radius
                // of 90, the two points towards the left are at x 223 and 217, far enough from the
                // edge to miss its smoothing.
                const QColor inner = at(centre + towards * (radius - 3));
                const QColor outer = at(centre + towards * (radius + 3));
                QVERIFY2(apart(inner, outer) >= 6, qPrintable(QStringLiteral("%1 vs %2 at the edge of %3,%4")
                                                                  .arg(inner.name(), outer.name())
                                                                  .arg(circle.x())
                                                                  .arg(circle.y())));
                // Well inside, the disc is one colour up to its edge.
                QVERIFY(apart(at(centre + towards * (radius - 3)), at(centre + towards * (radius - 12))) <=
                        3);
            }
        }
    }

    // Work held for the next frame runs once that frame is painted, at once
    // where no frame would come, and never once its widget is gone.
    void nextFrameRunsAfterThePaint_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("shown") << QStringLiteral("shown");
        QTest::newRow("hidden") << QStringLiteral("hidden");
        QTest::newRow("hidden before the frame") << QStringLiteral("hidden later");
        QTest::newRow("deleted before the frame") << QStringLiteral("deleted");
    }
    void nextFrameRunsAfterThePaint() {
        QFETCH(QString, how);
        // Counts its paints so that the test can tell whether the held work ran before or after a
        // frame.
        struct Counted : QWidget {
            int paints = 0;
            void paintEvent(QPaintEvent *) override { ++paints; }
        };
        QWidget window;
        window.resize(200, 120);
        auto *child = new Counted;
        child->setParent(&window);
        child->setGeometry(10, 10, 50, 50);
        if (how != u"hidden") {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The first paint is waited for so that it does not count as the next frame once the
            // work has been handed over.
            QTRY_VERIFY(child->paints > 0);
        }
        const int paintsBefore = child->paints;
        int ran = 0;
        int paintsWhenRun = -1;
        // The callback may outlive the child, as in the deleted row, so it looks at the child
        // through a QPointer and not through the plain pointer.
        QPointer<Counted> watched(child);
        runAfterNextFrame(child, [&] {
            ++ran;
            paintsWhenRun = watched ? watched->paints : -1;
        });
        if (how == u"hidden") {
            // Nothing has been shown, so no paint will come. The work has run inside the call
            // itself, before it returned.
            QCOMPARE(ran, 1);
            return;
        }
        // In the other rows the work must be waiting at this point, which is what makes the later
        // checks on its order meaningful.
        QCOMPARE(ran, 0);
        if (how == u"deleted") {
            delete child;
            // The window's next frame comes and goes without it.
            window.repaint();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // The window was painted and the events were handled twice, so work that was only late
            // would have run by now.
            QCOMPARE(ran, 0);
            return;
        }
        if (how == u"hidden later") {
            // Hiding takes away the frame the work is waiting for. It still has to run once, or
            // whoever asked for it would wait for ever.
            window.hide();
            QTRY_COMPARE(ran, 1);
            return;
        }
        child->update();
        QTRY_COMPARE(ran, 1);
        // The count seen by the callback is higher than before the request, so the child's paint
        // came first.
        QVERIFY(paintsWhenRun > paintsBefore);
        window.update();
        // Waits for one more frame to make sure that the work was dropped after its first run and
        // is not tied to later paints.
        QTRY_VERIFY(child->paints > paintsWhenRun);
        QCOMPARE(ran, 1);
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the slots. The moc output
// is included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestWidgetsCommon)
#include "tst_widgets_common.moc"
