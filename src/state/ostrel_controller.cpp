#include "state/ostrel_controller.h"

#include "core/config/preferences_store.h"
#include "core/i18n/app_l10n.h"
#include "core/i18n/app_message_localizer.h"
#include "core/push/app_push_service.h"
#include "core/utils/error_text.h"
#include "core/utils/keyword_validation.h"
#include "network/ostrel_realtime_client.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcController, "ostrel.state.controller")
Q_LOGGING_CATEGORY(lcControllerRealtime, "ostrel.state.realtime")
Q_LOGGING_CATEGORY(lcControllerPush, "ostrel.state.push")

namespace {

const QString kNotSignedIn = QStringLiteral("尚未登录。");
const QString kSessionInvalid = QStringLiteral("登录已失效，请重新登录。");
const QString kSessionExpired = QStringLiteral("登录已过期，请重新登录。");
const QString kConnectFailed = QStringLiteral("连接ostrel服务失败，请稍后重试。");
const QString kAddressChanged = QStringLiteral("服务地址已切换，请重新登录。");

QString idText(const std::optional<qint64> &value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

} // namespace

OstrelController::OstrelController(OstrelApiClient &apiClient, AppPushService *pushService, QObject *parent)
    : OstrelController(apiClient, pushService, Options(), parent) {}

OstrelController::OstrelController(OstrelApiClient &apiClient, AppPushService *pushService, Options options,
                                   QObject *parent)
    : QObject(parent), m_api(apiClient), m_pushService(pushService), m_options(std::move(options)) {
    m_tokenStore = m_options.tokenStore;
}

OstrelController::~OstrelController() {
    *m_alive = false;
    if (!m_disposed)
        dispose();
}

// ---- helpers ---------------------------------------------------------------

void OstrelController::notifyListeners() {
    if (!m_disposed)
        Q_EMIT changed();
}

void OstrelController::detach(QCoro::Task<> task, const char *what) {
    [](QCoro::Task<> inner, QString label) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            qCWarning(lcController).noquote() << label << "failed:" << errorText(std::current_exception());
        }
    }(std::move(task), QString::fromLatin1(what));
}

QString OstrelController::_requireToken() const {
    if (!m_token || m_token->isEmpty())
        throw OstrelApiException(kNotSignedIn, std::nullopt, true);
    return *m_token;
}

bool OstrelController::isAuthenticated() const {
    return m_token && !m_token->isEmpty() && m_user.has_value();
}

std::optional<AppLocale> OstrelController::locale() const {
    return _resolveLocale(m_preferredLanguage);
}

bool OstrelController::canLoadMore() const {
    return m_feedItems.size() < m_feedTotal && !m_loadingFeed && !m_loadingMore;
}

bool OstrelController::hasSubscriptions() const {
    return std::any_of(m_subscriptions.begin(), m_subscriptions.end(),
                       [](const SubscriptionRecord &s) { return s.isEnabled(); });
}

// ---- language ----------------------------------------------------------------

QString OstrelController::_normalizePreferredLanguage(const std::optional<QString> &code) {
    const QString normalized = normalizeLanguageCode(code.value_or(QString()));
    if (normalized.isEmpty() || normalized == QLatin1String("system"))
        return {};
    return normalized;
}

std::optional<AppLocale> OstrelController::_resolveLocale(const QString &code) {
    const QString normalized = normalizeLanguageCode(code);
    if (normalized.isEmpty() || normalized == QLatin1String("system"))
        return std::nullopt;
    if (normalized == QLatin1String("zh-cn") || normalized == QLatin1String("zh-hans") ||
        normalized == QLatin1String("zh"))
        return AppLocale(QStringLiteral("zh"), QStringLiteral("CN"));
    if (normalized == QLatin1String("zh-tw") || normalized == QLatin1String("zh-hant"))
        return AppLocale(QStringLiteral("zh"), QStringLiteral("TW"));
    const int dash = normalized.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        const QStringList parts = normalized.split(QLatin1Char('-'));
        return AppLocale(parts.at(0), parts.at(1).toUpper());
    }
    return AppLocale(normalized);
}

bool OstrelController::_hasStoredPreferredLanguage() const {
    if (!m_preferences)
        return false;
    return !_normalizePreferredLanguage(m_preferences->string(kPreferredLanguageKey)).isEmpty();
}

QString OstrelController::_storedPreferredLanguage() const {
    return _hasStoredPreferredLanguage()
               ? _normalizePreferredLanguage(m_preferences->string(kPreferredLanguageKey))
               : QString();
}

QCoro::Task<> OstrelController::_persistPreferredLanguage(QString code) {
    m_preferredLanguage = code;
    m_api.setLanguageCode(appLanguageCodeFromLocale(_resolveLocale(code)));
    if (m_preferences) {
        if (code.isEmpty())
            m_preferences->remove(kPreferredLanguageKey);
        else
            m_preferences->setString(kPreferredLanguageKey, code);
    }
    co_return;
}

std::optional<QString> OstrelController::_localizedMessage(const std::optional<QString> &source) const {
    if (!source)
        return std::nullopt;
    return localizeAppMessageForLocale(locale(), *source);
}

// ---- start-up and session ------------------------------------------------------

QCoro::Task<> OstrelController::initialize() {
    if (m_options.openPreferences)
        m_preferences = co_await m_options.openPreferences();
    else
        m_preferences = &PreferencesStore::shared();
    if (!m_tokenStore)
        m_tokenStore = std::shared_ptr<SessionTokenStore>(createDefaultSessionTokenStore());

    // A token left in the clear by an older build moves to the token store.
    if (m_preferences->contains(kTokenKey)) {
        const QString legacy = m_preferences->string(kTokenKey);
        m_preferences->remove(kTokenKey);
        if (!legacy.isEmpty())
            co_await m_tokenStore->write(legacy);
    }

    const std::optional<QString> stored = co_await m_tokenStore->read();
    m_token = stored && !stored->isEmpty() ? stored : std::nullopt;
    const QString storedBaseUrl = m_preferences->string(kTokenBaseUrlKey);
    if (m_token && storedBaseUrl != m_api.baseUrl()) {
        co_await m_tokenStore->remove();
        m_preferences->remove(kTokenBaseUrlKey);
        m_token.reset();
        m_noticeMessage = _localizedMessage(kAddressChanged);
    }
    m_onboardingCompleted = m_preferences->boolean(kOnboardingKey, false);
    m_preferredLanguage = _storedPreferredLanguage();
    m_api.setLanguageCode(appLanguageCodeFromLocale(_resolveLocale(m_preferredLanguage)));

    if (m_token) {
        const quint64 generation = m_sessionGeneration;
        std::optional<QString> failure;
        try {
            co_await refreshSession();
        } catch (const OstrelApiException &e) {
            failure = e.isUnauthorized() ? kSessionExpired : e.message();
        } catch (...) {
            failure = kConnectFailed;
        }
        // A sign-in that happened meanwhile owns the session now.
        if (failure && sessionCurrent(generation))
            co_await _clearSession(failure);
    }
    m_initialized = true;
    notifyListeners();
}

