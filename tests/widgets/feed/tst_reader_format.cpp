// Entity runs, counts, sizes, cache extensions and album geometry.
#include "widgets/feed/reader_format.h"

#include <QLocale>
#include <QTest>
#include <QTextDocument>

using Style = ReaderTextStyle;
using Decoration = ReaderTextStyle::Decoration;

namespace {

// A compact picture of one run: "text|flags", flags among b i u s m (mono)
// l (link blue) q (quote colour).
QString describe(const ReaderTextRun &run) {
    // Flags are appended in one fixed order, b i, then u or s, then m, then l or q, so expected
    // strings must spell them that way: an underlined link is "ul", never "lu". A run with no flag
    // still ends in the bar.
    QString flags;
    if (run.style.bold)
        flags += 'b';
    if (run.style.italic)
        flags += 'i';
    // A run holds a single decoration value, so u and s can't both appear for the same run.
    if (run.style.decoration == Decoration::underline)
        flags += 'u';
    if (run.style.decoration == Decoration::lineThrough)
        flags += 's';
    if (run.style.monospace)
        flags += 'm';
    // Colours are compared as exact ARGB values. A run in another colour gets no flag, so a
    // changed shade shows up here as a missing l or q.
    if (run.style.color == 0xFF168ACD)
        flags += 'l';
    if (run.style.color == 0xFF3C596B)
        flags += 'q';
    return run.text + '|' + flags;
}

QStringList describeAll(const QList<ReaderTextRun> &runs) {
    QStringList out;
    for (const ReaderTextRun &run : runs)
        out << describe(run);
    return out;
}

// Builds a record from just the fields a test is about. The address defaults to "/m", so tests on
// missing addresses have to pass their own values up to the last argument.
FeedMedia media(QString type, QString mime = {}, qint64 size = 0, qint64 w = 0, qint64 h = 0,
                qint64 duration = 0, QString thumb = {}, QString url = QStringLiteral("/m")) {
    return FeedMedia({}, type, mime, {}, size, w, h, duration, thumb, url, false);
}

} // namespace

using Entities = QList<FeedTextEntity>;
// addColumn and QFETCH carry the list as a metatype. The macro specialises a Qt template, so it
// has to stay at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(Entities)

class TestReaderFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every other test. subtitlesAndReplies passes a null widget and expects Chinese
    // text, so the language has to come from the process default set here.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("zh_CN"))); }

    // Each row gives a text, its entities as type, offset and length in UTF-16 units, and the
    // expected runs in the form describe() writes.
    void entitySpans_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Entities>("entities");
        QTest::addColumn<QStringList>("runs");
        const QString twelve = QStringLiteral("abcdefghijkl");
        QTest::newRow("no entities") << twelve << Entities{} << QStringList{"abcdefghijkl|"};
        // The entity would end at 5 + 10 = 15, past the 12 units of the text. It is dropped whole
        // instead of being clipped to the last seven letters.
        QTest::newRow("past the end ignored")
            << twelve << Entities{{"bold", 5, 10}} << QStringList{"abcdefghijkl|"};
        QTest::newRow("zero length ignored")
            << twelve << Entities{{"bold", 3, 0}} << QStringList{"abcdefghijkl|"};
        // The end, -1 + 3 = 2, lies inside the text, so a check of the end alone would let this
        // one through.
        QTest::newRow("negative offset ignored")
            << twelve << Entities{{"bold", -1, 3}} << QStringList{"abcdefghijkl|"};
        // The text is cut at every entity border, here 0, 6 and 12, and each piece takes the
        // styles of all entities covering it.
        QTest::newRow("bold then bold italic")
            << twelve << Entities{{"bold", 0, 12}, {"italic", 6, 6}} << QStringList{"abcdef|b", "ghijkl|bi"};
        // The inner code entity adds its flag to the italic around it, and the italic goes on
        // after it. The cuts are 0, 4, 6 and 12.
        QTest::newRow("nested inside") << twelve << Entities{{"italic", 0, 12}, {"code", 4, 2}}
                                       << QStringList{"abcd|i", "ef|im", "ghijkl|i"};
        QTest::newRow("overlapping") << twelve << Entities{{"bold", 0, 8}, {"italic", 4, 8}}
                                     << QStringList{"abcd|b", "efgh|bi", "ijkl|i"};
        // Both entities set the one decoration of the same range, and the later in the list wins.
        // The next row swaps them to show that order decides, not type.
        QTest::newRow("underline then strike")
            << twelve << Entities{{"underline", 0, 12}, {"strike", 0, 12}} << QStringList{"abcdefghijkl|s"};
        QTest::newRow("strike then underline")
            << twelve << Entities{{"strike", 0, 12}, {"underline", 0, 12}} << QStringList{"abcdefghijkl|u"};
        // A link brings its own underline and colour. Coming second, its underline replaces the
        // strike.
        QTest::newRow("link over strike")
            << twelve << Entities{{"strike", 0, 12}, {"text_url", 0, 12}} << QStringList{"abcdefghijkl|ul"};
        // The spaces between entities come out as plain runs of their own, so the runs cover the
        // text without gaps.
        QTest::newRow("mention hashtag email url")
            << QStringLiteral("@a #b c@d.e f")
            << Entities{{"mention", 0, 2}, {"hashtag", 3, 2}, {"email", 6, 5}, {"url", 12, 1}}
            << QStringList{"@a|ul", " |", "#b|ul", " |", "c@d.e|ul", " |", "f|ul"};
        // A blockquote sets italic as well as its colour, while pre sets only the monospace flag.
        QTest::newRow("blockquote and pre")
            << QStringLiteral("quote code") << Entities{{"blockquote", 0, 5}, {"pre", 6, 4}}
            << QStringList{"quote|iq", " |", "code|m"};
        // Neither type adds a style, but the border at 2 still cuts the text, and neighbouring
        // runs of equal style are not merged.
        QTest::newRow("spoiler and unknown shown plain")
            << QStringLiteral("secret") << Entities{{"spoiler", 0, 6}, {"custom_emoji", 0, 2}}
            << QStringList{"se|", "cret|"};
        // 😀 is two UTF-16 units: the bold run starts right after it.
        QTest::newRow("emoji counts two units")
            << QStringLiteral("😀 hi 👍🏽 ok")
            << Entities{{"bold", 3, 2}, {"italic", 6, 4}, {"code", 11, 2}}
            << QStringList{"😀 |", "hi|b", " |", "👍🏽|i", " |", "ok|m"};
        // The bold entity ends at 1, past an empty text, and is ignored. The result is one empty
        // run and not an empty list.
        QTest::newRow("empty text") << QString() << Entities{{"bold", 0, 1}} << QStringList{"|"};
    }
    void entitySpans() {
        QFETCH(QString, text);
        QFETCH(Entities, entities);
        QFETCH(QStringList, runs);
        const QList<ReaderTextRun> built = buildEntitySpans(text, entities);
        QCOMPARE(describeAll(built), runs);
        // The expected runs are typed by hand, so the pieces are also joined and compared with the
        // input itself: no entity, ignored or overlapping, may lose or repeat a character.
        QString joined;
        for (const ReaderTextRun &run : built)
            joined += run.text;
        QCOMPARE(joined, text);
    }

    // Message text never becomes markup, and links are styled, never anchors.
    void richTextIsEscapedAndInert_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Entities>("entities");
        // The lengths in the link rows span the whole text, 19 units here. One more and the entity
        // would pass the end and be ignored, and the row would test plain text only.
        QTest::newRow("javascript url") << QStringLiteral("javascript:alert(1)") << Entities{{"url", 0, 19}};
        QTest::newRow("file url") << QStringLiteral("file:///etc/passwd") << Entities{{"text_url", 0, 18}};
        // The bold run stops after five characters, in the middle of "href", so escaping has to
        // hold for each run by itself.
        QTest::newRow("markup in text")
            << QStringLiteral("<a href=\"file:///x\">x</a><img src=x>") << Entities{{"bold", 0, 5}};
        QTest::newRow("custom scheme")
            << QStringLiteral("corvella://telegram-login?code=1") << Entities{{"url", 0, 32}};
    }
    void richTextIsEscapedAndInert() {
        QFETCH(QString, text);
        QFETCH(Entities, entities);
        const QString html = entityRunsToHtml(buildEntitySpans(text, entities));
        QVERIFY2(!html.contains(QLatin1String("<a")), qPrintable(html));
        // The word may appear as part of the message, but then the quote after it has to be
        // escaped, which keeps it from being an attribute.
        QVERIFY2(!html.contains(QLatin1String("href")) || html.contains(QLatin1String("href=&quot;")),
                 qPrintable(html));
        QVERIFY2(!html.contains(QLatin1String("<img")), qPrintable(html));
        // Parsing the HTML again must give back the exact message. Text taken for a tag would
        // vanish here, and text escaped twice would show its entities.
        QTextDocument doc;
        doc.setHtml(html);
        QCOMPARE(doc.toPlainText(), text);
    }

    // The offsets pick a, b and c in turn. The newline at 5 belongs to no entity and must become a
    // break tag, since HTML would fold it into a space.
    void richTextStyles() {
        const QString html = entityRunsToHtml(
            buildEntitySpans(QStringLiteral("a b c\nd"), {{"bold", 0, 1}, {"code", 2, 1}, {"url", 4, 1}}));
        QVERIFY(html.contains(QLatin1String("font-weight:700")));
        QVERIFY(html.contains(QLatin1String("background-color:#f0f2f4")));
        QVERIFY(html.contains(QLatin1String("color:#168acd")));
        QVERIFY(html.contains(QLatin1String("text-decoration:underline")));
        QVERIFY(html.contains(QLatin1String("<br/>")));
    }

    void compactCounts_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("999") << qint64(999) << "999";
        QTest::newRow("1000") << qint64(1000) << "1.0K";
        QTest::newRow("1049") << qint64(1049) << "1.0K";
        // 1.05 thousand is the halfway point and goes up to 1.1, while 1049 in the row above stays
        // at 1.0.
        QTest::newRow("1050 half up") << qint64(1050) << "1.1K";
        QTest::newRow("1500") << qint64(1500) << "1.5K";
        // The number of decimals follows the count before rounding: 9999 is below 10000 and keeps
        // one, so 9.999 becomes 10.0. The next row has none.
        QTest::newRow("9999") << qint64(9999) << "10.0K";
        QTest::newRow("10000") << qint64(10000) << "10K";
        // 10.5 goes up to 11. Rounding halves to the even number would give 10.
        QTest::newRow("10500 half up") << qint64(10500) << "11K";
        QTest::newRow("999499") << qint64(999499) << "999K";
        // Below a million the unit stays K, also where rounding reaches 1000.
        QTest::newRow("999500") << qint64(999500) << "1000K";
        QTest::newRow("999999") << qint64(999999) << "1000K";
        QTest::newRow("1000000") << qint64(1000000) << "1.0M";
        QTest::newRow("12345678") << qint64(12345678) << "12M";
        // The decimal rule repeats for millions: below ten million one decimal stays, so 9.999999
        // reads 10.0.
        QTest::newRow("9999999") << qint64(9999999) << "10.0M";
    }
    void compactCounts() {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(compactCount(count), text);
    }

    void byteSizes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1 KB";
        // 1535 / 1024 is just under 1.5 and rounds down; one byte more is exactly 1.5 and rounds
        // up.
        QTest::newRow("1535") << qint64(1535) << "1 KB";
        QTest::newRow("1536 half up") << qint64(1536) << "2 KB";
        QTest::newRow("30000") << qint64(30000) << "29 KB";
        // 1048063 / 1024 is just under 1023.5, the last size that still rounds to 1023.
        QTest::newRow("1048063") << qint64(1048063) << "1023 KB";
        // Below a megabyte the unit stays KB, also where rounding reaches 1024.
        QTest::newRow("1048064") << qint64(1048064) << "1024 KB";
        QTest::newRow("1048575") << qint64(1048575) << "1024 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("2500000") << qint64(2500000) << "2.4 MB";
        // Megabytes are the largest unit, so 5 GiB reads as 5 * 1024 MB. The first factor is
        // qint64 because the product, 5368709120, doesn't fit in a 32-bit int.
        QTest::newRow("huge") << qint64(5) * 1024 * 1024 * 1024 << "5120.0 MB";
    }
    void byteSizes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatBytes(bytes), text);
    }

    void extensions_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<QString>("extension");
        // With the preview flag set, the cached bytes are the video's cover, so the mime type,
        // which describes the video, is passed over.
        QTest::newRow("video cover") << "video"
                                     << "video/mp4" << true << ".jpg";
        QTest::newRow("video file") << "video"
                                    << "video/mp4" << false << ".mp4";
        QTest::newRow("video no mime") << "video"
                                       << "" << false << ".mp4";
        // The mime type is matched without regard to case.
        QTest::newRow("photo PNG") << "photo"
                                   << "image/PNG" << true << ".png";
        QTest::newRow("webp sticker") << "sticker"
                                      << "image/webp" << true << ".webp";
        // Unlike a video, a gif keeps the extension of its mime type for the preview too.
        QTest::newRow("gif as mp4") << "gif"
                                    << "video/mp4" << true << ".mp4";
        QTest::newRow("gif image") << "gif"
                                   << "image/gif" << true << ".gif";
        // A missing mime type falls back by media type: video has .mp4 and photo .jpg, but a
        // sticker has no default and ends as .bin.
        QTest::newRow("sticker no mime") << "sticker"
                                         << "" << true << ".bin";
        QTest::newRow("photo no mime") << "photo"
                                       << "" << false << ".jpg";
        QTest::newRow("document") << "document"
                                  << "application/pdf" << false << ".bin";
    }
    void extensions() {
        QFETCH(QString, type);
        QFETCH(QString, mime);
        QFETCH(bool, preview);
        QFETCH(QString, extension);
        QCOMPARE(mediaExtension(media(type, mime), preview), extension);
    }

    // Duration and size are joined when present, and a zero leaves its part out. The mime type
    // appears only when both are missing, and with nothing known the text is empty.
    void descriptions() {
        QCOMPARE(mediaDescription(media("voice", "audio/ogg", 30000, 0, 0, 75)),
                 QStringLiteral("1:15 · 29 KB"));
        QCOMPARE(mediaDescription(media("voice", "audio/ogg")), QStringLiteral("audio/ogg"));
        // Minutes are not folded into hours: 3605 seconds are 60 minutes and 5 seconds.
        QCOMPARE(mediaDescription(media("audio", "", 0, 0, 0, 3605)), QStringLiteral("60:05"));
        QCOMPARE(mediaDescription(media("document", "", 512)), QStringLiteral("512 B"));
        QCOMPARE(mediaDescription(media("document")), QString());
    }

    // A video only previews its cover; without one there is nothing to load.
    void previewAddresses() {
        QCOMPARE(mediaPreviewAddress(media("video", "video/mp4", 9, 1, 1, 1, {}, "/video")), QString());
        QCOMPARE(mediaPreviewAddress(media("video", "video/mp4", 9, 1, 1, 1, "/cover", "/video")),
                 QStringLiteral("/cover"));
        // A photo prefers its thumbnail and falls back to the full picture, which a video never
        // does.
        QCOMPARE(mediaPreviewAddress(media("photo", "", 0, 0, 0, 0, {}, "/full")), QStringLiteral("/full"));
        QCOMPARE(mediaPreviewAddress(media("photo", "", 0, 0, 0, 0, "/thumb", "/full")),
                 QStringLiteral("/thumb"));
        // A voice message has an address, but nothing that could be shown as a picture.
        QCOMPARE(mediaPreviewAddress(media("voice", "", 0, 0, 0, 0, {}, "/v")), QString());
    }

    // Width over height is held between 0.55 and 1.85: 4000 by 1000 would be 4.0 and 100 by 1000
    // would be 0.1. An unknown width gives the fixed 1.35.
    void aspectRatios() {
        QCOMPARE(mediaAspectRatio(media("photo", "", 0, 4000, 1000)), 1.85);
        QCOMPARE(mediaAspectRatio(media("photo", "", 0, 100, 1000)), 0.55);
        QCOMPARE(mediaAspectRatio(media("photo", "", 0, 0, 1000)), 1.35);
        QCOMPARE(mediaAspectRatio(media("photo", "", 0, 800, 600)), 800.0 / 600.0);
    }

    // 288 is 0.72 of 400. That ratio would give 144 for 200 and 432 for 600, so the other two
    // results show the lower and upper bounds.
    void albumHeights() {
        QCOMPARE(albumHeight(400), 288);
        QCOMPARE(albumHeight(200), 220);
        QCOMPARE(albumHeight(600), 372);
    }

    // A gap of 3 separates the tiles, and the odd pixel goes to the right or bottom one: 198 + 3 +
    // 199 = 400 and 142 + 3 + 143 = 288.
    void albumTiles() {
        const QSize box(400, 288);
        QCOMPARE(albumTileRects(2, box), (QList<QRect>{QRect(0, 0, 198, 288), QRect(201, 0, 199, 288)}));
        // With three, the first tile takes the full height on the left and the others stack on the
        // right. Four fill a grid row by row.
        QCOMPARE(albumTileRects(3, box),
                 (QList<QRect>{QRect(0, 0, 198, 288), QRect(201, 0, 199, 142), QRect(201, 145, 199, 143)}));
        QCOMPARE(albumTileRects(4, box), (QList<QRect>{QRect(0, 0, 198, 142), QRect(201, 0, 199, 142),
                                                       QRect(0, 145, 198, 143), QRect(201, 145, 199, 143)}));
        // Only two to four tiles have a layout; a caller gets an empty list for other counts and
        // must not index into it.
        QVERIFY(albumTileRects(1, box).isEmpty());
        QVERIFY(albumTileRects(5, box).isEmpty());
    }

    // 500 and 262 each give up 42. The same for 728 would leave 686, so 528 is the upper bound.
    void bubbleWidths() {
        QCOMPARE(bubbleWidthFor(728), 528);
        QCOMPARE(bubbleWidthFor(500), 458);
        QCOMPARE(bubbleWidthFor(262), 220);
        // Never wider than the room beside the avatar.
        QCOMPARE(bubbleWidthFor(240), 200);
    }

    void subtitlesAndReplies() {
        // Only the chat type and the source vary. The arguments are positional, so a new
        // constructor parameter in front of either would shift them.
        auto item = [](QString type, QString source) {
            return FeedItem(1, {}, source, {}, {}, {}, type, {}, {}, {}, {}, {}, {}, {}, {}, {}, 0, 0, false,
                            {}, {}, {});
        };
        QCOMPARE(chatSubtitle(nullptr, item("channel", "x")), QStringLiteral("频道消息"));
        QCOMPARE(chatSubtitle(nullptr, item("group", "x")), QStringLiteral("群组消息"));
        QCOMPARE(chatSubtitle(nullptr, item("private", "x")), QStringLiteral("私聊消息"));
        // A type without a label of its own falls back to the source, spaces included; only when
        // that is empty too does the general text appear.
        QCOMPARE(chatSubtitle(nullptr, item("supergroup", " Source ")), QStringLiteral(" Source "));
        QCOMPARE(chatSubtitle(nullptr, item("", "")), QStringLiteral("Telegram 消息"));
        // The quoted text wins over the media type and is trimmed. A blank text counts as missing,
        // then the untrimmed type is shown in brackets, and a blank type leaves the message id.
        QCOMPARE(replyPreviewText(nullptr, FeedReplyPreview("42", "  quoted  ", "photo")),
                 QStringLiteral("quoted"));
        QCOMPARE(replyPreviewText(nullptr, FeedReplyPreview("42", " ", " photo")),
                 QStringLiteral("[ photo]"));
        QCOMPARE(replyPreviewText(nullptr, FeedReplyPreview("42", "", " ")), QStringLiteral("消息 42"));
    }
};

QTEST_MAIN(TestReaderFormat)
#include "tst_reader_format.moc"
