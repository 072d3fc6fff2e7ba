// Every service operation against the dev service over TLS on 127.0.0.1.
#include "await_sync.h"
#include "base/config/preferences_store.h"
#include "dev_api.h"
#include "dev_certificates.h"
#include "dev_service.h"
#include "network/ostrel_api_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMutex>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using Call = std::function<QCoro::Task<>(OstrelApiClient &, const QString &token)>;

// One row of the operation table. `call` starts the operation, while `method`, `target` and `body`
// are what the service must have received. operationsAsTheServiceSeesThem() compares them byte for
// byte, so query order, JSON key order and spacing all count.
struct OperationCase {
    const char *name;
    Call call;
    QByteArray method;
    QByteArray target;
    QByteArray body; // exact plain body; empty: none
};

// Turns a task with any result into a plain Task<>, so that operations with different return types
// fit the one Call signature. The task is taken by value and so lives in this coroutine's frame
// until the await ends. A failure passes through to the caller.
template <typename T> QCoro::Task<> drop(QCoro::Task<T> task) {
    co_await std::move(task);
}

// Ids of the sample data, looked up by the fixture before each case runs.
struct SampleIds {
    qint64 feedItem = 0;
    qint64 subscription = 0;
    qint64 telegramApi = 0;
    qint64 account = 0;
    qint64 notifyBot = 0;
    qint64 recipient = 0;
    qint64 channelBot = 0;
    qint64 conversation = 0;
};
// Shared by the fixture, which fills it, and the table, which reads it in two ways: expected
// targets and bodies copy the numbers when operationCases() runs, the lambdas read them when
// called. Both agree only if the table is built after lookUpSampleIds().
SampleIds g_ids;

QByteArray num(qint64 value) {
    return QByteArray::number(value);
}

