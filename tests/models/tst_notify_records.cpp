/*
 * Feeds JSON literals to the notification models and checks what they make of them: labels,
 * defaults, what is written back, and which wrong types raise JsonTypeError. Most slots parse an
 * object with fromJson() and compare a getter or a label; the round-trip slots also send toJson()
 * back through fromJson(). Rows with a fails column share a slot with the good rows, and their
 * other expected values are placeholders. Together the rows show where the models differ on
 * purpose, such as clock fields that accept nearly anything beside ids and flags that are strict.
 */
#include "json_fixture.h"
#include "models/app_push_settings.h"
#include "models/notify_bot_recipient.h"
#include "models/notify_bot_relay_stats.h"
#include "models/notify_bot_route.h"
#include "models/notify_bot_schedule.h"
#include "models/notify_bot_settings.h"
#include "models/system_notification_page_data.h"

#include <QtTest>

class NotifyRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pushSettings_data();
    void pushSettings();
    void clockReaders_data();
    void clockReaders();
    void botSummary_data();
    void botSummary();
    void botTypeErrors_data();
    void botTypeErrors();
    void recipientLinked_data();
    void recipientLinked();
    void recipientDisplayName_data();
    void recipientDisplayName();
    void recipientRoundTrip();
    void schedule();
    void route();
    void relayStats_data();
    void relayStats();
    void relayStatsSum();
    void systemNotification();
    void systemNotificationPage();
};

void NotifyRecordsTest::pushSettings_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("label");
    QTest::newRow("empty") << QByteArray("{}") << false << "全天";
    QTest::newRow("off") << QByteArray(R"({"is_enabled":false})") << false << "已关闭";
    // The end time loses its seconds, so "22:00:00" is shown as 22:00.
    QTest::newRow("window") << QByteArray(R"({"notify_start":"09:00","notify_end":"22:00:00"})") << false
                            << "09:00-22:00";
    // A window that starts and ends at the same time gets the all-day label, not one for an empty
    // window.
    QTest::newRow("equal ends") << QByteArray(R"({"notify_start":"08:00","notify_end":"08:00"})") << false
                                << "全天";
    // The value of dnd_enabled does not affect the label, but the next row shows that its type is
    // still checked.
    QTest::newRow("dnd ignored") << QByteArray(R"({"dnd_enabled":true})") << false << "全天";
    QTest::newRow("dnd string") << QByteArray(R"({"dnd_enabled":"true"})") << true << "";
    // A number is not taken as a flag: 0 raises an error instead of meaning false.
    QTest::newRow("is_enabled number") << QByteArray(R"({"is_enabled":0})") << true << "";
}

void NotifyRecordsTest::pushSettings() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    QFETCH(QString, label);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, AppPushSettings::fromJson(jsonObject(json)));
        return;
    }
    QCOMPARE(AppPushSettings::fromJson(jsonObject(json)).summaryLabel(), label);
    // The constructor keeps empty times as they are, which leaves a bare dash. An object without
    // times gets the all-day label instead, as in the "empty" row.
    QCOMPARE(AppPushSettings(true, QString(), QString()).summaryLabel(), QStringLiteral("-"));
}

// Each value is a raw piece of JSON, with its own quotes if it is a string, because clockReaders()
// pastes it into an object. The bot and push settings share one expected column; the schedule has
// its own because it treats blank input differently.
void NotifyRecordsTest::clockReaders_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("botStart");
    QTest::addColumn<QString>("scheduleStart");
    // A short time is not padded to 07:05.
    QTest::newRow("four characters") << QByteArray(R"("7:05")") << "7:05"
                                     << "7:05";
    QTest::newRow("number") << QByteArray("9") << "9"
                            << "9";
    QTest::newRow("seconds cut") << QByteArray(R"("08:30:15")") << "08:30"
                                 << "08:30";
    QTest::newRow("padded") << QByteArray(R"("  10:15  ")") << "10:15"
                            << "10:15";
    // Here the readers part ways: blank or null becomes midnight for the bot and push settings,
    // but stays empty for a schedule.
    QTest::newRow("blank") << QByteArray(R"("   ")") << "00:00"
                           << "";
    QTest::newRow("null") << QByteArray("null") << "00:00"
                          << "";
    QTest::newRow("bool") << QByteArray("true") << "true"
                          << "true";
    // Other JSON types are turned into their text, so a malformed clock value does not stop the
    // whole record from loading.
    QTest::newRow("array never fails") << QByteArray("[1,2]") << "[1,2]"
                                       << "[1,2]";
}

