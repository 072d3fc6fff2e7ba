/*
 * Declares the client through which the program reaches its service, one coroutine per operation.
 * An operation builds a path, a query or a JSON body from typed arguments, hands them to
 * _request() and turns the returned object into a model type. Sign-ins take a detour through
 * _signIn(), which adds the device payload first, and getFeedMedia() talks to the transport
 * directly because its answer is bytes, not JSON. The operations share one base URL, one language
 * code and one transport, and the realtime client is built on that same transport. Arguments are
 * taken by value so that they live in the coroutine frame across each suspension.
 */
#pragma once

#include "base/utils/json_body.h"
#include "base/utils/shared_task.h"
#include "models/app_push_settings.h"
#include "models/app_user.h"
#include "models/auth_session.h"
#include "models/channel_bot.h"
#include "models/channel_support_conversation.h"
#include "models/channel_support_message.h"
#include "models/channel_upload_result.h"
#include "models/feed_item.h"
#include "models/feed_page.h"
#include "models/me_payload.h"
#include "models/notify_bot_recipient.h"
#include "models/notify_bot_relay_stats.h"
#include "models/notify_bot_route.h"
#include "models/notify_bot_schedule.h"
#include "models/notify_bot_settings.h"
#include "models/subscription_record.h"
#include "models/system_notification_page_data.h"
#include "models/telegram_account_record.h"
#include "models/telegram_api_credential.h"
#include "network/http_client.h"
#include "network/ostrel_api_exception.h"
#include "network/secure_transport.h"
#include "network/upload_control.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// A forward declaration is enough to name this type in createRealtimeClient(), but code that
// destroys the returned unique_ptr needs the complete class, so callers must include its header.
class OstrelRealtimeClient;
class PreferencesStore;

// The API base URL: the build-time setting trimmed with one trailing "/"
// removed, or the built-in origin when the setting is blank.
QString resolveOstrelApiBaseUrl();
QString resolveOstrelApiBaseUrl(const QString &setting, const QString &builtInOrigin);

// One file attached to a feedback message.
struct FeedbackAttachmentInput {
    // The four strings share one type, so aggregate initialisation in the wrong order compiles
    // without a warning. Keep the member order in step with the code that fills it.
    QString fileName;
    QString mediaType;
    QString mimeType;
    QString data; // the file's bytes in standard Base64

    // Base64 turns 3 bytes into 4 characters, so a 3,000,000-byte file puts 4,000,000 characters
    // into the body before any other field is counted.
    JsonBody toJson() const;
};

// Both lists are read from one answer, so they describe the same moment on the service. Fetching
// them by two calls would lose that.
struct NotifyBotRecipientsAndSchedules {
    QList<NotifyBotRecipient> recipients;
    QList<NotifyBotSchedule> schedules;
};

using QueryItems = QList<QPair<QString, QString>>;

// The one client of the service's HTTPS JSON API.
class OstrelApiClient {
public:
    // `preferences` holds the transport's device identifier; `loadPublicKey`
    // defaults to the embedded service key. A null `client` makes one.
    explicit OstrelApiClient(QString baseUrl, PreferencesStore *preferences = nullptr,
                             SecureTransport::PublicKeyLoader loadPublicKey = {},
                             HttpClient *client = nullptr);
    // The tasks returned by the member coroutines keep using `this` after they suspend; _signIn(),
    // for instance, calls _request() only after withDevice() has finished. The client must
    // therefore outlive the tasks it has handed out.
    ~OstrelApiClient();

    // This and languageCode() return references to members. They end with the client, and the
    // language reference shows a new value after setLanguageCode(); copy the string if it has to
    // stay fixed across a co_await.
    const QString &baseUrl() const { return m_baseUrl; }
    const QString &languageCode() const { return m_languageCode; }
    // Trimmed, lower-cased, "_" → "-"; blank or "system" becomes "en".
    void setLanguageCode(const QString &code);

    // The transport stays owned by this client. Do not keep the reference beyond the client's
    // life.
    SecureTransport &transport() { return *m_transport; }
    // A new realtime client on the same base URL and the same transport, so
    // HTTP and the socket share one encryption session.
    std::unique_ptr<OstrelRealtimeClient> createRealtimeClient();
    // Dereferences m_client without a check, so the pointer has to be non-null from construction
    // on.
    HttpClient &httpClient() { return *m_client; }

