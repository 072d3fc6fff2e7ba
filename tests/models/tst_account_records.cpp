/*
 * Checks how the account-side records read JSON and what they derive from it: the me payload, the
 * auth session, the user and the subscription. A test builds a small JSON object, hands it to a
 * record's fromJson and compares the getters; a wrongly typed field is expected to surface as
 * JsonTypeError. Tests with a table take it from the _data slot of the same name, which Qt Test
 * runs first and whose columns QFETCH reads by name. No state passes between the tests, so each
 * can run alone.
 */
#include "json_fixture.h"
#include "models/auth_session.h"
#include "models/feed_item.h"
#include "models/me_payload.h"

#include <QtTest>

// Qt Test finds its tests as private slots through the meta-object, so a check declared outside
// that section compiles but never runs.
class AccountRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyMePayload();
    // The suffix _data ties a table to its test. Renaming one of the two without the other leaves
    // QFETCH without data, which stops the run.
    void mePayloadFailures_data();
    void mePayloadFailures();
    void mePayloadReadsNested();
    void authSession();
    void userDisplayName_data();
    void userDisplayName();
    void authSourceLabel_data();
    void authSourceLabel();
    void loginFlags_data();
    void loginFlags();
    void copyWithLanguage();
    void subscriptionReading();
    void subscriptionLabels_data();
    void subscriptionLabels();
    void matchesFeedItem_data();
    void matchesFeedItem();
};

void AccountRecordsTest::emptyMePayload() {
    // No key is required: an empty object still gives a complete payload, with a default user of
    // id 0 and push settings that are switched on.
    const MePayload me = MePayload::fromJson(QJsonObject());
    QCOMPARE(me.user().id(), 0);
    QVERIFY(me.user().email().isEmpty());
    QVERIFY(me.subscriptions().isEmpty());
    QVERIFY(!me.notifyBot());
    QCOMPARE(me.appPushSettings().isEnabled(), true);
    QCOMPARE(me.appPushSettings().notifyStart(), QStringLiteral("00:00"));
    QCOMPARE(me.appPushSettings().notifyEnd(), QStringLiteral("00:00"));
}

void AccountRecordsTest::mePayloadFailures_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    // One good element does not rescue the list: the object with id 1 is fine, but the 2 after it
    // fails the whole payload.
    QTest::newRow("number among subscriptions") << QByteArray(R"({"subscriptions":[{"id":1},2]})") << true;
    QTest::newRow("bad subscription field")
        << QByteArray(R"({"subscriptions":[{"is_enabled":"yes"}]})") << true;
    QTest::newRow("user not object") << QByteArray(R"({"user":"me"})") << true;
    QTest::newRow("bad user field") << QByteArray(R"({"user":{"id":"1"}})") << true;
    QTest::newRow("push settings not object") << QByteArray(R"({"app_push_settings":[]})") << true;
    QTest::newRow("bad push field") << QByteArray(R"({"app_push_settings":{"is_enabled":1}})") << true;
    // A bot that is an object is read strictly, so has_bot_token as text throws. A notify_bot that
    // is no object at all, as in the next row, means no bot instead.
    QTest::newRow("bad field inside bot") << QByteArray(R"({"notify_bot":{"has_bot_token":"no"}})") << true;
    QTest::newRow("bot not object gives no bot") << QByteArray(R"({"notify_bot":"none"})") << false;
    // A null counts as absent even where another wrong type throws: "user":"me" fails above,
    // "user":null does not.
    QTest::newRow("nulls")
        << QByteArray(R"({"user":null,"subscriptions":null,"notify_bot":null,"app_push_settings":null})")
        << false;
}

void AccountRecordsTest::mePayloadFailures() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    // Rows that must not fail check two things: that parsing throws nothing, since a stray
    // exception would fail the test, and that no bot comes out. A new row of that kind must
    // therefore carry no readable notify_bot.
    if (fails)
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, MePayload::fromJson(jsonObject(json)));
    else
        QVERIFY(!MePayload::fromJson(jsonObject(json)).notifyBot());
}

