/*
 * Checks how Telegram accounts, API credentials and dialogs are read from JSON and what their
 * getters derive from the stored fields. Tables pair raw JSON with expected states, names or
 * labels, and the matching tests parse a row and compare, or expect JsonTypeError. The records
 * differ in strictness: a dialog's chat_id accepts text and falls back to 0, while an account's
 * chat list and tg_api_id refuse strings. Some values are trimmed and lowercased and others kept
 * verbatim, so a rule from one record cannot be assumed for another.
 */
#include "json_fixture.h"
#include "models/telegram_account_record.h"
#include "models/telegram_api_credential.h"
#include "models/telegram_dialog_item.h"

#include <QtTest>

// Every test here builds its own record from a row or a literal, so a new case usually means a new
// row in the _data slot and no change to the test body.
class TelegramRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void accountStates_data();
    void accountStates();
    void listenChatIds_data();
    void listenChatIds();
    void accountNames_data();
    void accountNames();
    void accountTypeErrors_data();
    void accountTypeErrors();
    void credential();
    void dialogItem_data();
    void dialogItem();
    void dialogTypeErrors_data();
    void dialogTypeErrors();
};

// Four flags derive from two strings. Authorized follows login_status alone; listening also needs
// status "running". A pending code covers "code_sent" and "needs_password", and the latter also
// sets needsPassword.
void TelegramRecordsTest::accountStates_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("loginStatus");
    QTest::addColumn<bool>("authorized");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("pendingCode");
    QTest::addColumn<bool>("needsPassword");
    QTest::newRow("defaults") << QByteArray("{}") << "disabled"
                              << "idle" << false << false << false << false;
    // Null is treated like a missing key and gets the defaults, whereas the empty strings in the
    // next row are kept as they are.
    QTest::newRow("null defaults") << QByteArray(R"({"status":null,"login_status":null})") << "disabled"
                                   << "idle" << false << false << false << false;
    QTest::newRow("empty string stays") << QByteArray(R"({"status":"","login_status":""})") << ""
                                        << "" << false << false << false << false;
    // A running account whose login is unfinished is not listening, since status alone is not
    // enough.
    QTest::newRow("running, code sent")
        << QByteArray(R"({"status":"running","login_status":"code_sent"})") << "running"
        << "code_sent" << false << false << true << false;
    QTest::newRow("needs password") << QByteArray(R"({"login_status":"needs_password"})") << "disabled"
                                    << "needs_password" << false << false << true << true;
    QTest::newRow("listening") << QByteArray(R"({"status":"running","login_status":"authorized"})")
                               << "running"
                               << "authorized" << true << true << false << false;
    QTest::newRow("authorized, stopped")
        << QByteArray(R"({"status":"stopped","login_status":"authorized"})") << "stopped"
        << "authorized" << true << false << false << false;
    // States are matched exactly and stored without case folding, so "Authorized" sets no flag.
    // Dialog types, by contrast, are lowercased.
    QTest::newRow("case-sensitive") << QByteArray(R"({"status":"Running","login_status":"Authorized"})")
                                    << "Running"
                                    << "Authorized" << false << false << false << false;
}

void TelegramRecordsTest::accountStates() {
    QFETCH(QByteArray, json);
    QFETCH(QString, status);
    QFETCH(QString, loginStatus);
    QFETCH(bool, authorized);
    QFETCH(bool, listening);
    QFETCH(bool, pendingCode);
    QFETCH(bool, needsPassword);
    const TelegramAccountRecord account = TelegramAccountRecord::fromJson(jsonObject(json));
    QCOMPARE(account.status(), status);
    QCOMPARE(account.loginStatus(), loginStatus);
    QCOMPARE(account.isAuthorized(), authorized);
    QCOMPARE(account.isListening(), listening);
    QCOMPARE(account.hasPendingLoginCode(), pendingCode);
    QCOMPARE(account.needsPassword(), needsPassword);
}