    // Static, like readAnswer() and extractErrorMessageKey(): an error is worked out from the body
    // and status alone, with no client state involved.
    static QString extractErrorMessage(const QJsonObject &body, int status);
    // The object of an opened answer; an error status, or a body that is not
    // a JSON object, throws the OstrelApiException it maps to. `method`,
    // `uri` and `elapsed` are for the log lines.
    static QJsonObject readAnswer(const HttpResponse &response, const QString &method, const QString &uri,
                                  const QElapsedTimer &elapsed);
    // The result is optional because a body may carry no key; test it before use rather than
    // comparing it with an empty string.
    static std::optional<QString> extractErrorMessageKey(const QJsonObject &body);
    // The query as a form encoder writes it ("+" and "&" escaped, spaces as
    // "+"), since the service decodes queries as forms.
    static QByteArray formEncodedQuery(const QueryItems &items);

    // Account and sign-in.
    QCoro::Task<MePayload> getMe(QString token);
    // The language comes first and the names after it, all as optional strings, so a swapped pair
    // compiles. Check the order at each call.
    QCoro::Task<AppUser> updateProfile(QString token, std::optional<QString> preferredLanguage,
                                       std::optional<QString> displayName, std::optional<QString> firstName,
                                       std::optional<QString> lastName);
    // Completes with no value; failure reaches the caller as an exception from the awaited task. A
    // task that is dropped without being awaited hides that failure.
    QCoro::Task<> logout(QString token);
    QCoro::Task<> deleteAccount(QString token);
    // The six sign-in and registration operations down to registerWithEmail() take no token and
    // yield a session, except that the caller still has to store it: nothing here keeps the token
    // for later calls.
    QCoro::Task<AuthSession> loginWithGoogle(QString idToken);
    QCoro::Task<AuthSession> loginWithTelegramOidc(QString code, QString codeVerifier, QString redirectUri);
    QCoro::Task<AuthSession> loginWithEmail(QString email, QString password);
    // The code comes before the email here and in registerWithEmail() and resetEmailPassword(),
    // while loginWithEmail() starts with the email. All are plain strings, so the compiler does
    // not catch a swap.
    QCoro::Task<AuthSession> loginWithEmailCode(QString code, QString email);
    QCoro::Task<AuthSession> registerWithEmail(QString code, QString email, QString password);
    QCoro::Task<> resetEmailPassword(QString code, QString email, QString newPassword);
    QCoro::Task<> sendEmailCode(QString email, QString purpose);
    // Unlike registerWithEmail(), this acts on the account that the token names, and it yields the
    // updated user rather than a new session.
    QCoro::Task<AppUser> bindEmail(QString token, QString code, QString email, QString password);
    QCoro::Task<> sendEmailBindCode(QString token, QString email);
    QCoro::Task<AppUser> changeEmailPassword(QString token, QString oldPassword, QString newPassword);
    QCoro::Task<AppUser> bindGoogle(QString token, QString idToken);
    // The optional values are sent only when not empty.
    QCoro::Task<AppUser> bindApple(QString token, QString idToken, std::optional<QString> email,
                                   std::optional<QString> firstName, std::optional<QString> lastName);

    // Feed.
    QCoro::Task<FeedPage> getFeed(QString token, int page, QString keyword, QString keywordMode,
                                  std::optional<qint64> subscriptionId);
    QCoro::Task<FeedItem> getFeedItem(QString token, qint64 itemId);
    QCoro::Task<> deleteFeedItem(QString token, qint64 itemId);
    // Shares its method and path with clearFeed(); the body with the ids is what sets the two
    // requests apart.
    QCoro::Task<> deleteFeedItems(QString token, QList<qint64> itemIds);
    QCoro::Task<> clearFeed(QString token);
    // Takes the path and query from `mediaUrl` and drops its host, so the request, and the token
    // with it, goes to this client's base URL.
    QCoro::Task<QByteArray> getFeedMedia(QString token, QString mediaUrl);