void AccountRecordsTest::mePayloadReadsNested() {
    // The user, the bot and the subscriptions carry different ids (9, 4, 1 and 2), so a mix-up
    // between the nested objects cannot pass.
    const MePayload me = MePayload::fromJson(jsonObject(
        R"({"user":{"id":9,"display_name":"Ann"},"subscriptions":[{"id":1},{"id":2,"is_enabled":false}],
            "notify_bot":{"id":4,"bot_username":"b"},"app_push_settings":{"is_enabled":false}})"));
    QCOMPARE(me.user().id(), 9);
    QCOMPARE(me.subscriptions().size(), 2);
    // The first subscription leaves is_enabled out and the second sets it to false, so the pair
    // tells the default from a value that was read.
    QCOMPARE(me.subscriptions().at(0).isEnabled(), true);
    QCOMPARE(me.subscriptions().at(1).isEnabled(), false);
    // QVERIFY leaves the test when it fails, so the dereference that follows is reached only with
    // a bot present.
    QVERIFY(me.notifyBot());
    QCOMPARE(me.notifyBot()->id(), 4);
    QCOMPARE(me.appPushSettings().isEnabled(), false);
}

void AccountRecordsTest::authSession() {
    // The text holds no user, yet the session still has one: the default user of id 0, whose
    // display name is made from that id.
    const AuthSession session = AuthSession::fromJson(jsonObject(R"({"token":"t0k","expires_in":3600})"));
    QCOMPARE(session.token(), QStringLiteral("t0k"));
    QCOMPARE(session.user().id(), 0);
    QCOMPARE(session.user().displayName(), QStringLiteral("用户0"));
    // The text 3600 is refused and not converted, although its digits would parse as a number.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, AuthSession::fromJson(jsonObject(R"({"expires_in":"3600"})")));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, AuthSession::fromJson(jsonObject(R"({"token":1})")));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, AuthSession::fromJson(jsonObject(R"({"user":true})")));
}

void AccountRecordsTest::userDisplayName_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::newRow("set") << QByteArray(R"({"id":42,"display_name":"  Ann  "})") << "Ann";
    // A name of spaces alone counts as unset, and 用户 followed by the id stands in: id 42 gives
    // 用户42.
    QTest::newRow("blank") << QByteArray(R"({"id":42,"display_name":"   "})") << "用户42";
    QTest::newRow("absent") << QByteArray(R"({"id":7})") << "用户7";
}

void AccountRecordsTest::userDisplayName() {
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QCOMPARE(AppUser::fromJson(jsonObject(json)).displayName(), name);
}

void AccountRecordsTest::authSourceLabel_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("label");
    // The source is compared without its padding and without regard to case, so "  GOOGLE  " still
    // gets the label Google.
    QTest::newRow("google caps padded") << "  GOOGLE  "
                                        << "Google";
    QTest::newRow("apple") << "apple"
                           << "Apple";
    QTest::newRow("telegram") << "Telegram"
                              << "Telegram";
    QTest::newRow("email") << "email"
                           << "邮箱";
    // A source without a label of its own gets the same general label as a blank one, so the user
    // interface has a text in both cases.
    QTest::newRow("other") << "github"
                           << "账号";
    QTest::newRow("blank") << "  "
                           << "账号";
}

void AccountRecordsTest::authSourceLabel() {
    QFETCH(QString, source);
    QFETCH(QString, label);
    QJsonObject json;
    // Inserting the value directly spares it any JSON escaping, whatever characters a new row
    // holds.
    json.insert(QStringLiteral("auth_source"), source);
    QCOMPARE(AppUser::fromJson(json).authSourceLabel(), label);
}

void AccountRecordsTest::loginFlags_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("hasLoginEmail");
    QTest::addColumn<bool>("hasEmailLogin");
    QTest::addColumn<bool>("hasGoogle");
    QTest::addColumn<bool>("hasApple");
    // The four flags follow the column order: login email, email login, Google, Apple. An email
    // login needs both the switch and a readable address, so the switch with an address of spaces
    // sets neither of the first two.
    QTest::newRow("enabled, blank email") << QByteArray(R"({"email_login_enabled":true,"login_email":"  "})")
                                          << false << false << false << false;
    // An address without the switch is a login email but not yet an email login; the next row adds
    // the switch and sets both.
    QTest::newRow("email not enabled")
        << QByteArray(R"({"login_email":"a@b.c"})") << true << false << false << false;
    QTest::newRow("email enabled") << QByteArray(R"({"login_email":"a@b.c","email_login_enabled":true})")
                                   << true << true << false << false;
    // A bound id counts when it holds more than spaces: " g " does, while the lone space and the
    // empty text in the next row do not.
    QTest::newRow("bound accounts") << QByteArray(R"({"google_user_id":" g ","apple_user_id":"a"})") << false
                                    << false << true << true;
    QTest::newRow("blank bound ids") << QByteArray(R"({"google_user_id":" ","apple_user_id":""})") << false
                                     << false << false << false;
}

