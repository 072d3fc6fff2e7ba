// The credentials list and the credential editor against a controller on
// the dev service: validation, the save order and its retry, the bot that
// could not be loaded, the secrets on screen, the card layout and deletion.
#include "telegram_fixture.h"

#include "base/utils/bidi_isolate.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/elided_text.h"

#include <QJsonDocument>

namespace {

// Goes through fromJson() with the service's own key names and sets just the four fields that
// matching and status need. Both leading arguments are qint64, so swapping the record id and the
// Telegram api_id compiles without a warning and changes which credential the account belongs to.
TelegramAccountRecord account(qint64 id, qint64 tgApiId, const QString &status, const QString &login) {
    return TelegramAccountRecord::fromJson({{QStringLiteral("id"), id},
                                            {QStringLiteral("tg_api_id"), tgApiId},
                                            {QStringLiteral("status"), status},
                                            {QStringLiteral("login_status"), login}});
}

// Only the record id and the hash vary. The other fields are fixed so that a test about the hash
// can hand the editor a credential that need not equal the one in the controller's list.
TelegramApiCredential credentialWithHash(qint64 id, const QString &hash) {
    return TelegramApiCredential(id, QStringLiteral("主账号"), QStringLiteral("demo_listener"), 123456, hash,
                                 QStringLiteral("+8613800000000"));
}

} // namespace

// Each test gets a fresh signed-in rig from init(), drives the editor through EditorWindow or the
// list through TestWindow, and then compares two outcomes: the toast and page state the user sees,
// and the requests the dev service recorded. Tests therefore share nothing but the certificates,
// and the order in which they run does not matter.
class TelegramApisTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;
    // Built in init() and dropped in cleanup(). controller() and service() dereference it
    // unchecked, so they may be used inside a test but not from initTestCase(), where it is still
    // null.
    std::unique_ptr<StateRig> m_rig;

    OstrelController &controller() { return *m_rig->controller; }
    DevService &service() { return *m_rig->service; }
    // Needs a list that is not empty. init() checks that at the start, but a test that deletes the
    // credential has to take its id beforehand, as deleteAsksFirst() does.
    TelegramApiCredential sampleCredential() { return controller().telegramApis().first(); }

    // The sample credential's bot on the service, switched on with a token,
    // a window and one linked recipient.
    NotifyBotSettings seedCredentialBot(qint64 credentialId) {
        OstrelController &c = controller();
        // The bot has to exist first, because both saves below are addressed by its id.
        const NotifyBotSettings bot = awaitSync(c.ensureTelegramApiNotifyBot(credentialId));
        // Enabled with 09:00 to 18:00 is unlike an untouched form, which is off and starts at
        // 00:00. A save that wrote form defaults over this bot would therefore show up in the
        // values read back.
        awaitSync(c.saveNotifyBotById(bot.id(), QStringLiteral("111:real-token"), true, true,
                                      QStringLiteral("09:00"), QStringLiteral("18:00")));
        NotifyBotRecipient r(0, bot.id(), QStringLiteral("100200300"), QStringLiteral("demo_owner"),
                             QString(), true, 0, QString(), true);
        awaitSync(c.saveNotifyBotRecipientsAndSchedules(bot.id(), {r}));
        // Asked for again because the copy above was read before both saves and does not hold the
        // token, the window or the recipient.
        return awaitSync(c.ensureTelegramApiNotifyBot(credentialId));
    }

