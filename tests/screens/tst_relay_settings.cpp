// The relay bot settings page against the dev service: the three-step
// wizard, the order of a save and the rollback of a bot it created, the
// editor that waits for the bot it was opened for, the hidden token.
#include "relay_fixture.h"

#include "layout_check.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"

#include <QScopeGuard>
#include <QStyleOptionFrame>

#include "widgets/bots/notify_bot_relay_config_section.h"
#include "widgets/common/app_switch.h"
#include "widgets/common/switch_row.h"

#include <QJsonArray>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

namespace {

// Two parts of this value come back in expected results. Its first six and last four characters
// make the masked "123456…cret" of the review step, and the digits before the colon make the name
// "ostrel_123456789_bot" that the dev service gives the verified bot. A new value here means new
// texts there.
const QString kToken = QStringLiteral("123456789:AAH-relay_token_secret");
// The path has no bot id in it: a routing rule names its bot in the body, as notify_bot_id.
const QString kRoutesPath = QStringLiteral("/api/v1/ostrel/me/notify-bot-routes");

} // namespace

// Drives the settings panel through its widgets, found by object name, and judges it by the
// requests the dev service recorded, by the toasts and by the panel's getters. init() builds a
// signed-in rig for each test and clears the recorded requests; open() then puts a panel on a new
// window. From there a test acts, waits with the QTRY macros for the answers, and compares. Tests
// that count the calls of a save clear the record again just before it, so that the panel's own
// loading is not counted.
class RelaySettingsTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;
    // Owns the controller that the panel refers to, so it has to outlive m_window. Declared first,
    // it is also destroyed last.
    std::unique_ptr<StateRig> m_rig;
    std::unique_ptr<TestWindow> m_window;
    // Counts the panel's onChanged calls: one for a complete save or a delete, none for a save
    // that failed.
    int m_changed = 0;
    // Id of the first bot in the account's list, set in init(); the tests use it as the default
    // bot.
    qint64 m_sampleBot = 0;

    // Valid between init() and cleanup(); outside them m_rig is null.
    OstrelController &controller() { return *m_rig->controller; }
    // The session's token, which the dev api's direct calls take; a null string when signed out.
    // Not to be confused with kToken, which belongs to a bot.
    QString token() { return controller().token().value_or(QString()); }

    // Pushes the panel as a route above an empty home page and returns it before its first load
    // has answered, so a test can look at the early state or wait for busy() to end. The pointer
    // is not the caller's to delete: the panel goes with its route or with the window.
    TelegramBotSettingsPanel *open(bool createMode, std::optional<qint64> botId = std::nullopt) {
        m_window = std::make_unique<TestWindow>(QSize(1000, 820));
        m_window->setHome(new QWidget);
        TelegramBotSettingsPanel::Params p;
        p.createMode = createMode;
        p.botId = botId;
        p.onChanged = [this] { ++m_changed; };
        auto *panel = new TelegramBotSettingsPanel(controller(), std::move(p));
        // The lambda captures nothing and takes both pointers as parameters: those are copied into
        // the coroutine's frame, while captures would be gone with the temporary lambda at the end
        // of this statement. The task is dropped, not awaited; it goes on by itself while open()
        // returns.
        [](QWidget *page, QWidget *context) -> QCoro::Task<> {
            co_await pushMobilePageRouteValue(page, context);
        }(panel, m_window->navigator);
        // One turn of the event loop for what the push has posted. It does not wait for the
        // network.
        QCoreApplication::processEvents();
        return panel;
    }
    // Null when there is no such child, or when it is not a T. The tests also use this the other
    // way round, to show that a control is absent.
    template <typename T = QWidget> static T *find(QWidget *root, const char *name) {
        return root->findChild<T *>(QString::fromLatin1(name));
    }
    // click() on a disabled button does nothing and says nothing, so the enabled check is what
    // turns a blocked button into a failure that names it. The null check has to stay ahead of it,
    // since a failed QVERIFY2 returns from this helper.
    static void click(QWidget *root, const char *name) {
        auto *button = find<QAbstractButton>(root, name);
        QVERIFY2(button, name);
        QVERIFY2(button->isEnabled(), name);
        button->click();
        QCoreApplication::processEvents();
    }
    // Goes through the add dialog as a user would. It returns once the dialog has closed and the
    // network is idle, so the caller can clear or count requests straight after.
    void addRecipient(TelegramBotSettingsPanel *panel, const QString &name) {
        click(panel, "relayAddRecipientButton");
        AppModalEntry *modal = nullptr;
        // The inner parentheses belong to the assignment: topModal() is asked again until it gives
        // a dialog, and modal keeps that one for the lines below.
        QTRY_VERIFY((modal = topModal(m_window->navigator)));
        auto *field = modal->findChild<QLineEdit *>(QStringLiteral("addRecipientField"));
        QVERIFY(field);
        QTest::keyClicks(field, name);
        modal->findChild<QPushButton *>(QStringLiteral("addRecipientConfirmButton"))->click();
        QTRY_VERIFY(!topModal(m_window->navigator));
        QVERIFY(waitNetworkIdle(controller()));
    }
    // Token typed, one recipient added, on the review step.
    void toReview(TelegramBotSettingsPanel *panel) {
        // Expects a panel in create mode, still on step 0, and waits for its first load before
        // typing.
        QTRY_VERIFY(!panel->busy());
        find<QLineEdit>(panel, "relayBotTokenField")->setText(kToken);
        click(panel, "relayWizardNextButton");
        QCOMPARE(panel->wizardStep(), 1);
        addRecipient(panel, QStringLiteral("alice_wang"));
        QTRY_COMPARE(panel->relayDraft().size(), 1);
        click(panel, "relayWizardNextButton");
        QCOMPARE(panel->wizardStep(), 2);
        // What is recorded from here on comes from the save, so a test can take the first PATCH to
        // a bot as the one with the new bot's settings.
        m_rig->service->clearRequests();
    }
    // The recorded calls with ids replaced, since the id of a created bot is not known beforehand:
    // ".../notify-bots/57/recipients" becomes ".../notify-bots/N/recipients". The "v1" of the path
    // stays, as its digit does not follow a slash.
    QStringList saveCalls() {
        QStringList out;
        // By value, because replace() changes the string in place.
        for (QString call : botCalls(*m_rig))
            out.append(call.replace(QRegularExpression(QStringLiteral("/\\d+")), QStringLiteral("/N")));
        return out;
    }
    // Empty as long as no alert is up, or when the top dialog is of another kind, so it can be
    // polled with QTRY_VERIFY.
    QString alertText() {
        AppModalEntry *modal = topModal(m_window->navigator);
        auto *label = modal ? modal->findChild<QLabel *>(QStringLiteral("alertDialogText")) : nullptr;
        return label ? label->text() : QString();
    }