QCoro::Task<> OstrelController::refreshSession() {
    if (!m_token || m_token->isEmpty())
        co_return;
    const QString token = *m_token;
    const quint64 generation = m_sessionGeneration;
    const quint64 check = ++m_sessionCheckSerial;
    auto alive = m_alive;
    const auto current = [&] {
        return *alive && sessionCurrent(generation) && check == m_sessionCheckSerial;
    };

    ++m_refreshingSessions;
    notifyListeners();
    struct Done {
        OstrelController *self;
        std::shared_ptr<bool> alive;
        ~Done() {
            if (*alive) {
                --self->m_refreshingSessions;
                self->notifyListeners();
            }
        }
    } done{this, alive};

    const MePayload me = co_await m_api.getMe(token);
    if (!current())
        co_return;
    m_user = me.user();
    m_subscriptions = me.subscriptions();
    m_notifyBot = me.notifyBot();
    m_appPushSettings = me.appPushSettings();

    co_await _syncPreferredLanguageWithUser(generation);
    if (!current())
        co_return;
    _clearInvalidSubscriptionSelection();

    co_await loadFeed(true, false);
    if (!current() || !m_token)
        co_return;

    _startRealtime(token);
    if (m_appPushSettings.isEnabled())
        detach(_registerPushDevice(token), "push registration");
    m_noticeMessage.reset();
    detach(_warmSessionCaches(), "cache warm-up");
}

QCoro::Task<> OstrelController::_warmSessionCaches() {
    auto alive = m_alive;
    const quint64 generation = m_sessionGeneration;
    auto toolkit = refreshTelegramToolkit(false, false);
    auto notifications = loadSystemNotifications(false);
    std::exception_ptr failure;
    try {
        co_await std::move(toolkit);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await std::move(notifications);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!*alive || !sessionCurrent(generation))
        co_return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const OstrelApiException &e) {
            if (e.isUnauthorized())
                co_return;
        } catch (...) {
        }
    }
    notifyListeners();
}

QCoro::Task<> OstrelController::_syncPreferredLanguageWithUser(quint64 generation) {
    if (!m_user)
        co_return;
    const QString userLanguage = _normalizePreferredLanguage(m_user->preferredLanguage());
    try {
        if (_hasStoredPreferredLanguage()) {
            if (!userLanguage.isEmpty() && userLanguage != m_preferredLanguage) {
                co_await _persistPreferredLanguage(userLanguage);
            } else if (userLanguage.isEmpty() && !m_preferredLanguage.isEmpty() && m_token) {
                const QString language = m_preferredLanguage;
                const AppUser updated = co_await m_api.updateProfile(*m_token, language, {}, {}, {});
                if (sessionCurrent(generation))
                    m_user = updated.copyWith(language);
            }
        } else if (m_token) {
            const QString systemLanguage = appLanguageCodeFromLocale(std::nullopt);
            if (userLanguage != systemLanguage) {
                const AppUser updated = co_await m_api.updateProfile(*m_token, systemLanguage, {}, {}, {});
                if (sessionCurrent(generation))
                    m_user = updated.copyWith(QString());
            }
        }
    } catch (...) {
        qCDebug(lcController).noquote() << "language sync failed:" << errorText(std::current_exception());
    }
}

void OstrelController::resetSessionState(bool clearing) {
    m_subscriptions.clear();
    m_feedItems.clear();
    m_systemNotifications.clear();
    m_telegramApis.clear();
    m_telegramAccounts.clear();
    m_unreadSystemNotificationCount = 0;
    m_notifyBot.reset();
    m_toolkitLoaded = false;
    m_toolkitLoad = {};
    m_selectedSubscriptionId.reset();
    m_feedPage = 1;
    m_feedTotal = 0;
    m_pendingRealtimeItemIds.clear();
    m_unseenRealtimeItemIds.clear();
    m_supportRevision = 0;
    m_lastSupportBotId.reset();
    m_lastSupportConversationId.reset();
    m_lastSupportMessageId.reset();
    // A realtime refresh still running belongs to the old session and ends
    // without touching this flag; the new session's refreshes must not wait on it.
    m_feedReloadRunning = false;
    if (clearing) {
        m_searchKeyword.clear();
        m_keywordMode = QStringLiteral("any");
        m_loadingFeed = false;
        m_loadingMore = false;
        m_loadingSystemNotifications = false;
        m_feedReloadPending = false;
    }
}

QCoro::Task<> OstrelController::_acceptSession(AuthSession session) {
    ++m_sessionGeneration;
    m_token = session.token();
    m_user = session.user();
    m_noticeMessage.reset();
    resetSessionState(false);
    co_await m_tokenStore->write(session.token());
    m_preferences->setString(kTokenBaseUrlKey, m_api.baseUrl());
    co_await refreshSession();
}

QCoro::Task<> OstrelController::_clearSession(std::optional<QString> message, bool unregisterPush) {
    ++m_sessionGeneration;
    if (unregisterPush && m_token && !m_token->isEmpty())
        detach(_unregisterPushDevice(*m_token), "push unregistration");
    co_await disposeRealtime();
    m_token.reset();
    m_user.reset();
    resetSessionState(true);
    m_noticeMessage = _localizedMessage(message);
    if (m_tokenStore)
        co_await m_tokenStore->remove();
    if (m_preferences) {
        m_preferences->remove(kTokenKey);
        m_preferences->remove(kTokenBaseUrlKey);
    }
    notifyListeners();
}

QCoro::Task<> OstrelController::disposeRealtime() {
    if (m_realtimeSubscription)
        QObject::disconnect(m_realtimeSubscription);
    m_realtimeSubscription = {};
    if (auto client = std::move(m_realtimeClient)) {
        co_await client->dispose();
        client.release()->deleteLater();
    }
}

QCoro::Task<> OstrelController::signOut() {
    if (m_token && !m_token->isEmpty()) {
        const QString token = *m_token;
        try {
            co_await _unregisterPushDevice(token);
            co_await m_api.logout(token);
        } catch (...) {
            qCDebug(lcController).noquote() << "logout failed:" << errorText(std::current_exception());
        }
    }
    co_await _clearSession(std::nullopt, false);
}

QCoro::Task<> OstrelController::deleteAccount() {
    const QString token = _requireToken();
    notifyListeners();
    try {
        co_await _unregisterPushDevice(token);
        co_await m_api.deleteAccount(token);
        co_await _clearSession(QStringLiteral("账号已注销。"), false);
    } catch (...) {
        notifyListeners();
        throw;
    }
    notifyListeners();
}

QCoro::Task<> OstrelController::completeOnboarding() {
    m_onboardingCompleted = true;
    if (m_preferences)
        m_preferences->setBoolean(kOnboardingKey, true);
    notifyListeners();
    co_return;
}

void OstrelController::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_realtimeSubscription)
        QObject::disconnect(m_realtimeSubscription);
    m_realtimeSubscription = {};
    if (auto client = std::move(m_realtimeClient)) {
        OstrelRealtimeClient *raw = client.release();
        // The client deletes itself once it is closed.
        [](OstrelRealtimeClient *c) -> QCoro::Task<> {
            co_await c->dispose();
            c->deleteLater();
        }(raw);
    }
}