// Builds the whole table anew on each call, so the ids in the expected text are those of the
// current fixture. Calling it before the ids are looked up is harmless for reading names or
// counting rows, but the targets then hold the ids known at that time, 0 at first.
QList<OperationCase> operationCases() {
    const SampleIds &i = g_ids;
    QList<OperationCase> cases;
    // Leaving out the last argument means that no body is expected at all, which differs from an
    // expected "{}".
    auto add = [&](const char *name, Call call, QByteArray method, QByteArray target, QByteArray body = {}) {
        cases.append({name, std::move(call), std::move(method), std::move(target), std::move(body)});
    };
    add(
        "getMe", [](auto &c, auto &t) { return drop(c.getMe(t)); }, "GET", "/api/v1/ostrel/me");
    // Unset optional fields must leave no key behind. Only the language was given, so the body has
    // one key and no empty or null names that could overwrite stored ones.
    add(
        "updateProfile language only",
        [](auto &c, auto &t) { return drop(c.updateProfile(t, QStringLiteral("de"), {}, {}, {})); }, "PATCH",
        "/api/v1/ostrel/me/profile", R"({"preferred_language":"de"})");
    // The arguments start with the language, but the body starts with display_name, so a mix-up of
    // the two orders shows here.
    add(
        "updateProfile all",
        [](auto &c, auto &t) {
            return drop(c.updateProfile(t, QStringLiteral("en"), QStringLiteral("D"), QStringLiteral("F"),
                                        QStringLiteral("L")));
        },
        "PATCH", "/api/v1/ostrel/me/profile",
        R"({"display_name":"D","preferred_language":"en","first_name":"F","last_name":"L"})");
    add(
        "sendEmailBindCode",
        [](auto &c, auto &t) { return c.sendEmailBindCode(t, QStringLiteral("n@x.io")); }, "POST",
        "/api/v1/ostrel/me/auth/email/send-code", R"({"email":"n@x.io"})");
    add(
        "bindGoogle", [](auto &c, auto &t) { return drop(c.bindGoogle(t, QStringLiteral("gid"))); }, "POST",
        "/api/v1/ostrel/me/auth/google", R"({"id_token":"gid"})");
    // Empty strings and nullopt are both treated as absent: the body holds nothing but the token.
    add(
        "bindApple token only",
        [](auto &c, auto &t) {
            return drop(c.bindApple(t, QStringLiteral("aid"), QString(), std::nullopt, QString()));
        },
        "POST", "/api/v1/ostrel/me/auth/apple", R"({"id_token":"aid"})");
    add(
        "bindApple all",
        [](auto &c, auto &t) {
            return drop(c.bindApple(t, QStringLiteral("aid"), QStringLiteral("a@x.io"), QStringLiteral("A"),
                                    QStringLiteral("B")));
        },
        "POST", "/api/v1/ostrel/me/auth/apple",
        R"({"id_token":"aid","email":"a@x.io","first_name":"A","last_name":"B"})");
    // A keyword of blanks trims to nothing, and then keyword_mode is dropped as well, even though
    // "any" was passed.
    add(
        "getFeed plain",
        [](auto &c, auto &t) {
            return drop(c.getFeed(t, 2, QStringLiteral("   "), QStringLiteral("any"), {}));
        },
        "GET", "/api/v1/ostrel/feed?page=2&page_size=20");
    // The keyword is trimmed before it is sent: " cat " becomes keyword=cat. The mode and the
    // subscription id follow it in this fixed order.
    add(
        "getFeed keyword and subscription",
        [](auto &c, auto &t) {
            return drop(c.getFeed(t, 1, QStringLiteral(" cat "), QStringLiteral("exact"), 7));
        },
        "GET", "/api/v1/ostrel/feed?page=1&page_size=20&keyword=cat&keyword_mode=exact&subscription_id=7");
    // Form encoding, traced on "C++ & Qt=6 #1": each plus becomes %2B, each space becomes +, the
    // ampersand %26, the equals sign %3D and the hash %23. An unescaped plus would be read back as
    // a space, and an unescaped ampersand would end the value.
    add(
        "getFeed keyword form-encoded",
        [](auto &c, auto &t) {
            return drop(c.getFeed(t, 1, QStringLiteral("C++ & Qt=6 #1"), QStringLiteral("any"), {}));
        },
        "GET", "/api/v1/ostrel/feed?page=1&page_size=20&keyword=C%2B%2B+%26+Qt%3D6+%231&keyword_mode=any");
    add(
        "getFeedItem", [](auto &c, auto &t) { return drop(c.getFeedItem(t, g_ids.feedItem)); }, "GET",
        "/api/v1/ostrel/feed/" + num(i.feedItem));
    add(
        "deleteFeedItem", [](auto &c, auto &t) { return c.deleteFeedItem(t, g_ids.feedItem); }, "DELETE",
        "/api/v1/ostrel/feed/" + num(i.feedItem));
    // Shares its method and target with clearFeed below; the body alone tells the service to
    // remove these items and not the whole feed. A lost body would therefore turn this call into a
    // full clear.
    add(
        "deleteFeedItems",
        [](auto &c, auto &t) {
            return c.deleteFeedItems(t, {g_ids.feedItem, 5});
        },
        "DELETE", "/api/v1/ostrel/feed", "{\"item_ids\":[" + num(i.feedItem) + ",5]}");
    add(
        "clearFeed", [](auto &c, auto &t) { return c.clearFeed(t); }, "DELETE", "/api/v1/ostrel/feed");
    add(
        "getSubscriptions", [](auto &c, auto &t) { return drop(c.getSubscriptions(t)); }, "GET",
        "/api/v1/ostrel/me/subscriptions");
    add(
        "createSubscription",
        [](auto &c, auto &t) {
            return c.createSubscription(t, true, {QStringLiteral("招聘"), QStringLiteral("go")},
                                        QStringLiteral("-100"), QStringLiteral("群"), QString());
        },
        "POST", "/api/v1/ostrel/me/subscriptions",
        R"({"keywords":["招聘","go"],"source_code":"","source_chat_id":"-100","source_chat_title":"群","is_enabled":true})");
    add(
        "updateSubscription",
        [](auto &c, auto &t) {
            return c.updateSubscription(t, g_ids.subscription, false, {QStringLiteral("a")}, QString(),
                                        QString(), QStringLiteral("old"));
        },
        "PATCH", "/api/v1/ostrel/me/subscriptions/" + num(i.subscription),
        R"({"keywords":["a"],"source_code":"old","source_chat_id":"","source_chat_title":"","is_enabled":false})");
    add(
        "deleteSubscription", [](auto &c, auto &t) { return c.deleteSubscription(t, g_ids.subscription); },
        "DELETE", "/api/v1/ostrel/me/subscriptions/" + num(i.subscription));
    add(
        "listTelegramApis", [](auto &c, auto &t) { return drop(c.listTelegramApis(t)); }, "GET",
        "/api/v1/ostrel/me/telegram-apis");
    add(
        "createTelegramApi",
        [](auto &c, auto &t) {
            return drop(c.createTelegramApi(t, QStringLiteral("0123456789abcdef"), 42, QStringLiteral("N"),
                                            QStringLiteral("+1"), QStringLiteral("u")));
        },
        "POST", "/api/v1/ostrel/me/telegram-apis",
        R"({"name":"N","username":"u","api_id":42,"api_hash":"0123456789abcdef","phone":"+1","remark":""})");
    // Without a hash the api_hash key is missing altogether, so the request carries no empty value
    // in its place. The remark key that createTelegramApi sends is not part of an update either.
    add(
        "updateTelegramApi without hash",
        [](auto &c, auto &t) {
            return drop(c.updateTelegramApi(t, g_ids.telegramApi, {}, 42, QStringLiteral("N"),
                                            QStringLiteral("+1"), QStringLiteral("u")));
        },
        "PATCH", "/api/v1/ostrel/me/telegram-apis/" + num(i.telegramApi),
        R"({"name":"N","username":"u","api_id":42,"phone":"+1"})");
    add(
        "deleteTelegramApi", [](auto &c, auto &t) { return c.deleteTelegramApi(t, g_ids.telegramApi); },
        "DELETE", "/api/v1/ostrel/me/telegram-apis/" + num(i.telegramApi));
    add(
        "getTelegramApiNotifyBot",
        [](auto &c, auto &t) { return drop(c.getTelegramApiNotifyBot(t, g_ids.telegramApi)); }, "GET",
        "/api/v1/ostrel/me/telegram-apis/" + num(i.telegramApi) + "/notify-bot");
    add(
        "listTelegramAccounts", [](auto &c, auto &t) { return drop(c.listTelegramAccounts(t)); }, "GET",
        "/api/v1/ostrel/me/telegram-accounts");
    add(
        "createTelegramAccount",
        [](auto &c, auto &t) {
            return drop(
                c.createTelegramAccount(t, g_ids.telegramApi, QStringLiteral("N"), QStringLiteral("+1")));
        },
        "POST", "/api/v1/ostrel/me/telegram-accounts",
        R"({"name":"N","phone":"+1","api_id":)" + num(i.telegramApi) + "}");
    add(
        "getTelegramAccount", [](auto &c, auto &t) { return drop(c.getTelegramAccount(t, g_ids.account)); },
        "GET", "/api/v1/ostrel/me/telegram-accounts/" + num(i.account));
    // The ids are deliberately unsorted, so sorting them on the way would fail the comparison. The
    // long negative ones do not fit 32 bits and must be written as whole numbers, without an
    // exponent.
    add(
        "updateTelegramAccount keeps order",
        [](auto &c, auto &t) {
            return drop(c.updateTelegramAccount(t, g_ids.account, {-1009876543210, 3, -1001234567890}));
        },
        "PATCH", "/api/v1/ostrel/me/telegram-accounts/" + num(i.account),
        R"({"listen_chat_ids":[-1009876543210,3,-1001234567890]})");
    // An action without fields still sends the object "{}", as createNotifyBot does. Compare
    // markSystemNotificationsRead and logout, which are POST requests with no body.
    add(
        "telegramAccountAction without body",
        [](auto &c, auto &t) {
            return drop(c.telegramAccountAction(t, g_ids.account, QStringLiteral("login-start"), {}));
        },
        "POST", "/api/v1/ostrel/me/telegram-accounts/" + num(i.account) + "/login-start", "{}");
    add(
        "telegramAccountAction with body",
        [](auto &c, auto &t) {
            return drop(
                c.telegramAccountAction(t, g_ids.account, QStringLiteral("login-confirm"),
                                        JsonBody{{QStringLiteral("code"), QStringLiteral("12345")},
                                                 {QStringLiteral("password"), QStringLiteral("pw")}}));
        },
        "POST", "/api/v1/ostrel/me/telegram-accounts/" + num(i.account) + "/login-confirm",
        R"({"code":"12345","password":"pw"})");
    add(
        "telegramAccountDialogs",
        [](auto &c, auto &t) { return drop(c.telegramAccountDialogs(t, g_ids.account)); }, "GET",
        "/api/v1/ostrel/me/telegram-accounts/" + num(i.account) + "/dialogs");
    add(
        "listNotifyBots", [](auto &c, auto &t) { return drop(c.listNotifyBots(t)); }, "GET",
        "/api/v1/ostrel/me/notify-bots");
    add(
        "createNotifyBot", [](auto &c, auto &t) { return drop(c.createNotifyBot(t)); }, "POST",
        "/api/v1/ostrel/me/notify-bots", "{}");
    // Each unset optional leaves its key out. skip_save_probe is written because it is true; the
    // full case below passes false and expects no such key.
    add(
        "updateNotifyBotById minimal",
        [](auto &c, auto &t) {
            return drop(c.updateNotifyBotById(t, g_ids.notifyBot, {}, true, {}, {}, {}, true));
        },
        "PATCH", "/api/v1/ostrel/me/notify-bots/" + num(i.notifyBot),
        R"({"is_enabled":true,"skip_save_probe":true})");
    // The end time is passed before the start time: "18:00" comes first in the call, yet the body
    // must say notify_start 09:00 and notify_end 18:00. Both are plain strings, so the compiler
    // would not catch a swap.
    add(
        "updateNotifyBotById full",
        [](auto &c, auto &t) {
            return drop(c.updateNotifyBotById(t, g_ids.notifyBot, QStringLiteral("1:ab"), false,
                                              QStringLiteral("18:00"), QStringLiteral("09:00"),
                                              QStringLiteral("下班了"), false));
        },
        "PATCH", "/api/v1/ostrel/me/notify-bots/" + num(i.notifyBot),
        R"({"bot_token":"1:ab","is_enabled":false,"notify_start":"09:00","notify_end":"18:00","off_hours_message":"下班了"})");
    add(
        "deleteNotifyBotById", [](auto &c, auto &t) { return c.deleteNotifyBotById(t, g_ids.notifyBot); },
        "DELETE", "/api/v1/ostrel/me/notify-bots/" + num(i.notifyBot));
    add(
        "listNotifyBotRecipients",
        [](auto &c, auto &t) { return drop(c.listNotifyBotRecipients(t, g_ids.notifyBot)); }, "GET",
        "/api/v1/ostrel/me/notify-bots/" + num(i.notifyBot) + "/recipients");
    // An empty list is sent as an explicit empty array, along with an empty schedules array, so
    // the service still gets both keys in the replacement.
    add(
        "replaceNotifyBotRecipientsAndSchedules",
        [](auto &c, auto &t) {
            return drop(c.replaceNotifyBotRecipientsAndSchedules(t, g_ids.notifyBot, {}));
        },
        "PUT", "/api/v1/ostrel/me/notify-bots/" + num(i.notifyBot) + "/recipients",
        R"({"recipients":[],"schedules":[]})");
    // QJsonObject sorts its keys and would put chat_id before id, so this exact text fails if the
    // body is built through one. The path takes the bot id from the call, while notify_bot_id
    // keeps the 7 stored in the recipient. An id of -1 is sent unchanged, and empty strings stay
    // as "".
    add(
        "replaceNotifyBotRecipientsAndSchedules keeps key order",
        [](auto &c, auto &t) {
            return drop(c.replaceNotifyBotRecipientsAndSchedules(
                t, g_ids.notifyBot,
                {NotifyBotRecipient(-1, 7, QString(), QStringLiteral("alice"), QStringLiteral("A"), true, 0,
                                    QString(), false)}));
        },
        "PUT", "/api/v1/ostrel/me/notify-bots/" + num(i.notifyBot) + "/recipients",
        R"({"recipients":[{"id":-1,"notify_bot_id":7,"chat_id":"","recipient_username":"alice","label":"A","is_enabled":true,"sort_order":0,"last_error":""}],"schedules":[]})");
    add(
        "updateNotifyBotRecipient",
        [](auto &c, auto &t) {
            return drop(c.updateNotifyBotRecipient(t, g_ids.notifyBot, g_ids.recipient, false));
        },
        "PATCH", "/api/v1/ostrel/me/notify-bots/" + num(i.notifyBot) + "/recipients/" + num(i.recipient),
        R"({"is_enabled":false})");
    add(
        "getNotifyBotRelayStats",
        [](auto &c, auto &t) {
            return drop(c.getNotifyBotRelayStats(t, g_ids.notifyBot, QStringLiteral("30d")));
        },
        "GET", "/api/v1/ostrel/me/notify-bots/" + num(i.notifyBot) + "/stats?range=30d");
    add(
        "listNotifyBotRoutes", [](auto &c, auto &t) { return drop(c.listNotifyBotRoutes(t)); }, "GET",
        "/api/v1/ostrel/me/notify-bot-routes");
    // An unset bot is sent as an explicit null here. Other calls in this table, such as
    // updateNotifyBotById, leave the key out instead, so the two treatments must not be merged.
    add(
        "setNotifyBotRoute default",
        [](auto &c, auto &t) { return c.setNotifyBotRoute(t, -1001234567890, {}); }, "PATCH",
        "/api/v1/ostrel/me/notify-bot-routes", R"({"telegram_chat_id":-1001234567890,"notify_bot_id":null})");
    add(
        "saveNotifyBotRule", [](auto &c, auto &t) { return c.saveNotifyBotRule(t, 9); }, "PATCH",
        "/api/v1/ostrel/me/notify-bot-routes",
        R"({"notify_bot_id":9,"all_chats":true,"telegram_chat_ids":[],"all_subscriptions":true,"subscription_ids":[]})");
    add(
        "getAppPushSettings", [](auto &c, auto &t) { return drop(c.getAppPushSettings(t)); }, "GET",
        "/api/v1/ostrel/me/app-push");
    // All four times are strings and the call lists them in a different order from the body: 07:00
    // is dnd_end, 23:00 is dnd_start, and the last pair is the notify end and start. As that pair
    // is equal here, this row proves the order of the dnd times only.
    add(
        "updateAppPushSettings",
        [](auto &c, auto &t) {
            return drop(c.updateAppPushSettings(t, true, QStringLiteral("07:00"), QStringLiteral("23:00"),
                                                true, QStringLiteral("00:00"), QStringLiteral("00:00")));
        },
        "PATCH", "/api/v1/ostrel/me/app-push",
        R"({"is_enabled":true,"notify_start":"00:00","notify_end":"00:00","dnd_enabled":true,"dnd_start":"23:00","dnd_end":"07:00"})");
    add(
        "getSystemNotifications", [](auto &c, auto &t) { return drop(c.getSystemNotifications(t)); }, "GET",
        "/api/v1/ostrel/me/system-notifications?page=1&page_size=50");
    add(
        "markSystemNotificationsRead",
        [](auto &c, auto &t) { return drop(c.markSystemNotificationsRead(t)); }, "POST",
        "/api/v1/ostrel/me/system-notifications/read-all");
    // Without attachments the key is left out, not sent as an empty array.
    add(
        "submitFeedback without attachments",
        [](auto &c, auto &t) { return c.submitFeedback(t, QStringLiteral("很好用"), {}); }, "POST",
        "/api/v1/ostrel/me/feedback", R"({"content":"很好用"})");
    add(
        "submitFeedback with attachment",
        [](auto &c, auto &t) {
            return c.submitFeedback(t, QStringLiteral("图"),
                                    {{QStringLiteral("a.png"), QStringLiteral("image"),
                                      QStringLiteral("image/png"), QStringLiteral("AAE=")}});
        },
        "POST", "/api/v1/ostrel/me/feedback",
        R"({"content":"图","attachments":[{"file_name":"a.png","media_type":"image","mime_type":"image/png","data":"AAE="}]})");
    add(
        "listChannelBots", [](auto &c, auto &t) { return drop(c.listChannelBots(t)); }, "GET",
        "/api/v1/channels/bots");
    add(
        "createChannelBot",
        [](auto &c, auto &t) {
            return drop(c.createChannelBot(t, 3, QStringLiteral("1:x"), QStringLiteral("客服"),
                                           QStringLiteral("你好")));
        },
        "POST", "/api/v1/channels/bots",
        R"({"account_id":3,"name":"客服","bot_token":"1:x","status":"active","support_enabled":true,"welcome_text":"你好"})");
    // The account is cleared by the flag clear_account, with no account_id key beside it. The
    // unset bot token leaves no key either.
    add(
        "updateChannelBot clearing the account",
        [](auto &c, auto &t) {
            return drop(c.updateChannelBot(t, g_ids.channelBot, {}, {}, true, QStringLiteral("n"),
                                           QStringLiteral("paused"), false, QStringLiteral("w")));
        },
        "PATCH", "/api/v1/channels/bots/" + num(i.channelBot),
        R"({"clear_account":true,"name":"n","status":"paused","support_enabled":false,"welcome_text":"w"})");
    add(
        "listChannelSupportConversations",
        [](auto &c, auto &t) { return drop(c.listChannelSupportConversations(t)); }, "GET",
        "/api/v1/channels/support/conversations");
    add(
        "listChannelSupportMessages mark read",
        [](auto &c, auto &t) { return drop(c.listChannelSupportMessages(t, g_ids.conversation, true)); },
        "GET", "/api/v1/channels/support/conversations/" + num(i.conversation) + "/messages");
    // Marking as read is the case without a query, as the row above shows, so a caller that only
    // wants to look must send mark_read=false explicitly.
    add(
        "listChannelSupportMessages keep unread",
        [](auto &c, auto &t) { return drop(c.listChannelSupportMessages(t, g_ids.conversation, false)); },
        "GET", "/api/v1/channels/support/conversations/" + num(i.conversation) + "/messages?mark_read=false");
    // The empty media URL decides: with no URL, the media type and file name that were passed are
    // dropped and only the text goes out.
    add(
        "reply text only even with a media type",
        [](auto &c, auto &t) {
            return drop(c.replyChannelSupportConversation(t, g_ids.conversation, QStringLiteral("f"),
                                                          QStringLiteral("photo"), QString(),
                                                          QStringLiteral("好的")));
        },
        "POST", "/api/v1/channels/support/conversations/" + num(i.conversation) + "/reply",
        R"({"text":"好的"})");
    // With a URL all three media keys are sent, and text stays in the body even when it is empty.
    add(
        "reply with media",
        [](auto &c, auto &t) {
            return drop(c.replyChannelSupportConversation(t, g_ids.conversation, QStringLiteral("a.png"),
                                                          QStringLiteral("photo"), QStringLiteral("/u/1"),
                                                          QString()));
        },
        "POST", "/api/v1/channels/support/conversations/" + num(i.conversation) + "/reply",
        R"({"text":"","media_type":"photo","media_url":"/u/1","file_name":"a.png"})");
    add(
        "logout", [](auto &c, auto &t) { return c.logout(t); }, "POST", "/api/v1/ostrel/me/logout");
    add(
        "deleteAccount", [](auto &c, auto &t) { return c.deleteAccount(t); }, "DELETE",
        "/api/v1/ostrel/me/account");
    return cases;
}

