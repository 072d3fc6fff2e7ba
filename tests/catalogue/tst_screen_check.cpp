// The check that every picture test runs on what it saves: small windows
// made to hold one fault each, or none.
#include "cjk_fonts.h"
#include "screen_check.h"
#include "screenshot.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Paints its text itself, as the list delegates do.
class PaintedLine : public QWidget {
public:
    // A plain QWidget has no size hint of its own, so the minimum size is what keeps the layout
    // from squeezing the line; 400 by 30 fits in the test's window of 480 by 120.
    explicit PaintedLine(QString text) : m_text(std::move(text)) { setMinimumSize(400, 30); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

class ScreenCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(ensureCjkFonts(), "no CJK font"); }

    // Each row pairs a window language and a text with whether the check must report it. The same
    // source text is expected to be reported under en, ar and ko but not under zh-cn, zh-tw or ja,
    // so the outcome depends on the language as well as on the text.
    void leftoverChinese_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("how"); // label, painted, button
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("area"); // the widget's object name
        const QString source = QStringLiteral("操作失败，请稍后重试。");
        QTest::newRow("source text in English") << "en"
                                                << "label" << source << true << QString();
        QTest::newRow("source text in Arabic") << "ar"
                                               << "label" << source << true << QString();
        QTest::newRow("source text in Korean") << "ko"
                                               << "label" << source << true << QString();
        QTest::newRow("source text in Simplified Chinese") << "zh-cn"
                                                           << "label" << source << false << QString();
        QTest::newRow("source text in Traditional Chinese") << "zh-tw"
                                                            << "label" << source << false << QString();
        QTest::newRow("source text in Japanese") << "ja"
                                                 << "label" << source << false << QString();
        QTest::newRow("painted by the widget") << "de"
                                               << "painted" << source << true << QString();
        QTest::newRow("on a button") << "de"
                                     << "button" << QStringLiteral("跟随系统") << true << QString();
        QTest::newRow("placeholders filled") << "en"
                                             << "label" << QStringLiteral("3 条未读") << true << QString();
        // U+2068 and U+2069 are the invisible Unicode marks that open and close a directional
        // isolate. The text between them must still be recognised, so comparing the whole painted
        // string with the source would miss it.
        QTest::newRow("inside a name's isolate")
            << "en"
            << "painted" << (QChar(0x2068) + source + QChar(0x2069)) << true << QString();
        // Only the first part of the source is painted, followed by an ellipsis, as elided text
        // would be; the row holds the check to matching a shortened text too.
        QTest::newRow("cut with an ellipsis")
            << "en"
            << "painted" << QStringLiteral("操作失败，请稍…") << true << QString();
        QTest::newRow("translated") << "en"
                                    << "label"
                                    << QStringLiteral("Something went wrong. Please try again later.")
                                    << false << QString();
        // Chinese that is no source text is the service's data.
        QTest::newRow("data in Chinese")
            << "en"
            << "painted" << QStringLiteral("北京二手数码交流群") << false << QString();
        // A relay bot's summary label is shown as it is, on its card only.
        QTest::newRow("shown as is where it is")
            << "en"
            << "label" << QStringLiteral("未设置") << false << QStringLiteral("relayBotCardStatus");
        // Same text and language as the row before; only the object name differs, and that alone
        // turns the expected result from no finding to one.
        QTest::newRow("shown as is elsewhere")
            << "en"
            << "label" << QStringLiteral("未设置") << true << QStringLiteral("botStatus");
    }
    void leftoverChinese() {
        QFETCH(QString, language);
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(QString, area);
        QWidget window;
        window.setLocale(QLocale(language));
        auto *column = new QVBoxLayout(&window);
        QWidget *shown = nullptr;
        if (how == u"label")
            shown = new QLabel(text);
        else if (how == u"button")
            shown = new QPushButton(text);
        else
            shown = new PaintedLine(text);
        shown->setObjectName(area);
        column->addWidget(shown);
        window.resize(480, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<LayoutProblem> problems = checkLeftoverChinese(&window, language);
        // The two flags must differ: with found true the list must not be empty, and with found
        // false it must be. On failure the message lists what the check did report.
        QVERIFY2(problems.isEmpty() != found, qPrintable(describeLayoutProblems(problems)));
        if (found)
            QCOMPARE(problems.first().kind, QStringLiteral("Chinese left"));
    }

    // Runs of one line are read as one line.
    void paintedLinesJoinRuns() {
        // The rich text label draws its bold word and the plain rest in separate runs with
        // different fonts. Two entries in the result, one per label, show that the runs were
        // joined and that separate widgets were not.
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->addWidget(new QLabel(QStringLiteral("<b>Bold</b> and plain")));
        column->addWidget(new QLabel(QStringLiteral("second")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList lines;
        for (const PaintedText &line : paintedTexts(&window))
            lines << line.text;
        QCOMPARE(lines, (QStringList{QStringLiteral("Bold and plain"), QStringLiteral("second")}));
    }

    // What a picture test calls fails on each kind of fault.
    void saveScreenshotFails_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("passes");
        QTest::newRow("none") << "" << true;
        QTest::newRow("cut text") << "cut" << false;
        QTest::newRow("overlap") << "overlap" << false;
        QTest::newRow("Chinese left") << "chinese" << false;
    }
    void saveScreenshotFails() {
        QFETCH(QString, fault);
        QFETCH(bool, passes);
        ScreenshotWindow shot(QSize(480, 200), QStringLiteral("en"));
        auto *home = new QWidget;
        auto *column = new QVBoxLayout(home);
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        auto *name = new QLabel(fault == u"chinese" ? QStringLiteral("跟随系统") : QStringLiteral("Name"));
        auto *ok = new QPushButton(QStringLiteral("OK"));
        line->addWidget(name);
        line->addWidget(ok);
        column->addWidget(row);
        if (fault == u"cut") {
            auto *label = new QLabel(QStringLiteral("Benachrichtigungseinstellungen für alle Kanäle"));
            // The Ignored policy lets the layout make the label narrower than its text needs, and
            // the 80 pixel limit makes sure of it, since the long text cannot fit on one line in
            // that width.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            label->setMaximumWidth(80);
            column->addWidget(label);
        }
        column->addStretch();
        shot.setHome(home);
        QVERIFY(QTest::qWaitForWindowExposed(&shot.window));
        // The layout has to place both widgets first; without this wait a later layout pass could
        // put the button back and undo the overlap.
        if (fault == u"overlap")
            QTRY_VERIFY(name->width() > 10 && ok->width() > 10);
        // Both side edges move by 4 pixels, so the button keeps the label's width and covers the
        // label except for a strip of 4 pixels.
        if (fault == u"overlap")
            ok->setGeometry(name->geometry().adjusted(4, 0, 4, 0));
        // ignoreMessage also makes the message a requirement: the test fails if it does not come.
        // The info line is thus expected in every row, the warning only in rows with a fault.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^screenshot: ")));
        if (!passes)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^screenshot check_")));
        QCOMPARE(saveScreenshotNow(&shot.window, QStringLiteral("check_%1.png").arg(fault)), passes);
    }
};

QTEST_MAIN(ScreenCheckTest)
#include "tst_screen_check.moc"