// ---- feed ------------------------------------------------------------------------

QCoro::Task<> OstrelController::_clearSessionIfUnauthorized(const OstrelApiException &error,
                                                            quint64 generation) {
    if (error.isUnauthorized() && sessionCurrent(generation))
        co_await _clearSession(kSessionInvalid);
}

template <typename T>
QCoro::Task<T> OstrelController::_clearingUnauthorized(QCoro::Task<T> call, quint64 generation) {
    std::optional<OstrelApiException> unauthorized;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
            co_return;
        } else {
            co_return co_await std::move(call);
        }
    } catch (const OstrelApiException &e) {
        if (!e.isUnauthorized())
            throw;
        unauthorized = e; // no co_await inside a handler
    }
    co_await _clearSessionIfUnauthorized(*unauthorized, generation);
    throw *unauthorized;
}

QCoro::Task<> OstrelController::loadFeed(bool firstPage, bool notifyBefore) {
    if (!m_token || m_token->isEmpty())
        co_return;
    // A next page on top of a first page still loading would be appended to
    // the wrong list.
    if (!firstPage && m_firstPageLoadsInFlight > 0)
        co_return;
    const QString token = *m_token;
    const quint64 generation = m_sessionGeneration;
    const quint64 serial = ++m_feedLoadSerial;
    if (firstPage) {
        m_latestFirstPageLoad = serial;
        ++m_firstPageLoadsInFlight;
        // A fresh first page supersedes a pending next page.
        if (m_visibleNextPageLoad != 0) {
            m_visibleNextPageLoad = 0;
            m_loadingMore = false;
        }
    } else {
        m_latestNextPageLoad = serial;
    }
    if (notifyBefore) {
        if (firstPage) {
            m_visibleFirstPageLoad = serial;
            m_loadingFeed = true;
        } else {
            m_visibleNextPageLoad = serial;
            m_loadingMore = true;
        }
        notifyListeners();
    }
    auto alive = m_alive;
    const auto stale = [&] {
        if (!*alive || !sessionCurrent(generation))
            return true;
        return firstPage ? serial != m_latestFirstPageLoad
                         : (serial != m_latestNextPageLoad || m_latestFirstPageLoad > serial);
    };
    // Clears this load's own busy flag, when it still shows this load.
    const auto finish = [&] {
        if (!*alive)
            return;
        if (firstPage) {
            --m_firstPageLoadsInFlight;
            if (m_visibleFirstPageLoad == serial) {
                m_visibleFirstPageLoad = 0;
                m_loadingFeed = false;
            }
        } else if (m_visibleNextPageLoad == serial) {
            m_visibleNextPageLoad = 0;
            m_loadingMore = false;
        }
    };

    const qint64 page = firstPage ? 1 : m_feedPage + 1;
    FeedPage result;
    std::exception_ptr failure;
    bool unauthorized = false;
    try {
        result = co_await m_api.getFeed(token, int(page), m_searchKeyword, m_keywordMode,
                                        m_selectedSubscriptionId);
    } catch (const OstrelApiException &e) {
        failure = std::current_exception();
        unauthorized = e.isUnauthorized();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        finish();
        if (!*alive)
            co_return;
        if (unauthorized) {
            if (sessionCurrent(generation))
                co_await _clearSession(kSessionInvalid);
            notifyListeners();
            co_return;
        }
        notifyListeners();
        if (stale())
            co_return;
        std::rethrow_exception(failure);
    }
    finish();
    if (!*alive)
        co_return;
    if (stale()) {
        qCDebug(lcController) << "dropping a stale feed answer page" << page;
        notifyListeners();
        co_return;
    }
    if (firstPage) {
        m_feedItems = result.items();
    } else {
        for (const FeedItem &item : result.items()) {
            const bool present = std::any_of(m_feedItems.begin(), m_feedItems.end(),
                                             [&](const FeedItem &f) { return f.id() == item.id(); });
            if (!present)
                m_feedItems.append(item);
        }
    }
    m_feedPage = result.page();
    m_feedTotal = result.total();
    for (const FeedItem &item : std::as_const(m_feedItems))
        m_unseenRealtimeItemIds.remove(item.id());
    notifyListeners();
}

QCoro::Task<> OstrelController::selectSubscription(std::optional<qint64> subscriptionId) {
    m_selectedSubscriptionId = subscriptionId;
    co_await loadFeed(true);
}

QCoro::Task<> OstrelController::applySearch(QString text) {
    m_searchKeyword = text.trimmed();
    m_keywordMode = QStringLiteral("any");
    co_await loadFeed(true);
}

void OstrelController::_clearInvalidSubscriptionSelection() {
    if (!m_selectedSubscriptionId)
        return;
    const qint64 id = *m_selectedSubscriptionId;
    const bool valid =
        std::any_of(m_subscriptions.begin(), m_subscriptions.end(),
                    [&](const SubscriptionRecord &s) { return s.id() == id && s.isEnabled(); });
    if (!valid)
        m_selectedSubscriptionId.reset();
}

void OstrelController::_requestRealtimeFeedRefresh(std::optional<qint64> itemId) {
    if (itemId)
        m_pendingRealtimeItemIds.insert(*itemId);
    m_feedReloadPending = true;
    detach(_drainRealtimeFeedReloads(), "realtime feed refresh");
}

QCoro::Task<> OstrelController::_drainRealtimeFeedReloads() {
    if (m_feedReloadRunning || !isAuthenticated())
        co_return;
    auto alive = m_alive;
    const quint64 generation = m_sessionGeneration;
    m_feedReloadRunning = true;
    // Let the rest of the current turn of the event loop pass first: frames
    // that arrive in one read are delivered back to back, and their requests
    // then join this first pass instead of queueing a second reload.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    while (*alive && sessionCurrent(generation) && m_feedReloadPending && isAuthenticated()) {
        m_feedReloadPending = false;
        const QList<qint64> taken = m_pendingRealtimeItemIds.values();
        m_pendingRealtimeItemIds.clear();
        QStringList idTexts;
        for (qint64 id : taken)
            idTexts << QString::number(id);
        qCDebug(lcControllerRealtime).noquote()
            << "[ostrel-realtime] feed refresh start item_ids=" + idTexts.join(QLatin1Char(','));
        try {
            co_await loadFeed(true, false);
            for (qint64 id : taken) {
                if (!*alive || !sessionCurrent(generation))
                    break;
                const bool present = std::any_of(m_feedItems.begin(), m_feedItems.end(),
                                                 [&](const FeedItem &f) { return f.id() == id; });
                if (present)
                    m_unseenRealtimeItemIds.remove(id);
                else if (!m_searchKeyword.isEmpty() || m_selectedSubscriptionId)
                    m_unseenRealtimeItemIds.insert(id);
                else
                    co_await _prependRealtimeItem(id);
            }
            if (!*alive)
                co_return;
            qCDebug(lcControllerRealtime).noquote()
                << QStringLiteral("[ostrel-realtime] feed refresh done items=%1 total=%2 unseen=%3")
                       .arg(m_feedItems.size())
                       .arg(m_feedTotal)
                       .arg(m_unseenRealtimeItemIds.size());
            notifyListeners();
        } catch (...) {
            if (!*alive)
                co_return;
            qCDebug(lcControllerRealtime).noquote()
                << "[ostrel-realtime] feed refresh failed:" << errorText(std::current_exception());
            if (sessionCurrent(generation))
                for (qint64 id : taken)
                    m_pendingRealtimeItemIds.insert(id);
        }
    }
    if (!*alive)
        co_return;
    if (sessionCurrent(generation))
        m_feedReloadRunning = false;
    if (m_feedReloadPending && isAuthenticated() && !m_feedReloadRunning)
        detach(_drainRealtimeFeedReloads(), "realtime feed refresh");
}

