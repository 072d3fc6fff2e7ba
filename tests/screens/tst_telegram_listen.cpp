// The detail panel's chats, listening and notification routes against a
// controller on the dev service: the chat list and its selection, the
// subscription service actions, joining a chat, the per-chat bot chooser,
// the notification cards and the credential edit dialog.
#include "telegram_fixture.h"

#include "base/utils/bidi_isolate.h"
#include "models/telegram_dialog_item.h"
#include "widgets/telegram/notification_config_section.h"
#include "widgets/telegram/telegram_dialog_list_view.h"

#include <QJsonDocument>
#include <QMenu>

namespace {

// As numbers these run kNews, kProduct, kJobs from smallest to largest, which is why lists sent in
// ascending order are written in that sequence below. In the sample data kJobs and kNews start
// switched on and kProduct is listed but off.
constexpr qint64 kJobs = -1001234567890;
constexpr qint64 kNews = -1009876543210;
constexpr qint64 kProduct = -1005550001111;

const QString kRoutesPath = QStringLiteral("/api/v1/ostrel/me/notify-bot-routes");

// A null type leaves chat_type out altogether, while an empty but non-null one would be written as
// an empty string. kindLabels needs the key to be absent for its first chat.
QJsonObject chat(qint64 id, const QString &title, const QString &type = QString(),
                 const QString &username = QString()) {
    QJsonObject o{{QStringLiteral("chat_id"), QJsonValue(id)}, {QStringLiteral("title"), title}};
    if (!type.isNull())
        o.insert(QStringLiteral("chat_type"), type);
    if (!username.isEmpty())
        o.insert(QStringLiteral("username"), username);
    return o;
}

// Anything that is not an array, a missing key included, comes back as an empty list. A test that
// must tell "no key" from "empty list" has to check isArray() itself, as startListening does.
QList<qint64> idsOf(const QJsonValue &value) {
    QList<qint64> out;
    for (const QJsonValue &v : value.toArray())
        out.append(v.toInteger());
    return out;
}

// Text that does not parse becomes an empty object without any error, so a typo in a row's JSON
// would show up as a bot with default fields.
NotifyBotSettings bot(const QByteArray &json) {
    return NotifyBotSettings::fromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

// Each test, and each row of a data-driven one, gets its own signed-in rig. The usual course is to
// prepare the service's answers, open a DetailWindow, wait until it is idle, clear the recorded
// requests, act, wait for the toast and for idle again, and then compare the requests, the panel's
// state and the texts shown. What the window's first load should see has to be prepared before the
// window is built, because building it starts that load.
class TelegramListenTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates;
    // Null during the tests that init() lists as standalone. The helpers below dereference it, so
    // those tests must not call them.
    std::unique_ptr<StateRig> m_rig;

    OstrelController &controller() { return *m_rig->controller; }
    DevService &service() { return *m_rig->service; }
    // The optional token is dereferenced unchecked, so a user has to be signed in.
    QString token() { return *controller().token(); }
    // Reads the controller's own list, which init() fills through the toolkit refresh. first() on
    // an empty list is not allowed, so this cannot be used before that refresh.
    qint64 sampleApi() { return controller().telegramApis().first().id(); }
    qint64 sampleAccount() { return controller().telegramAccounts().first().id(); }

    // Null when the panel shows no list, which emptyChatHint relies on.
    static TelegramDialogListView *list(DetailWindow &w) {
        return w.find<TelegramDialogListView>("telegramDialogList");
    }
    // Reads the model instead of the painted row, so the texts can be compared exactly. The view
    // must exist and the chat must be listed, as neither is checked here.
    static QString rowText(DetailWindow &w, qint64 chatId, int role) {
        auto *view = list(w);
        const auto *model = static_cast<TelegramDialogListModel *>(view->model());
        return model->index(model->rowOf(chatId)).data(role).toString();
    }
    // Sends a real mouse click to the centre of the row's switch, so the view's own hit testing
    // takes part. A failing QVERIFY leaves only this helper and the calling test runs on, though
    // it is already marked as failed.
    static void clickSwitch(DetailWindow &w, qint64 chatId) {
        auto *view = list(w);
        QVERIFY(view);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->switchRectOf(chatId).center());
        QCoreApplication::processEvents();
    }
    // Returns null both when the row has no chooser and when no menu appears in time. The caller
    // takes over the menu and has to delete it, either through choose() or by hand.
    static QMenu *openChooser(DetailWindow &w, qint64 chatId) {
        auto *view = list(w);
        const QRect field = view->chooserRectOf(chatId);
        if (field.isNull())
            return nullptr;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, field.center());
        QMenu *menu = nullptr;
        (void)QTest::qWaitFor([&] {
            // The search goes by object name under the panel, so a menu left from an earlier call
            // could be found in place of the new one. This is why menus are deleted at once after
            // use.
            menu = w.panel->findChild<QMenu *>(QStringLiteral("telegramApiRouteMenu"));
            return menu != nullptr;
        });
        return menu;
    }
    // The menu must not be null and the entry must exist. Entry 0 is the default bot, and the
    // user's bots follow.
    static void choose(QMenu *menu, int entry) {
        QAction *action = menu->actions().at(entry);
        menu->hide();
        action->trigger();
        // Deleted only after the trigger, because the action was taken from this menu and has to
        // live until its handlers have run.
        delete menu;
    }
    // Works for push buttons and tool buttons alike, as both are QAbstractButton.
    void click(DetailWindow &w, const char *name) {
        auto *button = w.find<QAbstractButton>(name);
        QVERIFY2(button, name);
        // click() on a disabled button does nothing, so without this check the failure would only
        // appear later, as a toast that does not come. The name is passed as the message to tell
        // which button it was.
        QVERIFY2(button->isEnabled(), name);
        button->click();
    }
    // A second bot of the user that can deliver, beside the sample one.
    qint64 addReadyBot(const QString &username) {
        // The equal times of 00:00 mean all day, so the bot's readiness does not hang on the hour
        // at which the test runs. The returned id is what the route tests expect to see sent.
        return m_rig->api->addNotifyBot(token(), {{QStringLiteral("bot_username"), username},
                                                  {QStringLiteral("is_enabled"), true},
                                                  {QStringLiteral("has_bot_token"), true},
                                                  {QStringLiteral("can_receive"), true},
                                                  {QStringLiteral("notify_start"), QStringLiteral("00:00")},
                                                  {QStringLiteral("notify_end"), QStringLiteral("00:00")}});
    }

