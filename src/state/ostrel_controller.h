#pragma once

#include "core/i18n/app_language.h"
#include "core/utils/shared_task.h"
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
#include "state/session_token_store.h"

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

// Ids in the order they were first added.
class OrderedIdSet {
public:
    void insert(qint64 id) {
        if (!m_ids.contains(id))
            m_ids.append(id);
    }
    void remove(qint64 id) { m_ids.removeAll(id); }
    bool contains(qint64 id) const { return m_ids.contains(id); }
    void clear() { m_ids.clear(); }
    int size() const { return int(m_ids.size()); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    const QList<qint64> &values() const { return m_ids; }

private:
    QList<qint64> m_ids;
};

struct SubscriptionInput {
    bool enabled = true;
    QString keywordsText;
    QString sourceChatId;
    QString sourceChatTitle;
    QString sourceCode;
};

struct AppPushSettingsInput {
    bool isEnabled = true;
    QString notifyStart = QStringLiteral("00:00");
    QString notifyEnd = QStringLiteral("00:00");
    bool dndEnabled = false;
    QString dndStart = QStringLiteral("00:00");
    QString dndEnd = QStringLiteral("00:00");
};

struct ProfileUpdate {
    std::optional<QString> displayName;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> preferredLanguage;
};

// The one application controller: session-wide state and every service
// operation that screens call. Emits changed() whenever its state changes.
class OstrelController : public QObject {
    Q_OBJECT
public:
    using RealtimeClientFactory = std::function<std::unique_ptr<OstrelRealtimeClient>()>;
    using PreferencesOpener = std::function<QCoro::Task<PreferencesStore *>()>;

    struct Options {
        // Defaults: the shared preferences store, the keychain store and a
        // realtime client on the API client's transport.
        PreferencesOpener openPreferences;
        std::shared_ptr<SessionTokenStore> tokenStore;
        RealtimeClientFactory createRealtimeClient;
        int pushRegistrationDelayMs = 800;
    };

    static inline const QString kTokenKey = QStringLiteral("quenda_ostrel_token");
    static inline const QString kTokenBaseUrlKey = QStringLiteral("quenda_ostrel_token_api_base_url");
    static inline const QString kPreferredLanguageKey = QStringLiteral("quenda_ostrel_preferred_language");
    static inline const QString kOnboardingKey = QStringLiteral("quenda_ostrel_onboarding_seen_v1");

    OstrelController(OstrelApiClient &apiClient, AppPushService *pushService, QObject *parent = nullptr);
    OstrelController(OstrelApiClient &apiClient, AppPushService *pushService, Options options,
                     QObject *parent = nullptr);
    ~OstrelController() override;

    OstrelApiClient &apiClient() const { return m_api; }

