/*
 * Owns the session: the token, the user, the language preference and the notice shown for them.
 * Start-up and sign-in both lead to refreshSession(), which fetches the user and then, through the
 * hooks, fills the other areas, loads the feed and starts the realtime and push services.
 * m_generation ties this together: it grows whenever a session is accepted or cleared, and a
 * coroutine compares it after an await to learn whether its answer still counts. initialize() has
 * to run before any sign-in, since accepting a session uses the token store and the preferences
 * without a check.
 */
#include "state/session_state.h"

#include "base/config/preferences_store.h"
#include "base/utils/error_text.h"
#include "core/i18n/app_l10n.h"
#include "core/i18n/app_message_localizer.h"
#include "state/state_logging.h"

#include <QJsonDocument>

namespace {

// Source texts in Chinese. _localizedMessage() translates them when a notice is set, while
// kNotSignedIn goes into an exception as it stands.
const QString kNotSignedIn = QStringLiteral("尚未登录。");
const QString kSessionInvalid = QStringLiteral("登录已失效，请重新登录。");
const QString kSessionExpired = QStringLiteral("登录已过期，请重新登录。");
const QString kConnectFailed = QStringLiteral("连接ostrel服务失败，请稍后重试。");
const QString kAddressChanged = QStringLiteral("服务地址已切换，请重新登录。");

} // namespace

bool isUnauthorizedFailure(const std::exception_ptr &error) {
    if (!error)
        return false;
    try {
        // An exception_ptr cannot be inspected directly, so it is thrown again and caught by type.
        // Anything but an OstrelApiException counts as a different failure.
        std::rethrow_exception(error);
    } catch (const OstrelApiException &e) {
        return e.isUnauthorized();
    } catch (...) {
    }
    return false;
}

SessionState::SessionState(OstrelApiClient &api, StateNotifier &notifier, SessionHooks &hooks,
                           PreferencesOpener openPreferences, std::shared_ptr<SessionTokenStore> tokenStore)
    : StateArea(notifier), m_api(api), m_hooks(hooks), m_openPreferences(std::move(openPreferences)),
      m_tokenStore(std::move(tokenStore)) {}

// ---- for the other areas -------------------------------------------------------

QString SessionState::requireToken() const {
    // Throwing here stops an account operation before it sends a request or changes any state.
    if (!hasToken())
        throw OstrelApiException(kNotSignedIn, std::nullopt, true);
    return *m_token;
}

bool SessionState::isAuthenticated() const {
    return hasToken() && m_user.has_value();
}

std::optional<AppLocale> SessionState::locale() const {
    return _resolveLocale(m_preferredLanguage);
}

TaskContext SessionState::context(QObject *owner) const {
    // The generation is copied at the time of the call. A context taken at generation 3 stops
    // being current once a sign-in or sign-out makes it 4, even if the same user signs in again.
    return TaskContext(owner, [this, generation = m_generation] { return m_generation == generation; });
}

QCoro::Task<> SessionState::clearIfUnauthorized(std::exception_ptr error, TaskContext session) {
    // The second condition keeps a late refusal of an old token from ending a session that has
    // begun since.
    if (isUnauthorizedFailure(error) && session.current())
        co_await _clearSession(kSessionInvalid);
}

// ---- language --------------------------------------------------------------------

QString SessionState::_normalizePreferredLanguage(const std::optional<QString> &code) {
    const QString normalized = normalizeLanguageCode(code.value_or(QString()));
    if (normalized.isEmpty() || normalized == QLatin1String("system"))
        return {};
    return normalized;
}

std::optional<AppLocale> SessionState::_resolveLocale(const QString &code) {
    const QString normalized = normalizeLanguageCode(code);
    if (normalized.isEmpty() || normalized == QLatin1String("system"))
        return std::nullopt;
    // The script codes need their own cases: the split below would turn "zh-hans" into the region
    // "HANS".
    if (normalized == QLatin1String("zh-cn") || normalized == QLatin1String("zh-hans") ||
        normalized == QLatin1String("zh"))
        return AppLocale(QStringLiteral("zh"), QStringLiteral("CN"));
    if (normalized == QLatin1String("zh-tw") || normalized == QLatin1String("zh-hant"))
        return AppLocale(QStringLiteral("zh"), QStringLiteral("TW"));
    const int dash = normalized.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        // A dash guarantees at least two parts, so at(1) is valid. "pt-br" gives pt with BR.
        const QStringList parts = normalized.split(QLatin1Char('-'));
        return AppLocale(parts.at(0), parts.at(1).toUpper());
    }
    return AppLocale(normalized);
}

