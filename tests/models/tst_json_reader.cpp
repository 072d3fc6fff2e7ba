/*
 * Runs the same JSON through a reader that has a key table and one that has none, and compares
 * what comes out. readAll() makes one fixed series of calls on either reader, so a difference in
 * its results can only come from the table. Further slots try keys the table lacks, key names held
 * in other memory, error texts, and a model built from untidy input. The last pair checks decimal
 * integers, with one set of rows serving both the strict parser and the lenient reader. Qt Test
 * runs a slot once for each row filled in by the function of the same name ending in _data.
 */
#include "json_fixture.h"
#include "models/feed_page.h"
#include "models/json_reader.h"

#include <QtTest>

#include <cstring>

// Lets the optional be a column type, so that decimalIntegers_data() can store it in a row and
// QFETCH can take it out again.
Q_DECLARE_METATYPE(std::optional<qint64>)

// The reader given a key table must read exactly what the reader that looks
// each key up by name reads.
class JsonReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tableMatchesLookup_data();
    void tableMatchesLookup();
    void keyOutsideTable();
    void nameFromOtherStorage();
    void typeErrorAlike();
    void feedItemWithDuplicateAndUnknownKeys();
    void decimalIntegers_data();
    void decimalIntegers();
};

namespace {

// The static local is built on the first call and lives until the program ends, so the returned
// reference stays valid for any reader made from it.
const JsonKeys &tableKeys() {
    static const JsonKeys keys{"title", "views", "flag", "tags", "nested", "empty"};
    return keys;
}

// Holds one result per key of the table. The flag stays optional so that a null or absent flag can
// be told from a false one.
struct Read {
    QString title;
    qint64 views = 0;
    std::optional<bool> flag;
    QStringList tags;
    bool nestedMissing = true;
    QString emptyText;
};

Read readAll(const JsonReader &r) {
    Read out;
    // Out of table order on purpose.
    out.tags = r.textList("tags");
    // The fallbacks here and for views differ from the defaults in Read, so a fallback that was
    // applied cannot be mistaken for a field that was never set.
    out.title = r.text("title", QStringLiteral("fallback"));
    out.flag = r.optionalFlag("flag");
    out.views = r.integer("views", -1);
    out.nestedMissing = r.isMissing("nested");
    out.emptyText = r.anyText("empty");
    return out;
}

} // namespace

void JsonReaderTest::tableMatchesLookup_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("all keys") << QByteArray(
        R"({"title":"t","views":3,"flag":true,"tags":["a"," b "],"nested":{"x":1},"empty":""})");
    QTest::newRow("none") << QByteArray("{}");
    QTest::newRow("nulls") << QByteArray(
        R"({"title":null,"views":null,"flag":null,"tags":null,"nested":null})");
    // The unknown keys sort before, between and after the known ones. "tit" and "nest" are
    // prefixes of table keys and "titles" extends one, so a match on part of a name would show up
    // here.
    QTest::newRow("unknown keys between") << QByteArray(
        R"({"aaa":1,"title":"t","tit":2,"titles":3,"views":4,"zzz":[],"flag":false,"nest":{}})");
    // Keys are case-sensitive: "Title" and "VIEWS" must not fill title and views, which keep their
    // fallbacks.
    QTest::newRow("only unknown keys") << QByteArray(R"({"a":1,"b":2,"Title":"x","VIEWS":3})");
    QTest::newRow("duplicate key, last wins")
        << QByteArray(R"({"title":"first","views":1,"title":"last","views":2})");
    // These keys take more than one byte per character in UTF-8, and the first differs from
    // "title" in a single letter.
    QTest::newRow("non-ASCII neighbours") << QByteArray(R"({"tïtle":"x","title":"t","视图":5,"views":6})");
}

void JsonReaderTest::tableMatchesLookup() {
    QFETCH(QByteArray, json);
    const QJsonObject object = jsonObject(json);
    const Read byName = readAll(JsonReader(object, "Test"));
    const Read byTable = readAll(JsonReader(object, "Test", tableKeys()));
    QCOMPARE(byTable.title, byName.title);
    QCOMPARE(byTable.views, byName.views);
    QCOMPARE(byTable.flag, byName.flag);
    QCOMPARE(byTable.tags, byName.tags);
    QCOMPARE(byTable.nestedMissing, byName.nestedMissing);
    QCOMPARE(byTable.emptyText, byName.emptyText);
    // Comparing the readers only proves that they agree. For the duplicate-key row, the one whose
    // JSON contains "last", this also pins which value they agree on.
    if (json.contains("last"))
        QCOMPARE(byTable.title, QStringLiteral("last"));
}

void JsonReaderTest::keyOutsideTable() {
    // Keys the table does not list are still read, by name.
    const JsonReader r(jsonObject(R"({"title":"t","other":"o","count":7})"), "Test", tableKeys());
    QCOMPARE(r.text("other"), QStringLiteral("o"));
    QCOMPARE(r.integer("count"), 7);
    QCOMPARE(r.text("absent", QStringLiteral("d")), QStringLiteral("d"));
    // Read after three keys from outside the table, to show that those lookups do not spoil a
    // later one through the table.
    QCOMPARE(r.text("title"), QStringLiteral("t"));
}

