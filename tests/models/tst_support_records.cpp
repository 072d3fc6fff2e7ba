/*
 * Checks how three kinds of support record are read from JSON: bots, conversations with their
 * messages, and upload results. Table rows hold raw JSON beside the expected getter values; the
 * matching test parses a row with fromJson and compares. Two readings are contrasted throughout:
 * ids and counts are lenient, so odd values turn into a number, while text, flags, coordinates and
 * timestamps of the wrong JSON type raise JsonTypeError. The tests share no state, so they can run
 * in any order.
 */
#include "json_fixture.h"
#include "models/channel_bot.h"
#include "models/channel_support_conversation.h"
#include "models/channel_support_message.h"
#include "models/channel_upload_result.h"

#include <QtTest>

// Qt Test finds the private slots through moc's metadata. A slot ending in _data fills the table
// for the slot of the same name, which then runs once per row, so the two names must stay paired.
class SupportRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void botIds_data();
    void botIds();
    void botDerived_data();
    void botDerived();
    void botTypeErrors_data();
    void botTypeErrors();
    void conversationReading();
    void conversationNames_data();
    void conversationNames();
    void messageReading_data();
    void messageReading();
    void uploadResult_data();
    void uploadResult();
};

// An id that cannot be read as a number becomes 0 instead of failing. The account id also records
// presence: null or missing gives an empty optional, while any other value tried here, even an
// unusable one, gives an optional holding a number.
void SupportRecordsTest::botIds_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<bool>("hasAccount");
    QTest::addColumn<qint64>("accountId");
    QTest::newRow("string id") << QByteArray(R"({"id":"123"})") << qint64(123) << false << qint64(0);
    QTest::newRow("null id") << QByteArray(R"({"id":null})") << qint64(0) << false << qint64(0);
    // Fractions are cut, not rounded: 4.8 gives 4, where rounding would give 5.
    QTest::newRow("fraction") << QByteArray(R"({"id":4.8,"account_id":2})") << qint64(4) << true << qint64(2);
    // Unparseable text still counts as a present account, so the optional holds 0. The null row
    // below differs from it in has_value() alone.
    QTest::newRow("account abc") << QByteArray(R"({"account_id":"abc"})") << qint64(0) << true << qint64(0);
    QTest::newRow("account null") << QByteArray(R"({"account_id":null})") << qint64(0) << false << qint64(0);
    QTest::newRow("object id") << QByteArray(R"({"id":{"a":1},"account_id":[1]})") << qint64(0) << true
                               << qint64(0);
    // A JSON true does not convert to 1; it reads as 0 like other non-numeric values.
    QTest::newRow("bool id") << QByteArray(R"({"id":true})") << qint64(0) << false << qint64(0);
}

void SupportRecordsTest::botIds() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QFETCH(bool, hasAccount);
    QFETCH(qint64, accountId);
    const ChannelBot bot = ChannelBot::fromJson(jsonObject(json));
    QCOMPARE(bot.id(), id);
    QCOMPARE(bot.accountId().has_value(), hasAccount);
    // An empty optional must not be dereferenced. QCOMPARE above leaves the function on a
    // mismatch, so this point is reached with a value whenever hasAccount is true. In the other
    // rows the accountId column is a filler.
    if (hasAccount)
        QCOMPARE(*bot.accountId(), accountId);
}

// The display name is the trimmed name, else the trimmed bot_username with "@" in front, else a
// fixed label. Readiness needs support_enabled to be true and status to be "active" together; the
// last three rows vary one of the two at a time.
void SupportRecordsTest::botDerived_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<bool>("ready");
    // The name " " trims to nothing, so the username is used: " helpdesk " becomes "@helpdesk".
    QTest::newRow("username") << QByteArray(R"({"name":" ","bot_username":" helpdesk "})") << "@helpdesk"
                              << false;
    QTest::newRow("nothing") << QByteArray("{}") << "客服机器人" << false;
    QTest::newRow("name") << QByteArray(R"({"name":" Desk ","bot_username":"x"})") << "Desk" << false;
    QTest::newRow("paused") << QByteArray(R"({"support_enabled":true,"status":"paused"})") << "客服机器人"
                            << false;
    QTest::newRow("ready") << QByteArray(R"({"support_enabled":true,"status":"active"})") << "客服机器人"
                           << true;
    QTest::newRow("active, disabled")
        << QByteArray(R"({"support_enabled":false,"status":"active"})") << "客服机器人" << false;
}

void SupportRecordsTest::botDerived() {
    QFETCH(QByteArray, json);
    QFETCH(QString, displayName);
    QFETCH(bool, ready);
    const ChannelBot bot = ChannelBot::fromJson(jsonObject(json));
    QCOMPARE(bot.displayName(), displayName);
    QCOMPARE(bot.isSupportReady(), ready);
}