bool SessionState::_hasStoredPreferredLanguage() const {
    if (!m_preferences)
        return false;
    return !_normalizePreferredLanguage(m_preferences->string(kPreferredLanguageKey)).isEmpty();
}

QString SessionState::_storedPreferredLanguage() const {
    return _hasStoredPreferredLanguage()
               ? _normalizePreferredLanguage(m_preferences->string(kPreferredLanguageKey))
               : QString();
}

// Expects a normalised code. The API client is told in the same step, so memory, requests and
// preferences agree. Before initialize() there are no preferences and the choice lives in memory
// only.
void SessionState::_persistPreferredLanguage(const QString &code) {
    m_preferredLanguage = code;
    m_api.setLanguageCode(appLanguageCodeFromLocale(_resolveLocale(code)));
    if (m_preferences) {
        // Removing the entry makes _hasStoredPreferredLanguage() false, which the language sync
        // reads as "follow the system".
        if (code.isEmpty())
            m_preferences->remove(kPreferredLanguageKey);
        else
            m_preferences->setString(kPreferredLanguageKey, code);
    }
}

std::optional<QString> SessionState::_localizedMessage(const std::optional<QString> &source) const {
    if (!source)
        return std::nullopt;
    return localizeAppMessageForLocale(locale(), *source);
}

// ---- start-up and session ----------------------------------------------------------

QCoro::Task<> SessionState::initialize() {
    if (m_openPreferences)
        m_preferences = co_await guard(m_openPreferences());
    else
        m_preferences = &PreferencesStore::shared();
    if (!m_tokenStore)
        m_tokenStore = std::shared_ptr<SessionTokenStore>(createDefaultSessionTokenStore());

    // A token left in the clear by an older build moves to the token store.
    if (m_preferences->contains(kTokenKey)) {
        const QString legacy = m_preferences->string(kTokenKey);
        m_preferences->remove(kTokenKey);
        if (!legacy.isEmpty())
            co_await guard(m_tokenStore->write(legacy));
    }

    const std::optional<QString> stored = co_await guard(m_tokenStore->read());
    // An empty stored string counts as no token.
    m_token = stored && !stored->isEmpty() ? stored : std::nullopt;
    const QString storedBaseUrl = m_preferences->string(kTokenBaseUrlKey);
    // The token was issued by one service and means nothing to another, so it goes together with
    // the kept user and the old address.
    if (m_token && storedBaseUrl != m_api.baseUrl()) {
        co_await guard(m_tokenStore->remove());
        co_await guard(m_tokenStore->remove(SessionTokenStore::Entry::user));
        m_preferences->remove(kTokenBaseUrlKey);
        m_token.reset();
        m_noticeMessage = _localizedMessage(kAddressChanged);
    }
    m_onboardingCompleted = m_preferences->boolean(kOnboardingKey, false);
    m_preferredLanguage = _storedPreferredLanguage();
    m_api.setLanguageCode(appLanguageCodeFromLocale(_resolveLocale(m_preferredLanguage)));

    if (m_token) {
        // Taken before the refresh, so that the code after it can tell whether this start-up
        // session is still the one in force.
        const TaskContext session = context(this);
        std::optional<QString> failure;
        bool unanswered = false;
        try {
            co_await refreshSession();
        } catch (const OstrelApiException &e) {
            // No answer at all is kept apart from a refusal: the first leaves the session in
            // place, the second clears it.
            unanswered = e.isUnanswered();
            failure = e.isUnauthorized() ? kSessionExpired : e.message();
        } catch (...) {
            failure = kConnectFailed;
        }
        // A sign-in that happened meanwhile owns the session now.
        if (unanswered && session.current()) {
            // Starting without a network says nothing about the session: it
            // stays with its last known user, and the top bar's refresh
            // checks it again.
            const std::optional<AppUser> kept = co_await _keptUser();
            // Checked again because a sign-in may have finished while the record was being read.
            if (session.current()) {
                m_user = kept;
                m_noticeMessage = _localizedMessage(kConnectFailed);
                m_uncheckedFailure = kConnectFailed;
            }
        } else if (failure && session.current()) {
            co_await _clearSession(failure);
        }
    }
    // Set only now, so that a screen waiting for it does not see a session that is about to be
    // cleared.
    m_initialized = true;
    notifyChanged();
}

