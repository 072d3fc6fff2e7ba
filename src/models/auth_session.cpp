/*
 * Reads the token and the nested user of a session; "expires_in" goes through expectNumber, but
 * its value is not kept.
 */
#include "models/auth_session.h"

#include "models/json_reader.h"

AuthSession::AuthSession(QString token, AppUser user) : m_token(std::move(token)), m_user(std::move(user)) {}

AuthSession AuthSession::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "AuthSession");
    r.expectNumber("expires_in");
    return AuthSession(r.text("token"), r.objectWithDefault<AppUser>("user"));
}