// Text and flags are not coerced the way ids are: the string "true" and the number 1 are both
// refused as booleans.
void SupportRecordsTest::botTypeErrors_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("name number") << QByteArray(R"({"name":1})");
    QTest::newRow("support_enabled string") << QByteArray(R"({"support_enabled":"true"})");
    QTest::newRow("has_bot_token number") << QByteArray(R"({"has_bot_token":1})");
    QTest::newRow("welcome_text object") << QByteArray(R"({"welcome_text":{}})");
}

void SupportRecordsTest::botTypeErrors() {
    QFETCH(QByteArray, json);
    // No getter is called, so the error has to surface while the record is being built, not at the
    // first read of the bad field.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, ChannelBot::fromJson(jsonObject(json)));
}

void SupportRecordsTest::conversationReading() {
    // One record mixes the lenient cases: "9", "987" and "3" parse as numbers, "x" falls to 0 and
    // 5.5 is cut to 5. The status is left out so that its default, "open", shows.
    const ChannelSupportConversation conversation = ChannelSupportConversation::fromJson(jsonObject(
        R"({"id":"9","bot_id":"x","telegram_user_id":"987","telegram_chat_id":5.5,"first_name":"A",
            "last_message_text":"hi","last_message_at":"2024-05-01T10:00:00+02:00","unread_count":"3"})"));
    QCOMPARE(conversation.id(), 9);
    QCOMPARE(conversation.botId(), 0);
    QCOMPARE(conversation.telegramUserId(), 987);
    QCOMPARE(conversation.telegramChatId(), 5);
    QCOMPARE(conversation.status(), QStringLiteral("open"));
    QCOMPARE(conversation.unreadCount(), 3);
    // The +02:00 offset has to be applied: 10:00 local time is 08:00 UTC. QDateTime equality
    // compares instants, so the time zone the getter reports does not matter here.
    QCOMPARE(*conversation.lastMessageAt(), QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));

    // Called without arguments, copyWith resets the unread count to 0 and carries the other
    // compared fields over, which yields a conversation marked as read. The source object must
    // keep its count of 3, checked at the end.
    const ChannelSupportConversation read = conversation.copyWith();
    QCOMPARE(read.unreadCount(), 0);
    QCOMPARE(read.id(), conversation.id());
    QCOMPARE(read.telegramUserId(), conversation.telegramUserId());
    QCOMPARE(read.firstName(), conversation.firstName());
    QCOMPARE(read.status(), conversation.status());
    QCOMPARE(read.lastMessageText(), conversation.lastMessageText());
    QCOMPARE(read.lastMessageAt(), conversation.lastMessageAt());
    QCOMPARE(conversation.unreadCount(), 3);

    // The "open" default stands in for a missing status; a status that is present but empty is
    // kept.
    QCOMPARE(ChannelSupportConversation::fromJson(jsonObject(R"({"status":""})")).status(), QString());
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             ChannelSupportConversation::fromJson(jsonObject(R"({"last_message_at":1})")));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             ChannelSupportConversation::fromJson(jsonObject(R"({"username":1})")));
}

// The display name tries the joined first and last names, then the username, then a positive user
// id, then a generic word. The label tries the username, then the chat id, then the user id, and
// otherwise stays empty.
void SupportRecordsTest::conversationNames_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("telegramLabel");
    // Both parts are trimmed before joining, so the blank last name leaves no trailing space after
    // "A".
    QTest::newRow("first name") << QByteArray(R"({"first_name":" A ","last_name":"  ","telegram_user_id":1})")
                                << "A"
                                << "Chat 1";
    QTest::newRow("full name") << QByteArray(R"({"first_name":"A","last_name":" B "})") << "A B"
                               << "";
    // Trimming comes before the "@" check; " @x " therefore gives "@x" and not "@@x".
    QTest::newRow("username with at") << QByteArray(R"({"username":" @x "})") << "@x"
                                      << "@x";
    QTest::newRow("username") << QByteArray(R"({"username":"x","telegram_chat_id":4})") << "@x"
                              << "@x";
    QTest::newRow("nothing") << QByteArray(R"({"telegram_user_id":0})") << "客户"
                             << "";
    // The two getters treat the sign differently: the display name wants an id above 0, while the
    // label accepts any non-zero id, so -5 shows up in the label alone.
    QTest::newRow("negative user") << QByteArray(R"({"telegram_user_id":-5})") << "客户"
                                   << "Chat -5";
    QTest::newRow("user id") << QByteArray(R"({"telegram_user_id":987})") << "用户 987"
                             << "Chat 987";
    // The chat id arrives as a string and exceeds 32 bits, so it must be held as a 64-bit value.
    // It outranks the user id in the label but has no effect on the display name.
    QTest::newRow("chat id wins") << QByteArray(
                                         R"({"telegram_user_id":987,"telegram_chat_id":"-1001234567890"})")
                                  << "用户 987"
                                  << "Chat -1001234567890";
}

