// The feed card's time text, avatar colour and media icon, and where its
// parts are painted in either direction.
#include "painted_text.h"
#include "widgets/feed/feed_card.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

namespace {

// Pixel columns run from 0 to 359, so the mirror of column x is kWidth - 1 - x, not kWidth - x.
constexpr int kWidth = 360;

// The item carries no publish time: the tests that paint hand the time text to paintCard
// themselves, so the clock has no say in what is drawn.
FeedItem cardItem(const QString &name, const QString &text) {
    return FeedItem::fromJson({{"id", 1}, {"external_chat_name", name}, {"content_text", text}});
}

Qt::LayoutDirection directionOf(bool rightToLeft) {
    return rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
}

// A card on white, painted as the list paints it: the painter of the list's
// viewport has the view's direction.
QImage paintCard(const FeedItem &item, const FeedCard::Flags &flags, const QString &time) {
    // Height is asked for at the same width the card is then painted in, and the card fills the
    // image from (0, 0), so image coordinates are card coordinates and the hit rectangles can be
    // compared with pixels directly.
    QImage image(kWidth, FeedCard::heightFor(item, kWidth), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without the fill, two paintings of the same card
    // could differ where paint draws nothing, and changedPixels would report it.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setLayoutDirection(flags.direction);
    FeedCard::paint(p, image.rect(), item, flags, time);
    return image;
}

// The bounding box of the pixels that differ between two paintings.
QRect changedPixels(const QImage &a, const QImage &b) {
    // Starts as a null rectangle, which a union ignores, so equal images give an empty box. Pixels
    // differing at (3, 5) and (7, 6) give x 3, y 5, 5 wide, 2 high. Both images must have the same
    // size, because b is read at the coordinates of a.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// Qt Test runs each private slot as a test and calls it once per row of the slot of the same name
// ending in _data. The first tests compare plain return values; the painting ones draw into an
// image, work out where a part belongs from the FeedCard constants and hit rectangles, and then
// read the pixels there. A change to that geometry therefore moves the sampled points along with
// the card.
class TestFeedCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every row is measured from one fixed instant, Tuesday 15 December 2026 at 10:30, so the
    // results do not depend on the day the test runs. The rows sit on both sides of each limit:
    // today, yesterday, up to six days back, older, another year, and the future.
    void time_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        const QDateTime now(QDate(2026, 12, 15), QTime(10, 30));
        QTest::newRow("today") << "zh-cn" << QDateTime(QDate(2026, 12, 15), QTime(0, 1)) << now << "00:01";
        // Only 10 hours 31 minutes before now, yet on the previous date: the date decides, not the
        // elapsed time.
        QTest::newRow("yesterday late")
            << "zh-cn" << QDateTime(QDate(2026, 12, 14), QTime(23, 59)) << now << "昨天";
        QTest::newRow("yesterday en")
            << "en" << QDateTime(QDate(2026, 12, 14), QTime(8, 0)) << now << "Yesterday";
        QTest::newRow("six days: weekday")
            << "zh-cn" << QDateTime(QDate(2026, 12, 9), QTime(12, 0)) << now << "周三";
        QTest::newRow("six days en") << "en" << QDateTime(QDate(2026, 12, 9), QTime(12, 0)) << now << "Wed";
        // Seven dates back is a Tuesday again, so a weekday name would be ambiguous with today.
        // Less than seven times 24 hours have passed (6 days 22.5 hours), which shows that the
        // limit counts dates.
        QTest::newRow("seven days: month and day")
            << "en" << QDateTime(QDate(2026, 12, 8), QTime(12, 0)) << now << "Dec 8";
        QTest::newRow("seven days zh")
            << "zh-cn" << QDateTime(QDate(2026, 12, 8), QTime(12, 0)) << now << "12月8日";
        QTest::newRow("earlier year")
            << "en" << QDateTime(QDate(2025, 3, 4), QTime(12, 0)) << now << "3/4/2025";
        // The day difference is -1 here. A test for "fewer than seven days" without a lower bound
        // would let it through and print a weekday.
        QTest::newRow("later date: a date, never a weekday")
            << "en" << QDateTime(QDate(2026, 12, 16), QTime(1, 0)) << now << "Dec 16";
    }
    void time() {
        QFETCH(QString, language);
        QFETCH(QDateTime, instant);
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        // The table names only the interface language; the formatter also takes a locale name,
        // spelled zh_CN rather than zh-cn.
        const QString intl = language == "en" ? QStringLiteral("en") : QStringLiteral("zh_CN");
        QCOMPARE(formatFeedTimeForLocale(language, intl, instant, now), expected);
    }

    // Calendar days, also across a 23-hour day (clocks go forward in Berlin).
    void dayCountFollowsCalendarDates() {
        // qgetenv returns a null array for an unset variable and an empty one for a variable set
        // to nothing. The branch at the end needs that difference to put the environment back as
        // it was.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        // The C library keeps the zone it has read, so changing TZ takes effect reliably only
        // after tzset. The same holds when the old value is put back.
        tzset();
        const QDateTime now(QDate(2026, 3, 29), QTime(0, 30)); // the night the clocks change
        // 23.5 hours before now: dividing the elapsed time by 24 hours would give 0 days and call
        // this today.
        const QDateTime before(QDate(2026, 3, 28), QTime(1, 0));
        QCOMPARE(formatFeedTimeForLocale("en", "en", before, now), QStringLiteral("Yesterday"));
        // Midnight of the 29th to midnight of the 30th is 23 hours in Berlin, as 02:00 jumps to
        // 03:00. Even a count of whole 24-hour days between midnights would give 0 here, while the
        // dates differ by one.
        QCOMPARE(formatFeedTimeForLocale("en", "en", QDateTime(QDate(2026, 3, 29), QTime(23, 30)),
                                         QDateTime(QDate(2026, 3, 30), QTime(0, 10))),
                 QStringLiteral("Yesterday"));
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
    }

    // The colour follows from the sum of the code points modulo 6. The empty text and 66 + 66 =
    // 132 leave 0 and share a colour; 65 leaves 5, and so does "BA" with 131.
    void avatarColor_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("empty") << ""
                               << "#4d9de0";
        QTest::newRow("sum multiple of 6") << QString(QChar(0x42)) + QChar(0x42) << "#4d9de0"; // 132
        QTest::newRow("A: 65") << "A"
                               << "#e09f3e";
        // As one code point, 128512 leaves 4. Adding the two UTF-16 halves instead, 55357 + 56832
        // = 112189, would leave 1 and pick another colour, so this row catches a loop over QChars.
        QTest::newRow("surrogate pair counts once: 128512") << QString::fromUcs4(U"\U0001F600") << "#00897b";
        QTest::newRow("same sum, same colour") << "BA"
                                               << "#e09f3e"; // 131, like "AB" and "A" + 66
    }
    void avatarColor() {
        QFETCH(QString, text);
        QFETCH(QString, colour);
        // The leading :: is needed because the test slot has the same name and would hide the free
        // function inside the class.
        QCOMPARE(::avatarColor(text).name(), colour);
    }

