/*
 * Implements the account and sign-in operations as thin layers over _request(). Sign-ins build
 * their fields and pass through _signIn(), which waits for the device payload, posts without a
 * token and reads a session from the answer. Operations on an existing account send the token
 * instead, and those that change it read the updated user with userOf(). Nothing here stores a
 * token or user, so the caller has to keep what it gets back. Exceptions are not caught, so they
 * surface where the task is awaited.
 */
#include "network/ostrel_api_client.h"

#include "network/ostrel_api_answers.h"

// Account and sign-in.

using ApiAnswers::userOf;

// The answer is parsed only after the awaited request succeeds; if that throws, fromJson() is not
// reached.
QCoro::Task<MePayload> OstrelApiClient::getMe(QString token) {
    co_return MePayload::fromJson(co_await _request("GET", QStringLiteral("/api/v1/ostrel/me"), token));
}

QCoro::Task<AppUser> OstrelApiClient::updateProfile(QString token, std::optional<QString> preferredLanguage,
                                                    std::optional<QString> displayName,
                                                    std::optional<QString> firstName,
                                                    std::optional<QString> lastName) {
    // addIf() is given the optional itself, so an absent value stays distinct from an empty string
    // that the caller set deliberately.
    JsonBody body;
    body.addIf(QStringLiteral("display_name"), displayName)
        .addIf(QStringLiteral("preferred_language"), preferredLanguage)
        .addIf(QStringLiteral("first_name"), firstName)
        .addIf(QStringLiteral("last_name"), lastName);
    co_return userOf(
        co_await _request("PATCH", QStringLiteral("/api/v1/ostrel/me/profile"), token, std::nullopt, body));
}

// Both parameters are values because the caller's locals are gone by the time this resumes.
// Reference parameters would dangle, since the login methods return the task without awaiting it.
QCoro::Task<AuthSession> OstrelApiClient::_signIn(QString path, JsonBody fields) {
    // Must finish before the request starts: the posted body is the one that withDevice() yields,
    // not the original fields, which have been moved from.
    const JsonBody body = co_await withDevice(std::move(fields));
    // The token is empty because no session exists yet; the one the service issues comes back in
    // the answer.
    co_return AuthSession::fromJson(
        co_await _request("POST", std::move(path), QString(), std::nullopt, body));
}

// Ignores the answer's content and touches no member itself. Dropping the stored token is left to
// the caller.
QCoro::Task<> OstrelApiClient::logout(QString token) {
    co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/logout"), std::move(token));
}

QCoro::Task<> OstrelApiClient::deleteAccount(QString token) {
    co_await _request("DELETE", QStringLiteral("/api/v1/ostrel/me/account"), std::move(token));
}

// Not a coroutine itself: it builds the fields at once and returns the task of _signIn(). The
// other login methods work the same way, so adding a co_await to one means changing its return to
// co_return.
QCoro::Task<AuthSession> OstrelApiClient::loginWithGoogle(QString idToken) {
    JsonBody fields{{QStringLiteral("id_token"), idToken}};
    return _signIn(QStringLiteral("/api/v1/ostrel/auth/google"), std::move(fields));
}

QCoro::Task<AuthSession> OstrelApiClient::loginWithTelegramOidc(QString code, QString codeVerifier,
                                                                QString redirectUri) {
    // The verifier and redirect URI accompany the code because an OIDC exchange with PKCE checks
    // them against the values used when the sign-in began. Pass those same values, not fresh ones.
    JsonBody fields{{QStringLiteral("code"), code},
                    {QStringLiteral("code_verifier"), codeVerifier},
                    {QStringLiteral("redirect_uri"), redirectUri}};
    return _signIn(QStringLiteral("/api/v1/ostrel/auth/telegram/oidc"), std::move(fields));
}

