// The detail panel of one credential against a controller on the dev
// service: the first load, the status refresh and the account login with a
// code and with a two-step password.
#include "telegram_fixture.h"

#include "widgets/telegram/telegram_credential_card.h"

#include "layout_check.h"
#include "screenshot.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"

#include <QScopeGuard>

// Drives the panel the way a user would: a test opens a DetailWindow, finds widgets by object
// name, clicks, waits for the panel to go idle, then compares toasts, labels and the requests the
// service recorded. init() gives every test its own StateRig, while the certificates are made once
// and reused. Recorded requests add up until clearRequests(), so the place of the last clear
// decides what a later count of 1 means.
class TelegramDetailTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;
    // Exists only between init() and cleanup(); controller() and service() dereference it without
    // a check, so neither may be called outside that span.
    std::unique_ptr<StateRig> m_rig;

    OstrelController &controller() { return *m_rig->controller; }
    DevService &service() { return *m_rig->service; }

    // A credential whose login session exists and is not logged in.
    std::pair<qint64, qint64> freshSession() {
        // The credential comes first because the account is created under its record id, which is
        // not the 777001 passed in here. The returned pair holds the credential's record id, then
        // the account's id.
        const TelegramApiCredential api = awaitSync(controller().createTelegramApi(
            QStringLiteral("备用"), QStringLiteral("spare"), 777001, QStringLiteral("0123456789abcdef"),
            QStringLiteral("+447700900000")));
        const TelegramAccountRecord account =
            awaitSync(controller().createTelegramAccount(api.id(), QStringLiteral("spare"), QString()));
        // Drops the two creation requests, so a test counts only what it does after this call.
        service().clearRequests();
        return {api.id(), account.id()};
    }

    // Opens the confirm dialog and waits for it.
    void openConfirm(DetailWindow &w) {
        // With no code pending, the click first sends login-start and the dialog appears after the
        // reply, hence the polling instead of a direct look.
        w.find<QPushButton>("telegramApiLoginConfirmButton")->click();
        QTRY_VERIFY(w.inDialog<QLineEdit>("confirmLoginCode"));
    }
    // Fills both fields whatever the login state is, so a test can pass a value the panel is
    // expected to drop. The dialog has to be open already.
    void submit(DetailWindow &w, const QString &code, const QString &password) {
        w.inDialog<QLineEdit>("confirmLoginCode")->setText(code);
        w.inDialog<QLineEdit>("confirmLoginPassword")->setText(password);
        w.inDialog<QPushButton>("confirmLoginConfirmButton")->click();
    }
    // The result of lastRequest() is dereferenced directly, so call this only once a login-confirm
    // has reached the service, for example after its toast.
    QJsonObject lastConfirm(qint64 accountId) {
        return lastRequest(service(), "POST", accountPath(accountId) + QStringLiteral("/login-confirm"))
            ->json();
    }