    // Subscriptions.
    QCoro::Task<QList<SubscriptionRecord>> getSubscriptions(QString token);
    // The source chat id is text here, whereas setNotifyBotRoute() takes a chat id as a 64-bit
    // number. Convert explicitly when passing one to the other.
    QCoro::Task<> createSubscription(QString token, bool enabled, QStringList keywords, QString sourceChatId,
                                     QString sourceChatTitle, QString sourceCode);
    // Takes the same full set of fields as createSubscription(). There is no "leave unchanged"
    // value, so the caller must supply the current value of each field it does not want to alter.
    QCoro::Task<> updateSubscription(QString token, qint64 subscriptionId, bool enabled, QStringList keywords,
                                     QString sourceChatId, QString sourceChatTitle, QString sourceCode);
    QCoro::Task<> deleteSubscription(QString token, qint64 subscriptionId);

    // Telegram credentials and accounts.
    QCoro::Task<QList<TelegramApiCredential>> listTelegramApis(QString token);
    QCoro::Task<TelegramApiCredential> createTelegramApi(QString token, QString apiHash, qint64 apiId,
                                                         QString name, QString phone, QString username);
    // The hash is optional here but required by createTelegramApi(), so an update can be made
    // without having the hash at hand.
    QCoro::Task<TelegramApiCredential> updateTelegramApi(QString token, qint64 credentialId,
                                                         std::optional<QString> apiHash, qint64 apiId,
                                                         QString name, QString phone, QString username);
    QCoro::Task<> deleteTelegramApi(QString token, qint64 credentialId);
    QCoro::Task<NotifyBotSettings> getTelegramApiNotifyBot(QString token, qint64 credentialId);
    QCoro::Task<QList<TelegramAccountRecord>> listTelegramAccounts(QString token);
    QCoro::Task<TelegramAccountRecord> createTelegramAccount(QString token, qint64 apiId, QString name,
                                                             QString phone);
    QCoro::Task<TelegramAccountRecord> getTelegramAccount(QString token, qint64 accountId);
    QCoro::Task<TelegramAccountRecord> updateTelegramAccount(QString token, qint64 accountId,
                                                             QList<qint64> listenChatIds);
    // Yields the raw object instead of a model type, since the action is a free string and the
    // shape of the answer is left to the caller to interpret.
    QCoro::Task<QJsonObject> telegramAccountAction(QString token, qint64 accountId, QString action,
                                                   std::optional<JsonBody> body);
    QCoro::Task<QJsonObject> telegramAccountDialogs(QString token, qint64 accountId);

    // Notification and relay bots.
    QCoro::Task<QList<NotifyBotSettings>> listNotifyBots(QString token);
    QCoro::Task<NotifyBotSettings> createNotifyBot(QString token);
    // The end of the notify window comes before its start in the parameter list. Both are optional
    // strings, so a swap would compile and send the window reversed.
    QCoro::Task<NotifyBotSettings>
    updateNotifyBotById(QString token, qint64 botId, std::optional<QString> botToken, bool enabled,
                        std::optional<QString> notifyEnd, std::optional<QString> notifyStart,
                        std::optional<QString> offHoursMessage, bool skipSaveProbe);
    QCoro::Task<> deleteNotifyBotById(QString token, qint64 botId);
    QCoro::Task<QList<NotifyBotRecipient>> listNotifyBotRecipients(QString token, qint64 botId);
    // The recipients given become the whole list in the request, not an addition to it. To change
    // one recipient's switch, use updateNotifyBotRecipient().
    QCoro::Task<NotifyBotRecipientsAndSchedules>
    replaceNotifyBotRecipientsAndSchedules(QString token, qint64 botId, QList<NotifyBotRecipient> recipients);
    QCoro::Task<NotifyBotRecipient> updateNotifyBotRecipient(QString token, qint64 botId, qint64 recipientId,
                                                             bool enabled);
    QCoro::Task<NotifyBotRelayStats> getNotifyBotRelayStats(QString token, qint64 botId, QString range);
    QCoro::Task<QList<NotifyBotRoute>> listNotifyBotRoutes(QString token);
    // An absent bot id is sent as an explicit JSON null rather than being left out of the body.
    QCoro::Task<> setNotifyBotRoute(QString token, qint64 telegramChatId, std::optional<qint64> notifyBotId);
    QCoro::Task<> saveNotifyBotRule(QString token, qint64 notifyBotId);