QCoro::Task<AuthSession> OstrelApiClient::loginWithEmail(QString email, QString password) {
    JsonBody fields{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    return _signIn(QStringLiteral("/api/v1/ostrel/auth/email/login"), std::move(fields));
}

QCoro::Task<AuthSession> OstrelApiClient::loginWithEmailCode(QString code, QString email) {
    JsonBody fields{{QStringLiteral("email"), email}, {QStringLiteral("code"), code}};
    return _signIn(QStringLiteral("/api/v1/ostrel/auth/email/code-login"), std::move(fields));
}

// Goes through _signIn(), so a successful registration already yields a session and needs no login
// afterwards.
QCoro::Task<AuthSession> OstrelApiClient::registerWithEmail(QString code, QString email, QString password) {
    JsonBody fields{{QStringLiteral("email"), email},
                    {QStringLiteral("code"), code},
                    {QStringLiteral("password"), password}};
    return _signIn(QStringLiteral("/api/v1/ostrel/auth/email/register"), std::move(fields));
}

// Calls _request() directly, without device payload or token, and yields no session. The user
// still has to sign in with the new password.
QCoro::Task<> OstrelApiClient::resetEmailPassword(QString code, QString email, QString newPassword) {
    const JsonBody requestBody{{QStringLiteral("email"), email},
                               {QStringLiteral("code"), code},
                               {QStringLiteral("password"), newPassword}};
    co_await _request("POST", QStringLiteral("/api/v1/ostrel/auth/email/reset-password"), QString(),
                      std::nullopt, requestBody);
}

QCoro::Task<> OstrelApiClient::sendEmailCode(QString email, QString purpose) {
    const JsonBody requestBody{{QStringLiteral("email"), email}, {QStringLiteral("purpose"), purpose}};
    co_await _request("POST", QStringLiteral("/api/v1/ostrel/auth/email/send-code"), QString(), std::nullopt,
                      requestBody);
}

QCoro::Task<AppUser> OstrelApiClient::bindEmail(QString token, QString code, QString email,
                                                QString password) {
    const JsonBody requestBody{{QStringLiteral("email"), email},
                               {QStringLiteral("code"), code},
                               {QStringLiteral("password"), password}};
    // The `{}` for the query is an empty optional, the same as std::nullopt elsewhere, not a
    // present but empty list.
    co_return userOf(
        co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/auth/email"), token, {}, requestBody));
}

// Needs a token and fixes the purpose by its path, while sendEmailCode() works without a token and
// names the purpose in the body.
QCoro::Task<> OstrelApiClient::sendEmailBindCode(QString token, QString email) {
    const JsonBody requestBody{{QStringLiteral("email"), email}};
    co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/auth/email/send-code"), token, {},
                      requestBody);
}

QCoro::Task<AppUser> OstrelApiClient::changeEmailPassword(QString token, QString oldPassword,
                                                          QString newPassword) {
    // The new password travels under "password", the key used by the other email operations; only
    // the old one has a key of its own.
    const JsonBody requestBody{{QStringLiteral("old_password"), oldPassword},
                               {QStringLiteral("password"), newPassword}};
    co_return userOf(co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/auth/email/password"), token,
                                       {}, requestBody));
}

QCoro::Task<AppUser> OstrelApiClient::bindGoogle(QString token, QString idToken) {
    const JsonBody requestBody{{QStringLiteral("id_token"), idToken}};
    co_return userOf(
        co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/auth/google"), token, {}, requestBody));
}

QCoro::Task<AppUser> OstrelApiClient::bindApple(QString token, QString idToken, std::optional<QString> email,
                                                std::optional<QString> firstName,
                                                std::optional<QString> lastName) {
    // Not const, unlike the bodies above, because the loop below may add to it.
    JsonBody requestBody{{QStringLiteral("id_token"), idToken}};
    // Each pair holds a pointer to the optional, so `*value` is the optional and `**value` the
    // string. With an empty email, first name "Ann" and no last name, the body ends up with
    // id_token and first_name.
    for (const auto &[key, value] :
         {std::pair{QStringLiteral("email"), &email}, std::pair{QStringLiteral("first_name"), &firstName},
          std::pair{QStringLiteral("last_name"), &lastName}}) {
        // The first test must come before the second, as looking into an empty optional is
        // undefined behaviour.
        if (*value && !(*value)->isEmpty())
            requestBody.add(key, **value);
    }
    co_return userOf(
        co_await _request("POST", QStringLiteral("/api/v1/ostrel/me/auth/apple"), token, {}, requestBody));
}
