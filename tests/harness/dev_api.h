#pragma once

#include "dev_service.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

#include <optional>

// The service's endpoints over in-memory data, mounted on a DevService.
// Every operation but the public sign-in ones needs a valid bearer token and
// answers 401 without one.
class DevApi {
public:
    static inline const QString kSampleEmail = QStringLiteral("demo@ostrel.dev");
    // The sample user's feed: 25 short messages (every fourth with a small
    // picture), then one message of each richer kind.
    static constexpr int kSampleFeedItems = 36;
    // The largest support-chat upload the service takes (50 MiB).
    static constexpr qint64 kUploadLimitBytes = 52428800;

    // `samplePassword` is the demo account's password: a setting of the dev
    // service, not something the client knows.
    explicit DevApi(DevService *service, QString samplePassword = QStringLiteral("ostrel-demo"));

    // Back to the sample data set; every issued token is dropped.
    void reset();
    // The sample account of later resets has no Telegram credential, login
    // session or bot (each list starts empty); call reset() to apply it now.
    void setEmptySampleAccount(bool empty) { m_emptySample = empty; }

    // The last code "mailed" to an address (the dev service prints it too).
    QString lastEmailCode(const QString &email) const { return m_codes.value(email.toLower()); }
    // A token for the sample user, as a sign-in would give.
    QString issueSampleToken();
    int feedItemCount(const QString &token) const;
    QList<QByteArray> uploads() const { return m_uploads; }
    // The filename parameter of each upload's part header, as sent.
    QList<QString> uploadNames() const { return m_uploadNames; }
    void addFeedItem(const QString &token, const QJsonObject &item);
    void addSystemNotification(const QString &token, const QJsonObject &notification);
    // The next upload is answered with this instead.
    void failNextUpload(const DevReply &reply) { m_uploadFaults.append(reply); }

    // A new message on top of the sample user's feed, as one matched just now
    // would arrive; each call takes the next of the sample kinds. Answers the
    // "feed_updated" message that announces it, or an empty object when the
    // sample user is gone.
    QJsonObject addSampleFeedItem();
    // Older short messages below the sample user's feed until it holds
    // `total` items: a long history to page through.
    void extendSampleFeed(int total);
    // A new unread system notification for the sample user; answers the
    // "system_notification" message that announces it (empty as above).
    QJsonObject addSampleSystemNotification();
    // A new customer message in the sample user's conversations, in turn;
    // answers the "support_message" that announces it (empty as above).
    QJsonObject addSampleSupportMessage();
    bool isSampleUserToken(const QString &token) const;
    // The feedback reports the sample user has sent, as received.
    QList<QJsonObject> sampleUserFeedback() const;
    // The sample user's record as the service holds it (empty when gone).
    QJsonObject sampleUserRecord() const;