    // Push settings, system notifications, feedback.
    QCoro::Task<AppPushSettings> getAppPushSettings(QString token);
    // In both pairs the end comes before the start, and all four times are plain strings. Match
    // them by name, not by the usual start-to-end order.
    QCoro::Task<AppPushSettings> updateAppPushSettings(QString token, bool dndEnabled, QString dndEnd,
                                                       QString dndStart, bool enabled, QString notifyEnd,
                                                       QString notifyStart);
    QCoro::Task<SystemNotificationPageData> getSystemNotifications(QString token);
    QCoro::Task<qint64> markSystemNotificationsRead(QString token);
    QCoro::Task<> submitFeedback(QString token, QString content, QList<FeedbackAttachmentInput> attachments);

    // Customer service.
    QCoro::Task<QList<ChannelBot>> listChannelBots(QString token);
    QCoro::Task<ChannelBot> createChannelBot(QString token, std::optional<qint64> accountId, QString botToken,
                                             QString name, QString welcomeText);
    QCoro::Task<ChannelBot> updateChannelBot(QString token, qint64 botId, std::optional<qint64> accountId,
                                             std::optional<QString> botToken, bool clearAccount, QString name,
                                             QString status, bool supportEnabled, QString welcomeText);
    QCoro::Task<QList<ChannelSupportConversation>> listChannelSupportConversations(QString token);
    QCoro::Task<QList<ChannelSupportMessage>> listChannelSupportMessages(QString token, qint64 conversationId,
                                                                         bool markRead);
    // Five strings follow the conversation id, with the message text last. A text passed first
    // would compile and travel as the file name.
    QCoro::Task<ChannelSupportMessage> replyChannelSupportConversation(QString token, qint64 conversationId,
                                                                       QString fileName, QString mediaType,
                                                                       QString mediaUrl, QString text);
    // Without a control the upload has no time limit.
    QCoro::Task<ChannelUploadResult> uploadChannelMedia(QString token, QByteArray bytes, QString fileName,
                                                        ChannelUploadControl control = {});

private:
    // Gives this one class access to the private members below, so renaming them affects it too.
    friend class OstrelApiClientTestAccess;

    static bool _isUserFacingServerMessage(const QString &text);
    // The shared routine of every JSON operation; `path` may carry a query.
    QCoro::Task<QJsonObject> _request(QByteArray method, QString path, QString token = {},
                                      std::optional<QueryItems> query = std::nullopt,
                                      std::optional<JsonBody> body = std::nullopt);
    // Works on a complete URL and finished headers, whereas _request() starts from a path, an
    // optional query and a token.
    QCoro::Task<QJsonObject> _sendRequest(QByteArray method, QUrl uri, std::optional<JsonBody> body,
                                          HttpHeaders headers);
    // Asynchronous, so a body that needs the device payload has to be awaited before the request
    // that carries it can start.
    QCoro::Task<JsonBody> _deviceInfoPayload();
    // Takes the body by value and yields the extended one; the caller must use the result, as its
    // own copy does not change.
    QCoro::Task<JsonBody> withDevice(JsonBody body);
    // A sign-in: `fields` with the device payload, answered by a session.
    QCoro::Task<AuthSession> _signIn(QString path, JsonBody fields);

    // Joined directly with paths that begin with "/", which is why the resolved URL carries no
    // trailing slash: with one left in place the join would contain "//".
    QString m_baseUrl;
    // Starts at the value that setLanguageCode() also gives for blank input, so the code is never
    // empty before the first call.
    QString m_languageCode = QStringLiteral("en");
    // Declared ahead of m_transport on purpose of lifetime: members are destroyed in reverse
    // order, so an owned HTTP client is still alive while the transport is torn down. Keep this
    // order.
    std::unique_ptr<HttpClient> m_ownedClient;
    // A non-owning pointer. When the caller supplied the client, the caller must also keep it
    // alive for as long as this object.
    HttpClient *m_client;
    std::unique_ptr<SecureTransport> m_transport;
    // A plain QHash with no lock beside it, so it must be used from one thread.
    QHash<QString, SharedTask<QJsonObject>> m_inFlightGets;
};
