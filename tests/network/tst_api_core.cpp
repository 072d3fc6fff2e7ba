// Pure parts of the API client: settings, error texts and log forms.
#include "base/utils/json_body.h"
#include "network/log_redaction.h"
#include "network/ostrel_api_client.h"
#include "network/ostrel_realtime_client.h"
#include "network/secure_transport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Checks the client's settings, error texts, JSON bodies and log forms by calling them directly
// and comparing results; no request is sent, and the address given to each client only fills a
// constructor argument. Qt Test calls a slot ending in _data first, then runs the slot of the same
// name once for each row, with QFETCH reading the columns by name and type. The class has no
// members, so tests share nothing and can run in any order.
class ApiCoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected form is trimmed, in lower case, with "-" for "_": "  ZH_CN " becomes "zh-cn".
    // "System" and an empty input name no language and end as "en".
    void languageCode_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("upper case with spaces") << "  ZH_CN "
                                                << "zh-cn";
        QTest::newRow("system") << "System"
                                << "en";
        QTest::newRow("empty") << ""
                               << "en";
        QTest::newRow("region") << "pt_BR"
                                << "pt-br";
    }
    void languageCode() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        OstrelApiClient client(QStringLiteral("https://127.0.0.1:1"));
        // Pins the start value before the setter runs. A new client for each row keeps an earlier
        // row's language out of this check.
        QCOMPARE(client.languageCode(), QStringLiteral("en"));
        client.setLanguageCode(input);
        QCOMPARE(client.languageCode(), expected);
    }

    void realtimeClientSharesTheTransport() {
        OstrelApiClient client(QStringLiteral("https://127.0.0.1:1/"));
        const auto first = client.createRealtimeClient();
        const auto second = client.createRealtimeClient();
        // Both clients are still held here, so different addresses mean two objects and not one
        // address used again after a release.
        QVERIFY(first && second && first.get() != second.get());
        // Compares addresses, not contents: the realtime client must point at the very transport
        // its API client owns.
        QCOMPARE(first->transport(), &client.transport());
    }

    // Surrounding spaces and the trailing slash go, a setting of only spaces counts as unset and
    // yields the built-in address, and a port such as 8443 stays.
    void baseUrl_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces and trailing slash") << " https://api.example.test/ "
                                                   << "https://api.example.test";
        QTest::newRow("blank") << "   "
                               << "https://built-in.example";
        QTest::newRow("as is") << "https://a.example:8443"
                               << "https://a.example:8443";
    }
    void baseUrl() {
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        QCOMPARE(resolveOstrelApiBaseUrl(setting, QStringLiteral("https://built-in.example")), expected);
    }

    // The rows fix the order of choice for the text: message_key, then error unless it reads like
    // a diagnostic, then message, and last a fallback chosen by status. An empty key column means
    // that no key is found.
    void errorText_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("key");
        QTest::newRow("key wins, trimmed")
            << QByteArray(R"({"message_key":"  auth.bad  ","error":"NullPointerException at x"})") << 400
            << "auth.bad"
            << "auth.bad";
        // The error text describes an internal failure, so the message field is shown to the user
        // in its place.
        QTest::newRow("diagnostic error skipped")
            << QByteArray(R"({"error":"decode failed: invalid json","message":"请求参数有误"})") << 422
            << "请求参数有误"
            << "";
        // "status=1" alone would look like a diagnostic, but the Chinese text around it marks the
        // error as written for users, so it wins over "x".
        QTest::newRow("chinese error with marker words kept")
            << QByteArray(R"({"error":"status=1 账号已停用","message":"x"})") << 400 << "status=1 账号已停用"
            << "";
        QTest::newRow("plain english error kept")
            << QByteArray(R"({"error":"Bot token rejected","message":"x"})") << 400 << "Bot token rejected"
            << "";
        // Texts come back untrimmed, spaces included, while keys are trimmed.
        QTest::newRow("msg") << QByteArray(R"({"msg":"  忙 "})") << 503 << "  忙 "
                             << "";
        // Unlike message_key, error_key does not become the text: the key is "k.x", yet the
        // message is the general fallback.
        QTest::newRow("error_key only")
            << QByteArray(R"({"error_key":" k.x "})") << 400 << "请求失败，请稍后重试。"
            << "k.x";
        // With an empty object only the status is left to decide: 401 asks for a new sign-in,
        // while 500 gets the general text.
        QTest::newRow("401 fallback") << QByteArray("{}") << 401 << "登录已失效，请重新登录。"
                                      << "";
        QTest::newRow("500 fallback") << QByteArray("{}") << 500 << "请求失败，请稍后重试。"
                                      << "";
        // A key of two spaces is empty once trimmed, so it neither hides the message nor is
        // returned as a key.
        QTest::newRow("blank key ignored")
            << QByteArray(R"({"message_key":"  ","message":"原因"})") << 400 << "原因"
            << "";
    }
    void errorText() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, key);
        // Invalid JSON gives an empty object here rather than an error, so a typo in a row's body
        // would test the fallback text instead.
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        QCOMPARE(OstrelApiClient::extractErrorMessage(object, status), message);
        QCOMPARE(OstrelApiClient::extractErrorMessageKey(object).value_or(QString()), key);
    }

    // "code" is secret only as the whole key, in either case: "source_code" and "codes" stay
    // readable, while "code_verifier" is secret in its own right. "email" is false because the log
    // form shortens its value to the ends instead of hiding it.
    void redactedKeys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("secret");
        for (const char *key : {"Authorization", "bot_token", "api_hash", "old_password", "id_token", "code",
                                "code_verifier", "CODE", "refreshToken", "client_secret", "apiKey"})
            QTest::newRow(key) << QString::fromLatin1(key) << true;
        for (const char *key : {"email", "purpose", "source_code", "codes", "name"})
            QTest::newRow(key) << QString::fromLatin1(key) << false;
    }
    void redactedKeys() {
        QFETCH(QString, key);
        QFETCH(bool, secret);
        QCOMPARE(LogRedaction::_shouldRedactKey(key), secret);
    }

    void logForm() {
        JsonBody body{{QStringLiteral("email"), QStringLiteral("a@b.c")},
                      {QStringLiteral("password"), QStringLiteral("hunter2")},
                      {QStringLiteral("items"), QJsonArray{1, 2, 3}},
                      {QStringLiteral("n"), 3.0},
                      {QStringLiteral("deep"),
                       QJsonObject{{QStringLiteral("inner"), QJsonObject{{QStringLiteral("x"), 1}}}}}};
        // Entries appear in the order they were added. The double 3.0 prints as 3, an array shows
        // only its length, and an object is written out one level down; the one inside it shows
        // only its keys and size.
        QCOMPARE(LogRedaction::_logMap(body.entries()),
                 QStringLiteral("{email: a***c, password: ***, items: <list length=3>, n: 3, "
                                "deep: {inner: {keys: [x], size: 1}}}"));
        // With 30 entries the line stops after 24, k00 to k23, and counts the other 6. Two-digit
        // numbers keep the names equally long, so a search for "k24" matches that entry alone.
        QList<QPair<QString, QJsonValue>> many;
        for (int i = 0; i < 30; ++i)
            many.append({QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), i});
        const QString line = LogRedaction::_logMap(many);
        QVERIFY(line.contains(QStringLiteral("k23: 23")));
        QVERIFY(!line.contains(QStringLiteral("k24")));
        QVERIFY(line.endsWith(QStringLiteral("...: 6 more keys}")));
        // Of 300 characters the first 240 stay, and the note gives the remaining 60.
        QCOMPARE(LogRedaction::_logValue(QString(300, QLatin1Char('x'))),
                 QString(240, QLatin1Char('x')) + QStringLiteral("...<truncated 60 chars>"));
    }

    // Both ends are shown only from three characters on; with one or two, the ends would be the
    // whole value.
    void maskedIdentifier_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("one character") << "a"
                                       << "***";
        QTest::newRow("two characters") << "ab"
                                        << "***";
        QTest::newRow("three characters") << "abc"
                                          << "a***c";
        QTest::newRow("e-mail address") << "demo@ostrel.dev"
                                        << "d***v";
        // Each emoji takes two UTF-16 units, so the ends must be cut by code point; cutting by
        // unit would leave half a surrogate pair.
        QTest::newRow("ends outside the BMP") << "😀mid😀"
                                              << "😀***😀";
        // Counting units would give four and show both emoji, which is the entire value; counting
        // code points gives two and hides it.
        QTest::newRow("two code points in four units") << "😀😀"
                                                       << "***";
    }
    void maskedIdentifier() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(LogRedaction::maskIdentifier(value), expected);
    }

    // E-mail addresses and device ids in logged bodies, at any depth the log
    // form shows values, keep only their ends.
    void personalValuesAreMaskedInLogForm_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // The keys come out sorted, not in the body's order, because a QJsonObject does not keep
        // insertion order.
        QTest::newRow("sign-in body")
            << QByteArray(R"({"email":"demo@ostrel.dev","password":"pw","device_id":"Qx7_device_Zz",)"
                          R"("platform":"linux"})")
            << "{device_id: Q***z, email: d***v, password: ***, platform: linux}";
        QTest::newRow("nested user")
            << QByteArray(R"({"user":{"id":7,"email":"a@b.io","login_email":"me@x.org"},"ok":true})")
            << "{ok: true, user: {email: a***o, id: 7, login_email: m***g}}";
        // Key matching ignores case and separators, so all three spellings are masked. Capitals
        // sort before small letters, which puts deviceId last.
        QTest::newRow("key spellings")
            << QByteArray(R"({"Email":"x@y.z","deviceId":"abcd","X-Device-Id":"wxyz"})")
            << "{Email: x***z, X-Device-Id: w***z, deviceId: a***d}";
        // An empty text stays empty instead of turning into "***", so the log still tells a blank
        // field from a filled one.
        QTest::newRow("short values") << QByteArray(R"({"email":"a","device_id":"ab","login_email":""})")
                                      << "{device_id: ***, email: ***, login_email: }";
        // Only texts are masked; null, numbers and booleans print as they are.
        QTest::newRow("not texts") << QByteArray(R"({"email":null,"device_id":42,"email_verified":true})")
                                   << "{device_id: 42, email: null, email_verified: true}";
        QTest::newRow("deeper levels show keys only")
            << QByteArray(R"({"a":{"b":{"email":"deep@x.io"}}})") << "{a: {b: {keys: [email], size: 1}}}";
    }
    void personalValuesAreMaskedInLogForm() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        QCOMPARE(LogRedaction::_logValue(object), expected);
        // The transport's previews mask the same values.
        const QString preview = SecureTransport::_bodyPreview(body);
        // Every row's preview is searched for the personal values of all rows. The quotes around
        // "ab" make it match only as a complete JSON text, not as two letters inside a longer
        // word.
        for (const QString &personal :
             {QStringLiteral("demo@ostrel.dev"), QStringLiteral("Qx7_device_Zz"), QStringLiteral("a@b.io"),
              QStringLiteral("me@x.org"), QStringLiteral("x@y.z"), QStringLiteral("deep@x.io"),
              QStringLiteral("\"ab\"")})
            QVERIFY2(!preview.contains(personal), qPrintable(preview));
    }

    void orderedBody() {
        // "z" is added before "a", so output sorted by key would fail the comparison below.
        JsonBody body{{QStringLiteral("z"), 1}, {QStringLiteral("a"), QStringLiteral("\"q\"\n中")}};
        body.add(QStringLiteral("m"), QJsonValue::Null);
        // The quotes and the line break are escaped, while the Chinese character stays as plain
        // UTF-8 bytes.
        QCOMPARE(body.toJson(), QByteArray("{\"z\":1,\"a\":\"\\\"q\\\"\\n中\",\"m\":null}"));
        QCOMPARE(JsonBody().toJson(), QByteArray("{}"));
        // A nested object keeps its order too, also when copied over.
        JsonBody nested{{QStringLiteral("product_name"), QStringLiteral("W")},
                        {QStringLiteral("edition_id"), QStringLiteral("Pro")},
                        {QStringLiteral("build_number"), 22631}};
        JsonBody outer;
        outer.add(QStringLiteral("hardware_info"), nested);
        JsonBody copy{{QStringLiteral("email"), QStringLiteral("x")}};
        copy.addAll(outer);
        QCOMPARE(
            copy.toJson(),
            QByteArray(
                R"({"email":"x","hardware_info":{"product_name":"W","edition_id":"Pro","build_number":22631}})"));
        // toObject() gives up the order, but the nested values must still be reachable through it.
        QCOMPARE(copy.toObject().value("hardware_info").toObject().value("build_number").toInt(), 22631);
        // Replacing it with a plain value drops the nested form.
        copy.add(QStringLiteral("hardware_info"), 1);
        QCOMPARE(copy.toJson(), QByteArray(R"({"email":"x","hardware_info":1})"));
        // An array of nested objects keeps each one's order.
        JsonBody list;
        list.add(QStringLiteral("items"),
                 QList<JsonBody>{nested, JsonBody{{QStringLiteral("b"), 2}, {QStringLiteral("a"), 1}}});
        QCOMPARE(
            list.toJson(),
            QByteArray(
                R"({"items":[{"product_name":"W","edition_id":"Pro","build_number":22631},{"b":2,"a":1}]})"));
        QCOMPARE(list.toObject().value("items").toArray().size(), 2);
        // An empty list takes the place of the earlier one under the same key and is written as
        // [], not left out.
        list.add(QStringLiteral("items"), QList<JsonBody>());
        QCOMPARE(list.toJson(), QByteArray(R"({"items":[]})"));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file included after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ApiCoreTest)
#include "tst_api_core.moc"