QCoro::Task<> SessionState::refreshSession() {
    if (!hasToken())
        co_return;
    // A copy, because m_token may be replaced or reset while the check is suspended.
    const QString token = *m_token;
    const TaskContext session = context(this);

    m_refreshingSession = true;
    notifyChanged();
    // The failure is captured first and thrown again below, so the busy flag is lowered on both
    // paths.
    const Outcome<void> outcome = co_await captureFailure(_checkSession(token, session));
    m_refreshingSession = false;
    notifyChanged();
    try {
        outcome.rethrow();
    } catch (const StaleAnswer &) {
        // Another session applies instead.
    }
}

QCoro::Task<> SessionState::_checkSession(QString token, TaskContext session) {
    const MePayload me = co_await guard(m_api.getMe(token));
    // Repeated after each await that matters: an answer for a replaced session must not overwrite
    // the new one. The resulting StaleAnswer ends quietly in refreshSession().
    session.ensureCurrent();
    m_user = me.user();
    markChanged();
    m_hooks.adoptSessionPayload(me);

    // Runs before _keepUser(), so that the kept record already holds the language settled here.
    co_await _syncPreferredLanguageWithUser(session);
    session.ensureCurrent();
    co_await _keepUser();
    session.ensureCurrent();

    co_await m_hooks.loadSessionFeed();
    session.ensureCurrent();
    // The feed load may have cleared the token, and without one no services may start.
    if (!m_token)
        co_return;

    m_hooks.startSessionServices(token);
    m_noticeMessage.reset();
    m_uncheckedFailure.reset();
    // Runs in the background; the session counts as checked without waiting for these lists.
    m_hooks.warmSessionCaches();
}

QCoro::Task<> SessionState::_syncPreferredLanguageWithUser(TaskContext session) {
    if (!m_user)
        co_return;
    const QString userLanguage = _normalizePreferredLanguage(m_user->preferredLanguage());
    try {
        if (_hasStoredPreferredLanguage()) {
            // With a preference on this device, the account's language wins if it has one: stored
            // "en" and account "ja" switch the device to "ja". If the account has none, the
            // device's choice is sent to it instead.
            if (!userLanguage.isEmpty() && userLanguage != m_preferredLanguage) {
                _persistPreferredLanguage(userLanguage);
            } else if (userLanguage.isEmpty() && !m_preferredLanguage.isEmpty() && m_token) {
                // Copied because the preference may change while the request is under way, and the
                // user must get the code that was sent.
                const QString language = m_preferredLanguage;
                const AppUser updated = co_await guard(m_api.updateProfile(*m_token, language, {}, {}, {}));
                if (session.current())
                    m_user = updated.copyWith(language);
            }
        } else if (m_token) {
            // Without a preference on this device the account receives the system language,
            // replacing another one it may have. The local user gets the empty code, which keeps
            // meaning "follow the system".
            const QString systemLanguage = appLanguageCodeFromLocale(std::nullopt);
            if (userLanguage != systemLanguage) {
                const AppUser updated =
                    co_await guard(m_api.updateProfile(*m_token, systemLanguage, {}, {}, {}));
                if (session.current())
                    m_user = updated.copyWith(QString());
            }
        }
    } catch (...) {
        // A failed language sync must not fail the session check, so it is only logged.
        qCDebug(lcController).noquote() << "language sync failed:" << errorText(std::current_exception());
    }
}