// List elements must be JSON numbers. A missing or null list is an empty list, but a null inside
// the list is an error.
void TelegramRecordsTest::listenChatIds_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QList<qint64>>("ids");
    // Elements lose their fraction: 6.7 becomes 6, not 7.
    QTest::newRow("truncated") << QByteArray(R"({"listen_chat_ids":[5,6.7]})") << false
                               << QList<qint64>{5, 6};
    // This id does not fit in 32 bits but is below 2^53 in magnitude, so it survives exactly even
    // if the number passes through a double.
    QTest::newRow("64-bit chat ids") << QByteArray(R"({"listen_chat_ids":[-1001234567890123]})") << false
                                     << QList<qint64>{-1001234567890123LL};
    QTest::newRow("absent") << QByteArray("{}") << false << QList<qint64>{};
    QTest::newRow("null") << QByteArray(R"({"listen_chat_ids":null})") << false << QList<qint64>{};
    // One bad element rejects the whole account: the valid 5 is not returned as a partial list,
    // and "6" is not parsed as a number.
    QTest::newRow("string element") << QByteArray(R"({"listen_chat_ids":[5,"6"]})") << true
                                    << QList<qint64>{};
    QTest::newRow("null element") << QByteArray(R"({"listen_chat_ids":[null]})") << true << QList<qint64>{};
    QTest::newRow("not an array") << QByteArray(R"({"listen_chat_ids":5})") << true << QList<qint64>{};
}

void TelegramRecordsTest::listenChatIds() {
    QFETCH(QByteArray, json);
    QFETCH(bool, fails);
    QFETCH(QList<qint64>, ids);
    // The expected list in a failing row is a filler, and the early return keeps the parse below
    // from throwing outside the check.
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, TelegramAccountRecord::fromJson(jsonObject(json)));
        return;
    }
    QCOMPARE(TelegramAccountRecord::fromJson(jsonObject(json)).listenChatIds(), ids);
}

// The display name is the first non-empty value among name, tg_phone and code. The username label
// is built from name alone, so it stays empty when the display name comes from the phone or the
// code.
void TelegramRecordsTest::accountNames_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("usernameLabel");
    QTest::newRow("code only") << QByteArray(R"({"code":"acc1","name":"","tg_phone":""})") << "acc1"
                               << "";
    QTest::newRow("phone") << QByteArray(R"({"code":"acc1","tg_phone":"+100"})") << "+100"
                           << "";
    QTest::newRow("name") << QByteArray(R"({"code":"acc1","name":"bob"})") << "bob"
                          << "@bob";
    // An "@" already in front is not doubled, so both getters return the same text.
    QTest::newRow("name with at") << QByteArray(R"({"name":"@bob"})") << "@bob"
                                  << "@bob";
    // Nothing is trimmed here: a single space counts as a name, hides the code "c" and gives the
    // label "@ ".
    QTest::newRow("untrimmed") << QByteArray(R"({"name":" ","code":"c"})") << " "
                               << "@ ";
}

void TelegramRecordsTest::accountNames() {
    QFETCH(QByteArray, json);
    QFETCH(QString, displayName);
    QFETCH(QString, usernameLabel);
    const TelegramAccountRecord account = TelegramAccountRecord::fromJson(jsonObject(json));
    QCOMPARE(account.displayName(), displayName);
    QCOMPARE(account.usernameLabel(), usernameLabel);
}

// The string "77" is refused for tg_api_id although it holds digits; a false remark is refused as
// well instead of being taken as empty text.
void TelegramRecordsTest::accountTypeErrors_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("server_name number") << QByteArray(R"({"server_name":1})");
    QTest::newRow("remark bool") << QByteArray(R"({"remark":false})");
    QTest::newRow("tg_api_id string") << QByteArray(R"({"tg_api_id":"77"})");
    QTest::newRow("status number") << QByteArray(R"({"status":1})");
}

void TelegramRecordsTest::accountTypeErrors() {
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, TelegramAccountRecord::fromJson(jsonObject(json)));
}

// The label is the name when it is non-empty, otherwise "API " followed by the api_id.
void TelegramRecordsTest::credential() {
    QCOMPARE(TelegramApiCredential::fromJson(jsonObject(R"({"name":"","api_id":77})")).label(),
             QStringLiteral("API 77"));
    // Surrounding spaces are kept, so the label shows the name exactly as stored.
    QCOMPARE(TelegramApiCredential::fromJson(jsonObject(R"({"name":" main ","api_id":77})")).label(),
             QStringLiteral(" main "));
    // The fractional api_id checks truncation, 12.5 to 12, in a record where the other fields are
    // well-typed.
    const TelegramApiCredential full = TelegramApiCredential::fromJson(
        jsonObject(R"({"id":2,"username":"u","api_id":12.5,"api_hash":"h","phone":"+1","remark":"r"})"));
    QCOMPARE(full.apiId(), 12);
    QCOMPARE(full.apiHash(), QStringLiteral("h"));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, TelegramApiCredential::fromJson(jsonObject(R"({"remark":1})")));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             TelegramApiCredential::fromJson(jsonObject(R"({"api_hash":123})")));
}

