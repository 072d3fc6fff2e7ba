/*
 * Gives the user interface one object for the whole application state while the work is done in
 * separate areas: session, feed, subscriptions, Telegram, bots, notifications and support. The
 * constructor wires the areas to one shared notifier and to the other areas they depend on, and
 * passes the notifier's and the realtime link's signals on as its own. The operations are plain
 * functions, not coroutines: they hand their arguments to one area and return that area's task, so
 * results and exceptions reach the caller unchanged. Disposing mutes the notifier and shuts down
 * the realtime link, once only.
 */
#include "state/ostrel_controller.h"

// Delegates with default Options, so both ways of constructing share the wiring below.
OstrelController::OstrelController(OstrelApiClient &apiClient, AppPushService *pushService, QObject *parent)
    : OstrelController(apiClient, pushService, Options(), parent) {}

// Members are built in the order the class declares them, not the order of this list. The
// coordinator is handed areas whose constructors may not have run yet, so its own constructor may
// keep references to them but must not call into them. The fields of `options` are moved out one
// by one, which leaves the plain delay value readable after the earlier moves.
OstrelController::OstrelController(OstrelApiClient &apiClient, AppPushService *pushService, Options options,
                                   QObject *parent)
    : QObject(parent), m_api(apiClient),
      m_coordinator(this, {m_session, m_notifications, m_bots, m_telegram, m_feed, m_subscriptions, m_support,
                           m_realtime}),
      m_session(apiClient, m_notifier, m_coordinator, std::move(options.openPreferences),
                std::move(options.tokenStore)),
      m_notifications(apiClient, m_notifier, m_session, pushService, options.pushRegistrationDelayMs),
      m_bots(apiClient, m_notifier, m_session), m_telegram(apiClient, m_notifier, m_session),
      m_feed(apiClient, m_notifier, m_session),
      m_subscriptions(apiClient, m_notifier, m_session, m_feed, m_telegram, m_notifications),
      m_support(apiClient, m_notifier, m_session),
      m_realtime(apiClient, std::move(options.createRealtimeClient), m_feed, m_support, m_notifications) {
    // Views connect to the controller alone. A change reported through the shared notifier comes
    // out as its `changed` signal, whichever area it came from.
    connect(&m_notifier, &StateNotifier::changed, this, &OstrelController::changed);
    connect(&m_realtime, &RealtimeLink::notification, this, &OstrelController::realtimeNotification);
}

// Runs while the areas still exist, since members are destroyed only after this body. An owner
// that has already called dispose() gets no second shutdown.
OstrelController::~OstrelController() {
    if (!m_disposed)
        dispose();
}

// May be called repeatedly. The flag is set before anything else, so a call that comes back in
// during the shutdown returns at once, and the notifier is muted before the realtime link goes
// down so that the shutdown is not announced as a change. The operations below do not look at the
// flag: they still forward after disposal.
void OstrelController::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    m_notifier.mute();
    m_realtime.dispose();
}

// ---- the operations, each in its area ---------------------------------------------

QCoro::Task<> OstrelController::initialize() {
    // The task is returned without a co_await, so this wrapper needs no coroutine frame of its
    // own. QCoro tasks start eagerly: the call already runs the operation up to its first
    // suspension, even before the caller awaits it.
    return m_session.initialize();
}
QCoro::Task<> OstrelController::refreshSession() {
    return m_session.refreshSession();
}
QCoro::Task<> OstrelController::signOut() {
    return m_session.signOut();
}
QCoro::Task<> OstrelController::deleteAccount() {
    return m_session.deleteAccount();
}
QCoro::Task<> OstrelController::completeOnboarding() {
    return m_session.completeOnboarding();
}

// `firstPage` chooses between loading from the start and fetching the next page. Two bools stand
// side by side here, so a swapped pair would compile.
QCoro::Task<> OstrelController::loadFeed(bool firstPage, bool notifyBefore) {
    return m_feed.loadFeed(firstPage, notifyBefore);
}
// An empty id means no subscription filter, which differs from an id of 0.
QCoro::Task<> OstrelController::selectSubscription(std::optional<qint64> subscriptionId) {
    return m_feed.selectSubscription(subscriptionId);
}
// Text is taken by value and moved on, and the feed's coroutine takes it by value too. A reference
// would point at this wrapper's parameter, which is gone once the task has been returned.
QCoro::Task<> OstrelController::applySearch(QString text) {
    return m_feed.applySearch(std::move(text));
}
QCoro::Task<> OstrelController::showUnseenRealtimeMessages() {
    return m_feed.showUnseenRealtimeMessages();
}
// Yields the item to the caller through the task, unlike loadFeed, whose result is read from the
// feed's state.
QCoro::Task<FeedItem> OstrelController::fetchFeedItem(qint64 itemId) {
    return m_feed.fetchFeedItem(itemId);
}
QCoro::Task<QByteArray> OstrelController::fetchFeedMedia(QString mediaUrl) {
    return m_feed.fetchFeedMedia(std::move(mediaUrl));
}
QCoro::Task<> OstrelController::deleteFeedItems(QList<qint64> itemIds) {
    return m_feed.deleteFeedItems(std::move(itemIds));
}
QCoro::Task<> OstrelController::clearFeed() {
    return m_feed.clearFeed();
}