QCoro::Task<> OstrelController::_prependRealtimeItem(qint64 itemId) {
    const auto has = [&] {
        return std::any_of(m_feedItems.begin(), m_feedItems.end(),
                           [&](const FeedItem &f) { return f.id() == itemId; });
    };
    if (has())
        co_return;
    const quint64 generation = m_sessionGeneration;
    try {
        const FeedItem item = co_await fetchFeedItem(itemId);
        if (!sessionCurrent(generation))
            co_return;
        QList<FeedItem> items{item};
        for (const FeedItem &f : std::as_const(m_feedItems))
            if (f.id() != itemId)
                items.append(f);
        m_feedItems = items;
        notifyListeners();
    } catch (const OstrelApiException &) {
    }
}

QCoro::Task<> OstrelController::showUnseenRealtimeMessages() {
    const QList<qint64> taken = m_unseenRealtimeItemIds.values();
    m_searchKeyword.clear();
    m_keywordMode = QStringLiteral("any");
    m_selectedSubscriptionId.reset();
    co_await loadFeed(true);
    for (qint64 id : taken) {
        const bool present = std::any_of(m_feedItems.begin(), m_feedItems.end(),
                                         [&](const FeedItem &f) { return f.id() == id; });
        if (!present)
            co_await _prependRealtimeItem(id);
    }
    m_unseenRealtimeItemIds.clear();
    notifyListeners();
}

QCoro::Task<FeedItem> OstrelController::fetchFeedItem(qint64 itemId) {
    const QString token = _requireToken();
    const quint64 generation = m_sessionGeneration;
    QCoro::Task<FeedItem> call = m_api.getFeedItem(token, itemId);
    co_return co_await _clearingUnauthorized(std::move(call), generation);
}

QCoro::Task<QByteArray> OstrelController::fetchFeedMedia(QString mediaUrl) {
    const QString token = _requireToken();
    co_return co_await m_api.getFeedMedia(token, mediaUrl);
}

QCoro::Task<> OstrelController::deleteFeedItems(QList<qint64> itemIds) {
    QList<qint64> ids;
    for (qint64 id : itemIds)
        if (id > 0 && !ids.contains(id))
            ids.append(id);
    if (ids.isEmpty())
        co_return;
    const QString token = _requireToken();
    const quint64 generation = m_sessionGeneration;
    QCoro::Task<> call =
        ids.size() == 1 ? m_api.deleteFeedItem(token, ids.first()) : m_api.deleteFeedItems(token, ids);
    co_await _clearingUnauthorized(std::move(call), generation);
    if (!sessionCurrent(generation))
        co_return;
    m_feedItems.erase(std::remove_if(m_feedItems.begin(), m_feedItems.end(),
                                     [&](const FeedItem &f) { return ids.contains(f.id()); }),
                      m_feedItems.end());
    for (qint64 id : ids) {
        m_pendingRealtimeItemIds.remove(id);
        m_unseenRealtimeItemIds.remove(id);
    }
    m_feedTotal = std::max<qint64>(0, m_feedTotal - ids.size());
    notifyListeners();
}

QCoro::Task<> OstrelController::clearFeed() {
    const QString token = _requireToken();
    const quint64 generation = m_sessionGeneration;
    QCoro::Task<> call = m_api.clearFeed(token);
    co_await _clearingUnauthorized(std::move(call), generation);
    if (!sessionCurrent(generation))
        co_return;
    m_feedItems.clear();
    m_feedPage = 1;
    m_feedTotal = 0;
    m_pendingRealtimeItemIds.clear();
    m_unseenRealtimeItemIds.clear();
    notifyListeners();
}

// ---- subscriptions ------------------------------------------------------------------

// The body's coroutine lives in this frame, so it may capture by reference.
template <typename F> QCoro::Task<> OstrelController::_runClearingUnauthorized(F body) {
    // The session the operation starts in, not whichever holds the token
    // when a late answer arrives.
    const quint64 generation = m_sessionGeneration;
    QCoro::Task<> call = body();
    co_await _clearingUnauthorized(std::move(call), generation);
}

QCoro::Task<> OstrelController::createSubscription(SubscriptionInput input) {
    const QString token = _requireToken();
    co_await _runClearingUnauthorized([&]() -> QCoro::Task<> {
        co_await m_api.createSubscription(token, input.enabled, normalizeKeywords(input.keywordsText),
                                          input.sourceChatId.trimmed(), input.sourceChatTitle.trimmed(),
                                          input.sourceCode.trimmed());
        co_await _reloadSubscriptionsAndFeed();
    });
}

QCoro::Task<> OstrelController::updateSubscription(SubscriptionRecord record, SubscriptionInput input) {
    const QString token = _requireToken();
    co_await _runClearingUnauthorized([&]() -> QCoro::Task<> {
        co_await m_api.updateSubscription(token, record.id(), input.enabled,
                                          normalizeKeywords(input.keywordsText), input.sourceChatId.trimmed(),
                                          input.sourceChatTitle.trimmed(), input.sourceCode.trimmed());
        co_await _reloadSubscriptionsAndFeed();
    });
}

QCoro::Task<> OstrelController::toggleSubscription(SubscriptionRecord record, bool enabled) {
    SubscriptionInput input;
    input.enabled = enabled;
    // Older records carry one keyword and an empty list.
    input.keywordsText =
        record.keywords().isEmpty() ? record.keyword() : record.keywords().join(QStringLiteral(", "));
    input.sourceChatId = record.sourceChatId();
    input.sourceChatTitle = record.sourceChatTitle();
    input.sourceCode = record.sourceCode();
    co_await updateSubscription(record, input);
}

QCoro::Task<> OstrelController::deleteSubscription(qint64 subscriptionId) {
    const QString token = _requireToken();
    co_await _runClearingUnauthorized([&]() -> QCoro::Task<> {
        co_await m_api.deleteSubscription(token, subscriptionId);
        if (m_selectedSubscriptionId == subscriptionId)
            m_selectedSubscriptionId.reset();
        co_await _reloadSubscriptionsAndFeed();
    });
}

QCoro::Task<> OstrelController::_reloadSubscriptionsAndFeed() {
    const QString token = _requireToken();
    const quint64 generation = m_sessionGeneration;
    auto subscriptions = co_await m_api.getSubscriptions(token);
    if (!sessionCurrent(generation))
        co_return;
    m_subscriptions = subscriptions;
    _clearInvalidSubscriptionSelection();
    co_await loadFeed(true, false);
    notifyListeners();
    _refreshSystemNotificationsQuietly();
}

