// The day pill counts calendar dates in local time (run with TZ=Europe/Berlin,
// where 31 March 2024 has 23 hours and 27 October 2024 has 25).
#include "widgets/feed/reader_format.h"

#include <QTest>
#include <QWidget>

namespace {

QDateTime local(int y, int m, int d, int h, int min) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

} // namespace

class TestReaderDay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void zoneIsInEffect() {
        // Without the zone the rows below would not cross a change.
        QCOMPARE(local(2024, 3, 30, 12, 0).offsetFromUtc(), 3600);
        QCOMPARE(local(2024, 4, 1, 12, 0).offsetFromUtc(), 7200);
    }

    void labels_data() {
        QTest::addColumn<QDateTime>("message");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("label");
        const QDateTime noon = local(2024, 6, 12, 12, 0);
        QTest::newRow("today 00:01") << local(2024, 6, 12, 0, 1) << noon << "zh_CN"
                                     << "今天";
        QTest::newRow("yesterday 23:59") << local(2024, 6, 11, 23, 59) << noon << "zh_CN"
                                         << "昨天";
        QTest::newRow("yesterday in English") << local(2024, 6, 11, 8, 0) << noon << "en"
                                              << "Yesterday";
        QTest::newRow("two days ago") << local(2024, 6, 10, 23, 59) << noon << "en"
                                      << "Jun 10";
        QTest::newRow("tomorrow shows its date") << local(2024, 6, 13, 8, 0) << noon << "en"
                                                 << "Jun 13";
        QTest::newRow("earlier year") << local(2023, 12, 31, 22, 0) << noon << "en"
                                      << "Dec 31, 2023";
        QTest::newRow("chinese date") << local(2024, 3, 5, 9, 0) << noon << "zh_CN"
                                      << "3月5日";
        // Midnight to midnight across the spring change is 23 hours.
        QTest::newRow("after the short day")
            << local(2024, 3, 31, 10, 0) << local(2024, 4, 1, 9, 0) << "zh_CN"
            << "昨天";
        QTest::newRow("short day itself")
            << local(2024, 3, 31, 0, 30) << local(2024, 3, 31, 23, 30) << "zh_CN"
            << "今天";
        QTest::newRow("two days over the short day")
            << local(2024, 3, 30, 23, 0) << local(2024, 4, 1, 0, 30) << "en"
            << "Mar 30";
        // And 25 hours across the autumn change.
        QTest::newRow("after the long day")
            << local(2024, 10, 27, 23, 0) << local(2024, 10, 28, 0, 10) << "zh_CN"
            << "昨天";
        QTest::newRow("two days over the long day")
            << local(2024, 10, 26, 23, 30) << local(2024, 10, 28, 0, 10) << "en"
            << "Oct 26";
    }
    void labels() {
        QFETCH(QDateTime, message);
        QFETCH(QDateTime, now);
        QFETCH(QString, locale);
        QFETCH(QString, label);
        QWidget context;
        context.setLocale(QLocale(locale));
        QCOMPARE(formatMessageDay(&context, message, now), label);
    }

    // A message stamped in another zone still counts by the local date.
    void utcStampsUseLocalDates() {
        QWidget context;
        context.setLocale(QLocale(QStringLiteral("zh_CN")));
        const QDateTime lateUtc(QDate(2024, 6, 11), QTime(22, 30), Qt::UTC); // 00:30 on the 12th in Berlin
        QCOMPARE(formatMessageDay(&context, lateUtc, local(2024, 6, 12, 9, 0)), QStringLiteral("今天"));
    }
};

QTEST_MAIN(TestReaderDay)
#include "tst_reader_day.moc"