    // State.
    const std::optional<QString> &token() const { return m_token; }
    bool initialized() const { return m_initialized; }
    bool onboardingCompleted() const { return m_onboardingCompleted; }
    bool authBusy() const { return m_authBusy; }
    bool refreshingSession() const { return m_refreshingSessions > 0; }
    bool loadingFeed() const { return m_loadingFeed; }
    bool loadingMore() const { return m_loadingMore; }
    bool loadingSystemNotifications() const { return m_loadingSystemNotifications; }
    const std::optional<QString> &noticeMessage() const { return m_noticeMessage; }
    const std::optional<AppUser> &user() const { return m_user; }
    const QList<SubscriptionRecord> &subscriptions() const { return m_subscriptions; }
    const QList<FeedItem> &feedItems() const { return m_feedItems; }
    const QList<SystemNotificationRecord> &systemNotifications() const { return m_systemNotifications; }
    qint64 unreadSystemNotificationCount() const { return m_unreadSystemNotificationCount; }
    const QList<TelegramApiCredential> &telegramApis() const { return m_telegramApis; }
    const QList<TelegramAccountRecord> &telegramAccounts() const { return m_telegramAccounts; }
    const std::optional<NotifyBotSettings> &notifyBot() const { return m_notifyBot; }
    const AppPushSettings &appPushSettings() const { return m_appPushSettings; }
    const QString &searchKeyword() const { return m_searchKeyword; }
    const std::optional<qint64> &selectedSubscriptionId() const { return m_selectedSubscriptionId; }
    qint64 feedPage() const { return m_feedPage; }
    qint64 feedTotal() const { return m_feedTotal; }
    const QString &keywordMode() const { return m_keywordMode; }
    int supportRevision() const { return m_supportRevision; }
    const std::optional<qint64> &lastSupportBotId() const { return m_lastSupportBotId; }
    const std::optional<qint64> &lastSupportConversationId() const { return m_lastSupportConversationId; }
    const std::optional<qint64> &lastSupportMessageId() const { return m_lastSupportMessageId; }
    const QString &preferredLanguage() const { return m_preferredLanguage; }
    const OrderedIdSet &_pendingRealtimeItemIds() const { return m_pendingRealtimeItemIds; }
    const OrderedIdSet &_unseenRealtimeItemIds() const { return m_unseenRealtimeItemIds; }
    bool _feedReloadRunning() const { return m_feedReloadRunning; }
    bool _toolkitLoaded() const { return m_toolkitLoaded; }
    OstrelRealtimeClient *_realtimeClient() const { return m_realtimeClient.get(); }

    // Getters.
    bool isAuthenticated() const;
    std::optional<AppLocale> locale() const;
    bool canLoadMore() const;
    bool hasSubscriptions() const;
    int unseenRealtimeMessageCount() const { return m_unseenRealtimeItemIds.size(); }
    bool hasUnseenRealtimeMessages() const { return !m_unseenRealtimeItemIds.isEmpty(); }

    // Start-up and session.
    QCoro::Task<> initialize();
    void dispose();
    QCoro::Task<> refreshSession();
    QCoro::Task<> signOut();
    QCoro::Task<> deleteAccount();
    QCoro::Task<> completeOnboarding();
    QCoro::Task<> _acceptSession(AuthSession session);
    QCoro::Task<> _clearSession(std::optional<QString> message = std::nullopt, bool unregisterPush = true);
    QString _requireToken() const;

    // Language.
    static QString _normalizePreferredLanguage(const std::optional<QString> &code);
    static std::optional<AppLocale> _resolveLocale(const QString &code);
    bool _hasStoredPreferredLanguage() const;
    QString _storedPreferredLanguage() const;
    QCoro::Task<> _persistPreferredLanguage(QString code);
    std::optional<QString> _localizedMessage(const std::optional<QString> &source) const;

    // Feed.
    QCoro::Task<> loadFeed(bool firstPage, bool notifyBefore = true);
    QCoro::Task<> selectSubscription(std::optional<qint64> subscriptionId);
    QCoro::Task<> applySearch(QString text);
    QCoro::Task<> showUnseenRealtimeMessages();
    QCoro::Task<FeedItem> fetchFeedItem(qint64 itemId);
    QCoro::Task<QByteArray> fetchFeedMedia(QString mediaUrl);
    QCoro::Task<> deleteFeedItems(QList<qint64> itemIds);
    QCoro::Task<> clearFeed();
    void _clearInvalidSubscriptionSelection();
    void _requestRealtimeFeedRefresh(std::optional<qint64> itemId = std::nullopt);
    QCoro::Task<> _drainRealtimeFeedReloads();
    QCoro::Task<> _prependRealtimeItem(qint64 itemId);

    // Subscriptions.
    QCoro::Task<> createSubscription(SubscriptionInput input);
    QCoro::Task<> updateSubscription(SubscriptionRecord record, SubscriptionInput input);
    QCoro::Task<> toggleSubscription(SubscriptionRecord record, bool enabled);
    QCoro::Task<> deleteSubscription(qint64 subscriptionId);
    QCoro::Task<QList<TelegramDialogItem>> loadSubscriptionSources();
    QCoro::Task<> _reloadSubscriptionsAndFeed();