QCoro::Task<QList<TelegramDialogItem>> OstrelController::loadSubscriptionSources() {
    auto alive = m_alive;
    co_await refreshTelegramToolkit(false, false);
    if (!*alive)
        co_return QList<TelegramDialogItem>();
    const QString token = _requireToken();
    const quint64 generation = m_sessionGeneration;
    QList<TelegramAccountRecord> accounts;
    for (const auto &account : std::as_const(m_telegramAccounts))
        if (account.isAuthorized())
            accounts.append(account);
    if (accounts.isEmpty())
        throw OstrelApiException(QStringLiteral("请先在 Telegram API 详情中完成账号登录。"));

    QList<TelegramDialogItem> kept;
    std::optional<OstrelApiException> firstError;
    for (const auto &account : accounts) {
        QJsonObject answer;
        std::optional<OstrelApiException> unauthorized;
        try {
            answer = co_await m_api.telegramAccountDialogs(token, account.id());
        } catch (const OstrelApiException &e) {
            if (e.isUnauthorized()) {
                unauthorized = e;
            } else {
                if (!firstError)
                    firstError = e;
                continue;
            }
        }
        if (unauthorized) {
            co_await _clearSessionIfUnauthorized(*unauthorized, generation);
            throw *unauthorized;
        }
        QJsonValue list = answer.value(QLatin1String("items"));
        if (list.isUndefined() || list.isNull())
            list = answer.value(QLatin1String("dialogs"));
        if (list.isUndefined() || list.isNull())
            list = answer.value(QLatin1String("data"));
        if (list.isUndefined() || list.isNull())
            list = QJsonArray();
        if (!list.isArray())
            continue;
        for (const QJsonValue &value : list.toArray()) {
            if (!value.isObject())
                continue;
            const TelegramDialogItem dialog = TelegramDialogItem::fromJson(value.toObject());
            if (!(dialog.isChannel() || dialog.isGroup()) || dialog.chatId() == 0)
                continue;
            const bool seen = std::any_of(kept.begin(), kept.end(), [&](const TelegramDialogItem &d) {
                return d.chatId() == dialog.chatId();
            });
            if (!seen)
                kept.append(dialog);
        }
    }
    if (kept.isEmpty()) {
        if (firstError)
            throw *firstError;
        throw OstrelApiException(
            QStringLiteral("当前 Telegram 账号没有可用的群组或频道，请先在 API 详情中刷新会话。"));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const TelegramDialogItem &a, const TelegramDialogItem &b) {
        if (a.isGroup() != b.isGroup())
            return a.isGroup();
        return a.title().toLower() < b.title().toLower();
    });
    co_return kept;
}

// ---- realtime ---------------------------------------------------------------------------

void OstrelController::_startRealtime(const QString &token) {
    if (!m_realtimeClient) {
        qCDebug(lcControllerRealtime).noquote()
            << QStringLiteral("[ostrel-realtime] create client base_url=%1 token_len=%2")
                   .arg(m_api.baseUrl())
                   .arg(token.size());
        m_realtimeClient =
            m_options.createRealtimeClient ? m_options.createRealtimeClient() : m_api.createRealtimeClient();
        m_realtimeSubscription = connect(m_realtimeClient.get(), &OstrelRealtimeClient::events, this,
                                         &OstrelController::_handleRealtimeEvent);
    } else {
        qCDebug(lcControllerRealtime).noquote()
            << QStringLiteral("[ostrel-realtime] restart existing client base_url=%1 token_len=%2")
                   .arg(m_api.baseUrl())
                   .arg(token.size());
    }
    m_realtimeClient->start(token);
}

void OstrelController::_handleRealtimeEvent(const OstrelRealtimeEvent &event) {
    try {
        qCDebug(lcControllerRealtime).noquote()
            << QStringLiteral(
                   "[ostrel-realtime] controller event type=%1 bot_id=%2 conversation_id=%3 message_id=%4")
                   .arg(event.type, idText(event.botId), idText(event.conversationId),
                        idText(event.messageId));
        if (event.type == OstrelRealtimeEvent::kFeedUpdated) {
            _requestRealtimeFeedRefresh(event.itemId);
        } else if (event.type == OstrelRealtimeEvent::kConnected) {
            _requestRealtimeFeedRefresh();
        } else if (event.type == OstrelRealtimeEvent::kAdminCustom) {
            _showRealtimeNotification(event);
        } else if (event.type == OstrelRealtimeEvent::kSupportMessage) {
            m_lastSupportBotId = event.botId;
            m_lastSupportConversationId = event.conversationId;
            m_lastSupportMessageId = event.messageId;
            ++m_supportRevision;
            qCDebug(lcControllerRealtime).noquote()
                << QStringLiteral(
                       "[ostrel-realtime] support revision=%1 bot_id=%2 conversation_id=%3 message_id=%4")
                       .arg(m_supportRevision)
                       .arg(idText(event.botId), idText(event.conversationId), idText(event.messageId));
            notifyListeners();
        } else if (event.type == OstrelRealtimeEvent::kSystemNotification) {
            if (event.unreadCount) {
                m_unreadSystemNotificationCount = *event.unreadCount;
                notifyListeners();
            }
            [](OstrelController *self) -> QCoro::Task<> {
                try {
                    co_await self->loadSystemNotifications(false);
                } catch (...) {
                    qCDebug(lcControllerRealtime).noquote()
                        << "[ostrel-realtime] system notification refresh failed: " +
                               errorText(std::current_exception());
                }
            }(this);
        }
    } catch (...) {
        qCWarning(lcControllerRealtime).noquote()
            << "realtime event handling failed:" << errorText(std::current_exception());
    }
}

void OstrelController::_showRealtimeNotification(const OstrelRealtimeEvent &event) {
    QStringList parts;
    const QString title = event.title.value_or(QString()).trimmed();
    const QString body = event.body.value_or(QString()).trimmed();
    if (!title.isEmpty())
        parts << title;
    if (!body.isEmpty())
        parts << body;
    const QString text = parts.join(QLatin1Char('\n'));
    if (!text.isEmpty())
        Q_EMIT realtimeNotification(text);
}

// ---- Telegram ----------------------------------------------------------------------------

