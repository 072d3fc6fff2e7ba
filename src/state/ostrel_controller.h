/*
 * Gives screens one object to read state from and to start work on, while the state itself lives
 * in seven area members. The inline getters hand each read straight to the area that holds the
 * value, and the coroutines are the operations that change it. The session area drives the rest
 * through the coordinator: a checked session fills the subscriptions, bot and push settings, loads
 * the feed and then opens the realtime link. initialize() has to come first, because it opens the
 * preferences and the token store that the session code works with. The order of the members fixes
 * the order in which they are built and destroyed.
 */
#pragma once

#include "base/utils/shared_task.h"
#include "core/i18n/app_language.h"
#include "models/app_push_settings.h"
#include "models/app_user.h"
#include "models/auth_session.h"
#include "models/feed_item.h"
#include "models/notify_bot_settings.h"
#include "models/subscription_record.h"
#include "models/system_notification_record.h"
#include "models/telegram_account_record.h"
#include "models/telegram_api_credential.h"
#include "models/telegram_dialog_item.h"
#include "network/ostrel_api_client.h"
#include "network/ostrel_realtime_event.h"
#include "state/bots_state.h"
#include "state/feed_state.h"
#include "state/notifications_state.h"
#include "state/realtime_link.h"
#include "state/session_coordinator.h"
#include "state/session_state.h"
#include "state/session_token_store.h"
#include "state/state_notifier.h"
#include "state/subscriptions_state.h"
#include "state/support_state.h"
#include "state/telegram_state.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AppPushService;
class OstrelRealtimeClient;
class PreferencesStore;

// The one entry point that screens name: a facade over the state areas
// (session, feed, subscriptions, Telegram, bots, support, notifications).
// Each area has its own changed(); this changed() follows every one of them.
class OstrelController : public QObject {
    Q_OBJECT
public:
    using RealtimeClientFactory = RealtimeLink::ClientFactory;
    using PreferencesOpener = SessionState::PreferencesOpener;

    // An empty field is a valid value. SessionState::initialize() picks the default for an empty
    // opener or a null token store, and RealtimeLink::start() does so for an empty client factory,
    // so the defaults are created at first use.
    struct Options {
        // Defaults: the shared preferences store, the keychain store and a
        // realtime client on the API client's transport.
        PreferencesOpener openPreferences;
        std::shared_ptr<SessionTokenStore> tokenStore;
        RealtimeClientFactory createRealtimeClient;
        // In milliseconds, so the default is 0.8 seconds.
        int pushRegistrationDelayMs = 800;
    };

    // Preference entry of a token kept in clear text. SessionState::initialize() moves such a
    // token to the token store and removes the entry, and clearing a session removes it again.
    static inline const QString kTokenKey = SessionState::kTokenKey;
    // The service address the stored token belongs to. If it differs from the API client's address
    // at start-up, the token is dropped and the user has to sign in again.
    static inline const QString kTokenBaseUrlKey = SessionState::kTokenBaseUrlKey;
    // The entry is absent while no language is chosen: the empty code removes it instead of
    // storing an empty string.
    static inline const QString kPreferredLanguageKey = SessionState::kPreferredLanguageKey;
    // A missing entry reads as false. Clearing a session leaves it alone, so a finished onboarding
    // outlives a sign-out.
    static inline const QString kOnboardingKey = SessionState::kOnboardingKey;

    // The API client is kept by reference and has to outlive the controller.
    OstrelController(OstrelApiClient &apiClient, AppPushService *pushService, QObject *parent = nullptr);
    // Options cannot simply be a defaulted argument of the constructor above: its initializer for
    // the delay is usable only once the enclosing class is complete.
    OstrelController(OstrelApiClient &apiClient, AppPushService *pushService, Options options,
                     QObject *parent = nullptr);
    ~OstrelController() override;

    // The method is const but the client is not: the member is a reference, and a const controller
    // does not make its target const.
    OstrelApiClient &apiClient() const { return m_api; }

    // The areas, for views that listen to one of them.
    SessionState &sessionState() { return m_session; }
    FeedState &feedState() { return m_feed; }
    SubscriptionsState &subscriptionsState() { return m_subscriptions; }
    TelegramState &telegramState() { return m_telegram; }
    BotsState &botsState() { return m_bots; }
    SupportState &supportState() { return m_support; }
    NotificationsState &notificationsState() { return m_notifications; }
    // These overloads keep a const controller from handing out an area that can be changed.
    const SessionState &sessionState() const { return m_session; }
    const FeedState &feedState() const { return m_feed; }
    const SubscriptionsState &subscriptionsState() const { return m_subscriptions; }
    const TelegramState &telegramState() const { return m_telegram; }
    const BotsState &botsState() const { return m_bots; }
    const SupportState &supportState() const { return m_support; }
    const NotificationsState &notificationsState() const { return m_notifications; }