private Q_SLOTS:
    // Made once and shared by the rigs of all tests.
    void initTestCase() { m_certificates = DevCertificates::generate(); }
    // The order matters: the bots can be listed after the sign-in, and the default bot's text
    // needs the id from that list. first() relies on the fresh account having at least one bot.
    void init() {
        m_rig = std::make_unique<StateRig>();
        QVERIFY(m_rig->setUp(m_certificates));
        m_rig->signIn();
        m_sampleBot = awaitSync(controller().loadNotifyBots()).first().id();
        // The default bot has an off-hours text of its own.
        awaitSync(controller().saveNotifyBotById(m_sampleBot, std::nullopt, true, false, {}, {},
                                                 QStringLiteral("夜间暂停转发")));
        // Last of the service calls, so that the sign-in, the list and the save above are not
        // counted by the test.
        m_rig->service->clearRequests();
        m_changed = 0;
    }
    // The window goes first, because its panel uses the controller that the rig owns. The short
    // wait runs the event loop, deferred deletes included, while that controller still exists.
    void cleanup() {
        m_window.reset();
        QTest::qWait(20);
        m_rig.reset();
    }

    // The rows sit on both sides of the limit. Up to 12 characters the answer is eight bullets,
    // whatever the length, so an empty token looks like a short one. From 13 on it is the first
    // six, an ellipsis and the last four: "123456:ABCDEF" gives "123456…CDEF".
    void maskToken_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << QString(8, QChar(0x2022));
        QTest::newRow("12") << "123456:ABCDE" << QString(8, QChar(0x2022));
        QTest::newRow("13") << "123456:ABCDEF" << QStringLiteral("123456\u2026CDEF");
        QTest::newRow("real") << kToken << QStringLiteral("123456\u2026cret");
    }
    void maskToken() {
        QFETCH(QString, token);
        QFETCH(QString, shown);
        QCOMPARE(TelegramBotSettingsPanel::_maskToken(token), shown);
    }

    // Token, recipients, review; the save in its order, with the default
    // bot's off-hours text for the new bot.
    // The token hint ("…EFGH_ijkl…") had its underscore and descenders cut
    // at the bottom: the field was lower than its padding and one line of
    // its font need. Hidden and shown, in the wizard and in the editor.
    void tokenHintHasItsLine_data() {
        QTest::addColumn<bool>("wizard");
        QTest::addColumn<bool>("shown");
        QTest::newRow("wizard hidden") << true << false;
        QTest::newRow("wizard shown") << true << true;
        QTest::newRow("editor hidden") << false << false;
    }
    void tokenHintHasItsLine() {
        QFETCH(bool, wizard);
        QFETCH(bool, shown);
        // The field's padding is the application style sheet's.
        const QString sheet = qApp->styleSheet();
        // Set before the panel is built, so the measured field has the padding of the real theme.
        qApp->setStyleSheet(buildAppTheme().styleSheet);
        // The sheet belongs to the whole application and would reach the tests that follow. The
        // guard also puts it back when a check fails and returns early.
        const auto restore = qScopeGuard([&sheet] { qApp->setStyleSheet(sheet); });
        // The pending sample bot has no token: its editor shows the field.
        TelegramBotSettingsPanel *panel =
            wizard ? open(true) : open(false, m_rig->api->addSampleRelayBots(token()).last());
        QTRY_VERIFY(!panel->busy());
        QTRY_VERIFY(panel->botLoaded());
        auto *field = find<QLineEdit>(panel, "relayBotTokenField");
        QTRY_VERIFY(field->isVisible());
        if (shown)
            click(panel, "relayBotTokenVisibilityToggle");
        // A line edit paints its placeholder only while it has no text. The underscore in it is a
        // glyph that reaches below the baseline, which is where the cut showed.
        QVERIFY(field->text().isEmpty());
        QVERIFY(field->placeholderText().contains(u'_'));
        // Asks the style for the same rectangle the line edit lays its text out in: the widget's
        // rect less the frame and the style sheet's padding. The option needs the widget's state,
        // rect and frame width for that, or the answer would be for another field.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->rect();
        option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QRect text = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        // The font's height is ascent plus descent, so descenders are included. A 16 px rectangle
        // for an 18 px line fails here, and the message gives both numbers with the field's
        // height.
        QVERIFY2(text.height() >= field->fontMetrics().height(),
                 qPrintable(QStringLiteral("%1 px for a %2 px line in a %3 px field")
                                .arg(text.height())
                                .arg(field->fontMetrics().height())
                                .arg(field->height())));
        const QList<LayoutProblem> problems = checkLayout(find(panel, "relayBotTokenBox"));
        QVERIFY2(problems.isEmpty(), qPrintable(describeLayoutProblems(problems)));
    }

    void wizardEndToEnd() {
        // Taken before the wizard runs, to compare with after the save: exactly one bot more.
        const int before = m_rig->api->notifyBotCount(token());
        TelegramBotSettingsPanel *panel = open(true);
        QTRY_VERIFY(!panel->busy());
        // The page's own loading must be over before the record is cleared. Otherwise a late GET
        // would land in it and break both the "nothing sent" check and the order of the save
        // below.
        QVERIFY(waitNetworkIdle(controller()));
        m_rig->service->clearRequests();
        QCOMPARE(textOf(panel, "relayBotTitle"), QStringLiteral("新增中转机器人"));
        auto *field = find<QLineEdit>(panel, "relayBotTokenField");
        // Hidden until asked for.
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        click(panel, "relayBotTokenVisibilityToggle");
        QCOMPARE(field->echoMode(), QLineEdit::Normal);
        click(panel, "relayBotTokenVisibilityToggle");
        QCOMPARE(field->echoMode(), QLineEdit::Password);

        // There is no colon in this text. The wizard stays on step 0 and asks for a token in a
        // toast.
        field->setText(QStringLiteral("123456789AAH"));
        click(panel, "relayWizardNextButton");
        QCOMPARE(panel->wizardStep(), 0);
        QCOMPARE(toastText(), QStringLiteral("请填写 BotFather 提供的 Bot Token"));
        field->setText(kToken);
        // Return in the field does what the next button does.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(panel->wizardStep(), 1);
        // Without a recipient the second step does not let go either.
        click(panel, "relayWizardNextButton");
        QCOMPARE(panel->wizardStep(), 1);
        QCOMPARE(toastText(), QStringLiteral("请至少添加一个接收账号"));
        addRecipient(panel, QStringLiteral("alice_wang"));
        click(panel, "relayWizardNextButton");
        QCOMPARE(panel->wizardStep(), 2);
        QCOMPARE(textOf(panel, "relayReviewTokenValue"), QStringLiteral("123456\u2026cret"));
        QCOMPARE(textOf(panel, "relayReviewRecipientsValue"), QStringLiteral("@alice_wang"));
        // Back keeps the draft, forth again.
        click(panel, "relayWizardBackButton");
        QCOMPARE(panel->wizardStep(), 1);
        QTRY_COMPARE(panel->recipientsSection()->recipients().size(), 1);
        click(panel, "relayWizardNextButton");
        QCOMPARE(panel->wizardStep(), 2);
        QCOMPARE(botCalls(*m_rig), QStringList()); // nothing sent before the save

        // On step 2 the same button saves. The draft flag falls when the new bot has become the
        // one being edited; busy() may end later, so both are waited for.
        click(panel, "relayWizardNextButton");
        QTRY_VERIFY(!panel->draftNewBot());
        QTRY_VERIFY(!panel->busy());
        // The POST comes first because its answer brings the id that the PATCH and PUT paths need,
        // and the routing rule comes after the recipients. The comparison stops at seven calls, so
        // what the panel loads afterwards as an editor does not matter here.
        QCOMPARE(saveCalls().mid(0, 7), (QStringList{
                                            "POST /api/v1/ostrel/me/notify-bots",
                                            "GET /api/v1/ostrel/me/notify-bots",
                                            "PATCH /api/v1/ostrel/me/notify-bots/N",
                                            "GET /api/v1/ostrel/me/notify-bots",
                                            "PUT /api/v1/ostrel/me/notify-bots/N/recipients",
                                            "PATCH /api/v1/ostrel/me/notify-bot-routes",
                                            "GET /api/v1/ostrel/me/notify-bots",
                                        }));
        // The slash keeps this to paths below one bot; the routing rule's PATCH goes to another
        // path and is read separately.
        const QJsonObject patch = requestsOf(*m_rig, "PATCH", kBotsPath + QLatin1Char('/')).first().json();
        QCOMPARE(patch.value(QLatin1String("bot_token")).toString(), kToken);
        QCOMPARE(patch.value(QLatin1String("off_hours_message")), QJsonValue(QStringLiteral("夜间暂停转发")));
        QCOMPARE(patch.value(QLatin1String("is_enabled")).toBool(), true);
        // A new bot is saved with the probe skipped although it is enabled. The enable switch
        // differs: turning it on leaves this key out.
        QCOMPARE(patch.value(QLatin1String("skip_save_probe")).toBool(), true);
        const QJsonObject rule = requestsOf(*m_rig, "PATCH", kRoutesPath).first().json();
        QCOMPARE(rule.value(QLatin1String("notify_bot_id")).toInteger(), panel->settings()->id());
        QCOMPARE(m_rig->api->notifyBotCount(token()), before + 1);
        // Once for the whole save, not once per request.
        QCOMPARE(m_changed, 1);
        QCOMPARE(toastText(), QStringLiteral("设置已保存"));
        // Now the editor of the new bot, named by its verified token, with the
        // token field cleared.
        QCOMPARE(textOf(panel, "relayBotTitle"), QStringLiteral("@ostrel_123456789_bot"));
        QVERIFY(field->text().isEmpty());
        QVERIFY(find(panel, "relayBotDeleteButton"));
    }

    // A named bot without a token: its identity block shows the "verified"
    // glyph by the name, and the save button carries the save glyph.
    void editorIcons() {
        // Added straight in the dev service, since a name without a token is not what the wizard
        // would leave behind.
        const qint64 id =
            m_rig->api->addNotifyBot(token(), {{QStringLiteral("bot_username"), QStringLiteral("named_bot")},
                                               {QStringLiteral("has_bot_token"), false}});
        TelegramBotSettingsPanel *panel = open(false, id);
        QTRY_VERIFY(!panel->busy() && panel->botLoaded());
        QWidget *row = find(panel, "relayBotVerifiedRow");
        QVERIFY(row);
        auto *icon = row->findChild<QLabel *>();
        QVERIFY(icon && !icon->pixmap().isNull());
        // The expected pixmap is drawn at the label's own pixel ratio. At another ratio the two
        // images would differ in size on a scaled screen.
        const qreal ratio = icon->devicePixelRatioF();
        QCOMPARE(
            icon->pixmap().toImage(),
            appIconPixmap(AppIconGlyph::verified, 19, QColor::fromRgba(AppColors::primary), ratio).toImage());
        auto *save = find<QAbstractButton>(panel, "relayBotSaveButton");
        QVERIFY(save);
        // QIcon has no comparison of its own, so both icons are rendered at the same size and
        // their pixels compared.
        QCOMPARE(save->icon().pixmap(18).toImage(),
                 appIcon(AppIconGlyph::save, QColor::fromRgba(AppColors::onPrimary)).pixmap(18).toImage());
    }

    // A bot made in the wizard is saved with the default bot's off-hours
    // text, or none without a default bot.
    void newBotOffHoursText_data() {
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<QString>("sent");
        QTest::newRow("default bot") << true << QStringLiteral("夜间暂停转发");
        QTest::newRow("no bot yet") << false << QString();
    }
    void newBotOffHoursText() {
        QFETCH(bool, withDefault);
        QFETCH(QString, sent);
        if (!withDefault) {
            // Removing the bots on the service does not tell the controller. The load after it
            // does; without it the controller would still hold the default bot and its text.
            m_rig->api->removeNotifyBots(token());
            awaitSync(controller().loadNotifyBots());
            QVERIFY(!controller().notifyBot());
        }
        TelegramBotSettingsPanel *panel = open(true);
        toReview(panel);
        click(panel, "relayWizardNextButton");
        QTRY_VERIFY(!panel->draftNewBot());
        QTRY_VERIFY(!panel->busy());
        const QJsonObject patch = requestsOf(*m_rig, "PATCH", kBotsPath + QLatin1Char('/')).first().json();
        // A QJsonValue made from a QString is a string even when that is empty, so the key has to
        // be in the request. A missing or null value would not compare equal.
        QCOMPARE(patch.value(QLatin1String("off_hours_message")), QJsonValue(sent));
    }

    // A failing step after the bot was made: the bot is deleted again, the
    // "无法保存" alert shows and the wizard keeps its inputs.
    void rollbackOfCreatedBot_data() {
        // One row for each step that follows the POST, in the order of the save, so the bot
        // already exists when the failure comes.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("bot settings") << QByteArray("PATCH") << kBotsPath + QStringLiteral("/{id}");
        QTest::newRow("recipients") << QByteArray("PUT") << kBotsPath + QStringLiteral("/{id}/recipients");
        QTest::newRow("routing rule") << QByteArray("PATCH") << kRoutesPath;
    }
    void rollbackOfCreatedBot() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        const int before = m_rig->api->notifyBotCount(token());
        TelegramBotSettingsPanel *panel = open(true);
        toReview(panel);
        // Queued after the wizard's inputs are in, so the save is what meets it.
        m_rig->service->queueFaultFor(method, path, serviceError(QStringLiteral("Bot Token 校验失败")));
        click(panel, "relayWizardNextButton");
        QTRY_VERIFY(alertText().contains(QStringLiteral("Bot Token 校验失败")));
        // Not polled: by the time the alert is up, the delete has already been sent and answered.
        // The rollback comes first, the message after it.
        QCOMPARE(requestsOf(*m_rig, "DELETE", kBotsPath + QLatin1Char('/')).size(), 1);
        QCOMPARE(m_rig->api->notifyBotCount(token()), before);
        QVERIFY(panel->busy()); // until the alert is closed
        topModal(m_window->navigator)
            ->findChild<QPushButton *>(QStringLiteral("alertDialogOkButton"))
            ->click();
        QTRY_VERIFY(!panel->busy());
        // The wizard is still a draft on its last step with token and recipient kept, so the user
        // can save again without typing. The outside was not told of a change, as nothing was left
        // behind.
        QVERIFY(panel->draftNewBot());
        QCOMPARE(panel->wizardStep(), 2);
        QCOMPARE(find<QLineEdit>(panel, "relayBotTokenField")->text(), kToken);
        QCOMPARE(panel->relayDraft().size(), 1);
        QCOMPARE(m_changed, 0);
    }

    // Not a service error (an answer of the wrong shape): passed on as it
    // is, so the created bot stays and nothing is shown.
    void noRollbackOnOtherFailure() {
        const int before = m_rig->api->notifyBotCount(token());
        TelegramBotSettingsPanel *panel = open(true);
        toReview(panel);
        // The answer is a success by its status, but "recipients" holds a string where a list
        // belongs, so it fails in reading and not as a service error.
        m_rig->service->queueFaultFor("PUT", kBotsPath + QStringLiteral("/{id}/recipients"),
                                      DevReply::json({{QStringLiteral("recipients"), QStringLiteral("x")}}));
        // A toast left from the steps before would be taken for one of the save in the check
        // below. Deleting null is harmless.
        delete currentAppToast();
        // Has to be announced before the message comes. It is also a check: Qt Test fails the test
        // if the warning does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("relay bot save failed:")));
        click(panel, "relayWizardNextButton");
        QTRY_VERIFY(!panel->busy());
        // The bot from the POST is still there, and no DELETE was sent for it.
        QCOMPARE(m_rig->api->notifyBotCount(token()), before + 1);
        QVERIFY(requestsOf(*m_rig, "DELETE", kBotsPath + QLatin1Char('/')).isEmpty());
        QVERIFY(toastText().isEmpty());
        QVERIFY(panel->draftNewBot());
        QCOMPARE(m_changed, 0);
    }

    // Opened for the default bot, or without one: the editor is there before
    // the first load answers, and a failed load leaves it as it was.
    void editorBeforeTheFirstLoad_data() {
        QTest::addColumn<bool>("withDefault");
        QTest::addColumn<bool>("loadFails");
        QTest::newRow("default bot") << true << false;
        QTest::newRow("default bot, load fails") << true << true;
        QTest::newRow("no default bot") << false << false;
        QTest::newRow("no default bot, load fails") << false << true;
    }
    void editorBeforeTheFirstLoad() {
        QFETCH(bool, withDefault);
        QFETCH(bool, loadFails);
        qint64 wanted = m_sampleBot;
        if (!withDefault) {
            // The order gives a bot the controller does not know. Its list is loaded while the
            // account is empty, and the sample bots are added on the service after that, so the
            // panel opens for an id with no default bot to start from.
            m_rig->api->removeNotifyBots(token());
            awaitSync(controller().loadNotifyBots());
            wanted = m_rig->api->addSampleRelayBots(token()).first();
        }
        // Two ways to see the page before its bot list: the load fails, or its answer is held back
        // for 1.5 seconds while the first checks run.
        if (loadFails)
            m_rig->service->queueFaultFor("GET", kBotsPath, serviceError(QStringLiteral("服务繁忙")));
        else
            m_rig->service->queueHeadDelayFor("GET", kBotsPath, std::chrono::milliseconds(1500));
        TelegramBotSettingsPanel *panel = open(false, wanted);
        const QString title = withDefault ? QStringLiteral("@ostrel_demo_bot") : QStringLiteral("中转机器人");
        // Run once right after opening and, when the load fails, again after the failure, to show
        // that the page did not change. A failed check returns from the lambda alone, but is still
        // recorded for the test.
        auto showsTheStart = [&] {
            QVERIFY(!panel->draftNewBot());
            QVERIFY(panel->botLoaded());
            QCOMPARE(textOf(panel, "relayBotTitle"), title);
            QVERIFY(find(panel, "relayBotSaveButton"));
            QVERIFY(panel->recipientsSection());
            // Without a default bot the section starts with id 0, not with the id that was asked
            // for.
            QCOMPARE(panel->recipientsSection()->params().botId, withDefault ? m_sampleBot : 0);
            // The identity block only for a bot that is not yet saved.
            QCOMPARE(find(panel, "relayBotTokenField")->isVisibleTo(panel), !withDefault);
        };
        showsTheStart();
        if (loadFails) {
            QTRY_COMPARE(toastText(), QStringLiteral("服务繁忙"));
            QTRY_VERIFY(!panel->busy());
            showsTheStart();
            // The editor is already usable, so the failed load ends with a toast. The retry button
            // is for a page that has nothing to show, as in failedLoadOffersRetry.
            QVERIFY(!find(panel, "relayBotRetryButton"));
            return;
        }
        QTRY_VERIFY(!panel->busy());
        QCOMPARE(panel->settings()->id(), wanted);
    }

    // Opened for a bot that is not the default one: nothing acts before
    // that bot has loaded.
    void editorWaitsForRequestedBot() {
        const qint64 wanted = m_rig->api->addSampleRelayBots(token()).first();
        // Holds back the next answer so that the checks below run while the bot is still loading.
        m_rig->service->queueHeadDelay(std::chrono::milliseconds(600));
        TelegramBotSettingsPanel *panel = open(false, wanted);
        QVERIFY(!panel->botLoaded());
        QVERIFY(!find(panel, "relayBotSaveButton"));
        QVERIFY(!find(panel, "relayBotDeleteButton"));
        QVERIFY(!find(panel, "relayBotEnabled"));
        QVERIFY(!panel->recipientsSection());
        // Lets the held answer go now instead of waiting for the 600 ms to pass.
        m_rig->service->answerDelayedNow();
        QTRY_VERIFY(panel->botLoaded());
        QCOMPARE(panel->settings()->id(), wanted);
        QCOMPARE(textOf(panel, "relayBotTitle"), QStringLiteral("@team_alerts_bot"));
        QCOMPARE(panel->recipientsSection()->params().botId, wanted);
        QTRY_VERIFY(find(panel, "relayBotDeleteButton")->isEnabled());
        QCOMPARE(panel->offHoursMessage(), QString()); // the wanted bot's, not the default's
    }

    void failedLoadOffersRetry() {
        const qint64 wanted = m_rig->api->addSampleRelayBots(token()).first();
        // Meant for the page's first load. The retry further down gets the regular list.
        m_rig->service->queueFaultFor("GET", kBotsPath, serviceError(QStringLiteral("服务繁忙")));
        TelegramBotSettingsPanel *panel = open(false, wanted);
        QTRY_COMPARE(toastText(), QStringLiteral("服务繁忙"));
        QTRY_VERIFY(find(panel, "relayBotRetryButton"));
        QVERIFY(!panel->botLoaded());
        QVERIFY(!find(panel, "relayBotSaveButton"));
        QVERIFY(!panel->recipientsSection());
        click(panel, "relayBotRetryButton");
        QTRY_VERIFY(panel->botLoaded());
        QCOMPARE(panel->settings()->id(), wanted);
        QTRY_VERIFY(find(panel, "relayBotSaveButton"));
    }

    // The new bot cannot deliver until its recipient has sent /start; the
    // next save then says the relay bot is ready.
    void linkedRecipientMakesTheBotReady() {
        TelegramBotSettingsPanel *panel = open(true);
        toReview(panel);
        click(panel, "relayWizardNextButton");
        QTRY_VERIFY(!panel->draftNewBot());
        QTRY_VERIFY(!panel->busy());
        QCOMPARE(toastText(), QStringLiteral("设置已保存"));
        // Saved but not yet able to deliver, which is why the toast above has no word about the
        // bot being ready.
        QVERIFY(!panel->settings()->canReceive());
        QCOMPARE(panel->settings()->botUsername(), QStringLiteral("ostrel_123456789_bot"));
        // The editor that replaces the wizard loads its recipients again; the next save should
        // start from a finished draft.
        QTRY_VERIFY(panel->relayDraftReady() && !panel->recipientsSection()->loading());
        // Does on the service what /start would do and returns how many recipients it linked: the
        // one added in toReview(). The panel is not told and shows it after the save.
        QCOMPARE(m_rig->api->linkPendingRecipients(), 1);
        click(panel, "relayBotSaveButton");
        QTRY_COMPARE(toastText(), QStringLiteral("设置已保存，中转机器人已可用"));
        QTRY_VERIFY(!panel->busy());
        QVERIFY(panel->settings()->canReceive());
        QTRY_VERIFY(!panel->recipientsSection()->loading());
        QVERIFY(panel->recipientsSection()->recipients().first().isLinked());
    }

    // The switch saves at once, without recipients; off asks to skip the probe.
    void enableSwitch_data() {
        QTest::addColumn<bool>("value");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void enableSwitch() {
        QFETCH(bool, value);
        // The "on" row has to start from a disabled bot. No off-hours text is passed here, and the
        // bot keeps the one from init(), which the checks below expect in both rows.
        if (value)
            awaitSync(controller().saveNotifyBotById(m_sampleBot, std::nullopt, false, true));
        TelegramBotSettingsPanel *panel = open(false, m_sampleBot);
        QTRY_VERIFY(panel->botLoaded());
        QTRY_VERIFY(!panel->busy());
        QVERIFY(waitNetworkIdle(controller()));
        m_rig->service->clearRequests();
        auto *row = find<AppSwitchRow>(panel, "relayBotEnabled");
        QCOMPARE(row->value(), !value);
        row->switchButton()->click();
        // The routing rule is the last request of interest, so once it is there the PATCH to the
        // bot can be read.
        QTRY_VERIFY(requestsOf(*m_rig, "PATCH", kRoutesPath).size() == 1);
        QTRY_VERIFY(!panel->busy());
        const QJsonObject patch = requestsOf(*m_rig, "PATCH", botPath(m_sampleBot)).first().json();
        QCOMPARE(patch.value(QLatin1String("is_enabled")).toBool(), value);
        // With the switch going on the key is absent, not false, so the test asks for its presence
        // and not its value.
        QCOMPARE(patch.contains(QLatin1String("skip_save_probe")), !value);
        // The stored token is kept; the bot's own off-hours text goes back.
        QVERIFY(!patch.contains(QLatin1String("bot_token")));
        QCOMPARE(patch.value(QLatin1String("off_hours_message")).toString(), QStringLiteral("夜间暂停转发"));
        // The switch saves settings and rule, but does not send the recipients again.
        QCOMPARE(requestsOf(*m_rig, "PUT", botPath(m_sampleBot)).size(), 0);
        QCOMPARE(panel->settings()->isEnabled(), value);
    }

    // With every recipient removed, the editor saves the bot's settings and
    // stops there: no recipients, no routing rule.
    void editorSaveWithoutRecipientsStops() {
        TelegramBotSettingsPanel *panel = open(false, m_sampleBot);
        QTRY_VERIFY(panel->relayDraftReady());
        NotifyBotRelayConfigSection *section = panel->recipientsSection();
        QTRY_VERIFY(!section->loading());
        QTRY_VERIFY(!panel->busy());
        click(section, "relayEditRecipientsButton");
        // The remove mark is reached by its place in the list: the rectangle is in the viewport's
        // coordinates, so the click goes to the viewport. The check for an empty rectangle comes
        // first, or the click would land on nothing.
        const QRect remove = section->cardPartRect(0, NotifyBotRelayConfigSection::CardPart::remove);
        QVERIFY(!remove.isEmpty());
        QTest::mouseClick(section->recipientList()->viewport(), Qt::LeftButton, {}, remove.center());
        QTRY_VERIFY(topModal(m_window->navigator));
        // Relies on the confirming button being the last one in the dialog.
        topModal(m_window->navigator)->findChildren<QPushButton *>().last()->click();
        QTRY_VERIFY(panel->relayDraft().isEmpty());
        QTRY_VERIFY(!topModal(m_window->navigator));
        QVERIFY(waitNetworkIdle(controller()));
        m_rig->service->clearRequests();
        // The removal may have reported a change of its own, so the count is compared with this
        // value and not with zero.
        const int changed = m_changed;
        click(panel, "relayBotSaveButton");
        QTRY_COMPARE(toastText(), QStringLiteral("请至少添加一个接收账号"));
        QTRY_VERIFY(!panel->busy());
        // The settings are sent before the recipients are found missing. An existing bot is not
        // rolled back for that, so there is no DELETE either.
        QCOMPARE(requestsOf(*m_rig, "PATCH", botPath(m_sampleBot)).size(), 1);
        QCOMPARE(requestsOf(*m_rig, "PUT", botPath(m_sampleBot)).size(), 0);
        QCOMPARE(requestsOf(*m_rig, "PATCH", kRoutesPath).size(), 0);
        QCOMPARE(requestsOf(*m_rig, "DELETE", kBotsPath).size(), 0);
        QCOMPARE(m_changed, changed);
    }

    void deleteAsksThenCloses() {
        TelegramBotSettingsPanel *panel = open(false, m_sampleBot);
        QTRY_VERIFY(panel->botLoaded());
        QTRY_VERIFY(!panel->busy());
        // Turns null when the panel is destroyed, which is how the test sees the page close. After
        // that the plain pointer must not be used.
        QPointer<TelegramBotSettingsPanel> alive(panel);
        click(panel, "relayBotDeleteButton");
        QTRY_VERIFY(topModal(m_window->navigator));
        QVERIFY(topModal(m_window->navigator)
                    ->findChild<QLabel *>(QStringLiteral("confirmDialogText"))
                    ->text()
                    .contains(QStringLiteral("删除后，这个中转机器人的接收账号也会一起删除。")));
        // Dismissed: nothing happens.
        topModal(m_window->navigator)->close();
        QTRY_VERIFY(!topModal(m_window->navigator));
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(requestsOf(*m_rig, "DELETE", kBotsPath).size(), 0);
        click(panel, "relayBotDeleteButton");
        QTRY_VERIFY(topModal(m_window->navigator));
        // Picks the button by its label, since the dialog has one to cancel as well.
        for (auto *b : topModal(m_window->navigator)->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("删除"))
                b->click();
        QTRY_VERIFY(!alive);
        // One request although the dialog was opened twice: the dismissed one sent nothing.
        QCOMPARE(requestsOf(*m_rig, "DELETE", botPath(m_sampleBot)).size(), 1);
        QCOMPARE(m_changed, 1);
        QCOMPARE(toastText(), QStringLiteral("已删除机器人"));
    }

    // The workspace pushes the page and refreshes quietly when it closes.
    void workspaceRefreshesAfterPanel() {
        // Does not use open(): here the workspace is the home page and has to push the panel
        // itself.
        m_window = std::make_unique<TestWindow>(QSize(1000, 820));
        RelayBotsWorkspacePage::Params p;
        p.guestMode = false;
        p.active = true;
        auto *page = new RelayBotsWorkspacePage(controller(), p);
        m_window->setHome(page);
        QTRY_VERIFY(page->overview().has_value());
        QVERIFY(waitNetworkIdle(controller()));
        // The workspace has loaded by now, so what is counted above this number belongs to the
        // panel and to the refresh after it.
        const int loads = m_rig->count("GET", kBotsPath);
        auto *card = page->findChild<QWidget *>(QStringLiteral("relayBotCard_%1").arg(m_sampleBot));
        QTest::mouseClick(card, Qt::LeftButton);
        TelegramBotSettingsPanel *panel = nullptr;
        QTRY_VERIFY((panel = pushedPanel(m_window->navigator)));
        QTRY_COMPARE(m_rig->count("GET", kBotsPath), loads + 1); // the page's own load
        QTRY_VERIFY(!panel->busy());
        QCOMPARE(panel->settings()->id(), m_sampleBot);
        popAppRoute(panel);
        // One load for the panel and at least one for the refresh on return.
        QTRY_VERIFY(m_rig->count("GET", kBotsPath) >= loads + 2);
        // loading() stays false during a quiet refresh, so the list is not replaced by a loading
        // state.
        QVERIFY(!page->loading());
    }
};

// Supplies main() with the application object and runs the private slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(RelaySettingsTest)
#include "tst_relay_settings.moc"