void JsonReaderTest::nameFromOtherStorage() {
    // A key that is not the table's own pointer is matched by its text.
    char name[] = "views";
    const JsonReader r(jsonObject(R"({"views":12})"), "Test", tableKeys());
    QCOMPARE(r.integer(name), 12);
    // The address stays the same while the text changes, so a reader that remembered the pointer
    // would still look for views. The object has no title, hence the fallback. Both words have
    // five letters, so the copy fits the array.
    std::strcpy(name, "title");
    QCOMPARE(r.text(name, QStringLiteral("none")), QStringLiteral("none"));
}

void JsonReaderTest::typeErrorAlike() {
    const QJsonObject object = jsonObject(R"({"views":"12"})");
    QString byName;
    QString byTable;
    // If nothing is thrown the string stays empty, and the comparison with the full message below
    // fails. That is why no explicit failure is needed after the call.
    try {
        JsonReader(object, "Test").integer("views");
    } catch (const JsonTypeError &error) {
        byName = QString::fromStdString(error.what());
    }
    try {
        JsonReader(object, "Test", tableKeys()).integer("views");
    } catch (const JsonTypeError &error) {
        byTable = QString::fromStdString(error.what());
    }
    QCOMPARE(byTable, QStringLiteral("Test.views: expected number, got string"));
    QCOMPARE(byTable, byName);
}

// The later of two equal keys wins at the top level and inside a media entry alike: "new" replaces
// "old", "video" replaces "photo", and a null after ["x"] leaves no tags.
void JsonReaderTest::feedItemWithDuplicateAndUnknownKeys() {
    const FeedItem item = FeedItem::fromJson(jsonObject(
        R"({"id":1,"a_new_field":{"x":1},"title":"old","views":5,"title":"new","zz":null,
            "media":[{"type":"photo","extra":1,"type":"video","size":9}],"tags":["x"],"tags":null})"));
    QCOMPARE(item.id(), 1);
    QCOMPARE(item.title(), QStringLiteral("new"));
    QCOMPARE(item.views(), 5);
    QCOMPARE(item.media().size(), 1);
    QCOMPARE(item.media().first().type(), QStringLiteral("video"));
    QCOMPARE(item.media().first().size(), 9);
    QVERIFY(item.tags().isEmpty());
}

void JsonReaderTest::decimalIntegers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("value");
    // What the strict reader and the lenient integer of a text both take.
    QTest::newRow("digits") << "77" << std::optional<qint64>(77);
    QTest::newRow("plus sign") << "+5" << std::optional<qint64>(5);
    QTest::newRow("minus sign") << "-100123" << std::optional<qint64>(-100123);
    QTest::newRow("largest") << "9223372036854775807" << std::optional<qint64>(INT64_MAX);
    QTest::newRow("smallest") << "-9223372036854775808" << std::optional<qint64>(INT64_MIN);
    // A number outside the 64-bit range gives no value; it is neither clamped to the limit nor
    // wrapped round.
    QTest::newRow("one past the largest") << "9223372036854775808" << std::optional<qint64>();
    QTest::newRow("one past the smallest") << "-9223372036854775809" << std::optional<qint64>();
    // The length is passed because a NUL would otherwise end the string after the first 7. The
    // escape takes exactly four hex digits, so the second 7 is a character of its own.
    QTest::newRow("inner NUL") << QString::fromUtf16(u"7\u00007", 3) << std::optional<qint64>();
    QTest::newRow("trailing NUL") << QString::fromUtf16(u"7\u0000", 2) << std::optional<qint64>();
    QTest::newRow("sign alone") << "-" << std::optional<qint64>();
    QTest::newRow("two signs") << "+-1" << std::optional<qint64>();
    QTest::newRow("empty") << "" << std::optional<qint64>();
    QTest::newRow("space inside") << "1 2" << std::optional<qint64>();
    // The strict parser does not trim. This row is left out of the lenient check, which would trim
    // the text and read 12.
    QTest::newRow("leading space") << " 12" << std::optional<qint64>();
    QTest::newRow("fraction") << "1.0" << std::optional<qint64>();
    QTest::newRow("exponent") << "1e3" << std::optional<qint64>();
    QTest::newRow("hexadecimal") << "0x10" << std::optional<qint64>();
    // Only ASCII digits count, although Unicode classes these characters as decimal digits too.
    QTest::newRow("fullwidth digits") << QStringLiteral("１２") << std::optional<qint64>();
    QTest::newRow("arabic-indic digits") << QStringLiteral("٣") << std::optional<qint64>();
}

void JsonReaderTest::decimalIntegers() {
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, value);
    QCOMPARE(parseDecimalInteger(text), value);
    // A lenient integer given as text is trimmed first; the rest of the rule is the same.
    if (text == text.trimmed())
        QCOMPARE(JsonReader(QJsonObject{{"n", QLatin1Char(' ') + text + QLatin1Char(' ')}}, "Test")
                     .lenientInteger("n"),
                 value.value_or(0));
}

// Runs the slots without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(JsonReaderTest)
#include "tst_json_reader.moc"
