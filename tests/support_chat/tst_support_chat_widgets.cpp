// The support chat's widgets under the application's theme, without the
// service: the composer's field (its hint and its growth).
#include "cjk_fonts.h"
#include "core/theme/app_theme.h"
#include "widgets/support/support_composer.h"

#include <QApplication>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

constexpr QRgb kHint = 0xFF98A2B3;

} // namespace

// Qt Test calls each test slot once per row of the slot named with the _data suffix, so both
// checks build a fresh document and composer for every row and share no state.
class TestSupportChatWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. If the fonts can't be ensured, the failed QVERIFY here keeps the
    // test slots from running.
    void initTestCase() {
        applyAppTheme(*qApp);
        QVERIFY(ensureCjkFonts());
    }

    // The empty field shows its hint inside the white box: pixels of the
    // hint's grey, none darker, inside the field.
    void composerHintPaints_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("zh-cn") << "zh_CN";
        QTest::newRow("en") << "en";
    }
    void composerHintPaints() {
        QFETCH(QString, locale);
        QWidget window;
        window.setLocale(QLocale(locale));
        QTextDocument document;
        // QPlainTextEdit needs a document laid out by QPlainTextDocumentLayout; the document takes
        // ownership of the layout.
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        auto *composer = new SupportComposer(&document, false, &window);
        window.resize(420, 70);
        composer->resize(420, 70);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPlainTextEdit *field = composer->field();
        QVERIFY(field->isVisible());
        const int line = field->fontMetrics().height();
        QVERIFY2(field->viewport()->height() >= line,
                 qPrintable(QStringLiteral("viewport %1 high for a %2 px line")
                                .arg(field->viewport()->height())
                                .arg(line)));
        // Scanning the image with widget coordinates relies on a device pixel ratio of 1.
        const QImage shot = window.grab().toImage();
        const QRect area(field->viewport()->mapTo(&window, QPoint(0, 0)), field->viewport()->size());
        int hint = 0;
        int darker = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                // The tolerance of 12 accepts red 140 to 164, green 150 to 174 and blue 167 to
                // 191. Glyph edges blended into a white background come out lighter and count in
                // neither total.
                const QColor c = shot.pixelColor(x, y);
                if (qAbs(c.red() - qRed(kHint)) <= 12 && qAbs(c.green() - qGreen(kHint)) <= 12 &&
                    qAbs(c.blue() - qBlue(kHint)) <= 12)
                    ++hint;
                // The hint's lightness is about 165, so a pixel counts as darker below about 135.
                if (c.lightness() < QColor(kHint).lightness() - 30)
                    ++darker;
            }
        QVERIFY2(hint >= 15, qPrintable(QStringLiteral("%1 pixels of the hint's grey").arg(hint)));
        QCOMPARE(darker, 0);
    }

    // The field grows a line at a time up to five lines, then scrolls.
    void composerGrows_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("shown");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("five") << 5 << 5;
        QTest::newRow("eight") << 8 << 5;
    }
    void composerGrows() {
        QFETCH(int, lines);
        QFETCH(int, shown);
        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        SupportComposer composer(&document, false);
        composer.resize(420, 200);
        composer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&composer));
        QPlainTextEdit *field = composer.field();
        // Height of the empty field, the baseline for both the growth per line and the final
        // shrink check.
        const int one = field->height();
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text.append(QStringLiteral("第 %1 行").arg(i + 1));
        document.setPlainText(text.join(QLatin1Char('\n')));
        QApplication::processEvents();
        // Every line shown at once up to five, each adding one line's height.
        const qreal font = QFontMetricsF(field->font()).height();
        // Three lines give (height - one) / 2. Eight lines still divide by 4, so growing for all
        // eight would give 7/4 of a line's height and break the 1.6 limit, while not growing gives
        // 0 and fails the lower one. A single line has no growth to divide, so it takes the font
        // height and passes.
        const qreal step = shown > 1 ? qreal(field->height() - one) / (shown - 1) : font;
        QVERIFY2(
            step >= font && step <= 1.6 * font,
            qPrintable(
                QStringLiteral("%1 px for %2 lines, %3 for one").arg(field->height()).arg(lines).arg(one)));
        QCOMPARE(field->verticalScrollBar()->maximum() > 0, lines > 5);
        // Emptied, it is one line again.
        document.clear();
        QApplication::processEvents();
        QCOMPARE(field->height(), one);
    }
};

// Creates the QApplication that initTestCase themes through qApp.
QTEST_MAIN(TestSupportChatWidgets)
#include "tst_support_chat_widgets.moc"