    void mediaIcon_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("glyph");
        QTest::newRow("photo") << "photo" << int(AppIconGlyph::image);
        QTest::newRow("sticker") << "sticker" << int(AppIconGlyph::image);
        QTest::newRow("video") << "video" << int(AppIconGlyph::videoCamera);
        QTest::newRow("voice") << "voice" << int(AppIconGlyph::microphone);
        QTest::newRow("audio") << "audio" << int(AppIconGlyph::musicNote);
        // The type is compared exactly: with a capital it is no longer a photo and gets the same
        // glyph as a document.
        QTest::newRow("case matters") << "Photo" << int(AppIconGlyph::attachFile);
        QTest::newRow("document") << "document" << int(AppIconGlyph::attachFile);
    }
    void mediaIcon() {
        QFETCH(QString, type);
        QFETCH(int, glyph);
        QCOMPARE(int(::mediaIcon(type)), glyph);
    }

    void previewHeightGrowsToThreeLines() {
        applyAppTheme(*qApp);
        FeedItem shortItem = FeedItem::fromJson({{"id", 1}, {"content_text", "hi"}});
        // Even at one pixel a letter, 2000 letters need more than the 1080 pixels that three lines
        // of a 360-wide card could offer. The text overflows at both widths below, so equal
        // heights show the limit and not a chance fit.
        FeedItem longItem =
            FeedItem::fromJson({{"id", 2}, {"content_text", QString(2000, QLatin1Char('w'))}});
        const int one = FeedCard::heightFor(shortItem, 360);
        const int three = FeedCard::heightFor(longItem, 360);
        QVERIFY(three > one);
        QCOMPARE(three, FeedCard::heightFor(longItem, 200)); // never more than three lines
    }

    // Right to left, the whole row is mirrored: the avatar at the right, the
    // name then the time reading leftwards, the delete button or checkbox at
    // the left, and what a click finds is what was painted.
    // Only the background fades: the avatar (like the texts) takes the colours
    // of where the highlight is going from the first frame.
    void coloursFollowTheHighlightWhileTheBackgroundFades_data() {
        // The flag says where the highlight is going, the level how far the background has got.
        // The two early rows set them against each other (true with 0.2, false with 0.8), so code
        // that picks colours by the level being above one half fails.
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<qreal>("level");
        QTest::newRow("lighting, early") << true << 0.2;
        QTest::newRow("lit") << true << 1.0;
        QTest::newRow("going out, early") << false << 0.8;
        QTest::newRow("out") << false << 0.0;
    }
    void coloursFollowTheHighlightWhileTheBackgroundFades() {
        QFETCH(bool, highlighted);
        QFETCH(qreal, level);
        applyAppTheme(*qApp);
        const FeedItem item = cardItem(QStringLiteral("Remote jobs"), QStringLiteral("A short preview"));
        FeedCard::Flags flags;
        flags.highlighted = highlighted;
        flags.highlightLevel = level;
        const QImage image = paintCard(item, flags, QStringLiteral("12:30"));
        // The sampled point lies on the avatar's vertical axis, 6 pixels above the bottom of its
        // circle. Nearer the middle it could hit the initial, whose ink is not the avatar's
        // colour.
        const int x = FeedCard::kInsetX + FeedCard::kAvatarRadius;
        const int y = image.height() / 2 + FeedCard::kAvatarRadius - 6;
        const bool ownColour = image.pixelColor(x, y).name() == ::avatarColor(item.chatTitle()).name();
        // Going towards the highlight, the avatar must already have left its own colour; going
        // away, it must already have it back. Which colour replaces it is not tested.
        QCOMPARE(ownColour, !highlighted);
    }

    void rowMirrors_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("selectionMode");
        QTest::newRow("left to right") << false << false;
        QTest::newRow("left to right, selecting") << false << true;
        QTest::newRow("right to left") << true << false;
        QTest::newRow("right to left, selecting") << true << true;
    }
    void rowMirrors() {
        QFETCH(bool, rightToLeft);
        QFETCH(bool, selectionMode);
        applyAppTheme(*qApp);
        const FeedItem item = cardItem(QStringLiteral("Remote jobs"), QStringLiteral("A short preview"));
        FeedCard::Flags flags;
        flags.direction = directionOf(rightToLeft);
        flags.selectionMode = selectionMode;
        const QImage plain = paintCard(item, flags, QStringLiteral("12:30"));
        const QRect card = plain.rect();

        // The avatar's colour low in its circle, below the initial.
        const int near = FeedCard::kInsetX + FeedCard::kAvatarRadius;
        const int avatarX = rightToLeft ? kWidth - 1 - near : near;
        const int avatarY = plain.height() / 2 + FeedCard::kAvatarRadius - 6;
        const QColor avatar = ::avatarColor(item.chatTitle());
        QCOMPARE(plain.pixelColor(avatarX, avatarY).name(), avatar.name());
        // The mirrored point must still be white, so a card that drew the avatar at the wrong end,
        // or at both, does not pass.
        QCOMPARE(plain.pixelColor(kWidth - 1 - avatarX, avatarY), QColor(Qt::white));

        // The hit rectangle covers what changes when it is hovered or ticked.
        FeedCard::Flags marked = flags;
        (selectionMode ? marked.ticked : marked.deleteHovered) = true;
        // Apart from that one flag both paintings have the same input, so the box of differing
        // pixels is where the control was really drawn. It is compared with the rectangle used for
        // clicks.
        const QRect changed = changedPixels(plain, paintCard(item, marked, QStringLiteral("12:30")));
        const QRect hit = selectionMode ? FeedCard::checkboxRect(card, flags.direction)
                                        : FeedCard::deleteButtonRect(card, flags.direction);
        QVERIFY(!changed.isEmpty());
        QVERIFY2(hit.contains(changed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(changed.x())
                                                       .arg(changed.y())
                                                       .arg(changed.width())
                                                       .arg(changed.height())));
        // Lying inside the hit rectangle is not enough: a small mark in its corner would pass
        // that. The centres may differ by one pixel because integer centres round.
        QVERIFY(qAbs(changed.center().x() - hit.center().x()) <= 1);
        QVERIFY(rightToLeft ? hit.right() < kWidth / 4 : hit.left() > kWidth * 3 / 4);

        // First line, between the avatar and the button: the name (dark)
        // against the avatar, then the time (blue).
        const int column = FeedCard::kInsetX + 2 * FeedCard::kAvatarRadius + FeedCard::kAvatarGap;
        // Right to left, the band runs from just past the button to kWidth - column - 1, the
        // mirror of the text's start. Left to right, it runs from column to just before the
        // button.
        const QRect line = rightToLeft ? QRect(hit.right() + 1, FeedCard::kInsetY,
                                               kWidth - column - hit.right() - 1, hit.height())
                                       : QRect(column, FeedCard::kInsetY, hit.left() - column, hit.height());
        // The two colour tests cannot both accept a pixel: the name needs blue and red less than
        // 40 apart, the time needs blue more than 80 above red.
        const InkColumns name = inkColumns(plain, line, [](QColor c) {
            return c.red() < 110 && c.green() < 110 && c.blue() < 110 && qAbs(c.blue() - c.red()) < 40;
        });
        const InkColumns time = inkColumns(plain, line, [](QColor c) { return c.blue() - c.red() > 80; });
        QVERIFY(!name.isEmpty() && !time.isEmpty());
        if (rightToLeft) {
            QVERIFY(time.right < name.left);
            // Three blank columns are allowed at the edge, since a glyph's ink need not begin
            // exactly where its box does.
            QVERIFY(name.right >= line.right() - 3);
        } else {
            QVERIFY(name.right < time.left);
            QVERIFY(name.left <= line.left() + 3);
        }
    }

    // The name and the preview read in their own direction, from the
    // interface's leading edge: a Chinese text in a right-to-left interface
    // sits at the right with its "。" at its right end, an Arabic one in a
    // left-to-right interface at the left with its "." at its left end.
    void contentKeepsItsDirection_data() {
        QTest::addColumn<bool>("preview");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QString>("text");
        const QString chinese = QStringLiteral("远程招聘。");
        const QString arabic = QStringLiteral("وظائف عن بعد.");
        for (bool preview : {false, true}) {
            const char *field = preview ? "preview" : "name";
            QTest::addRow("%s: Chinese, right to left", field) << preview << true << chinese;
            QTest::addRow("%s: Chinese, left to right", field) << preview << false << chinese;
            QTest::addRow("%s: Arabic, left to right", field) << preview << false << arabic;
            QTest::addRow("%s: Arabic, right to left", field) << preview << true << arabic;
            QTest::addRow("%s: English, right to left", field)
                << preview << true << QStringLiteral("Hiring.");
        }
    }
    void contentKeepsItsDirection() {
        QFETCH(bool, preview);
        QFETCH(bool, rightToLeft);
        QFETCH(QString, text);
        applyAppTheme(*qApp);
        FeedCard::Flags flags;
        flags.direction = directionOf(rightToLeft);
        // With no delete button and an empty time text, the name has the first line to itself, and
        // no other ink can be mistaken for it or its punctuation.
        flags.hasDelete = false;
        const auto paintWith = [&](const QString &shown) {
            const QString other = QStringLiteral("x");
            return paintCard(preview ? cardItem(other, shown) : cardItem(shown, other), flags, QString());
        };
        const QImage whole = paintWith(text);
        // Painting the text with and without its last character shows where that character landed.
        // Both "。" and "." are a single QChar, so chopping one is enough.
        QString cut = text;
        cut.chop(1); // without its final punctuation
        const QImage shorter = paintWith(cut);

        const int column = FeedCard::kInsetX + 2 * FeedCard::kAvatarRadius + FeedCard::kAvatarGap;
        const int width = kWidth - column - FeedCard::kInsetX;
        // The preview starts below the first line, which is as high as the delete button, plus 4
        // pixels. Sixteen rows are read there.
        const int top = preview ? FeedCard::kInsetY + FeedCard::kDeleteSize + 4 : FeedCard::kInsetY;
        const int height = preview ? 16 : FeedCard::kDeleteSize;
        // Right to left, the band starts at the inset and ends at kWidth - column - 1, where the
        // text begins on the avatar's side.
        const QRect band(rightToLeft ? FeedCard::kInsetX : column, top, width, height);
        const InkColumns rest = inkColumns(shorter, band);
        QVERIFY(!rest.isEmpty());
        // Against the interface's leading edge.
        if (rightToLeft)
            QVERIFY2(rest.right >= band.right() - 3, qPrintable(QString::number(rest.right)));
        else
            QVERIFY2(rest.left <= band.left() + 3, qPrintable(QString::number(rest.left)));
        // The punctuation at the text's own end.
        const PunctuationPlace found = findFinalPunctuation(whole, shorter, band);
        // The expected end follows the text's own direction and not the interface's: "Hiring." has
        // its full stop at the right in a right-to-left interface too.
        QVERIFY2(punctuationAtEnd(found, text.isRightToLeft()), found.describe().constData());
    }

    // A collapsed group's chevron sits at the trailing end and points the
    // way the interface reads: its arms open towards the leading side.
    void headerChevron_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void headerChevron() {
        QFETCH(bool, rightToLeft);
        applyAppTheme(*qApp);
        const int height = FeedGroupHeader::heightFor(0);
        QImage image(kWidth, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            // The inner block ends the painter's life before any pixel is read, so the painting is
            // finished by then.
            QPainter p(&image);
            p.setLayoutDirection(directionOf(rightToLeft));
            FeedGroupHeader::paint(p, image.rect(), QStringLiteral("Remote jobs"), 0, 7, AppIconGlyph::folder,
                                   true, false, directionOf(rightToLeft));
        }
        // Level 0: 4 px in from the edge, 18 px square, vertically centred.
        const int left = rightToLeft ? 4 : kWidth - 4 - 18;
        const QRect square(left, 0, 18, height);
        // The ink's weighted column in some rows of the square.
        const auto centre = [&](int from, int to) {
            // Mean column weighted by darkness, so white adds nothing and soft edges count in
            // part. Ink of 255 at column 340 and 85 at column 344 gives 341. Rows without ink give
            // -1, which is no column.
            qreal sum = 0, weight = 0;
            for (int y = from; y <= to; ++y)
                for (int x = square.left(); x <= square.right(); ++x) {
                    const qreal ink = 255 - qGray(image.pixel(x, y));
                    sum += ink * x;
                    weight += ink;
                }
            return weight > 0 ? sum / weight : -1.0;
        };
        int top = -1, bottom = -1;
        for (int y = 0; y < height; ++y)
            if (!inkColumns(image, QRect(square.left(), y, square.width(), 1)).isEmpty()) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        // At least seven rows of ink are required: middle is then at least top + 3, so the top two
        // rows and the three around the middle do not overlap.
        QVERIFY(top >= 0 && bottom - top >= 6);
        const int middle = (top + bottom) / 2;
        // The chevron's upper arm ends in its top rows and its tip is in the middle ones. For ">"
        // the tip lies to the right of the arm's end, for "<" to the left; two pixels of distance
        // rule out an upright stroke.
        const qreal arms = centre(top, top + 1);
        const qreal point = centre(middle - 1, middle + 1);
        const QByteArray seen = QByteArray::number(arms) + " " + QByteArray::number(point);
        if (rightToLeft)
            QVERIFY2(point < arms - 2, seen.constData());
        else
            QVERIFY2(point > arms + 2, seen.constData());
    }
};

// The generated main creates the application object before the slots run; applyAppTheme(*qApp)
// needs it. The moc output is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_MAIN(TestFeedCard)
#include "tst_feed_card.moc"