    // Calls `refresh` once per change step in which one of `areas` changed,
    // while `receiver` lives.
    void follow(QObject *receiver, std::initializer_list<StateArea *> areas, std::function<void()> refresh) {
        // Goes to the shared notifier rather than to the areas one by one, since the notifier is
        // the place where changes of several areas can be seen as one step.
        m_notifier.follow(receiver, areas, std::move(refresh));
    }

    // State.
    const std::optional<QString> &token() const { return m_session.token(); }
    // Set at the end of SessionState::initialize(), after a stored token has been checked, kept
    // unchecked or cleared. A failed check therefore still ends in true.
    bool initialized() const { return m_session.initialized(); }
    bool onboardingCompleted() const { return m_session.onboardingCompleted(); }
    // Stays true for the whole of a sign-in, including the session check and feed load that follow
    // the login answer, and while a login, reset or registration code is being sent. Binding an
    // account or changing a password does not raise it.
    bool authBusy() const { return m_session.authBusy(); }
    // Covers the whole session check, from the user request to the feed load. A refresh without a
    // token leaves it false.
    bool refreshingSession() const { return m_session.refreshingSession(); }
    bool loadingFeed() const { return m_feed.loadingFeed(); }
    bool loadingMore() const { return m_feed.loadingMore(); }
    bool loadingSystemNotifications() const { return m_notifications.loadingSystemNotifications(); }
    // The text was translated when it was set, so a later change of language does not translate it
    // again.
    const std::optional<QString> &noticeMessage() const { return m_session.noticeMessage(); }
    // Can be empty while token() is set, for instance at start-up before the check is answered, or
    // when no kept user record could be read.
    const std::optional<AppUser> &user() const { return m_session.user(); }
    // A reference into the area, like the other list getters. A session check replaces the list,
    // so copy what is needed before a co_await.
    const QList<SubscriptionRecord> &subscriptions() const { return m_subscriptions.subscriptions(); }
    const QList<FeedItem> &feedItems() const { return m_feed.feedItems(); }
    const QList<SystemNotificationRecord> &systemNotifications() const {
        return m_notifications.systemNotifications();
    }
    qint64 unreadSystemNotificationCount() const { return m_notifications.unreadSystemNotificationCount(); }
    const QList<TelegramApiCredential> &telegramApis() const { return m_telegram.telegramApis(); }
    const QList<TelegramAccountRecord> &telegramAccounts() const { return m_telegram.telegramAccounts(); }
    const std::optional<NotifyBotSettings> &notifyBot() const { return m_bots.notifyBot(); }
    const AppPushSettings &appPushSettings() const { return m_notifications.appPushSettings(); }
    const QString &searchKeyword() const { return m_feed.searchKeyword(); }
    // Checked against the new subscription list before each feed load that a session check starts.
    const std::optional<qint64> &selectedSubscriptionId() const { return m_feed.selectedSubscriptionId(); }
    qint64 feedPage() const { return m_feed.feedPage(); }
    qint64 feedTotal() const { return m_feed.feedTotal(); }
    const QString &keywordMode() const { return m_feed.keywordMode(); }
    int supportRevision() const { return m_support.supportRevision(); }
    const std::optional<qint64> &lastSupportBotId() const { return m_support.lastSupportBotId(); }
    const std::optional<qint64> &lastSupportConversationId() const {
        return m_support.lastSupportConversationId();
    }
    const std::optional<qint64> &lastSupportMessageId() const { return m_support.lastSupportMessageId(); }
    // A normalised code, or empty when the app follows the system language. The word "system" is
    // turned into the empty code before it gets here.
    const QString &preferredLanguage() const { return m_session.preferredLanguage(); }

    // Getters.
    bool isAuthenticated() const { return m_session.isAuthenticated(); }
    // Empty while preferredLanguage() is empty, which leaves the choice to the system. The
    // normalised code "zh-hant", for example, gives zh with TW.
    std::optional<AppLocale> locale() const { return m_session.locale(); }
    bool canLoadMore() const { return m_feed.canLoadMore(); }
    bool hasSubscriptions() const { return m_subscriptions.hasSubscriptions(); }
    int unseenRealtimeMessageCount() const { return m_feed.unseenRealtimeMessageCount(); }
    bool hasUnseenRealtimeMessages() const { return m_feed.hasUnseenRealtimeMessages(); }