QString g_logText;
// Guards g_logText while captureLog() is installed, since Qt calls a message handler on whichever
// thread logs.
QMutex g_logMutex;
QtMessageHandler g_previousHandler = nullptr;

// Collects every message, one per line, and does not pass it on to the previous handler. The
// captured lines therefore do not show up in the test output.
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    {
        QMutexLocker lock(&g_logMutex);
        g_logText += message + QLatin1Char('\n');
    }
    Q_UNUSED(type);
    Q_UNUSED(context);
}

QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
bool g_verbose = false;

// Turns our debug lines on regardless of QT_LOGGING_RULES (CTest sets it).
void verboseFilter(QLoggingCategory *category) {
    // installFilter() runs the new filter over the known categories before it returns, so on that
    // first pass g_previousFilter has not been set yet and may be null. Running the old filter
    // first lets the override below have the last word.
    if (g_previousFilter)
        g_previousFilter(category);
    // The seven characters compared include the dot, so just the categories below "ostrel." match.
    if (g_verbose && qstrncmp(category->categoryName(), "ostrel.", 7) == 0)
        category->setEnabled(QtDebugMsg, true);
}

// Calls must alternate between on and off. A second "on" in a row would store verboseFilter as its
// own predecessor, and it would then call itself without end. The flag is set before the filter is
// installed because installing applies it at once.
void setVerbose(bool on) {
    g_verbose = on;
    if (on) {
        g_previousFilter = QLoggingCategory::installFilter(verboseFilter);
    } else {
        QLoggingCategory::installFilter(g_previousFilter);
    }
}