    // Relay bots. Totals of one bot over a range, as the stats answer them.
    struct RelayTotals {
        int messages = 0;
        int sent = 0;
        int failed = 0;
    };
    // A bot of the user holding `token` (an "id" is given when missing), with
    // its recipients and, optionally, its own totals for "7d"; answers the id.
    qint64 addNotifyBot(const QString &token, QJsonObject bot, const QList<QJsonObject> &recipients = {},
                        std::optional<RelayTotals> week = std::nullopt);
    // Two more bots beside the sample one: one ready to relay with its own
    // week, one still without a token or a name.
    QList<qint64> addSampleRelayBots(const QString &token);
    void removeNotifyBots(const QString &token);
    // What a recipient's /start to its bot does: every recipient of the
    // sample user that has no chat yet gets one and counts as linked, and
    // the bots recount. Answers how many were linked.
    int linkPendingRecipients();
    int notifyBotCount(const QString &token) const;
    QList<QJsonObject> notifyBots(const QString &token) const;
    // Changes the sample user's support data in place (tests move bots and
    // conversations away under a shown page).
    void
    editSupportSample(const std::function<void(QList<QJsonObject> &bots, QList<QJsonObject> &conversations,
                                               QHash<qint64, QList<QJsonObject>> &messages)> &edit);
    // The login code that every "login-start" sends; any other code is
    // refused and leaves the account in "error" with its last_error.
    static inline const QString kTelegramLoginCode = QStringLiteral("12345");
    // The two-step password the Telegram accounts ask for after the code
    // (the account is then "needs_password"); empty: none.
    void setTwoStepPassword(const QString &password) { m_twoStepPassword = password; }
    const QString &twoStepPassword() const { return m_twoStepPassword; }
    // The key under which the dialogs answer lists the chats ("items" by
    // default; older services use "dialogs" or "data").
    void setDialogsListKey(const QString &key) { m_dialogsListKey = key; }
    // The chats of an account of the user holding `token`, as the dialogs
    // answer lists them (an account without chats of its own has the sample
    // ones).
    void setTelegramDialogs(const QString &token, qint64 accountId, const QList<QJsonObject> &dialogs);
    // A route kept as it is, even to a bot the user no longer has (as one
    // removed after its routes were saved).
    void addNotifyBotRoute(const QString &token, qint64 telegramChatId, qint64 notifyBotId);

private:
    struct UserData {
        QJsonObject user;
        QString password;
        QList<QJsonObject> subscriptions;
        QList<QJsonObject> feed;
        QList<QJsonObject> telegramApis;
        QList<QJsonObject> telegramAccounts;
        QList<QJsonObject> notifyBots;
        QHash<qint64, RelayTotals> weekTotals;
        // Bots made through the API: nothing relayed yet, every total zero.
        QSet<qint64> newBots;
        // Each credential's own notification bot, made on its first read;
        // not among the relay bots.
        QList<QJsonObject> apiNotifyBots;
        QHash<qint64, QList<QJsonObject>> recipients;
        QList<QJsonObject> routes;
        // Per Telegram account: its chats once it has its own list.
        QHash<qint64, QList<QJsonObject>> dialogs;
        QJsonObject push;
        QList<QJsonObject> systemNotifications;
        QList<QJsonObject> channelBots;
        QList<QJsonObject> conversations;
        QHash<qint64, QList<QJsonObject>> messages;
        QList<QJsonObject> feedback;
    };
    using Handler = std::function<DevReply(const DevRequest &, UserData &)>;

    // A relay bot or a credential's bot.
    static QJsonObject *findBot(UserData &user, qint64 id);
    // A bot's link counts and whether it can deliver now, from its token,
    // its switch and its recipients.
    static void recountBot(UserData &user, QJsonObject &bot);

    void mount();
    void on(const QByteArray &method, const QString &path, Handler handler);
    void onPublic(const QByteArray &method, const QString &path, DevHandler handler);
    UserData *userFor(const DevRequest &request);
    UserData &createUser(const QString &email, const QString &password, const QString &source);
    UserData *sampleUser();
    // One message of the richer sample kind `kind` (taken modulo their
    // number), published `secondsAgo`.
    QJsonObject richSampleItem(int kind, qint64 secondsAgo);
    DevReply session(UserData &user);
    QJsonObject deviceCheck(const QJsonObject &body) const;
    qint64 nextId() { return ++m_lastId; }
    void seed(UserData &user);
    void seedTelegram(UserData &user, qint64 apiId, qint64 accountId, qint64 botId);
    void seedSystemNotifications(UserData &user);
    void seedSupport(UserData &user, qint64 accountId);

    DevService *m_service;
    QString m_samplePassword;
    QHash<qint64, UserData> m_users;
    QHash<QString, qint64> m_tokens;
    QHash<QString, QString> m_codes;
    QList<QByteArray> m_uploads;
    QList<QString> m_uploadNames;
    QList<DevReply> m_uploadFaults;
    qint64 m_lastId = 1000;
    qint64 m_lastMessageId = 5000; // Telegram's message ids of the sample items
    int m_samplePushes = 0;
    int m_sampleNotices = 0;
    int m_sampleSupportPushes = 0;
    QString m_twoStepPassword;
    bool m_emptySample = false;
    QString m_dialogsListKey = QStringLiteral("items");
};
