// Telegram sign-in against a loopback stand-in of the sign-in endpoint (TLS
// on 127.0.0.1), with deep links, the channel and the deadline injected.
#include "await_sync.h"
#include "dev_certificates.h"
#include "dev_service.h"
#include "log_capture.h"

#include "core/auth/deep_link_stream.h"
#include "core/auth/method_channel.h"
#include "core/auth/telegram_login_service.h"
#include "network/http_client.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

const QString kRedirectOrigin = QStringLiteral("https://login.example.test");
const QString kAndroidHost = QStringLiteral("app1.login.example.test");

// Shared between the test and the deadlines it hands out: the test reads what the service asked
// for and ends the wait by calling fire(). It has to outlive the deadlines that point to it.
struct DeadlineProbe {
    int started = 0;
    std::optional<std::chrono::milliseconds> duration;
    std::function<void()> expire;

    void fire() {
        // The call runs on a copy because the destructor of ProbeDeadline clears expire; called
        // directly, the function could be destroyed while it runs. With nothing armed, fire() does
        // nothing.
        auto expired = expire; // firing ends the sign-in, which drops the deadline
        if (expired)
            expired();
    }
};

class ProbeDeadline final : public LoginDeadline {
public:
    explicit ProbeDeadline(DeadlineProbe *probe) : m_probe(probe) {}
    ~ProbeDeadline() override { m_probe->expire = {}; }
    // No clock runs here: the duration is only recorded, and the callback waits for fire(). The
    // counter is what start() in the test class watches to learn that the sign-in has reached its
    // wait.
    void start(std::chrono::milliseconds duration, std::function<void()> expired) override {
        ++m_probe->started;
        m_probe->duration = duration;
        m_probe->expire = std::move(expired);
    }

private:
    DeadlineProbe *m_probe;
};

// A channel whose native side holds one redirect (or fails like the real one).
class ScriptedChannel final : public MethodChannel {
public:
    ScriptedChannel() : MethodChannel(QStringLiteral("ostrel/telegram_login")) {}
    std::optional<QString> held;
    int calls = 0;
    // With nothing held, the call goes to the base class, which has no native side to answer it. A
    // held redirect stays held, so each later call returns it again until the test replaces it.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments) override {
        ++calls;
        if (!held)
            co_return co_await MethodChannel::invokeMethod(method, arguments);
        co_return QVariant(*held);
    }
};

// JSON written with single quotes, for readability.
QByteArray body(const char *text) {
    // Replaces each single quote, so {'url':'x'} becomes {"url":"x"}; the text must not hold an
    // apostrophe of its own.
    return QByteArray(text).replace('\'', '"');
}

// The outcome of a sign-in as one comparable text.
QString outcome(QCoro::Task<std::optional<TelegramLoginCode>> task, TelegramLoginCode *code = nullptr) {
    // The prefixes keep the endings apart: nothing, code:, failure: and error:. The failure type
    // is caught before std::exception so that its own message is used; code is written only when
    // the sign-in returned one.
    try {
        const auto result = awaitSync(std::move(task), std::chrono::seconds(10));
        if (!result)
            return QStringLiteral("nothing");
        if (code)
            *code = *result;
        return QStringLiteral("code:") + result->code;
    } catch (const TelegramLoginFailure &failure) {
        return QStringLiteral("failure:") + failure.message();
    } catch (const std::exception &error) {
        return QStringLiteral("error:") + QString::fromUtf8(error.what());
    }
}

} // namespace

// Stands in for the desktop's browser behind QDesktopServices.
class SystemHandler : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Found by its name: setUrlHandler gets the string open, so the slot has to keep this name and
    // take a single QUrl.
    void open(const QUrl &url) { opened << url; }
};

class TelegramLoginTest : public QObject {
    Q_OBJECT

    DevCertificates m_certificates;
    std::unique_ptr<DevService> m_endpoint;
    std::unique_ptr<HttpClient> m_client;
    std::unique_ptr<DeepLinkStream> m_links;
    std::unique_ptr<ScriptedChannel> m_channel;
    // The service is given raw pointers to the client, the links and the channel, so it is
    // declared after them and destroyed before them.
    std::unique_ptr<TelegramLoginService> m_service;
    std::unique_ptr<LogCapture> m_log;
    DeadlineProbe m_deadline;
    // Long enough for a loaded machine; the tests of the timeout shorten it
    // and hold the answer for good, so that the timeout always comes first.
    std::chrono::milliseconds m_linkTimeout{20000};
    QList<QUrl> m_opened;
    std::function<bool(const QUrl &)> m_openResult;
    DevHandler m_crossapp;

