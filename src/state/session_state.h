#pragma once

#include "base/utils/task_runner.h"
#include "core/i18n/app_language.h"
#include "models/app_user.h"
#include "models/auth_session.h"
#include "models/me_payload.h"
#include "network/ostrel_api_client.h"
#include "state/session_token_store.h"
#include "state/state_area.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class PreferencesStore;

struct ProfileUpdate {
    std::optional<QString> displayName;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> preferredLanguage;
};

// True when `error` is the service's unauthorized answer.
bool isUnauthorizedFailure(const std::exception_ptr &error);

// What a session change asks of the other areas. The controller wires it.
class SessionHooks {
public:
    virtual ~SessionHooks() = default;
    // The parts of a checked session's answer that other areas keep.
    virtual void adoptSessionPayload(const MePayload &me) = 0;
    // The first feed page of a checked session.
    virtual QCoro::Task<> loadSessionFeed() = 0;
    // The realtime socket and the push registration of a checked session.
    virtual void startSessionServices(const QString &token) = 0;
    // Background loads after a check; their failures stay in the log.
    virtual void warmSessionCaches() = 0;
    // Every other area back to a new session's state, or to the signed-out
    // one when `clearing`.
    virtual void resetAreas(bool clearing) = 0;
    virtual QCoro::Task<> stopRealtime() = 0;
    virtual QCoro::Task<> unregisterPushDevice(QString token) = 0;
};

// The session: token, user, start-up, sign-in and the account, and the
// session generation that every area's late answers are checked against.
class SessionState : public StateArea {
    Q_OBJECT
public:
    using PreferencesOpener = std::function<QCoro::Task<PreferencesStore *>()>;

    static inline const QString kTokenKey = QStringLiteral("quenda_ostrel_token");
    static inline const QString kTokenBaseUrlKey = QStringLiteral("quenda_ostrel_token_api_base_url");
    static inline const QString kPreferredLanguageKey = QStringLiteral("quenda_ostrel_preferred_language");
    static inline const QString kOnboardingKey = QStringLiteral("quenda_ostrel_onboarding_seen_v1");

    // Without `openPreferences` the shared store, without `tokenStore` the
    // keychain store.
    SessionState(OstrelApiClient &api, StateNotifier &notifier, SessionHooks &hooks,
                 PreferencesOpener openPreferences, std::shared_ptr<SessionTokenStore> tokenStore);

    const std::optional<QString> &token() const { return m_token; }
    // Changes whenever a session is accepted or cleared.
    quint64 generation() const { return m_generation; }
    const std::optional<AppUser> &user() const { return m_user; }
    bool initialized() const { return m_initialized; }
    bool onboardingCompleted() const { return m_onboardingCompleted; }
    bool authBusy() const { return m_authBusy; }
    bool refreshingSession() const { return m_refreshingSession; }
    const std::optional<QString> &noticeMessage() const { return m_noticeMessage; }
    // A session kept from a start the service did not answer, until a check
    // of it succeeds: why its lists could not be loaded (a source text).
    const std::optional<QString> &uncheckedFailure() const { return m_uncheckedFailure; }
    const QString &preferredLanguage() const { return m_preferredLanguage; }
    bool isAuthenticated() const;
    std::optional<AppLocale> locale() const;

    // For the other areas.
    bool hasToken() const { return m_token && !m_token->isEmpty(); }
    // The token, or the "not signed in" failure.
    QString requireToken() const;
    // Work of the session current now, done on behalf of `owner`: current()
    // turns false once another session begins (sign-in, sign-out, expiry).
    TaskContext context(QObject *owner) const;
    // An unauthorized `error` ends the session of `session`, when that is
    // still the current one (a late answer must not end a newer session).
    QCoro::Task<> clearIfUnauthorized(std::exception_ptr error, TaskContext session);
    // Awaits `call`; an unauthorized failure first ends `session` as above.
    template <typename T> QCoro::Task<T> clearingUnauthorized(QCoro::Task<T> call, TaskContext session);

    // Start-up and session.
    QCoro::Task<> initialize();
    QCoro::Task<> refreshSession();
    QCoro::Task<> signOut();
    QCoro::Task<> deleteAccount();
    QCoro::Task<> completeOnboarding();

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

    // Account, profile, language.
    QCoro::Task<> bindEmail(QString email, QString code, QString password);
    QCoro::Task<> sendEmailBindCode(QString email);
    QCoro::Task<> bindApple(QString idToken, std::optional<QString> email = {},
                            std::optional<QString> firstName = {}, std::optional<QString> lastName = {});
    QCoro::Task<> bindGoogle(QString idToken);
    QCoro::Task<> changeEmailPassword(bool hadPassword, QString oldPassword, QString newPassword);
    QCoro::Task<> updateProfile(ProfileUpdate update);
    QCoro::Task<> setPreferredLanguage(QString code);

private:
    friend class OstrelControllerTestAccess;

    QCoro::Task<> _acceptSession(AuthSession session);
    QCoro::Task<> _clearSession(std::optional<QString> message = std::nullopt, bool unregisterPush = true);
    // The user record beside the token, for a start without a network; a
    // store that fails only costs that start its signed-in views.
    QCoro::Task<> _keepUser();
    QCoro::Task<std::optional<AppUser>> _keptUser();
    // One session check; throws StaleAnswer once `session` has ended.
    QCoro::Task<> _checkSession(QString token, TaskContext session);
    QCoro::Task<> _syncPreferredLanguageWithUser(TaskContext session);
    QCoro::Task<> _signInWith(QCoro::Task<AuthSession> call);
    QCoro::Task<> signIn(QCoro::Task<AuthSession> call);
    QCoro::Task<> withAuthBusy(QCoro::Task<> call);
    QCoro::Task<> applyUserChange(QCoro::Task<AppUser> call, QString notice);

    static QString _normalizePreferredLanguage(const std::optional<QString> &code);
    static std::optional<AppLocale> _resolveLocale(const QString &code);
    bool _hasStoredPreferredLanguage() const;
    QString _storedPreferredLanguage() const;
    void _persistPreferredLanguage(const QString &code);
    std::optional<QString> _localizedMessage(const std::optional<QString> &source) const;

    OstrelApiClient &m_api;
    SessionHooks &m_hooks;
    PreferencesOpener m_openPreferences;
    PreferencesStore *m_preferences = nullptr;
    std::shared_ptr<SessionTokenStore> m_tokenStore;

    std::optional<QString> m_token;
    std::optional<AppUser> m_user;
    // The user record last written to or read from the token store: every
    // session check keeps the user, and most find it unchanged.
    QString m_keptUserRecord;
    std::optional<QString> m_uncheckedFailure;
    bool m_initialized = false;
    bool m_onboardingCompleted = false;
    bool m_authBusy = false;
    bool m_refreshingSession = false;
    std::optional<QString> m_noticeMessage;
    QString m_preferredLanguage;

    // A new session (accepted or cleared) opens a new generation; results
    // of an older one are dropped.
    quint64 m_generation = 0;
};

template <typename T>
QCoro::Task<T> SessionState::clearingUnauthorized(QCoro::Task<T> call, TaskContext session) {
    Outcome<T> outcome = co_await guardOutcome(std::move(call));
    if (outcome.failed())
        co_await clearIfUnauthorized(outcome.error(), session);
    co_return outcome.take();
}
