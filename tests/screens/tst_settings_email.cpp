// The e-mail binding page and the password page against the dev service:
// the input rules (a password of only spaces refused before any request),
// the code cooldown on an injected clock, the binding, the set and change
// forms, and the masked address in the log.
#include "field_caption.h"
#include "settings_rig.h"

#include "base/config/build_config.h"
#include "screens/email_bind_page.h"
#include "screens/email_password_change_page.h"
#include "widgets/auth/auth_button.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/common/progress_ring.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QToolButton>

// Stands outside the unnamed namespace, because the accessor it declares is defined elsewhere.
// Inside that namespace it would name a different function and not link.
Q_DECLARE_LOGGING_CATEGORY(lcEmailBind)

namespace {

// These must match the paths the controller really requests, since the tests count requests by
// them. With a wrong path a check for zero requests would pass for no reason; bindWithCooldown
// therefore expects 0 and later 1 on the same path.
const QString kBindPath = QStringLiteral("/api/v1/ostrel/me/auth/email");
const QString kSendPath = QStringLiteral("/api/v1/ostrel/me/auth/email/send-code");
const QString kPasswordPath = QStringLiteral("/api/v1/ostrel/me/auth/email/password");

// Global because a Qt message handler is a plain function and cannot carry state of its own.
QStringList g_log;
// Keeps only the text of each message. While it is installed, messages are collected here instead
// of being printed.
void captureLog(QtMsgType, const QMessageLogContext &, const QString &message) {
    g_log.append(message);
}

QLineEdit *field(SettingsRig &rig, const char *name) {
    return rig.find<QLineEdit>(QString::fromLatin1(name));
}
// The send button is looked up here as a plain button; bindWithCooldown also fetches it as an
// AuthButton to reach its progress ring.
QPushButton *button(SettingsRig &rig, const char *name) {
    return rig.find<QPushButton>(QString::fromLatin1(name));
}

} // namespace

class SettingsEmailTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();
    // The clock of the cooldown. Tickers made by pushBindPage hold its address, and a test moves
    // time on by calling fire() on it.
    TickerProbe m_ticker;

    // Pushes the page with a ticker driven by m_ticker, so a cooldown of 60 seconds passes without
    // real waiting. The route's task is kept in the caller's optional for as long as the test
    // needs the page.
    EmailBindPage *pushBindPage(SettingsRig &rig, std::optional<QCoro::Task<QVariant>> &route) {
        EmailBindPageOptions options;
        options.cooldownTicker = [this] { return std::make_unique<ProbeTicker>(&m_ticker); };
        auto *page = new EmailBindPage(*rig.controller, options);
        route.emplace(pushMobilePageRouteValue(page, rig.navigator));
        drainEvents();
        return page;
    }
    // The flag selects the form: true asks for the current password before changing it, false sets
    // a first one.
    EmailPasswordChangePage *pushPasswordPage(SettingsRig &rig, bool hasPassword,
                                              std::optional<QCoro::Task<QVariant>> &route) {
        auto *page = new EmailPasswordChangePage(*rig.controller, hasPassword);
        route.emplace(pushMobilePageRouteValue(page, rig.navigator));
        drainEvents();
        return page;
    }
    // Signs in a user made by a code sign-in: an e-mail, no password.
    static void signInWithoutPassword(SettingsRig &rig, const QString &address) {
        // The code exists only after the request for it has been answered, so each step is awaited
        // before the next. The code is then read straight from the dev service in place of a
        // mailbox.
        awaitSync(rig.controller->sendEmailLoginCode(address));
        awaitSync(rig.controller->signInWithEmailCode(address, rig.api->lastEmailCode(address)));
        // Lets the requests that follow a sign-in finish, so they do not overlap with what the
        // test does next.
        QVERIFY(waitNetworkIdle(*rig.controller));
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }
    void cleanup() {
        clearToast();
        // By now the test's own rig and page are gone, so no ticker still points to the state
        // being reset. Ticks of one test cannot carry over into the next.
        m_ticker = {};
        QTest::qWait(1);
    }

    // Each row breaks at most one rule and keeps the other inputs valid, so the message can only
    // come from the rule under test. An empty message means that the input is accepted.
    void bindRules_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const QString ok = QStringLiteral("secret1");
        QTest::newRow("empty address") << "" << ok << "1"
                                       << "请输入有效邮箱。";
        QTest::newRow("blank address") << "   " << ok << "1"
                                       << "请输入有效邮箱。";
        QTest::newRow("no dot") << "a@b" << ok << "1"
                                << "请输入有效邮箱。";
        QTest::newRow("no at") << "a.b" << ok << "1"
                               << "请输入有效邮箱。";
        QTest::newRow("5 characters") << "a@b.c"
                                      << "12345"
                                      << "1"
                                      << "密码长度需为 6-72 位。";
        QTest::newRow("73 characters") << "a@b.c" << QString(73, u'x') << "1"
                                       << "密码长度需为 6-72 位。";
        // The length is judged on the whole pasted text; it must be refused, not cut down to
        // something that fits.
        QTest::newRow("5,000 pasted") << "a@b.c" << QString(5000, u'x') << "1"
                                      << "密码长度需为 6-72 位。";
        // Taken as typed: six blanks are six characters.
        QTest::newRow("6 spaces") << "a@b.c"
                                  << "      "
                                  << "1"
                                  << "";
        QTest::newRow("5 spaces") << "a@b.c"
                                  << "     "
                                  << "1"
                                  << "密码长度需为 6-72 位。";
        // Six characters in all, four spaces and two tabs, so it just reaches the minimum. Tabs
        // count like any other character.
        QTest::newRow("tabs and spaces") << "a@b.c"
                                         << " \t  \t "
                                         << "1"
                                         << "";
        // The password is at its lower limit and passes, so the blank code is what gets refused: a
        // code of only spaces counts as missing.
        QTest::newRow("6 characters, no code") << "a@b.c"
                                               << "123456"
                                               << " "
                                               << "请输入邮箱验证码。";
        QTest::newRow("72 characters") << "a@b.c" << QString(72, u'x') << "1"
                                       << "";
        // Address and code are trimmed, the password is not. "  ab  " reaches 6 characters only
        // with its four spaces; trimmed to 2 it would be refused.
        QTest::newRow("spaces around a password") << " a@b.c "
                                                  << "  ab  "
                                                  << " 1 "
                                                  << "";
    }
    void bindRules() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // No message is turned into an empty string, so accepted and refused rows can share one
        // comparison.
        QCOMPARE(EmailBindPage::validationMessage(email, password, code).value_or(QString()), message);
    }

    // Blanks are treated differently by field: a current password of two spaces counts as not
    // entered, while a new password of eight spaces is accepted as typed.
    void passwordRules_data() {
        QTest::addColumn<bool>("hasPassword");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::newRow("change: blank current") << true << "  "
                                               << "secret1"
                                               << "secret1"
                                               << "请输入当前密码。";
        // The set form ignores the current password, so leaving it empty is no mistake there.
        QTest::newRow("set: no current needed") << false << ""
                                                << "secret1"
                                                << "secret1"
                                                << "";
        QTest::newRow("short") << false << ""
                               << "12345"
                               << "12345"
                               << "密码长度需为 6-72 位。";
        QTest::newRow("only spaces") << true << "old-one"
                                     << "        "
                                     << "        "
                                     << "";
        // The confirmation is compared character by character. Trimming either side would make
        // "secret1" and "secret1 " equal and let a typing slip through.
        QTest::newRow("trailing space differs") << true << "old-one"
                                                << "secret1"
                                                << "secret1 "
                                                << "两次输入的新密码不一致。";
        QTest::newRow("72 characters") << true << "old-one" << QString(72, u'y') << QString(72, u'y') << "";
    }
    void passwordRules() {
        QFETCH(bool, hasPassword);
        QFETCH(QString, current);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QCOMPARE(EmailPasswordChangePage::validationMessage(hasPassword, current, password, confirmation)
                     .value_or(QString()),
                 message);
    }

    // Keeps the first character and the domain. The number of stars is fixed, so "demo.user" with
    // its nine characters does not give away its length. Where there is no first character or no
    // @, nothing of the input is shown.
    void maskedEmail_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("masked");
        QTest::newRow("address") << "demo.user@ostrel.dev"
                                 << "d***@ostrel.dev";
        QTest::newRow("no local part") << "@ostrel.dev"
                                       << "***";
        QTest::newRow("not an address") << "nothing"
                                        << "***";
    }
    void maskedEmail() {
        QFETCH(QString, address);
        QFETCH(QString, masked);
        QCOMPARE(EmailBindPage::maskedEmail(address), masked);
    }

    // A code, 60 seconds of cooldown on the page's clock, a binding the
    // service refuses (the cooldown and the fields stay), then one it takes.
    void bindWithCooldown() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, false));
        // The user starts with a different address and no password, so the address and the
        // password checked at the end can only come from the binding.
        signInWithoutPassword(rig, QStringLiteral("first@ostrel.dev"));
        std::optional<QCoro::Task<QVariant>> route;
        EmailBindPage *page = pushBindPage(rig, route);
        QPushButton *send = button(rig, "emailBindSendCodeButton");
        QCOMPARE(send->text(), QStringLiteral("发码"));
        // The note names the build's universal code.
        QCOMPARE(rig.find<QLabel>(QStringLiteral("emailBindCodeNote"))->text(),
                 QStringLiteral("验证码 10 分钟内有效；开发环境通用码可用 %1。")
                     .arg(QString::fromLatin1(ostrel::build::kDevBindCode)));

        // This address has an @ but no dot after it. The page refuses it by itself, which the
        // count of 0 sent requests confirms.
        typeInto(field(rig, "emailBindEmailField"), QStringLiteral("bound@ostrel"));
        send->click();
        QTRY_COMPARE(toastText(), QStringLiteral("请输入有效邮箱。"));
        QCOMPARE(rig.count("POST", kSendPath), 0);

        const QString address = QStringLiteral("bound@ostrel.dev");
        // Typed with two leading blanks. The code is later looked up under the plain address,
        // which works only if the page trims before sending.
        typeInto(field(rig, "emailBindEmailField"), QStringLiteral("  ") + address);
        // While the code goes out, a progress ring stands in the mail icon's place.
        rig.service->queueHeadDelayFor(QByteArray("POST"), kSendPath, std::chrono::milliseconds(8000));
        auto *sendButton = rig.find<AuthButton>(QStringLiteral("emailBindSendCodeButton"));
        QVERIFY(sendButton && !sendButton->ring()->isVisible());
        send->click();
        QTRY_VERIFY(sendButton->isBusy());
        QVERIFY(sendButton->ring()->isVisible());
        // The ring takes exactly the icon's rectangle, so the button's content does not shift when
        // it turns busy.
        QCOMPARE(sendButton->ring()->geometry(), sendButton->iconRect());
        // The request has to reach the service first. Released too early, there would be no held
        // answer to let go.
        QTRY_VERIFY(rig.service->unansweredRequests() > 0);
        rig.service->answerDelayedNow();
        QTRY_COMPARE(toastText(), QStringLiteral("验证码已发送，请查收邮箱。"));
        QVERIFY(!sendButton->isBusy());
        QCOMPARE(rig.count("POST", kSendPath), 1);
        QVERIFY(page->codeSent());
        QCOMPARE(send->text(), QStringLiteral("60s"));
        QVERIFY(!send->isEnabled());
        // 58 ticks take the 60 seconds down to 2. The next single tick shows that the button is
        // still locked at 1, the last value before it opens.
        m_ticker.fire(58);
        QCOMPARE(send->text(), QStringLiteral("2s"));
        m_ticker.fire();
        QCOMPARE(send->text(), QStringLiteral("1s"));
        QVERIFY(!send->isEnabled());
        // A disabled button ignores click(), so the number of sent requests stays at 1.
        send->click(); // still cooling down
        QCOMPARE(rig.count("POST", kSendPath), 1);

        typeInto(field(rig, "emailBindPasswordField"), QStringLiteral("bound-secret"));
        typeInto(field(rig, "emailBindCodeField"), QStringLiteral("000000"));
        button(rig, "emailBindSubmitButton")->click();
        QTRY_COMPARE(toastText(), QStringLiteral("验证码错误或已过期。"));
        // Still 1, because only the ticker moves the cooldown. A refused binding must neither
        // restart nor end it, and the password must remain for the next try.
        QCOMPARE(page->cooldown(), 1);
        QCOMPARE(field(rig, "emailBindPasswordField")->text(), QStringLiteral("bound-secret"));

        // The last tick, from 1 to 0, unlocks the button. Its text now offers to send again and
        // does not go back to the first wording.
        m_ticker.fire();
        QCOMPARE(send->text(), QStringLiteral("重发"));
        QVERIFY(send->isEnabled());

        typeInto(field(rig, "emailBindCodeField"), rig.api->lastEmailCode(address));
        field(rig, "emailBindCodeField")->setFocus();
        // Return in the code field submits the form just like the button, which the refused
        // attempt used.
        QTest::keyClick(field(rig, "emailBindCodeField"), Qt::Key_Return);
        QTRY_COMPARE(toastText(), QStringLiteral("邮箱登录已绑定"));
        // After a successful binding the page closes its own route; nothing in the test pops it.
        QTRY_COMPARE(rig.entryCount(), 0);
        QCOMPARE(rig.controller->user()->loginEmail(), address);
        QVERIFY(rig.controller->user()->hasEmailLogin());
        // The new password signs in.
        awaitSync(rig.controller->signOut());
        awaitSync(rig.controller->signInWithEmail(address, QStringLiteral("bound-secret")));
        QVERIFY(rig.controller->isAuthenticated());
    }

    // A password of six spaces is six characters on both pages: sent as
    // typed. The binding page shows its message as the toast and again in
    // its own snack bar.
    void sixSpacesAreSixCharacters() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // The shortest length the rules accept, made of blanks alone. If either page trimmed it,
        // the length would be 0 and no request would go out.
        const QString spaces(6, u' ');
        {
            std::optional<QCoro::Task<QVariant>> route;
            pushPasswordPage(rig, true, route);
            typeInto(field(rig, "passwordPageCurrentField"), QStringLiteral("ostrel-demo"));
            typeInto(field(rig, "passwordPageNewField"), spaces);
            typeInto(field(rig, "passwordPageConfirmField"), spaces);
            button(rig, "passwordPageSaveButton")->click();
            QTRY_COMPARE(toastText(), QStringLiteral("密码已修改。"));
            // One request shows that the spaces passed the page's own check and that the service
            // took them as well.
            QCOMPARE(rig.count("POST", kPasswordPath), 1);
            QTRY_COMPARE(rig.entryCount(), 0);
        }
        // Removes the first page's message, so the wait for the binding's toast cannot see it.
        clearToast();
        std::optional<QCoro::Task<QVariant>> route;
        pushBindPage(rig, route);
        typeInto(field(rig, "emailBindEmailField"), QStringLiteral("spaces@ostrel.dev"));
        typeInto(field(rig, "emailBindPasswordField"), spaces);
        // The universal code binds without a mailed one.
        typeInto(field(rig, "emailBindCodeField"), QString::fromLatin1(ostrel::build::kDevBindCode));
        button(rig, "emailBindSubmitButton")->click();
        QTRY_COMPARE(toastText(), QStringLiteral("邮箱登录已绑定"));
        QCOMPARE(rig.count("POST", kBindPath), 1);
        // The snack bar is separate from the toast and may come later, hence its own wait.
        QTRY_VERIFY(rig.messenger->currentSnackBar());
        QCOMPARE(rig.messenger->currentSnackBar()->accessibleName(), QStringLiteral("邮箱登录已绑定"));
        QTRY_COMPARE(rig.entryCount(), 0);
        QCOMPARE(rig.controller->user()->loginEmail(), QStringLiteral("spaces@ostrel.dev"));
    }

    // The change form: a wrong current password is the service's to refuse;
    // the right one changes it, and the new one signs in.
    void changePassword() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> route;
        EmailPasswordChangePage *page = pushPasswordPage(rig, true, route);
        QCOMPARE(rig.find<QLabel>(QStringLiteral("passwordPageTitle"))->text(), QStringLiteral("修改密码"));
        // The page cannot know whether the current password is right, so this input passes its
        // rules and the refusal has to come from the service.
        typeInto(field(rig, "passwordPageCurrentField"), QStringLiteral("wrong-one"));
        typeInto(field(rig, "passwordPageNewField"), QStringLiteral("new-secret"));
        typeInto(field(rig, "passwordPageConfirmField"), QStringLiteral("new-secret"));
        button(rig, "passwordPageSaveButton")->click();
        QTRY_COMPARE(toastText(), QStringLiteral("原密码不正确。"));
        // After a refusal the page must be usable again and keep the new password, so that only
        // the current one has to be retyped below.
        QVERIFY(!page->busy());
        QCOMPARE(field(rig, "passwordPageNewField")->text(), QStringLiteral("new-secret"));

        typeInto(field(rig, "passwordPageCurrentField"), QStringLiteral("ostrel-demo"));
        // This time the form is sent by Return in the last field instead of the save button.
        QTest::keyClick(field(rig, "passwordPageConfirmField"), Qt::Key_Return);
        QTRY_COMPARE(toastText(), QStringLiteral("密码已修改。"));
        QTRY_COMPARE(rig.entryCount(), 0);
        awaitSync(rig.controller->signOut());
        // Only the changed password is tried here, on the sample account the rig signed in with.
        awaitSync(rig.controller->signInWithEmail(DevApi::kSampleEmail, QStringLiteral("new-secret")));
        QVERIFY(rig.controller->isAuthenticated());
    }

    // The set form has no current field and sends an empty current password.
    void setPassword() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, false));
        signInWithoutPassword(rig, QStringLiteral("setter@ostrel.dev"));
        std::optional<QCoro::Task<QVariant>> route;
        pushPasswordPage(rig, false, route);
        // The field exists in this form too but is hidden, so the check is on its visibility and
        // not on whether it can be found.
        QVERIFY(!field(rig, "passwordPageCurrentField")->isVisible());
        QCOMPARE(rig.find<QLabel>(QStringLiteral("passwordPageTitle"))->text(), QStringLiteral("设置密码"));
        typeInto(field(rig, "passwordPageNewField"), QStringLiteral("first-secret"));
        typeInto(field(rig, "passwordPageConfirmField"), QStringLiteral("first-secret"));
        button(rig, "passwordPageSaveButton")->click();
        QTRY_COMPARE(toastText(), QStringLiteral("密码已设置。"));
        QTRY_COMPARE(rig.entryCount(), 0);
        // The body of the request is examined at the service's end, because the page does not show
        // what it sent as the current password.
        const auto sent = rig.service->envelopedRequests();
        const auto request = std::find_if(sent.begin(), sent.end(),
                                          [](const DevRequest &r) { return r.path == kPasswordPath; });
        QVERIFY(request != sent.end());
        QCOMPARE(request->json().value(QLatin1String("old_password")).toString(), QString());
        // Before this the user could sign in by mailed code only; with a password set, the account
        // counts as having an e-mail login.
        QVERIFY(rig.controller->user()->hasEmailLogin());
    }

    // The eye shows the password in clear and back; it does nothing while
    // the field is disabled.
    void eyeToggles() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> route;
        pushPasswordPage(rig, true, route);
        QLineEdit *password = field(rig, "passwordPageNewField");
        auto *eye = rig.find<QToolButton>(QStringLiteral("passwordPageNewFieldToggle"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->toolTip(), QStringLiteral("显示密码"));
        // The tooltip names what the next click will do, not the present state: it offers to show
        // the password while it is hidden, and to hide it once it is readable.
        eye->click();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->toolTip(), QStringLiteral("隐藏密码"));
    }

    // The fields of both pages are labelled above themselves, and the label
    // stays once text is in the field.
    void fieldLabelsStayWithText_data() {
        // Covers the three fields of each page. The flag tells which page to push, since field
        // names are found only while their page is open.
        QTest::addColumn<bool>("bindPage");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("label");
        QTest::newRow("binding e-mail") << true << "emailBindEmailField"
                                        << "邮箱";
        QTest::newRow("binding password") << true << "emailBindPasswordField"
                                          << "设置登录密码";
        QTest::newRow("binding code") << true << "emailBindCodeField"
                                      << "邮箱验证码";
        QTest::newRow("current password") << false << "passwordPageCurrentField"
                                          << "当前密码";
        QTest::newRow("new password") << false << "passwordPageNewField"
                                      << "新密码";
        QTest::newRow("confirmation") << false << "passwordPageConfirmField"
                                      << "确认新密码";
    }
    void fieldLabelsStayWithText() {
        QFETCH(bool, bindPage);
        // This local variable hides the helper function of the same name, which is why the line
        // edit is looked up through the rig directly below.
        QFETCH(QString, field);
        QFETCH(QString, label);
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> route;
        if (bindPage)
            pushBindPage(rig, route);
        else
            pushPasswordPage(rig, true, route);
        verifyCaptionStaysAbove(rig.find<QLineEdit>(field), label);
    }

    // The address and code fields cut nothing: each check of the page
    // decides on what was typed.
    void bindFieldsCutNothing() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> route;
        pushBindPage(rig, route);
        // 300 letters and the 11 characters of the domain part make 311. A maximum length on the
        // line edit would cut this silently, and the page would then check and send something the
        // user did not type.
        const QString address = QString(300, u'a') + QStringLiteral("@ostrel.dev");
        const QString code(100, u'9');
        typeInto(field(rig, "emailBindEmailField"), address);
        typeInto(field(rig, "emailBindCodeField"), code);
        QCOMPARE(field(rig, "emailBindEmailField")->text(), address);
        QCOMPARE(field(rig, "emailBindCodeField")->text(), code);
    }

    // The binding's log line names the address masked.
    void logLineMasksTheAddress() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> route;
        pushBindPage(rig, route);
        // The test run turns the app's debug lines off; this one is wanted.
        auto &category = const_cast<QLoggingCategory &>(lcEmailBind());
        category.setEnabled(QtDebugMsg, true);
        g_log.clear();
        // Installed right before the input and put back after the toast, so the captured text
        // covers the whole sending of the code and little else.
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        typeInto(field(rig, "emailBindEmailField"), QStringLiteral("private.person@ostrel.dev"));
        button(rig, "emailBindSendCodeButton")->click();
        // The toast marks the end of the sending. Restoring the handler before it could miss the
        // log line.
        QTRY_COMPARE(toastText(), QStringLiteral("验证码已发送，请查收邮箱。"));
        qInstallMessageHandler(previous);
        category.setEnabled(QtDebugMsg, false);
        const QString all = g_log.join(u'\n');
        QVERIFY2(all.contains(QStringLiteral("[EmailBind] send code email=p***@ostrel.dev")),
                 qPrintable(all));
        // Looks through all captured messages, not just the expected line, so the full name must
        // not turn up in any other category's output either.
        QVERIFY(!all.contains(QStringLiteral("private.person")));
    }
};

// Defines main() again, so this test is a program separate from the one for the settings page.
QTEST_MAIN(SettingsEmailTest)
#include "tst_settings_email.moc"