    // Takes a snapshot of the fixture. A test that changes m_linkTimeout has to build a new
    // service from options() afterwards, and the endpoint must already be listening, since its
    // port goes into the host.
    TelegramLoginService::Options options() {
        TelegramLoginService::Options o;
        o.oauthHost = QStringLiteral("127.0.0.1:%1").arg(m_endpoint->port());
        o.clientId = QStringLiteral("123456");
        o.redirectOrigin = kRedirectOrigin;
        o.androidHosts = {kAndroidHost};
        o.httpClient = m_client.get();
        o.links = m_links.get();
        o.channel = m_channel.get();
        // The address is noted before the result is asked for, so refused and throwing attempts
        // are counted in m_opened as well.
        o.openUrl = [this](const QUrl &url) {
            m_opened << url;
            return m_openResult(url);
        };
        o.deadline = [this] { return std::make_unique<ProbeDeadline>(&m_deadline); };
        o.linkTimeout = m_linkTimeout;
        return o;
    }

    // Starts a sign-in and waits until it opened the login and waits for the redirect.
    QCoro::Task<std::optional<TelegramLoginCode>> start() {
        // This is a plain function, not a coroutine, so it runs to its end before the caller goes
        // on. qWaitFor keeps the event loop turning meanwhile. If the probe still holds a started
        // count from an earlier sign-in, the wait ends at once, so m_deadline must be reset before
        // a second start.
        auto task = m_service->signIn();
        if (!QTest::qWaitFor([this] { return m_deadline.started > 0; }, 5000))
            qWarning("the sign-in did not reach its wait");
        return task;
    }

    // Empty before anything was opened, and also when the opened link has no state of its own. The
    // redirect tests therefore rely on the authorisation page being opened, whose query has the
    // state.
    QString openedState() const {
        return m_opened.isEmpty() ? QString()
                                  : QUrlQuery(m_opened.last()).queryItemValue(QStringLiteral("state"));
    }

    // Puts the state of the running sign-in in place of {S}; call it after start(), because the
    // state is read at that moment.
    QUrl redirect(QString text) const {
        text.replace(QStringLiteral("{S}"), openedState());
        return QUrl(text);
    }

private Q_SLOTS:
    // The certificates are made once and used by the endpoint of each test. The capture spans the
    // whole run and is only emptied between tests.
    void initTestCase() {
        m_certificates = DevCertificates::generate();
        m_log = std::make_unique<LogCapture>("ostrel.auth");
    }
    void cleanupTestCase() { m_log.reset(); }

    void init() {
        // The order matters: the endpoint must listen before options() reads its port, and the
        // client, links and channel must exist before the service gets their pointers.
        m_endpoint = std::make_unique<DevService>(m_certificates);
        QVERIFY(m_endpoint->listen());
        // By default the answer holds no link, which makes the service open the authorisation
        // page.
        m_crossapp = [](const DevRequest &) { return DevReply::raw(200, "application/json", "{}"); };
        // The route calls whatever m_crossapp holds at the time of the request, so a test can
        // replace the answer without registering the route again.
        m_endpoint->routePlain("GET", QStringLiteral("/crossapp"),
                               [this](const DevRequest &r) { return m_crossapp(r); });
        m_client = std::make_unique<HttpClient>();
        // The endpoint's certificate comes from this generated authority, which the system does
        // not know; without it the TLS handshake would fail.
        m_client->addCaCertificates(QSslCertificate::fromData(m_certificates.caCertificatePem, QSsl::Pem));
        m_links = std::make_unique<DeepLinkStream>();
        m_channel = std::make_unique<ScriptedChannel>();
        m_deadline = {};
        m_linkTimeout = std::chrono::milliseconds(20000);
        m_opened.clear();
        m_openResult = [](const QUrl &) { return true; };
        m_log->clear();
        m_service = std::make_unique<TelegramLoginService>(options());
    }

    void cleanup() {
        // The service goes first, while the client, links, channel and probe it was given are
        // still there.
        m_service.reset();
        m_endpoint.reset();
    }