private Q_SLOTS:
    // Runs once for the whole class. The same certificates are then passed to the new rig of every
    // test.
    void initTestCase() { m_certificates = DevCertificates::generate(); }

    void init() {
        m_rig = std::make_unique<StateRig>();
        // A failure returns from init() here, and Qt Test then skips the test body, so no test
        // runs on a rig that is only half set up.
        QVERIFY(m_rig->setUp(m_certificates));
        m_rig->signIn();
        // Has to follow the sign-in and be awaited, since it fills the credential list that the
        // next check and sampleCredential() read.
        awaitSync(controller().refreshTelegramToolkit(true));
        QVERIFY(!controller().telegramApis().isEmpty());
        // Forgets the requests made by signing in and refreshing. Tests compare exact counts, such
        // as a single GET in wheelPastTopRefreshes(), and those only hold when counting starts
        // from here.
        service().clearRequests();
    }
    void cleanup() {
        // Runs the event loop for 20 ms so that queued events and deferred deletions are handled
        // while the controller and the service still exist.
        QTest::qWait(20);
        m_rig.reset();
    }

    // ---- pure rules --------------------------------------------------------------

    void statusFromAccounts_data() {
        QTest::addColumn<QList<TelegramAccountRecord>>("accounts");
        // The enum travels as int, and the test casts its own result the same way. QFETCH must
        // name the same type as the column.
        QTest::addColumn<int>("status");
        QTest::newRow("none") << QList<TelegramAccountRecord>{} << int(TelegramApiStatus::notLoggedIn);
        QTest::newRow("idle") << QList{account(1, 5, "disabled", "idle")}
                              << int(TelegramApiStatus::notLoggedIn);
        // A running account is not enough: without the authorized login it still counts as not
        // logged in.
        QTest::newRow("code sent, running")
            << QList{account(1, 5, "running", "code_sent")} << int(TelegramApiStatus::notLoggedIn);
        QTest::newRow("authorized") << QList{account(1, 5, "disabled", "authorized")}
                                    << int(TelegramApiStatus::loggedIn);
        // One listening account decides for the whole credential, even though the idle one comes
        // first in the list.
        QTest::newRow("listening beside one not logged in")
            << QList{account(1, 5, "disabled", "idle"), account(2, 5, "running", "authorized")}
            << int(TelegramApiStatus::listening);
    }
    void statusFromAccounts() {
        QFETCH(QList<TelegramAccountRecord>, accounts);
        QFETCH(int, status);
        QCOMPARE(int(telegramApiStatus(accounts)), status);
    }

    // Matched by the Telegram api_id, never by the record id.
    void accountsMatchByTelegramApiId() {
        const TelegramApiCredential a(7, QString(), QString(), 555, QString(), QString());
        const TelegramApiCredential b(8, QString(), QString(), 555, QString(), QString());
        // Account 7 shares its record id with credential a but belongs to api_id 999, so a match
        // by record id would return it. Matching by 555 leaves only account 9.
        const QList<TelegramAccountRecord> all{account(7, 999, "running", "authorized"),
                                               account(9, 555, "running", "authorized")};
        QCOMPARE(telegramAccountsOf(a, all).size(), 1);
        QCOMPARE(telegramAccountsOf(a, all).first().id(), 9);
        // Credential b has the same api_id 555 under another record id, so it gets account 9 as
        // well and reports the same status. Accounts are not divided between credentials with
        // equal api_ids.
        QCOMPARE(int(telegramApiStatus(telegramAccountsOf(b, all))), int(TelegramApiStatus::listening));
    }

    void usernameLosesOnlyItsLeadingAts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // Surrounding space is removed before the @ signs. Done the other way round, the leading
        // spaces would shield both of them.
        QTest::newRow("spaces then two @") << "  @@alice "
                                           << "alice";
        QTest::newRow("inner @ stays") << "a@b"
                                       << "a@b";
        // The run of @ signs ends at the space, so just the first one goes. The space behind it
        // stays, which shows that the text is not trimmed a second time after stripping.
        QTest::newRow("spaces between the @s stay") << "@ @bob"
                                                    << " @bob";
        // Nothing but @ signs comes out as an empty name, the same as a field left blank.
        QTest::newRow("only @") << "@@@"
                                << "";
    }
    void usernameLosesOnlyItsLeadingAts() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(TelegramApiEditorPage::normalizedUsername(typed), sent);
    }

    void apiHashMaskShowsAtMostFourCharacters_data() {
        QTest::addColumn<QString>("hash");
        QTest::addColumn<QString>("tail");
        QTest::newRow("empty") << ""
                               << "";
        // The visible tail depends on the length. The rows fit a quarter of it, capped at four: 3
        // characters show none, 8 show two, and 32 would give eight but are cut to four.
        QTest::newRow("short") << "abc"
                               << "";
        QTest::newRow("eight") << "abcdefgh"
                               << "gh";
        QTest::newRow("telegram") << "0123456789abcdef0123456789abcdef"
                                  << "cdef";
        // However long the pasted text is, the mask stays at 12 characters, eight bullets and four
        // of the tail, so it cannot stretch the field's hint.
        QTest::newRow("pasted 5000") << QString(5000, u'x') << "xxxx";
    }
    void apiHashMaskShowsAtMostFourCharacters() {
        QFETCH(QString, hash);
        QFETCH(QString, tail);
        const QString masked = TelegramApiEditorPage::maskedApiHash(hash);
        // An empty hash gives an empty mask, not eight bullets, so the hint never suggests a
        // stored hash where there is none.
        if (hash.isEmpty()) {
            QVERIFY(masked.isEmpty());
            return;
        }
        // U+2022 is the bullet. The count is eight for any hash that is not empty, so "abc" and a
        // hash of 32 characters begin alike.
        QCOMPARE(masked, QString(8, QChar(0x2022)) + tail);
    }

    // ---- editor: validation ---------------------------------------------------------

    void validationTexts_data() {
        // Each row breaks one rule and keeps the fields checked by the others valid or switched
        // off, so the toast can be traced to that rule alone.
        QTest::addColumn<QString>("apiId");
        QTest::addColumn<QString>("apiHash");
        QTest::addColumn<bool>("botOn");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("withRecipient");
        QTest::addColumn<QString>("toast");
        const QString badId = QStringLiteral("请填写有效的 api_id");
        const QString badHash = QStringLiteral("请填写有效的 api_hash");
        QTest::newRow("api_id blank") << ""
                                      << "0123456789abcdef" << false << "" << false << badId;
        QTest::newRow("api_id zero") << "0"
                                     << "0123456789abcdef" << false << "" << false << badId;
        // Keyed letters are dropped by the field, as apiIdFieldTakesDigitsOnly() shows. Saving
        // must end in the api_id message all the same.
        QTest::newRow("api_id letters refused as typed")
            << "abc"
            << "0123456789abcdef" << false << "" << false << badId;
        // Digits alone do not make a valid id. This number is far beyond 64 bits and has to be
        // refused, not wrapped or cut to something that fits.
        QTest::newRow("api_id 5000 digits")
            << QString(5000, u'9') << "0123456789abcdef" << false << "" << false << badId;
        QTest::newRow("api_hash blank") << "123"
                                        << "" << false << "" << false << badHash;
        // Four spaces count as blank, so the check looks at the trimmed text.
        QTest::newRow("api_hash spaces") << "123"
                                         << "    " << false << "" << false << badHash;
        // A recipient is present here and a token in the next row, so each of the two bot rules is
        // tested with the other one satisfied.
        QTest::newRow("bot on without token")
            << "123"
            << "0123456789abcdef" << true << "" << true
            << QStringLiteral("启用机器人通知时请填写 Bot Token，或不启用改走 App 推送");
        QTest::newRow("bot on without recipients")
            << "123"
            << "0123456789abcdef" << true << "1:abc" << false
            << QStringLiteral("请至少添加一个接收账号，或关闭机器人通知改走 App 推送");
    }
    void validationTexts() {
        QFETCH(QString, apiId);
        QFETCH(QString, apiHash);
        QFETCH(bool, botOn);
        QFETCH(QString, token);
        QFETCH(bool, withRecipient);
        QFETCH(QString, toast);
        // Without a credential the editor is in its adding mode, where api_hash is required.
        EditorWindow w(controller(), std::nullopt);
        w.type("telegramApiIdField", apiId);
        w.type("telegramApiHashField", apiHash);
        w.setBotEnabled(botOn);
        w.type("telegramApiBotTokenField", token);
        if (withRecipient)
            TelegramApiEditorPageTestAccess::setRecipientDraft(*w.page, {linkedRecipient("a", "1")});
        w.save();
        // Validation should send nothing, but a request sent by mistake would go out
        // asynchronously. Waiting for the network to go idle gives it time to reach the log
        // checked at the end.
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(toastText(), toast);
        // A refused save leaves the editor open and idle, so the user can correct the field and
        // save again.
        QVERIFY(!w.closed);
        QVERIFY(!w.page->busy());
        QVERIFY(requestLog(service()).isEmpty());
    }

    void apiIdFieldTakesDigitsOnly() {
        EditorWindow w(controller(), std::nullopt);
        // Real key events pass through the field's input filter one character at a time. From
        // "12ab 3-4" the letters, the space and the dash are lost and 1234 remains.
        QTest::keyClicks(w.find<QLineEdit>("telegramApiIdField"), QStringLiteral("12ab 3-4"));
        QCOMPARE(w.find<QLineEdit>("telegramApiIdField")->text(), QStringLiteral("1234"));
    }

    // ---- editor: saving ----------------------------------------------------------------

    // Adding with the bot on: credential, push, bot, recipients, then the
    // reload that finds every recipient linked.
    void saveOrderAsTheServiceRecordsIt() {
        // The fields are filled with stray spaces and leading @ signs on purpose. The request
        // bodies compared at the end must hold the cleaned values.
        EditorWindow w(controller(), std::nullopt);
        w.type("telegramApiNameField", QStringLiteral(" 备用 "));
        w.type("telegramApiUsernameField", QStringLiteral("  @@alice"));
        w.type("telegramApiIdField", QStringLiteral("777"));
        w.type("telegramApiHashField", QStringLiteral(" 0123456789abcdef "));
        w.type("telegramApiPhoneField", QStringLiteral(" +447700900000 "));
        w.setBotEnabled(true);
        w.type("telegramApiBotTokenField", QStringLiteral("222:new-token"));
        TelegramApiEditorPageTestAccess::setRecipientDraft(*w.page,
                                                           {linkedRecipient("demo_owner", "100200300")});
        w.saveAndSettle();
        QVERIFY(w.closed);
        QCOMPARE(w.result, std::optional<bool>(true));
        QCOMPARE(toastText(), QStringLiteral("已保存 API 与通知设置"));

        // The new credential is expected at the end of the list, after the sample one.
        const qint64 id = controller().telegramApis().last().id();
        // The bot's id is needed to build the expected paths. This call adds a GET of its own to
        // the log, which is taken off again below.
        const NotifyBotSettings bot = awaitSync(controller().ensureTelegramApiNotifyBot(id));
        QStringList order;
        // Keeps everything that writes, and of the reads only those of the bot and its recipients.
        // Other GETs, such as list reloads, are no part of the save order and would make the
        // comparison depend on timing.
        for (const QString &line : requestLog(service(), true))
            if (!line.startsWith(QLatin1String("GET")) || line.endsWith(QLatin1String("/notify-bot")) ||
                line.endsWith(QLatin1String("/recipients")))
                order.append(line);
        order.removeLast(); // this test's own read of the bot
        // The order follows from the ids: the bot's path contains the id that the POST returns,
        // and the PATCH and PUT contain the id that the bot's GET returns. The final GET comes
        // after the PUT, so it sees the recipients as stored.
        const QStringList expected{QStringLiteral("POST ") + apisPath(),
                                   QStringLiteral("PATCH ") + appPushPath(),
                                   QStringLiteral("GET ") + apiBotPath(id),
                                   QStringLiteral("PATCH ") + botPath(bot.id()),
                                   QStringLiteral("PUT ") + botPath(bot.id()) + QStringLiteral("/recipients"),
                                   QStringLiteral("GET ") + botPath(bot.id()) +
                                       QStringLiteral("/recipients")};
        // After them the recipients section, started afresh on the new bot,
        // reads its list.
        QCOMPARE(order.mid(0, expected.size()), expected);

        const QJsonObject created = lastRequest(service(), "POST", apisPath())->json();
        QCOMPARE(created.value("name").toString(), QStringLiteral("备用"));
        QCOMPARE(created.value("username").toString(), QStringLiteral("alice"));
        QCOMPARE(created.value("api_id").toInteger(), 777);
        QCOMPARE(created.value("api_hash").toString(), QStringLiteral("0123456789abcdef"));
        QCOMPARE(created.value("phone").toString(), QStringLiteral("+447700900000"));
        const QJsonObject push = lastRequest(service(), "PATCH", appPushPath())->json();
        // The default of true makes a missing key fail as well. With a plain toBool(), an absent
        // dnd_enabled would look like a correct false.
        QCOMPARE(push.value("dnd_enabled").toBool(true), false);
        QCOMPARE(push.value("dnd_start").toString(), QStringLiteral("22:00"));
        QCOMPARE(push.value("dnd_end").toString(), QStringLiteral("08:00"));
        const QJsonObject botBody = lastRequest(service(), "PATCH", botPath(bot.id()))->json();
        QCOMPARE(botBody.value("bot_token").toString(), QStringLiteral("222:new-token"));
        QCOMPARE(botBody.value("is_enabled").toBool(), true);
        QVERIFY(!botBody.contains("skip_save_probe")); // a linked recipient
        // The window was not touched in the form, so a new bot is saved as starting at midnight.
        QCOMPARE(botBody.value("notify_start").toString(), QStringLiteral("00:00"));
        const QJsonArray sent =
            lastRequest(service(), "PUT", botPath(bot.id()) + QStringLiteral("/recipients"))
                ->json()
                .value("recipients")
                .toArray();
        QCOMPARE(sent.size(), 1);
        // The draft was made before the bot existed, so its id can only have been filled in during
        // the save.
        QCOMPARE(sent.first().toObject().value("notify_bot_id").toInteger(), bot.id());
    }

    // A step fails after the credential was created: the next save updates
    // that credential, no longer asks for api_hash and creates nothing.
    void retryAfterFailedStepUpdatesInsteadOfCreating() {
        EditorWindow w(controller(), std::nullopt);
        w.type("telegramApiIdField", QStringLiteral("888"));
        w.type("telegramApiHashField", QStringLiteral("0123456789abcdef"));
        // Push settings are the second step, so the credential's POST has already succeeded when
        // this fault strikes. It is used up by that one request, and the second save gets through.
        service().queueFaultFor("PATCH", appPushPath(), serviceError(QStringLiteral("推送设置暂不可用")));
        w.saveAndSettle();
        QVERIFY(!w.closed);
        QCOMPARE(toastText(), QStringLiteral("推送设置暂不可用"));
        // The page has to remember the created credential, since that is what turns the next save
        // from a POST into a PATCH.
        QVERIFY(w.page->savedCredential());
        const qint64 created = w.page->savedCredential()->id();

        // Drops the POST of the first attempt, so the count of zero below speaks for the retry
        // alone.
        service().clearRequests();
        // Blank is accepted now because the credential already has a hash. The update leaves the
        // api_hash key out instead of sending an empty value.
        w.type("telegramApiHashField", QString());
        w.saveAndSettle();
        QVERIFY(w.closed);
        QCOMPARE(w.result, std::optional<bool>(true));
        QCOMPARE(toastText(), QStringLiteral("已保存 API 与通知设置"));
        QCOMPARE(m_rig->count("POST", apisPath()), 0);
        const auto update = lastRequest(service(), "PATCH", apiPath(created));
        QVERIFY(update);
        QVERIFY(!update->json().contains("api_hash"));
        // The bot switch was off: saved off, probe skipped, recipients untouched.
        const NotifyBotSettings bot = awaitSync(controller().ensureTelegramApiNotifyBot(created));
        const QJsonObject botBody = lastRequest(service(), "PATCH", botPath(bot.id()))->json();
        QCOMPARE(botBody.value("is_enabled").toBool(true), false);
        QCOMPARE(botBody.value("skip_save_probe").toBool(), true);
        QCOMPARE(m_rig->count("PUT", botPath(bot.id()) + QStringLiteral("/recipients")), 0);
        int apis = 0;
        // Counting the entries with api_id 888 shows a duplicate directly, whatever else the list
        // holds.
        for (const TelegramApiCredential &c : controller().telegramApis())
            apis += c.apiId() == 888 ? 1 : 0;
        QCOMPARE(apis, 1);
    }

    // A recipient that has not linked the bot keeps the editor open with the
    // reloaded recipients; the probe is skipped for an unlinked draft.
    void unlinkedRecipientKeepsEditorOpen() {
        const TelegramApiCredential credential = sampleCredential();
        EditorWindow w(controller(), credential);
        // The bot is fetched after the window opens. Filling the form before that has finished
        // would race with the loaded values.
        QTRY_VERIFY(w.page->apiNotifyBot());
        w.waitLoaded();
        w.setBotEnabled(true);
        w.type("telegramApiBotTokenField", QStringLiteral("333:typed"));
        // The id of -1 marks a draft row the service has not stored yet, and the last argument
        // says that the account has not linked the bot.
        TelegramApiEditorPageTestAccess::setRecipientDraft(
            *w.page, {NotifyBotRecipient(-1, 0, QString(), QStringLiteral("alice"), QString(), true, 0,
                                         QString(), false)});
        w.saveAndSettle();
        QVERIFY(!w.closed);
        QCOMPARE(toastText(),
                 QStringLiteral("还有接收账号未绑定，请用该账号向机器人发送 /start，绑定成功后再保存"));
        const qint64 botId = w.page->apiNotifyBot()->id();
        QCOMPARE(lastRequest(service(), "PATCH", botPath(botId))->json().value("skip_save_probe").toBool(),
                 true);
        // The typed token is gone and the stored one is announced.
        w.waitLoaded();
        QVERIFY(w.find<QLineEdit>("telegramApiBotTokenField")->text().isEmpty());
        QCOMPARE(w.find<QLabel>("telegramApiBotTokenFieldLabel")->text(),
                 QStringLiteral("新 Bot Token（留空则不修改）"));
        QCOMPARE(w.page->recipientDraft().size(), 1);
        // The draft went in with -1, so a positive id proves that the editor now shows the
        // service's stored row and not the one set above.
        QVERIFY(w.page->recipientDraft().first().id() > 0);
    }

    // The service verifies the token and names the bot; once the recipient
    // has sent /start, the next save passes the linking check.
    void verifiedBotThenLinkedRecipient() {
        const TelegramApiCredential credential = sampleCredential();
        EditorWindow w(controller(), credential);
        QTRY_VERIFY(w.page->apiNotifyBot());
        w.waitLoaded();
        // Checked before anything is typed, so the label seen after the save is known to come from
        // that save.
        QVERIFY(!w.find("telegramApiBotVerified")->isVisible());
        w.setBotEnabled(true);
        w.type("telegramApiBotTokenField", QStringLiteral("333:typed"));
        TelegramApiEditorPageTestAccess::setRecipientDraft(
            *w.page, {NotifyBotRecipient(-1, 0, QString(), QStringLiteral("alice"), QString(), true, 0,
                                         QString(), false)});
        // This save has two results at once: the token is accepted and the bot gets its name, yet
        // the editor stays open because alice has not linked it.
        w.saveAndSettle();
        QVERIFY(!w.closed);
        w.waitLoaded();
        QVERIFY(w.find("telegramApiBotVerified")->isVisible());
        QCOMPARE(w.find<QLabel>("telegramApiBotVerifiedText")->text(),
                 QStringLiteral("已验证机器人 @ostrel_333_bot"));
        // A verified token is not enough for delivery; without a linked recipient the bot still
        // cannot receive.
        QVERIFY(!w.page->apiNotifyBot()->canReceive());

        // Does on the service what /start would do. The count of 1 confirms that alice was stored
        // as pending by the first save.
        QCOMPARE(m_rig->api->linkPendingRecipients(), 1);
        service().clearRequests();
        // Nothing in the form changes between the two saves, as the link was made on the service
        // alone. The page has to learn of it before it sends the bot's PATCH, or the probe would
        // still be skipped.
        w.saveAndSettle();
        QVERIFY(w.closed);
        QCOMPARE(w.result, std::optional<bool>(true));
        // An editor opened on an existing credential reports an update. One opened empty keeps the
        // wording for a new credential even on a retry, as
        // retryAfterFailedStepUpdatesInsteadOfCreating() shows.
        QCOMPARE(toastText(), QStringLiteral("已更新 API 与通知设置"));
        const qint64 botId = awaitSync(controller().ensureTelegramApiNotifyBot(credential.id())).id();
        // The bot can deliver now: the save asks for the probe.
        QVERIFY(!lastRequest(service(), "PATCH", botPath(botId))->json().contains("skip_save_probe"));
    }

    // Fault: a bot that failed to load was overwritten with the form's
    // defaults (off, all day) on save.
    void failedBotLoadLeavesTheRealBotAlone() {
        const TelegramApiCredential credential = sampleCredential();
        const NotifyBotSettings real = seedCredentialBot(credential.id());
        // Makes sure that the seeding worked. If the bot were off already, the checks at the end
        // could not tell an overwritten bot from an untouched one.
        QVERIFY(real.isEnabled());
        // Seeding sends a PATCH to the bot itself, which would spoil the count of zero below.
        service().clearRequests();
        // Queued before the window is built, because opening the editor starts the load that has
        // to fail.
        service().queueFaultFor("GET", apiBotPath(credential.id()),
                                serviceError(QStringLiteral("机器人暂不可用")));
        EditorWindow w(controller(), credential);
        QTRY_VERIFY(w.page->botLoadFailed());
        QTRY_VERIFY(!w.page->busy());
        QCOMPARE(toastText(), QStringLiteral("机器人暂不可用"));
        QVERIFY(w.find<QLabel>("telegramApiBotLoadNote")->isVisible());

        // The retry at save fails too: credential and push saved, bot untouched.
        service().queueFaultFor("GET", apiBotPath(credential.id()),
                                serviceError(QStringLiteral("机器人暂不可用")));
        w.saveAndSettle();
        QVERIFY(w.closed);
        QCOMPARE(w.result, std::optional<bool>(true));
        QCOMPARE(toastText(), QStringLiteral("已保存 API 与推送设置；机器人设置未能载入，未作修改"));
        QCOMPARE(m_rig->count("PATCH", apiPath(credential.id())), 1);
        QCOMPARE(m_rig->count("PATCH", appPushPath()), 1);
        QCOMPARE(m_rig->count("PATCH", botPath(real.id())), 0);
        // Read back from the service, so the values compared are the stored ones and not the
        // form's.
        const NotifyBotSettings after = awaitSync(controller().ensureTelegramApiNotifyBot(credential.id()));
        QVERIFY(after.isEnabled());
        QCOMPARE(after.notifyStart(), QStringLiteral("09:00"));
        QCOMPARE(after.notifyEnd(), QStringLiteral("18:00"));
    }

    // The retry at save loads the bot: it is shown for checking, nothing sent.
    void botLoadedOnRetryIsShownBeforeSaving() {
        const TelegramApiCredential credential = sampleCredential();
        const NotifyBotSettings real = seedCredentialBot(credential.id());
        service().clearRequests();
        // One fault only: the load on opening uses it up, and the repeated load at the start of
        // the save succeeds.
        service().queueFaultFor("GET", apiBotPath(credential.id()),
                                serviceError(QStringLiteral("机器人暂不可用")));
        EditorWindow w(controller(), credential);
        QTRY_VERIFY(w.page->botLoadFailed());
        QTRY_VERIFY(!w.page->busy());
        w.saveAndSettle();
        QVERIFY(!w.closed);
        QCOMPARE(toastText(), QStringLiteral("已载入机器人设置，请确认后再保存"));
        QVERIFY(!w.page->botLoadFailed());
        QCOMPARE(w.page->apiNotifyBot()->id(), real.id());
        // Not even the credential was written, so the bot is loaded again before the first step
        // that sends anything. Called without its second argument, requestLog() leaves out reads,
        // which is why the bot's GET does not appear here.
        QVERIFY(requestLog(service()).isEmpty());
        QVERIFY(!w.find<QLabel>("telegramApiBotLoadNote")->isVisible());
        // The single seeded recipient shows that the retry brought in the recipients along with
        // the bot.
        QCOMPARE(w.page->recipientDraft().size(), 1);

        // Saving now keeps the real bot's values.
        w.saveAndSettle();
        QVERIFY(w.closed);
        QCOMPARE(toastText(), QStringLiteral("已更新 API 与通知设置"));
        const QJsonObject botBody = lastRequest(service(), "PATCH", botPath(real.id()))->json();
        QCOMPARE(botBody.value("is_enabled").toBool(), true);
        QCOMPARE(botBody.value("notify_start").toString(), QStringLiteral("09:00"));
        QCOMPARE(botBody.value("notify_end").toString(), QStringLiteral("18:00"));
        // The token field was left blank, so the key is omitted and the stored token stays in
        // force.
        QVERIFY(!botBody.contains("bot_token"));
    }

    // ---- editor: secrets --------------------------------------------------------------------

    // Safe form: the stored hash was the field's hint in the clear; the
    // hint shows it masked.
    void storedApiHashIsMaskedInTheHint() {
        const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef");
        EditorWindow w(controller(), credentialWithHash(sampleCredential().id(), hash));
        auto *field = w.find<QLineEdit>("telegramApiHashField");
        // The stored hash appears in the hint alone. The field itself is empty, and a blank field
        // is not sent on an update.
        QVERIFY(field->text().isEmpty());
        QCOMPARE(field->placeholderText(), TelegramApiEditorPage::maskedApiHash(hash));
        QVERIFY(field->placeholderText().endsWith(QStringLiteral("cdef")));
        // The character before the tail is b, so finding "bcdef" would mean that five characters
        // are visible.
        QVERIFY(!field->placeholderText().contains(QStringLiteral("bcdef")));
        // Goes through every label on the page and looks for the first eight characters only, so a
        // hash that is shown shortened is caught too.
        for (QLabel *label : w.page->findChildren<QLabel *>())
            QVERIFY2(!label->text().contains(hash.left(8)), qPrintable(label->objectName()));
    }

    // Safe form: the bot token was typed in the clear.
    void botTokenHiddenWithShowToggle() {
        EditorWindow w(controller(), std::nullopt);
        auto *field = w.find<QLineEdit>("telegramApiBotTokenField");
        auto *toggle = w.find<QToolButton>("telegramApiBotTokenToggle");
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // The button is named after what the next click does, not after the current state, so its
        // name has to change together with the echo mode.
        QCOMPARE(toggle->accessibleName(), QStringLiteral("显示 Bot Token"));
        toggle->click();
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        QCOMPARE(toggle->accessibleName(), QStringLiteral("隐藏 Bot Token"));
        toggle->click();
        QCOMPARE(field->echoMode(), QLineEdit::Password);
    }

    // ---- list --------------------------------------------------------------------------------

    void breakpointAtSevenHundred_data() {
        QTest::addColumn<int>("available");
        QTest::addColumn<bool>("twoColumns");
        QTest::newRow("699") << 699 << false;
        QTest::newRow("700") << 700 << true;
        QTest::newRow("840") << 840 << true;
    }
    void breakpointAtSevenHundred() {
        QFETCH(int, available);
        QFETCH(bool, twoColumns);
        // Adds a second card, without which one and two columns would look the same. It is left
        // unnamed for the title check below.
        awaitSync(controller().createTelegramApi(QString(), QString(), 424242,
                                                 QStringLiteral("0123456789abcdef"), QString()));
        // The panel's side margins take 40 in all, so a window of 739 leaves 699 for the cards and
        // one of 740 reaches the breakpoint.
        TestWindow w(QSize(available + 40, 900));
        auto *panel = new TelegramApisPanel(controller());
        w.setHome(panel);
        QTRY_COMPARE(panel->columns(), twoColumns ? 2 : 1);
        const auto cards = panel->cards();
        QCOMPARE(cards.size(), 2);
        // Two columns share the width minus a gap of 14: at 700 each card is (700 - 14) / 2 = 343
        // wide, at 840 it is 413. A single column takes the full width.
        QTRY_COMPARE(cards[0]->width(), twoColumns ? (available - 14) / 2 : available);
        QCOMPARE(cards[0]->y() == cards[1]->y(), twoColumns);
        // A credential without a name is titled by its api_id.
        QCOMPARE(cards[1]->findChild<ElidedText *>(QStringLiteral("telegramApiCardTitle"))->text(),
                 isolatedName(QStringLiteral("API 424242")));
        QCOMPARE(cards[0]->findChild<QLabel *>(QStringLiteral("telegramApiStatusText"))->text(),
                 QStringLiteral("订阅已开启"));
    }

    void emptyListShowsEmptyState() {
        // Deleted before the panel is built, so the panel starts out with an empty list.
        awaitSync(controller().deleteTelegramApi(sampleCredential().id()));
        TestWindow w(QSize(880, 700));
        auto *panel = new TelegramApisPanel(controller());
        w.setHome(panel);
        QVERIFY(panel->cards().isEmpty());
        auto *holder = panel->findChild<QWidget *>(QStringLiteral("telegramApisEmpty"));
        QVERIFY(holder);
        // Readable whole: the title on its line, the message with all its
        // lines, and nothing to scroll inside the block.
        auto *title = holder->findChild<QLabel *>(QStringLiteral("appEmptyStateTitle"));
        auto *message = holder->findChild<QLabel *>(QStringLiteral("appEmptyStateMessage"));
        QTRY_VERIFY(title->isVisible() && !title->text().isEmpty());
        QCOMPARE(title->text(), QStringLiteral("还没有 API 凭证"));
        for (QLabel *label : {title, message}) {
            // The height check alone would also pass for a label squeezed into a narrow, very tall
            // column, so a minimum width is required as well.
            QVERIFY2(label->width() >= 200, qPrintable(QString::number(label->width())));
            QTRY_VERIFY2(label->height() >= label->heightForWidth(label->width()),
                         qPrintable(QStringLiteral("%1 < %2")
                                        .arg(label->height())
                                        .arg(label->heightForWidth(label->width()))));
        }
        auto *inner = holder->findChild<QScrollArea *>(QStringLiteral("appEmptyStateScroll"));
        // A maximum of 0 means that the whole content fits. The value settles only after layout,
        // hence the retrying compare.
        QTRY_COMPARE(inner->verticalScrollBar()->maximum(), 0);
        // 48 of space above and below the block.
        auto *block = holder->findChild<QWidget *>(QStringLiteral("appEmptyState"));
        QCOMPARE(block->y(), 48);
        // QRect::bottom() is the last row inside the block, one less than y plus height, hence the
        // extra 1. A block of height 200 at y 48 has its bottom at 247, and a holder of 296 leaves
        // 296 - 247 - 1 = 48.
        QCOMPARE(holder->height() - block->geometry().bottom() - 1, 48);
    }

    void deleteAsksFirst() {
        TestWindow w(QSize(880, 700));
        auto *panel = new TelegramApisPanel(controller());
        w.setHome(panel);
        const qint64 id = sampleCredential().id();
        // Looks the button up on every call, because the cards may have been rebuilt since the
        // last one and an older pointer could dangle.
        auto clickDelete = [&] {
            panel->cards()
                .first()
                ->findChild<QToolButton *>(QStringLiteral("telegramApiCardDeleteButton"))
                ->click();
            QTRY_VERIFY(topModal(w.navigator));
        };
        clickDelete();
        QCOMPARE(
            topModal(w.navigator)->findChild<QLabel *>(QStringLiteral("confirmDialogText"))->accessibleName(),
            QStringLiteral("将删除「主账号」，并暂停关联账号的订阅服务、退出 Telegram 登录。"));
        topModal(w.navigator)->findChild<QPushButton *>(QStringLiteral("confirmDialogCancelButton"))->click();
        QTRY_VERIFY(!topModal(w.navigator));
        // Gives a DELETE sent in spite of the cancel time to arrive before the count of zero is
        // taken.
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(m_rig->count("DELETE", apiPath(id)), 0);
        QCOMPARE(panel->cards().size(), 1);

        // Refused: the service's message, the card stays, the list idle again.
        service().queueFaultFor("DELETE", apiPath(id), serviceError(QStringLiteral("凭证正在使用中")));
        clickDelete();
        topModal(w.navigator)
            ->findChild<QPushButton *>(QStringLiteral("confirmDialogConfirmButton"))
            ->click();
        QTRY_COMPARE(toastText(), QStringLiteral("凭证正在使用中"));
        QTRY_VERIFY(!panel->busy());
        QCOMPARE(panel->cards().size(), 1);

        // While it runs the editor cannot be opened; a card still opens.
        service().queueHeadDelay(std::chrono::milliseconds(400));
        clickDelete();
        topModal(w.navigator)
            ->findChild<QPushButton *>(QStringLiteral("confirmDialogConfirmButton"))
            ->click();
        // The delayed answer holds the panel in its busy state long enough to be observed. The
        // button checks that follow do not run the event loop, so the state cannot change between
        // them.
        QTRY_VERIFY(panel->busy());
        QVERIFY(!panel->findChild<QPushButton *>(QStringLiteral("telegramApisAddButton"))->isEnabled());
        QVERIFY(!panel->cards()
                     .first()
                     ->findChild<QToolButton *>(QStringLiteral("telegramApiCardEditButton"))
                     ->isEnabled());
        QVERIFY(panel->cards()
                    .first()
                    ->findChild<QPushButton *>(QStringLiteral("telegramApiCardOpenButton"))
                    ->isEnabled());
        // Releases the held answer at once, so the test need not sit out the rest of the 400 ms.
        service().answerDelayedNow();
        QTRY_VERIFY(!panel->busy());
        QTRY_VERIFY(panel->cards().isEmpty());
        // One for the refused attempt and one for the successful one. The cancelled dialog added
        // none.
        QCOMPARE(m_rig->count("DELETE", apiPath(id)), 2);
    }

    // The editor opened from the list; a save rebuilds the list with the
    // controller's new lists.
    void addFromListShowsTheNewCard() {
        TestWindow w(QSize(1000, 900));
        auto *panel = new TelegramApisPanel(controller());
        w.setHome(panel);
        panel->findChild<QPushButton *>(QStringLiteral("telegramApisAddButton"))->click();
        QTRY_VERIFY(topModal(w.navigator));
        auto *editor = topModal(w.navigator)->findChild<TelegramApiEditorPage *>();
        QVERIFY(editor);
        QTest::keyClicks(editor->findChild<QLineEdit *>(QStringLiteral("telegramApiIdField")),
                         QStringLiteral("31337"));
        QTest::keyClicks(editor->findChild<QLineEdit *>(QStringLiteral("telegramApiHashField")),
                         QStringLiteral("0123456789abcdef"));
        editor->findChild<QPushButton *>(QStringLiteral("telegramApiEditorSaveButton"))->click();
        // Closing waits for every step of the save, which is several requests in a row, so it gets
        // longer than the default of five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!topModal(w.navigator), 10000);
        // The sample credential plus the new one. The panel was never told to reload by the test,
        // so it must follow the controller's lists itself.
        QTRY_COMPARE(panel->cards().size(), 2);
        QCOMPARE(panel->cards().last()->credential().apiId(), 31337);
    }

    void wheelPastTopRefreshes() {
        TestWindow w(QSize(880, 700));
        auto *panel = new TelegramApisPanel(controller());
        w.setHome(panel);
        QWidget *viewport = panel->findChild<QScrollArea *>(QStringLiteral("telegramApisScroll"))->viewport();
        // Each event is one notch upwards, 120 units of angle, while the list is already at its
        // top. The position cannot move, so the notches can only count as pulling past the edge.
        for (int i = 0; i < 3; ++i) {
            QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &wheel);
        }
        // init() emptied the record after its own refresh, so this GET of the list does not come
        // from the setup.
        QTRY_COMPARE(m_rig->count("GET", apisPath()), 1);
        QTRY_VERIFY(!panel->refreshing());
    }
};

// Supplies main() with an application object and runs the private slots. The class has Q_OBJECT
// inside a .cpp file, so the moc output has to be included after it or the meta-object would be
// undefined at link time.
QTEST_MAIN(TelegramApisTest)
#include "tst_telegram_apis.moc"
