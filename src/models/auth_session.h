#pragma once

#include "models/app_user.h"

// The answer of every sign-in: the bearer token of the new session and its user.
class AuthSession {
public:
    AuthSession() = default;
    AuthSession(QString token, AppUser user);
    static AuthSession fromJson(const QJsonObject &json);

    const QString &token() const { return m_token; }
    const AppUser &user() const { return m_user; }

private:
    QString m_token;
    AppUser m_user;
};
