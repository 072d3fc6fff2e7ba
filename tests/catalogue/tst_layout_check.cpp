// The layout check on small trees made to hold one fault each, or none.
#include "layout_check.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

// Builds small widget windows, each with one deliberate layout fault or a look-alike that is
// allowed, and asserts what the layout check reports for them. Each data row names a fixture and
// the finding expected; the test function builds that fixture, shows the window, waits until it is
// exposed and only then runs the check, since geometry is final only after layouts have run. The
// widget at fault is called "probe", so a test can tell that the finding points at the right
// object. A second pair of functions does the same for buttons with icons, judged from a grabbed
// picture as well as from the widgets.
class LayoutCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs findings() once for each row added here. The fixture string must match a branch
    // in findings() exactly: an unmatched one leaves the window empty, and a row that expects no
    // finding would then pass without testing anything.
    void findings_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("kind"); // empty: nothing found
        QTest::newRow("fitting row") << "fits"
                                     << "";
        QTest::newRow("single-line label cut") << "cut label"
                                               << "cut text";
        QTest::newRow("label eliding by design") << "elided label"
                                                 << "";
        QTest::newRow("wrapped label too low") << "low wrapped label"
                                               << "cut text";
        // A single line that is short of height counts as "too small", while wrapped text that
        // loses whole lines, in the row above, counts as "cut text".
        QTest::newRow("label lower than a line") << "low label"
                                                 << "too small";
        QTest::newRow("button text cut") << "cut button"
                                         << "cut text";
        QTest::newRow("field lower than its text") << "low field"
                                                   << "too small";
        QTest::newRow("child outside its parent") << "outside"
                                                  << "outside parent";
        QTest::newRow("scrolled content larger than the view") << "scrolled"
                                                               << "";
        QTest::newRow("scroll area too low for any of its texts") << "squeezed scroll"
                                                                  << "clipped";
        QTest::newRow("scroll area scrolling inside a scrolled view") << "nested scroll"
                                                                      << "clipped";
        // Counterpart of the row above: nesting is reported when both areas scroll the same way,
        // but not when the inner one scrolls down and the outer one across.
        QTest::newRow("scroll area scrolling down inside a row scrolling across") << "nested across scroll"
                                                                                  << "";
        QTest::newRow("scroll area wider content without a bar") << "barless scroll"
                                                                 << "clipped";
        QTest::newRow("multi-line field cutting a line") << "half line field"
                                                         << "cut text";
        QTest::newRow("multi-line field showing whole lines") << "whole line field"
                                                              << "";
        QTest::newRow("laid-out siblings overlapping") << "overlap"
                                                       << "overlap";
        QTest::newRow("badge placed over a sibling by hand") << "overlay"
                                                             << "";
        QTest::newRow("skipped subtree") << "skipped"
                                         << "";
        QTest::newRow("hidden faulty child") << "hidden"
                                             << "";
    }
    // Builds the fixture named by the row, then checks for either no finding or exactly one of the
    // given kind. A new fixture needs a branch here, and must set probe if a finding is expected,
    // because the last check looks for that name.
    void findings() {
        QFETCH(QString, fixture);
        QFETCH(QString, kind);
        // Lives on the stack and owns the whole tree: widgets created without a parent below get
        // one through addWidget() or setWidget(), so all of them go when the function returns,
        // also after a failed QVERIFY.
        QWidget window;
        window.resize(400, 300);
        auto *column = new QVBoxLayout(&window);
        const QString longText = QStringLiteral("Benachrichtigungseinstellungen für alle Kanäle");
        // Stays null in fixtures that expect no finding and have no single widget to name, such as
        // "fits" or "scrolled".
        QWidget *probe = nullptr;
        if (fixture == u"fits" || fixture == u"overlap" || fixture == u"overlay") {
            auto *row = new QWidget(&window);
            auto *line = new QHBoxLayout(row);
            auto *a = new QLabel(QStringLiteral("Name"), row);
            auto *b = new QPushButton(QStringLiteral("OK"), row);
            line->addWidget(a);
            line->addWidget(b);
            column->addWidget(row);
            // The window is shown early here because showing it activates the layout, which would
            // overwrite a geometry set before. The show() further down then finds it already
            // visible.
            if (fixture == u"overlap") {
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                // A layout that misplaces one of its widgets.
                b->setGeometry(a->geometry().adjusted(4, 0, 4, 0));
                // An overlap involves two siblings and may be reported from either side, which is
                // why the final check accepts the probe's name in the detail as well as in the
                // object.
                probe = a;
            }
            if (fixture == u"overlay") {
                // The badge is never added to the row's layout, so its geometry survives the show;
                // that is what sets it apart from the overlap fixture, where both widgets are laid
                // out.
                auto *badge = new QLabel(QStringLiteral("3"), row);
                badge->setGeometry(0, 0, 20, 20);
            }
        } else if (fixture == u"cut label" || fixture == u"elided label") {
            auto *label = new QLabel(longText, &window);
            // Ignored lets the layout squeeze the label below its text width. Both fixtures are
            // equally cut at 80 pixels and differ only in the elidesByDesign property, so the pair
            // proves that the property alone silences the finding.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            label->setMaximumWidth(80);
            label->setProperty("elidesByDesign", fixture == u"elided label");
            column->addWidget(label);
            probe = label;
        } else if (fixture == u"low wrapped label") {
            auto *label = new QLabel(longText + longText, &window);
            label->setWordWrap(true);
            // The doubled text needs several lines at a width of 120, while a height of 20 leaves
            // room for about one.
            label->setFixedSize(120, 20);
            column->addWidget(label);
            probe = label;
        } else if (fixture == u"low label") {
            auto *label = new QLabel(QStringLiteral("jpg_"), &window);
            // Taken from the font's own height, so that the label is 5 pixels short whatever font
            // the platform supplies.
            label->setFixedHeight(label->fontMetrics().height() - 5);
            column->addWidget(label);
            probe = label;
        } else if (fixture == u"cut button") {
            auto *button = new QPushButton(longText, &window);
            button->setFixedWidth(90);
            column->addWidget(button);
            probe = button;
        } else if (fixture == u"low field") {
            auto *field = new QLineEdit(&window);
            field->setPlaceholderText(QStringLiteral("123456789:AAH-abcdEFGH_ijkl..."));
            // The field holds only a placeholder and no text, so the height has to be judged
            // without any input. Starting from the size hint keeps the shortfall at 6 pixels under
            // any style.
            field->setFixedHeight(field->minimumSizeHint().height() - 6);
            column->addWidget(field);
            probe = field;
        } else if (fixture == u"outside") {
            auto *box = new QWidget(&window);
            box->setObjectName(QStringLiteral("box"));
            box->setFixedSize(100, 60);
            column->addWidget(box);
            auto *child = new QLabel(QStringLiteral("x"), box);
            // Starts at 80 and is 40 wide, so it ends at 120 in a box 100 wide: 20 pixels stick
            // out on the right, while vertically (10 to 30 of 60) it fits.
            child->setGeometry(80, 10, 40, 20);
            probe = child;
        } else if (fixture == u"scrolled") {
            auto *scroll = new QScrollArea(&window);
            auto *content = new QWidget;
            // Far taller than the 300 pixel window. The scroll area is not set to resize its
            // widget, so the content keeps this size and is reached by scrolling, which is no
            // fault.
            content->setFixedSize(300, 900);
            new QLabel(QStringLiteral("row"), content);
            scroll->setWidget(content);
            column->addWidget(scroll);
        } else if (fixture == u"nested across scroll") {
            // A list that scrolls down in a row that scrolls across only, as
            // the main screen's row below its minimum width.
            auto *inner = new QScrollArea;
            inner->setWidgetResizable(true);
            auto *rows = new QWidget;
            auto *texts = new QVBoxLayout(rows);
            for (int i = 0; i < 8; ++i)
                texts->addWidget(new QLabel(QStringLiteral("row %1").arg(i), rows));
            inner->setWidget(rows);
            // Eight rows of text need more than 80 pixels, so this inner area really scrolls down.
            inner->setFixedSize(200, 80);
            auto *outer = new QScrollArea(&window);
            outer->setWidgetResizable(true);
            auto *page = new QWidget;
            auto *line = new QHBoxLayout(page);
            line->addWidget(inner);
            line->addStretch();
            // Wider than the 400 pixel window, so the outer area scrolls across. Its height of 160
            // holds the inner 80 plus margins and a scroll bar, so it has no need to scroll down;
            // if it did, this would become the "nested scroll" case.
            page->setMinimumWidth(900);
            outer->setWidget(page);
            outer->setFixedHeight(160);
            column->addWidget(outer);
            probe = inner;
        } else if (fixture == u"squeezed scroll" || fixture == u"nested scroll" ||
                   fixture == u"barless scroll") {
            // A column of texts, as an empty state holds, in a scroll area.
            auto *scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            auto *content = new QWidget;
            auto *texts = new QVBoxLayout(content);
            for (int i = 0; i < 6; ++i)
                texts->addWidget(
                    new QLabel(i ? longText : QStringLiteral("No API credentials yet"), content));
            scroll->setWidget(content);
            probe = scroll;
            if (fixture == u"squeezed scroll") {
                // With the content's top margin, 30 pixels cannot show even the first line of text
                // whole.
                scroll->setFixedHeight(30);
                column->addWidget(scroll);
            } else if (fixture == u"barless scroll") {
                // The long labels do not wrap and are wider than 120 pixels; with the bar switched
                // off, nothing shows the user that there is more to the side.
                scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                scroll->setFixedWidth(120);
                column->addWidget(scroll);
            } else {
                scroll->setFixedHeight(100);
                auto *outer = new QScrollArea(&window);
                outer->setWidgetResizable(true);
                auto *page = new QWidget;
                (new QVBoxLayout(page))->addWidget(scroll);
                outer->setWidget(page);
                outer->setFixedHeight(80); // so that it scrolls too
                column->addWidget(outer);
            }
        } else if (fixture == u"half line field" || fixture == u"whole line field") {
            auto *field = new QPlainTextEdit(&window);
            field->setPlainText(QStringLiteral("one\ntwo\nthree\nfour\nfive"));
            const int line = field->fontMetrics().lineSpacing();
            // Frame and document margin, counted for top and bottom, are added to the text height
            // so that the lines shown come out exact. With a line of 16 the text gets 40 pixels
            // (two and a half lines) or 48 (three whole ones).
            const int chrome = 2 * (field->frameWidth() + int(field->document()->documentMargin()));
            field->setFixedHeight(chrome + (fixture == u"half line field" ? line * 5 / 2 : line * 3));
            column->addWidget(field);
            probe = field;
        } else if (fixture == u"skipped") {
            auto *preview = new QWidget(&window);
            // The label inside sticks out just as in the "outside" fixture, so an empty result can
            // only come from this property on its parent.
            preview->setProperty("layoutCheckSkip", true);
            preview->setFixedSize(100, 60);
            column->addWidget(preview);
            (new QLabel(QStringLiteral("x"), preview))->setGeometry(80, 10, 40, 20);
        } else if (fixture == u"hidden") {
            auto *label = new QLabel(longText, &window);
            label->setMaximumWidth(40);
            column->addWidget(label);
            // Hidden explicitly before the window is shown, because show() brings up the children
            // that were not hidden this way.
            label->hide();
        }
        if (probe)
            probe->setObjectName(QStringLiteral("probe"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<LayoutProblem> found = checkLayout(&window);
        if (kind.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(describeLayoutProblems(found)));
            return;
        }
        // Exactly one: a fixture that sets off a second finding by accident fails too, and the
        // message lists everything found.
        QVERIFY2(found.size() == 1, qPrintable(describeLayoutProblems(found)));
        QCOMPARE(found.first().kind, kind);
        // The finding names the object.
        QVERIFY2(found.first().object.startsWith(QStringLiteral("probe")) ||
                     found.first().detail.contains(QStringLiteral("probe")),
                 qPrintable(found.first().describe()));
    }

    // A wide push button with an icon: Qt's own painting keeps the two
    // together left to right and draws the words at the far edge right to
    // left; a button covered by another is not judged by what covers it.
    void iconButtons_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("covered");
        // Whether the "icon apart" finding is expected. The covered row has the same right-to-left
        // button as the row before it, so only the cover accounts for the different result.
        QTest::addColumn<bool>("apart");
        QTest::newRow("left to right") << false << false << false;
        QTest::newRow("right to left") << true << false << true;
        QTest::newRow("right to left, covered") << true << true << false;
    }
    void iconButtons() {
        QFETCH(bool, rightToLeft);
        QFETCH(bool, covered);
        QFETCH(bool, apart);
        // As the program sets it for the language: the painters follow it.
        QApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // A failed QVERIFY returns from the function early, so the direction is put back by a
        // guard; otherwise it would leak into whatever runs next in this process.
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        QWidget window;
        window.resize(420, 120);
        // A styled button, as the application's style sheet styles them.
        window.setStyleSheet(
            QStringLiteral("QPushButton { font-size: 13px; font-weight: 600; border-radius: "
                           "14px; padding: 14px 18px; background: #0e6b6c; color: white; }"));
        auto *column = new QVBoxLayout(&window);
        auto *button = new QPushButton(
            rightToLeft ? QStringLiteral("نسخ الرابط") : QStringLiteral("Copy the link"), &window);
        button->setObjectName(QStringLiteral("probe"));
        QPixmap icon(18, 18);
        icon.fill(Qt::darkBlue);
        button->setIcon(QIcon(icon));
        button->setIconSize(icon.size());
        column->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Placed after the exposure, when the button's geometry is final, and 4 pixels larger on
        // each side. Created last, the card lies above the button, its filled background hides it,
        // and it needs its own show() because the window is already visible.
        if (covered) {
            auto *card = new QLabel(QStringLiteral("A card over it"), &window);
            card->setAutoFillBackground(true);
            card->setGeometry(button->geometry().adjusted(-4, -4, 4, 4));
            card->show();
        }
        // The picture is grabbed after the card is up, so the pixels and the widget tree describe
        // the same state.
        const QList<LayoutProblem> found = checkIconButtons(&window, window.grab().toImage());
        if (!apart) {
            QVERIFY2(found.isEmpty(), qPrintable(describeLayoutProblems(found)));
            return;
        }
        QVERIFY2(found.size() == 1, qPrintable(describeLayoutProblems(found)));
        QCOMPARE(found.first().kind, QStringLiteral("icon apart"));
        QVERIFY(found.first().object.startsWith(QStringLiteral("probe")));
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(LayoutCheckTest)
#include "tst_layout_check.moc"