// Awaits a call that is expected to fail and hands its error back as a value, so a test can check
// message, key and status in turn. Exceptions of other types are not caught and go on to the test.
template <typename T> OstrelApiException apiFailure(QCoro::Task<T> task) {
    try {
        awaitSync(std::move(task));
    } catch (const OstrelApiException &error) {
        return error;
    }
    // Marks success. A test that compares against its expected error text fails on this one, and
    // endingTheAccountKeepsTheTransportSession() compares with it directly to prove that a call
    // succeeded.
    return OstrelApiException(QStringLiteral("<no failure>"));
}

} // namespace

// Reaches the client's shared request routine, which the tests drive with
// paths and bodies no public operation sends.
class OstrelApiClientTestAccess {
public:
    // For `body`, nullopt and an empty JsonBody differ: the first sends no body, the second sends
    // "{}". deletingItemsAndClearingDiffer() depends on that difference.
    static QCoro::Task<QJsonObject> request(OstrelApiClient &client, QByteArray method, QString path,
                                            QString token = {},
                                            std::optional<QueryItems> query = std::nullopt,
                                            std::optional<JsonBody> body = std::nullopt) {
        return client._request(std::move(method), std::move(path), std::move(token), std::move(query),
                               std::move(body));
    }
};

// Each test function, and each data row, gets its own service, HTTP client and API client from
// init(), so queued faults, recorded requests and deleted sample data do not leak into the next
// case. Only the certificates and the globals above live longer. The objects hold plain pointers
// to one another, which is why cleanup() takes them down in a fixed order.
class ApiClientTest : public QObject {
    Q_OBJECT

    DevCertificates m_certificates;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DevService> m_service;
    std::unique_ptr<DevApi> m_api;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<PreferencesStore> m_prefs;
    std::unique_ptr<OstrelApiClient> m_client;
    QString m_token;

    // Fetches the lists through the client itself and takes the first id of each. These are real
    // requests, so they also set up the client's transport session before the test body starts.
    void lookUpSampleIds() {
        const auto ids = [&](const QString &path) {
            return awaitSync(OstrelApiClientTestAccess::request(*m_client, "GET", path, m_token));
        };
        // Missing values fall through as defaults: an empty list gives an undefined value, then an
        // empty object, then 0. A list without items therefore yields id 0 and no error here. JSON
        // numbers are read as doubles, which hold whole numbers exactly up to 2^53.
        const auto first = [&](const QString &path) {
            return qint64(ids(path)
                              .value(QLatin1String("items"))
                              .toArray()
                              .first()
                              .toObject()
                              .value(QLatin1String("id"))
                              .toDouble());
        };
        g_ids.feedItem = first(QStringLiteral("/api/v1/ostrel/feed?page=1&page_size=20"));
        g_ids.subscription = first(QStringLiteral("/api/v1/ostrel/me/subscriptions"));
        g_ids.telegramApi = first(QStringLiteral("/api/v1/ostrel/me/telegram-apis"));
        g_ids.account = first(QStringLiteral("/api/v1/ostrel/me/telegram-accounts"));
        g_ids.notifyBot = first(QStringLiteral("/api/v1/ostrel/me/notify-bots"));
        // Must follow the notifyBot lookup, since that id is part of this path.
        g_ids.recipient =
            first(QStringLiteral("/api/v1/ostrel/me/notify-bots/%1/recipients").arg(g_ids.notifyBot));
        g_ids.channelBot = first(QStringLiteral("/api/v1/channels/bots"));
        g_ids.conversation = first(QStringLiteral("/api/v1/channels/support/conversations"));
        // Forgets the lookups, so that a test can count its own requests from zero.
        // operationsAsTheServiceSeesThem(), for one, requires exactly one.
        m_service->clearRequests();
    }

private Q_SLOTS:
    // Runs once before all cases. Each service that init() builds uses this same set, so the CA
    // and the public key given to the client always match it.
    void initTestCase() { m_certificates = DevCertificates::generate(); }