void NotifyRecordsTest::clockReaders() {
    QFETCH(QByteArray, value);
    QFETCH(QString, botStart);
    QFETCH(QString, scheduleStart);
    QCOMPARE(NotifyBotSettings::fromJson(jsonObject("{\"notify_start\":" + value + "}")).notifyStart(),
             botStart);
    QCOMPARE(AppPushSettings::fromJson(jsonObject("{\"notify_start\":" + value + "}")).notifyStart(),
             botStart);
    QCOMPARE(NotifyBotSchedule::fromJson(jsonObject("{\"start_time\":" + value + "}")).startTime(),
             scheduleStart);
}

// The rows follow the order in which the label is decided: can_receive, then the token, the link,
// the enabled switch, and last the recipients. An earlier condition hides the later ones.
void NotifyRecordsTest::botSummary_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("label");
    QTest::newRow("can receive wins")
        << QByteArray(R"({"can_receive":true})") << false << "已开启 · 匹配后转发消息链接";
    // The chat id makes the bot linked, yet the label still reports the missing token because that
    // is decided first.
    QTest::newRow("no token") << QByteArray(R"({"chat_id":"1","is_enabled":true})") << true << "未设置";
    // A chat id made only of spaces does not count as a link.
    QTest::newRow("token, unlinked") << QByteArray(R"({"has_bot_token":true,"chat_id":"  "})") << false
                                     << "待绑定接收账号";
    // Linked recipients are enough for a link without a chat id of the bot's own. With is_enabled
    // absent the bot counts as off.
    QTest::newRow("linked, disabled") << QByteArray(R"({"has_bot_token":true,"linked_recipient_count":2})")
                                      << true << "已关闭 · 使用 App 推送";
    QTest::newRow("enabled, enabled recipient")
        << QByteArray(
               R"({"has_bot_token":true,"is_enabled":true,"linked_recipient_count":2,"enabled_linked_recipient_count":1})")
        << true << "暂不可用";
    // The bot's own chat can stand in for an enabled recipient: both counts are absent, yet the
    // label is not the one for recipients that are switched off.
    QTest::newRow("enabled, own chat")
        << QByteArray(R"({"has_bot_token":true,"is_enabled":true,"chat_id":"5"})") << true << "暂不可用";
    // Two recipients are linked but the enabled count is absent and so reads as none, which gives
    // this label its own case.
    QTest::newRow("enabled, recipients all off")
        << QByteArray(R"({"has_bot_token":true,"is_enabled":true,"linked_recipient_count":2})") << true
        << "接收账号未启用";
}

void NotifyRecordsTest::botSummary() {
    QFETCH(QByteArray, json);
    QFETCH(bool, linked);
    QFETCH(QString, label);
    const NotifyBotSettings bot = NotifyBotSettings::fromJson(jsonObject(json));
    QCOMPARE(bot.isLinked(), linked);
    QCOMPARE(bot.summaryLabel(), label);
}

// Unlike the clock fields, these are not converted from another type. A numeric chat_id is an
// error here, whereas a route takes its telegram_chat_id as a number.
void NotifyRecordsTest::botTypeErrors_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("recipient_username number") << QByteArray(R"({"recipient_username":1})");
    QTest::newRow("status bool") << QByteArray(R"({"status":true})");
    QTest::newRow("deep_link number") << QByteArray(R"({"deep_link":2})");
    QTest::newRow("last_error array") << QByteArray(R"({"last_error":[]})");
    QTest::newRow("chat_id number") << QByteArray(R"({"chat_id":123})");
    QTest::newRow("telegram_api_id string") << QByteArray(R"({"telegram_api_id":"1"})");
}

void NotifyRecordsTest::botTypeErrors() {
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, NotifyBotSettings::fromJson(jsonObject(json)));
}