private Q_SLOTS:
    void initTestCase() { m_certificates = DevCertificates::generate(); }
    // Signing in precedes the toolkit refresh, and the refresh fills the lists from which the
    // tests take telegramApis().first() and telegramAccounts().first().
    void init() {
        m_rig = std::make_unique<StateRig>();
        QVERIFY(m_rig->setUp(m_certificates));
        m_rig->signIn();
        awaitSync(controller().refreshTelegramToolkit(true));
        // The sign-in and the refresh have made requests of their own; without this clear they
        // would show up in firstLoadOrder.
        service().clearRequests();
    }
    // The short wait runs the event loop while the controller and the service still exist, so
    // events left by the test's window are handled before the rig goes.
    void cleanup() {
        QTest::qWait(20);
        m_rig.reset();
    }

    void statusTexts_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("text");
        QTest::newRow("authorized") << "authorized"
                                    << "已授权";
        QTest::newRow("code_sent") << "code_sent"
                                   << "待验证码";
        QTest::newRow("needs_password") << "needs_password"
                                        << "待二级密码";
        QTest::newRow("error") << "error"
                               << "登录失败";
        QTest::newRow("idle") << "idle"
                              << "未登录";
        // Matching is case-sensitive: "Authorized" is not "authorized" and gets the same text as
        // "idle".
        QTest::newRow("case kept") << "Authorized"
                                   << "未登录";
    }
    void statusTexts() {
        QFETCH(QString, login);
        QFETCH(QString, text);
        // Only the login value changes between rows; the account stays "running", so that other
        // status is shown not to pick the text.
        const TelegramAccountRecord account(1, QStringLiteral("s1"), {}, 1, {}, QStringLiteral("running"),
                                            login, {}, {});
        QCOMPARE(TelegramApiDetailPanel::loginStatusSource(account), text);
    }

    // Toolkit, bots, routes, push, then the session's account, each after
    // the one before.
    void firstLoadOrder() {
        const TelegramApiCredential api = controller().telegramApis().first();
        const qint64 accountId = controller().telegramAccounts().first().id();
        DetailWindow w(controller(), api.id());
        w.waitIdle();
        const QStringList reads = requestLog(service(), true);
        const QStringList expected{
            QStringLiteral("GET /api/v1/ostrel/me/notify-bots"),
            QStringLiteral("GET /api/v1/ostrel/me/notify-bot-routes"),
            QStringLiteral("GET /api/v1/ostrel/me/app-push"),
            QStringLiteral("GET ") + accountPath(accountId),
        };
        // Guards the index arithmetic below: cbegin() + 2 needs two entries and mid(2, 4) takes
        // indexes 2 to 5, which makes six. Further reads after the sixth are accepted.
        QVERIFY2(reads.size() >= 6, qPrintable(reads.join(QLatin1Char('\n'))));
        // The first two reads are compared as a set because they may arrive in either order; from
        // index 2 on the order is fixed.
        QCOMPARE(QSet<QString>(reads.cbegin(), reads.cbegin() + 2),
                 (QSet<QString>{QStringLiteral("GET ") + apisPath(),
                                QStringLiteral("GET /api/v1/ostrel/me/telegram-accounts")}));
        QCOMPARE(reads.mid(2, 4), expected);
        QCOMPARE(w.panel->selectedChatIds().size(),
                 controller().telegramAccounts().first().listenChatIds().size());
        QVERIFY(!w.panel->notifyBots().isEmpty());
        QCOMPARE(w.find<QLabel>("telegramApiDetailTitle")->text(), api.label());
        QCOMPARE(w.find<QLabel>("telegramApiCredentialStatus")->text(), QStringLiteral("订阅已开启"));
        // The pill carries the status's icon in the status's colour.
        auto *icon = w.find<QLabel>("telegramApiCredentialStatusIcon");
        QVERIFY(icon && icon->isVisible());
        // The expected pixmap is drawn at the label's own device pixel ratio; at another ratio the
        // images would differ in pixel size and never compare equal.
        QCOMPARE(icon->pixmap().toImage(),
                 appIconPixmap(AppIconGlyph::sensors, 14, QColor::fromRgba(AppColors::primary),
                               icon->devicePixelRatioF())
                     .toImage());
    }

    // Every 10 s, and only while idle: the credential and its session, nothing else.
    void statusRefreshByTheTimer() {
        const TelegramApiCredential api = controller().telegramApis().first();
        const qint64 accountId = controller().telegramAccounts().first().id();
        DetailWindow w(controller(), api.id());
        QCOMPARE(w.interval, std::chrono::milliseconds(10000));
        // The window hands out the timer's callback, so the test fires the refresh by hand and
        // does not wait ten seconds for it.
        QVERIFY(w.tick);
        // Waits until the first load has started, since a tick before that would not show that a
        // busy panel skips it. The account is read late in that load, so its request still comes
        // after the clear below.
        QTRY_VERIFY(w.panel->busy());
        service().clearRequests();
        w.tick(); // during the first load: skipped
        w.waitIdle();
        // A tick that was not skipped would have read the account a second time and made this 2.
        QCOMPARE(m_rig->count("GET", accountPath(accountId)), 1); // the load's own
        service().clearRequests();
        w.tick();
        QTRY_COMPARE(m_rig->count("GET", accountPath(accountId)), 1);
        // The credential list and the account are separate requests; waiting for the network to
        // settle makes sure that the counts below are final.
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(m_rig->count("GET", apisPath()), 1);
        QCOMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me/notify-bots")), 0);
        QVERIFY(!w.panel->busy());
        // A refused refresh shows nothing.
        service().queueFaultFor("GET", apisPath(), serviceError(QStringLiteral("暂不可用")));
        w.tick();
        // The log was not cleared after the previous tick, so its read is the first and the
        // refused one the second.
        QTRY_COMPARE(m_rig->count("GET", apisPath()), 2);
        QVERIFY(waitNetworkIdle(controller()));
        // Checked after the network is idle, when a toast for the refused read would already have
        // appeared.
        QVERIFY(toastText() != QStringLiteral("暂不可用"));
    }

    void createSessionRefusesABlankUsername_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<bool>("created");
        // "@" is nothing but the prefix and "   " nothing but blanks, so both count as an empty
        // username.
        QTest::newRow("only @") << "@" << false;
        QTest::newRow("blanks") << "   " << false;
        // Both leading signs are removed: "@@spare" goes out as "spare", which the test reads back
        // from the request body.
        QTest::newRow("two @") << "@@spare" << true;
    }
    void createSessionRefusesABlankUsername() {
        QFETCH(QString, username);
        QFETCH(bool, created);
        // A new credential has no account yet, which is the state where the panel offers the
        // create button. Its empty phone is what the request is later expected to carry.
        const TelegramApiCredential api = awaitSync(controller().createTelegramApi(
            QString(), QString(), 777002, QStringLiteral("0123456789abcdef"), QString()));
        DetailWindow w(controller(), api.id());
        w.waitIdle();
        QVERIFY(w.find<QWidget>("telegramApiCreateSessionButton"));
        service().clearRequests();
        w.find<QPushButton>("telegramApiCreateSessionButton")->click();
        QTRY_VERIFY(w.inDialog<QLineEdit>("createSessionUsername"));
        w.inDialog<QLineEdit>("createSessionUsername")->setText(username);
        w.inDialog<QPushButton>("createSessionConfirmButton")->click();
        if (!created) {
            QTRY_COMPARE(toastText(), QStringLiteral("请填写用户名"));
            // The refusal happens in the panel, so nothing reached the service.
            QCOMPARE(m_rig->count("POST", QStringLiteral("/api/v1/ostrel/me/telegram-accounts")), 0);
            return;
        }
        // session() turns non-null once the new account is known to the panel; the idle wait after
        // it lets the remaining work finish before the card is looked up.
        QTRY_VERIFY(w.panel->session());
        w.waitIdle();
        const QJsonObject body =
            lastRequest(service(), "POST", QStringLiteral("/api/v1/ostrel/me/telegram-accounts"))->json();
        QCOMPARE(body.value("name").toString(), QStringLiteral("spare"));
        QCOMPARE(body.value("phone").toString(), QString());
        // Record id and Telegram's own number differ: sending 777002 here would fail.
        QCOMPARE(body.value("api_id").toInteger(), api.id()); // the record id
        QVERIFY(w.find<QWidget>("telegramApiSessionCard"));
    }

    // Not yet asked for a code: one is sent first, then the dialog.
    void loginWithCode() {
        const auto [apiId, accountId] = freshSession();
        DetailWindow w(controller(), apiId);
        w.waitIdle();
        openConfirm(w);
        // freshSession() cleared the log, so this one login-start was sent by the click on the
        // confirm button.
        QCOMPARE(m_rig->count("POST", accountPath(accountId) + QStringLiteral("/login-start")), 1);
        QCOMPARE(w.inDialog<QLabel>("confirmLoginExplanation")->text(),
                 QStringLiteral("验证码已自动发送到该手机号，请填写后再确认。"));
        // An empty code is refused without closing the dialog, which lets the next submit() reuse
        // the same fields.
        submit(w, QString(), QString());
        QTRY_COMPARE(toastText(), QStringLiteral("请填写短信验证码"));
        QVERIFY(w.inDialog<QLineEdit>("confirmLoginCode")); // still open
        submit(w, QStringLiteral(" 12345 "), QString());
        QTRY_COMPARE(toastText(), QStringLiteral("登录已提交"));
        // The toast comes before the panel has finished its follow-up, so the status and the
        // labels are read only after the idle wait.
        w.waitIdle();
        QCOMPARE(lastConfirm(accountId).value("code").toString(), QStringLiteral("12345"));
        // A missing key also reads as an empty string, so this shows that no password was sent,
        // not that the key is present.
        QCOMPARE(lastConfirm(accountId).value("password").toString(), QString());
        QCOMPARE(w.panel->session()->loginStatus(), QStringLiteral("authorized"));
        // The part before the dot is the login text from statusTexts. The part after it is the
        // same in the tests where the login fails, so logging in does not change it.
        QCOMPARE(w.find<QLabel>("telegramApiSessionStatus")->text(), QStringLiteral("已授权 · 已停用"));

        // Logged in: nothing more is sent.
        service().clearRequests();
        w.find<QPushButton>("telegramApiLoginConfirmButton")->click();
        QTRY_COMPARE(toastText(), QStringLiteral("当前会话已登录"));
        // The panel answers from the login status it already holds, without asking the service.
        QVERIFY(requestLog(service()).isEmpty());
    }

    // Both fields are sent trimmed, the password too.
    void loginWithTwoStepPassword() {
        // The inner blank matters: trimming "  pass word  " must give "pass word", so only the
        // ends may be cut.
        const QString password = QStringLiteral("pass word");
        // Set before the login starts; with it, a correct code alone leads to needs_password
        // instead of authorized.
        m_rig->api->setTwoStepPassword(password);
        const auto [apiId, accountId] = freshSession();
        DetailWindow w(controller(), apiId);
        w.waitIdle();
        w.find<QPushButton>("telegramApiLoginStartButton")->click();
        QTRY_COMPARE(toastText(), QStringLiteral("验证码已发送"));
        w.waitIdle();
        // Removes the login-start sent by the button above, so the empty log after openConfirm()
        // shows that no second code was requested.
        service().clearRequests();
        openConfirm(w);
        QVERIFY(requestLog(service()).isEmpty()); // a code is pending: nothing sent first
        QCOMPARE(w.inDialog<QLabel>("confirmLoginExplanation")->text(),
                 QStringLiteral("填写收到的短信验证码。如账号开启了二级密码，请一并填写。"));
        submit(w, QStringLiteral("12345"), QString());
        // The same toast appears whether the login is complete or still lacks the password; the
        // status below tells the two apart.
        QTRY_COMPARE(toastText(), QStringLiteral("登录已提交"));
        w.waitIdle();
        QCOMPARE(w.panel->session()->loginStatus(), QStringLiteral("needs_password"));

        openConfirm(w);
        QCOMPARE(w.inDialog<QLabel>("confirmLoginExplanation")->text(),
                 QStringLiteral("短信验证码已通过，只需填写二级密码。"));
        // Polled because focus may reach the field only after the dialog has been shown and
        // activated.
        QTRY_COMPARE(QApplication::focusWidget(), w.inDialog<QLineEdit>("confirmLoginPassword"));
        QCOMPARE(w.inDialog<QLineEdit>("confirmLoginPassword")->echoMode(), QLineEdit::Password);
        // Three blanks are trimmed to nothing and refused. The "999" is a leftover code that must
        // not be sent in this state; the body of the next submit is checked for an empty code.
        submit(w, QStringLiteral("999"), QStringLiteral("   "));
        QTRY_COMPARE(toastText(), QStringLiteral("请填写二级密码"));
        submit(w, QStringLiteral("999"), QStringLiteral("  pass word  "));
        QTRY_COMPARE(w.panel->session()->loginStatus(), QStringLiteral("authorized"));
        w.waitIdle();
        QCOMPARE(lastConfirm(accountId).value("code").toString(), QString());
        QCOMPARE(lastConfirm(accountId).value("password").toString(), password);
        QCOMPARE(w.panel->session()->loginStatus(), QStringLiteral("authorized"));
    }

    // A code the service refuses: its message, then the card with the state
    // and the error it holds.
    void wrongCodeShowsTheServiceState() {
        const auto [apiId, accountId] = freshSession();
        DetailWindow w(controller(), apiId);
        w.waitIdle();
        openConfirm(w);
        // Differs from the "12345" that the service accepts in loginWithCode.
        submit(w, QStringLiteral("54321"), QString());
        QTRY_COMPARE(toastText(), QStringLiteral("验证码不正确。"));
        w.waitIdle();
        QCOMPARE(w.find<QLabel>("telegramApiSessionStatus")->text(), QStringLiteral("登录失败 · 已停用"));
        // The card shows the error text held by the account as it is, while the toast carries the
        // readable message.
        QCOMPARE(w.find<QLabel>("telegramApiSessionError")->text(), QStringLiteral("PHONE_CODE_INVALID"));
        QVERIFY(w.panel->dialogs().isEmpty());
        // Loading the chats follows a successful login only, so a refused code must not trigger
        // it.
        QCOMPARE(m_rig->count("GET", accountPath(accountId) + QStringLiteral("/dialogs")), 0);
    }

    // Refused: the service's message, and the card shows what it holds now.
    void wrongPasswordShowsTheServiceState() {
        m_rig->api->setTwoStepPassword(QStringLiteral("secret"));
        const auto [apiId, accountId] = freshSession();
        // The code step runs through the controller before the window opens, so the panel starts
        // in needs_password and the dialog asks for the password alone. login-start has to precede
        // login-confirm.
        awaitSync(controller().runTelegramAccountAction(accountId, QStringLiteral("login-start")));
        JsonBody code{{QStringLiteral("code"), DevApi::kTelegramLoginCode},
                      {QStringLiteral("password"), QString()}};
        awaitSync(controller().runTelegramAccountAction(accountId, QStringLiteral("login-confirm"), code));
        DetailWindow w(controller(), apiId);
        w.waitIdle();
        openConfirm(w);
        submit(w, QString(), QStringLiteral("wrong"));
        QTRY_COMPARE(toastText(), QStringLiteral("二级密码不正确。"));
        w.waitIdle();
        QCOMPARE(w.find<QLabel>("telegramApiSessionStatus")->text(), QStringLiteral("登录失败 · 已停用"));
        QCOMPARE(w.find<QLabel>("telegramApiSessionError")->text(), QStringLiteral("PASSWORD_HASH_INVALID"));
    }

    // A login that went through loads the chats at once, as the action's
    // follow-up, without waiting for the refresh button.
    void chatsLoadAfterTheLogin_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("code only") << QString();
        QTest::newRow("two-step password") << QStringLiteral("secret");
    }
    void chatsLoadAfterTheLogin() {
        QFETCH(QString, password);
        m_rig->api->setTwoStepPassword(password);
        const auto [apiId, accountId] = freshSession();
        DetailWindow w(controller(), apiId);
        w.waitIdle();
        QVERIFY(w.panel->dialogs().isEmpty());
        QCOMPARE(w.find<QLabel>("telegramApiDialogsEmpty")->text(),
                 QStringLiteral("登录成功后可查看并选择消息来源。"));
        openConfirm(w);
        // Code and password travel in one request, so the two-step row gets to authorized without
        // a second dialog.
        submit(w, DevApi::kTelegramLoginCode, password);
        QTRY_COMPARE(toastText(), QStringLiteral("登录已提交"));
        // The toast is shown before the chats arrive, so the list itself is polled.
        QTRY_VERIFY(!w.panel->dialogs().isEmpty());
        w.waitIdle();
        QCOMPARE(w.panel->session()->loginStatus(), QStringLiteral("authorized"));
        // The panel loaded no chats on opening, as the session was not logged in. The one read is
        // the follow-up of the login.
        QCOMPARE(m_rig->count("GET", accountPath(accountId) + QStringLiteral("/dialogs")), 1);
        QVERIFY(!w.find<QLabel>("telegramApiDialogsEmpty"));
        QCOMPARE(toastText(), QStringLiteral("登录已提交")); // the quiet load adds nothing
    }

    // An action's toast and follow-up run before the panel stops being busy:
    // the quiet chat load after a login keeps the controls disabled.
    void followUpRunsWhileBusy() {
        const auto [apiId, accountId] = freshSession();
        DetailWindow w(controller(), apiId);
        w.waitIdle();
        openConfirm(w);
        // Queued before the submit because the chat request follows the confirm on its own. Two
        // minutes is far longer than the checks wait, so the panel stays in its follow-up until
        // the reply is released.
        service().queueHeadDelayFor("GET", accountPath(accountId) + QStringLiteral("/dialogs"),
                                    std::chrono::minutes(2));
        submit(w, DevApi::kTelegramLoginCode, QString());
        QTRY_COMPARE(toastText(), QStringLiteral("登录已提交"));
        QVERIFY(w.panel->busy());
        QVERIFY(!w.find<QPushButton>("telegramApiLoginConfirmButton")->isEnabled());
        // Once the request is counted the service is holding its reply, so the busy check after it
        // falls inside the follow-up.
        QTRY_COMPARE(m_rig->count("GET", accountPath(accountId) + QStringLiteral("/dialogs")), 1);
        QVERIFY(w.panel->busy());
        // Must come before waitIdle(): the panel stays busy for as long as the chat reply is held.
        service().answerDelayedNow();
        w.waitIdle();
        QVERIFY(!w.panel->dialogs().isEmpty());
        QVERIFY(w.find<QPushButton>("telegramApiLoginConfirmButton")->isEnabled());
    }

    // A refused login: its message first, then the reload of the account,
    // all while busy.
    void refusedLoginToastsBeforeTheReload() {
        m_rig->api->setTwoStepPassword(QStringLiteral("secret"));
        const auto [apiId, accountId] = freshSession();
        awaitSync(controller().runTelegramAccountAction(accountId, QStringLiteral("login-start")));
        JsonBody code{{QStringLiteral("code"), DevApi::kTelegramLoginCode},
                      {QStringLiteral("password"), QString()}};
        awaitSync(controller().runTelegramAccountAction(accountId, QStringLiteral("login-confirm"), code));
        DetailWindow w(controller(), apiId);
        w.waitIdle();
        openConfirm(w);
        service().clearRequests();
        // Queued only after the first load is done; earlier, that load's own read of the account
        // would have used up the delay. Together with the clear above, the count of 1 below is the
        // reload after the refusal.
        service().queueHeadDelayFor("GET", accountPath(accountId), std::chrono::minutes(2));
        submit(w, QString(), QStringLiteral("wrong"));
        QTRY_COMPARE(toastText(), QStringLiteral("二级密码不正确。"));
        QTRY_COMPARE(m_rig->count("GET", accountPath(accountId)), 1);
        // The message is already on screen while the reload is still held, which fixes the order
        // of the two.
        QVERIFY(w.panel->busy());
        service().answerDelayedNow();
        w.waitIdle();
        QCOMPARE(w.find<QLabel>("telegramApiSessionStatus")->text(), QStringLiteral("登录失败 · 已停用"));
    }

    // The api_hash pair is always there, masked; an empty hash shows an
    // empty value.
    void credentialCardListsTheHash_data() {
        QTest::addColumn<QString>("hash");
        QTest::addColumn<QString>("shown");
        // "0123456789abcdef" becomes eight bullets and "cdef". Twelve characters are hidden behind
        // eight bullets, so the mask does not give away the length.
        QTest::newRow("stored") << "0123456789abcdef" << QString(8, QChar(0x2022)) + QStringLiteral("cdef");
        QTest::newRow("empty") << ""
                               << "";
    }
    void credentialCardListsTheHash() {
        QFETCH(QString, hash);
        QFETCH(QString, shown);
        const TelegramApiCredential c = controller().telegramApis().first();
        // A copy of the stored credential with only the hash replaced, so the card can be tested
        // without changing anything on the service.
        const TelegramApiCredential credential(c.id(), c.name(), c.username(), c.apiId(), hash, c.phone());
        // Declared before the card so that it outlives it; locals are destroyed in reverse order.
        QWidget context;
        CredentialCard card(&context, credential, false, false);
        QStringList texts;
        for (QLabel *label : card.findChildren<QLabel *>())
            texts.append(label->text());
        // The value has no name to look up, so it is found by position: its label is the one right
        // after "api_hash" in the list of children.
        const qsizetype at = texts.indexOf(QStringLiteral("api_hash"));
        QVERIFY2(at >= 0, qPrintable(texts.join(u'|')));
        QCOMPARE(texts.value(at + 1), shown);
    }

    // Safe form: the card named the stored hash in full.
    void credentialCardMasksTheHash() {
        DetailWindow w(controller(), controller().telegramApis().first().id());
        w.waitIdle();
        // Searches for the leading digits instead of the whole hash, so a partly masked value
        // fails too, while the last four characters may be shown.
        for (QLabel *label : w.panel->findChildren<QLabel *>())
            QVERIFY(!label->text().contains(QStringLiteral("0123456789")));
    }

    // Narrow: the card's label/value pairs and the button pairs take further
    // lines, so nothing runs past the panel or gets cut.
    void narrowPanelWraps_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("locale");
        QTest::newRow("430 zh") << 430 << "zh_CN";
        QTest::newRow("340 zh") << 340 << "zh_CN";
        QTest::newRow("340 en") << 340 << "en";
        QTest::newRow("340 de") << 340 << "de";
        QTest::newRow("340 ar") << 340 << "ar";
    }
    void narrowPanelWraps() {
        QFETCH(int, width);
        QFETCH(QString, locale);
        DetailWindow w(controller(), controller().telegramApis().first().id(), QSize(width, 800), locale);
        w.waitIdle();
        auto *scroll = w.find<QScrollArea>("telegramApiDetailScroll");
        QWidget *viewport = scroll->viewport();
        // The layout may need a few passes to settle, hence the polling. Content no wider than the
        // viewport means there is nothing to scroll sideways.
        QTRY_VERIFY(scroll->widget()->width() <= viewport->width());
        // QRect::right() is left + width - 1, so the comparison is strict: a widget 340 wide at x
        // = 0 in a viewport of 340 ends at 339 and fits. Height is left out because the panel
        // scrolls vertically.
        auto inside = [](QWidget *widget, QWidget *within) {
            const QRect r(widget->mapTo(within, QPoint(0, 0)), widget->size());
            return r.left() >= 0 && r.right() < within->width();
        };
        for (const char *name :
             {"telegramApiCredentialCard", "telegramApiCredentialStatus", "telegramApiSessionCard",
              "telegramApiLoginStartButton", "telegramApiLoginConfirmButton", "telegramApiListenStartButton",
              "telegramApiListenStopButton", "telegramApiDialogsRefreshButton", "telegramApiJoinButton"}) {
            QWidget *widget = w.find(name);
            // Checked before inside(), which would otherwise dereference a null widget; the name
            // in the message tells which one failed.
            QVERIFY2(widget && widget->isVisible(), name);
            QVERIFY2(inside(widget, viewport), name);
        }
        auto *status = w.find<QLabel>("telegramApiCredentialStatus");
        // A label narrower than its size hint would have its text cut.
        QVERIFY(status->width() >= status->sizeHint().width());
        auto *card = w.find("telegramApiCredentialCard");
        QWidget *meta = w.find("telegramApiCredentialMeta");
        QVERIFY(meta);
        const QList<QLabel *> pairs = meta->findChildren<QLabel *>();
        QCOMPARE(pairs.size(), 8); // api_id, api_hash, 用户名, 手机号: a label and a value each
        for (QLabel *label : pairs) {
            // Measured against the card and not the viewport, since a label could run past the
            // card's edge and still be inside the panel.
            QVERIFY2(inside(label, card), qPrintable(label->text()));
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        }
    }

    // Narrow: the chats' and the credential card's texts have the room
    // they need. In German the chats' one-word title ("Nachrichtenquellen")
    // was cut behind its refresh button, and in English the card's title
    // behind the status pill; the button and the pill take the next line.
    void narrowPanelFitsItsTexts_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("locale");
        // True where the refresh button is expected below the title, false where both share a
        // line.
        QTest::addColumn<bool>("stacked");
        QTest::newRow("340 de") << 340 << "de" << true;
        QTest::newRow("340 zh") << 340 << "zh_CN" << false;
        QTest::newRow("340 en") << 340 << "en" << false;
        QTest::newRow("wide de") << 1000 << "de" << false;
    }
    void narrowPanelFitsItsTexts() {
        QFETCH(int, width);
        QFETCH(QString, locale);
        QFETCH(bool, stacked);
        DetailWindow w(controller(), controller().telegramApis().first().id(), QSize(width, 800), locale);
        w.waitIdle();
        // Waits for the chats, so the section is measured with its rows in place and not in its
        // empty state.
        QTRY_VERIFY(!w.panel->dialogs().isEmpty());
        auto *title = w.find<QLabel>("telegramApiSourcesSectionTitle");
        QVERIFY(title && title->isVisible());
        // A word-wrapped label's narrowest is its longest word.
        QVERIFY2(
            title->width() >= title->minimumSizeHint().width(),
            qPrintable(QStringLiteral("%1 of %2").arg(title->width()).arg(title->minimumSizeHint().width())));
        auto *refresh = w.find<QWidget>("telegramApiDialogsRefreshButton");
        // The title and the button may have different parents, so both are mapped to the panel
        // before their heights are compared.
        const int refreshTop = refresh->mapTo(w.panel, QPoint(0, 0)).y();
        const int titleBottom = title->mapTo(w.panel, QPoint(0, title->height())).y();
        // If the title ends at y = 60, a button starting at 60 or lower counts as stacked and one
        // starting at 52 as beside it. Comparing with the flag also fails a title that wraps
        // without need, as in the wide row.
        QCOMPARE(refreshTop >= titleBottom, stacked);
        QList<LayoutProblem> problems = checkLayout(w.find("telegramApiChatsSection"));
        // Both sections are collected before the check, so one failure lists the problems of both.
        problems += checkLayout(w.find("telegramApiCredentialCard"));
        QVERIFY2(problems.isEmpty(), qPrintable(describeLayoutProblems(problems)));
    }

    // Narrow, the bot card's title ("Bot-Benachrichtigungen", "Bot
    // notifications") was cut between the icon tile and the chevron; it
    // takes the next line instead. The Arabic title fits beside the tile.
    void narrowNotifyCardTitleTakesNextLine_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("340 de") << 340 << "de" << true;
        QTest::newRow("340 en") << 340 << "en" << true;
        QTest::newRow("340 ar") << 340 << "ar" << false;
        QTest::newRow("340 zh") << 340 << "zh_CN" << false;
        QTest::newRow("wide de") << 1000 << "de" << false;
    }
    void narrowNotifyCardTitleTakesNextLine() {
        QFETCH(int, width);
        QFETCH(QString, locale);
        QFETCH(bool, stacked);
        // The direction belongs to the whole application and is set before the window is built, so
        // that the Arabic row is laid out mirrored from the start.
        QApplication::setLayoutDirection(locale == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
        // Runs on every way out, including the early return of a failed check, so the next row
        // does not inherit the mirrored layout. The window is declared later and is therefore
        // destroyed first.
        const auto direction = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        DetailWindow w(controller(), controller().telegramApis().first().id(), QSize(width, 800), locale);
        w.waitIdle();
        auto *title = w.find<QLabel>("notifyBotCardTitle");
        QVERIFY(title && title->isVisible());
        QVERIFY2(
            title->width() >= title->minimumSizeHint().width(),
            qPrintable(QStringLiteral("%1 of %2").arg(title->width()).arg(title->minimumSizeHint().width())));
        auto *tile = w.find<QWidget>("notifyBotCardTile");
        const int tileBottom = tile->mapTo(w.panel, QPoint(0, tile->height())).y();
        // Only vertical positions are compared, which makes the test independent of the side the
        // tile is on in a mirrored layout.
        QCOMPARE(title->mapTo(w.panel, QPoint(0, 0)).y() >= tileBottom, stacked);
        const QList<LayoutProblem> problems = checkLayout(w.find("notificationConfigSection"));
        QVERIFY2(problems.isEmpty(), qPrintable(describeLayoutProblems(problems)));
        // Width and locale are both in the name, as in notify_card_340_de.png, so the two German
        // rows do not overwrite each other.
        QVERIFY(saveScreenshotNow(w.find("notificationConfigSection"),
                                  QStringLiteral("notify_card_%1_%2.png").arg(width).arg(locale)));
    }
};

QTEST_MAIN(TelegramDetailTest)
#include "tst_telegram_detail.moc"
