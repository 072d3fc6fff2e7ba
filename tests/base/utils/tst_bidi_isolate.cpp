// Names from outside shown isolated, their own direction controls dropped.
#include "base/utils/bidi_isolate.h"
#include "base/utils/formatters.h"

#include <QGuiApplication>
#include <QTest>
#include <QTextLayout>

namespace {

const QChar kFsi(0x2068);
const QChar kPdi(0x2069);

// The characters of `text` in the order they are shown, left to right.
QString visualOrder(const QString &text) {
    QTextLayout layout(text);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();
    QString shown;
    // One cursor step at a time from the left edge: the logical positions
    // in visual order.
    QList<std::pair<qreal, int>> places;
    for (int i = 0; i < text.size(); ++i)
        places.append({line.cursorToX(i), i});
    std::stable_sort(places.begin(), places.end());
    for (const auto &[x, i] : places)
        if (text.at(i) != kFsi && text.at(i) != kPdi)
            shown.append(text.at(i));
    return shown;
}

} // namespace

class BidiIsolateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isolatedName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Chen" << QString(kFsi + QStringLiteral("Chen") + kPdi);
        QTest::newRow("right-to-left override")
            << QStringLiteral("@\u202Eexe.gpj") << QString(kFsi + QStringLiteral("@exe.gpj") + kPdi);
        QTest::newRow("embeddings and pop") << QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd")
                                            << QString(kFsi + QStringLiteral("abcd") + kPdi);
        QTest::newRow("isolates of its own")
            << QStringLiteral("\u2066x\u2069\u2067y\u2068z") << QString(kFsi + QStringLiteral("xyz") + kPdi);
        QTest::newRow("Hebrew keeps its letters")
            << QStringLiteral("\u05E9\u05DC\u05D5\u05DD")
            << QString(kFsi + QStringLiteral("\u05E9\u05DC\u05D5\u05DD") + kPdi);
        QTest::newRow("empty") << QString() << QString();
    }
    void isolatedName() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(::isolatedName(name), shown);
    }

    // The override's name inside a line: shown in its logical order, and the
    // text after it stays after it.
    void overrideCannotReorder() {
        const QString name = QStringLiteral("@\u202Eexe.gpj");
        QCOMPARE(visualOrder(QStringLiteral("from ") + ::isolatedName(name) + QStringLiteral(" now")),
                 QStringLiteral("from @exe.gpj now"));
        QVERIFY(visualOrder(QStringLiteral("from ") + name + QStringLiteral(" now")) !=
                QStringLiteral("from @exe.gpj now"));
    }

    void initialSkipsControls() {
        QCOMPARE(displayInitial(QStringLiteral("\u202Eexe")), QStringLiteral("E"));
    }
};

QTEST_MAIN(BidiIsolateTest)
#include "tst_bidi_isolate.moc"
