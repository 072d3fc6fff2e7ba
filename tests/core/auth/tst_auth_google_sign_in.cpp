// Google sign-in: this platform's failure, and the translation of a
// facility's results and platform errors for a platform that has one.
#include "await_sync.h"

#include "core/auth/google_sign_in_service.h"

#include <QTest>

namespace {

// A facility that plays back one scripted result.
class ScriptedFacility final : public GoogleSignInFacility {
public:
    // Both functions must be set before the step that calls them, since calling an empty
    // std::function throws. What they throw leaves through the task, just as a failing facility's
    // error would.
    std::function<std::optional<GoogleSignInAccount>()> account;
    std::function<std::optional<QString>()> token;
    QCoro::Task<std::optional<GoogleSignInAccount>> signIn(GoogleSignInConfig) override {
        co_return account();
    }
    QCoro::Task<std::optional<QString>> idToken(GoogleSignInAccount) override { co_return token(); }
};

// The two ids come back in the details of a failure, where the tests look for them word for word.
GoogleSignInConfig testConfig() {
    GoogleSignInConfig config;
    config.serverClientId = QStringLiteral("server-id.apps.example");
    config.androidClientId = QStringLiteral("android-id");
    return config;
}

// At most one of the two is set; with neither, the sign-in ended without a result, as when the
// user closed it.
struct Outcome {
    std::optional<QString> token;
    std::optional<GoogleSignInFailure> failure;
};

// Only GoogleSignInFailure is turned into an outcome. Another exception, such as an untranslated
// PlatformException, passes through and fails the calling test.
Outcome run(GoogleSignInService &service) {
    Outcome outcome;
    try {
        outcome.token = awaitSync(service.signInForIdToken());
    } catch (const GoogleSignInFailure &failure) {
        outcome.failure = failure;
    }
    return outcome;
}

} // namespace

class GoogleSignInTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The service is built without a facility here, so the failure has to come from the service's
    // own default. The scopes are compared as a list, which also fixes their order.
    void thisPlatformHasNoFacility() {
        GoogleSignInService service;
        const Outcome outcome = run(service);
        QVERIFY(outcome.failure);
        QCOMPARE(outcome.failure->message(),
                 QStringLiteral("Google 登录异常：MissingPlatformImplementation"));
        QVERIFY(
            outcome.failure->details().contains(QLatin1String("No implementation found for Google sign-in")));
        QVERIFY(outcome.failure->cause());
        QCOMPARE(service.config().scopes,
                 QStringList({QStringLiteral("email"), QStringLiteral("profile"), QStringLiteral("openid")}));
    }

    // The script number picks one fault in facilityResults; the expected text has the prefix
    // token: or failure:, or is just nothing. Scripts 1, 2 and 7 act while the account is fetched,
    // 3 to 6 while the token is read.
    void facilityResults_data() {
        QTest::addColumn<int>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("token") << 0 << "token:abc.def";
        QTest::newRow("closed") << 1 << "nothing";
        QTest::newRow("cancel code") << 2 << "nothing";
        // An empty token counts as a failure, unlike a missing account, which ends quietly.
        QTest::newRow("empty token")
            << 3 << "failure:Google 登录未返回 idToken。请确认已配置 Web Client ID（serverClientId）。";
        QTest::newRow("token read fails") << 4 << "failure:获取 Google idToken 失败：std::runtime_error";
        QTest::newRow("platform error on token") << 5 << "failure:Google 登录失败：token read refused";
        // Passed on unchanged, not wrapped once more.
        QTest::newRow("sign-in failure on token") << 6 << "failure:token store gone";
        QTest::newRow("sign-in failure on sign-in") << 7 << "failure:account picker gone";
    }

    void facilityResults() {
        QFETCH(int, script);
        QFETCH(QString, expected);
        auto facility = std::make_unique<ScriptedFacility>();
        // Script 5, for instance, gets the account here, then throws from the token function, and
        // ends as failure: with the message of the platform error in it.
        facility->account = [script]() -> std::optional<GoogleSignInAccount> {
            if (script == 1)
                return std::nullopt;
            if (script == 2)
                throw PlatformException(QStringLiteral("sign_in_canceled"));
            if (script == 7)
                throw GoogleSignInFailure(QStringLiteral("account picker gone"), QString());
            return GoogleSignInAccount{QStringLiteral("a@example.test"), QStringLiteral("42")};
        };
        facility->token = [script]() -> std::optional<QString> {
            if (script == 3)
                return QString();
            if (script == 4)
                throw std::runtime_error("keychain locked");
            if (script == 5)
                throw PlatformException(QStringLiteral("failed"), QStringLiteral("token read refused"));
            if (script == 6)
                throw GoogleSignInFailure(QStringLiteral("token store gone"), QString());
            return QStringLiteral("abc.def");
        };
        // The service takes the facility over, so both functions have to be set before this line;
        // the pointer is null afterwards.
        GoogleSignInService service(std::move(facility), testConfig());
        const Outcome outcome = run(service);
        const QString got = outcome.failure ? QStringLiteral("failure:") + outcome.failure->message()
                            : outcome.token ? QStringLiteral("token:") + *outcome.token
                                            : QStringLiteral("nothing");
        QCOMPARE(got, expected);
        // Script 3 expects a failure: text, so once the comparison above has passed,
        // outcome.failure holds a value and can be read.
        if (script == 3) {
            const QString details = outcome.failure->details();
            QVERIFY(details.contains(QLatin1String("email: a@example.test\nid: 42\n")));
            QVERIFY(details.contains(
                QLatin1String("serverClientId=server-id.apps.example\nandroidClientId=android-id")));
        }
        if (script == 4)
            QVERIFY(outcome.failure->details().startsWith(QLatin1String("keychain locked")));
    }

    void platformErrors_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message"); // "<null>" for none
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("detailLine"); // a line the details must hold

        // The message carries status 10, which gives the developer error text in the next row. The
        // code network_error takes precedence for the summary, while the details still name the
        // status.
        QTest::newRow("network beats status") << "network_error"
                                              << "ApiException: 10"
                                              << "无法连接 Google 服务（网络错误）。请确认手机能访问 "
                                                 "Google，国内网络通常需要开启代理/VPN 后再试。"
                                              << "gmsStatusCode: 10 (DEVELOPER_ERROR)";
        QTest::newRow("developer error")
            << "other"
            << "com.google.android.gms.common.api.ApiException: 10: "
            << "Google 登录失败：DEVELOPER_ERROR (10)。请检查 Android OAuth 客户端的包名与 SHA-1（Play "
               "安装包需登记 Play App Signing 证书指纹）。"
            << "gmsStatusCode: 10 (DEVELOPER_ERROR)";
        // The status is read from more than one spelling: after ApiException: as in the rows
        // above, after statusCode= here and after statusCode: further down.
        QTest::newRow("sign_in_failed with status")
            << "sign_in_failed"
            << "failure statusCode=12500"
            << "Google 登录失败（sign_in_failed）。 gmsStatus=12500 (SIGN_IN_FAILED).常见原因：Android OAuth "
               "客户端未配置正确包名/SHA-1（Play 安装包需登记 Play App Signing 证书指纹）。"
            << "gmsStatusCode: 12500 (SIGN_IN_FAILED)";
        QTest::newRow("sign_in_failed without status")
            << "sign_in_failed"
            << "failed"
            << "Google 登录失败（sign_in_failed）。常见原因：Android OAuth 客户端未配置正确包名/SHA-1（Play "
               "安装包需登记 Play App Signing 证书指纹）。"
            << "message: failed";
        // A number without a known name is still reported, as UNKNOWN, and the summary falls back
        // to the message.
        QTest::newRow("unknown status name") << "x"
                                             << "statusCode: 99"
                                             << "Google 登录失败：statusCode: 99"
                                             << "gmsStatusCode: 99 (UNKNOWN)";
        QTest::newRow("no message") << "weird_code"
                                    << "<null>"
                                    << "Google 登录失败：weird_code"
                                    << "message: (null)";
    }

    void platformErrors() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, summary);
        QFETCH(QString, detailLine);
        // A QString column has no state for a missing optional, so the marker stands for it in the
        // table and becomes nullopt here.
        const PlatformException error(code, message == QLatin1String("<null>") ? std::nullopt
                                                                               : std::optional(message));
        const GoogleSignInFailure failure = GoogleSignInFailure::_fromPlatformException(error, testConfig());
        QCOMPARE(failure.message(), summary);
        // The details are read by line: summary and code have fixed places at the top, platform
        // comes last, and the order of the others is left open.
        const QStringList lines = failure.details().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("summary: ") + summary);
        QCOMPARE(lines.at(1), QStringLiteral("code: ") + code);
        // QStringList::contains compares whole lines, so a detail line with anything before or
        // after it would not pass.
        QVERIFY2(lines.contains(detailLine), qPrintable(failure.details()));
        QVERIFY(lines.contains(QStringLiteral("details: (null)")));
        QVERIFY(lines.contains(QStringLiteral("serverClientId: server-id.apps.example")));
        QVERIFY(lines.last().startsWith(QLatin1String("platform: ")));
        QCOMPARE(failure.debugDescription(), failure.message() + QStringLiteral("\n\n") + failure.details());
    }

    void stackTraceAndAsyncForm() {
        // The four arguments are code, message, details and stack trace. No configuration is
        // passed to the async form, and the check pins the order of these sections: details,
        // stacktrace, then package.
        const PlatformException error(QStringLiteral("c"), QStringLiteral("m"), QVariant(QStringLiteral("d")),
                                      QStringLiteral("at native.frame"));
        const GoogleSignInFailure failure = awaitSync(GoogleSignInFailure::fromPlatformExceptionAsync(error));
        QVERIFY(
            failure.details().contains(QLatin1String("details: d\nstacktrace:\nat native.frame\npackage: ")));
    }

    void debugDescriptionWithoutDetails() {
        // Without details the description is the message alone, with no blank line after it.
        const GoogleSignInFailure failure(QStringLiteral("只有摘要"));
        QCOMPARE(failure.debugDescription(), QStringLiteral("只有摘要"));
        QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("只有摘要"));
    }
};

QTEST_MAIN(GoogleSignInTest)
#include "tst_auth_google_sign_in.moc"
