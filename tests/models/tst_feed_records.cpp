/*
 * Checks the feed side of the models: how items, media, forward details and pages are read from
 * JSON, and what is derived from them, such as previews, titles, keyword matches, times and
 * Telegram links. Tests with a table read their rows from the _data slot of the same name. Two
 * strengths of reading are told apart: a plain field of the wrong type throws JsonTypeError, while
 * some nested values of the wrong kind are skipped. In the link tests an address that does not
 * have one of the accepted forms has to come out as an empty string, not as a repaired or
 * substituted link.
 */
#include "json_fixture.h"
#include "models/feed_page.h"

#include <QtTest>

class FeedRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyItemDefaults();
    void typeErrorFailsItem_data();
    void typeErrorFailsItem();
    void looseNestedValuesAreSkipped();
    void integersTruncate_data();
    void integersTruncate();
    void tagsDropOnlyEmptyTexts();
    void mediaFields();
    void feedPreview_data();
    void feedPreview();
    void chatTitleAndIdentity_data();
    void chatTitleAndIdentity();
    void matchesKeyword_data();
    void matchesKeyword();
    void messageLinks_data();
    void messageLinks();
    void appUrlForMessageUrl_data();
    void appUrlForMessageUrl();
    void webLinkPathGate_data();
    void webLinkPathGate();
    void forwardDisplayName_data();
    void forwardDisplayName();
    void displayTime();
    void pageReading_data();
    void pageReading();
};

void FeedRecordsTest::emptyItemDefaults() {
    // No key is required in an item. The defaults compared here are what later rows lean on when
    // they leave keys out.
    const FeedItem item = FeedItem::fromJson(QJsonObject());
    QCOMPARE(item.id(), 0);
    QVERIFY(item.sourceCode().isEmpty());
    QVERIFY(item.title().isEmpty());
    QVERIFY(item.media().isEmpty());
    QVERIFY(item.textEntities().isEmpty());
    // The reply preview and the forward details are absent here, not present with empty fields, so
    // code that reads them has to test for them first.
    QVERIFY(!item.replyPreview());
    QVERIFY(!item.forwardInfo());
    QCOMPARE(item.views(), 0);
    QCOMPARE(item.forwards(), 0);
    QCOMPARE(item.invertMedia(), false);
    QVERIFY(item.tags().isEmpty());
    QVERIFY(!item.publishedAt());
    QVERIFY(!item.collectedAt());
    QCOMPARE(item.chatTitle(), QString());
    // Without a chat id or a source code the identity falls back to the item's own id. Items that
    // lack all three would therefore share item:0.
    QCOMPARE(item.sourceIdentity(), QStringLiteral("item:0"));
    // The placeholder already comes from messageText(), so it shows in both texts. It applies only
    // while there is no media; feedPreview_data has the rows with media, where messageText() is
    // empty.
    QCOMPARE(item.messageText(), QStringLiteral("暂无摘要"));
    QCOMPARE(item.feedPreview(), QStringLiteral("暂无摘要"));
    QCOMPARE(item.telegramMessageUrl(), QString());

    // Absent and null are alike.
    const FeedItem nulls = FeedItem::fromJson(jsonObject(
        R"({"id":null,"title":null,"views":null,"invert_media":null,"tags":null,"media":null,
            "published_at":null,"reply_preview":null,"noforwards":null})"));
    QCOMPARE(nulls.id(), 0);
    QCOMPARE(nulls.title(), QString());
    QVERIFY(nulls.tags().isEmpty());
    QVERIFY(!nulls.publishedAt());
}

void FeedRecordsTest::typeErrorFailsItem_data() {
    QTest::addColumn<QByteArray>("json");
    // Digits in quotes are not converted: a number field takes a JSON number, and "12" fails the
    // item.
    QTest::newRow("views string") << QByteArray(R"({"views":"12"})");
    QTest::newRow("id string") << QByteArray(R"({"id":"5"})");
    QTest::newRow("title number") << QByteArray(R"({"title":5})");
    // The chat id is strict in the other direction: it must be text, so the number -100123 throws.
    QTest::newRow("chat id number") << QByteArray(R"({"external_chat_id":-100123})");
    QTest::newRow("invert_media number") << QByteArray(R"({"invert_media":1})");
    // A single object is not taken as a list of one, neither for tags nor for media in the next
    // row.
    QTest::newRow("tags object") << QByteArray(R"({"tags":{"a":1}})");
    QTest::newRow("media object") << QByteArray(R"({"media":{"type":"photo"}})");
    QTest::newRow("published_at number") << QByteArray(R"({"published_at":1700000000})");
    QTest::newRow("noforwards string") << QByteArray(R"({"noforwards":"yes"})");
    // From this row on the wrong type sits one level down. An object inside media is read
    // strictly, so its bad size fails the whole item, whereas an element that is no object is
    // dropped, as looseNestedValuesAreSkipped shows.
    QTest::newRow("media size string") << QByteArray(R"({"media":[{"size":"10"}]})");
    QTest::newRow("media playable string") << QByteArray(R"({"media":[{"playable":"true"}]})");
    QTest::newRow("entity url number") << QByteArray(R"({"text_entities":[{"type":"url","url":5}]})");
    // The entity has no type here, and the bad language still throws, so the check does not hang
    // on what kind of entity it is.
    QTest::newRow("entity language bool") << QByteArray(R"({"text_entities":[{"language":true}]})");
    // The reply's message id has to be text: 12 throws here, while "12" is read in
    // looseNestedValuesAreSkipped.
    QTest::newRow("reply id number") << QByteArray(R"({"reply_preview":{"reply_to_msg_id":12}})");
    QTest::newRow("forward date number") << QByteArray(R"({"forward_info":{"date":5}})");
    QTest::newRow("forward name array") << QByteArray(R"({"forward_info":{"from_name":[]}})");
}