QCoro::Task<> SessionState::_acceptSession(AuthSession session) {
    // Comes before the first await, so answers still under way for the previous session are stale
    // from here on.
    ++m_generation;
    m_token = session.token();
    m_user = session.user();
    m_noticeMessage.reset();
    m_uncheckedFailure.reset();
    // Empties the areas before the new session's data is loaded, so nothing of the previous user
    // remains in them.
    m_hooks.resetAreas(false);
    co_await guard(m_tokenStore->write(session.token()));
    // initialize() compares this address with the current one; without it the token would be
    // dropped at the next start.
    m_preferences->setString(kTokenBaseUrlKey, m_api.baseUrl());
    co_await _keepUser();
    co_await refreshSession();
}

QCoro::Task<> SessionState::_keepUser() {
    if (!m_user || !m_tokenStore || !hasToken())
        co_return;
    const QString record = QString::fromUtf8(QJsonDocument(m_user->toJson()).toJson(QJsonDocument::Compact));
    // Each session check comes through here, and an unchanged user needs no write to the token
    // store.
    if (record == m_keptUserRecord)
        co_return;
    try {
        co_await guard(m_tokenStore->write(SessionTokenStore::Entry::user, record));
        // Set only after the write succeeded, so a failed write is tried again at the next call.
        m_keptUserRecord = record;
    } catch (...) {
        qCDebug(lcController).noquote() << "user record not kept:" << errorText(std::current_exception());
    }
}

QCoro::Task<std::optional<AppUser>> SessionState::_keptUser() {
    std::optional<AppUser> user;
    try {
        const std::optional<QString> record =
            co_await guard(m_tokenStore->read(SessionTokenStore::Entry::user));
        const QJsonDocument document = QJsonDocument::fromJson(record.value_or(QString()).toUtf8());
        // A missing or malformed record gives no object and so no user. An object proves that the
        // record had a value, which makes the dereference below valid.
        if (document.isObject()) {
            user = AppUser::fromJson(document.object());
            m_keptUserRecord = *record;
        }
    } catch (...) {
        qCDebug(lcController).noquote()
            << "kept user record unreadable:" << errorText(std::current_exception());
    }
    co_return user;
}

// Callers that have already unregistered the push device pass false. The generation grows first,
// so work of the ending session is stale during the awaits below.
QCoro::Task<> SessionState::_clearSession(std::optional<QString> message, bool unregisterPush) {
    ++m_generation;
    m_uncheckedFailure.reset();
    // Started in the background with its own copy of the token, which is reset a few steps later.
    if (unregisterPush && hasToken())
        runTask(this, m_hooks.unregisterPushDevice(*m_token), "push unregistration");
    // The socket is closed before the areas are emptied, so a late event cannot put data back into
    // them.
    co_await guard(m_hooks.stopRealtime());
    m_token.reset();
    m_user.reset();
    m_hooks.resetAreas(true);
    m_noticeMessage = _localizedMessage(message);
    if (m_tokenStore) {
        co_await guard(m_tokenStore->remove());
        co_await guard(m_tokenStore->remove(SessionTokenStore::Entry::user));
        // Forgotten together with the stored record. Otherwise the same user signing in again
        // would look unchanged and not be written.
        m_keptUserRecord.clear();
    }
    if (m_preferences) {
        m_preferences->remove(kTokenKey);
        m_preferences->remove(kTokenBaseUrlKey);
    }
    notifyChanged();
}

QCoro::Task<> SessionState::signOut() {
    if (hasToken()) {
        const QString token = *m_token;
        try {
            // Comes before the logout because unregistering needs a token that the server still
            // accepts.
            co_await guard(m_hooks.unregisterPushDevice(token));
            co_await guard(m_api.logout(token));
        } catch (...) {
            qCDebug(lcController).noquote() << "logout failed:" << errorText(std::current_exception());
        }
    }
    // Outside the try block, so it runs whether or not the server was reached.
    co_await _clearSession(std::nullopt, false);
}