void NotifyRecordsTest::recipientLinked_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("linked");
    QTest::newRow("chat id, is_linked false")
        << QByteArray(R"({"chat_id":"5","is_linked":false})") << false << true;
    // A chat id settles the question before is_linked is read, so the wrong type goes unnoticed.
    // In the next row the chat id is blank, is_linked has to be read, and the same value raises an
    // error.
    QTest::newRow("chat id, is_linked wrong type")
        << QByteArray(R"({"chat_id":"5","is_linked":"no"})") << false << true;
    QTest::newRow("no chat id, wrong type")
        << QByteArray(R"({"chat_id":" ","is_linked":"no"})") << true << false;
    QTest::newRow("no chat id, true") << QByteArray(R"({"is_linked":true})") << false << true;
    QTest::newRow("nothing") << QByteArray("{}") << false << false;
}

void NotifyRecordsTest::recipientLinked() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    QFETCH(bool, linked);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, NotifyBotRecipient::fromJson(jsonObject(json)));
        return;
    }
    QCOMPARE(NotifyBotRecipient::fromJson(jsonObject(json)).isLinked(), linked);
}

// The name is taken from the username, then the label, then the chat id, and the first that is not
// blank wins.
void NotifyRecordsTest::recipientDisplayName_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::newRow("letters") << QByteArray(R"({"recipient_username":" alice "})") << "@alice";
    QTest::newRow("with at") << QByteArray(R"({"recipient_username":"@alice"})") << "@alice";
    // A username that looks like a phone number is shown without an added @. This one has a
    // leading plus and nine digits; the next row has only seven and is treated as a handle.
    QTest::newRow("phone") << QByteArray(R"({"recipient_username":"+1 (555) 123-45"})") << "+1 (555) 123-45";
    QTest::newRow("phone, 7 digits") << QByteArray(R"({"recipient_username":"+1 555-123"})") << "@+1 555-123";
    // Ten digits would be enough for a phone number, but without the plus this is a handle.
    QTest::newRow("digits without plus")
        << QByteArray(R"({"recipient_username":"5551234567"})") << "@5551234567";
    QTest::newRow("phone with letter")
        << QByteArray(R"({"recipient_username":"+1555123456x"})") << "@+1555123456x";
    QTest::newRow("label") << QByteArray(R"({"recipient_username":" ","label":" L "})") << "L";
    // The chat id is returned with its spaces, unlike the username and label, which are trimmed.
    // One made only of spaces still counts as absent, as the next row shows.
    QTest::newRow("chat id as stored") << QByteArray(R"({"chat_id":" 42 "})") << " 42 ";
    QTest::newRow("nothing") << QByteArray(R"({"chat_id":"  "})") << "未绑定";
}

void NotifyRecordsTest::recipientDisplayName() {
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QCOMPARE(NotifyBotRecipient::fromJson(jsonObject(json)).displayName(), name);
}

// Neither is_linked nor the unknown key is written back, so the expected text ends at last_error.
void NotifyRecordsTest::recipientRoundTrip() {
    const NotifyBotRecipient recipient = NotifyBotRecipient::fromJson(jsonObject(
        R"({"id":3,"notify_bot_id":9,"chat_id":"-1001234567890","recipient_username":"u","label":"L",
            "is_enabled":false,"sort_order":2,"last_error":"e","is_linked":true,"extra":1})"));
    // On the wire in the service's order, not sorted.
    QCOMPARE(recipient.toJson().toJson(),
             QByteArray(R"({"id":3,"notify_bot_id":9,"chat_id":"-1001234567890","recipient_username":"u",)"
                        R"("label":"L","is_enabled":false,"sort_order":2,"last_error":"e"})"));
    // A QJsonObject keeps its keys sorted, so the order can only be checked on the bytes above.
    // The object serves for checking single values.
    const QJsonObject sent = recipient.toJson().toObject();
    QCOMPARE(sent.value("id").toInteger(), 3);
    QCOMPARE(sent.value("notify_bot_id").toInteger(), 9);
    QCOMPARE(sent.value("chat_id").toString(), QStringLiteral("-1001234567890"));
    // The default passed is true, so a missing key would fail the comparison instead of passing
    // for false.
    QCOMPARE(sent.value("is_enabled").toBool(true), false);
    QCOMPARE(sent.value("sort_order").toInteger(), 2);
    const NotifyBotRecipient again = NotifyBotRecipient::fromJson(sent);
    // Writing what was just read must give the same object, so nothing that is sent gets lost or
    // changed on the way back.
    QCOMPARE(again.toJson().toObject(), sent);
    QCOMPARE(NotifyBotRecipient::fromJson(QJsonObject()).isEnabled(), true);
}