void FeedRecordsTest::typeErrorFailsItem() {
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, FeedItem::fromJson(jsonObject(json)));
}

void FeedRecordsTest::looseNestedValuesAreSkipped() {
    // Elements that are not objects drop out without an error: of five media values only the video
    // stays, and of two entities only the bold one. A reply_preview that is text and a
    // forward_info that is an array likewise count as absent.
    const FeedItem item = FeedItem::fromJson(jsonObject(
        R"({"media":[1,"x",null,{"type":"video"},[]],"text_entities":[true,{"type":"bold","offset":2.9,"length":3}],
            "reply_preview":"not an object","forward_info":[1],"noforwards":true})"));
    QCOMPARE(item.media().size(), 1);
    QCOMPARE(item.media().first().type(), QStringLiteral("video"));
    QCOMPARE(item.textEntities().size(), 1);
    // The offset 2.9 is cut to 2; rounding would give 3.
    QCOMPARE(item.textEntities().first().offset(), 2);
    QCOMPARE(item.textEntities().first().length(), 3);
    QVERIFY(!item.replyPreview());
    QVERIFY(!item.forwardInfo());

    // The counterpart with real objects. It shows that the absence above came from the type of the
    // values and not from the keys being ignored.
    const FeedItem withNested = FeedItem::fromJson(jsonObject(
        R"({"reply_preview":{"reply_to_msg_id":"12","quote_text":"q"},
            "forward_info":{"from_name":"A","date":"2024-01-01T00:00:00Z"}})"));
    QVERIFY(withNested.replyPreview());
    QCOMPARE(withNested.replyPreview()->replyToMsgId(), QStringLiteral("12"));
    QCOMPARE(withNested.replyPreview()->quoteText(), QStringLiteral("q"));
    QVERIFY(withNested.forwardInfo());
    QCOMPARE(withNested.forwardInfo()->fromName(), QStringLiteral("A"));
}

void FeedRecordsTest::integersTruncate_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("views");
    // Fractions are cut toward zero: 12.9 gives 12, and -3.7 in the next row gives -3, where
    // rounding down would give -4.
    QTest::newRow("fraction") << QByteArray(R"({"views":12.9})") << qint64(12);
    QTest::newRow("negative fraction") << QByteArray(R"({"views":-3.7})") << qint64(-3);
    // This number is 2 to the power of 53 plus 1, which a double cannot hold; a detour through
    // double would end in 992 instead of 993. Whole numbers therefore have to be read as integers.
    QTest::newRow("beyond double precision")
        << QByteArray(R"({"views":9007199254740993})") << qint64(9007199254740993LL);
    // 1e300 lies far outside qint64, and C++ leaves the direct conversion of such a double
    // undefined. The limits have to be applied before converting: the maximum here, the minimum in
    // the next row.
    QTest::newRow("huge clamps") << QByteArray(R"({"views":1e300})") << std::numeric_limits<qint64>::max();
    QTest::newRow("huge negative clamps")
        << QByteArray(R"({"views":-1e300})") << std::numeric_limits<qint64>::min();
}

void FeedRecordsTest::integersTruncate() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, views);
    QCOMPARE(FeedItem::fromJson(jsonObject(json)).views(), views);
}

void FeedRecordsTest::tagsDropOnlyEmptyTexts() {
    // Seven elements leave five tags. The text of three spaces goes along with the empty one,
    // because an element is trimmed before it is tested for emptiness.
    const FeedItem item = FeedItem::fromJson(jsonObject(R"({"tags":["  a  ",3,"",null,"   ",true,1.5]})"));
    // Every element gives its text, null the word null; only empty texts go.
    QCOMPARE(item.tags(), (QStringList{QStringLiteral("a"), QStringLiteral("3"), QStringLiteral("null"),
                                       QStringLiteral("true"), QStringLiteral("1.5")}));
}