QCoro::Task<> OstrelController::createSubscription(SubscriptionInput input) {
    return m_subscriptions.createSubscription(std::move(input));
}
// `record` is the subscription as the caller knows it and `input` holds the new values. Both are
// moved, so the caller's own copies stay untouched by the operation.
QCoro::Task<> OstrelController::updateSubscription(SubscriptionRecord record, SubscriptionInput input) {
    return m_subscriptions.updateSubscription(std::move(record), std::move(input));
}
QCoro::Task<> OstrelController::toggleSubscription(SubscriptionRecord record, bool enabled) {
    return m_subscriptions.toggleSubscription(std::move(record), enabled);
}
// Goes to the subscriptions area and not to the feed, although the feed may be filtered by this
// very id. That area holds a reference to the feed, which offers forgetSubscription() to drop such
// a filter.
QCoro::Task<> OstrelController::deleteSubscription(qint64 subscriptionId) {
    return m_subscriptions.deleteSubscription(subscriptionId);
}
// The result consists of Telegram dialogs, yet the call belongs to the subscriptions area, which
// was given the Telegram area at construction.
QCoro::Task<QList<TelegramDialogItem>> OstrelController::loadSubscriptionSources() {
    return m_subscriptions.loadSubscriptionSources();
}

QCoro::Task<> OstrelController::refreshTelegramToolkit(bool force, bool notify) {
    return m_telegram.refreshTelegramToolkit(force, notify);
}
QCoro::Task<TelegramApiCredential> OstrelController::createTelegramApi(QString name, QString username,
                                                                       qint64 apiId, QString apiHash,
                                                                       QString phone) {
    return m_telegram.createTelegramApi(std::move(name), std::move(username), apiId, std::move(apiHash),
                                        std::move(phone));
}
// `apiHash` is optional here but required in createTelegramApi. An unset value is passed on as
// unset and is not turned into an empty string, so the two remain distinguishable further down.
QCoro::Task<TelegramApiCredential> OstrelController::updateTelegramApi(qint64 credentialId, QString name,
                                                                       QString username, qint64 apiId,
                                                                       std::optional<QString> apiHash,
                                                                       QString phone) {
    return m_telegram.updateTelegramApi(credentialId, std::move(name), std::move(username), apiId,
                                        std::move(apiHash), std::move(phone));
}
QCoro::Task<> OstrelController::deleteTelegramApi(qint64 credentialId) {
    return m_telegram.deleteTelegramApi(credentialId);
}
QCoro::Task<TelegramAccountRecord> OstrelController::createTelegramAccount(qint64 apiId, QString name,
                                                                           QString phone) {
    return m_telegram.createTelegramAccount(apiId, std::move(name), std::move(phone));
}
QCoro::Task<TelegramAccountRecord> OstrelController::updateTelegramAccount(qint64 accountId,
                                                                           QList<qint64> listenChatIds) {
    return m_telegram.updateTelegramAccount(accountId, std::move(listenChatIds));
}
QCoro::Task<TelegramAccountRecord> OstrelController::reloadTelegramAccount(qint64 accountId) {
    return m_telegram.reloadTelegramAccount(accountId);
}
// `action` is forwarded as given, with no check against a list of known actions here. An absent
// `body` also stays distinct from an empty one.
QCoro::Task<QJsonObject> OstrelController::runTelegramAccountAction(qint64 accountId, QString action,
                                                                    std::optional<JsonBody> body) {
    return m_telegram.runTelegramAccountAction(accountId, std::move(action), std::move(body));
}
QCoro::Task<QJsonObject> OstrelController::loadTelegramDialogs(qint64 accountId) {
    return m_telegram.loadTelegramDialogs(accountId);
}