QCoro::Task<> SessionState::deleteAccount() {
    const QString token = requireToken();
    notifyChanged();
    try {
        co_await guard(m_hooks.unregisterPushDevice(token));
        // If this throws, _clearSession() is skipped: the user stays signed in and sees the error.
        co_await guard(m_api.deleteAccount(token));
        co_await _clearSession(QStringLiteral("账号已注销。"), false);
    } catch (...) {
        notifyChanged();
        throw;
    }
    notifyChanged();
}

QCoro::Task<> SessionState::completeOnboarding() {
    m_onboardingCompleted = true;
    if (m_preferences)
        m_preferences->setBoolean(kOnboardingKey, true);
    notifyChanged();
    co_return;
}

// ---- sign-in, codes, reset ----------------------------------------------------------

QCoro::Task<> SessionState::_signInWith(QCoro::Task<AuthSession> call) {
    AuthSession session = co_await guard(std::move(call));
    co_await _acceptSession(std::move(session));
}

QCoro::Task<> SessionState::signIn(QCoro::Task<AuthSession> call) {
    m_authBusy = true;
    notifyChanged();
    // The capture spans login, storing the session and the first check, so a failure in any of
    // them still lowers the busy flag before it reaches the caller.
    const Outcome<void> outcome = co_await captureFailure(_signInWith(std::move(call)));
    m_authBusy = false;
    notifyChanged();
    outcome.rethrow();
}

QCoro::Task<> SessionState::withAuthBusy(QCoro::Task<> call) {
    m_authBusy = true;
    notifyChanged();
    const Outcome<void> outcome = co_await guardOutcome(std::move(call));
    m_authBusy = false;
    notifyChanged();
    outcome.rethrow();
}

QCoro::Task<> SessionState::signInWithGoogle(QString idToken) {
    // QCoro tasks start when called, so the request is already under way when signIn() raises the
    // busy flag.
    co_await signIn(m_api.loginWithGoogle(idToken));
}
QCoro::Task<> SessionState::signInWithTelegram(QString code, QString codeVerifier, QString redirectUri) {
    co_await signIn(m_api.loginWithTelegramOidc(code, codeVerifier, redirectUri));
}
QCoro::Task<> SessionState::signInWithEmail(QString email, QString password) {
    co_await signIn(m_api.loginWithEmail(email, password));
}
QCoro::Task<> SessionState::signInWithEmailCode(QString email, QString code) {
    // The API client takes the code before the address, the reverse of this method. Both are
    // strings, so the compiler would not notice a swap.
    co_await signIn(m_api.loginWithEmailCode(code, email));
}
QCoro::Task<> SessionState::registerWithEmail(QString email, QString code, QString password) {
    co_await signIn(m_api.registerWithEmail(code, email, password));
}
QCoro::Task<> SessionState::sendEmailLoginCode(QString email) {
    // The second argument tells the server what the code is for; the three methods here differ
    // only in that.
    co_await withAuthBusy(m_api.sendEmailCode(email, QStringLiteral("email_login")));
}
QCoro::Task<> SessionState::sendEmailResetCode(QString email) {
    co_await withAuthBusy(m_api.sendEmailCode(email, QStringLiteral("login_reset")));
}
QCoro::Task<> SessionState::sendEmailRegisterCode(QString email) {
    co_await withAuthBusy(m_api.sendEmailCode(email, QStringLiteral("register")));
}

QCoro::Task<> SessionState::resetEmailPassword(QString email, QString code, QString newPassword) {
    // The values are parameters and not captures, because they have to live in the coroutine frame
    // after the temporary lambda is gone.
    co_await withAuthBusy([](SessionState *self, QString e, QString c, QString p) -> QCoro::Task<> {
        co_await self->guard(self->m_api.resetEmailPassword(c, e, p));
        // Reached only when the server accepted the reset; a failure leaves the previous notice in
        // place.
        self->m_noticeMessage = self->_localizedMessage(QStringLiteral("密码已重置，请使用新密码登录。"));
    }(this, email, code, newPassword));
}

// ---- account, profile, language -------------------------------------------------------