void FeedRecordsTest::mediaFields() {
    // The media message id is more lenient than the item's text fields: the number 42 is accepted
    // and becomes the text 42. The size of 1024.5 is cut to 1024 just as views would be.
    const FeedMedia numbered = FeedMedia::fromJson(jsonObject(
        R"({"message_id":42,"type":"photo","size":1024.5,"width":10,"height":20,"duration":3,
            "thumbnail_url":"","media_url":"/m/1","playable":true})"));
    QCOMPARE(numbered.messageId(), QStringLiteral("42"));
    QCOMPARE(numbered.size(), 1024);
    QVERIFY(numbered.isVisual());
    QVERIFY(numbered.playable());
    // The thumbnail is empty, so the media URL stands in as the preview.
    QCOMPARE(numbered.previewUrl(), QStringLiteral("/m/1"));

    const FeedMedia file =
        FeedMedia::fromJson(jsonObject(R"({"message_id":null,"type":"Photo","thumbnail_url":" t "})"));
    // A null id gives an empty text here and not the word null, unlike an element of the tag list.
    QCOMPARE(file.messageId(), QString());
    QVERIFY(!file.isVisual()); // type names are case-sensitive
    // A thumbnail address is passed on as sent, spaces included.
    QCOMPARE(file.previewUrl(), QStringLiteral(" t "));
    // The constructor is called directly so that only the type varies; with the other arguments
    // empty, zero or false, the answer can rest on nothing else. The second loop holds the types
    // that must not count as visual, the empty one among them.
    for (const char *visual : {"photo", "video", "gif", "sticker"})
        QVERIFY(
            FeedMedia(QString(), QString::fromLatin1(visual), {}, {}, 0, 0, 0, 0, {}, {}, false).isVisual());
    for (const char *other : {"voice", "audio", "document", ""})
        QVERIFY(
            !FeedMedia(QString(), QString::fromLatin1(other), {}, {}, 0, 0, 0, 0, {}, {}, false).isVisual());
}

void FeedRecordsTest::feedPreview_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("messageText");
    QTest::addColumn<QString>("preview");
    // The content text is trimmed and comes before the summary, so s does not show.
    QTest::newRow("text") << QByteArray(R"({"content_text":"  hello  ","summary":"s"})") << "hello"
                          << "hello";
    // A content text of spaces counts as none, and the summary, trimmed as well, takes over.
    QTest::newRow("summary fallback") << QByteArray(R"({"content_text":"  ","summary":" s "})") << "s"
                                      << "s";
    // With media present the summary is not used: the message text is empty and the preview names
    // the medium instead. Without the media the same item would give s for both, as in the row
    // above.
    QTest::newRow("media beats summary")
        << QByteArray(R"({"content_text":" ","summary":"s","media":[{"type":"video"}]})") << ""
        << "视频";
    QTest::newRow("one photo") << QByteArray(R"({"media":[{"type":"photo"}]})") << ""
                               << "图片";
    // The number covers the whole list, the video included: two photos and a video give 3 张图片, not
    // 2.
    QTest::newRow("album counts all media")
        << QByteArray(R"({"media":[{"type":"photo"},{"type":"photo"},{"type":"video"}]})") << ""
        << "3 张图片";
    QTest::newRow("gif") << QByteArray(R"({"media":[{"type":"gif"}]})") << ""
                         << "GIF";
    QTest::newRow("sticker") << QByteArray(R"({"media":[{"type":"sticker"}]})") << ""
                             << "贴纸";
    QTest::newRow("voice") << QByteArray(R"({"media":[{"type":"voice"}]})") << ""
                           << "语音消息";
    QTest::newRow("audio") << QByteArray(R"({"media":[{"type":"audio"}]})") << ""
                           << "音频";
    // A document is previewed by its trimmed file name; a name of spaces, as in the next row,
    // counts as none and gives the general word 文件.
    QTest::newRow("document name trimmed")
        << QByteArray(R"({"media":[{"type":"document","file_name":"  report.pdf  "}]})") << ""
        << "report.pdf";
    QTest::newRow("nameless file") << QByteArray(R"({"media":[{"type":"document","file_name":"  "}]})") << ""
                                   << "文件";
    // PHOTO is not photo. A type that is not recognised is treated as a file, and with no file
    // name it gets 文件.
    QTest::newRow("type case-sensitive") << QByteArray(R"({"media":[{"type":"PHOTO"}]})") << ""
                                         << "文件";
    // A caption wins over the label of the photo it belongs to.
    QTest::newRow("text with media") << QByteArray(R"({"content_text":"cap","media":[{"type":"photo"}]})")
                                     << "cap"
                                     << "cap";
}

void FeedRecordsTest::feedPreview() {
    QFETCH(QByteArray, json);
    QFETCH(QString, messageText);
    QFETCH(QString, preview);
    const FeedItem item = FeedItem::fromJson(jsonObject(json));
    // The two texts differ only for media without a caption, where the message text is empty and
    // the preview carries a label.
    QCOMPARE(item.messageText(), messageText);
    QCOMPARE(item.feedPreview(), preview);
}

void FeedRecordsTest::chatTitleAndIdentity_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("chatTitle");
    QTest::addColumn<QString>("identity");
    // The title takes the chat name before the source name and the code. The identity prefers the
    // chat id, trimmed from " -1001 ", and does not contain the name, so it survives a change of
    // the chat's name.
    QTest::newRow("chat name")
        << QByteArray(
               R"({"id":3,"external_chat_name":" Chat ","source_name":"S","source_code":"c","external_chat_id":" -1001 "})")
        << "Chat"
        << "chat:-1001";
    // A blank chat name is passed over for the trimmed source name. There is no chat id, so the
    // identity moves on to the source code, also trimmed.
    QTest::newRow("source name")
        << QByteArray(R"({"id":3,"external_chat_name":"  ","source_name":" S ","source_code":" c "})") << "S"
        << "source:c";
    // Used as a title the code keeps its spaces, " c ", while the identity made from the same
    // field is source:c. Trimming the title as well would break this row.
    QTest::newRow("source code untrimmed") << QByteArray(R"({"id":7,"source_code":" c "})") << " c "
                                           << "source:c";
    // The blank code still reaches the title unchanged, as two spaces. For the identity neither it
    // nor the blank chat id counts, which leaves the item id 7.
    QTest::newRow("blank code") << QByteArray(R"({"id":7,"source_code":"  ","external_chat_id":" "})") << "  "
                                << "item:7";
}