    // Realtime.
    void _startRealtime(const QString &token);
    void _handleRealtimeEvent(const OstrelRealtimeEvent &event);
    void _showRealtimeNotification(const OstrelRealtimeEvent &event);

    // Telegram.
    QCoro::Task<> refreshTelegramToolkit(bool force = false, bool notify = true);
    QCoro::Task<TelegramApiCredential> createTelegramApi(QString name, QString username, qint64 apiId,
                                                         QString apiHash, QString phone);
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

    // Push settings and system notifications.
    QCoro::Task<AppPushSettings> loadAppPushSettings();
    QCoro::Task<AppPushSettings> saveAppPushSettings(AppPushSettingsInput input);
    QCoro::Task<> loadSystemNotifications(bool notifyBefore = true);
    QCoro::Task<> markSystemNotificationsAsSeen();
    QCoro::Task<> _registerPushDevice(QString token);
    QCoro::Task<> _unregisterPushDevice(QString token);
    void _refreshSystemNotificationsQuietly();

    // Customer service and feedback.
    QCoro::Task<QList<ChannelBot>> loadChannelBots();
    QCoro::Task<QList<ChannelSupportConversation>> loadChannelSupportConversations();
    QCoro::Task<QList<ChannelSupportMessage>> loadChannelSupportMessages(qint64 conversationId,
                                                                         bool markRead);
    QCoro::Task<ChannelSupportMessage> replyChannelSupportConversation(qint64 conversationId, QString text,
                                                                       QString mediaType = {},
                                                                       QString mediaUrl = {},
                                                                       QString fileName = {});
    QCoro::Task<ChannelUploadResult> uploadChannelMedia(QByteArray bytes, QString fileName);
    QCoro::Task<ChannelBot> createChannelBot(std::optional<qint64> accountId, QString botToken, QString name);
    QCoro::Task<ChannelBot> updateChannelBot(qint64 botId, std::optional<qint64> accountId,
                                             std::optional<QString> botToken, bool clearAccount, QString name,
                                             QString status, bool supportEnabled);
    QCoro::Task<> submitFeedback(QString content, QList<FeedbackAttachmentInput> attachments);

    // Sign-in, codes, reset.
    QCoro::Task<> signInWithGoogle(QString idToken);
    QCoro::Task<> signInWithTelegram(QString code, QString codeVerifier, QString redirectUri);
    QCoro::Task<> signInWithEmail(QString email, QString password);
    QCoro::Task<> signInWithEmailCode(QString email, QString code);
    QCoro::Task<> registerWithEmail(QString email, QString code, QString password);
    QCoro::Task<> sendEmailLoginCode(QString email);
    QCoro::Task<> sendEmailResetCode(QString email);
    QCoro::Task<> sendEmailRegisterCode(QString email);
    QCoro::Task<> resetEmailPassword(QString email, QString code, QString newPassword);

