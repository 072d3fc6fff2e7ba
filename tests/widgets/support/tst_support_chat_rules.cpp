// The support chat's rules that need no service: media addresses, display
// sizes, day dividers across midnight and a daylight-saving change, the
// composer's keys, profile links and file kinds.
#include "state/support_chat_state.h"
#include "widgets/support/support_composer.h"
#include "widgets/support/support_media.h"
#include "widgets/support/support_message_model.h"
#include "widgets/support/support_side_list.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimeZone>
#include <QToolButton>

#include <ctime>

namespace {

// An inbound message with the text "hi", where only the time varies; nullopt stands for a message
// without one.
ChannelSupportMessage messageAt(const std::optional<QDateTime> &created) {
    return ChannelSupportMessage(QStringLiteral("inbound"), QStringLiteral("hi"), {}, {}, {}, 0, 0, {},
                                 created);
}

// The Z in the string makes the instant UTC, so working out the local day is left to the code
// under test.
QDateTime utc(const char *iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

} // namespace

// Mostly table tests: a _data function fills the rows and the function of the same name runs once
// per row. The rules are checked as plain function calls, while the composer tests send events to
// a real widget over a QTextDocument. The day dividers also rely on the time zone that main sets
// before any test runs.
class TestSupportChatRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mediaAddress_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("resolved");
        const QString base = QStringLiteral("https://api.ostrel.example");
        QTest::newRow("https as is") << base << "https://cdn.example/a.png"
                                     << "https://cdn.example/a.png";
        QTest::newRow("http as is") << base << "http://cdn.example/a.png"
                                    << "http://cdn.example/a.png";
        QTest::newRow("relative") << base << "/media/1.png"
                                  << "https://api.ostrel.example/media/1.png";
        // The base's trailing slash and the path's leading one become a single slash.
        QTest::newRow("base with slash") << base + "/"
                                         << "/media/1.png"
                                         << "https://api.ostrel.example/media/1.png";
        QTest::newRow("trimmed") << base << "  /media/2  "
                                 << "https://api.ostrel.example/media/2";
        // Without a leading slash the address is refused, not resolved against the base.
        QTest::newRow("no scheme") << base << "media/1.png"
                                   << "";
        QTest::newRow("ftp") << base << "ftp://files.example/a"
                             << "";
        QTest::newRow("javascript") << base << "javascript:alert(1)"
                                    << "";
        QTest::newRow("file") << base << "file:///etc/passwd"
                              << "";
        QTest::newRow("tg") << base << "tg://resolve?domain=x"
                            << "";
        // The scheme is matched in lower case only, so this address is refused although the same
        // one in lower case would pass.
        QTest::newRow("upper case scheme") << base << "HTTPS://cdn.example/a"
                                           << "";
        QTest::newRow("blank") << base << "   "
                               << "";
    }
    void mediaAddress() {
        QFETCH(QString, base);
        QFETCH(QString, address);
        QFETCH(QString, resolved);
        QCOMPARE(resolveChannelMediaUrl(base, address), resolved);
        // A file card opens https addresses only.
        if (!resolved.isEmpty())
            QCOMPARE(isOpenableSupportUrl(QUrl(resolved)), resolved.startsWith(QLatin1String("https:")));
    }

    void openableUrl_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://x.example/a.pdf" << true;
        QTest::newRow("http") << "http://x.example/a.pdf" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        // The scheme alone is not enough: this https address has an empty host and is refused.
        QTest::newRow("no host") << "https:///a" << false;
        QTest::newRow("tg") << "tg://proxy?server=x" << false;
    }
    void openableUrl() {
        QFETCH(QString, url);
        QFETCH(bool, openable);
        QCOMPARE(isOpenableSupportUrl(QUrl(url)), openable);
    }

    // Normalising trims, lowers the case and turns hyphens into underscores, so "  Video-Note "
    // becomes "video_note". Whether a type is visual is asked of the normalised form.
    void mediaType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("normalised");
        QTest::addColumn<bool>("visual");
        QTest::newRow("video note") << "  Video-Note "
                                    << "video_note" << false;
        QTest::newRow("photo") << "PHOTO"
                               << "photo" << true;
        QTest::newRow("gif") << "gif"
                             << "gif" << true;
        QTest::newRow("document") << "document"
                                  << "document" << false;
    }
    void mediaType() {
        QFETCH(QString, type);
        QFETCH(QString, normalised);
        QFETCH(bool, visual);
        QCOMPARE(normalizedSupportMediaType(type), normalised);
        QCOMPARE(isSupportVisualMedia(normalised), visual);
    }

    void kinds() {
        auto message = [](const char *type, double lat, double lon) {
            return ChannelSupportMessage(QStringLiteral("inbound"), {}, QString::fromLatin1(type), {}, {},
                                         lat, lon, {}, std::nullopt);
        };
        // The type "location" is enough even at 0, 0, and coordinates are enough whatever the
        // type, so a photo at 31.2, 121.5 counts as a location.
        QVERIFY(isSupportLocation(message("location", 0, 0)));
        QVERIFY(isSupportLocation(message("photo", 31.2, 121.5)));
        QVERIFY(isSupportAttachmentMedia(message("Video-Note", 0, 0)));
        // An unknown type still counts as an attachment, whereas an empty type or a visual one
        // does not.
        QVERIFY(isSupportAttachmentMedia(message("mystery", 0, 0)));
        QVERIFY(!isSupportAttachmentMedia(message("", 0, 0)));
        QVERIFY(!isSupportAttachmentMedia(message("photo", 0, 0)));
        // Latitude comes first, and both numbers keep six decimals even when they are round.
        QCOMPARE(supportCoordinatesText(31.2, 0), QStringLiteral("31.200000, 0.000000"));
    }

    // Natural sizes of 0 mean that the size is not known; mediaSize then calls the overload
    // without them.
    void mediaSize_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<double>("naturalWidth");
        QTest::addColumn<double>("naturalHeight");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("photo unknown") << "photo" << 464.0 << 0.0 << 0.0 << QSizeF(464, 432);
        // Scaled to the bubble's width: 464 / 800 is 0.58, and 600 * 0.58 gives 348.
        QTest::newRow("photo 800x600") << "photo" << 464.0 << 800.0 << 600.0 << QSizeF(464, 348);
        // Here the height limit of 432 decides: 432 / 1000 is 0.432, and 200 * 0.432 gives 86.4.
        QTest::newRow("photo tall") << "photo" << 464.0 << 200.0 << 1000.0 << QSizeF(86.4, 432);
        // A photo that fits is not enlarged, unlike the gif in the next row.
        QTest::newRow("photo small kept") << "photo" << 464.0 << 120.0 << 80.0 << QSizeF(120, 80);
        // A small gif is brought up to 300 wide with its shape kept, so 100x50 grows three times
        // to 300x150.
        QTest::newRow("gif widened") << "gif" << 464.0 << 100.0 << 50.0 << QSizeF(300, 150);
        // The bubble is narrower than 300, so the widening does not apply and the natural size
        // stays.
        QTest::newRow("gif narrow bubble") << "gif" << 250.0 << 100.0 << 50.0 << QSizeF(100, 50);
        // With no natural size an animation gets a square, 300 a side or the bubble's width if
        // that is less, as the 250 row shows.
        QTest::newRow("animation unknown") << "animation" << 464.0 << 0.0 << 0.0 << QSizeF(300, 300);
        QTest::newRow("animation unknown narrow") << "animation" << 250.0 << 0.0 << 0.0 << QSizeF(250, 250);
        // An unknown video is taken as 16:9, and 464 * 9 / 16 gives 261.
        QTest::newRow("video unknown") << "video" << 464.0 << 0.0 << 0.0 << QSizeF(464, 261);
        // Stickers are square whatever their natural shape, with a side of at most 184 and at
        // least 128. The floor wins even over a bubble of 100, so a sticker can be wider than the
        // width passed in.
        QTest::newRow("sticker capped") << "sticker" << 464.0 << 1000.0 << 10.0 << QSizeF(184, 184);
        QTest::newRow("sticker floor") << "sticker" << 100.0 << 0.0 << 0.0 << QSizeF(128, 128);
    }
    void mediaSize() {
        QFETCH(QString, type);
        QFETCH(double, maxWidth);
        QFETCH(double, naturalWidth);
        QFETCH(double, naturalHeight);
        QFETCH(QSizeF, expected);
        const QSizeF size = naturalWidth > 0 ? supportMediaSize(type, maxWidth, naturalWidth, naturalHeight)
                                             : supportMediaSize(type, maxWidth);
        // Compared with a tolerance because results such as 86.4 have no exact double.
        QVERIFY2(qAbs(size.width() - expected.width()) < 0.01 &&
                     qAbs(size.height() - expected.height()) < 0.01,
                 qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
    }

    // 390 is 78% of 500. The same share of 200 would be 156, yet a narrow screen gets 180, and 78%
    // of 1920 would be far over the cap of 464. That cap is the bubble width used in most
    // mediaSize rows.
    void bubbleMaxWidth_data() {
        QTest::addColumn<double>("screen");
        QTest::addColumn<double>("expected");
        QTest::newRow("200") << 200.0 << 180.0;
        QTest::newRow("500") << 500.0 << 390.0;
        QTest::newRow("1920") << 1920.0 << 464.0;
    }
    void bubbleMaxWidth() {
        QFETCH(double, screen);
        QFETCH(double, expected);
        QCOMPARE(supportBubbleMaxWidth(screen), expected);
    }

    void attachmentLabels_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("voice") << "voice"
                               << "语音消息";
        QTest::newRow("audio") << "audio"
                               << "音频";
        QTest::newRow("video note") << "video_note"
                                    << "视频消息";
        QTest::newRow("document") << "document"
                                  << "文件";
        // A type without a label of its own falls back to the one for documents.
        QTest::newRow("unknown") << "sticker_set"
                                 << "文件";
    }
    void attachmentLabels() {
        QFETCH(QString, type);
        QFETCH(QString, label);
        // The label is asked for through a widget, whose locale is pinned to Chinese so that the
        // expected texts do not depend on the machine's.
        QWidget context;
        context.setLocale(QLocale(QStringLiteral("zh_CN")));
        QCOMPARE(supportAttachmentLabel(&context, type), label);
    }

    // Dividers follow the local calendar day, also across the night the
    // clocks go forward (Berlin, 29 March 2026) and back (25 October 2026).
    void dayDividers_data() {
        // Labels match the messages by position, and an empty string means that no divider is
        // shown above that message.
        QTest::addColumn<QList<QDateTime>>("times");
        QTest::addColumn<QStringList>("labels");
        const QDateTime none;
        // Berlin is still at UTC+1 here, so these are 23:59 on the 28th and 00:01 on the 29th. Two
        // minutes apart, they fall on different days and each gets a divider.
        QTest::newRow("midnight") << QList<QDateTime>{utc("2026-03-28T22:59:00Z"),
                                                      utc("2026-03-28T23:01:00Z")}
                                  << QStringList{QStringLiteral("昨天"), QStringLiteral("今天")};
        // The clocks jump at 01:00 UTC, so the times are 01:59, 03:01 and 23:59 on the 29th, one
        // day with a single divider. A fixed UTC+1 would also pass here, but a fixed UTC+2 would
        // still keep the first two together.
        QTest::newRow("clocks forward same day")
            << QList<QDateTime>{utc("2026-03-29T00:59:00Z"), utc("2026-03-29T01:01:00Z"),
                                utc("2026-03-29T21:59:00Z")}
            << QStringList{QStringLiteral("今天"), QString(), QString()};
        // The clocks go back at 01:00 UTC, so the times are 02:10 and, after the change, 02:40 on
        // the 25th, then 00:30 on the 26th. With summer time kept on, the last would read 01:30.
        // Days in the model's current year show month and day only.
        QTest::newRow("clocks back same day")
            << QList<QDateTime>{utc("2026-10-25T00:10:00Z"), utc("2026-10-25T01:40:00Z"),
                                utc("2026-10-25T23:30:00Z")}
            << QStringList{QStringLiteral("10-25"), QString(), QStringLiteral("10-26")};
        // A message without a time gets no divider and also ends the run, so the next dated
        // message shows 03-27 again although the day has not changed.
        QTest::newRow("no time no divider")
            << QList<QDateTime>{none, utc("2026-03-27T10:00:00Z"), none, utc("2026-03-27T11:00:00Z")}
            << QStringList{QString(), QStringLiteral("03-27"), QString(), QStringLiteral("03-27")};
        // A day outside the current year carries its year in the label.
        QTest::newRow("other year") << QList<QDateTime>{utc("2025-12-31T12:00:00Z")}
                                    << QStringList{QStringLiteral("2025-12-31")};
    }
    void dayDividers() {
        QFETCH(QList<QDateTime>, times);
        QFETCH(QStringList, labels);
        SupportMessageModel model;
        // Pins the current time to 12:00 in Berlin on 29 March 2026, which the words for today and
        // yesterday and the choice to leave out the year are measured against.
        model.setNow([] { return utc("2026-03-29T10:00:00Z"); });
        QList<ChannelSupportMessage> messages;
        // The table can only hold plain QDateTime values, so an invalid one stands for a missing
        // time and becomes nullopt here.
        for (const QDateTime &t : times)
            messages.append(messageAt(t.isValid() ? std::optional<QDateTime>(t) : std::nullopt));
        model.setMessages(messages);
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(model.dividerLabel(row));
        QCOMPARE(shown, labels);
    }

    // The expected order is the app link by name, the web link by name, then the link by id. An id
    // of 0 leaves out the last, and an empty name leaves out the first two.
    void profileLinks_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("name and id") << "lin_customer" << qint64(5)
                                     << QStringList{"tg://resolve?domain=lin_customer",
                                                    "https://t.me/lin_customer", "tg://user?id=5"};
        // Spaces around the name and all leading at signs are dropped before the links are built.
        QTest::newRow("two at signs")
            << " @@chen_buyer " << qint64(0)
            << QStringList{"tg://resolve?domain=chen_buyer", "https://t.me/chen_buyer"};
        // Any name gets its links, each name one value of its link.
        QTest::newRow("not a user name") << "evil&start=x" << qint64(7)
                                         << QStringList{"tg://resolve?domain=evil%26start%3Dx",
                                                        "https://t.me/evil%26start%3Dx", "tg://user?id=7"};
        // The slashes are encoded as %2F, so the name stays one path segment and its dots cannot
        // climb out of it.
        QTest::newRow("path in name")
            << "a/../b" << qint64(0)
            << QStringList{"tg://resolve?domain=a%2F..%2Fb", "https://t.me/a%2F..%2Fb"};
        // The links are compared through QUrl::toString, which by default shows such characters
        // decoded; that is why no percent codes are expected here.
        QTest::newRow("chinese name")
            << "小明" << qint64(0) << QStringList{"tg://resolve?domain=小明", "https://t.me/小明"};
        QTest::newRow("nothing") << "" << qint64(0) << QStringList{};
    }
    void profileLinks() {
        QFETCH(QString, username);
        QFETCH(qint64, userId);
        QFETCH(QStringList, links);
        const ChannelSupportConversation conversation(1, 1, userId, 0, username, {}, {}, {}, {}, std::nullopt,
                                                      0);
        QStringList shown;
        for (const QUrl &url : SupportChatState::telegramProfileLinks(conversation))
            shown.append(url.toString());
        QCOMPARE(shown, links);
    }

    // The kind comes from the file extension, whatever its case. The webp and webm rows guard
    // against mixing up two endings that differ by one letter.
    void documentKind_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::newRow("pdf") << "Report.PDF"
                             << "document";
        QTest::newRow("heic") << "IMG_1.HEIC"
                              << "photo";
        QTest::newRow("m4v") << "clip.M4V"
                             << "video";
        QTest::newRow("webp") << "a.webp"
                              << "photo";
        QTest::newRow("webm") << "a.webm"
                              << "video";
        // Being an image is not enough: an extension that is not taken as a photo or video falls
        // back to document.
        QTest::newRow("bmp is a document") << "a.bmp"
                                           << "document";
    }
    void documentKind() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QCOMPARE(SupportChatState::_guessDocumentMediaType(name), kind);
    }

    // 99 is the last count shown in full; from 100 on the text stays at "99+".
    void mobileBadge() {
        QCOMPARE(supportMobileBadgeText(1), QStringLiteral("1"));
        QCOMPARE(supportMobileBadgeText(99), QStringLiteral("99"));
        QCOMPARE(supportMobileBadgeText(100), QStringLiteral("99+"));
    }

    // The composer's key table.
    void composerKeys_data() {
        // "sends" is the number of sendRequested signals expected and "after" the text left in the
        // document.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("composing");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QString>("after");
        const int none = Qt::NoModifier;
        // The text is still "hi" after sending: the composer only emits the signal, and clearing
        // the document is left to whoever handles it.
        QTest::newRow("enter sends") << int(Qt::Key_Return) << none << "hi" << false << false << 1 << "hi";
        QTest::newRow("keypad enter sends")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "hi" << false << false << 1 << "hi";
        // Alt does not turn Enter into a line break; Shift, Control and Meta do.
        QTest::newRow("alt enter sends")
            << int(Qt::Key_Return) << int(Qt::AltModifier) << "hi" << false << false << 1 << "hi";
        QTest::newRow("shift enter breaks")
            << int(Qt::Key_Return) << int(Qt::ShiftModifier) << "hi" << false << false << 0 << "hi\n";
        QTest::newRow("control enter breaks")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << "hi" << false << false << 0 << "hi\n";
        // The keypad flag comes along with the keypad's Enter and must not hide the Meta key.
        QTest::newRow("meta enter breaks") << int(Qt::Key_Enter) << int(Qt::MetaModifier | Qt::KeypadModifier)
                                           << "hi" << false << false << 0 << "hi\n";
        // Text of only spaces and line breaks counts as blank. Enter is swallowed, so nothing is
        // sent and no further break is added.
        QTest::newRow("blank enter does nothing")
            << int(Qt::Key_Return) << none << " \n " << false << false << 0 << " \n ";
        // Holding Enter down must not send again and again, so a repeated press acts as ordinary
        // typing and adds a break.
        QTest::newRow("repeat goes to the field")
            << int(Qt::Key_Return) << none << "hi" << true << false << 0 << "hi\n";
        QTest::newRow("other keys go to the field")
            << int(Qt::Key_A) << none << "hi" << false << false << 0 << "hia";
        // While an input method is composing, Enter must not send. The expected text is left empty
        // because composerKeys does not compare it for this row.
        QTest::newRow("composing input method")
            << int(Qt::Key_Return) << none << "hi" << false << true << 0 << "";
    }
    void composerKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, composing);
        QFETCH(int, sends);
        QFETCH(QString, after);
        QTextDocument document;
        // QPlainTextEdit works only with a document that has this layout. The document is declared
        // before the composer so that it outlives it.
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        document.setPlainText(text);
        SupportComposer composer(&document, false);
        composer.resize(400, 80);
        composer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&composer));
        QSignalSpy sent(&composer, &SupportComposer::sendRequested);
        QPlainTextEdit *field = composer.field();
        field->setFocus();
        // Line breaks and letters go in at the cursor, and the expected texts have them after
        // "hi".
        field->moveCursor(QTextCursor::End);
        if (composing) {
            // Uncommitted preedit text leaves the field in the middle of composing when the key
            // arrives.
            QInputMethodEvent preedit(QStringLiteral("ni"), {});
            QApplication::sendEvent(field, &preedit);
        }
        const QString typed = key == Qt::Key_A ? QStringLiteral("a") : QStringLiteral("\r");
        // The event is built by hand so that the repeat flag can be set. The field inserts the
        // text the event carries, which is how the A row ends as "hia".
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), typed, autoRepeat);
        QApplication::sendEvent(field, &press);
        QCOMPARE(sent.count(), sends);
        if (!composing)
            QCOMPARE(document.toPlainText(), after);
    }

    void lineBreakReplacesSelection() {
        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        document.setPlainText(QStringLiteral("hello"));
        SupportComposer composer(&document, false);
        QTextCursor cursor = composer.field()->textCursor();
        cursor.setPosition(2);
        // Selects "ll", positions 2 to 4 of "hello". The break must replace it, giving "he", a
        // break and "o", with the cursor right after the break at position 3.
        cursor.setPosition(4, QTextCursor::KeepAnchor);
        composer.field()->setTextCursor(cursor);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
        QApplication::sendEvent(composer.field(), &press);
        QCOMPARE(document.toPlainText(), QStringLiteral("he\no"));
        QCOMPARE(composer.field()->textCursor().position(), 3);
    }

    void composerWhileBusy() {
        QTextDocument document;
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        document.setPlainText(QStringLiteral("ready"));
        SupportComposer composer(&document, true);
        composer.show();
        // "ready" is not blank, so sending is possible now; what blocks it below is the busy state
        // alone.
        QVERIFY(composer.sendButton()->isEnabled());
        composer.toolsButton()->click();
        QVERIFY(composer.toolsOpen());
        // Going busy disables the field and the tools button and hides the send button, but must
        // leave the document's text alone.
        composer.setBusy(true);
        QVERIFY(!composer.field()->isEnabled());
        QVERIFY(!composer.toolsButton()->isEnabled());
        QVERIFY(!composer._canSend());
        QVERIFY(!composer.sendButton()->isVisible());
        // The open tools row stays open and its items still answer.
        QSignalSpy photo(&composer, &SupportComposer::pickImageRequested);
        QWidget *item = composer.findChild<QWidget *>(QStringLiteral("supportToolPhoto"));
        QVERIFY(item && item->isVisible());
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(item->width() / 2, 20));
        QCOMPARE(photo.count(), 1);
        // Leaving the busy state needs no new input: the text is still there, so the send button
        // is enabled again at once.
        composer.setBusy(false);
        QVERIFY(composer.field()->isEnabled());
        QVERIFY(composer.sendButton()->isEnabled());
    }
};

// Written out instead of QTEST_MAIN because the zone has to be set before the first conversion to
// local time. Under UTC, for instance, the two times of the midnight row would fall on the same
// day and the test would fail. The composer tests need a QApplication, not just a core one.
int main(int argc, char **argv) {
    // Local time is Berlin's, with its daylight-saving changes.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read the changed TZ variable, so that local times follow it from here
    // on.
    tzset();
    QApplication app(argc, argv);
    TestSupportChatRules test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_support_chat_rules.moc"
