// The sign-in screens against the dev service: e-mail sign-in, registration,
// reset, the input rules, the code cooldown, the consent gate, Telegram in
// the browser (with a stand-in of the sign-in endpoint and deep links),
// Google without a platform implementation, and the language button.
#include "auth_screens_rig.h"
#include "core/theme/app_colors.h"
#include "field_caption.h"
#include "old_language_texts.h"

#include "network/ostrel_api_exception.h"
#include "screens/language_settings_sheet.h"
#include "screens/legal_document_screen.h"
#include "widgets/auth/inline_notice.h"
#include "widgets/auth/legal_agreement.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrlQuery>

namespace {

// The .test domain is reserved for testing, so this origin belongs to no real site.
const QString kRedirectOrigin = QStringLiteral("https://login.example.test");

} // namespace

// init builds a new rig, endpoint, link stream and probes for every test and every data row. A
// test then opens the screens through openAuth and openEmail, and cleanup closes the routes before
// it destroys what they use.
class AuthScreensFlows : public QObject {
    Q_OBJECT

    DevCertificates m_certificates;
    std::unique_ptr<StateRig> m_rig;
    // A second service on its own port stands for the Telegram host, so its traffic does not show
    // up in the requests counted on the rig's service.
    std::unique_ptr<DevService> m_telegramEndpoint;
    std::unique_ptr<HttpClient> m_telegramHttp;
    std::unique_ptr<DeepLinkStream> m_links;
    std::unique_ptr<MethodChannel> m_channel;
    // The addresses the sign-in wanted to open in the browser; nothing is really opened.
    QList<QUrl> m_opened;
    // Lets a test end the browser wait by hand. The tests also take a set expire function as the
    // sign that an attempt has begun to wait.
    DeadlineHandle m_deadline;
    // Drives the code countdown by hand and tells how many tickers were started and how many are
    // still alive.
    TickerProbe m_ticker;
    std::unique_ptr<ScreenWindow> m_window;
    // The running modal. Holding its task lets a test check that the opener gets its result and
    // not only that the routes are gone.
    std::optional<QCoro::Task<QVariant>> m_modal;
    // Weak, so that the test does not keep the service alive itself and can see when the last
    // holder lets go.
    std::weak_ptr<TelegramLoginService> m_telegram;

    // Builds the replaceable parts of the sign-in screen. It reads the endpoint's port and hands
    // out raw pointers to the client, links and channel, so init must have run, and those objects
    // must outlive the returned service.
    AuthScreenServices services() {
        AuthScreenServices s;
        TelegramLoginService::Options o;
        o.oauthHost = QStringLiteral("127.0.0.1:%1").arg(m_telegramEndpoint->port());
        o.clientId = QStringLiteral("123456");
        o.redirectOrigin = kRedirectOrigin;
        o.httpClient = m_telegramHttp.get();
        o.links = m_links.get();
        o.channel = m_channel.get();
        o.openUrl = [this](const QUrl &url) {
            m_opened << url;
            // Reports that the browser was opened, so the attempt goes on to wait for a deep link.
            return true;
        };
        // Makes a deadline on the shared handle, so a time-out comes when a test calls expire and
        // not after real waiting.
        o.deadline = [this] { return std::make_unique<HandleDeadline>(&m_deadline); };
        o.linkTimeout = std::chrono::milliseconds(400);
        s.telegram = std::make_shared<TelegramLoginService>(o);
        m_telegram = s.telegram;
        // The build number has spaces around it on purpose: the screen is expected to show "v1.2.3
        // (45)".
        s.appVersion = [] { return DeviceAppVersion{QStringLiteral("1.2.3"), QStringLiteral(" 45 ")}; };
        // A full minute of countdown is run by calling fire, without waiting for a clock.
        s.email.cooldownTicker = [this] { return std::make_unique<ProbeTicker>(&m_ticker); };
        return s;
    }

    // Opens the sign-in screen the way the main screen does.
    AuthScreen *openAuth(const QString &locale = QStringLiteral("zh_CN")) {
        // The window's locale decides the language of the texts, so a test that compares other
        // than Chinese texts has to pass its own.
        m_window = std::make_unique<ScreenWindow>(locale);
        auto *screen = new AuthScreen(*m_rig->controller, services());
        m_modal.emplace(showResponsiveModalValue(screen, m_window->navigator, 920, true));
        QCoreApplication::processEvents();
        return screen;
    }

    // Presses the e-mail link and waits up to two seconds for the page. The result is null when
    // the link is missing or the page does not appear.
    EmailAuthScreen *openEmail() {
        auto *link = m_window->find<QAbstractButton>(QStringLiteral("authEmailLink"));
        if (!link)
            return nullptr;
        link->click();
        // The caller checks what this returns.
        (void)QTest::qWaitFor(
            [this] { return m_window->find<EmailAuthScreen>(QStringLiteral("emailAuthScreen")); }, 2000);
        // Looked up again because the wait only tells whether the page came, not which object it
        // is.
        return m_window->find<EmailAuthScreen>(QStringLiteral("emailAuthScreen"));
    }

    // The default type is a button, so w("name")->click() needs no template argument. Any other
    // widget has to name its type.
    template <typename T = QAbstractButton> T *w(const char *name) const {
        return m_window->find<T>(QString::fromLatin1(name));
    }

    // Clicks only an unticked box, so calling it twice does not take the consent back. Without a
    // box it does nothing, which lets the reset mode call it too.
    void tickConsent() {
        auto *box = w<QAbstractButton>("legalAgreementCheckBox");
        if (box && !box->isChecked())
            box->click();
    }

    // Waits for the dialog (and everything above it) to be gone.
    bool waitClosed() {
        // No entries left means that the dialog and every page above it are closed. The limit is
        // generous, and the wait ends as soon as the count is zero.
        return QTest::qWaitFor([this] { return m_window->entryCount() == 0; }, 20000);
    }

    // What the last step sent, to the sign-in endpoint stand-in or to the
    // service, has been answered; a step that sent nothing is over.
    bool waitIdle() { return waitNetworkIdle(*m_telegramHttp) && waitNetworkIdle(*m_rig->controller); }

    // Counts every request to a path with /auth/ in it, so asking for a code counts as well as
    // signing in. The count runs from the last clearRequests.
    int signInRequests() const {
        int n = 0;
        for (const auto &r : m_rig->service->envelopedRequests())
            if (r.path.contains(QLatin1String("/auth/")))
                ++n;
        return n;
    }

