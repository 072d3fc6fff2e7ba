// The lowered keyword text of an item is exactly what Qt's own lowering of
// the joined fields gives, whatever the script.
#include "models/feed_item.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

class TestFeedMatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void haystackLowersLikeQt_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << "Release 2.4 IS Out";
        QTest::newRow("cjk and punctuation") << "远程招聘：后端工程师（Go / Rust），全职。";
        QTest::newRow("latin-1 capitals") << "ÉCOLE Ärger";
        QTest::newRow("greek and cyrillic") << "ΣΟΦΊΑ Привет";
        QTest::newRow("full-width letters") << "ＭａｃＢｏｏｋ　Ｐｒｏ";
        // Lowering this letter lengthens the text: İ becomes an i followed by a combining dot. A
        // lowering that replaces one character by one would differ here.
        QTest::newRow("dotted capital I") << "İstanbul";
        // The emoji takes two UTF-16 units, so lowering has to leave the surrogate pair whole
        // between the capitals around it.
        QTest::newRow("emoji") << QString::fromUcs4(U"New \U0001F600 DEAL");
        QTest::newRow("cjk then capitals") << "招聘 UI 设计师 REMOTE";
    }
    void haystackLowersLikeQt() {
        QFETCH(QString, text);
        // The text goes into several fields at once, while the summary and the source name stay
        // unset and so read as empty.
        const FeedItem item = FeedItem::fromJson(QJsonObject{{"id", 1},
                                                             {"title", text},
                                                             {"content_text", text},
                                                             {"external_chat_name", "Chat " + text},
                                                             {"tags", QJsonArray{"TagA", text}}});
        // Field order and separators are part of the check: an unset field still leaves its empty
        // line, and the tags share one line, joined by spaces. A field added to the haystack has
        // to be added here at the same place.
        const QString reference = QStringList{item.title(),       item.summary(),
                                              item.contentText(), item.externalChatName(),
                                              item.sourceName(),  item.chatTitle(),
                                              item.feedPreview(), item.tags().join(QLatin1Char(' '))}
                                      .join(QLatin1Char('\n'))
                                      .toLower();
        QCOMPARE(item.keywordHaystack(), reference);
    }
};

QTEST_GUILESS_MAIN(TestFeedMatch)
#include "tst_feed_match.moc"