void NotifyRecordsTest::schedule() {
    const NotifyBotSchedule empty = NotifyBotSchedule::fromJson(QJsonObject());
    QCOMPARE(empty.weekday(), 1);
    QCOMPARE(empty.isEnabled(), true);
    // A missing start stays empty here and does not become midnight as it does for the bot
    // settings.
    QCOMPARE(empty.startTime(), QString());
    const NotifyBotSchedule schedule = NotifyBotSchedule::fromJson(jsonObject(
        R"({"id":1,"notify_bot_id":2,"recipient_id":3,"weekday":7,"start_time":"08:00:00","end_time":"18:30",
            "is_enabled":false,"sort_order":4})"));
    // The schedule's id and notify_bot_id are read but not written, unlike those of a recipient,
    // and the start time goes out without its seconds.
    QCOMPARE(schedule.toJson().toJson(),
             QByteArray(R"({"recipient_id":3,"weekday":7,"start_time":"08:00","end_time":"18:30",)"
                        R"("is_enabled":false,"sort_order":4})"));
    const QJsonObject sent = schedule.toJson().toObject();
    QCOMPARE(sent.value("start_time").toString(), QStringLiteral("08:00"));
    QCOMPARE(sent.value("weekday").toInteger(), 7);
    QCOMPARE(NotifyBotSchedule::fromJson(sent).toJson().toObject(), sent);
    // The leniency of the clock fields does not extend to numbers: an id or weekday given as text
    // is an error.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, NotifyBotSchedule::fromJson(jsonObject(R"({"id":"1"})")));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, NotifyBotSchedule::fromJson(jsonObject(R"({"weekday":"1"})")));
}

void NotifyRecordsTest::route() {
    // The entries of telegram_chat_ids may be of mixed types, null included, without an error. A
    // null notify_bot_id reads as 0.
    const NotifyBotRoute route = NotifyBotRoute::fromJson(jsonObject(
        R"({"telegram_chat_id":-1001234567890,"notify_bot_id":null,"telegram_chat_ids":["x",null,{}],
            "subscription_ids":[1,"2"],"all_chats":true})"));
    QCOMPARE(route.telegramChatId(), -1001234567890LL);
    QCOMPARE(route.notifyBotId(), 0);
    // Only the container is checked for this list: 5 is not an array, so it raises an error where
    // odd entries did not.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             NotifyBotRoute::fromJson(jsonObject(R"({"telegram_chat_ids":5})")));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             NotifyBotRoute::fromJson(jsonObject(R"({"all_subscriptions":1})")));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             NotifyBotRoute::fromJson(jsonObject(R"({"telegram_chat_id":"5"})")));
}

void NotifyRecordsTest::relayStats_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::newRow("empty") << QByteArray("{}") << false;
    QTest::newRow("full")
        << QByteArray(
               R"({"range":"7d","total_sent":5,"by_recipient":[{"recipient_id":1,"username":"u","label":"l",
                         "chat_id":"c","sent":1,"failed":0}],"by_slot":[{"weekday":1,"start":"a","end":"b","label":"l",
                         "sent":2}],"by_day":[{"date":"2024-01-01","sent":3}]})")
        << false;
    // An entry that is not an object is an error in these lists, while a notification page skips
    // such entries.
    QTest::newRow("number in by_day") << QByteArray(R"({"by_day":[1]})") << true;
    QTest::newRow("by_day not array") << QByteArray(R"({"by_day":{}})") << true;
    // A wrong type deep inside one entry fails the whole record, and the same holds for slots and
    // recipients below.
    QTest::newRow("bad day field") << QByteArray(R"({"by_day":[{"date":1}]})") << true;
    QTest::newRow("bad slot field") << QByteArray(R"({"by_slot":[{"weekday":"mon"}]})") << true;
    QTest::newRow("bad recipient field") << QByteArray(R"({"by_recipient":[{"chat_id":1}]})") << true;
    QTest::newRow("range number") << QByteArray(R"({"range":7})") << true;
    QTest::newRow("total string") << QByteArray(R"({"total_sent":"5"})") << true;
}