QCoro::Task<> SessionState::applyUserChange(QCoro::Task<AppUser> call, QString notice) {
    notifyChanged();
    const TaskContext session = context(this);
    Outcome<AppUser> outcome = co_await guardOutcome(std::move(call));
    if (!outcome.failed()) {
        AppUser updated = outcome.take();
        // An answer that arrives after a sign-out or a new sign-in must not put the old user back.
        // The error, if there was one, is still thrown below.
        if (session.current()) {
            m_user = updated;
            m_noticeMessage = _localizedMessage(notice);
            co_await _keepUser();
        }
        notifyChanged();
    }
    notifyChanged();
    outcome.rethrow();
}

QCoro::Task<> SessionState::bindEmail(QString email, QString code, QString password) {
    const QString token = requireToken();
    co_await applyUserChange(m_api.bindEmail(token, code, email, password),
                             QStringLiteral("邮箱登录已绑定。"));
}

QCoro::Task<> SessionState::sendEmailBindCode(QString email) {
    const QString token = requireToken();
    co_await m_api.sendEmailBindCode(token, email);
}

QCoro::Task<> SessionState::bindApple(QString idToken, std::optional<QString> email,
                                      std::optional<QString> firstName, std::optional<QString> lastName) {
    const QString token = requireToken();
    co_await applyUserChange(
        m_api.bindApple(token, idToken, std::move(email), std::move(firstName), std::move(lastName)),
        QStringLiteral("Apple 登录已绑定。"));
}

QCoro::Task<> SessionState::bindGoogle(QString idToken) {
    const QString token = requireToken();
    co_await applyUserChange(m_api.bindGoogle(token, idToken), QStringLiteral("Google 登录已绑定。"));
}

QCoro::Task<> SessionState::changeEmailPassword(bool hadPassword, QString oldPassword, QString newPassword) {
    const QString token = requireToken();
    // The flag only picks the notice; the old password is passed on in both cases.
    co_await applyUserChange(m_api.changeEmailPassword(token, oldPassword, newPassword),
                             hadPassword ? QStringLiteral("密码已修改。") : QStringLiteral("密码已设置。"));
}

QCoro::Task<> SessionState::updateProfile(ProfileUpdate update) {
    const QString token = requireToken();
    notifyChanged();
    const TaskContext session = context(this);
    // Kept for going back: the language is applied before the server has agreed to it.
    const std::optional<AppUser> previousUser = m_user;
    const QString previousLanguage = m_preferredLanguage;
    std::optional<QString> language;
    if (update.preferredLanguage) {
        // May hold the empty code, which is still a value: it asks to follow the system, while
        // nullopt leaves the language alone.
        language = _normalizePreferredLanguage(update.preferredLanguage);
        _persistPreferredLanguage(*language);
        if (m_user)
            m_user = m_user->copyWith(*language);
        notifyChanged();
    }
    Outcome<AppUser> outcome = co_await guardOutcome(
        m_api.updateProfile(token, language, update.displayName, update.firstName, update.lastName));
    // An answer of a session that has ended meanwhile changes nothing.
    if (!outcome.failed() && session.current()) {
        const AppUser updated = outcome.take();
        // The chosen code is put over the one in the answer, so user and preference hold the same
        // code.
        m_user = language ? updated.copyWith(*language) : updated;
        m_noticeMessage =
            _localizedMessage(language ? QStringLiteral("语言已更新。") : QStringLiteral("资料已更新。"));
        notifyChanged();
        co_await _keepUser();
    } else if (outcome.failed() && language && session.current()) {
        // Takes back the preference, the API client's language and the user together. A failed
        // change of names alone has nothing to undo.
        _persistPreferredLanguage(previousLanguage);
        if (previousUser)
            m_user = previousUser;
        notifyChanged();
    }
    notifyChanged();
    outcome.rethrow();
}

QCoro::Task<> SessionState::setPreferredLanguage(QString code) {
    const QString normalized = _normalizePreferredLanguage(code);
    _persistPreferredLanguage(normalized);
    m_api.setLanguageCode(appLanguageCodeFromLocale(locale()));
    notifyChanged();
    // Signed out, the choice ends here; signed in, it is sent to the account as well.
    if (isAuthenticated()) {
        ProfileUpdate update;
        update.preferredLanguage = normalized;
        co_await updateProfile(update);
    }
}