QCoro::Task<QList<NotifyBotSettings>> OstrelController::loadNotifyBots() {
    return m_bots.loadNotifyBots();
}
QCoro::Task<NotifyBotSettings> OstrelController::createNotifyBot() {
    return m_bots.createNotifyBot();
}
// The last three arguments share one type, and so do the two bools before them. The compiler will
// not notice a mix-up, so keep the order the same in this signature, in the forwarded call and at
// the callers.
QCoro::Task<NotifyBotSettings> OstrelController::saveNotifyBotById(qint64 botId,
                                                                   std::optional<QString> botToken,
                                                                   bool enabled, bool skipSaveProbe,
                                                                   std::optional<QString> notifyStart,
                                                                   std::optional<QString> notifyEnd,
                                                                   std::optional<QString> offHoursMessage) {
    return m_bots.saveNotifyBotById(botId, std::move(botToken), enabled, skipSaveProbe,
                                    std::move(notifyStart), std::move(notifyEnd), std::move(offHoursMessage));
}
QCoro::Task<> OstrelController::deleteNotifyBotById(qint64 botId) {
    return m_bots.deleteNotifyBotById(botId);
}
// Takes the id of a Telegram API credential, while the neighbouring calls take a bot id. Both are
// qint64, so passing the wrong one compiles.
QCoro::Task<NotifyBotSettings> OstrelController::ensureTelegramApiNotifyBot(qint64 credentialId) {
    return m_bots.ensureTelegramApiNotifyBot(credentialId);
}
QCoro::Task<QList<NotifyBotRecipient>> OstrelController::loadNotifyBotRecipients(qint64 botId) {
    return m_bots.loadNotifyBotRecipients(botId);
}
QCoro::Task<NotifyBotRecipientsAndSchedules>
OstrelController::saveNotifyBotRecipientsAndSchedules(qint64 botId, QList<NotifyBotRecipient> list) {
    return m_bots.saveNotifyBotRecipientsAndSchedules(botId, std::move(list));
}
// The bot's id comes first and the recipient's second; both have the same type.
QCoro::Task<NotifyBotRecipient> OstrelController::updateNotifyBotRecipient(qint64 botId, qint64 recipientId,
                                                                           bool enabled) {
    return m_bots.updateNotifyBotRecipient(botId, recipientId, enabled);
}
QCoro::Task<QList<NotifyBotRoute>> OstrelController::loadNotifyBotRoutes() {
    return m_bots.loadNotifyBotRoutes();
}
// The chat is always given, but the bot may be absent. The empty optional is passed on as it is,
// not replaced by an id such as 0.
QCoro::Task<> OstrelController::saveNotifyBotRoute(qint64 telegramChatId, std::optional<qint64> notifyBotId) {
    return m_bots.saveNotifyBotRoute(telegramChatId, notifyBotId);
}
QCoro::Task<> OstrelController::saveNotifyBotRule(qint64 notifyBotId) {
    return m_bots.saveNotifyBotRule(notifyBotId);
}
QCoro::Task<NotifyBotRelayStats> OstrelController::loadNotifyBotRelayStats(qint64 botId, QString range) {
    return m_bots.loadNotifyBotRelayStats(botId, std::move(range));
}
QCoro::Task<RelayBotSaveResult> OstrelController::saveRelayBot(RelayBotSaveRequest request) {
    return m_bots.saveRelayBot(std::move(request));
}

QCoro::Task<AppPushSettings> OstrelController::loadAppPushSettings() {
    return m_notifications.loadAppPushSettings();
}
// Does more than store settings: if the server's answer says push is enabled, a delayed device
// registration is scheduled, and the system notifications are reloaded in the background. The
// returned task does not wait for either.
QCoro::Task<AppPushSettings> OstrelController::saveAppPushSettings(AppPushSettingsInput input) {
    return m_notifications.saveAppPushSettings(std::move(input));
}
QCoro::Task<> OstrelController::loadSystemNotifications(bool notifyBefore) {
    return m_notifications.loadSystemNotifications(notifyBefore);
}
// Without a token this finishes quietly, whereas the two push settings calls above start with
// requireToken().
QCoro::Task<> OstrelController::markSystemNotificationsAsSeen() {
    return m_notifications.markSystemNotificationsAsSeen();
}