    // Start-up and session.
    QCoro::Task<> initialize();
    // Not a coroutine, so it cannot wait for the socket to close. RealtimeLink::dispose() fits
    // this: it closes in the background and the client lives on until that is done.
    void dispose();
    QCoro::Task<> refreshSession();
    // The session area logs a failed logout request and goes on, so the local session is cleared
    // even without a network.
    QCoro::Task<> signOut();
    // Differs from signOut() on failure: if the server refuses, the session stays and the error
    // goes to the caller.
    QCoro::Task<> deleteAccount();
    QCoro::Task<> completeOnboarding();

    // Feed.
    QCoro::Task<> loadFeed(bool firstPage, bool notifyBefore = true);
    QCoro::Task<> selectSubscription(std::optional<qint64> subscriptionId);
    // Coroutine arguments are taken by value throughout, because the coroutine may resume after
    // the caller's own variables are gone. Qt strings, byte arrays and lists share their data, so
    // this does not copy the contents.
    QCoro::Task<> applySearch(QString text);
    QCoro::Task<> showUnseenRealtimeMessages();
    QCoro::Task<FeedItem> fetchFeedItem(qint64 itemId);
    QCoro::Task<QByteArray> fetchFeedMedia(QString mediaUrl);
    QCoro::Task<> deleteFeedItems(QList<qint64> itemIds);
    QCoro::Task<> clearFeed();

    // Subscriptions.
    QCoro::Task<> createSubscription(SubscriptionInput input);
    QCoro::Task<> updateSubscription(SubscriptionRecord record, SubscriptionInput input);
    QCoro::Task<> toggleSubscription(SubscriptionRecord record, bool enabled);
    QCoro::Task<> deleteSubscription(qint64 subscriptionId);
    QCoro::Task<QList<TelegramDialogItem>> loadSubscriptionSources();

    // Telegram.
    QCoro::Task<> refreshTelegramToolkit(bool force = false, bool notify = true);
    QCoro::Task<TelegramApiCredential> createTelegramApi(QString name, QString username, qint64 apiId,
                                                         QString apiHash, QString phone);
    // The hash may be absent here, unlike in createTelegramApi(). nullopt and an empty string are
    // different arguments.
    QCoro::Task<TelegramApiCredential> updateTelegramApi(qint64 credentialId, QString name, QString username,
                                                         qint64 apiId, std::optional<QString> apiHash,
                                                         QString phone);
    QCoro::Task<> deleteTelegramApi(qint64 credentialId);
    QCoro::Task<TelegramAccountRecord> createTelegramAccount(qint64 apiId, QString name, QString phone);
    QCoro::Task<TelegramAccountRecord> updateTelegramAccount(qint64 accountId, QList<qint64> listenChatIds);
    QCoro::Task<TelegramAccountRecord> reloadTelegramAccount(qint64 accountId);
    QCoro::Task<QJsonObject> runTelegramAccountAction(qint64 accountId, QString action,
                                                      std::optional<JsonBody> body = std::nullopt);
    QCoro::Task<QJsonObject> loadTelegramDialogs(qint64 accountId);

    // Notification and relay bots.
    QCoro::Task<QList<NotifyBotSettings>> loadNotifyBots();
    QCoro::Task<NotifyBotSettings> createNotifyBot();
    // The three trailing values default to nullopt, not to empty text.
    QCoro::Task<NotifyBotSettings> saveNotifyBotById(qint64 botId, std::optional<QString> botToken,
                                                     bool enabled, bool skipSaveProbe,
                                                     std::optional<QString> notifyStart = {},
                                                     std::optional<QString> notifyEnd = {},
                                                     std::optional<QString> offHoursMessage = {});
    QCoro::Task<> deleteNotifyBotById(qint64 botId);
    QCoro::Task<NotifyBotSettings> ensureTelegramApiNotifyBot(qint64 credentialId);
    QCoro::Task<QList<NotifyBotRecipient>> loadNotifyBotRecipients(qint64 botId);
    QCoro::Task<NotifyBotRecipientsAndSchedules>
    saveNotifyBotRecipientsAndSchedules(qint64 botId, QList<NotifyBotRecipient> list);
    QCoro::Task<NotifyBotRecipient> updateNotifyBotRecipient(qint64 botId, qint64 recipientId, bool enabled);
    QCoro::Task<QList<NotifyBotRoute>> loadNotifyBotRoutes();
    QCoro::Task<> saveNotifyBotRoute(qint64 telegramChatId, std::optional<qint64> notifyBotId);
    QCoro::Task<> saveNotifyBotRule(qint64 notifyBotId);
    QCoro::Task<NotifyBotRelayStats> loadNotifyBotRelayStats(qint64 botId, QString range);
    QCoro::Task<RelayBotSaveResult> saveRelayBot(RelayBotSaveRequest request);