    // The state value of the last opened address. A deep link has to bring it back to match the
    // attempt; the text is empty when nothing was opened.
    QString openedState() const {
        return m_opened.isEmpty() ? QString()
                                  : QUrlQuery(m_opened.last()).queryItemValue(QStringLiteral("state"));
    }

private Q_SLOTS:
    void initTestCase() {
        // The screens' fixed looks come from the application style sheet.
        applyAppTheme(*qApp);
        // Made once and shared by all tests, for the rig's service and for the Telegram endpoint.
        m_certificates = DevCertificates::generate();
    }

    void init() {
        // A new rig per test also means new preferences and a new request log.
        m_rig = std::make_unique<StateRig>();
        QVERIFY(m_rig->setUp(m_certificates));
        awaitSync(m_rig->controller->initialize());
        m_telegramEndpoint = std::make_unique<DevService>(m_certificates);
        QVERIFY(m_telegramEndpoint->listen());
        // An empty object is all this endpoint answers; the tests expect the attempt to carry on
        // in the browser after it.
        m_telegramEndpoint->routePlain("GET", QStringLiteral("/crossapp"), [](const DevRequest &) {
            return DevReply::raw(200, "application/json", "{}");
        });
        m_telegramHttp = std::make_unique<HttpClient>();
        // The endpoint's certificate is signed by the generated authority, which no system knows.
        // Without adding it the TLS handshake would fail.
        m_telegramHttp->addCaCertificates(
            QSslCertificate::fromData(m_certificates.caCertificatePem, QSsl::Pem));
        m_links = std::make_unique<DeepLinkStream>();
        m_channel = std::make_unique<MethodChannel>(QStringLiteral("ostrel/telegram_login"));
        m_opened.clear();
        // Cleared, or an expire function left from the previous test would end the next wait
        // before its own attempt had started.
        m_deadline = {};
        m_ticker = {};
        // Some tests wait for the first toast or require that there is none, so an old one must
        // not be left over.
        clearToast();
    }

    void cleanup() {
        clearToast();
        // A test that failed early may have no window. Otherwise the routes are closed first,
        // while the controller and the services they use still exist.
        if (m_window)
            for (AppRouteEntry *entry : m_window->navigator->entries())
                entry->close();
        // Lets the event loop finish the closing before the objects are destroyed.
        QTest::qWait(20);
        // From the user to the used: the modal's task, the window with its screens, the rig with
        // the controller, and then the endpoint.
        m_modal.reset();
        m_window.reset();
        m_rig.reset();
        m_telegramEndpoint.reset();
    }

    // ---- e-mail ----

    void passwordSignInClosesPageAndDialog() {
        openAuth();
        EmailAuthScreen *page = openEmail();
        QVERIFY(page);
        // The sign-in dialog and the e-mail page above it.
        QCOMPARE(m_window->entryCount(), 2);
        tickConsent();
        // The spaces around the address must be gone in the request, as checked below.
        typeInto(w<QLineEdit>("emailAuthEmailField"), QStringLiteral("  demo@ostrel.dev  "));
        typeInto(w<QLineEdit>("emailAuthPasswordField"), QStringLiteral("ostrel-demo"));
        w("emailAuthSubmitButton")->click();
        QVERIFY(waitClosed());
        QVERIFY(m_rig->controller->isAuthenticated());
        const auto login = m_rig->service->envelopedRequests();
        // Guards the loop below: without the flag the test would pass even if no sign-in request
        // had been sent.
        bool found = false;
        for (const auto &r : login)
            if (r.path.endsWith(QLatin1String("/auth/email/login"))) {
                // Trimmed address, password as typed.
                QCOMPARE(r.json().value("email").toString(), QStringLiteral("demo@ostrel.dev"));
                found = true;
            }
        QVERIFY(found);
        // The routes are gone, and the code that opened the dialog must get its result as well.
        QVERIFY(QTest::qWaitFor([this] { return m_modal->isReady(); }, 2000));
    }