QCoro::Task<QList<ChannelBot>> OstrelController::loadChannelBots() {
    return m_support.loadChannelBots();
}
QCoro::Task<QList<ChannelSupportConversation>> OstrelController::loadChannelSupportConversations() {
    return m_support.loadChannelSupportConversations();
}
QCoro::Task<QList<ChannelSupportMessage>> OstrelController::loadChannelSupportMessages(qint64 conversationId,
                                                                                       bool markRead) {
    return m_support.loadChannelSupportMessages(conversationId, markRead);
}
// Four strings follow the conversation id: text, media type, media URL and file name. Their order
// is the only thing telling them apart.
QCoro::Task<ChannelSupportMessage>
OstrelController::replyChannelSupportConversation(qint64 conversationId, QString text, QString mediaType,
                                                  QString mediaUrl, QString fileName) {
    return m_support.replyChannelSupportConversation(conversationId, std::move(text), std::move(mediaType),
                                                     std::move(mediaUrl), std::move(fileName));
}
QCoro::Task<ChannelUploadResult> OstrelController::uploadChannelMedia(QByteArray bytes, QString fileName) {
    return m_support.uploadChannelMedia(std::move(bytes), std::move(fileName));
}
QCoro::Task<ChannelBot> OstrelController::createChannelBot(std::optional<qint64> accountId, QString botToken,
                                                           QString name) {
    return m_support.createChannelBot(accountId, std::move(botToken), std::move(name));
}
// `clearAccount` travels beside the optional `accountId`, so leaving the account unmentioned and
// asking for its removal are separate inputs. An empty `accountId` alone does not express which
// one is meant.
QCoro::Task<ChannelBot> OstrelController::updateChannelBot(qint64 botId, std::optional<qint64> accountId,
                                                           std::optional<QString> botToken, bool clearAccount,
                                                           QString name, QString status,
                                                           bool supportEnabled) {
    return m_support.updateChannelBot(botId, accountId, std::move(botToken), clearAccount, std::move(name),
                                      std::move(status), supportEnabled);
}
QCoro::Task<> OstrelController::submitFeedback(QString content, QList<FeedbackAttachmentInput> attachments) {
    return m_support.submitFeedback(std::move(content), std::move(attachments));
}

QCoro::Task<> OstrelController::signInWithGoogle(QString idToken) {
    return m_session.signInWithGoogle(std::move(idToken));
}
// The code, its verifier and the redirect URI are all plain strings and must keep this order down
// to the session.
QCoro::Task<> OstrelController::signInWithTelegram(QString code, QString codeVerifier, QString redirectUri) {
    return m_session.signInWithTelegram(std::move(code), std::move(codeVerifier), std::move(redirectUri));
}
QCoro::Task<> OstrelController::signInWithEmail(QString email, QString password) {
    return m_session.signInWithEmail(std::move(email), std::move(password));
}
QCoro::Task<> OstrelController::signInWithEmailCode(QString email, QString code) {
    return m_session.signInWithEmailCode(std::move(email), std::move(code));
}
QCoro::Task<> OstrelController::registerWithEmail(QString email, QString code, QString password) {
    return m_session.registerWithEmail(std::move(email), std::move(code), std::move(password));
}
// The senders for login, reset, registration and, further down, binding have the same signature
// but go to different session methods. Calling the wrong one compiles, so match the sender to the
// step that will use the code.
QCoro::Task<> OstrelController::sendEmailLoginCode(QString email) {
    return m_session.sendEmailLoginCode(std::move(email));
}
QCoro::Task<> OstrelController::sendEmailResetCode(QString email) {
    return m_session.sendEmailResetCode(std::move(email));
}
QCoro::Task<> OstrelController::sendEmailRegisterCode(QString email) {
    return m_session.sendEmailRegisterCode(std::move(email));
}
// The order is email, code, password, as in registerWithEmail and bindEmail.
QCoro::Task<> OstrelController::resetEmailPassword(QString email, QString code, QString newPassword) {
    return m_session.resetEmailPassword(std::move(email), std::move(code), std::move(newPassword));
}

QCoro::Task<> OstrelController::bindEmail(QString email, QString code, QString password) {
    return m_session.bindEmail(std::move(email), std::move(code), std::move(password));
}
QCoro::Task<> OstrelController::sendEmailBindCode(QString email) {
    return m_session.sendEmailBindCode(std::move(email));
}
// Only the token is required. Apple supplies the email and name at the first authorization and may
// leave them out later, so they are optional and an absent one is passed on as absent.
QCoro::Task<> OstrelController::bindApple(QString idToken, std::optional<QString> email,
                                          std::optional<QString> firstName, std::optional<QString> lastName) {
    return m_session.bindApple(std::move(idToken), std::move(email), std::move(firstName),
                               std::move(lastName));
}
QCoro::Task<> OstrelController::bindGoogle(QString idToken) {
    return m_session.bindGoogle(std::move(idToken));
}
// `hadPassword` tells the session whether the account had a password before. `oldPassword` is
// forwarded in both cases, so a caller without one still has to pass a string.
QCoro::Task<> OstrelController::changeEmailPassword(bool hadPassword, QString oldPassword,
                                                    QString newPassword) {
    return m_session.changeEmailPassword(hadPassword, std::move(oldPassword), std::move(newPassword));
}
QCoro::Task<> OstrelController::updateProfile(ProfileUpdate update) {
    return m_session.updateProfile(std::move(update));
}
QCoro::Task<> OstrelController::setPreferredLanguage(QString code) {
    return m_session.setPreferredLanguage(std::move(code));
}