// The type is chat_type, or type when that is missing or null, then trimmed and lowercased. Flags
// given in the JSON override those derived from the type. The kind label tests group first, then
// channel, then falls back to the type text, or to a generic word if the type is empty.
void TelegramRecordsTest::dialogItem_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("chatId");
    QTest::addColumn<QString>("chatType");
    QTest::addColumn<bool>("isGroup");
    QTest::addColumn<bool>("isChannel");
    QTest::addColumn<QString>("kind");
    // Padding around the digits is ignored, and the value needs 64 bits.
    QTest::newRow("padded digits") << QByteArray(R"({"chat_id":"  -1001234567890  "})")
                                   << qint64(-1001234567890LL) << "" << false << false << "会话";
    QTest::newRow("non-numeric id") << QByteArray(R"({"chat_id":"abc"})") << qint64(0) << "" << false << false
                                    << "会话";
    QTest::newRow("fractional id") << QByteArray(R"({"chat_id":12.9})") << qint64(12) << "" << false << false
                                   << "会话";
    QTest::newRow("bool id") << QByteArray(R"({"chat_id":true})") << qint64(0) << "" << false << false
                             << "会话";
    QTest::newRow("type fallback") << QByteArray(R"({"type":" Supergroup "})") << qint64(0) << "supergroup"
                                   << true << false << "群组";
    QTest::newRow("chat_type null falls back") << QByteArray(R"({"chat_type":null,"type":"megagroup"})")
                                               << qint64(0) << "megagroup" << true << false << "群组";
    // An explicit false beats the type "channel". With neither flag set, the kind label falls
    // through to the raw type, hence the untranslated "channel".
    QTest::newRow("explicit flag wins") << QByteArray(R"({"chat_type":"channel","is_channel":false})")
                                        << qint64(0) << "channel" << false << false << "channel";
    QTest::newRow("broadcast") << QByteArray(R"({"chat_type":"broadcast"})") << qint64(0) << "broadcast"
                               << false << true << "频道";
    // Both flags are true here: is_group comes from the JSON and is_channel from the type. The
    // group test runs first, so the group label wins.
    QTest::newRow("group flag beats type") << QByteArray(R"({"chat_type":"channel","is_group":true})")
                                           << qint64(0) << "channel" << true << true << "群组";
    // A numeric type is turned into text instead of being refused, unlike a numeric title.
    QTest::newRow("numeric type") << QByteArray(R"({"chat_type":5})") << qint64(0) << "5" << false << false
                                  << "5";
    QTest::newRow("user") << QByteArray(R"({"chat_type":"User"})") << qint64(0) << "user" << false << false
                          << "user";
}

void TelegramRecordsTest::dialogItem() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, chatId);
    QFETCH(QString, chatType);
    QFETCH(bool, isGroup);
    QFETCH(bool, isChannel);
    QFETCH(QString, kind);
    const TelegramDialogItem dialog = TelegramDialogItem::fromJson(jsonObject(json));
    QCOMPARE(dialog.chatId(), chatId);
    QCOMPARE(dialog.chatType(), chatType);
    QCOMPARE(dialog.isGroup(), isGroup);
    QCOMPARE(dialog.isChannel(), isChannel);
    QCOMPARE(dialog.kindLabel(), kind);
}

// Flags must be real booleans when present: "true" and 0 are errors, not values to interpret or
// reasons to derive the flag from the type.
void TelegramRecordsTest::dialogTypeErrors_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("title number") << QByteArray(R"({"title":1})");
    QTest::newRow("username array") << QByteArray(R"({"username":[]})");
    QTest::newRow("is_group string") << QByteArray(R"({"is_group":"true"})");
    QTest::newRow("is_channel number") << QByteArray(R"({"is_channel":0})");
}

void TelegramRecordsTest::dialogTypeErrors() {
    QFETCH(QByteArray, json);
    // Parsing alone must throw; a dialog with a bad field is never handed to the caller.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, TelegramDialogItem::fromJson(jsonObject(json)));
}

// This main belongs to its own test executable, separate from the support record tests, which
// define their own.
QTEST_GUILESS_MAIN(TelegramRecordsTest)
#include "tst_telegram_records.moc"