private Q_SLOTS:
    // Generated once for the whole run and shared by the rigs.
    void initTestCase() { m_certificates = DevCertificates::generate(); }
    void init() {
        // The rules and the section on its own need no service: a signed-in
        // rig for each of their rows is most of this test's time.
        static const QSet<QByteArray> standalone{"dialogsFromAnswer", "sectionBreakpoint", "botCardTexts",
                                                 "routeFootnoteSpacing", "appPushCard"};
        // init() runs before every row, not just once per function, and currentTestFunction()
        // gives the function's name without the row. A test that starts to use the rig has to be
        // taken out of the set, or it would dereference a null m_rig.
        if (standalone.contains(QTest::currentTestFunction()))
            return;
        m_rig = std::make_unique<StateRig>();
        QVERIFY(m_rig->setUp(m_certificates));
        // Signing in has to come before the refresh, which loads the credentials and accounts that
        // sampleApi() and sampleAccount() read.
        m_rig->signIn();
        awaitSync(controller().refreshTelegramToolkit(true));
        // Forgets the requests of the set-up itself, so a test that counts requests starts from
        // zero.
        service().clearRequests();
    }
    void cleanup() {
        // Runs the event loop for a moment while the controller and service still exist, so that
        // events left by the window, which went out of scope with the test, are delivered before
        // the rig is torn down. For the standalone tests the reset below acts on a null pointer
        // and does nothing.
        QTest::qWait(20);
        m_rig.reset();
    }

    void dialogsFromAnswer_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::newRow("items") << QByteArray(R"({"items":[{"chat_id":1},{"chat_id":2}]})")
                               << QList<qint64>{1, 2};
        QTest::newRow("dialogs") << QByteArray(R"({"dialogs":[{"chat_id":3}]})") << QList<qint64>{3};
        QTest::newRow("data") << QByteArray(R"({"data":[{"chat_id":4}]})") << QList<qint64>{4};
        // A null under a key counts as if the key were absent, so the search moves on to dialogs.
        // It stops there: chat 5 is returned and chat 6 under data is not added.
        QTest::newRow("null items, then dialogs")
            << QByteArray(R"({"items":null,"dialogs":[{"chat_id":5}],"data":[{"chat_id":6}]})")
            << QList<qint64>{5};
        // Of the seven entries only the two objects are kept, in their order. One odd entry does
        // not spoil the whole list.
        QTest::newRow("non-objects skipped")
            << QByteArray(R"({"items":[7,"x",null,[1],{"chat_id":8},true,{"chat_id":9}]})")
            << QList<qint64>{8, 9};
        QTest::newRow("none of the keys") << QByteArray(R"({"chats":[{"chat_id":1}]})") << QList<qint64>{};
        // The first key with a non-null value decides even when that value is no list. The object
        // under items gives an empty result, and chat 2 is not looked at.
        QTest::newRow("first present not a list")
            << QByteArray(R"({"items":{"chat_id":1},"dialogs":[{"chat_id":2}]})") << QList<qint64>{};
        // An empty list is an answer in itself, unlike null, so the search does not go on to chat
        // 2.
        QTest::newRow("empty list wins")
            << QByteArray(R"({"items":[],"dialogs":[{"chat_id":2}]})") << QList<qint64>{};
    }
    // Compares lists and not sets, so the order of the chats counts too.
    void dialogsFromAnswer() {
        QFETCH(QByteArray, answer);
        QFETCH(QList<qint64>, ids);
        QList<qint64> got;
        for (const TelegramDialogItem &item :
             telegramDialogsFromAnswer(QJsonDocument::fromJson(answer).object()))
            got.append(item.chatId());
        QCOMPARE(got, ids);
    }

    // The service may list the chats under any of the three keys.
    void chatsUnderEachKey_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("items") << "items";
        QTest::newRow("dialogs") << "dialogs";
        QTest::newRow("data") << "data";
    }
    void chatsUnderEachKey() {
        QFETCH(QString, key);
        // Set before the window is built, since its first load already reads the chats.
        m_rig->api->setDialogsListKey(key);
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        QCOMPARE(w.panel->dialogs().size(), 3);
        // The initial selection comes from the ids saved with the session, not from the list: the
        // third chat is listed but off.
        QCOMPARE(w.panel->selectedChatIds(), (QSet<qint64>{kJobs, kNews}));
        QCOMPARE(list(w)->model()->rowCount(), 3);
        // The subtitle is the kind, a separator and the user name. The name is wrapped as a
        // left-to-right run, so the expected text has to be built with the same helper to match
        // its invisible marks.
        QCOMPARE(rowText(w, kProduct, TelegramDialogListModel::SubtitleRole),
                 QStringLiteral("群组 · ") + leftToRightRun(QStringLiteral("@product_talk")));
    }

    // Covers the choice of the kind label. Without a chat_type the general word for a chat is
    // used; is_group alone is enough for the group label; channel has a label of its own; and a
    // type without one, such as private, is shown just as the service sent it.
    void kindLabels() {
        m_rig->api->setTelegramDialogs(token(), sampleAccount(),
                                       {chat(1, QStringLiteral("A"), QString()),
                                        QJsonObject{{QStringLiteral("chat_id"), 2},
                                                    {QStringLiteral("title"), QStringLiteral("B")},
                                                    {QStringLiteral("username"), QStringLiteral("bee")},
                                                    {QStringLiteral("is_group"), true}},
                                        chat(3, QStringLiteral("C"), QStringLiteral("channel")),
                                        chat(4, QStringLiteral("D"), QStringLiteral("private"))});
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        const int role = TelegramDialogListModel::SubtitleRole;
        QCOMPARE(rowText(w, 1, role), QStringLiteral("会话"));
        QCOMPARE(rowText(w, 2, role), QStringLiteral("群组 · ") + leftToRightRun(QStringLiteral("@bee")));
        QCOMPARE(rowText(w, 3, role), QStringLiteral("频道"));
        QCOMPARE(rowText(w, 4, role), QStringLiteral("private"));
    }

    void emptyChatHint_data() {
        QTest::addColumn<bool>("authorized");
        QTest::addColumn<QString>("hint");
        QTest::newRow("authorized") << true << "暂无群/频道，可先加入后再刷新。";
        QTest::newRow("not logged in") << false << "登录成功后可查看并选择消息来源。";
    }
    // Both rows have an empty list on the service, so the hint depends only on whether the account
    // is logged in.
    void emptyChatHint() {
        QFETCH(bool, authorized);
        QFETCH(QString, hint);
        qint64 apiId = sampleApi();
        qint64 accountId = sampleAccount();
        // A newly created account has not been through the login, so a second credential with such
        // an account gives the other state without touching the sample one.
        if (!authorized) {
            const TelegramApiCredential api = awaitSync(
                controller().createTelegramApi(QStringLiteral("备用"), QStringLiteral("spare"), 777001,
                                               QStringLiteral("0123456789abcdef"), QString()));
            accountId =
                awaitSync(controller().createTelegramAccount(api.id(), QStringLiteral("spare"), QString()))
                    .id();
            apiId = api.id();
        }
        m_rig->api->setTelegramDialogs(token(), accountId, {});
        // Cleared before the window is built, not after, because the load made on opening is what
        // gets counted below.
        service().clearRequests();
        DetailWindow w(controller(), apiId);
        w.waitIdle();
        QCOMPARE(w.find<QLabel>("telegramApiDialogsEmpty")->text(), hint);
        // With no chats the hint stands in place of the list, and no list view is created.
        QVERIFY(!list(w));
        // Without a login the panel does not even ask for the chats, so the hint in that row does
        // not come from an empty answer.
        QCOMPARE(m_rig->count("GET", accountPath(accountId) + QStringLiteral("/dialogs")),
                 authorized ? 1 : 0);
    }

    // A chat switched on locally stays while it is listed; a saved one stays
    // even when it is not.
    void selectionMergeOnReload_data() {
        // After a reload the selection is the saved ids plus those local ones that are still
        // listed. Saved here are kJobs and kNews, and local before the reload are kNews and
        // kProduct. If kProduct is listed, all three result; if not, it drops out and the saved
        // two remain.
        QTest::addColumn<bool>("productListed");
        QTest::addColumn<QSet<qint64>>("expected");
        QTest::newRow("still listed") << true << QSet<qint64>{kJobs, kNews, kProduct};
        QTest::newRow("gone") << false << QSet<qint64>{kJobs, kNews};
    }
    void selectionMergeOnReload() {
        QFETCH(bool, productListed);
        QFETCH(QSet<qint64>, expected);
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        clickSwitch(w, kProduct);
        QCOMPARE(w.panel->selectedChatIds(), (QSet<qint64>{kJobs, kNews, kProduct}));
        clickSwitch(w, kJobs); // off locally, but saved: back after the load
        QCOMPARE(w.panel->selectedChatIds(), (QSet<qint64>{kNews, kProduct}));
        // kNews is left out in both rows, so its staying selected shows that a saved chat does not
        // need to be listed.
        QList<QJsonObject> next{chat(kJobs, QStringLiteral("远程工作机会"), QStringLiteral("channel"))};
        if (productListed)
            next.append(chat(kProduct, QStringLiteral("产品交流群"), QStringLiteral("supergroup")));
        m_rig->api->setTelegramDialogs(token(), sampleAccount(), next);
        service().clearRequests();
        click(w, "telegramApiDialogsRefreshButton");
        // Waits for the refresh to begin first. Otherwise waitIdle() could find the panel still
        // idle and return before anything was loaded.
        QTRY_VERIFY(w.panel->busy());
        w.waitIdle();
        // Shows that the new list really arrived, without which the selection check would prove
        // nothing.
        QCOMPARE(w.panel->dialogs().size(), next.size());
        QCOMPARE(w.panel->selectedChatIds(), expected);
        QVERIFY(requestLog(service()).isEmpty()); // nothing saved
    }

    // Saved, then started with the same list, ascending; both ids are the session's.
    void startListening_data() {
        QTest::addColumn<QList<qint64>>("toggles");
        QTest::addColumn<QList<qint64>>("sent");
        QTest::addColumn<QString>("toast");
        // Switching kProduct on adds it to the two saved chats. The expected ids are in ascending
        // order, so the most negative, kNews, comes first.
        QTest::newRow("three chats") << QList<qint64>{kProduct} << QList<qint64>{kNews, kProduct, kJobs}
                                     << "订阅服务 · 群/频道 3";
        // Switching both saved chats off leaves an empty selection, which is sent as an empty list
        // and means every chat. It is not refused as a missing choice.
        QTest::newRow("none: all chats")
            << QList<qint64>{kJobs, kNews} << QList<qint64>{} << "订阅已开启（全部会话）";
    }
    void startListening() {
        QFETCH(QList<qint64>, toggles);
        QFETCH(QList<qint64>, sent);
        QFETCH(QString, toast);
        const qint64 accountId = sampleAccount();
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        // The sample session is already listening, so the button offers to apply the subscription
        // again instead of starting it.
        QCOMPARE(w.find<QPushButton>("telegramApiListenStartButton")->text(), QStringLiteral("重新应用订阅"));
        for (const qint64 id : toggles)
            clickSwitch(w, id);
        service().clearRequests();
        click(w, "telegramApiListenStartButton");
        QTRY_COMPARE(toastText(), toast);
        w.waitIdle();
        // Compares the whole log, so the order counts and no further write may slip in: first the
        // save, then the start.
        QCOMPARE(requestLog(service()), (QStringList{QStringLiteral("PATCH ") + accountPath(accountId),
                                                     QStringLiteral("POST ") + accountPath(accountId) +
                                                         QStringLiteral("/listen-start")}));
        QCOMPARE(
            idsOf(lastRequest(service(), "PATCH", accountPath(accountId))->json().value("listen_chat_ids")),
            sent);
        const QJsonObject start =
            lastRequest(service(), "POST", accountPath(accountId) + QStringLiteral("/listen-start"))->json();
        // idsOf() would also give an empty list for a missing key. In the row with no chats this
        // check is what proves that chat_ids was really sent.
        QVERIFY(start.value("chat_ids").isArray());
        QCOMPARE(idsOf(start.value("chat_ids")), sent);
        // The panel's session has taken over the saved list, so the next load merges with the new
        // ids and not with the old ones.
        QCOMPARE(w.panel->session()->listenChatIds(), sent);
    }

    // Stopping is a single request with no fields in its body. It neither saves the selection nor
    // sends the chats again.
    void stopListening() {
        const qint64 accountId = sampleAccount();
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        service().clearRequests();
        click(w, "telegramApiListenStopButton");
        QTRY_COMPARE(toastText(), QStringLiteral("订阅已经停止"));
        w.waitIdle();
        QCOMPARE(requestLog(service()), QStringList{QStringLiteral("POST ") + accountPath(accountId) +
                                                    QStringLiteral("/listen-stop")});
        QCOMPARE(
            lastRequest(service(), "POST", accountPath(accountId) + QStringLiteral("/listen-stop"))->json(),
            QJsonObject());
        // The button's text and the status line both follow the session, so after the stop they
        // have to change without the window being opened again.
        QCOMPARE(w.find<QPushButton>("telegramApiListenStartButton")->text(), QStringLiteral("开启订阅服务"));
        QCOMPARE(w.find<QLabel>("telegramApiCredentialStatus")->text(),
                 QStringLiteral("已登录 · 订阅未开启"));
    }

    // The header's save sends the selection only; a refused save keeps it.
    void saveSources() {
        const qint64 accountId = sampleAccount();
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        QVERIFY(w.find<QToolButton>("telegramApiSaveTargetsButton")->isVisible());
        clickSwitch(w, kProduct);
        service().clearRequests();
        // The fault answers one request only: the first save is refused, and the second, to the
        // same path, reaches the service.
        service().queueFaultFor("PATCH", accountPath(accountId), serviceError(QStringLiteral("暂不可用")));
        click(w, "telegramApiSaveTargetsButton");
        QTRY_COMPARE(toastText(), QStringLiteral("暂不可用"));
        w.waitIdle();
        // The refusal must not put the switches back to the saved pair, or the user would have to
        // choose kProduct again before retrying.
        QCOMPARE(w.panel->selectedChatIds(), (QSet<qint64>{kJobs, kNews, kProduct}));
        service().clearRequests();
        click(w, "telegramApiSaveTargetsButton");
        QTRY_COMPARE(toastText(), QStringLiteral("消息来源已保存"));
        w.waitIdle();
        // Only the PATCH is logged, so saving the sources does not start or restart the listening.
        QCOMPARE(requestLog(service()), QStringList{QStringLiteral("PATCH ") + accountPath(accountId)});
        QCOMPARE(w.panel->session()->listenChatIds(), (QList<qint64>{kNews, kProduct, kJobs}));
    }

    // A refused save skips the start.
    void startStopsAtARefusedSave() {
        const qint64 accountId = sampleAccount();
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        service().clearRequests();
        service().queueFaultFor("PATCH", accountPath(accountId), serviceError(QStringLiteral("暂不可用")));
        click(w, "telegramApiListenStartButton");
        QTRY_COMPARE(toastText(), QStringLiteral("暂不可用"));
        w.waitIdle();
        // Counted after waitIdle(), so a start sent late, after the toast, would still be noticed.
        QCOMPARE(m_rig->count("POST", accountPath(accountId) + QStringLiteral("/listen-start")), 0);
    }

    void join_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("chats");
        // Spaces alone are refused by the dialog itself, with no request sent, and the three
        // sample chats stay.
        QTest::newRow("blank") << "   "
                               << "请填写目标" << false << 3;
        // Long input is not cut or refused locally. All 5000 characters go out, and the toast is
        // the service's own refusal, so the request is counted although no chat is added.
        QTest::newRow("5000 pasted") << QString(5000, QLatin1Char('x')) << "找不到该群组或频道。" << true
                                     << 3;
        // The spaces around the name are removed before it is sent, and the chat list grows from
        // three to four.
        QTest::newRow("username") << "  @new_group_chat "
                                  << "已执行" << true << 4;
        QTest::newRow("invite link") << "https://t.me/+AbCdEf123"
                                     << "已执行" << true << 4;
    }
    void join() {
        QFETCH(QString, typed);
        QFETCH(QString, toast);
        QFETCH(bool, sent);
        QFETCH(int, chats);
        const QString path = accountPath(sampleAccount()) + QStringLiteral("/join");
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        service().clearRequests();
        click(w, "telegramApiJoinButton");
        QTRY_VERIFY(w.inDialog<QLineEdit>("joinChatTarget"));
        // insert() acts as a paste would: it goes through the field's validator and length limit,
        // whereas setText() passes over the validator.
        w.inDialog<QLineEdit>("joinChatTarget")->insert(typed);
        w.inDialog<QPushButton>("joinChatConfirmButton")->click();
        QTRY_COMPARE(toastText(), toast);
        w.waitIdle();
        // The list is loaded again after the join, so the new chat has to appear without a refresh
        // by hand.
        QTRY_COMPARE(w.panel->dialogs().size(), chats);
        QCOMPARE(m_rig->count("POST", path), sent ? 1 : 0);
        if (sent)
            QCOMPARE(lastRequest(service(), "POST", path)->json().value("target").toString(),
                     typed.trimmed());
    }

    // The join dialog answers only by its button, a text one: Enter in the
    // field sends nothing.
    void joinConfirmsOnlyByItsButton() {
        const QString path = accountPath(sampleAccount()) + QStringLiteral("/join");
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        click(w, "telegramApiJoinButton");
        QTRY_VERIFY(w.inDialog<QLineEdit>("joinChatTarget"));
        auto *field = w.inDialog<QLineEdit>("joinChatTarget");
        field->insert(QStringLiteral("@new_group_chat"));
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
        // The dialog is still open after Enter, so the key neither confirmed nor dismissed it.
        QVERIFY(w.inDialog<QLineEdit>("joinChatTarget"));
        QCOMPARE(m_rig->count("POST", path), 0);
        auto *confirm = w.inDialog<QPushButton>("joinChatConfirmButton");
        QVERIFY(confirm->icon().isNull());
        confirm->click();
        QTRY_COMPARE(toastText(), QStringLiteral("已执行"));
        // Exactly one request in total, which also shows that the earlier Enter was not merely
        // slow to send its own.
        QCOMPARE(m_rig->count("POST", path), 1);
        w.waitIdle();
    }

    // Choosing a bot, then the default one; a refusal keeps the entry.
    void routeSaving() {
        const qint64 other = addReadyBot(QStringLiteral("jobs_alerts_bot"));
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        // The sample bot and the one just added.
        QCOMPARE(w.panel->notifyBots().size(), 2);
        QVERIFY(list(w)->chooserRectOf(kProduct).isNull()); // not switched on: no chooser
        QCOMPARE(rowText(w, kJobs, TelegramDialogListModel::ChooserTextRole),
                 QStringLiteral("默认机器人（未配置则 App 推送）"));
        service().clearRequests();
        QMenu *menu = openChooser(w, kJobs);
        QVERIFY(menu);
        // Three entries: the default choice at 0, then the two bots. The added one is last, so it
        // is picked by index 2.
        QCOMPARE(menu->actions().size(), 3);
        QCOMPARE(menu->actions().at(2)->text(), leftToRightRun(QStringLiteral("@jobs_alerts_bot")));
        // A chat without a route counts as using the default, so that entry is the ticked one.
        QVERIFY(menu->actions().at(0)->isChecked());
        choose(menu, 2);
        QTRY_COMPARE(toastText(), QStringLiteral("频道/群通知机器人已设置"));
        w.waitIdle();
        QJsonObject body = lastRequest(service(), "PATCH", kRoutesPath)->json();
        QCOMPARE(body.value("telegram_chat_id").toInteger(), kJobs);
        QCOMPARE(body.value("notify_bot_id").toInteger(), other);
        QCOMPARE(w.panel->routeBotByChatId().value(kJobs), other);
        QCOMPARE(rowText(w, kJobs, TelegramDialogListModel::ChooserTextRole),
                 leftToRightRun(QStringLiteral("@jobs_alerts_bot")));
        // Two chats are switched on, kJobs and kNews, and only kJobs now has a bot of its own,
        // hence 1/2.
        QCOMPARE(w.find<QLabel>("notifyBotCardFootnote")->text(), QStringLiteral("已单独指定 1/2 个来源"));

        service().queueFaultFor("PATCH", kRoutesPath, serviceError(QStringLiteral("暂不可用")));
        choose(openChooser(w, kJobs), 0);
        QTRY_COMPARE(toastText(), QStringLiteral("暂不可用"));
        w.waitIdle();
        // The refused change must leave the earlier route in place, since that is still what the
        // service holds.
        QCOMPARE(w.panel->routeBotByChatId().value(kJobs), other);

        choose(openChooser(w, kJobs), 0);
        QTRY_COMPARE(toastText(), QStringLiteral("已使用默认通知机器人"));
        w.waitIdle();
        body = lastRequest(service(), "PATCH", kRoutesPath)->json();
        // Going back to the default is sent as an explicit null for notify_bot_id, not by leaving
        // the field out.
        QVERIFY(body.contains("notify_bot_id") && body.value("notify_bot_id").isNull());
        // contains() is needed here, because value() would give 0 for a missing entry just as for
        // a stored zero.
        QVERIFY(!w.panel->routeBotByChatId().contains(kJobs));
    }

    // Fault: a route to a bot that is not listed must name that bot and send
    // nothing until the user chooses.
    void routeToAnUnknownBot() {
        const qint64 gone = 987654321;
        // Put on the service before the window is built, so the panel's first load already reads a
        // route to a bot that the user's list does not hold.
        m_rig->api->addNotifyBotRoute(token(), kJobs, gone);
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        QCOMPARE(w.panel->routeBotByChatId().value(kJobs), gone);
        // With no name to show, the chooser falls back to the id after a number sign. It must not
        // show the default text, as the route still exists.
        QCOMPARE(rowText(w, kJobs, TelegramDialogListModel::ChooserTextRole), QStringLiteral("#987654321"));
        service().clearRequests();
        clickSwitch(w, kProduct); // rebuilds the rows
        // Waits until the network is quiet, so a request caused by rebuilding the rows would
        // already have been counted below.
        QVERIFY(waitNetworkIdle(controller()));
        QCOMPARE(m_rig->count("PATCH", kRoutesPath), 0);
        QCOMPARE(rowText(w, kJobs, TelegramDialogListModel::ChooserTextRole), QStringLiteral("#987654321"));
        QMenu *menu = openChooser(w, kJobs);
        QVERIFY(menu);
        // No entry stands for the unlisted bot, so none may be ticked. A tick on the default would
        // claim a choice that the service does not have.
        for (QAction *action : menu->actions())
            QVERIFY(!action->isChecked());
        choose(menu, 0);
        QTRY_COMPARE(toastText(), QStringLiteral("已使用默认通知机器人"));
        QCOMPARE(m_rig->count("PATCH", kRoutesPath), 1);
    }

    // An error the actions do not handle is only logged: no toast, and the
    // panel is not left busy.
    void unexpectedErrorsShowNothing_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("first load") << "load";
        QTest::newRow("chat refresh") << "refresh";
    }
    void unexpectedErrorsShowNothing() {
        QFETCH(QString, step);
        const QString dialogsPath = accountPath(sampleAccount()) + QStringLiteral("/dialogs");
        // The answer succeeds and has the right shape, but the title is a number where text is
        // expected. The failure therefore arises while the chat is read and not as an error
        // reported by the service.
        const DevReply malformed = DevReply::json(
            {{QStringLiteral("items"),
              QJsonArray{QJsonObject{{QStringLiteral("chat_id"), 1}, {QStringLiteral("title"), 42}}}}});
        // Has to be queued before the window is built, as its first load would otherwise get the
        // normal list. The refresh row does the opposite and queues it only after that load, which
        // would use the fault up.
        if (step == QLatin1String("load"))
            service().queueFaultFor("GET", dialogsPath, malformed);
        DetailWindow w(controller(), sampleApi());
        if (step == QLatin1String("refresh")) {
            w.waitIdle();
            QCOMPARE(w.panel->dialogs().size(), 3);
            service().queueFaultFor("GET", dialogsPath, malformed);
            // ignoreMessage() does more than silence the warning: the test fails if no such
            // message arrives. So this also checks that the error was logged.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("load dialogs failed:")));
            click(w, "telegramApiDialogsRefreshButton");
        } else {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("detail load failed:")));
        }
        w.waitIdle();
        QVERIFY(toastText().isEmpty());
        // A failed refresh keeps the three chats already shown, while a failed first load has
        // nothing to keep.
        QCOMPARE(w.panel->dialogs().size(), step == QLatin1String("refresh") ? 3 : 0);
        QVERIFY(w.find<QPushButton>("telegramApiListenStartButton")->isEnabled());
    }

    void sectionBreakpoint_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        // The two widths lie on either side of the limit: at 619 the cards are stacked, and 620 is
        // the first width that puts them side by side.
        QTest::newRow("619") << 619 << false;
        QTest::newRow("620") << 620 << true;
    }
    void sectionBreakpoint() {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        NotificationConfigSection section;
        // Fixes the language of the texts, so the result does not depend on the locale of the
        // machine.
        section.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        section.setData({}, {}, {}, AppPushSettings());
        section.resize(width, section.heightForWidth(width));
        section.show();
        QCoreApplication::processEvents();
        const QRect a = section.botCard()->geometry();
        const QRect b = section.appPushCard()->geometry();
        QCOMPARE(section.sideBySide(), sideBySide);
        if (sideBySide) {
            QCOMPARE(a.top(), b.top());
            // QRect::right() is the last pixel inside, one less than left plus width. For a card
            // of 300 at 0 it is 299, so the next card starts at 299 + 1 + kGap. The same holds for
            // bottom().
            QCOMPARE(b.left(), a.right() + 1 + NotificationConfigSection::kGap);
            // When the width left after the gap is odd, it cannot be halved evenly, and one card
            // is a pixel wider.
            QVERIFY(qAbs(a.width() - b.width()) <= 1);
            QCOMPARE(b.right(), width - 1);
        } else {
            QCOMPARE(a.width(), width);
            QCOMPARE(b.width(), width);
            QCOMPARE(b.top(), a.bottom() + 1 + NotificationConfigSection::kGap);
        }
        // The height a layout asks for has to match what the cards really take: the taller card
        // when side by side, the lower edge of the second when stacked.
        QCOMPARE(section.heightForWidth(width), sideBySide ? qMax(a.height(), b.height()) : b.bottom() + 1);
    }

    // In the panel the section measures its own width, not the window's.
    void sectionBreakpointInThePanel_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("sideBySide");
        // The window is much wider than the section, which still has enough room for two cards. In
        // the second row even the whole window is under the limit of 620.
        QTest::newRow("modal 760") << QSize(1000, 900) << true;
        QTest::newRow("narrow") << QSize(560, 900) << false;
    }
    void sectionBreakpointInThePanel() {
        QFETCH(QSize, window);
        QFETCH(bool, sideBySide);
        DetailWindow w(controller(), sampleApi(), window);
        w.waitIdle();
        auto *section = w.find<NotificationConfigSection>("notificationConfigSection");
        QVERIFY(section);
        QCOMPARE(section->sideBySide(), sideBySide);
        // Checks the real positions as well as the flag, so the two cannot drift apart.
        QCOMPARE(section->botCard()->geometry().top() == section->appPushCard()->geometry().top(),
                 sideBySide);
    }

    void botCardTexts_data() {
        QTest::addColumn<QByteArrayList>("bots");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("active");
        // With no bots the card is inactive and says that app push takes over.
        QTest::newRow("no bots") << QByteArrayList{} << "未配置 · 将使用 App 推送"
                                 << "配置 Telegram Bot 后会优先转发原消息链接。" << false;
        // Without an is_default flag the first bot is taken, and its hours are the ones shown.
        // Both can receive, hence 2/2.
        QTest::newRow("first is default without a flag")
            << QByteArrayList{R"({"id":5,"bot_username":"a_bot","can_receive":true,"notify_start":"09:00","notify_end":"22:00"})",
                              R"({"id":6,"bot_username":"b_bot","can_receive":true})"}
            << QStringLiteral("默认机器人 ") + leftToRightRun(QStringLiteral("@a_bot"))
            << "09:00-22:00 · 可用机器人 2/2" << true;
        // The flag outweighs the order, so bot 7 is the default although it comes second. It has
        // no user name and is shown by its id, and its equal times read as all day. Bot 5 cannot
        // receive, hence 1/2.
        QTest::newRow("flagged default, all day, no name")
            << QByteArrayList{R"({"id":5,"can_receive":false})",
                              R"({"id":7,"is_default":true,"can_receive":true,"notify_start":"00:00","notify_end":"00:00"})"}
            << QStringLiteral("默认机器人 ") + leftToRightRun(QStringLiteral("#7")) << "全天 · 可用机器人 1/2"
            << true;
        // The default is enabled and has a token but cannot receive yet. The card stays active
        // because bot 6 can deliver. Missing times are shown as all day, like equal ones.
        QTest::newRow("default not ready, another ready")
            << QByteArrayList{R"({"id":5,"is_default":true,"is_enabled":true,"has_bot_token":true})",
                              R"({"id":6,"can_receive":true})"}
            << "默认机器人暂不可用"
            << "全天 · 可用机器人 1/2" << true;
        // This row and the next differ in what the only bot lacks: with no token it is still to be
        // configured, and with a token but not enabled it is switched off. Neither can deliver, so
        // the count is 0/1 and the card is inactive.
        QTest::newRow("default without a token")
            << QByteArrayList{R"({"id":5,"is_enabled":true})"} << "默认机器人待配置"
            << "全天 · 可用机器人 0/1" << false;
        QTest::newRow("default switched off")
            << QByteArrayList{R"({"id":5,"has_bot_token":true})"} << "默认机器人已关闭"
            << "全天 · 可用机器人 0/1" << false;
    }
    void botCardTexts() {
        QFETCH(QByteArrayList, bots);
        QFETCH(QString, status);
        QFETCH(QString, detail);
        QFETCH(bool, active);
        // This local hides the class's list() helper for the rest of the function.
        QList<NotifyBotSettings> list;
        for (const QByteArray &json : bots)
            list.append(bot(json));
        NotificationConfigSection section;
        section.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        // The routes name bot 5 in every row, even in the one with no bots. The footnote counts
        // routes of selected chats and does not ask whether their bot is listed.
        section.setData(list, {{kJobs, 5}, {kProduct, 5}}, {kJobs, kNews, 1}, AppPushSettings(), [] {});
        QCOMPARE(section.findChild<QLabel *>(QStringLiteral("notifyBotCardStatus"))->text(), status);
        QCOMPARE(section.findChild<QLabel *>(QStringLiteral("notifyBotCardDetail"))->text(), detail);
        QCOMPARE(section.botCard()->active(), active);
        // One of three selected chats has its own bot; the route of an unselected one does not count.
        QCOMPARE(section.findChild<QLabel *>(QStringLiteral("notifyBotCardFootnote"))->text(),
                 QStringLiteral("已单独指定 1/3 个来源"));
    }

    // The count and its unit are joined by one space in every language.
    void routeFootnoteSpacing_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("footnote");
        QTest::newRow("en") << QLocale(QLocale::English) << "Assigned individually 1/3 sources";
        QTest::newRow("de") << QLocale(QLocale::German) << "Einzeln zugewiesen 1/3 Quellen";
    }
    void routeFootnoteSpacing() {
        QFETCH(QLocale, locale);
        QFETCH(QString, footnote);
        NotificationConfigSection section;
        section.setLocale(locale);
        // One route and three selected chats, as in botCardTexts, so that only the language
        // differs.
        section.setData({bot(R"({"id":5,"has_bot_token":true,"is_enabled":true})")}, {{kJobs, 5}},
                        {kJobs, kNews, 1}, AppPushSettings(), [] {});
        QCOMPARE(section.findChild<QLabel *>(QStringLiteral("notifyBotCardFootnote"))->text(), footnote);
    }

    void appPushCard_data() {
        QTest::addColumn<QByteArray>("push");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("active");
        QTest::newRow("on, all day")
            << QByteArray(R"({"is_enabled":true,"notify_start":"00:00","notify_end":"00:00"})")
            << "已开启 · Bot 不可用时接管通知"
            << "全天" << true;
        QTest::newRow("on, window")
            << QByteArray(R"({"is_enabled":true,"notify_start":"08:00","notify_end":"20:30"})")
            << "已开启 · Bot 不可用时接管通知"
            << "08:00-20:30" << true;
        // When push is off the detail line does not show hours but explains what is lost: hits
        // without a bot are then not announced.
        QTest::newRow("off") << QByteArray(R"({"is_enabled":false})") << "已关闭"
                             << "关闭后，未配置 Bot 的命中不会通过 App 推送提醒。" << false;
    }
    void appPushCard() {
        QFETCH(QByteArray, push);
        QFETCH(QString, status);
        QFETCH(QString, detail);
        QFETCH(bool, active);
        NotificationConfigSection section;
        section.setLocale(QLocale(QLocale::Chinese, QLocale::China));
        section.setData({}, {}, {}, AppPushSettings::fromJson(QJsonDocument::fromJson(push).object()), [] {});
        QCOMPARE(section.findChild<QLabel *>(QStringLiteral("notifyAppPushCardStatus"))->text(), status);
        QCOMPARE(section.findChild<QLabel *>(QStringLiteral("notifyAppPushCardDetail"))->text(), detail);
        QCOMPARE(section.appPushCard()->active(), active);
        // A callback is passed to setData(), yet this card must not react to it. Only the bot card
        // leads anywhere.
        QVERIFY(!section.appPushCard()->tappable());
        // With no source selected a count would read 0/0, so a hint is shown in its place.
        QCOMPARE(section.findChild<QLabel *>(QStringLiteral("notifyBotCardFootnote"))->text(),
                 QStringLiteral("选择消息来源后，可为单个群/频道指定机器人。"));
    }

    // The bot card leads into the editor; a save there loads the panel again.
    void botCardOpensTheEditor() {
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        service().clearRequests();
        QTest::mouseClick(w.find<NotificationConfigCard>("notifyBotCard"), Qt::LeftButton);
        QTRY_VERIFY(topModal(w.navigator)->findChild<TelegramApiEditorPage *>());
        auto *editor = topModal(w.navigator)->findChild<TelegramApiEditorPage *>();
        // The editor loads its data after opening, and saving has to wait for that to end.
        QTRY_VERIFY(!editor->busy());
        // Opening the editor from the card does not read the user's bots again, so a later request
        // for them comes from the save or the reload.
        QCOMPARE(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me/notify-bots")), 0);
        editor->findChild<QPushButton *>(QStringLiteral("telegramApiEditorSaveButton"))->click();
        QTRY_VERIFY(!topModal(w.navigator)->findChild<TelegramApiEditorPage *>());
        // The panel's first load again: the routes are read by it alone.
        QTRY_COMPARE(m_rig->count("GET", kRoutesPath), 1);
        w.waitIdle();
        // Unlike the routes, the bots may be read by more than the panel's load, so only a lower
        // bound is checked.
        QVERIFY(m_rig->count("GET", QStringLiteral("/api/v1/ostrel/me/notify-bots")) >= 1);
    }

    // Fault: the bot saved in the credential's editor was missing from the
    // user's bots, so the panel's bot card and chooser never offered it.
    void credentialBotReachesTheChooser() {
        const TelegramApiCredential credential = controller().telegramApis().first();
        {
            // The editor lives in a scope of its own and is gone before the panel opens, so what
            // the panel shows has to come through the saved data and not from a shared page.
            EditorWindow editor(controller(), credential);
            editor.waitLoaded();
            editor.setBotEnabled(true);
            // The digits before the colon reappear in the bot's user name below: 444 gives
            // ostrel_444_bot.
            editor.type("telegramApiBotTokenField", QStringLiteral("444:own-token"));
            // Sets a linked recipient directly, without going through the linking steps. The bot
            // has to be able to receive for the later checks.
            TelegramApiEditorPageTestAccess::setRecipientDraft(*editor.page,
                                                               {linkedRecipient("demo_owner", "100200300")});
            editor.saveAndSettle();
            QVERIFY(editor.closed);
        }
        DetailWindow w(controller(), credential.id());
        w.waitIdle();
        const QList<NotifyBotSettings> &bots = w.panel->notifyBots();
        // Looks the bot up by the credential it belongs to, not by position, since the sample bot
        // is in the same list.
        const auto own = std::find_if(bots.cbegin(), bots.cend(), [&](const NotifyBotSettings &b) {
            return b.telegramApiId() == credential.id();
        });
        QVERIFY(own != bots.cend());
        QCOMPARE(own->botUsername(), QStringLiteral("ostrel_444_bot"));
        QVERIFY(own->canReceive());
        QVERIFY(w.find<NotificationConfigCard>("notifyBotCard")->active());
        QMenu *menu = openChooser(w, kJobs);
        QVERIFY(menu);
        QStringList entries;
        for (QAction *action : menu->actions())
            entries.append(action->text());
        QVERIFY2(entries.contains(leftToRightRun(QStringLiteral("@ostrel_444_bot"))),
                 qPrintable(entries.join(u'|')));
        // The menu was only read here, so it is closed and deleted by hand instead of through
        // choose().
        menu->hide();
        delete menu;
    }

    void editCredential_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("apiId");
        QTest::addColumn<QString>("apiHash");
        QTest::addColumn<QString>("toast");
        QTest::newRow("blank api_id") << "主账号"
                                      << "x"
                                      << ""
                                      << ""
                                      << "请填写有效的 api_id";
        QTest::newRow("zero api_id") << "主账号"
                                     << "x"
                                     << "0"
                                     << ""
                                     << "请填写有效的 api_id";
        // The validator lets digits of any length through, but 5000 nines do not fit a 64-bit
        // number. The save has to refuse them with the same message as a blank or zero.
        QTest::newRow("5000 digits") << "主账号"
                                     << "x" << QString(5000, QLatin1Char('9')) << ""
                                     << "请填写有效的 api_id";
        // The name is trimmed and both signs before the user name are dropped. A hash of spaces
        // counts as not entered, so the stored one is kept.
        QTest::newRow("two @, hash kept") << " 新名字 "
                                          << "@@renamed"
                                          << "654321"
                                          << "  "
                                          << "已更新 API 凭证";
        // The long name goes out whole, and a hash that was typed is sent without its surrounding
        // spaces.
        QTest::newRow("new hash, long name") << QString(5000, QChar(0x540d)) << ""
                                             << "654321"
                                             << " fedcba9876543210 "
                                             << "已更新 API 凭证";
    }
    void editCredential() {
        QFETCH(QString, name);
        QFETCH(QString, username);
        QFETCH(QString, apiId);
        QFETCH(QString, apiHash);
        QFETCH(QString, toast);
        const qint64 id = sampleApi();
        DetailWindow w(controller(), id);
        w.waitIdle();
        service().clearRequests();
        click(w, "telegramApiEditButton");
        QTRY_VERIFY(w.inDialog<QLineEdit>("editCredentialApiId"));
        QCOMPARE(w.inDialog<QLineEdit>("editCredentialApiId")->text(), QStringLiteral("123456"));
        // The id is filled in but the hash is left blank, because an empty field means that the
        // stored hash is to be kept.
        QVERIFY(w.inDialog<QLineEdit>("editCredentialApiHash")->text().isEmpty());
        auto type = [&](const char *field, const QString &text) {
            QLineEdit *edit = w.inDialog<QLineEdit>(field);
            edit->clear();
            edit->insert(text); // as pasted: the validator sees it
        };
        type("editCredentialName", name);
        type("editCredentialUsername", username);
        type("editCredentialApiId", QStringLiteral("12a")); // refused: digits only
        // The paste is refused as a whole: not even the leading 12 stays behind.
        QVERIFY(w.inDialog<QLineEdit>("editCredentialApiId")->text().isEmpty());
        type("editCredentialApiId", apiId);
        type("editCredentialApiHash", apiHash);
        w.inDialog<QPushButton>("editCredentialSaveButton")->click();
        QTRY_COMPARE(toastText(), toast);
        w.waitIdle();
        // The rows that end in any other toast were refused by the dialog, so no write may have
        // been sent.
        if (toast != QStringLiteral("已更新 API 凭证")) {
            QVERIFY(requestLog(service()).isEmpty());
            return;
        }
        const QJsonObject body = lastRequest(service(), "PATCH", apiPath(id))->json();
        QCOMPARE(body.value("name").toString(), name.trimmed());
        // Compared with the editor page's own rule, so both forms have to treat a user name alike.
        QCOMPARE(body.value("username").toString(), TelegramApiEditorPage::normalizedUsername(username));
        QCOMPARE(body.value("api_id").toInteger(), apiId.toLongLong());
        // Leaving api_hash out is what tells the service to keep the old one. An empty string in
        // its place would be a different request.
        QCOMPARE(body.contains("api_hash"), !apiHash.trimmed().isEmpty());
        if (!apiHash.trimmed().isEmpty())
            QCOMPARE(body.value("api_hash").toString(), apiHash.trimmed());
        // The panel has to show the new credential after the save, without being opened again.
        QCOMPARE(w.panel->api()->apiId(), apiId.toLongLong());
    }

    // Safe form: the dialog's hint shows the stored hash as the editor does.
    void editDialogMasksTheHash() {
        const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef");
        // Carries the id of the sample credential, so the panel finds this answer under the
        // credential it was opened for.
        QJsonObject listed{{QStringLiteral("id"), sampleApi()},
                           {QStringLiteral("name"), QStringLiteral("主账号")},
                           {QStringLiteral("api_id"), 123456},
                           {QStringLiteral("api_hash"), hash}};
        service().queueFaultFor(
            "GET", apisPath(),
            DevReply::json({{QStringLiteral("items"), QJsonArray{listed}}, {QStringLiteral("total"), 1}}));
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        // Makes sure the panel really holds this hash. Without that the mask checks below could
        // pass on some other value.
        QCOMPARE(w.panel->api()->apiHash(), hash);
        click(w, "telegramApiEditButton");
        QTRY_VERIFY(w.inDialog<QLineEdit>("editCredentialApiHash"));
        const QString hint = w.inDialog<QLineEdit>("editCredentialApiHash")->placeholderText();
        QCOMPARE(hint, TelegramApiEditorPage::maskedApiHash(hash));
        QVERIFY(!hint.contains(QStringLiteral("0123")));
        // Looks at every field of the dialog, both text and hint, so the start of the hash cannot
        // turn up in another place either.
        for (QLineEdit *edit : topModal(w.navigator)->findChildren<QLineEdit *>())
            QVERIFY(!edit->text().contains(hash.left(8)) && !edit->placeholderText().contains(hash.left(8)));
        QCOMPARE(w.inDialog<QLineEdit>("editCredentialPhone")->placeholderText(),
                 QStringLiteral("例如 +8613800000000"));
    }

    // While an action runs every action control is off; close stays usable.
    void busyDisablesTheActions() {
        const qint64 accountId = sampleAccount();
        DetailWindow w(controller(), sampleApi());
        w.waitIdle();
        // Holds back the answer to the stop so that the panel stays busy while the controls are
        // looked at. Without a delay the action could end before the first check.
        service().queueHeadDelayFor("POST", accountPath(accountId) + QStringLiteral("/listen-stop"),
                                    std::chrono::milliseconds(1500));
        click(w, "telegramApiListenStopButton");
        QTRY_VERIFY(w.panel->busy());
        for (const char *name : {"telegramApiListenStartButton", "telegramApiListenStopButton",
                                 "telegramApiDialogsRefreshButton", "telegramApiJoinButton",
                                 "telegramApiSaveTargetsButton", "telegramApiEditButton"})
            QVERIFY2(!w.find<QAbstractButton>(name)->isEnabled(), name);
        QVERIFY(!list(w)->isEnabled());
        QVERIFY(!w.find<NotificationConfigCard>("notifyBotCard")->tappable());
        // Closing has to remain possible, or a slow service would keep the user in the panel.
        QVERIFY(w.find<QToolButton>("telegramApiDetailCloseButton")->isEnabled());
        // Releases the held answer now instead of waiting out the 1500 ms. The action then ends
        // while the window still exists.
        service().answerDelayedNow();
        QTRY_VERIFY_WITH_TIMEOUT(!w.panel->busy(), 10000);
    }
};

// QTEST_MAIN sets up the application object that the widgets need. The moc output is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TelegramListenTest)
#include "tst_telegram_listen.moc"