void NotifyRecordsTest::relayStats() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    // The good rows compare nothing: the test passes if fromJson() returns, and an exception that
    // escapes fails it.
    if (fails)
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, NotifyBotRelayStats::fromJson(jsonObject(json)));
    else
        NotifyBotRelayStats::fromJson(jsonObject(json));
}

void NotifyRecordsTest::relayStatsSum() {
    const NotifyBotRelayStats a = NotifyBotRelayStats::fromJson(
        jsonObject(R"({"total_sent":5,"total_failed":1,"total_messages":6,"unique_recipients":2})"));
    const NotifyBotRelayStats b(10, 2, 12, 3);
    // Starts from an empty record, which must add nothing: 0 + 5 + 10 gives 15 sent. Unique
    // recipients are simply added as well, 2 + 3 = 5, because the records hold counts and not who
    // was counted.
    const NotifyBotRelayStats sum = NotifyBotRelayStats() + a + b;
    QCOMPARE(sum.totalSent(), 15);
    QCOMPARE(sum.totalFailed(), 3);
    QCOMPARE(sum.totalMessages(), 18);
    QCOMPARE(sum.uniqueRecipients(), 5);
    // Adding 5 to the largest value must stay at the largest value, because signed overflow is
    // undefined behaviour in C++.
    const NotifyBotRelayStats huge(std::numeric_limits<qint64>::max(), 0, 0, 0);
    QCOMPARE((huge + a).totalSent(), std::numeric_limits<qint64>::max());
}

void NotifyRecordsTest::systemNotification() {
    const SystemNotificationRecord defaults = SystemNotificationRecord::fromJson(QJsonObject());
    QCOMPARE(defaults.category(), QStringLiteral("system"));
    QCOMPARE(defaults.tone(), QStringLiteral("info"));
    QVERIFY(defaults.payload().isEmpty());
    QVERIFY(!defaults.readAt());
    // The defaults "system" and "info" apply to absent keys only; an empty string that was sent is
    // kept as it is.
    const SystemNotificationRecord empties =
        SystemNotificationRecord::fromJson(jsonObject(R"({"category":"","tone":"","payload":{"k":[1]},
                                                           "read_at":"2024-01-01T00:00:00Z"})"));
    QCOMPARE(empties.category(), QString());
    QCOMPARE(empties.tone(), QString());
    QCOMPARE(empties.payload().value("k").toArray().size(), 1);
    QVERIFY(empties.readAt());
    // The payload has to be an object, so an array is refused even when it is empty.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             SystemNotificationRecord::fromJson(jsonObject(R"({"payload":[]})")));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             SystemNotificationRecord::fromJson(jsonObject(R"({"read_at":true})")));
}

void NotifyRecordsTest::systemNotificationPage() {
    const SystemNotificationPageData page = SystemNotificationPageData::fromJson(
        jsonObject(R"({"items":[{"id":1},"x",2,null,{"id":2}],"unread_count":4,"total":9})"));
    // The string, the number and the null are dropped, so of five entries two remain and the one
    // with id 2 moves up to index 1.
    QCOMPARE(page.items().size(), 2);
    QCOMPARE(page.items().at(1).id(), 2);
    QCOMPARE(page.unreadCount(), 4);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             SystemNotificationPageData::fromJson(jsonObject(R"({"total":"9"})")));
    // Skipping covers only entries that are not objects. An object with a field of the wrong type
    // fails the whole page.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             SystemNotificationPageData::fromJson(jsonObject(R"({"items":[{"title":1}]})")));
}

// These tests need no GUI application. The moc output follows because the class with Q_OBJECT is
// defined in this .cpp.
QTEST_GUILESS_MAIN(NotifyRecordsTest)
#include "tst_notify_records.moc"