void AccountRecordsTest::loginFlags() {
    QFETCH(QByteArray, json);
    QFETCH(bool, hasLoginEmail);
    QFETCH(bool, hasEmailLogin);
    QFETCH(bool, hasGoogle);
    QFETCH(bool, hasApple);
    const AppUser user = AppUser::fromJson(jsonObject(json));
    QCOMPARE(user.hasLoginEmail(), hasLoginEmail);
    QCOMPARE(user.hasEmailLogin(), hasEmailLogin);
    QCOMPARE(user.hasGoogleLogin(), hasGoogle);
    QCOMPARE(user.hasAppleLogin(), hasApple);
}

void AccountRecordsTest::copyWithLanguage() {
    const AppUser user = AppUser::fromJson(jsonObject(
        R"({"id":5,"email":"e","display_name":"D","preferred_language":"de","photo_url":"p","auth_source":"email"})"));
    // An explicit null string clears the language, while copyWith() without an argument keeps de,
    // as checked below. Giving the parameter a plain QString() as its default would merge the two
    // cases and break one of these checks.
    const AppUser cleared = user.copyWith(QString());
    // QString treats null and empty as equal in a comparison, so this holds for either.
    QCOMPARE(cleared.preferredLanguage(), QString());
    QCOMPARE(cleared.id(), 5);
    QCOMPARE(cleared.email(), QStringLiteral("e"));
    QCOMPARE(cleared.photoUrl(), QStringLiteral("p"));
    QCOMPARE(user.copyWith(QStringLiteral("fr")).preferredLanguage(), QStringLiteral("fr"));
    QCOMPARE(user.copyWith().preferredLanguage(), QStringLiteral("de"));
    // The source record is read after the copies were made, which shows that none of them changed
    // it.
    QCOMPARE(user.preferredLanguage(), QStringLiteral("de"));
}

void AccountRecordsTest::subscriptionReading() {
    // Each element becomes its trimmed text: " a " gives a, null gives the word null and 7 gives
    // 7. The empty text alone drops out, so five elements leave four keywords.
    const SubscriptionRecord record = SubscriptionRecord::fromJson(
        jsonObject(R"({"id":3,"keywords":[" a ",null,"","b",7],"source_chat_id":"-1001"})"));
    // The extra parentheses keep the macro from taking the commas inside the braces as argument
    // separators.
    QCOMPARE(record.keywords(), (QStringList{QStringLiteral("a"), QStringLiteral("null"), QStringLiteral("b"),
                                             QStringLiteral("7")}));
    QCOMPARE(record.isEnabled(), true);
    // A number inside the list is tolerated, but the list itself has to be an array: the text a,b
    // is not split at its comma.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             SubscriptionRecord::fromJson(jsonObject(R"({"keywords":"a,b"})")));
    // The chat id has to arrive as text, so the number -1001 throws where "-1001" was accepted
    // above.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             SubscriptionRecord::fromJson(jsonObject(R"({"source_chat_id":-1001})")));
}

void AccountRecordsTest::subscriptionLabels_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("keywordLabel");
    QTest::addColumn<QString>("sourceLabel");
    QTest::addColumn<QString>("shortLabel");
    // An empty list falls back to the single keyword, trimmed from "  k  " to k. Without a source
    // the short label is the keyword label alone, with no separator left hanging.
    QTest::newRow("padded single keyword") << QByteArray(R"({"keywords":[],"keyword":"  k  "})") << "k"
                                           << ""
                                           << "k";
    // With no readable keyword the placeholder serves as the keyword label and therefore as the
    // short label too.
    QTest::newRow("nothing") << QByteArray(R"({"keyword":"  "})") << "未命名订阅"
                             << ""
                             << "未命名订阅";
    // A filled list wins over the single keyword, so x does not appear. The entries are joined by
    // 、 and the source follows after a spaced dot.
    QTest::newRow("list with title") << QByteArray(
                                            R"({"keywords":["a","b"],"keyword":"x","source_chat_title":"T"})")
                                     << "a、b"
                                     << "T"
                                     << "a、b · T";
    // A title of one space is passed over, and source_name, trimmed from " N " to N, takes its
    // place.
    QTest::newRow("source name") << QByteArray(
                                        R"({"keyword":"k","source_chat_title":" ","source_name":" N "})")
                                 << "k"
                                 << "N"
                                 << "k · N";
    QTest::newRow("source code") << QByteArray(R"({"keyword":"k","source_code":" c "})") << "k"
                                 << "c"
                                 << "k · c";
    // The chat id is no label.
    QTest::newRow("chat id only") << QByteArray(R"({"keyword":"k","source_chat_id":"-1001"})") << "k"
                                  << ""
                                  << "k";
    QTest::newRow("title before chat id")
        << QByteArray(R"({"keyword":"k","source_chat_id":"-1001","source_chat_title":"T"})") << "k"
        << "T"
        << "k · T";
}