    // Push settings and system notifications.
    QCoro::Task<AppPushSettings> loadAppPushSettings();
    QCoro::Task<AppPushSettings> saveAppPushSettings(AppPushSettingsInput input);
    // The cache warm-up passes false and announces the loaded lists itself, in a single
    // notification.
    QCoro::Task<> loadSystemNotifications(bool notifyBefore = true);
    QCoro::Task<> markSystemNotificationsAsSeen();

    // Customer service and feedback.
    QCoro::Task<QList<ChannelBot>> loadChannelBots();
    QCoro::Task<QList<ChannelSupportConversation>> loadChannelSupportConversations();
    QCoro::Task<QList<ChannelSupportMessage>> loadChannelSupportMessages(qint64 conversationId,
                                                                         bool markRead);
    // The media defaults are empty strings, not absent optionals as in saveNotifyBotById().
    QCoro::Task<ChannelSupportMessage> replyChannelSupportConversation(qint64 conversationId, QString text,
                                                                       QString mediaType = {},
                                                                       QString mediaUrl = {},
                                                                       QString fileName = {});
    QCoro::Task<ChannelUploadResult> uploadChannelMedia(QByteArray bytes, QString fileName);
    QCoro::Task<ChannelBot> createChannelBot(std::optional<qint64> accountId, QString botToken, QString name);
    // nullopt alone could not tell an unchanged account from a removed one, hence the separate
    // clearAccount flag.
    QCoro::Task<ChannelBot> updateChannelBot(qint64 botId, std::optional<qint64> accountId,
                                             std::optional<QString> botToken, bool clearAccount, QString name,
                                             QString status, bool supportEnabled);
    QCoro::Task<> submitFeedback(QString content, QList<FeedbackAttachmentInput> attachments);

    // Sign-in, codes, reset.
    QCoro::Task<> signInWithGoogle(QString idToken);
    // The code is exchanged together with the verifier and the redirect URI. Under OAuth with PKCE
    // both have to match those used when the code was requested.
    QCoro::Task<> signInWithTelegram(QString code, QString codeVerifier, QString redirectUri);
    QCoro::Task<> signInWithEmail(QString email, QString password);
    QCoro::Task<> signInWithEmailCode(QString email, QString code);
    QCoro::Task<> registerWithEmail(QString email, QString code, QString password);
    QCoro::Task<> sendEmailLoginCode(QString email);
    QCoro::Task<> sendEmailResetCode(QString email);
    QCoro::Task<> sendEmailRegisterCode(QString email);
    // Does not sign the user in; success only leaves a notice asking for a sign-in with the new
    // password.
    QCoro::Task<> resetEmailPassword(QString email, QString code, QString newPassword);

    // Account.
    QCoro::Task<> bindEmail(QString email, QString code, QString password);
    // Needs a session, and in the session area neither raises authBusy() nor sets a notice.
    QCoro::Task<> sendEmailBindCode(QString email);
    // The names are optional because Apple hands them out only at the first authorisation of an
    // app.
    QCoro::Task<> bindApple(QString idToken, std::optional<QString> email = {},
                            std::optional<QString> firstName = {}, std::optional<QString> lastName = {});
    QCoro::Task<> bindGoogle(QString idToken);
    // hadPassword only chooses between the "changed" and "set" notice; the request is the same.
    QCoro::Task<> changeEmailPassword(bool hadPassword, QString oldPassword, QString newPassword);
    // A new language applies at once and is taken back if the server refuses it; name changes wait
    // for the answer.
    QCoro::Task<> updateProfile(ProfileUpdate update);
    // Works without a session too. The choice is then kept on this device only.
    QCoro::Task<> setPreferredLanguage(QString code);

Q_SIGNALS:
    void changed();
    // An administrator message for the toast; the root view shows it.
    void realtimeNotification(const QString &text);

private:
    friend class OstrelControllerTestAccess;

    OstrelApiClient &m_api;
    // Declared first, destroyed last: every area notifies through it.
    StateNotifier m_notifier;
    // What a session change asks of the other areas; it holds them by
    // reference and is called only once they are built.
    SessionCoordinator m_coordinator;
    // In dependency order; an area is destroyed before those it uses.
    SessionState m_session;
    NotificationsState m_notifications;
    BotsState m_bots;
    TelegramState m_telegram;
    FeedState m_feed;
    SubscriptionsState m_subscriptions;
    SupportState m_support;
    // Declared last, so it is destroyed first, while the feed, support and notification areas that
    // its event handler calls still exist. The coordinator's reference to it is bound before it is
    // built, which is allowed as long as nothing is called through it.
    RealtimeLink m_realtime;
    bool m_disposed = false;
};