QCoro::Task<bool> OstrelController::runToolkitLoad(QString token, quint64 generation) {
    // The answers may arrive after the controller is gone.
    auto alive = m_alive;
    auto apis = m_api.listTelegramApis(token);
    auto accounts = m_api.listTelegramAccounts(token);
    std::exception_ptr failure;
    QList<TelegramApiCredential> apiList;
    QList<TelegramAccountRecord> accountList;
    try {
        apiList = co_await std::move(apis);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        accountList = co_await std::move(accounts);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (!*alive)
        co_return false;
    if (!failure) {
        if (sessionCurrent(generation)) {
            m_telegramApis = apiList;
            m_telegramAccounts = accountList;
            m_toolkitLoaded = true;
        }
        co_return true;
    }
    bool unauthorized = false;
    try {
        std::rethrow_exception(failure);
    } catch (const OstrelApiException &e) {
        unauthorized = e.isUnauthorized();
    } catch (...) {
    }
    if (!unauthorized)
        std::rethrow_exception(failure);
    if (sessionCurrent(generation))
        co_await _clearSession(kSessionInvalid);
    co_return false;
}

QCoro::Task<> OstrelController::refreshTelegramToolkit(bool force, bool notify) {
    if (!m_token || m_token->isEmpty())
        co_return;
    auto alive = m_alive;
    if (!force && m_toolkitLoaded) {
        if (notify)
            notifyListeners();
        co_return;
    }
    if (m_toolkitLoad.isValid()) {
        const SharedTask<bool> running = m_toolkitLoad;
        if (!force) {
            co_await running;
            if (!*alive)
                co_return;
            if (notify)
                notifyListeners();
            co_return;
        }
        // A forced refresh follows a change the running load may predate:
        // wait for it, then load again (or join the reload another started).
        try {
            co_await running;
        } catch (...) {
        }
        if (!*alive || !m_token || m_token->isEmpty())
            co_return;
        if (m_toolkitLoad.isValid() && !(m_toolkitLoad == running)) {
            const SharedTask<bool> next = m_toolkitLoad;
            co_await next;
            if (!*alive)
                co_return;
            if (notify)
                notifyListeners();
            co_return;
        }
    }
    const SharedTask<bool> load = SharedTask<bool>::start(runToolkitLoad(*m_token, m_sessionGeneration));
    m_toolkitLoad = load;
    std::exception_ptr failure;
    try {
        co_await load;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (m_toolkitLoad == load)
        m_toolkitLoad = {};
    if (notify)
        notifyListeners();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<TelegramApiCredential> OstrelController::createTelegramApi(QString name, QString username,
                                                                       qint64 apiId, QString apiHash,
                                                                       QString phone) {
    const QString token = _requireToken();
    auto created = co_await m_api.createTelegramApi(token, apiHash, apiId, name, phone, username);
    co_await refreshTelegramToolkit(true);
    co_return created;
}

QCoro::Task<TelegramApiCredential> OstrelController::updateTelegramApi(qint64 credentialId, QString name,
                                                                       QString username, qint64 apiId,
                                                                       std::optional<QString> apiHash,
                                                                       QString phone) {
    const QString token = _requireToken();
    auto updated =
        co_await m_api.updateTelegramApi(token, credentialId, apiHash, apiId, name, phone, username);
    co_await refreshTelegramToolkit(true);
    co_return updated;
}

QCoro::Task<> OstrelController::deleteTelegramApi(qint64 credentialId) {
    const QString token = _requireToken();
    co_await m_api.deleteTelegramApi(token, credentialId);
    co_await refreshTelegramToolkit(true);
}

QCoro::Task<TelegramAccountRecord> OstrelController::createTelegramAccount(qint64 apiId, QString name,
                                                                           QString phone) {
    const QString token = _requireToken();
    auto created = co_await m_api.createTelegramAccount(token, apiId, name, phone);
    co_await refreshTelegramToolkit(true);
    co_return created;
}

QCoro::Task<TelegramAccountRecord> OstrelController::updateTelegramAccount(qint64 accountId,
                                                                           QList<qint64> listenChatIds) {
    const QString token = _requireToken();
    const quint64 generation = m_sessionGeneration;
    auto record = co_await m_api.updateTelegramAccount(token, accountId, listenChatIds);
    if (sessionCurrent(generation)) {
        for (auto &account : m_telegramAccounts)
            if (account.id() == record.id())
                account = record;
        notifyListeners();
    }
    co_return record;
}

QCoro::Task<TelegramAccountRecord> OstrelController::reloadTelegramAccount(qint64 accountId) {
    const QString token = _requireToken();
    const quint64 generation = m_sessionGeneration;
    auto record = co_await m_api.getTelegramAccount(token, accountId);
    if (sessionCurrent(generation)) {
        auto it = std::find_if(m_telegramAccounts.begin(), m_telegramAccounts.end(),
                               [&](const TelegramAccountRecord &a) { return a.id() == record.id(); });
        if (it != m_telegramAccounts.end())
            *it = record;
        else
            m_telegramAccounts.append(record);
        notifyListeners();
    }
    co_return record;
}

QCoro::Task<QJsonObject> OstrelController::runTelegramAccountAction(qint64 accountId, QString action,
                                                                    std::optional<JsonBody> body) {
    const QString token = _requireToken();
    auto answer = co_await m_api.telegramAccountAction(token, accountId, action, std::move(body));
    co_await reloadTelegramAccount(accountId);
    co_return answer;
}

QCoro::Task<QJsonObject> OstrelController::loadTelegramDialogs(qint64 accountId) {
    const QString token = _requireToken();
    co_return co_await m_api.telegramAccountDialogs(token, accountId);
}

// ---- bots --------------------------------------------------------------------------------

QCoro::Task<QList<NotifyBotSettings>> OstrelController::loadNotifyBots() {
    const QString token = _requireToken();
    const quint64 generation = m_sessionGeneration;
    auto bots = co_await m_api.listNotifyBots(token);
    if (sessionCurrent(generation)) {
        auto it =
            std::find_if(bots.begin(), bots.end(), [](const NotifyBotSettings &b) { return b.isDefault(); });
        if (it != bots.end())
            m_notifyBot = *it;
        else if (!bots.isEmpty())
            m_notifyBot = bots.first();
        else
            m_notifyBot.reset();
        notifyListeners();
    }
    co_return bots;
}

QCoro::Task<NotifyBotSettings> OstrelController::createNotifyBot() {
    const QString token = _requireToken();
    auto bot = co_await m_api.createNotifyBot(token);
    co_await loadNotifyBots();
    co_return bot;
}

QCoro::Task<NotifyBotSettings> OstrelController::saveNotifyBotById(qint64 botId,
                                                                   std::optional<QString> botToken,
                                                                   bool enabled, bool skipSaveProbe,
                                                                   std::optional<QString> notifyStart,
                                                                   std::optional<QString> notifyEnd,
                                                                   std::optional<QString> offHoursMessage) {
    const QString token = _requireToken();
    auto bot = co_await m_api.updateNotifyBotById(token, botId, botToken, enabled, notifyEnd, notifyStart,
                                                  offHoursMessage, skipSaveProbe);
    co_await loadNotifyBots();
    co_return bot;
}

QCoro::Task<> OstrelController::deleteNotifyBotById(qint64 botId) {
    const QString token = _requireToken();
    co_await m_api.deleteNotifyBotById(token, botId);
    co_await loadNotifyBots();
}

QCoro::Task<NotifyBotSettings> OstrelController::ensureTelegramApiNotifyBot(qint64 credentialId) {
    const QString token = _requireToken();
    co_return co_await m_api.getTelegramApiNotifyBot(token, credentialId);
}

QCoro::Task<QList<NotifyBotRecipient>> OstrelController::loadNotifyBotRecipients(qint64 botId) {
    const QString token = _requireToken();
    co_return co_await m_api.listNotifyBotRecipients(token, botId);
}

QCoro::Task<NotifyBotRecipientsAndSchedules>
OstrelController::saveNotifyBotRecipientsAndSchedules(qint64 botId, QList<NotifyBotRecipient> list) {
    const QString token = _requireToken();
    co_return co_await m_api.replaceNotifyBotRecipientsAndSchedules(token, botId, list);
}

QCoro::Task<NotifyBotRecipient> OstrelController::updateNotifyBotRecipient(qint64 botId, qint64 recipientId,
                                                                           bool enabled) {
    const QString token = _requireToken();
    co_return co_await m_api.updateNotifyBotRecipient(token, botId, recipientId, enabled);
}

QCoro::Task<QList<NotifyBotRoute>> OstrelController::loadNotifyBotRoutes() {
    const QString token = _requireToken();
    co_return co_await m_api.listNotifyBotRoutes(token);
}

QCoro::Task<> OstrelController::saveNotifyBotRoute(qint64 telegramChatId, std::optional<qint64> notifyBotId) {
    const QString token = _requireToken();
    co_await m_api.setNotifyBotRoute(token, telegramChatId, notifyBotId);
}

QCoro::Task<> OstrelController::saveNotifyBotRule(qint64 notifyBotId) {
    const QString token = _requireToken();
    co_await m_api.saveNotifyBotRule(token, notifyBotId);
}

QCoro::Task<NotifyBotRelayStats> OstrelController::loadNotifyBotRelayStats(qint64 botId, QString range) {
    const QString token = _requireToken();
    co_return co_await m_api.getNotifyBotRelayStats(token, botId, range);
}

// ---- push and system notifications ----------------------------------------------------------

QCoro::Task<AppPushSettings> OstrelController::loadAppPushSettings() {
    const QString token = _requireToken();
    auto settings = co_await m_api.getAppPushSettings(token);
    m_appPushSettings = settings;
    notifyListeners();
    co_return settings;
}

QCoro::Task<AppPushSettings> OstrelController::saveAppPushSettings(AppPushSettingsInput input) {
    const QString token = _requireToken();
    auto saved = co_await m_api.updateAppPushSettings(token, input.dndEnabled, input.dndEnd, input.dndStart,
                                                      input.isEnabled, input.notifyEnd, input.notifyStart);
    m_appPushSettings = saved;
    notifyListeners();
    if (saved.isEnabled())
        detach(_registerPushDevice(token), "push registration");
    _refreshSystemNotificationsQuietly();
    co_return saved;
}

QCoro::Task<> OstrelController::_registerPushDevice(QString token) {
    auto alive = m_alive;
    try {
        qCDebug(lcControllerPush) << "[AppPush] session registration scheduled";
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(m_options.pushRegistrationDelayMs);
        co_await timer;
        if (!*alive)
            co_return;
        if (m_pushService)
            co_await m_pushService->registerForSession(m_api, token);
    } catch (...) {
        qCWarning(lcControllerPush).noquote()
            << "[AppPush] session registration failed: " + errorText(std::current_exception());
    }
}

QCoro::Task<> OstrelController::_unregisterPushDevice(QString token) {
    try {
        if (m_pushService)
            co_await m_pushService->unregisterForSession(m_api, token);
    } catch (...) {
    }
}

void OstrelController::_refreshSystemNotificationsQuietly() {
    if (!m_token || m_token->isEmpty())
        return;
    [](OstrelController *self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        try {
            co_await self->loadSystemNotifications(false);
        } catch (...) {
            if (*alive)
                qCDebug(lcController).noquote()
                    << "quiet system notification refresh failed:" << errorText(std::current_exception());
        }
    }(this, m_alive);
}

QCoro::Task<> OstrelController::loadSystemNotifications(bool notifyBefore) {
    if (!m_token || m_token->isEmpty())
        co_return;
    const QString token = *m_token;
    const quint64 generation = m_sessionGeneration;
    const quint64 serial = ++m_systemNotificationLoadSerial;
    auto alive = m_alive;
    if (notifyBefore) {
        m_loadingSystemNotifications = true;
        notifyListeners();
    }
    SystemNotificationPageData page;
    std::optional<OstrelApiException> unauthorized;
    try {
        page = co_await m_api.getSystemNotifications(token);
    } catch (const OstrelApiException &e) {
        if (!e.isUnauthorized()) {
            if (*alive) {
                m_loadingSystemNotifications = false;
                notifyListeners();
            }
            throw;
        }
        unauthorized = e;
    } catch (...) {
        if (*alive) {
            m_loadingSystemNotifications = false;
            notifyListeners();
        }
        throw;
    }
    if (!*alive)
        co_return;
    if (unauthorized) {
        if (sessionCurrent(generation))
            co_await _clearSession(kSessionInvalid);
        m_loadingSystemNotifications = false;
        notifyListeners();
        co_return;
    }
    if (sessionCurrent(generation) && serial == m_systemNotificationLoadSerial) {
        m_systemNotifications = page.items();
        m_unreadSystemNotificationCount = page.unreadCount();
    }
    m_loadingSystemNotifications = false;
    notifyListeners();
}

QCoro::Task<> OstrelController::markSystemNotificationsAsSeen() {
    if (!m_token || m_token->isEmpty())
        co_return;
    const quint64 generation = m_sessionGeneration;
    co_await m_api.markSystemNotificationsRead(*m_token);
    if (!sessionCurrent(generation))
        co_return;
    const QDateTime now = QDateTime::currentDateTime();
    for (auto &n : m_systemNotifications) {
        if (n.readAt())
            continue;
        n = SystemNotificationRecord(n.id(), n.category(), n.fingerprint(), n.tone(), n.title(), n.body(),
                                     n.actionType(), n.payload(), now, n.createdAt(), n.updatedAt());
    }
    m_unreadSystemNotificationCount = 0;
    notifyListeners();
}

// ---- customer service and feedback ------------------------------------------------------------

QCoro::Task<QList<ChannelBot>> OstrelController::loadChannelBots() {
    const QString token = _requireToken();
    co_return co_await m_api.listChannelBots(token);
}

QCoro::Task<QList<ChannelSupportConversation>> OstrelController::loadChannelSupportConversations() {
    const QString token = _requireToken();
    co_return co_await m_api.listChannelSupportConversations(token);
}

QCoro::Task<QList<ChannelSupportMessage>> OstrelController::loadChannelSupportMessages(qint64 conversationId,
                                                                                       bool markRead) {
    const QString token = _requireToken();
    co_return co_await m_api.listChannelSupportMessages(token, conversationId, markRead);
}

QCoro::Task<ChannelSupportMessage>
OstrelController::replyChannelSupportConversation(qint64 conversationId, QString text, QString mediaType,
                                                  QString mediaUrl, QString fileName) {
    const QString token = _requireToken();
    co_return co_await m_api.replyChannelSupportConversation(token, conversationId, fileName, mediaType,
                                                             mediaUrl, text.trimmed());
}

QCoro::Task<ChannelUploadResult> OstrelController::uploadChannelMedia(QByteArray bytes, QString fileName) {
    const QString token = _requireToken();
    co_return co_await m_api.uploadChannelMedia(token, bytes, fileName);
}

QCoro::Task<ChannelBot> OstrelController::createChannelBot(std::optional<qint64> accountId, QString botToken,
                                                           QString name) {
    const QString token = _requireToken();
    co_return co_await m_api.createChannelBot(token, accountId, botToken.trimmed(), name.trimmed(),
                                              QString());
}

QCoro::Task<ChannelBot> OstrelController::updateChannelBot(qint64 botId, std::optional<qint64> accountId,
                                                           std::optional<QString> botToken, bool clearAccount,
                                                           QString name, QString status,
                                                           bool supportEnabled) {
    const QString token = _requireToken();
    if (botToken)
        botToken = botToken->trimmed();
    co_return co_await m_api.updateChannelBot(token, botId, accountId, botToken, clearAccount, name.trimmed(),
                                              status, supportEnabled, QString());
}

QCoro::Task<> OstrelController::submitFeedback(QString content, QList<FeedbackAttachmentInput> attachments) {
    const QString token = _requireToken();
    co_await m_api.submitFeedback(token, content.trimmed(), attachments);
}

// ---- sign-in, bindings, profile ---------------------------------------------------------------

QCoro::Task<> OstrelController::signIn(QCoro::Task<AuthSession> call) {
    m_authBusy = true;
    notifyListeners();
    std::exception_ptr failure;
    try {
        AuthSession session = co_await std::move(call);
        co_await _acceptSession(std::move(session));
    } catch (...) {
        failure = std::current_exception();
    }
    m_authBusy = false;
    notifyListeners();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> OstrelController::withAuthBusy(QCoro::Task<> call) {
    m_authBusy = true;
    notifyListeners();
    std::exception_ptr failure;
    try {
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    m_authBusy = false;
    notifyListeners();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> OstrelController::signInWithGoogle(QString idToken) {
    co_await signIn(m_api.loginWithGoogle(idToken));
}
QCoro::Task<> OstrelController::signInWithTelegram(QString code, QString codeVerifier, QString redirectUri) {
    co_await signIn(m_api.loginWithTelegramOidc(code, codeVerifier, redirectUri));
}
QCoro::Task<> OstrelController::signInWithEmail(QString email, QString password) {
    co_await signIn(m_api.loginWithEmail(email, password));
}
QCoro::Task<> OstrelController::signInWithEmailCode(QString email, QString code) {
    co_await signIn(m_api.loginWithEmailCode(code, email));
}
QCoro::Task<> OstrelController::registerWithEmail(QString email, QString code, QString password) {
    co_await signIn(m_api.registerWithEmail(code, email, password));
}
QCoro::Task<> OstrelController::sendEmailLoginCode(QString email) {
    co_await withAuthBusy(m_api.sendEmailCode(email, QStringLiteral("email_login")));
}
QCoro::Task<> OstrelController::sendEmailResetCode(QString email) {
    co_await withAuthBusy(m_api.sendEmailCode(email, QStringLiteral("login_reset")));
}
QCoro::Task<> OstrelController::sendEmailRegisterCode(QString email) {
    co_await withAuthBusy(m_api.sendEmailCode(email, QStringLiteral("register")));
}

QCoro::Task<> OstrelController::resetEmailPassword(QString email, QString code, QString newPassword) {
    co_await withAuthBusy([](OstrelController *self, QString e, QString c, QString p) -> QCoro::Task<> {
        co_await self->m_api.resetEmailPassword(c, e, p);
        self->m_noticeMessage = self->_localizedMessage(QStringLiteral("密码已重置，请使用新密码登录。"));
    }(this, email, code, newPassword));
}

QCoro::Task<> OstrelController::applyUserChange(QCoro::Task<AppUser> call, QString notice) {
    notifyListeners();
    std::exception_ptr failure;
    const quint64 generation = m_sessionGeneration;
    try {
        AppUser updated = co_await std::move(call);
        if (sessionCurrent(generation)) {
            m_user = updated;
            m_noticeMessage = _localizedMessage(notice);
        }
        notifyListeners();
    } catch (...) {
        failure = std::current_exception();
    }
    notifyListeners();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> OstrelController::bindEmail(QString email, QString code, QString password) {
    const QString token = _requireToken();
    co_await applyUserChange(m_api.bindEmail(token, code, email, password),
                             QStringLiteral("邮箱登录已绑定。"));
}

QCoro::Task<> OstrelController::sendEmailBindCode(QString email) {
    const QString token = _requireToken();
    co_await m_api.sendEmailBindCode(token, email);
}

QCoro::Task<> OstrelController::bindApple(QString, std::optional<QString>, std::optional<QString>,
                                          std::optional<QString>) {
    _requireToken();
    // Apple sign-in has no service operation in this build.
    notifyListeners();
    notifyListeners();
    throw OstrelApiException(QStringLiteral("Apple 登录失败：当前平台不可用"));
    co_return;
}

QCoro::Task<> OstrelController::bindGoogle(QString idToken) {
    const QString token = _requireToken();
    co_await applyUserChange(m_api.bindGoogle(token, idToken), QStringLiteral("Google 登录已绑定。"));
}

QCoro::Task<> OstrelController::changeEmailPassword(bool hadPassword, QString oldPassword,
                                                    QString newPassword) {
    const QString token = _requireToken();
    co_await applyUserChange(m_api.changeEmailPassword(token, oldPassword, newPassword),
                             hadPassword ? QStringLiteral("密码已修改。") : QStringLiteral("密码已设置。"));
}

QCoro::Task<> OstrelController::updateProfile(ProfileUpdate update) {
    const QString token = _requireToken();
    notifyListeners();
    const std::optional<AppUser> previousUser = m_user;
    const QString previousLanguage = m_preferredLanguage;
    std::optional<QString> language;
    if (update.preferredLanguage) {
        language = _normalizePreferredLanguage(update.preferredLanguage);
        co_await _persistPreferredLanguage(*language);
        if (m_user)
            m_user = m_user->copyWith(*language);
        notifyListeners();
    }
    std::exception_ptr failure;
    try {
        const AppUser updated = co_await m_api.updateProfile(token, language, update.displayName,
                                                             update.firstName, update.lastName);
        m_user = language ? updated.copyWith(*language) : updated;
        m_noticeMessage =
            _localizedMessage(language ? QStringLiteral("语言已更新。") : QStringLiteral("资料已更新。"));
        notifyListeners();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && language) {
        co_await _persistPreferredLanguage(previousLanguage);
        if (previousUser)
            m_user = previousUser;
        notifyListeners();
    }
    notifyListeners();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> OstrelController::setPreferredLanguage(QString code) {
    const QString normalized = _normalizePreferredLanguage(code);
    co_await _persistPreferredLanguage(normalized);
    m_api.setLanguageCode(appLanguageCodeFromLocale(locale()));
    notifyListeners();
    if (isAuthenticated()) {
        ProfileUpdate update;
        update.preferredLanguage = normalized;
        co_await updateProfile(update);
    }
}