    void randomTokensAndChallenge() {
        const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]+$"));
        QSet<QString> seen;
        for (int i = 0; i < 20; ++i) {
            // The argument counts bytes, and base64url without padding holds 6 bits in a
            // character: 32 bytes are 256 bits, so 43 characters, and 16 bytes are 128 bits, so
            // 22.
            const QString verifier = TelegramLoginService::_randomToken(32);
            const QString state = TelegramLoginService::_randomToken(16);
            QCOMPARE(verifier.size(), 43);
            QCOMPARE(state.size(), 22);
            QVERIFY(alphabet.match(verifier).hasMatch());
            QVERIFY(alphabet.match(state).hasMatch());
            seen << verifier;
        }
        QCOMPARE(seen.size(), 20);
        // SHA-256 of the ASCII verifier, base64url without padding.
        QCOMPARE(TelegramLoginService::_codeChallenge(
                     QStringLiteral("dBjftJeZ4CVP-mJ92K1qkiYGvfUQaZ5dcA1Yn7M2yR6bxRqMbM9Ez_Da4MO6fmY")),
                 QStringLiteral("x6kpE1EUvETsk5gjhoyXu-7IWTcvL2dPTugOeCCm7ZY"));
    }

    // delayMs holds back the answer; expectedOpen is the exact link to be opened, or auth when the
    // service has to fall back to its own authorisation page.
    void loginLinkAndAuthorisationPage_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("expectedOpen"); // "auth" or the link

        QTest::newRow("url") << 200 << body("{'url':'https://oauth.example.test/x?y=1'}") << 0
                             << "https://oauth.example.test/x?y=1";
        QTest::newRow("result url trimmed")
            << 200 << body("{'result':{'url':'  https://t.example.test/l  '}}") << 0
            << "https://t.example.test/l";
        QTest::newRow("telegram scheme")
            << 200 << body("{'url':'tg://resolve?domain=x'}") << 0 << "tg://resolve?domain=x";
        QTest::newRow("blank url, no result") << 200 << body("{'url':'   '}") << 0 << "auth";
        QTest::newRow("no link") << 200 << QByteArray("{}") << 0 << "auth";
        QTest::newRow("json list") << 200 << body("[{'url':'https://t.example.test/l'}]") << 0 << "auth";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << 0 << "auth";
        QTest::newRow("error status") << 500 << body("{'url':'https://t.example.test/l'}") << 0 << "auth";
        // 600000 ms is ten minutes, far beyond the 2000 ms link timeout set for this row, so the
        // timeout comes first.
        QTest::newRow("slow answer") << 200 << body("{'url':'https://t.example.test/l'}") << 600000 << "auth";
        // Only https and Telegram's own scheme reach the system's handler.
        QTest::newRow("plain http link") << 200 << body("{'url':'http://t.example.test/l'}") << 0 << "auth";
        QTest::newRow("javascript link") << 200 << body("{'url':'javascript:alert(1)'}") << 0 << "auth";
        QTest::newRow("file link") << 200 << body("{'url':'file:///etc/passwd'}") << 0 << "auth";
    }

    void loginLinkAndAuthorisationPage() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(QString, expectedOpen);
        m_crossapp = [=](const DevRequest &) { return DevReply::raw(status, "application/json", body); };
        if (delayMs > 0) {
            m_endpoint->queueHeadDelay(std::chrono::milliseconds(delayMs));
            // init() has already built a service with the 20 second limit, so a new one is built
            // to pick up the shorter value.
            m_linkTimeout = std::chrono::milliseconds(2000);
            m_service = std::make_unique<TelegramLoginService>(options());
        }

        auto task = start();
        QCOMPARE(m_deadline.started, 1);
        QCOMPARE(m_opened.size(), 1);
        if (expectedOpen == QLatin1String("auth")) {
            const QUrl page = m_opened.first();
            QCOMPARE(page.scheme(), QStringLiteral("https"));
            QCOMPARE(page.host(), QStringLiteral("127.0.0.1"));
            QCOMPARE(page.path(), QStringLiteral("/auth"));
        } else {
            QCOMPARE(m_opened.first().toString(), expectedOpen);
        }

        // The login-link request: one GET with the query in order, accepting JSON.
        QCOMPARE(m_endpoint->requests().size(), 1);
        const DevRequest request = m_endpoint->requests().first();
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        const QByteArray target = request.target;
        // The anchors and the fixed order leave no room for another parameter. The lengths are
        // those of 16 and 32 byte values: 22 characters for the state, 43 for a SHA-256 challenge.
        const QRegularExpression shape(
            QStringLiteral("^/crossapp\\?client_id=123456&response_type=code&scope=openid\\+profile&"
                           "redirect_uri=https%3A%2F%2Flogin\\.example\\.test&state=[A-Za-z0-9_-]{22}&"
                           "code_challenge=[A-Za-z0-9_-]{43}&code_challenge_method=S256$"));
        QVERIFY2(shape.match(QString::fromLatin1(target)).hasMatch(), target.constData());
        // The page must get the same query as the link request, byte for byte after the question
        // mark, so that both carry one state and one challenge.
        if (expectedOpen == QLatin1String("auth"))
            QCOMPARE(m_opened.first().query(QUrl::FullyEncoded).toLatin1(),
                     target.mid(target.indexOf('?') + 1));

        // A refused link writes no line of its own.
        QVERIFY(!m_log->contains(QStringLiteral("refused")));
        m_deadline.fire();
        QCOMPARE(outcome(std::move(task)), QStringLiteral("failure:Telegram 登录超时，请重试。"));
    }

    // An answer other than 200 is logged with its body as it came, neither
    // cut nor changed.
    void crossappErrorBodyIsLoggedAsItCame() {
        // 2500 letters plus 10 characters before and 2 after make 2512 bytes, long enough to show
        // up a log line that gets cut.
        const QByteArray body = "{\"error\":\"" + QByteArray(2500, 'e') + "\"}";
        m_crossapp = [=](const DevRequest &) { return DevReply::raw(503, "application/json", body); };
        auto task = start();
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(m_log->contains(QStringLiteral("[TelegramLogin] crossapp status=503 body=") +
                                QString::fromLatin1(body)));
        m_deadline.fire();
        // The result does not matter, but awaiting it lets the sign-in finish before the fixture
        // is taken down.
        outcome(std::move(task));
    }

    // With no opener given, the authorisation page goes to the system's handler.
    void systemOpenerGetsTheAuthorisationPage() {
        SystemHandler handler;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &handler, "open");
        auto o = options();
        o.openUrl = {};
        m_service = std::make_unique<TelegramLoginService>(o);
        auto task = start();
        // Qt does not own the handler, which lives on this stack. It is taken off before the first
        // comparison, as a failed one would return early and leave a dangling pointer registered.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(handler.opened.size(), 1);
        QCOMPARE(handler.opened.first().path(), QStringLiteral("/auth"));
        QCOMPARE(handler.opened.first().host(), QStringLiteral("127.0.0.1"));
        m_deadline.fire();
        QCOMPARE(outcome(std::move(task)), QStringLiteral("failure:Telegram 登录超时，请重试。"));
    }

    void slowAnswerIsLoggedAsFailure() {
        m_endpoint->queueHeadDelay(std::chrono::milliseconds(600000));
        m_linkTimeout = std::chrono::milliseconds(400);
        m_service = std::make_unique<TelegramLoginService>(options());
        auto task = start();
        QVERIFY(m_log->contains(QStringLiteral("[TelegramLogin] crossapp failed: ")));
        m_deadline.fire();
        outcome(std::move(task));
    }

    void redirect_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected"); // "waits" when the login must keep waiting

        QTest::newRow("scheme tglogin") << "corvella://tglogin?code=X1&state={S}"
                                        << "code:X1";
        QTest::newRow("scheme telegram-login") << "corvella://telegram-login/cb?code=X2&state={S}"
                                               << "code:X2";
        QTest::newRow("fragment") << "corvella://tglogin#code=X3&state={S}"
                                  << "code:X3";
        QTest::newRow("fragment with ?") << "corvella://tglogin#?code=X4&state={S}"
                                         << "code:X4";
        QTest::newRow("query wins") << "corvella://tglogin?code=Q&state={S}#code=F"
                                    << "code:Q";
        // A parameter that is present but empty counts as missing, so the fragment's value is
        // used.
        QTest::newRow("empty query value falls back") << "corvella://tglogin?code=&state={S}#code=F"
                                                      << "code:F";
        // Form decoding turns %2B into a plus sign and a plus sign into a space: a%2Bb+c becomes
        // "a+b c".
        QTest::newRow("form decoded") << "corvella://tglogin?code=a%2Bb+c&state={S}"
                                      << "code:a+b c";
        // The host is matched whatever its letter case, and neither the scheme nor the port 8443
        // plays a part.
        QTest::newRow("redirect host, any scheme") << "http://LOGIN.example.test:8443/x?code=X5&state={S}"
                                                   << "code:X5";
        QTest::newRow("android host") << "https://app1.login.example.test/?code=X6&state={S}"
                                      << "code:X6";
        QTest::newRow("wrong state") << "corvella://tglogin?code=X&state=other"
                                     << "waits";
        QTest::newRow("no state") << "corvella://tglogin?code=X"
                                  << "waits";
        QTest::newRow("empty state") << "corvella://tglogin?code=X&state="
                                     << "waits";
        // An error may come back without a state; it can only end the attempt.
        QTest::newRow("no state with denial") << "corvella://tglogin?error=access_denied"
                                              << "nothing";
        QTest::newRow("empty state with cancel") << "corvella://tglogin#error=cancelled&state="
                                                 << "nothing";
        QTest::newRow("no state with error") << "corvella://tglogin?error=server_error&error_description=Down"
                                             << "failure:Down";
        QTest::newRow("no state, error and code") << "corvella://tglogin?error=access_denied&code=X"
                                                  << "nothing";
        // A state that is given but wrong rules the link out even when it carries an error, unlike
        // a missing or empty state.
        QTest::newRow("wrong state with denial") << "corvella://tglogin?error=access_denied&state=other"
                                                 << "waits";
        // The state is right in this row and the next; the host alone keeps the link from
        // counting.
        QTest::newRow("other host") << "https://evil.example.test/?code=X&state={S}"
                                    << "waits";
        QTest::newRow("scheme, other host") << "corvella://other?code=X&state={S}"
                                            << "waits";
        QTest::newRow("access denied") << "corvella://tglogin?error=access_denied&state={S}"
                                       << "nothing";
        QTest::newRow("cancelled") << "corvella://tglogin#error=cancelled&state={S}"
                                   << "nothing";
        QTest::newRow("error with description")
            << "corvella://tglogin?error=server_error&error_description=Bad+thing&state={S}"
            << "failure:Bad thing";
        QTest::newRow("error alone") << "corvella://tglogin?error=server_error&state={S}"
                                     << "failure:server_error";
        QTest::newRow("neither") << "corvella://tglogin?state={S}"
                                 << "failure:Telegram 登录失败";
    }

    void redirect() {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        auto task = start();
        QVERIFY(m_service->isRunning());
        m_links->deliver(redirect(address));
        // A link that does not count must leave the sign-in untouched. The good redirect after it
        // proves that the wait is still live, and expected is changed so that the common checks
        // below fit this row too.
        if (expected == QLatin1String("waits")) {
            QVERIFY(m_service->isRunning());
            QVERIFY(!task.isReady());
            // Still waiting: the right redirect completes it.
            m_links->deliver(redirect(QStringLiteral("corvella://tglogin?code=good&state={S}")));
            expected = QStringLiteral("code:good");
        }
        TelegramLoginCode code;
        const QString state = openedState();
        const QString challenge = QUrlQuery(m_opened.last()).queryItemValue(QStringLiteral("code_challenge"));
        QCOMPARE(outcome(std::move(task), &code), expected);
        QVERIFY(!m_service->isRunning());
        if (expected.startsWith(QLatin1String("code:"))) {
            QCOMPARE(code.redirectUri, kRedirectOrigin);
            QCOMPARE(code.codeVerifier.size(), 43);
            // The returned verifier has to hash to the challenge that went out in the address, or
            // the code could not be redeemed with it.
            QCOMPARE(TelegramLoginService::_codeChallenge(code.codeVerifier), challenge);
            // The state is visible in the redirect, so the verifier must not be the same value.
            QVERIFY(code.codeVerifier != state);
        }
        // After the end further links change nothing.
        m_links->deliver(redirect(QStringLiteral("corvella://tglogin?code=late")));
    }

    void stateMismatchIsLogged() {
        auto task = start();
        m_links->deliver(QUrl(QStringLiteral("corvella://tglogin?code=X")));
        QVERIFY(m_log->contains(QStringLiteral("[TelegramLogin] state mismatch")));
        m_deadline.fire();
        outcome(std::move(task));
    }

    void timeOut() {
        auto task = start();
        // The service's own limits are checked here: two minutes for the redirect and 15 seconds
        // for the link. The fixture does not wait out the first and replaces the second.
        QCOMPARE(m_deadline.duration, std::optional(TelegramLoginService::kRedirectTimeout));
        QCOMPARE(TelegramLoginService::kRedirectTimeout, std::chrono::milliseconds(120000));
        QCOMPARE(TelegramLoginService::kLinkTimeout, std::chrono::milliseconds(15000));
        m_deadline.fire();
        QCOMPARE(outcome(std::move(task)), QStringLiteral("failure:Telegram 登录超时，请重试。"));
        QVERIFY(!m_service->isRunning());
        // A new login starts from scratch with a new state.
        const QString first = openedState();
        // Without the reset, started would still be 1 and start() would return before the second
        // sign-in had opened its page.
        m_deadline = {};
        auto again = start();
        QVERIFY(openedState() != first);
        m_links->deliver(redirect(QStringLiteral("corvella://tglogin?code=second&state={S}")));
        QCOMPARE(outcome(std::move(again)), QStringLiteral("code:second"));
    }

    void secondSignInWhileRunning() {
        auto first = start();
        // The refusal must not disturb the first sign-in: it opens nothing, and the first state
        // still completes.
        QCOMPARE(outcome(m_service->signIn()), QStringLiteral("failure:Telegram 登录正在进行"));
        QVERIFY(m_service->isRunning());
        QCOMPARE(m_opened.size(), 1);
        m_links->deliver(redirect(QStringLiteral("corvella://tglogin?code=first&state={S}")));
        QCOMPARE(outcome(std::move(first)), QStringLiteral("code:first"));
    }

    void nothingCanBeOpened_data() {
        QTest::addColumn<bool>("throws");
        QTest::newRow("refused") << false;
        QTest::newRow("opener throws") << true;
    }

    void nothingCanBeOpened() {
        QFETCH(bool, throws);
        m_crossapp = [](const DevRequest &) {
            return DevReply::raw(200, "application/json", body("{'url':'https://t.example.test/l'}"));
        };
        m_openResult = [throws](const QUrl &) -> bool {
            if (throws)
                throw std::runtime_error("no handler");
            return false;
        };
        // signIn() is called directly, since no wait for a redirect is reached and start() would
        // idle for its 5 seconds.
        QCOMPARE(outcome(m_service->signIn()), QStringLiteral("failure:无法打开 Telegram 登录"));
        QCOMPARE(m_opened.size(), 2); // the link, then the authorisation page
        QCOMPARE(m_opened.last().path(), QStringLiteral("/auth"));
        QVERIFY(!m_service->isRunning());
        QCOMPARE(m_deadline.started, 0);
        // Comparing with throws covers both rows: the line has to be there after an exception and
        // absent after a plain refusal.
        QCOMPARE(m_log->contains(QStringLiteral("[TelegramLogin] launch failed: no handler")), throws);
    }

    void unansweredChannelIsLoggedAndLoginGoesOn() {
        // The service's own channel: no native side answers it here.
        auto o = options();
        o.channel = nullptr;
        m_service = std::make_unique<TelegramLoginService>(o);
        auto task = start();
        QVERIFY(m_log->contains(QStringLiteral("[TelegramLogin] pending redirect failed: "
                                               "MissingPluginException(No implementation found for method "
                                               "takePendingRedirect on channel ostrel/telegram_login)")));
        m_links->deliver(redirect(QStringLiteral("corvella://tglogin?code=link&state={S}")));
        QCOMPARE(outcome(std::move(task)), QStringLiteral("code:link"));
    }

    void heldRedirectIsPulledAtStartAndResume() {
        auto task = start();
        // The first question comes at the start and finds nothing held, so the sign-in goes on
        // waiting.
        QCOMPARE(m_channel->calls, 1);
        QVERIFY(m_service->isRunning());
        m_channel->held = QStringLiteral("  %1  ").arg(
            redirect(QStringLiteral("corvella://tglogin?code=held&state={S}")).toString());
        // Emitting the signal by hand plays the app's return to the foreground, which makes the
        // service ask the channel again.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(m_channel->calls, 2);
        QCOMPARE(outcome(std::move(task)), QStringLiteral("code:held"));
        // Not running any more: resumes no longer ask.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(m_channel->calls, 2);
    }

    void redirectFromChannelCall() {
        auto task = start();
        // An unknown method is answered with an empty QVariant even though its address would
        // complete the sign-in; so is onRedirect with a number in place of text.
        QCOMPARE(m_channel->deliverCall(QStringLiteral("other"),
                                        redirect("corvella://tglogin?code=no&state={S}").toString()),
                 QVariant());
        QCOMPARE(m_channel->deliverCall(QStringLiteral("onRedirect"), QVariant(42)), QVariant());
        QVERIFY(m_service->isRunning());
        m_channel->deliverCall(
            QStringLiteral("onRedirect"),
            redirect(QStringLiteral("corvella://tglogin?code=native&state={S}")).toString());
        QCOMPARE(outcome(std::move(task)), QStringLiteral("code:native"));
    }

    // Values of code and id_token are replaced by ***, in the query and in the fragment alike,
    // while state and error stay readable and the separators, such as #?, keep their place.
    void callbackLogMasksSecrets_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("logged");
        QTest::newRow("query") << "corvella://tglogin?code=SECRET&state=s1"
                               << "corvella://tglogin?code=***&state=s1";
        QTest::newRow("fragment") << "corvella://tglogin#code=SECRET&state=s1"
                                  << "corvella://tglogin#code=***&state=s1";
        QTest::newRow("fragment with ?") << "corvella://tglogin#?state=s1&code=SECRET"
                                         << "corvella://tglogin#?state=s1&code=***";
        QTest::newRow("both") << "https://login.example.test/?code=SECRET#code=SECRET2"
                              << "https://login.example.test/?code=***#code=***";
        QTest::newRow("tokens too") << "corvella://tglogin#id_token=SECRET&x=1"
                                    << "corvella://tglogin#id_token=***&x=1";
        QTest::newRow("nothing secret") << "corvella://tglogin?error=access_denied"
                                        << "corvella://tglogin?error=access_denied";
    }

    void callbackLogMasksSecrets() {
        QFETCH(QString, address);
        QFETCH(QString, logged);
        QCOMPARE(TelegramLoginService::maskedForLog(QUrl(address)), logged);
        // The line the service writes for every address it receives.
        m_links->deliver(QUrl(address)); // no login runs: logged, then ignored
        auto task = start();
        // Emptied so that only the lines written from here on are checked; this time a sign-in is
        // running.
        m_log->clear();
        m_links->deliver(QUrl(address));
        QVERIFY(m_log->contains(QStringLiteral("[TelegramLogin] callback ") + logged));
        for (const QString &line : m_log->lines())
            QVERIFY2(!line.contains(QLatin1String("SECRET")), qPrintable(line));
        // Ends the sign-ins that are still waiting. The address with access_denied and no state
        // has already ended its own, and fire() then finds nothing armed.
        m_deadline.fire();
        outcome(std::move(task));
    }

    void serviceDestroyedWhileFetchingLink_data() {
        QTest::addColumn<bool>("ownClient");
        QTest::addColumn<QString>("logged");
        QTest::newRow("shared client") << false << "crossapp failed: timed out after 400 ms";
        QTest::newRow("own client") << true << "crossapp failed: request dropped";
    }
    // The login link is still on its way when the service goes: the
    // sign-in ends with nothing, opens nothing, and the late fetch reads
    // nothing of the freed service. A shared client's request runs on and
    // times out; the service's own client takes the request with it.
    void serviceDestroyedWhileFetchingLink() {
        QFETCH(bool, ownClient);
        QFETCH(QString, logged);
        m_endpoint->queueHeadDelay(std::chrono::milliseconds(600000));
        m_linkTimeout = std::chrono::milliseconds(400);
        TelegramLoginService::Options o = options();
        // With no client given, the service makes its own, which goes down with it.
        if (ownClient)
            o.httpClient = nullptr;
        m_service = std::make_unique<TelegramLoginService>(o);
        // Called without start(), which would wait for a deadline that this sign-in does not
        // reach.
        auto task = m_service->signIn();
        m_service.reset();
        QCOMPARE(outcome(std::move(task)), QStringLiteral("nothing"));
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(m_deadline.started, 0);
        QVERIFY(m_log->contains(QStringLiteral("[TelegramLogin] ") + logged));
    }

    void serviceDestroyedWhileWaiting() {
        auto task = start();
        m_service.reset();
        QCOMPARE(outcome(std::move(task)), QStringLiteral("nothing"));
        // The stream outlives the service, so a link that arrives now must no longer be passed to
        // it.
        m_links->deliver(QUrl(QStringLiteral("corvella://tglogin?code=x")));
    }
};

QTEST_MAIN(TelegramLoginTest)
#include "tst_auth_telegram_login.moc"