    // Account.
    QCoro::Task<> bindEmail(QString email, QString code, QString password);
    QCoro::Task<> sendEmailBindCode(QString email);
    QCoro::Task<> bindApple(QString idToken, std::optional<QString> email = {},
                            std::optional<QString> firstName = {}, std::optional<QString> lastName = {});
    QCoro::Task<> bindGoogle(QString idToken);
    QCoro::Task<> changeEmailPassword(bool hadPassword, QString oldPassword, QString newPassword);
    QCoro::Task<> updateProfile(ProfileUpdate update);
    QCoro::Task<> setPreferredLanguage(QString code);

Q_SIGNALS:
    void changed();
    // An administrator message for the toast; the root view shows it.
    void realtimeNotification(const QString &text);

private:
    void notifyListeners();
    void resetSessionState(bool clearing);
    bool sessionCurrent(quint64 generation) const { return generation == m_sessionGeneration; }
    QCoro::Task<> _syncPreferredLanguageWithUser(quint64 generation);
    QCoro::Task<> _warmSessionCaches();
    QCoro::Task<> signIn(QCoro::Task<AuthSession> call);
    QCoro::Task<> withAuthBusy(QCoro::Task<> call);
    QCoro::Task<> applyUserChange(QCoro::Task<AppUser> call, QString notice);
    QCoro::Task<> _clearSessionIfUnauthorized(const OstrelApiException &error, quint64 generation);
    // Awaits `call`; an unauthorized answer clears the session of `generation`
    // (when it is still the current one) and is passed on.
    template <typename T> QCoro::Task<T> _clearingUnauthorized(QCoro::Task<T> call, quint64 generation);
    // Runs `body()` under the same rule, for the session current at the call.
    template <typename F> QCoro::Task<> _runClearingUnauthorized(F body);
    QCoro::Task<bool> runToolkitLoad(QString token, quint64 generation);
    QCoro::Task<> disposeRealtime();
    // Starts a background task; its failure is logged, never thrown.
    void detach(QCoro::Task<> task, const char *what);

    OstrelApiClient &m_api;
    AppPushService *m_pushService;
    Options m_options;
    PreferencesStore *m_preferences = nullptr;
    std::shared_ptr<SessionTokenStore> m_tokenStore;

    std::optional<QString> m_token;
    std::unique_ptr<OstrelRealtimeClient> m_realtimeClient;
    QMetaObject::Connection m_realtimeSubscription;
    bool m_feedReloadRunning = false;
    bool m_feedReloadPending = false;
    OrderedIdSet m_pendingRealtimeItemIds;
    OrderedIdSet m_unseenRealtimeItemIds;
    SharedTask<bool> m_toolkitLoad;
    bool m_toolkitLoaded = false;
    bool m_initialized = false;
    bool m_onboardingCompleted = false;
    bool m_authBusy = false;
    int m_refreshingSessions = 0;
    bool m_loadingFeed = false;
    bool m_loadingMore = false;
    bool m_loadingSystemNotifications = false;
    std::optional<QString> m_noticeMessage;
    std::optional<AppUser> m_user;
    QList<SubscriptionRecord> m_subscriptions;
    QList<FeedItem> m_feedItems;
    QList<SystemNotificationRecord> m_systemNotifications;
    qint64 m_unreadSystemNotificationCount = 0;
    QList<TelegramApiCredential> m_telegramApis;
    QList<TelegramAccountRecord> m_telegramAccounts;
    std::optional<NotifyBotSettings> m_notifyBot;
    AppPushSettings m_appPushSettings;
    QString m_searchKeyword;
    std::optional<qint64> m_selectedSubscriptionId;
    qint64 m_feedPage = 1;
    qint64 m_feedTotal = 0;
    QString m_keywordMode = QStringLiteral("any");
    int m_supportRevision = 0;
    std::optional<qint64> m_lastSupportBotId;
    std::optional<qint64> m_lastSupportConversationId;
    std::optional<qint64> m_lastSupportMessageId;
    QString m_preferredLanguage;

    // A new session (accepted or cleared) opens a new generation; results
    // of an older one are dropped.
    quint64 m_sessionGeneration = 0;
    // Every session check is numbered; only the newest one applies.
    quint64 m_sessionCheckSerial = 0;
    // Feed loads are numbered; a stale answer is dropped.
    quint64 m_feedLoadSerial = 0;
    quint64 m_latestFirstPageLoad = 0;
    quint64 m_latestNextPageLoad = 0;
    int m_firstPageLoadsInFlight = 0;
    quint64 m_visibleFirstPageLoad = 0; // the load whose busy flag loadingFeed shows
    quint64 m_visibleNextPageLoad = 0;
    quint64 m_systemNotificationLoadSerial = 0;
    bool m_disposed = false;
    // Lets detached tasks see that the controller is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
