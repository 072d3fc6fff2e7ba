// The dev service refuses and remembers what the service does, so that a
// client fault cannot hide behind it: the Telegram login, verified bot
// tokens and linked recipients, what a delete takes with it, the routing
// rule, a new bot's statistics and the sample account without Telegram.
#include "../state/state_fixture.h"

#include "dev_service_host.h"

#include <QJsonArray>

// Drives an OstrelController against the dev service and checks what comes back through the
// client's own calls: refusals, stored state and the effects of deletes. Before each row init()
// builds a new StateRig, signs in and loads the Telegram lists, and cleanup() drops it, so no test
// depends on another's changes. Calls go through c() and awaitSync, which gives the result or
// throws OstrelApiException on a refusal. m_rig->api works on the service's side, for steps such
// as linking recipients or setting the two-step password.
class DevServiceTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;
    std::unique_ptr<StateRig> m_rig;

    // Usable only between init() and cleanup(), while m_rig is set.
    OstrelController &c() { return *m_rig->controller; }

    // A fresh login session of a new credential, its code sent.
    TelegramAccountRecord pendingLogin() {
        const TelegramApiCredential api = awaitSync(
            c().createTelegramApi(QStringLiteral("备用"), QStringLiteral("spare"), 777001,
                                  QStringLiteral("0123456789abcdef"), QStringLiteral("+447700900000")));
        const TelegramAccountRecord account =
            awaitSync(c().createTelegramAccount(api.id(), QStringLiteral("spare"), QString()));
        // Each call needs the one before: the account takes the credential's id, and the login
        // takes the account's.
        awaitSync(c().runTelegramAccountAction(account.id(), QStringLiteral("login-start")));
        // This record was read before login-start, so callers use its id and reload the account to
        // learn its login state.
        return account;
    }
    // Returns the refusal's message, or an empty string when the service accepts the step. Empty
    // does not mean logged in: a right code on an account with a two-step password is accepted
    // too, and leaves the status at needs_password.
    QString confirm(qint64 accountId, const QString &code, const QString &password) {
        try {
            awaitSync(c().runTelegramAccountAction(
                accountId, QStringLiteral("login-confirm"),
                JsonBody{{QStringLiteral("code"), code}, {QStringLiteral("password"), password}}));
        } catch (const OstrelApiException &e) {
            // Other exception types pass through and fail the test.
            return e.message();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase() { m_certificates = DevCertificates::generate(); }
    void init() {
        m_rig = std::make_unique<StateRig>();
        QVERIFY(m_rig->setUp(m_certificates));
        m_rig->signIn();
        // Tests read telegramApis() and telegramAccounts() straight from the controller and call
        // first() on them, so both lists must be filled here.
        awaitSync(c().refreshTelegramToolkit(true));
    }
    void cleanup() { m_rig.reset(); }

    // ---- Telegram login -----------------------------------------------------------------

    void login_data() {
        // Empty means the account has no two-step password.
        QTest::addColumn<QString>("twoStep");
        QTest::addColumn<QStringList>("steps"); // "code|password" per confirm
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("lastError");
        const QString code = DevApi::kTelegramLoginCode;
        QTest::newRow("code") << QString() << QStringList{code + "|"} << QString() << "authorized"
                              << QString();
        // A refusal shows in two places: the message thrown to the caller and the code kept in the
        // account's lastError.
        QTest::newRow("wrong code") << QString() << QStringList{"54321|"} << "验证码不正确。"
                                    << "error"
                                    << "PHONE_CODE_INVALID";
        QTest::newRow("password asked for")
            << "secret" << QStringList{code + "|"} << QString() << "needs_password" << QString();
        // The second confirm sends an empty code, so this row passes only if the service remembers
        // that the code was already accepted.
        QTest::newRow("then the password")
            << "secret" << QStringList{code + "|", "|secret"} << QString() << "authorized" << QString();
        QTest::newRow("wrong password") << "secret" << QStringList{code + "|", "|nope"} << "二级密码不正确。"
                                        << "error"
                                        << "PASSWORD_HASH_INVALID";
        QTest::newRow("both at once")
            << "secret" << QStringList{code + "|secret"} << QString() << "authorized" << QString();
    }
    void login() {
        QFETCH(QString, twoStep);
        QFETCH(QStringList, steps);
        QFETCH(QString, error);
        QFETCH(QString, status);
        QFETCH(QString, lastError);
        m_rig->api->setTwoStepPassword(twoStep);
        const TelegramAccountRecord account = pendingLogin();
        QString refused;
        // Each step overwrites the result, so only the last confirm's refusal is compared.
        // "|secret" splits into an empty code and the password "secret"; everything after the
        // first bar belongs to the password.
        for (const QString &step : steps)
            refused = confirm(account.id(), step.section(QLatin1Char('|'), 0, 0),
                              step.section(QLatin1Char('|'), 1));
        QCOMPARE(refused, error);
        const TelegramAccountRecord after = awaitSync(c().reloadTelegramAccount(account.id()));
        QCOMPARE(after.loginStatus(), status);
        QCOMPARE(after.lastError(), lastError);
    }

    // ---- bots and recipients -------------------------------------------------------------

    // A verified token names the bot; it can deliver once a recipient has
    // linked it and is switched on.
    void verifiedTokenAndLinkedRecipients() {
        const NotifyBotSettings created = awaitSync(c().createNotifyBot());
        QVERIFY(created.botUsername().isEmpty());
        const NotifyBotSettings saved =
            awaitSync(c().saveNotifyBotById(created.id(), QStringLiteral("123456789:AAH-token"), true, true));
        // The name is built from the digits before the colon: 123456789:AAH-token gives
        // ostrel_123456789_bot.
        QCOMPARE(saved.botUsername(), QStringLiteral("ostrel_123456789_bot"));
        QVERIFY(saved.hasBotToken());
        // A token alone is not enough, as no recipient has linked the bot yet.
        QVERIFY(!saved.canReceive());
        awaitSync(c().saveNotifyBotRecipientsAndSchedules(
            created.id(), {NotifyBotRecipient(-1, created.id(), QString(), QStringLiteral("alice"), QString(),
                                              true, 0, QString(), false)}));
        // Saving a recipient only names it; the link comes from the recipient's side, played by
        // linkPendingRecipients() below.
        QVERIFY(!awaitSync(c().loadNotifyBotRecipients(created.id())).first().isLinked());

        QCOMPARE(m_rig->api->linkPendingRecipients(), 1);
        const NotifyBotRecipient linked = awaitSync(c().loadNotifyBotRecipients(created.id())).first();
        QVERIFY(linked.isLinked());
        QVERIFY(!linked.chatId().isEmpty());
        // Loads the list again on each call, so every check sees the service's present state and
        // not an earlier copy.
        auto bot = [&] {
            for (const NotifyBotSettings &b : awaitSync(c().loadNotifyBots()))
                if (b.id() == created.id())
                    return b;
            return NotifyBotSettings();
        };
        QVERIFY(bot().canReceive());
        QCOMPARE(bot().linkedRecipientCount(), 1);
        // Uses the id from the loaded record, since the recipient was saved with the placeholder
        // -1.
        awaitSync(c().updateNotifyBotRecipient(created.id(), linked.id(), false));
        QVERIFY(!bot().canReceive());
        // The recipient is switched off but no longer pending, so there is nothing left to link.
        QCOMPARE(m_rig->api->linkPendingRecipients(), 0);
    }

    // The same /start by an admin request to the dev service itself.
    void linkByAdminRequest() {
        const qint64 bot = awaitSync(c().createNotifyBot()).id();
        awaitSync(c().saveNotifyBotRecipientsAndSchedules(
            bot, {NotifyBotRecipient(-1, bot, QString(), QStringLiteral("alice"), QString(), true, 0,
                                     QString(), false)}));
        // Sent with the plain HTTP client, as the controller is not involved in this step; the
        // answer reports how many recipients were linked.
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(m_rig->service->baseUrl() + QStringLiteral("/dev/link-recipients"));
        const HttpResponse answer = awaitSync(m_rig->http->send(request));
        QCOMPARE(answer.status, 200);
        QCOMPARE(QJsonDocument::fromJson(answer.body).object().value(QLatin1String("linked")).toInt(), 1);
        QVERIFY(awaitSync(c().loadNotifyBotRecipients(bot)).first().isLinked());
    }

    void refusesWhatTelegramCannotReach_data() {
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("user name") << "alice_01" << true;
        QTest::newRow("one @") << "@bob" << true;
        QTest::newRow("phone") << "+8613800000000" << true;
        QTest::newRow("space") << "my name" << false;
        QTest::newRow("dash") << "a-b" << false;
        QTest::newRow("empty") << "" << false;
        // A plus sign needs a number after it.
        QTest::newRow("plus only") << "+" << false;
    }
    void refusesWhatTelegramCannotReach() {
        QFETCH(QString, recipient);
        QFETCH(bool, accepted);
        const qint64 bot = awaitSync(c().createNotifyBot()).id();
        QString refused;
        try {
            awaitSync(c().saveNotifyBotRecipientsAndSchedules(
                bot,
                {NotifyBotRecipient(-1, bot, QString(), recipient, QString(), true, 0, QString(), false)}));
        } catch (const OstrelApiException &e) {
            refused = e.message();
        }
        // The refusal must quote the input as typed: "a-b" gives the prefix followed by a-b, and
        // the empty recipient gives the prefix alone.
        QCOMPARE(refused, accepted ? QString() : QStringLiteral("接收账号格式不正确：") + recipient);
    }

    void tokenOfTheWrongForm() {
        const qint64 bot = awaitSync(c().createNotifyBot()).id();
        // The two tokens fail on different sides of the colon: this one has nothing after it, the
        // next has letters where the digits belong.
        QVERIFY_THROWS_EXCEPTION(OstrelApiException,
                                 awaitSync(c().saveNotifyBotById(bot, QStringLiteral("12345:"), true, true)));
        QVERIFY_THROWS_EXCEPTION(
            OstrelApiException, awaitSync(c().saveNotifyBotById(bot, QStringLiteral("abc:def"), true, true)));
    }

    void newBotHasZeroStatistics() {
        const qint64 bot = awaitSync(c().createNotifyBot()).id();
        // Every range is asked for separately, so sample figures leaking into just one of them
        // would show.
        for (const QString &range :
             {QStringLiteral("7d"), QStringLiteral("30d"), QStringLiteral("90d"), QStringLiteral("all")}) {
            const NotifyBotRelayStats stats = awaitSync(c().loadNotifyBotRelayStats(bot, range));
            QCOMPARE(stats.totalMessages(), 0);
            QCOMPARE(stats.totalSent(), 0);
            QCOMPARE(stats.totalFailed(), 0);
            QCOMPARE(stats.uniqueRecipients(), 0);
        }
    }

    // ---- what deletes take with them -----------------------------------------------------

    void deletingACredentialLogsOutItsSessions() {
        const TelegramApiCredential api = c().telegramApis().first();
        // The id is taken before the delete, because the account is looked up again afterwards.
        const qint64 account = c().telegramAccounts().first().id();
        // Without a listening session at the start, the checks after the delete would prove
        // nothing.
        QVERIFY(c().telegramAccounts().first().isListening());
        awaitSync(c().deleteTelegramApi(api.id()));
        // The account outlives its credential: it can still be loaded, but is logged out and
        // disabled.
        const TelegramAccountRecord after = awaitSync(c().reloadTelegramAccount(account));
        QVERIFY(!after.isListening());
        QVERIFY(!after.isAuthorized());
        QCOMPARE(after.loginStatus(), QStringLiteral("idle"));
        QCOMPARE(after.status(), QStringLiteral("disabled"));
    }

    void deletingABotDropsItsRoutes() {
        const qint64 kept = awaitSync(c().loadNotifyBots()).first().id();
        const qint64 gone = awaitSync(c().createNotifyBot()).id();
        awaitSync(c().saveNotifyBotRoute(-1001, gone));
        // A route to another bot shows that the delete removes only the deleted bot's routes and
        // not the whole list.
        awaitSync(c().saveNotifyBotRoute(-1002, kept));
        awaitSync(c().deleteNotifyBotById(gone));
        const QList<NotifyBotRoute> routes = awaitSync(c().loadNotifyBotRoutes());
        QCOMPARE(routes.size(), 1);
        QCOMPARE(routes.first().telegramChatId(), -1002);
        QCOMPARE(routes.first().notifyBotId(), kept);
    }

    // The all-chats rule replaces the rule before it and leaves the
    // per-chat routes as they are.
    void allChatsRuleKeepsPerChatRoutes() {
        const qint64 first = awaitSync(c().loadNotifyBots()).first().id();
        const qint64 second = awaitSync(c().createNotifyBot()).id();
        awaitSync(c().saveNotifyBotRoute(-1001, first));
        awaitSync(c().saveNotifyBotRule(first));
        awaitSync(c().saveNotifyBotRule(second));
        const QList<NotifyBotRoute> routes = awaitSync(c().loadNotifyBotRoutes());
        // Three saves leave two entries, because the second rule takes the place of the first. The
        // per-chat route is listed ahead of the rule.
        QCOMPARE(routes.size(), 2);
        QCOMPARE(routes.at(0).telegramChatId(), -1001);
        QCOMPARE(routes.at(0).notifyBotId(), first);
        QCOMPARE(routes.at(1).notifyBotId(), second);
    }

    // ---- the sample account without Telegram ---------------------------------------------

    void emptySampleAccount() {
        m_rig->api->setEmptySampleAccount(true);
        // init() has already loaded the usual sample data, so the switch is set before the reset,
        // and the sign-in and refresh are repeated to make the controller read the empty account.
        m_rig->api->reset();
        m_rig->signIn();
        awaitSync(c().refreshTelegramToolkit(true));
        QVERIFY(c().telegramApis().isEmpty());
        QVERIFY(c().telegramAccounts().isEmpty());
        QVERIFY(awaitSync(c().loadNotifyBots()).isEmpty());
        QVERIFY(!c().notifyBot());
        QVERIFY(awaitSync(c().loadNotifyBotRoutes()).isEmpty());
    }

    // The host's options reach the data it serves.
    void hostOptions() {
        DevServiceHost::Options options;
        options.twoStepPassword = QStringLiteral("secret");
        options.emptySampleAccount = true;
        DevServiceHost host(m_certificates, options);
        QCOMPARE(host.api().twoStepPassword(), QStringLiteral("secret"));
        // The data are looked up by token, so a token has to be issued before anything can be
        // counted.
        const QString token = host.api().issueSampleToken();
        QCOMPARE(host.api().notifyBotCount(token), 0);
        QVERIFY(host.api().notifyBots(token).isEmpty());
        // The same count with default options gives one bot, which shows that the zero above comes
        // from the option.
        DevServiceHost plain(m_certificates, {});
        QCOMPARE(plain.api().notifyBotCount(plain.api().issueSampleToken()), 1);
    }
};

// Runs on a QCoreApplication, so tests here cannot create widgets.
QTEST_GUILESS_MAIN(DevServiceTest)
#include "tst_dev_service.moc"