    // Every way but registration submits with the sign-in arrow.
    void submitCarriesItsIcon_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("password") << "password";
        QTest::newRow("code") << "code";
        QTest::newRow("register") << "register";
        QTest::newRow("reset") << "reset";
    }
    void submitCarriesItsIcon() {
        QFETCH(QString, way);
        openAuth();
        QVERIFY(openEmail());
        // Password sign-in is the mode the page opens in, so that row needs no click.
        if (way == u"code")
            w("emailLoginCodeSegment")->click();
        else if (way == u"register")
            w("emailAuthModeLink")->click();
        else if (way == u"reset")
            w("emailAuthForgotLink")->click();
        auto *submit = w<QPushButton>("emailAuthSubmitButton");
        // Only tells that there is an icon, in all four ways; it does not tell which one.
        QVERIFY(!submit->icon().isNull());
    }

    // The two-segment choice is one bar rounded at its outer ends, in
    // either direction, also when the direction turns while it is shown.
    void loginChoiceRoundsItsOuterEnds_data() {
        // The first column is the direction at the time of the check. With turned set, the page is
        // opened in the opposite one and switched while it is shown.
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("turned");
        QTest::newRow("left to right") << false << false;
        QTest::newRow("right to left") << true << false;
        QTest::newRow("turned to right to left") << true << true;
        QTest::newRow("turned back to left to right") << false << true;
    }
    void loginChoiceRoundsItsOuterEnds() {
        QFETCH(bool, rightToLeft);
        QFETCH(bool, turned);
        const auto direction = [](bool rtl) { return rtl ? Qt::RightToLeft : Qt::LeftToRight; };
        // The starting direction: the final one, or its opposite when it is to be turned. For true
        // and true the page opens left to right and the later call turns it.
        QApplication::setLayoutDirection(direction(rightToLeft != turned));
        // The direction belongs to the whole application, so it has to be put back even when a
        // failed check leaves the test early.
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        openAuth(rightToLeft != turned ? QStringLiteral("ar") : QStringLiteral("zh_CN"));
        QVERIFY(openEmail());
        auto *password = w<QWidget>("emailLoginPasswordSegment");
        auto *code = w<QWidget>("emailLoginCodeSegment");
        if (turned)
            QApplication::setLayoutDirection(direction(rightToLeft));
        // The password segment comes first, so it lies on the left, and on the right when
        // mirrored. The layout may follow a turn only after some events, hence the retry.
        QTRY_COMPARE(password->x() > code->x(), rightToLeft);
        const QColor outline = QColor::fromRgba(AppColors::outline);
        for (QWidget *segment : {password, code}) {
            const QImage image = segment->grab().toImage();
            // The password segment's outer end is the right one only when mirrored, the code
            // segment's only when not. So left to right gives left for password and right for
            // code.
            const bool outerIsRight = (segment == password) == rightToLeft;
            const QPoint outer(outerIsRight ? image.width() - 1 : 0, 0);
            const QPoint inner(outerIsRight ? 0 : image.width() - 1, 0);
            // A square corner carries the border's colour to its last pixel.
            QVERIFY2(image.pixelColor(outer) != outline, qPrintable(segment->objectName()));
            // The inner end is square and carries the border's colour down to its bottom corner.
            // This also shows that the border is drawn at all, which the check of the outer corner
            // alone would not.
            QCOMPARE(image.pixelColor(inner.x(), image.height() - 1), outline);
        }
    }

    void codeSignInAndRegistration_data() {
        QTest::addColumn<bool>("registration");
        QTest::newRow("code sign-in") << false;
        QTest::newRow("registration") << true;
    }
    void codeSignInAndRegistration() {
        QFETCH(bool, registration);
        openAuth();
        QVERIFY(openEmail());
        // Registration needs an address without an account, code sign-in one that already has an
        // account.
        const QString email = registration ? QStringLiteral("new.user@ostrel.dev") : DevApi::kSampleEmail;
        if (registration)
            w("emailAuthModeLink")->click();
        else
            w("emailLoginCodeSegment")->click();
        tickConsent();
        typeInto(w<QLineEdit>("emailAuthEmailField"), email);
        w("emailAuthSendCodeButton")->click();
        QVERIFY(QTest::qWaitFor([] { return toastText() == QStringLiteral("验证码已发送，请查收邮箱。"); },
                                5000));
        // The probe does not tick by itself, so the label stays at its first value however long
        // the test takes.
        QCOMPARE(w("emailAuthSendCodeButton")->text(), QStringLiteral("60s"));
        QVERIFY(!w("emailAuthSendCodeButton")->isEnabled());
        // The dev service remembers the code it would have mailed, so the test can read it without
        // a mailbox.
        const QString code = m_rig->api->lastEmailCode(email);
        QVERIFY(!code.isEmpty());
        // Typed with a space on each side; the sign-in succeeds only if the page or the service
        // drops them.
        typeInto(w<QLineEdit>("emailAuthCodeField"), QStringLiteral(" %1 ").arg(code));
        if (registration)
            typeInto(w<QLineEdit>("emailAuthPasswordField"), QStringLiteral("secret-72"));
        // Enter in the code field submits.
        QTest::keyClick(w<QLineEdit>("emailAuthCodeField"), Qt::Key_Return);
        QVERIFY(waitClosed());
        QVERIFY(m_rig->controller->isAuthenticated());
        if (registration) {
            // The new account signs in with the password it was given.
            awaitSync(m_rig->controller->signOut());
            // Signing in again by password proves that the registration stored it, since the
            // registration itself ended in a session.
            awaitSync(m_rig->controller->signInWithEmail(email, QStringLiteral("secret-72")));
            QVERIFY(m_rig->controller->isAuthenticated());
        }
        // The timer went with the page.
        QTRY_COMPARE(m_ticker.alive, 0);
    }

    void resetThenSignInWithNewPassword() {
        // The controller words its notice in its own language; match the window's.
        awaitSync(m_rig->controller->setPreferredLanguage(QStringLiteral("zh-cn")));
        openAuth();
        QVERIFY(openEmail());
        w("emailAuthForgotLink")->click();
        // The page stays the same one; only its mode and title change.
        QCOMPARE(w<QLabel>("emailAuthTitle")->text(), QStringLiteral("忘记密码"));
        // No consent needed for a reset.
        typeInto(w<QLineEdit>("emailAuthEmailField"), DevApi::kSampleEmail);
        w("emailAuthSendCodeButton")->click();
        QVERIFY(QTest::qWaitFor([] { return toastText() == QStringLiteral("验证码已发送，请查收邮箱。"); },
                                5000));
        // Read only after the toast, because before the answer there may be no code yet for this
        // address.
        typeInto(w<QLineEdit>("emailAuthCodeField"), m_rig->api->lastEmailCode(DevApi::kSampleEmail));
        // The spaces belong to the password. The last sign-in of this test types them again and
        // would be refused if the reset had trimmed them.
        typeInto(w<QLineEdit>("emailAuthPasswordField"), QStringLiteral(" new pass "));
        // Enter in the new-password field moves on without submitting.
        const int before = signInRequests();
        QTest::keyClick(w<QLineEdit>("emailAuthPasswordField"), Qt::Key_Return);
        // A request that was sent by mistake has to be in the log before the counts are compared.
        // The count before is not zero, because the code was already asked for.
        QVERIFY(waitIdle());
        QCOMPARE(signInRequests(), before);
        w("emailAuthSubmitButton")->click();
        QVERIFY(QTest::qWaitFor(
            [] { return toastText() == QStringLiteral("密码已重置，请使用新密码登录。"); }, 5000));
        auto *page = w<EmailAuthScreen>("emailAuthScreen");
        // After the reset the page returns to password sign-in by itself, with the address kept
        // and both secrets emptied.
        QCOMPARE(page->mode(), EmailAuthScreen::Mode::login);
        QCOMPARE(page->loginMode(), EmailAuthScreen::LoginMode::password);
        QCOMPARE(w<QLineEdit>("emailAuthEmailField")->text(), DevApi::kSampleEmail);
        QVERIFY(w<QLineEdit>("emailAuthPasswordField")->text().isEmpty());
        QVERIFY(w<QLineEdit>("emailAuthCodeField")->text().isEmpty());
        // The countdown ended with the mode, so the button offers to send again at once instead of
        // showing the seconds left.
        QCOMPARE(w("emailAuthSendCodeButton")->text(), QStringLiteral("发码"));
        // A reset only changes the password and does not start a session.
        QVERIFY(!m_rig->controller->isAuthenticated());
        // Back on the sign-in screen the notice carries the outcome.
        w("emailAuthBackButton")->click();
        // Only the e-mail page closes; the dialog below it stays.
        QTRY_COMPARE(m_window->entryCount(), 1);
        auto *notice = w<InlineNotice>("inlineNotice");
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->shownText(), QStringLiteral("密码已重置，请使用新密码登录。"));
        // The password with its spaces, as typed, is the new one.
        QVERIFY(openEmail());
        tickConsent();
        typeInto(w<QLineEdit>("emailAuthEmailField"), DevApi::kSampleEmail);
        typeInto(w<QLineEdit>("emailAuthPasswordField"), QStringLiteral(" new pass "));
        // In password sign-in Enter submits from this field, unlike in the reset above.
        QTest::keyClick(w<QLineEdit>("emailAuthPasswordField"), Qt::Key_Return);
        QVERIFY(waitClosed());
        QVERIFY(m_rig->controller->isAuthenticated());
    }

    // One row for each rule, with the other fields filled so that only that rule can fail. The
    // toast tells which rule stopped the submit.
    void validationMessages_data() {
        QTest::addColumn<QString>("mode"); // password, code, register, reset
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("toast");
        const QString badEmail = QStringLiteral("请输入有效邮箱。");
        const QString noPassword = QStringLiteral("请输入密码。");
        const QString noCode = QStringLiteral("请输入邮箱验证码。");
        const QString length = QStringLiteral("密码长度需为 6-72 位。");
        // A short address with both an at sign and a dot, enough to get past the e-mail rule.
        const QString ok = QStringLiteral("a@b.c");
        QTest::newRow("no dot") << "password"
                                << "demo@ostrel"
                                << "x"
                                << "" << badEmail;
        QTest::newRow("no at") << "password"
                               << "demo.ostrel.dev"
                               << "x"
                               << "" << badEmail;
        QTest::newRow("blank email") << "password"
                                     << "   "
                                     << "x"
                                     << "" << badEmail;
        // Six spaces count as no password, though the field is not empty.
        QTest::newRow("sign-in blank password") << "password" << ok << "      "
                                                << "" << noPassword;
        // A code made only of spaces counts as missing.
        QTest::newRow("code sign-in empty code") << "code" << ok << ""
                                                 << "  " << noCode;
        // One short of the lower bound of 6. The code is given, so the length is all that can
        // fail.
        QTest::newRow("register 5") << "register" << ok << "12345"
                                    << "1" << length;
        // One over the upper bound of 72.
        QTest::newRow("register 73") << "register" << ok << QString(73, u'x') << "1" << length;
        // The password has exactly 6 characters and passes, so the missing code is what gets
        // reported.
        QTest::newRow("register no code") << "register" << ok << "123456"
                                          << "" << noCode;
        // Six spaces satisfy the length, so it takes the blank rule to refuse them.
        QTest::newRow("register six spaces") << "register" << ok << "      "
                                             << "1" << noPassword;
        QTest::newRow("reset six spaces") << "reset" << ok << "      "
                                          << "1" << noPassword;
        // Five characters with its spaces and three without, so it is too short either way, but it
        // is not blank.
        QTest::newRow("reset 5 with spaces") << "reset" << ok << " 123 "
                                             << "1" << length;
        // An emoji is two UTF-16 units: 36 of them are 72 units, 37 are 74.
        QString emoji37;
        // Counted as characters, 37 would be well within 72. The row is refused only because the
        // length is taken in UTF-16 units, of which there are 74.
        for (int i = 0; i < 37; ++i)
            emoji37 += QStringLiteral("😀");
        QTest::newRow("reset 74 units") << "reset" << ok << emoji37 << "1" << length;
    }
    void validationMessages() {
        QFETCH(QString, mode);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, toast);
        openAuth();
        QVERIFY(openEmail());
        if (mode == u"code")
            w("emailLoginCodeSegment")->click();
        else if (mode == u"register")
            w("emailAuthModeLink")->click();
        else if (mode == u"reset")
            w("emailAuthForgotLink")->click();
        // Given beforehand, so that a missing consent cannot be the reason for the toast.
        tickConsent();
        typeInto(w<QLineEdit>("emailAuthEmailField"), email);
        // All three fields are filled in every mode, even where the mode does not use one of them.
        typeInto(w<QLineEdit>("emailAuthPasswordField"), password);
        typeInto(w<QLineEdit>("emailAuthCodeField"), code);
        // From here the log holds only what this submit sends.
        m_rig->service->clearRequests();
        w("emailAuthSubmitButton")->click();
        // Read without waiting: the rules are checked within the click, before anything goes to
        // the service.
        QCOMPARE(toastText(), toast);
        QVERIFY(waitIdle());
        QCOMPARE(signInRequests(), 0);
    }

    void lengthBoundsPass_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("6") << QString(6, u'p');
        QTest::newRow("72") << QString(72, u'p');
    }
    void lengthBoundsPass() {
        // Calls the rule itself, without a page. A result that tests false means that there is
        // nothing to complain about.
        QFETCH(QString, password);
        QVERIFY(
            !EmailAuthScreen::_validate(QStringLiteral("a@b.c"), password, QStringLiteral("1"), true, true));
        // Password sign-in needs no length.
        QVERIFY(!EmailAuthScreen::_validate(QStringLiteral("a@b.c"), QStringLiteral("p"), {}));
    }

    // There is no reset row, because a reset needs no consent.
    void consentGate_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("password") << "password";
        QTest::newRow("code") << "code";
        QTest::newRow("register") << "register";
    }
    void consentGate() {
        QFETCH(QString, mode);
        openAuth();
        QVERIFY(openEmail());
        if (mode == u"code")
            w("emailLoginCodeSegment")->click();
        else if (mode == u"register")
            w("emailAuthModeLink")->click();
        // Every field holds something its rule accepts, so the missing consent is the only thing
        // that can stop the submit.
        typeInto(w<QLineEdit>("emailAuthEmailField"), DevApi::kSampleEmail);
        typeInto(w<QLineEdit>("emailAuthPasswordField"), QStringLiteral("ostrel-demo"));
        typeInto(w<QLineEdit>("emailAuthCodeField"), QStringLiteral("123456"));
        m_rig->service->clearRequests();
        w("emailAuthSubmitButton")->click();
        QCOMPARE(toastText(), QStringLiteral("请先阅读并同意用户协议和隐私政策。"));
        QVERIFY(waitIdle());
        // The toast alone would not prove that the request was held back, so the log is checked
        // once the network is idle.
        QCOMPARE(signInRequests(), 0);
        QVERIFY(!m_rig->controller->isAuthenticated());
    }

    void cooldownCountsDownWithInjectedClock() {
        openAuth();
        QVERIFY(openEmail());
        w("emailLoginCodeSegment")->click();
        auto *send = w("emailAuthSendCodeButton");
        QCOMPARE(send->text(), QStringLiteral("发码"));
        // An address without a dot sends nothing.
        typeInto(w<QLineEdit>("emailAuthEmailField"), QStringLiteral("demo@ostrel"));
        send->click();
        // A refused address must not start the countdown; the started count of 1 further down
        // covers this attempt too.
        QCOMPARE(toastText(), QStringLiteral("请输入有效邮箱。"));
        typeInto(w<QLineEdit>("emailAuthEmailField"), DevApi::kSampleEmail);
        send->click();
        // The countdown begins with the service's answer and not with the click, so the label is
        // waited for.
        QVERIFY(QTest::qWaitFor([&] { return send->text() == QStringLiteral("60s"); }, 5000));
        QCOMPARE(m_ticker.started, 1);
        // One tick is one second: 60 becomes 59.
        m_ticker.fire();
        QCOMPARE(send->text(), QStringLiteral("59s"));
        QVERIFY(!send->isEnabled());
        // The segments keep the countdown.
        w("emailLoginPasswordSegment")->click();
        w("emailLoginCodeSegment")->click();
        QCOMPARE(send->text(), QStringLiteral("59s"));
        // 59 less 58 leaves 1, the last value at which the button is still off.
        m_ticker.fire(58);
        QCOMPARE(send->text(), QStringLiteral("1s"));
        QVERIFY(!send->isEnabled());
        // The segment choice cleared the sent flag, so the label is "发码".
        m_ticker.fire();
        QCOMPARE(send->text(), QStringLiteral("发码"));
        QVERIFY(send->isEnabled());
        // The ticker is destroyed at zero and does not run on unseen.
        QTRY_COMPARE(m_ticker.alive, 0);

        // Sent again: "重发" after the countdown; a mode switch ends it at once.
        send->click();
        QVERIFY(QTest::qWaitFor([&] { return send->text() == QStringLiteral("60s"); }, 5000));
        // Sixty ticks take the label from 60s to the end in one call. No segment was chosen since,
        // so the button remembers that a code was sent.
        m_ticker.fire(60);
        QCOMPARE(send->text(), QStringLiteral("重发"));
        send->click();
        QVERIFY(QTest::qWaitFor([&] { return send->text() == QStringLiteral("60s"); }, 5000));
        w("emailAuthModeLink")->click();
        QCOMPARE(send->text(), QStringLiteral("发码"));
        QVERIFY(send->isEnabled());
        // Compared without waiting, because the mode switch has to drop the ticker within the
        // click.
        QCOMPARE(m_ticker.alive, 0);
    }

    void failedSendKeepsCooldownOff() {
        openAuth();
        QVERIFY(openEmail());
        w("emailLoginCodeSegment")->click();
        typeInto(w<QLineEdit>("emailAuthEmailField"), DevApi::kSampleEmail);
        // Queued before the click, so that the request for the code is the one that fails.
        m_rig->service->queueFault(serviceError(QStringLiteral("发送太频繁，请稍后再试。")));
        w("emailAuthSendCodeButton")->click();
        QVERIFY(QTest::qWaitFor([] { return !toastText().isEmpty(); }, 5000));
        QCOMPARE(toastText(), QStringLiteral("发送太频繁，请稍后再试。"));
        QCOMPARE(w("emailAuthSendCodeButton")->text(), QStringLiteral("发码"));
        QVERIFY(w("emailAuthSendCodeButton")->isEnabled());
        // No ticker was even made: a failed send leaves the button ready for another try.
        QCOMPARE(m_ticker.started, 0);
    }

    // The service names the failure by its Chinese source text; the toast
    // shows that text, translated where the tables know it.
    void wrongPasswordToastKeepsPage_data() {
        // The same refusal in two window languages: the Chinese text as the service sends it, and
        // its English translation.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zh_CN") << "zh_CN"
                               << "邮箱或密码不正确";
        QTest::newRow("en") << "en"
                            << "Incorrect email or password";
    }
    void wrongPasswordToastKeepsPage() {
        QFETCH(QString, locale);
        QFETCH(QString, shown);
        openAuth(locale);
        QVERIFY(openEmail());
        tickConsent();
        typeInto(w<QLineEdit>("emailAuthEmailField"), DevApi::kSampleEmail);
        typeInto(w<QLineEdit>("emailAuthPasswordField"), QStringLiteral("wrong"));
        w("emailAuthSubmitButton")->click();
        QVERIFY(QTest::qWaitFor([] { return !toastText().isEmpty(); }, 5000));
        QCOMPARE(toastText(), shown);
        // The dialog and the e-mail page are both still open, so the user can correct the entry.
        QCOMPARE(m_window->entryCount(), 2);
        QVERIFY(w("emailAuthSubmitButton")->isEnabled());
        // The refused password stays in the field.
        QCOMPARE(w<QLineEdit>("emailAuthPasswordField")->text(), QStringLiteral("wrong"));
    }

    // The page closed while its request was out: the late answer neither
    // toasts nor starts the cooldown.
    void closedPageDropsLateAnswer_data() {
        // One row for an answer that would succeed and one for an answer that would fail, since
        // each has its own effect on an open page.
        QTest::addColumn<bool>("sendCode");
        QTest::newRow("code sent") << true;
        QTest::newRow("sign-in refused") << false;
    }
    void closedPageDropsLateAnswer() {
        QFETCH(bool, sendCode);
        openAuth();
        // Watched by a guarded pointer, so that the deletion of the page can be seen.
        QPointer<EmailAuthScreen> page = openEmail();
        QVERIFY(page);
        tickConsent();
        typeInto(w<QLineEdit>("emailAuthEmailField"), DevApi::kSampleEmail);
        if (sendCode)
            w("emailLoginCodeSegment")->click();
        else
            typeInto(w<QLineEdit>("emailAuthPasswordField"), QStringLiteral("wrong"));
        m_rig->service->clearRequests();
        // Holds back the answer long enough for the page to be closed first.
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(300));
        w(sendCode ? "emailAuthSendCodeButton" : "emailAuthSubmitButton")->click();
        // Shows that the request is under way. If the page closed before that, there would be no
        // late answer to test.
        QVERIFY(m_rig->controller->authBusy());
        // The last entry is the e-mail page on top; the sign-in dialog stays open below it.
        m_window->navigator->entries().last()->close();
        // Deleted and not just hidden, and only then is the answer let through.
        QTRY_VERIFY(!page);
        m_rig->service->answerDelayedNow();
        QVERIFY(QTest::qWaitFor([this] { return !m_rig->controller->authBusy(); }, 5000));
        QVERIFY(waitIdle());
        // Exactly one request went out, so the silence checked below is not due to nothing having
        // been sent.
        QCOMPARE(signInRequests(), 1);
        QVERIFY(toastText().isEmpty());
        QCOMPARE(m_ticker.started, 0);
        QCOMPARE(m_window->entryCount(), 1);
    }

    // Each field is labelled above itself, and the label stays once text is
    // in the field (a placeholder would vanish).
    void fieldLabelsStayWithText_data() {
        // The code field belongs to code sign-in, so its row has to switch the mode first.
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("codeMode");
        QTest::addColumn<QString>("label");
        QTest::newRow("e-mail") << "emailAuthEmailField" << false << "邮箱";
        QTest::newRow("password") << "emailAuthPasswordField" << false << "密码";
        QTest::newRow("code") << "emailAuthCodeField" << true << "验证码";
    }
    void fieldLabelsStayWithText() {
        QFETCH(QString, field);
        QFETCH(bool, codeMode);
        QFETCH(QString, label);
        openAuth();
        QVERIFY(openEmail());
        if (codeMode)
            w("emailLoginCodeSegment")->click();
        verifyCaptionStaysAbove(m_window->find<QLineEdit>(field), label);
    }

    // A language change reaches every text of the sign-in screen and of the
    // e-mail page over it at once.
    void languageSwitchLeavesNoOldText_data() {
        QTest::addColumn<bool>("email");
        QTest::newRow("sign-in") << false;
        QTest::newRow("e-mail sign-in") << true;
    }
    void languageSwitchLeavesNoOldText() {
        QFETCH(bool, email);
        QWidget *shown = openAuth();
        // The e-mail page lies over the sign-in screen, so each row checks the texts of the screen
        // it has on top.
        if (email)
            QVERIFY(shown = openEmail());
        QTRY_VERIFY(shown->isVisible());
        // Makes sure the search finds texts before the change. If it found none, the empty result
        // afterwards would prove nothing.
        QVERIFY(!oldLanguageTexts(shown, QStringLiteral("de")).isEmpty());
        // A locale set on the window passes on to its child widgets, which get a change event
        // while they stay open.
        m_window->window.setLocale(QLocale(QStringLiteral("de")));
        // On failure the message lists the texts that were left in the old language.
        QTRY_VERIFY2(oldLanguageTexts(shown, QStringLiteral("de")).isEmpty(),
                     qPrintable(oldLanguageTexts(shown, QStringLiteral("de")).join(u'\n')));
    }

    void passwordHiddenWithToggle() {
        openAuth();
        QVERIFY(openEmail());
        auto *field = w<QLineEdit>("emailAuthPasswordField");
        auto *eye = w("emailAuthPasswordToggle");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // The tool tip names what the next click will do, so it changes together with the echo
        // mode.
        QCOMPARE(eye->toolTip(), QStringLiteral("显示密码"));
        eye->click();
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->toolTip(), QStringLiteral("隐藏密码"));
        eye->click();
        QCOMPARE(field->echoMode(), QLineEdit::Password);
    }

    // ---- the sign-in screen ----

    void telegramNeedsConsentThenSignsInByDeepLink() {
        openAuth();
        auto *telegram = w("authTelegramButton");
        // The first press comes without consent: it must show the toast and open no browser.
        telegram->click();
        QCOMPARE(toastText(), QStringLiteral("请先阅读并同意用户协议和隐私政策。"));
        QVERIFY(waitIdle());
        QVERIFY(m_opened.isEmpty());

        tickConsent();
        telegram->click();
        // Waits for both the opened address and the deadline. The link below needs the state from
        // the address and an attempt that is already waiting.
        QVERIFY(QTest::qWaitFor([this] { return !m_opened.isEmpty() && m_deadline.expire; }, 5000));
        // While the browser is out: ring and "登录中…"; Google idle-looking but off; e-mail off.
        QCOMPARE(telegram->text(), QStringLiteral("登录中…"));
        QVERIFY(!telegram->isEnabled());
        QCOMPARE(w("authGoogleButton")->text(), QStringLiteral("使用 Google 登录"));
        QVERIFY(!w("authGoogleButton")->isEnabled());
        QVERIFY(!w("authEmailLink")->isEnabled());

        // The link as the browser would hand it back. It repeats the state of the opened address,
        // which ties it to this attempt.
        m_links->deliver(QUrl(QStringLiteral("corvella://tglogin?code=tg-code&state=%1").arg(openedState())));
        QVERIFY(waitClosed());
        QVERIFY(m_rig->controller->isAuthenticated());
        bool sent = false;
        for (const auto &r : m_rig->service->envelopedRequests())
            if (r.path.endsWith(QLatin1String("/auth/telegram/oidc"))) {
                // The code from the link has to reach the service unchanged.
                QCOMPARE(r.json().value("code").toString(), QStringLiteral("tg-code"));
                sent = true;
            }
        QVERIFY(sent);
    }

    void telegramCancelReenables() {
        auto *screen = openAuth();
        tickConsent();
        w("authTelegramButton")->click();
        QVERIFY(QTest::qWaitFor([this] { return m_deadline.expire != nullptr; }, 5000));
        // The answer of a user who declined in the browser: an error instead of a code, with the
        // attempt's state.
        m_links->deliver(
            QUrl(QStringLiteral("corvella://tglogin?error=access_denied&state=%1").arg(openedState())));
        QVERIFY(QTest::qWaitFor([screen] { return !screen->telegramRunning(); }, 5000));
        QVERIFY(w("authTelegramButton")->isEnabled());
        QCOMPARE(w("authTelegramButton")->text(), QStringLiteral("使用 Telegram 登录"));
        QCOMPARE(m_window->entryCount(), 1);
        // Declining is the user's own choice, so there is no toast, and the single entry above
        // shows that no error dialog opened either.
        QVERIFY(toastText().isEmpty());
    }

    void telegramTimeoutShowsDialogUntilClosed() {
        auto *screen = openAuth();
        tickConsent();
        w("authTelegramButton")->click();
        QVERIFY(QTest::qWaitFor([this] { return m_deadline.expire != nullptr; }, 5000));
        // Copied before the call, because the call may end the attempt and with it change the
        // member whose function is running.
        auto expire = m_deadline.expire;
        expire();
        // Unlike a cancel, a time-out is reported in a dialog of its own.
        QVERIFY(QTest::qWaitFor([this] { return w<QLabel>("errorDialogTitle") != nullptr; }, 5000));
        QCOMPARE(w<QLabel>("errorDialogTitle")->text(), QStringLiteral("Telegram 登录失败"));
        QCOMPARE(w<QLabel>("errorDialogDetails")->accessibleName(),
                 QStringLiteral("Telegram 登录超时，请重试。"));
        // The flag holds while the dialog is open.
        QVERIFY(screen->telegramRunning());
        w("errorDialogCloseButton")->click();
        // Closing the error dialog is what ends the attempt and makes the buttons usable again.
        QVERIFY(QTest::qWaitFor([screen] { return !screen->telegramRunning(); }, 5000));
        // The consent given before the attempt survives its failure.
        QVERIFY(screen->legalAccepted());
        QCOMPARE(m_window->entryCount(), 1);
    }

    // The dialog closed while the browser was out: the late answer starts no
    // session, shows nothing, and the service goes once the sign-in ends.
    void telegramAnswerAfterClosingIsDropped_data() {
        // The wait can end in two ways after the dialog is gone, by a code or by the time-out, and
        // neither may have any effect.
        QTest::addColumn<bool>("timeout");
        QTest::newRow("code arrives") << false;
        QTest::newRow("time-out") << true;
    }
    void telegramAnswerAfterClosingIsDropped() {
        QFETCH(bool, timeout);
        QPointer<AuthScreen> screen = openAuth();
        tickConsent();
        w("authTelegramButton")->click();
        QVERIFY(QTest::qWaitFor([this] { return m_deadline.expire != nullptr; }, 5000));
        const QString state = openedState();
        // Closes everything while the attempt is still waiting for the browser.
        for (AppRouteEntry *entry : m_window->navigator->entries())
            entry->close();
        QTRY_VERIFY(!screen);
        QVERIFY(!m_telegram.expired()); // the attempt still holds it
        // Emptied here, so that a later count of zero means the late code was not passed on.
        m_rig->service->clearRequests();
        if (timeout) {
            auto expire = m_deadline.expire;
            expire();
        } else {
            m_links->deliver(QUrl(QStringLiteral("corvella://tglogin?code=late&state=%1").arg(state)));
        }
        // The service goes away when the attempt drops its last reference, so this is the sign
        // that the attempt has really ended.
        QTRY_VERIFY(m_telegram.expired());
        QVERIFY(waitIdle());
        QCOMPARE(signInRequests(), 0);
        QVERIFY(!m_rig->controller->isAuthenticated());
        // The time-out that would open a dialog on a live screen has none to open it on.
        QVERIFY(!w<QLabel>("errorDialogTitle"));
        QVERIFY(toastText().isEmpty());
        QCOMPARE(m_window->entryCount(), 0);
    }

    void googleWithoutPlatformShowsClientDialog() {
        openAuth();
        w("authGoogleButton")->click();
        QCOMPARE(toastText(), QStringLiteral("请先阅读并同意用户协议和隐私政策。"));
        tickConsent();
        w("authGoogleButton")->click();
        QVERIFY(QTest::qWaitFor([this] { return w<QLabel>("errorDialogTitle") != nullptr; }, 5000));
        QCOMPARE(w<QLabel>("errorDialogTitle")->text(), QStringLiteral("Google 登录失败"));
        // Copying also closes the error dialog, as the entry count below shows.
        w("errorDialogCopyButton")->click();
        QVERIFY(!QGuiApplication::clipboard()->text().isEmpty());
        QTRY_COMPARE(m_window->entryCount(), 1);
        // The failure came from the device, so the service was not asked.
        QCOMPARE(signInRequests(), 0);
    }

    void noticeVersionAndBack() {
        // Ends the session with a notice in Chinese. The screen opened next is English and has to
        // show it translated.
        awaitSync(OstrelControllerTestAccess::clearSession(*m_rig->controller,
                                                           QStringLiteral("登录已失效，请重新登录。")));
        auto *screen = openAuth(QStringLiteral("en"));
        // The version is 1.2.3 and the build " 45 ", which gives "v1.2.3 (45)" without the spaces.
        // It may arrive after the screen is shown, hence the retry.
        QTRY_COMPARE(screen->versionLabel(), QStringLiteral("v1.2.3 (45)"));
        QVERIFY(w<QLabel>("authVersion")->isVisible());
        QCOMPARE(w<InlineNotice>("inlineNotice")->shownText(),
                 QStringLiteral("Your session has expired. Please sign in again."));
        QVERIFY(w("authBackButton")->isVisible());
        // Back at the start corner, the language at the end; mirrored right to left.
        QWidget *back = w("authBackButton");
        QWidget *language = w("authLanguageButton");
        QCOMPARE(back->geometry().topLeft(), QPoint(12, 12));
        // The right edge of a QRect is its last pixel, left plus width minus 1. Hence width - 1 -
        // 12 leaves a margin of 12, the same as at the start.
        QCOMPARE(language->geometry().right(), screen->width() - 1 - 12);
        // Neither lies over a panel's corner.
        const auto inScreen = [screen](const QWidget *w) {
            // A panel's geometry is relative to its own parent, so it is mapped to the screen
            // before it is compared with the buttons.
            return QRect(w->mapTo(screen, QPoint()), w->size());
        };
        // Retried, because the panels reach their places only when the layout has run.
        QTRY_VERIFY(!inScreen(w<QWidget>("authBrandPanel")).intersects(back->geometry()));
        for (const char *panel : {"authBrandPanel", "authFormPanel"})
            for (const QWidget *button : {back, language})
                QVERIFY2(!inScreen(w<QWidget>(panel)).intersects(button->geometry()), panel);
        // Turned while shown: the two buttons trade corners, and the next turn must bring them
        // back.
        screen->setLayoutDirection(Qt::RightToLeft);
        QCOMPARE(back->geometry().right(), screen->width() - 1 - 12);
        QCOMPARE(language->geometry().topLeft(), QPoint(12, 12));
        screen->setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(back->geometry().topLeft(), QPoint(12, 12));
        w("authBackButton")->click();
        QVERIFY(waitClosed());
        // Leaving without a sign-in also has to give the opener its result.
        QVERIFY(QTest::qWaitFor([this] { return m_modal->isReady(); }, 2000));
    }

    void legalPageClosesWithDialogOnSignIn() {
        openAuth();
        tickConsent();
        w("legalPrivacyLink")->click();
        QTRY_COMPARE(m_window->entryCount(), 2);
        QVERIFY(w<LegalDocumentScreen>("legalDocumentScreen"));
        // Its back arrow returns to the dialog with the consent kept.
        w("legalDocumentBackButton")->click();
        QTRY_COMPARE(m_window->entryCount(), 1);
        // The consent is read from the screen itself, since the box was ticked before the document
        // was opened.
        QVERIFY(w<AuthScreen>("authScreen")->legalAccepted());
        w("legalTermsLink")->click();
        QTRY_COMPARE(m_window->entryCount(), 2);
        // A sign-in from elsewhere closes the page and the dialog.
        awaitSync(m_rig->controller->signInWithEmail(DevApi::kSampleEmail, QStringLiteral("ostrel-demo")));
        // Both the open document and the dialog below it must go, though neither of them started
        // this sign-in.
        QVERIFY(waitClosed());
    }

    // Each link of either screen's consent row opens its own document above it.
    void legalLinksOpenTheirDocument_data() {
        QTest::addColumn<bool>("email");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("kind");
        QTest::newRow("sign-in, terms") << false << "legalTermsLink" << int(LegalDocumentKind::terms);
        QTest::newRow("sign-in, privacy") << false << "legalPrivacyLink" << int(LegalDocumentKind::privacy);
        QTest::newRow("e-mail, terms") << true << "legalTermsLink" << int(LegalDocumentKind::terms);
        QTest::newRow("e-mail, privacy") << true << "legalPrivacyLink" << int(LegalDocumentKind::privacy);
    }
    void legalLinksOpenTheirDocument() {
        QFETCH(bool, email);
        QFETCH(QString, link);
        QFETCH(int, kind);
        QWidget *screen = openAuth();
        if (email)
            screen = openEmail();
        QVERIFY(screen);
        // One entry on the sign-in screen and two on the e-mail page, so the document makes it two
        // or three.
        const int entries = m_window->entryCount();
        // Searched below the chosen screen and not in the whole window, since with the e-mail page
        // open both screens have a link of this name.
        auto *button = screen->findChild<QAbstractButton *>(link);
        QVERIFY(button);
        button->click();
        QTRY_COMPARE(m_window->entryCount(), entries + 1);
        auto *page = w<LegalDocumentScreen>("legalDocumentScreen");
        QVERIFY(page);
        QCOMPARE(int(page->kind()), kind);
        w("legalDocumentBackButton")->click();
        QTRY_COMPARE(m_window->entryCount(), entries);
    }

    // Escape leaves a legal document for the screen below, and then closes
    // that screen too.
    void legalDocumentLeavesOnEscape() {
        openAuth();
        // The key presses below go to the window, and without an active window there may be no
        // focused widget to receive them.
        QVERIFY(QTest::qWaitForWindowActive(&m_window->window));
        auto *link = w("legalTermsLink");
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        QTRY_COMPARE(m_window->entryCount(), 2);
        QVERIFY(w<LegalDocumentScreen>("legalDocumentScreen"));
        // Sent to the window and not to a chosen widget, so the key takes the way of a real press
        // and the top page has to pick it up.
        QTest::keyClick(m_window->window.windowHandle(), Qt::Key_Escape);
        QTRY_COMPARE(m_window->entryCount(), 1);
        QVERIFY(w<AuthScreen>("authScreen"));
        QTest::keyClick(m_window->window.windowHandle(), Qt::Key_Escape);
        QVERIFY(waitClosed());
    }

    void languageButtonSavesThroughController_data() {
        // The row to press, the value the controller must hold afterwards, and the text of the
        // button then.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("label");
        QTest::newRow("code") << "languageOption_de"
                              << "de"
                              << "Deutsch";
        // Following the system is stored as an empty text, while the button still shows a name for
        // it.
        QTest::newRow("system") << "languageOption_system"
                                << ""
                                << "跟随系统";
    }
    void languageButtonSavesThroughController() {
        QFETCH(QString, row);
        QFETCH(QString, stored);
        QFETCH(QString, label);
        // Starts from a language that neither row picks, so that both rows make a real change.
        awaitSync(m_rig->controller->setPreferredLanguage(QStringLiteral("pt_BR")));
        openAuth();
        QCOMPARE(w("authLanguageButton")->text(), QStringLiteral("Português (Brasil)"));
        w("authLanguageButton")->click();
        QTRY_VERIFY(w<LanguageSettingsSheet>("languageSettingsSheet"));
        // The sheet gets the stored form: pt_BR has become pt-br.
        QCOMPARE(w<LanguageSettingsSheet>("languageSettingsSheet")->languageCode(), QStringLiteral("pt-br"));
        QVERIFY(w(row.toLatin1().constData())->isEnabled());
        m_window->find<QAbstractButton>(row)->click();
        w("languageSheetSaveButton")->click();
        QVERIFY(QTest::qWaitFor([this] { return m_window->entryCount() == 1; }, 5000));
        // The choice takes effect with the save button; pressing the row only marks it in the
        // sheet.
        QCOMPARE(m_rig->controller->preferredLanguage(), stored);
        // Following the device removes the key.
        QCOMPARE(m_rig->prefs->contains(OstrelController::kPreferredLanguageKey), !stored.isEmpty());
        // Reading a missing key gives an empty text as well, so only the check above tells a
        // removed key from an empty one.
        QCOMPARE(m_rig->prefs->string(OstrelController::kPreferredLanguageKey), stored);
        QVERIFY(QTest::qWaitFor([] { return !toastText().isEmpty(); }, 2000));
        // Still Chinese after German was chosen: the save changes the controller's preference,
        // while the locale of this test window stays as it was opened.
        QCOMPARE(toastText(), QStringLiteral("语言已更新"));
        QCOMPARE(w("authLanguageButton")->text(), label);
    }
};

QTEST_MAIN(AuthScreensFlows)
#include "tst_auth_screens_flows.moc"