void FeedRecordsTest::chatTitleAndIdentity() {
    QFETCH(QByteArray, json);
    QFETCH(QString, chatTitle);
    QFETCH(QString, identity);
    const FeedItem item = FeedItem::fromJson(jsonObject(json));
    QCOMPARE(item.chatTitle(), chatTitle);
    QCOMPARE(item.sourceIdentity(), identity);
}

void FeedRecordsTest::matchesKeyword_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("matches");
    const QByteArray plain = R"({"source_name":"abc news","title":"Hello"})";
    // The keyword is trimmed and compared without regard to case, so "  ABC  " finds abc in the
    // source name.
    QTest::newRow("caps padded vs lower source") << plain << "  ABC  " << true;
    // An empty or blank keyword asks for nothing and therefore matches.
    QTest::newRow("empty") << plain << "" << true;
    QTest::newRow("blank") << plain << "   " << true;
    QTest::newRow("title case-insensitive") << plain << "hello" << true;
    QTest::newRow("absent") << plain << "zzz" << false;
    // Title and source name hold both words between them, but a keyword with a line break must not
    // bridge two fields.
    QTest::newRow("across fields is not a match") << plain << "hello\nabc" << false;
    // The item has no words of its own. The match comes from 图片, the label that the preview makes
    // for a photo.
    QTest::newRow("preview of media") << QByteArray(R"({"media":[{"type":"photo"}]})") << "图片" << true;
    // Unlike separate fields, the tags are searched as one text joined by spaces, so a keyword can
    // span two of them.
    QTest::newRow("tags joined by space") << QByteArray(R"({"tags":["foo","bar"]})") << "foo bar" << true;
    QTest::newRow("null tag is the word null")
        << QByteArray(R"({"tags":[null],"title":"x"})") << "null" << true;
    // A null field reads as empty text, so the word null does not find it. Only a null inside the
    // tag list turns into that word, as in the row above.
    QTest::newRow("null fields are not the word null")
        << QByteArray(
               R"({"title":null,"summary":null,"content_text":"x","external_chat_name":null,"source_name":null})")
        << "null" << false;
    QTest::newRow("null sent as text matches") << QByteArray(R"({"tags":["null"]})") << "null" << true;
}

void FeedRecordsTest::matchesKeyword() {
    QFETCH(QByteArray, json);
    QFETCH(QString, keyword);
    QFETCH(bool, matches);
    QCOMPARE(FeedItem::fromJson(jsonObject(json)).matchesKeyword(keyword), matches);
}