void SupportRecordsTest::conversationNames() {
    QFETCH(QByteArray, json);
    QFETCH(QString, displayName);
    QFETCH(QString, telegramLabel);
    const ChannelSupportConversation conversation = ChannelSupportConversation::fromJson(jsonObject(json));
    QCOMPARE(conversation.displayName(), displayName);
    QCOMPARE(conversation.telegramLabel(), telegramLabel);
}

// Rows with fails set expect an exception; their latitude and outbound values are fillers that are
// not compared.
void SupportRecordsTest::messageReading_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<bool>("outbound");
    QTest::newRow("integer latitude")
        << QByteArray(R"({"latitude":52,"direction":"outbound"})") << false << 52.0 << true;
    QTest::newRow("real latitude") << QByteArray(R"({"latitude":-33.25,"direction":"inbound"})") << false
                                   << -33.25 << false;
    // The direction match is case-sensitive, so "Outbound" is not outbound. A missing latitude
    // reads as 0.0.
    QTest::newRow("absent") << QByteArray(R"({"direction":"Outbound"})") << false << 0.0 << false;
    QTest::newRow("latitude string") << QByteArray(R"({"latitude":"52"})") << true << 0.0 << false;
    QTest::newRow("longitude bool") << QByteArray(R"({"longitude":true})") << true << 0.0 << false;
    QTest::newRow("sender_type number") << QByteArray(R"({"sender_type":1})") << true << 0.0 << false;
    QTest::newRow("error_message array") << QByteArray(R"({"error_message":[]})") << true << 0.0 << false;
    QTest::newRow("created_at number") << QByteArray(R"({"created_at":0})") << true << 0.0 << false;
    // Shows that ill-typed ids do not make reading fail. No id getter is compared, so the row says
    // nothing about their resulting values.
    QTest::newRow("ids ignored") << QByteArray(R"({"id":"x","conversation_id":[],"bot_id":{}})") << false
                                 << 0.0 << false;
}

void SupportRecordsTest::messageReading() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    // A failing row yields no record to inspect, so the test must stop here; parsing again below
    // would let the exception escape.
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, ChannelSupportMessage::fromJson(jsonObject(json)));
        return;
    }
    QFETCH(double, latitude);
    QFETCH(bool, outbound);
    const ChannelSupportMessage message = ChannelSupportMessage::fromJson(jsonObject(json));
    QCOMPARE(message.latitude(), latitude);
    QCOMPARE(message.isOutbound(), outbound);
}

// The name comes from "name" unless that is missing or null, then from "file_name". An empty name
// counts as present.
void SupportRecordsTest::uploadResult_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("name");
    QTest::newRow("file_name fallback")
        << QByteArray(R"({"url":"/u/1","name":null,"file_name":"f"})") << false << "f";
    QTest::newRow("name wins") << QByteArray(R"({"name":"n","file_name":"f"})") << false << "n";
    QTest::newRow("empty name stays") << QByteArray(R"({"name":"","file_name":"f"})") << false << "";
    QTest::newRow("name number") << QByteArray(R"({"name":5,"file_name":"f"})") << true << "";
    // The fallback is type-checked even when its value is not needed, so a numeric file_name fails
    // beside a valid name.
    QTest::newRow("file_name number beside name")
        << QByteArray(R"({"name":"n","file_name":5})") << true << "";
    QTest::newRow("type number") << QByteArray(R"({"type":1})") << true << "";
    QTest::newRow("media_type checked without type") << QByteArray(R"({"media_type":1})") << true << "";
    // Unlike file_name, media_type is examined only when type is missing, so this bad value passes
    // unnoticed. Swapping the two lookup styles would break this row or the one for file_name.
    QTest::newRow("media_type ignored beside type")
        << QByteArray(R"({"type":"photo","media_type":1})") << false << "";
}

void SupportRecordsTest::uploadResult() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    QFETCH(QString, name);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, ChannelUploadResult::fromJson(jsonObject(json)));
        return;
    }
    QCOMPARE(ChannelUploadResult::fromJson(jsonObject(json)).name(), name);
}

// The guiless main runs the tests under QCoreApplication, so no display is needed. The moc output
// is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(SupportRecordsTest)
#include "tst_support_records.moc"