    // Runs before every test function and every data row, after the matching _data function. If a
    // QVERIFY fails in here, Qt Test does not run the test function.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_service = std::make_unique<DevService>(m_certificates);
        QVERIFY(m_service->listen());
        m_api = std::make_unique<DevApi>(m_service.get());
        m_http = std::make_unique<HttpClient>();
        // The dev service's certificate comes from a CA generated for this run, which no system
        // store knows. Without this line the TLS handshake would be refused.
        m_http->addCaCertificates(QSslCertificate::fromData(m_certificates.caCertificatePem, QSsl::Pem));
        m_prefs = std::make_unique<PreferencesStore>(m_dir->filePath(QStringLiteral("prefs.ini")));
        const QString key = QString::fromLatin1(m_certificates.servicePublicKeyPem);
        // The client gets plain pointers to the preferences and the HTTP client, so both must
        // outlive it. The key is captured by value, so the callback does not depend on the local
        // variable.
        m_client = std::make_unique<OstrelApiClient>(
            m_service->baseUrl(), m_prefs.get(), [key] { return key; }, m_http.get());
        m_token = m_api->issueSampleToken();
        // Comes last because it needs both the finished client and the token.
        lookUpSampleIds();
    }

    // Users go before what they use: the client holds a pointer to m_http, and m_api holds one to
    // m_service. Reversing the order would leave them pointing at destroyed objects.
    void cleanup() {
        m_client.reset();
        m_http.reset();
        m_api.reset();
        m_service.reset();
    }

    // Qt Test calls this before init(), so on the first run the sample ids are still 0. The rows
    // therefore carry just a name and an index, and the test itself looks up the full case later.
    void operationsAsTheServiceSeesThem_data() {
        QTest::addColumn<int>("index");
        const auto cases = operationCases();
        for (int i = 0; i < cases.size(); ++i)
            QTest::newRow(cases[i].name) << i;
    }
    void operationsAsTheServiceSeesThem() {
        QFETCH(int, index);
        // Built again here, after init() has looked up this fixture's ids. The case is copied
        // because the list is a temporary that ends with the statement.
        const OperationCase operation = operationCases().at(index);
        // Given in locale form on purpose: the headers checked below must carry "zh-cn", in lower
        // case and with a hyphen.
        m_client->setLanguageCode(QStringLiteral("zh_CN"));
        try {
            awaitSync(operation.call(*m_client, m_token));
        } catch (const OstrelApiException &error) {
            QFAIL(qPrintable(QStringLiteral("service refused: ") + error.message()));
        }
        const auto seen = m_service->envelopedRequests();
        // One call must cause one request. A retry or an extra helper request would show up here.
        QCOMPARE(seen.size(), 1);
        const DevRequest &request = seen.first();
        QCOMPARE(request.rejection, QString());
        QCOMPARE(request.method, operation.method);
        QCOMPARE(request.target, operation.target);
        // Compares the body as the service opened it, not the sealed bytes on the wire. For
        // operations without a body both sides are empty.
        QCOMPARE(request.plainBody, operation.body);
        QCOMPARE(request.header("Authorization"), "Bearer " + m_token.toUtf8());
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Accept-Language"), QByteArray("zh-cn"));
        QCOMPARE(request.header("X-App-Language"), QByteArray("zh-cn"));
    }

    void signInBodiesEndWithTheDevicePayload() {
        m_client->setLanguageCode(QStringLiteral("de"));
        const AuthSession session =
            awaitSync(m_client->loginWithEmail(DevApi::kSampleEmail, QStringLiteral("ostrel-demo")));
        QVERIFY(!session.token().isEmpty());
        const DevRequest request = m_service->envelopedRequests().last();
        QVERIFY(request.header("Authorization").isEmpty()); // no token on sign-in
        // Checks the raw text, because a parsed object would no longer show the order: the
        // credentials come first and the device fields follow.
        QVERIFY(request.plainBody.startsWith(
            R"({"email":"demo@ostrel.dev","password":"ostrel-demo","device_id":)"));
        const QJsonObject body = request.json();
        QCOMPARE(body.value(QLatin1String("device_id")).toString(),
                 awaitSync(m_client->transport().deviceID()));
        QCOMPARE(body.value(QLatin1String("locale")).toString(), QStringLiteral("de"));
        QVERIFY(body.contains(QLatin1String("platform")));
        // The hardware part keeps its own order on the wire.
        qsizetype last = -1;
        // Each key that is found must stand further on than the one found before; missing keys are
        // skipped. With product_name at 200 and no edition_id, build_number passes at 260 and
        // fails at 150. Sorted keys would put build_number first and fail.
        for (const char *key : {"\"product_name\"", "\"edition_id\"", "\"build_number\""}) {
            const qsizetype at = request.plainBody.indexOf(key);
            if (at < 0)
                continue;
            QVERIFY2(at > last, key);
            last = at;
        }
    }

    // Takes the code from the dev service in place of a mailbox, then registers with it. The new
    // token must belong to the new address, which getMe() confirms.
    void emailCodeRegistrationAndWrongPassword() {
        awaitSync(m_client->sendEmailCode(QStringLiteral("new@ostrel.dev"), QStringLiteral("register")));
        const QString code = m_api->lastEmailCode(QStringLiteral("new@ostrel.dev"));
        QCOMPARE(code.size(), 6);
        const AuthSession session = awaitSync(
            m_client->registerWithEmail(code, QStringLiteral("new@ostrel.dev"), QStringLiteral("secret-pw")));
        const MePayload me = awaitSync(m_client->getMe(session.token()));
        QCOMPARE(me.user().email(), QStringLiteral("new@ostrel.dev"));

        // A wrong password is a 401 as well, but the service's own text must win over the general
        // "sign in again" message that missingTokenIsUnauthorized() expects.
        const OstrelApiException wrong = apiFailure(
            m_client->loginWithEmail(QStringLiteral("new@ostrel.dev"), QStringLiteral("nope-nope")));
        QVERIFY(wrong.isUnauthorized());
        // The service's key is its Chinese source text, and it is the message too.
        QCOMPARE(wrong.messageKey().value_or(QString()), QStringLiteral("邮箱或密码不正确"));
        QCOMPARE(wrong.message(), QStringLiteral("邮箱或密码不正确"));
    }

    void missingTokenIsUnauthorized() {
        // The client does not stop an empty token itself: the request goes out, without an
        // Authorization header, and the refusal comes from the service.
        const OstrelApiException error = apiFailure(m_client->getMe(QString()));
        QVERIFY(error.isUnauthorized());
        QCOMPARE(error.message(), QStringLiteral("登录已失效，请重新登录。"));
        QVERIFY(m_service->envelopedRequests().last().header("Authorization").isEmpty());
    }

    // Signing out, refused or not, and deleting the account change nothing
    // in the client: the next request reuses the transport session.
    void endingTheAccountKeepsTheTransportSession_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("validToken");
        QTest::newRow("sign out") << "logout" << true;
        QTest::newRow("sign out refused") << "logout" << false;
        QTest::newRow("delete account") << "deleteAccount" << true;
    }
    void endingTheAccountKeepsTheTransportSession() {
        QFETCH(QString, call);
        QFETCH(bool, validToken);
        // The lookups in init() already went through this client, so a session must exist before
        // the call under test.
        QVERIFY(m_client->transport().sessionForTesting());
        const int exchanges = m_service->keyExchangeCount();
        const QString token = validToken ? m_token : QStringLiteral("not-a-token");
        // Either branch gives the same task type, and only the chosen operation is started.
        const OstrelApiException error = apiFailure(
            call == QLatin1String("logout") ? m_client->logout(token) : m_client->deleteAccount(token));
        if (validToken)
            QCOMPARE(error.message(), QStringLiteral("<no failure>"));
        else
            QVERIFY(error.isUnauthorized());
        const auto session = m_client->transport().sessionForTesting();
        QVERIFY(session);
        QCOMPARE(m_service->keyExchangeCount(), exchanges);

        // After "delete account" the token may no longer be accepted, so the result is ignored.
        // What counts is the pair of checks below: no new key exchange, and the same session id on
        // the request.
        apiFailure(m_client->getMe(m_token)); // answered or not, on the same session
        QCOMPARE(m_service->keyExchangeCount(), exchanges);
        QCOMPARE(m_service->envelopedRequests().last().sessionId, session->sessionId);
    }

    void deletingItemsAndClearingDiffer() {
        const int before = m_api->feedItemCount(m_token);
        awaitSync(m_client->deleteFeedItems(m_token, {g_ids.feedItem}));
        QCOMPARE(m_api->feedItemCount(m_token), before - 1);
        awaitSync(m_client->clearFeed(m_token));
        QCOMPARE(m_api->feedItemCount(m_token), 0);
        const auto seen = m_service->envelopedRequests();
        QVERIFY(seen[0].plainBody.contains("item_ids"));
        // The raw body is checked, not the opened one: clearing must send nothing at all, not a
        // sealed empty object.
        QVERIFY(seen[1].rawBody.isEmpty());
        // An empty body object is still sent, sealed, as "{}".
        awaitSync(OstrelApiClientTestAccess::request(
            *m_client, "DELETE", QStringLiteral("/api/v1/ostrel/feed"), m_token, std::nullopt, JsonBody{}));
        QCOMPARE(m_service->envelopedRequests().last().plainBody, QByteArray("{}"));
    }

    // A connection that drops after the request was written ends the call:
    // nothing is sent again behind the transport, so no nonce leaves twice.
    void droppedConnectionIsNeverResent_data() { operationsAsTheServiceSeesThem_data(); }
    // Runs the whole operation table again, this time with the connection dropped under each call.
    // Reads are included, so not even a GET may be repeated by a lower layer.
    void droppedConnectionIsNeverResent() {
        QFETCH(int, index);
        const OperationCase operation = operationCases().at(index);
        // A first call sets the transport session up, so the fault hits the call itself.
        awaitSync(m_client->getMe(m_token));
        m_service->clearRequests();
        // Queued after the getMe() above has finished, as that call would otherwise use up the
        // fault.
        m_service->queueDroppedConnection();
        bool failed = false;
        try {
            awaitSync(operation.call(*m_client, m_token));
        } catch (const OstrelApiException &error) {
            failed = true;
            QCOMPARE(error.message(), QStringLiteral("无法连接ostrel服务，请检查网络后重试。"));
        }
        const QStringList nonces = m_service->seenNonces();
        // Each sealed request carries a nonce, so the count shows how many requests really
        // arrived. One means that the call was sent and not repeated.
        QCOMPARE(nonces.size(), 1);
        // logout may end without an exception although the connection dropped; any other operation
        // must have thrown. Its target is the only one in the table with this ending.
        QVERIFY2(failed || operation.target.endsWith("/logout"), "a dropped call reported success");
    }

    // The service decodes queries as forms: what the user typed arrives as typed.
    void queriesRoundTripAsForms_data() {
        QTest::addColumn<QString>("keyword");
        QTest::newRow("plus and delimiters") << QStringLiteral("C++ & Qt=6");
        QTest::newRow("phone prefix") << QStringLiteral("+86 138");
        QTest::newRow("hash") << QStringLiteral("issue #42");
        QTest::newRow("percent") << QStringLiteral("100% off");
        QTest::newRow("chinese") << QStringLiteral("招聘 远程");
        QTest::newRow("reserved mix") << QStringLiteral("a/b?c;d,e:f@g$h!'()*~");
    }
    // Complements the exact-text row in operationCases() by checking the decoded value. "+86 138"
    // is the telling case: a plus sent unescaped would arrive as a space. The samples have no
    // blanks at either end, since those would be trimmed.
    void queriesRoundTripAsForms() {
        QFETCH(QString, keyword);
        awaitSync(m_client->getFeed(m_token, 1, keyword, QStringLiteral("any"), {}));
        const DevRequest request = m_service->envelopedRequests().last();
        QCOMPARE(request.rejection, QString());
        QCOMPARE(request.query.queryItemValue(QStringLiteral("keyword")), keyword);
        QCOMPARE(request.query.queryItemValue(QStringLiteral("keyword_mode")), QStringLiteral("any"));
    }

    // All three calls are made before any is awaited. A QCoro task starts running when it is
    // created, so the first two reads are under way at the same time and can share one answer; the
    // third asks for another page and must not.
    void identicalGetsAreJoined() {
        auto a = m_client->getFeed(m_token, 1, QString(), QString(), {});
        auto b = m_client->getFeed(m_token, 1, QString(), QString(), {});
        auto other = m_client->getFeed(m_token, 2, QString(), QString(), {});
        const FeedPage pa = awaitSync(std::move(a));
        const FeedPage pb = awaitSync(std::move(b));
        awaitSync(std::move(other));
        QCOMPARE(pa.items().size(), 20);
        QCOMPARE(pb.items().size(), 20);
        QCOMPARE(pa.items().first().id(), pb.items().first().id());
        // Three calls, two requests: page 1 once for both callers and page 2 once.
        QCOMPARE(m_service->envelopedRequests().size(), 2);
        // A POST is never joined.
        auto p1 = m_client->markSystemNotificationsRead(m_token);
        auto p2 = m_client->markSystemNotificationsRead(m_token);
        awaitSync(std::move(p1));
        awaitSync(std::move(p2));
        // The two requests from before plus one for each POST. Joining them would leave the count
        // at 3.
        QCOMPARE(m_service->envelopedRequests().size(), 4);
    }

    // Queues a single 503. Both callers must see its message although only one request was made,
    // so the shared failure reaches each of them. The third call then succeeds, which shows that
    // the failed read is not kept and handed out again.
    void failedJoinedGetFailsBothAndIsSentAgain() {
        m_service->queueFault(DevReply::json({{QStringLiteral("error"), QStringLiteral("服务繁忙")}}, 503));
        auto a = m_client->getSubscriptions(m_token);
        auto b = m_client->getSubscriptions(m_token);
        QCOMPARE(apiFailure(std::move(a)).message(), QStringLiteral("服务繁忙"));
        QCOMPARE(apiFailure(std::move(b)).message(), QStringLiteral("服务繁忙"));
        QCOMPARE(m_service->envelopedRequests().size(), 1);
        QCOMPARE(awaitSync(m_client->getSubscriptions(m_token)).size(), 2);
        QCOMPARE(m_service->envelopedRequests().size(), 2);
    }

    // Each row gives the service's raw answer and the error the client must make of it. `sealed`
    // chooses whether the answer travels inside the transport's encryption or as a plain HTTP
    // reply. Some rows have status 200 and must still fail because their body is unusable.
    void errorMapping_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("unauthorized");
        // The key is trimmed, from " feed.gone " to "feed.gone", and doubles as the message. It
        // takes precedence over the error field, whose technical text must not reach the user.
        QTest::newRow("message key")
            << 400 << QByteArray("application/json")
            << QByteArray(R"({"message_key":" feed.gone ","error":"java.lang.IllegalStateException"})")
            << true << "feed.gone"
            << "feed.gone" << false;
        // With no body there is nothing to quote, so the status picks the text: 401 gives the
        // sign-in message and counts as unauthorized, while the 500 below gives the general one.
        QTest::newRow("401 empty") << 401 << QByteArray("application/json") << QByteArray() << false
                                   << "登录已失效，请重新登录。"
                                   << "" << true;
        QTest::newRow("500 empty") << 500 << QByteArray("application/json") << QByteArray() << false
                                   << "请求失败，请稍后重试。"
                                   << "" << false;
        // {"p":"xx...x"} one byte over the bound: refused, not parsed.
        QTest::newRow("answer over the JSON bound")
            << 200 << QByteArray("application/json")
            << QByteArray(R"({"p":")") + QByteArray(HttpClient::kJsonAnswerLimit - 7, 'x') +
                   QByteArray(R"("})")
            << true << "无法连接ostrel服务，请检查网络后重试。"
            << "" << false;
        // The error field holds parser output, so the readable message field is shown in its
        // place. In the next row the error field is itself readable and is used.
        QTest::newRow("diagnostic error, chinese message")
            << 422 << QByteArray("application/json")
            << QByteArray(R"({"error":"parse: invalid json","message":"参数错误"})") << true << "参数错误"
            << "" << false;
        QTest::newRow("plain json without charset is UTF-8")
            << 400 << QByteArray("application/json") << QByteArray(R"({"error":"关键词不能为空"})") << false
            << "关键词不能为空"
            << "" << false;
        // Byte e9 is é in Latin-1 but is not valid UTF-8 at this place, so the row passes only if
        // the declared charset is used.
        QTest::newRow("explicit latin-1 honoured")
            << 400 << QByteArray("application/json; charset=iso-8859-1")
            << QByteArray("{\"error\":\"caf\xe9\"}") << false << QString::fromUtf8("café") << "" << false;
        // Valid JSON, but the client needs an object at the root. The error text therefore quotes
        // the status and the body.
        QTest::newRow("list root") << 200 << QByteArray("application/json") << QByteArray("[1]") << true
                                   << "服务端返回了无效的 JSON。status=200 body=[1]"
                                   << "" << false;
        // Masked, then cut to 400 code points; the note counts those cut off.
        const QByteArray unclosed = "{\"access_token\":\"t0k3n\",\"p\":\"" + QByteArray(5000, 'x');
        // The masked opening is 27 characters long, so 400 - 27 = 373 x's remain visible and 27 +
        // 5000 - 400 = 4627 are reported as cut off. Masking comes first: counting the original
        // token would give a different number, and cutting first could not be told apart from it
        // by the prefix alone.
        const QString shown = QStringLiteral("{\"access_token\":\"***\",\"p\":\"");
        QTest::newRow("long unclosed answer")
            << 200 << QByteArray("application/json") << unclosed << true
            << QStringLiteral("服务端返回了无效的 JSON。status=200 body=") + shown +
                   QString(400 - shown.size(), QLatin1Char('x')) +
                   QStringLiteral("...<truncated %1 chars>").arg(shown.size() + 5000 - 400)
            << "" << false;
        // Decoded as text, not shown in the transport's binary form.
        QTest::newRow("control bytes and a malformed end")
            << 200 << QByteArray("application/json") << QByteArray("{\x01\x02\x03\xe9") << true
            << QStringLiteral("服务端返回了无效的 JSON。status=200 body={????") << "" << false;
    }
    void errorMapping() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, sealed);
        QFETCH(QString, message);
        QFETCH(QString, key);
        QFETCH(bool, unauthorized);
        // For a sealed reply the factory makes the reply and its body is replaced afterwards, so
        // that broken or oversized bytes can be sent through the encrypted path. The row's content
        // type is used for plain replies only.
        DevReply reply = sealed ? DevReply::json({}, status) : DevReply::raw(status, contentType, body);
        if (sealed)
            reply.body = body;
        m_service->queueFault(reply);
        const OstrelApiException error = apiFailure(m_client->getMe(m_token));
        QCOMPARE(error.message(), message);
        QCOMPARE(error.messageKey().value_or(QString()), key);
        QCOMPARE(error.isUnauthorized(), unauthorized);
    }

    // Covers two failures that need different messages: a service that answers too late, and an
    // address where nothing listens. Neither may count as unauthorized sign-in trouble; the second
    // case checks that explicitly.
    void timeoutsAndConnectionFailures() {
        m_client->transport().setHeadTimeout(std::chrono::milliseconds(300));
        awaitSync(m_client->getMe(m_token)); // session agreed first
        // 1500 ms against the limit of 300 ms set above, so the head surely comes too late.
        m_service->queueHeadDelay(std::chrono::milliseconds(1500));
        QCOMPARE(apiFailure(m_client->getMe(m_token)).message(),
                 QStringLiteral("连接ostrel服务超时，请稍后重试。"));

        // Gets a port that nobody is using: the system picks a free one, its number is noted and
        // the listener is closed. Connecting to it is then refused at once, with no timeout
        // involved.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closed = probe.serverPort();
        probe.close();
        OstrelApiClient nowhere(
            QStringLiteral("https://127.0.0.1:%1").arg(closed), m_prefs.get(),
            [this] { return QString::fromLatin1(m_certificates.servicePublicKeyPem); }, m_http.get());
        const OstrelApiException refused = apiFailure(nowhere.getMe(m_token));
        QCOMPARE(refused.message(), QStringLiteral("无法连接ostrel服务，请检查网络后重试。"));
        QVERIFY(!refused.isUnauthorized());
    }

    // The fault is queued after a successful getMe(), so it hits the joined read. Both callers
    // must get the timeout, and the aborted read must not stay registered, or the last call would
    // wait on it and fail too.
    void stalledBodyIsAbortedAndNotJoinedAgain() {
        m_client->transport().setHeadTimeout(std::chrono::milliseconds(400));
        awaitSync(m_client->getMe(m_token));
        m_service->queueStalledBody();
        auto a = m_client->getSubscriptions(m_token);
        auto b = m_client->getSubscriptions(m_token);
        QCOMPARE(apiFailure(std::move(a)).message(), QStringLiteral("连接ostrel服务超时，请稍后重试。"));
        QCOMPARE(apiFailure(std::move(b)).message(), QStringLiteral("连接ostrel服务超时，请稍后重试。"));
        // The next identical read is sent afresh.
        QCOMPARE(awaitSync(m_client->getSubscriptions(m_token)).size(), 2);
    }

    // Runs sign-in and other calls that carry secrets with debug logging on, then searches the
    // captured text. First it checks that the masked forms are there, then that the clear values
    // are not.
    void logsHoldNoSecrets() {
        setVerbose(true);
        g_logText.clear();
        // The buffer is emptied before the handler goes in, so the text holds nothing but the
        // calls below.
        g_previousHandler = qInstallMessageHandler(captureLog);
        const QString password = QStringLiteral("ostrel-demo");
        const AuthSession session = awaitSync(m_client->loginWithEmail(DevApi::kSampleEmail, password));
        awaitSync(m_client->sendEmailCode(DevApi::kSampleEmail, QStringLiteral("email_login")));
        const QString code = m_api->lastEmailCode(DevApi::kSampleEmail);
        const AuthSession second = awaitSync(m_client->loginWithEmailCode(code, DevApi::kSampleEmail));
        awaitSync(m_client->createTelegramApi(session.token(), QStringLiteral("feedfacecafebeef0011"), 1,
                                              QStringLiteral("n"), QStringLiteral("+1"),
                                              QStringLiteral("u")));
        awaitSync(m_client->updateNotifyBotById(
            session.token(), g_ids.notifyBot, QStringLiteral("777:SECRETBOTTOKEN"), true, {}, {}, {}, false));
        // Restored before the first check. A failing QVERIFY leaves the function at once, and the
        // capture would then stay installed for the tests that follow.
        qInstallMessageHandler(g_previousHandler);
        setVerbose(false);

        // Proves that the request lines were really captured. Without it, an empty log would pass
        // every "does not contain" check below.
        QVERIFY(g_logText.contains(QStringLiteral("[OstrelApi] request POST")));
        QVERIFY2(g_logText.contains(QStringLiteral("email: d***v")), qPrintable(g_logText));
        QVERIFY(g_logText.contains(QStringLiteral("password: ***")));
        QVERIFY(g_logText.contains(QStringLiteral("code: ***")));
        const QString deviceId = awaitSync(m_client->transport().deviceID());
        QVERIFY(
            g_logText.contains(QStringLiteral("device_id: %1***%2").arg(deviceId.front(), deviceId.back())));
        // Covers values the user typed, values the service issued and the device id. For the bot
        // token only the part after the colon is searched, so a log that still shows the number
        // before it passes.
        for (const QString &secret :
             {password, code, session.token(), second.token(), QStringLiteral("feedfacecafebeef0011"),
              QStringLiteral("SECRETBOTTOKEN"), DevApi::kSampleEmail, deviceId}) {
            QVERIFY2(!g_logText.contains(secret),
                     qPrintable(QStringLiteral("log holds a secret: ") + secret));
        }
        // Neither the transport's session id nor the bearer appears in clear.
        QVERIFY(!g_logText.contains(QStringLiteral("Bearer ")));
    }

    // The address names a foreign host and the web path, yet the request must reach our own
    // service. The client keeps only the item id and the query and moves them to
    // /api/v1/ostrel/feed-media/.
    void feedMedia() {
        const QByteArray png = awaitSync(m_client->getFeedMedia(
            m_token, QStringLiteral("https://cdn.elsewhere.example/api/v1/web/item-media/%1?variant=full")
                         .arg(g_ids.feedItem)));
        QVERIFY(png.startsWith("\x89PNG"));
        const DevRequest request = m_service->envelopedRequests().last();
        QCOMPARE(request.target, "/api/v1/ostrel/feed-media/" + num(g_ids.feedItem) + "?variant=full");
        QVERIFY(request.header("X-App-Language").isEmpty()); // none of the API's own headers
        QVERIFY(request.header("Accept").isEmpty() || request.header("Accept") != "application/json");

        // Media errors have their own text with the status in brackets, so a missing picture is
        // not reported as a failed service call. A 404 must not look like a lost sign-in.
        const OstrelApiException missing =
            apiFailure(m_client->getFeedMedia(m_token, QStringLiteral("/api/v1/web/item-media/1")));
        QCOMPARE(missing.message(), QStringLiteral("媒体加载失败（404）"));
        QVERIFY(!missing.isUnauthorized());
        // The same path as above now gives 401, not 404, so the service checks the token before it
        // looks for the item.
        const OstrelApiException denied = apiFailure(
            m_client->getFeedMedia(QStringLiteral("bad"), QStringLiteral("/api/v1/web/item-media/1")));
        QCOMPARE(denied.message(), QStringLiteral("媒体加载失败（401）"));
        QVERIFY(denied.isUnauthorized());
    }

    void upload() {
        // The length is given explicitly: 1 + 3 + 4 bytes of signature and the 4 letters of "fake"
        // make 12. The contents include line breaks and a non-ASCII byte, which must arrive
        // unchanged.
        const QByteArray bytes("\x89PNG\r\n\x1a\nfake", 12);
        const ChannelUploadResult result =
            awaitSync(m_client->uploadChannelMedia(m_token, bytes, QStringLiteral("a\"b\r\nc.png")));
        QCOMPARE(m_api->uploads().last(), bytes);
        // Quotes are escaped and line breaks dropped: the header stays one line.
        QCOMPARE(m_api->uploadNames().last(), QStringLiteral("a\\\"bc.png"));
        QVERIFY(!result.url().isEmpty());

        QCOMPARE(apiFailure(m_client->uploadChannelMedia(QStringLiteral("bad"), bytes, QStringLiteral("x")))
                     .isUnauthorized(),
                 true);
        // The answer is HTML, not JSON. Its text must not reach the user, so the client reports it
        // as a connection failure.
        m_api->failNextUpload(DevReply::raw(413, "text/html", "<html>Request Entity Too Large</html>"));
        const OstrelApiException tooLarge =
            apiFailure(m_client->uploadChannelMedia(m_token, bytes, QStringLiteral("x")));
        QCOMPARE(tooLarge.message(), QStringLiteral("无法连接ostrel服务，请检查网络后重试。"));
        QVERIFY(!tooLarge.isUnauthorized());
        // The same status with a JSON content type and no body gives the general request error
        // instead, so it is the kind of answer that decides here, not the 413.
        m_api->failNextUpload(DevReply::raw(413, "application/json", QByteArray()));
        QCOMPARE(apiFailure(m_client->uploadChannelMedia(m_token, bytes, QStringLiteral("x"))).message(),
                 QStringLiteral("请求失败，请稍后重试。"));
    }

    // queueFault() also serves ready-made successful answers. This one has no user object, and the
    // client must return an empty user with id 0 and not throw.
    void updateProfileWithoutUserGivesEmptyUser() {
        m_service->queueFault(DevReply::json({{QStringLiteral("ok"), true}}));
        const AppUser user = awaitSync(m_client->updateProfile(m_token, QStringLiteral("en"), {}, {}, {}));
        QCOMPARE(user.id(), 0);
    }

    // The method returns the number from the answer's `updated` field, not a count of its own.
    void markReadCountsUpdated() {
        m_service->queueFault(DevReply::json({{QStringLiteral("updated"), 3.0}}));
        QCOMPARE(awaitSync(m_client->markSystemNotificationsRead(m_token)), 3);
    }
};

// Starts the tests with a QCoreApplication, which gives the network code its event loop without
// needing a display. The .moc include below is required because the Q_OBJECT class is defined in
// this .cpp and not in a header.
QTEST_GUILESS_MAIN(ApiClientTest)
#include "tst_api_client.moc"