void FeedRecordsTest::messageLinks_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("webUrl");
    QTest::addColumn<QString>("appUrl");
    // The channel number is the trimmed chat id without its leading -100, so -100123 gives 123.
    // The message number is what follows the colon, 77. Both links are made from this pair.
    QTest::newRow("built from chat and message id")
        << QByteArray(
               R"({"external_chat_id":" -100123 ","external_message_id":"-100123:77","media":[{"type":"photo"}]})")
        << "https://t.me/c/123/77"
        << "tg://privatepost?channel=123&post=77";
    // The message id of the medium comes first: 42 is used and the 77 after the colon is not.
    QTest::newRow("media message id wins")
        << QByteArray(
               R"({"external_chat_id":"-100123","external_message_id":"x:77","media":[{"message_id":42}]})")
        << "https://t.me/c/123/42"
        << "tg://privatepost?channel=123&post=42";
    // Without a colon the whole id, trimmed to 9, is the message number.
    QTest::newRow("message id without colon")
        << QByteArray(R"({"external_chat_id":"-100123","external_message_id":" 9 "})")
        << "https://t.me/c/123/9"
        << "tg://privatepost?channel=123&post=9";
    // The part after the colon is numeric here too, so taking it without looking at the word
    // before it would yield a link to message 55. An album id has to be recognised and gives no
    // link.
    QTest::newRow("album") << QByteArray(R"({"external_chat_id":"-100123","external_message_id":"album:55"})")
                           << ""
                           << "";
    // Only an id that begins with -100 yields a channel number; 12345 is not used as one.
    QTest::newRow("no -100 prefix") << QByteArray(
                                           R"({"external_chat_id":"12345","external_message_id":"1:2"})")
                                    << ""
                                    << "";
    // What remains after the prefix has to be a number, and the same holds for the message id in
    // the next row.
    QTest::newRow("chat not numeric")
        << QByteArray(R"({"external_chat_id":"-100abc","external_message_id":"1:2"})") << ""
        << "";
    QTest::newRow("message not numeric")
        << QByteArray(R"({"external_chat_id":"-100123","external_message_id":"1:x"})") << ""
        << "";
    // Qt's number parse stops at a NUL: the link would carry the rest.
    QTest::newRow("message id with a NUL")
        << QByteArray(R"({"external_chat_id":"-100123","external_message_id":"1:7\t\u0000\u00007"})") << ""
        << "";
    // Qt 6.4's toLongLong reads both of these as 7 and stops at the NUL.
    QTest::newRow("NUL inside the message number")
        << QByteArray(R"({"external_chat_id":"-100123","external_message_id":"1:7\u00007"})") << ""
        << "";
    // The chat id is held to the same rule: after the prefix come 7, a NUL and another 7, which a
    // parse that stops early would take for 7.
    QTest::newRow("NUL inside the chat id")
        << QByteArray(R"({"external_chat_id":"-1007\u00007","external_message_id":"1:2"})") << ""
        << "";
    // Here the NUL is the last character, so a test for digits behind it would find nothing. Its
    // presence alone has to rule the id out.
    QTest::newRow("NUL inside the media message id")
        << QByteArray(R"({"external_chat_id":"-100123","media":[{"message_id":"4\u0000"}]})") << ""
        << "";
    // A given link is trimmed and otherwise kept, and the app link is made from its path:
    // somechannel becomes the domain and 15 the post.
    QTest::newRow("given link trimmed")
        << QByteArray(R"({"message_url":"  https://t.me/somechannel/15  ","external_chat_id":"-100123"})")
        << "https://t.me/somechannel/15"
        << "tg://resolve?domain=somechannel&post=15";
    // With no message number in the path the app link leads to the channel and has no post
    // parameter.
    QTest::newRow("long-form host") << QByteArray(R"({"message_url":"https://telegram.me/somechannel"})")
                                    << "https://telegram.me/somechannel"
                                    << "tg://resolve?domain=somechannel";
    // Scheme and host are compared without regard to case. The web link keeps the spelling it came
    // with, and only the app link is written anew.
    QTest::newRow("case") << QByteArray(R"({"message_url":"HTTPS://Telegram.ME/abc/5"})")
                          << "HTTPS://Telegram.ME/abc/5"
                          << "tg://resolve?domain=abc&post=5";
    // Two host names only: no www form, no third alias.
    QTest::newRow("www form") << QByteArray(R"({"message_url":"https://www.t.me/abc/5"})") << ""
                              << "";
    QTest::newRow("third alias") << QByteArray(R"({"message_url":"https://telegram.dog/abc/5"})") << ""
                                 << "";
    // The item's own link has to be https. telegramAppUrlForMessageUrl, called by itself, does
    // convert an http address, as its table shows.
    QTest::newRow("plain http") << QByteArray(R"({"message_url":"http://t.me/abc/5"})") << ""
                                << "";
    // An explicit port refuses the link even though the host name is right.
    QTest::newRow("port") << QByteArray(R"({"message_url":"https://t.me:8443/abc/5"})") << ""
                          << "";
    // A tg: link of an accepted form serves unchanged as both the web link and the app link.
    QTest::newRow("tg link") << QByteArray(R"({"message_url":"tg://resolve?domain=x&post=1"})")
                             << "tg://resolve?domain=x&post=1"
                             << "tg://resolve?domain=x&post=1";
    QTest::newRow("tg private post") << QByteArray(R"({"message_url":"tg://privatepost?channel=1&post=2"})")
                                     << "tg://privatepost?channel=1&post=2"
                                     << "tg://privatepost?channel=1&post=2";
    // Only the two forms built here; the service or a message may send any other.
    QTest::newRow("tg proxy") << QByteArray(
                                     R"({"message_url":"tg://proxy?server=p.example&port=443&secret=ee"})")
                              << ""
                              << "";
    QTest::newRow("tg login") << QByteArray(R"({"message_url":"tg://login?code=12345"})") << ""
                              << "";
    // One parameter too many refuses the link as a whole; start=go is not cut off to save the
    // rest.
    QTest::newRow("tg resolve with more parameters")
        << QByteArray(R"({"message_url":"tg://resolve?domain=x&post=1&start=go"})") << ""
        << "";
    // The link goes to the system's opener: nothing but Telegram may come out.
    QTest::newRow("javascript")
        << QByteArray(
               R"j({"message_url":"javascript:alert(1)","external_chat_id":"-100123","external_message_id":"1:2"})j")
        << ""
        << "";
    QTest::newRow("file") << QByteArray(R"({"message_url":"file:///etc/passwd"})") << ""
                          << "";
    QTest::newRow("other host") << QByteArray(R"({"message_url":"https://evil.example/c/1/2"})") << ""
                                << "";
    // The host is compared as a whole, so a longer host that merely begins with t.me does not
    // count.
    QTest::newRow("lookalike host") << QByteArray(R"({"message_url":"https://t.me.evil.example/x"})") << ""
                                    << "";
    // What stands before the @ is user info, so the host of this address is evil.example and not
    // t.me.
    QTest::newRow("user info") << QByteArray(R"({"message_url":"https://t.me@evil.example/x"})") << ""
                               << "";
    QTest::newRow("other scheme") << QByteArray(R"({"message_url":"ftp://t.me/x"})") << ""
                                  << "";
    QTest::newRow("executable path") << QByteArray(R"({"message_url":"/usr/bin/xterm"})") << ""
                                     << "";
    // Without a scheme the text parses as a relative path with an empty host, and no https is put
    // in front of it.
    QTest::newRow("no scheme") << QByteArray(R"({"message_url":"t.me/x"})") << ""
                               << "";
    // A raw space in the path yields no link, neither as sent nor in a repaired form.
    QTest::newRow("unparsable") << QByteArray(R"({"message_url":"https://t.me/a b"})") << ""
                                << "";
}

void FeedRecordsTest::messageLinks() {
    QFETCH(QByteArray, json);
    QFETCH(QString, webUrl);
    QFETCH(QString, appUrl);
    const FeedItem item = FeedItem::fromJson(jsonObject(json));
    // In the table the two links are either both set or both empty; no row expects one without the
    // other.
    QCOMPARE(item.telegramMessageUrl(), webUrl);
    QCOMPARE(item.telegramMessageAppUrl(), appUrl);
}

void FeedRecordsTest::appUrlForMessageUrl_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("appUrl");
    // Three segments that begin with c name a private post: the second is the channel and the
    // third the post.
    QTest::newRow("private post") << "https://t.me/c/123/77"
                                  << "tg://privatepost?channel=123&post=77";
    QTest::newRow("post") << "https://t.me/somechannel/15"
                          << "tg://resolve?domain=somechannel&post=15";
    QTest::newRow("channel") << "https://t.me/somechannel"
                             << "tg://resolve?domain=somechannel";
    // With two segments c is an ordinary name, so this is post 77 of a channel called c and not a
    // private post.
    QTest::newRow("c with two segments") << "https://t.me/c/77"
                                         << "tg://resolve?domain=c&post=77";
    // Three segments beginning with c are held to the private form. As abc is no channel number,
    // the link is refused, and c is not tried as a name instead.
    QTest::newRow("private post not numeric") << "https://t.me/c/abc/77"
                                              << "";
    // A bad post number does not shorten the link to its channel; nothing comes out at all.
    QTest::newRow("post not numeric") << "https://t.me/somechannel/abc"
                                      << "";
    // The %00 decodes to a NUL, so a number parse that stops there would read this segment as 15
    // while the text goes on behind it.
    QTest::newRow("post with an encoded NUL") << "https://t.me/somechannel/15%00%0099"
                                              << "";
    // Doubled and trailing slashes leave empty segments, and without those the path is just
    // somechannel and 15.
    QTest::newRow("empty segments dropped") << "https://t.me//somechannel//15/"
                                            << "tg://resolve?domain=somechannel&post=15";
    // A name that is not one of Telegram's names is not built into a tg: link.
    QTest::newRow("name with a space") << "https://t.me/some%20name"
                                       << "";
    // The %26 decodes to an ampersand, which in the query of a tg: link would start another
    // parameter: domain=a&b.
    QTest::newRow("name with an ampersand") << "https://t.me/a%26b"
                                            << "";
    // A plus sign does not belong in a name, so an invite link has no app form here.
    QTest::newRow("invite link") << "https://t.me/+AbCdEf"
                                 << "";
    QTest::newRow("underscore and digits") << "https://t.me/news_24/3"
                                           << "tg://resolve?domain=news_24&post=3";
    // Here http is accepted, unlike for an item's message link: the result is a newly written tg:
    // address in which the old scheme does not appear.
    QTest::newRow("http web link") << "http://t.me/somechannel/15"
                                   << "tg://resolve?domain=somechannel&post=15";
    QTest::newRow("no segments") << "https://t.me/"
                                 << "";
    QTest::newRow("other host") << "https://example.com/somechannel/15"
                                << "";
    // The right host is not enough, as ftp has no app form either.
    QTest::newRow("other scheme") << "ftp://t.me/somechannel"
                                  << "";
    // An address that is already tg: comes back the same apart from its padding. Its shape is
    // still checked, as the refused rows below show.
    QTest::newRow("tg unchanged") << "  tg://resolve?domain=x  "
                                  << "tg://resolve?domain=x";
    QTest::newRow("tg private post unchanged") << "tg://privatepost?channel=123&post=77"
                                               << "tg://privatepost?channel=123&post=77";
    QTest::newRow("tg proxy") << "tg://proxy?server=p.example&port=443&secret=ee"
                              << "";
    QTest::newRow("tg login") << "tg://login?code=12345"
                              << "";
    QTest::newRow("tg socks") << "tg://socks?server=p.example&port=1080"
                              << "";
    // The post starts with a digit, but a number has to be digits to its end, so 1x is refused.
    QTest::newRow("tg resolve, post not numeric") << "tg://resolve?domain=x&post=1x"
                                                  << "";
    // The %2F decodes to a slash, so the domain is a/b. The rule for names applies to a ready tg:
    // link as it does to a web path.
    QTest::newRow("tg resolve, name not a name") << "tg://resolve?domain=a%2Fb"
                                                 << "";
    QTest::newRow("tg resolve with another parameter") << "tg://resolve?domain=x&start=go"
                                                       << "";
    // The order counts: channel has to come before post, as in the links built here, and the same
    // pair reversed is refused.
    QTest::newRow("tg private post, parameters swapped") << "tg://privatepost?post=2&channel=1"
                                                         << "";
    QTest::newRow("tg private post, NUL in a number") << "tg://privatepost?channel=1%00&post=2"
                                                      << "";
    // Nothing may stand beside host and query: no path after resolve and, in the next row, no
    // fragment.
    QTest::newRow("tg with a path") << "tg://resolve/x?domain=x"
                                    << "";
    QTest::newRow("tg with a fragment") << "tg://resolve?domain=x#y"
                                        << "";
    // Without the two slashes QUrl reads resolve as a path and leaves the host empty, so the
    // address has no accepted form.
    QTest::newRow("tg without a host") << "tg:resolve?domain=x"
                                       << "";
    QTest::newRow("blank") << "   "
                           << "";
}

void FeedRecordsTest::appUrlForMessageUrl() {
    QFETCH(QString, url);
    QFETCH(QString, appUrl);
    QCOMPARE(telegramAppUrlForMessageUrl(url), appUrl);
}

// A message link the service sends is opened by the system: only the path
// shapes of a chat or a message pass, never Telegram's own prompts.
void FeedRecordsTest::webLinkPathGate_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");
    // The accepted rows show the shapes that pass: a name, alone or with one or two numbers after
    // it, and c with one to three numbers.
    QTest::newRow("chat") << "https://t.me/somechannel" << true;
    QTest::newRow("message") << "https://t.me/somechannel/15" << true;
    QTest::newRow("private message") << "https://t.me/c/123/77" << true;
    QTest::newRow("c with two segments") << "https://t.me/c/77" << true;
    // A topic puts one more number between chat and message. The test also demands a non-empty app
    // link for such an address.
    QTest::newRow("message in a topic") << "https://t.me/somechannel/4/15" << true;
    QTest::newRow("private message in a topic") << "https://t.me/c/123/4/77" << true;
    // A query after an accepted path is let through and stays in the link, so the refusals that
    // follow are decided by the path.
    QTest::newRow("message with a query") << "https://t.me/somechannel/15?single" << true;
    // The path is a single plain word and so has the shape of a chat name. Shape alone would let
    // it pass; the word itself has to be known as reserved.
    QTest::newRow("proxy") << "https://t.me/proxy?server=p.example&port=443&secret=ee" << false;
    QTest::newRow("socks") << "https://t.me/socks?server=p.example&port=1080&user=u&pass=p" << false;
    // Reserved words are recognised in any letter case and after decoding: in the next row %70 is
    // a p, which makes the segment proxy again.
    QTest::newRow("proxy, upper case") << "https://t.me/PROXY?server=p.example&port=443&secret=ee" << false;
    QTest::newRow("proxy, encoded") << "https://t.me/%70roxy?server=p.example&port=443&secret=ee" << false;
    QTest::newRow("proxy, long-form host") << "https://telegram.me/proxy?server=p.example&port=443" << false;
    // A word and a number look exactly like a message link, somechannel/15, so only the reserved
    // word tells the two apart.
    QTest::newRow("login") << "https://t.me/login/12345" << false;
    QTest::newRow("add stickers") << "https://t.me/addstickers/SomePack" << false;
    QTest::newRow("add emoji") << "https://t.me/addemoji/SomePack" << false;
    QTest::newRow("add theme") << "https://t.me/addtheme/SomeTheme" << false;
    QTest::newRow("set language") << "https://t.me/setlanguage/de" << false;
    QTest::newRow("share") << "https://t.me/share/url?url=https%3A%2F%2Fevil.example" << false;
    // In the row above the segment url already fails as a message number. Here share stands alone,
    // like a chat name, and has to be refused for the word itself; confirmphone below is the same
    // case.
    QTest::newRow("share without a path") << "https://t.me/share?url=https%3A%2F%2Fevil.example" << false;
    QTest::newRow("confirm phone") << "https://t.me/confirmphone?phone=123&hash=abc" << false;
    QTest::newRow("join chat") << "https://t.me/joinchat/AbCdEf" << false;
    QTest::newRow("invite") << "https://t.me/+AbCdEf" << false;
    QTest::newRow("background") << "https://t.me/bg/abcdef" << false;
    QTest::newRow("invoice") << "https://t.me/invoice/abcdef" << false;
    QTest::newRow("instant view") << "https://t.me/iv?url=https%3A%2F%2Fevil.example&rhash=1" << false;
    QTest::newRow("folder") << "https://t.me/addlist/abcdef" << false;
    QTest::newRow("web preview of a channel") << "https://t.me/s/somechannel" << false;
    // After a name only numbers may follow, so about does not pass as a message.
    QTest::newRow("second segment not a number") << "https://t.me/somechannel/about" << false;
    // Without a segment there is no chat to open, whether or not the address ends in a slash.
    QTest::newRow("no path") << "https://t.me" << false;
    QTest::newRow("root") << "https://t.me/" << false;
}

void FeedRecordsTest::webLinkPathGate() {
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    // StrictMode makes QUrl reject malformed text instead of correcting it, so a slip in an
    // accepted row shows as a failure and not as some other address.
    QCOMPARE(isTelegramWebLink(QUrl(url, QUrl::StrictMode)), accepted);
    const FeedItem item =
        FeedItem::fromJson(QJsonObject{{QStringLiteral("message_url"), url},
                                       {QStringLiteral("external_chat_id"), QStringLiteral("-100123")},
                                       {QStringLiteral("external_message_id"), QStringLiteral("1:2")}});
    // A refused link is no link at all: the built one does not stand in.
    QCOMPARE(item.telegramMessageUrl(), accepted ? url : QString());
    // The app link has to appear and vanish together with the web link. Only its presence is
    // tested; its exact form is covered by the tables for messageLinks and appUrlForMessageUrl.
    QCOMPARE(item.telegramMessageAppUrl().isEmpty(), !accepted);
}

void FeedRecordsTest::forwardDisplayName_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    // With both names filled from_name wins, and its padding is cut.
    QTest::newRow("from name") << QByteArray(R"({"from_name":" A ","saved_from_name":"B"})") << "A";
    // A from_name of spaces counts as none, so the saved name is used.
    QTest::newRow("saved from") << QByteArray(R"({"from_name":"  ","saved_from_name":" B "})") << "B";
    QTest::newRow("post author") << QByteArray(R"({"post_author":" C "})") << "C";
    // With no readable name left, a fixed text stands in, so the display name is not empty.
    QTest::newRow("none") << QByteArray(R"({"from_name":" ","post_author":""})") << "转发消息";
}

void FeedRecordsTest::forwardDisplayName() {
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QCOMPARE(FeedForwardInfo::fromJson(jsonObject(json)).displayName(), name);
}

void FeedRecordsTest::displayTime() {
    // The two times lie a month apart, so it is plain which one was used: published_at comes
    // first.
    const FeedItem both = FeedItem::fromJson(
        jsonObject(R"({"published_at":"2024-01-02T03:04:05Z","collected_at":"2024-02-02T03:04:05Z"})"));
    // QDateTime compares instants, so this holds whether the result is kept in UTC or in local
    // time.
    QCOMPARE(both.displayTime(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    // This line pins down the time zone: the clock time has to be the local one already. On a
    // machine set to UTC the two agree anyway, so the check has force only in another zone.
    QCOMPARE(both.displayTime().time(), both.displayTime().toLocalTime().time());
    // A blank published_at counts as absent and does not fail the item, so collected_at takes
    // over.
    const FeedItem collected =
        FeedItem::fromJson(jsonObject(R"({"published_at":"  ","collected_at":"2024-02-02T03:04:05Z"})"));
    QCOMPARE(collected.displayTime(), QDateTime(QDate(2024, 2, 2), QTime(3, 4, 5), Qt::UTC));
    // Text that is no date gives no time but does not throw, as its JSON type is right. With
    // collected_at absent too, displayTime() falls back to the current time.
    const FeedItem none = FeedItem::fromJson(jsonObject(R"({"published_at":"not a date"})"));
    QVERIFY(!none.publishedAt());
    // The two clock readings are taken moments apart, so a difference below five seconds is
    // allowed in either direction.
    QVERIFY(qAbs(none.displayTime().secsTo(QDateTime::currentDateTime())) < 5);
}

void FeedRecordsTest::pageReading_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("count");
    // Each value streamed into a row is checked against its column's type. A plain literal would
    // be an int and stop the run, hence the qint64() around page and total in the rows.
    QTest::addColumn<qint64>("page");
    QTest::addColumn<qint64>("total");
    // An empty object is a valid page: no items, page 1 and a total of 0.
    QTest::newRow("empty") << QByteArray("{}") << false << 0 << qint64(1) << qint64(0);
    // The total is taken as sent and need not agree with the list: 41 stands beside two items.
    QTest::newRow("items") << QByteArray(R"({"items":[{"id":1},{"id":2}],"page":3,"total":41})") << false << 2
                           << qint64(3) << qint64(41);
    QTest::newRow("page null defaults")
        << QByteArray(R"({"page":null})") << false << 0 << qint64(1) << qint64(0);
    // A page is stricter than the lists inside an item: the 2 fails it, where a number in media
    // would be dropped. The count and the zeros in the failing rows are fillers that are not
    // compared.
    QTest::newRow("non-object item") << QByteArray(R"({"items":[{"id":1},2]})") << true << 0 << qint64(0)
                                     << qint64(0);
    // An error in one item is passed up and costs the whole page, the good item with id 1
    // included.
    QTest::newRow("one bad item") << QByteArray(R"({"items":[{"id":1},{"views":"12"}]})") << true << 0
                                  << qint64(0) << qint64(0);
    QTest::newRow("items not array") << QByteArray(R"({"items":{}})") << true << 0 << qint64(0) << qint64(0);
    QTest::newRow("page string") << QByteArray(R"({"page":"2"})") << true << 0 << qint64(0) << qint64(0);
}

void FeedRecordsTest::pageReading() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    if (fails) {
        // After a throw there is no page to compare, so the test ends here and the remaining
        // columns are not fetched.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, FeedPage::fromJson(jsonObject(json)));
        return;
    }
    QFETCH(int, count);
    QFETCH(qint64, page);
    QFETCH(qint64, total);
    const FeedPage result = FeedPage::fromJson(jsonObject(json));
    QCOMPARE(result.items().size(), count);
    QCOMPARE(result.page(), page);
    QCOMPARE(result.total(), total);
}

QTEST_GUILESS_MAIN(FeedRecordsTest)
#include "tst_feed_records.moc"
