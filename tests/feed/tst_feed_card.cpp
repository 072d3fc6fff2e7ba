// The feed card's time text, avatar colour and media icon.
#include "core/theme/app_theme.h"
#include "widgets/feed/feed_card.h"

#include <QApplication>
#include <QTest>

// Checks the helpers behind the feed card: time text, avatar colour, media icon and preview
// height. Each method ending in _data fills a table, and the method of the same name runs once for
// each of its rows. The time tests pass "now" as an argument, so results do not depend on the
// clock. One test changes the time zone of the whole process and puts it back at its end.
class TestFeedCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void time_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        const QDateTime now(QDate(2026, 12, 15), QTime(10, 30));
        // Dates are compared, not hours: 00:01 is still today, while 23:59 the evening before is
        // "yesterday" although only 10 hours and 31 minutes have passed.
        QTest::newRow("today") << "zh-cn" << QDateTime(QDate(2026, 12, 15), QTime(0, 1)) << now << "00:01";
        QTest::newRow("yesterday late")
            << "zh-cn" << QDateTime(QDate(2026, 12, 14), QTime(23, 59)) << now << "昨天";
        QTest::newRow("yesterday en")
            << "en" << QDateTime(QDate(2026, 12, 14), QTime(8, 0)) << now << "Yesterday";
        // The 15th less the 9th is six days, the last difference shown as a weekday; the 8th is
        // seven days back and gets month and day.
        QTest::newRow("six days: weekday")
            << "zh-cn" << QDateTime(QDate(2026, 12, 9), QTime(12, 0)) << now << "周三";
        QTest::newRow("six days en") << "en" << QDateTime(QDate(2026, 12, 9), QTime(12, 0)) << now << "Wed";
        QTest::newRow("seven days: month and day")
            << "en" << QDateTime(QDate(2026, 12, 8), QTime(12, 0)) << now << "Dec 8";
        QTest::newRow("seven days zh")
            << "zh-cn" << QDateTime(QDate(2026, 12, 8), QTime(12, 0)) << now << "12月8日";
        QTest::newRow("earlier year")
            << "en" << QDateTime(QDate(2025, 3, 4), QTime(12, 0)) << now << "3/4/2025";
        QTest::newRow("later date: a date, never a weekday")
            << "en" << QDateTime(QDate(2026, 12, 16), QTime(1, 0)) << now << "Dec 16";
    }
    void time() {
        QFETCH(QString, language);
        QFETCH(QDateTime, instant);
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        const QString intl = language == "en" ? QStringLiteral("en") : QStringLiteral("zh_CN");
        QCOMPARE(formatFeedTimeForLocale(language, intl, instant, now), expected);
    }

    // Calendar days, also across a 23-hour day (clocks go forward in Berlin).
    void dayCountFollowsCalendarDates() {
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        const QDateTime now(QDate(2026, 3, 29), QTime(0, 30)); // the night the clocks change
        const QDateTime before(QDate(2026, 3, 28), QTime(1, 0));
        QCOMPARE(formatFeedTimeForLocale("en", "en", before, now), QStringLiteral("Yesterday"));
        // From midnight on the 29th to midnight on the 30th is only 23 hours here. Dividing by 24
        // hours would give 0 days, the dates give 1.
        QCOMPARE(formatFeedTimeForLocale("en", "en", QDateTime(QDate(2026, 3, 29), QTime(23, 30)),
                                         QDateTime(QDate(2026, 3, 30), QTime(0, 10))),
                 QStringLiteral("Yesterday"));
        // qgetenv() returns a null array for an unset variable, so unset and empty are restored as
        // they were. tzset() makes the C library read the value again.
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
    }

    void avatarColor_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        // The sum of the code points modulo 6 picks the colour. Empty text sums to 0 and shares
        // the colour of 132; 65 and 131 both leave 5.
        QTest::newRow("empty") << ""
                               << "#4d9de0";
        QTest::newRow("sum multiple of 6") << QString(QChar(0x42)) + QChar(0x42) << "#4d9de0"; // 132
        QTest::newRow("A: 65") << "A"
                               << "#e09f3e";
        // 128512 leaves 4. Adding the two surrogates instead, 55357 + 56832 = 112189, would leave
        // 1 and pick another entry.
        QTest::newRow("surrogate pair counts once: 128512") << QString::fromUcs4(U"\U0001F600") << "#00897b";
        QTest::newRow("same sum, same colour") << "BA"
                                               << "#e09f3e"; // 131, like "AB" and "A" + 66
    }
    void avatarColor() {
        QFETCH(QString, text);
        QFETCH(QString, colour);
        QCOMPARE(feedAvatarColor(text).name(), colour);
    }

    void mediaIcon_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("glyph");
        QTest::newRow("photo") << "photo" << int(AppIconGlyph::image);
        QTest::newRow("sticker") << "sticker" << int(AppIconGlyph::image);
        QTest::newRow("video") << "video" << int(AppIconGlyph::videoCamera);
        QTest::newRow("voice") << "voice" << int(AppIconGlyph::microphone);
        QTest::newRow("audio") << "audio" << int(AppIconGlyph::musicNote);
        // The capital letter is not folded: "Photo" gets the attachment icon, as "document" does,
        // and not the image.
        QTest::newRow("case matters") << "Photo" << int(AppIconGlyph::attachFile);
        QTest::newRow("document") << "document" << int(AppIconGlyph::attachFile);
    }
    void mediaIcon() {
        QFETCH(QString, type);
        QFETCH(int, glyph);
        QCOMPARE(int(feedMediaIcon(type)), glyph);
    }

    void previewHeightGrowsToThreeLines() {
        applyAppTheme(*qApp);
        FeedItem shortItem = FeedItem::fromJson({{"id", 1}, {"content_text", "hi"}});
        FeedItem longItem =
            FeedItem::fromJson({{"id", 2}, {"content_text", QString(2000, QLatin1Char('w'))}});
        const int one = FeedCard::heightFor(shortItem, 360);
        const int three = FeedCard::heightFor(longItem, 360);
        QVERIFY(three > one);
        // The 2000 letters overflow three lines at both widths, so equal heights show that the cap
        // holds.
        QCOMPARE(three, FeedCard::heightFor(longItem, 200)); // never more than three lines
    }
};

QTEST_MAIN(TestFeedCard)
#include "tst_feed_card.moc"