void AccountRecordsTest::subscriptionLabels() {
    QFETCH(QByteArray, json);
    QFETCH(QString, keywordLabel);
    QFETCH(QString, sourceLabel);
    QFETCH(QString, shortLabel);
    const SubscriptionRecord record = SubscriptionRecord::fromJson(jsonObject(json));
    QCOMPARE(record.keywordDisplayLabel(), keywordLabel);
    QCOMPARE(record.sourceDisplayLabel(), sourceLabel);
    QCOMPARE(record.shortLabel(), shortLabel);
}

void AccountRecordsTest::matchesFeedItem_data() {
    QTest::addColumn<QByteArray>("subscription");
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<bool>("matches");
    // Most of the table runs against this one item. Its chat id is padded and its text has BTC in
    // capitals, so the rows can probe trimming and letter case from the subscription's side.
    const QByteArray item = R"({"external_chat_id":"  C  ","source_code":"code1","external_chat_name":"Title",
                                "content_text":"Buy BTC now"})";
    // A subscription that names no source and no keyword restricts nothing, so the item passes.
    QTest::newRow("all sources, no keywords") << QByteArray("{}") << item << true;
    QTest::newRow("chat id, padded on the item") << QByteArray(R"({"source_chat_id":"C"})") << item << true;
    QTest::newRow("other chat") << QByteArray(R"({"source_chat_id":"D"})") << item << false;
    // The source fields are alternatives: D is not the item's chat, but code1 is its code, and one
    // hit is enough. Demanding agreement in each given field would turn this row and the next one
    // false.
    QTest::newRow("other chat but same code")
        << QByteArray(R"({"source_chat_id":"D","source_code":"code1"})") << item << true;
    QTest::newRow("other chat but same title")
        << QByteArray(R"({"source_chat_id":"D","source_chat_title":" Title "})") << item << true;
    // Source fields respect letter case, CODE1 against code1, whereas keywords do not: btc finds
    // BTC in the row below.
    QTest::newRow("case-sensitive source") << QByteArray(R"({"source_code":"CODE1"})") << item << false;
    // Keywords are alternatives as well: eth is nowhere in the item, and btc carries the match by
    // itself.
    QTest::newRow("keyword list, second matches")
        << QByteArray(R"({"source_chat_id":"C","keywords":["eth","btc"]})") << item << true;
    QTest::newRow("keyword list, none matches")
        << QByteArray(R"({"keywords":["eth","sol"]})") << item << false;
    QTest::newRow("single keyword") << QByteArray(R"({"keyword":"  buy  "})") << item << true;
    // matchesFeedItem() ignores is_enabled, so a caller that wants disabled subscriptions left out
    // has to test isEnabled() itself.
    QTest::newRow("disabled is the caller's business")
        << QByteArray(R"({"is_enabled":false})") << item << true;
    // The null becomes a real keyword, which the title x does not contain. If nulls were dropped,
    // the list would be empty and the subscription would match this item.
    QTest::newRow("null keyword element is the word null")
        << QByteArray(R"({"keywords":[null]})") << QByteArray(R"({"title":"x"})") << false;
    QTest::newRow("null keyword element meets a null tag")
        << QByteArray(R"({"keywords":[null]})") << QByteArray(R"({"tags":[null],"title":"x"})") << true;
}

void AccountRecordsTest::matchesFeedItem() {
    QFETCH(QByteArray, subscription);
    QFETCH(QByteArray, item);
    QFETCH(bool, matches);
    // Both sides pass through their own fromJson, so a row depends on how ids, keywords and tags
    // are read as well as on the comparison.
    QCOMPARE(SubscriptionRecord::fromJson(jsonObject(subscription))
                 .matchesFeedItem(FeedItem::fromJson(jsonObject(item))),
             matches);
}

// The tests run under a QCoreApplication, so no display is needed. Since the class is declared in
// a .cpp file, moc's output for it has to be included below.
QTEST_GUILESS_MAIN(AccountRecordsTest)
#include "tst_account_records.moc"
