/*
 * Describes the user as a value that is filled by the constructor or fromJson and read through
 * getters. There are no setters; copyWith returns a changed copy instead. The plain getters give
 * the texts as stored, while the methods after copyWith interpret them, treating blank texts as
 * absent.
 */
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The signed-in user's profile and sign-in methods.
class AppUser {
public:
    AppUser() = default;
    AppUser(qint64 id, QString email, QString loginEmail, QString googleUserId, QString appleUserId,
            bool emailLoginEnabled, QString username, QString rawDisplayName, QString preferredLanguage,
            QString firstName, QString lastName, QString photoUrl, QString authSource);
    static AppUser fromJson(const QJsonObject &json);
    // The record as fromJson reads it back.
    QJsonObject toJson() const;

    qint64 id() const { return m_id; }
    const QString &email() const { return m_email; }
    // Separate from email(): hasLoginEmail and hasEmailLogin look at this address alone.
    const QString &loginEmail() const { return m_loginEmail; }
    const QString &googleUserId() const { return m_googleUserId; }
    const QString &appleUserId() const { return m_appleUserId; }
    // The bare flag; hasEmailLogin also requires a login address.
    bool emailLoginEnabled() const { return m_emailLoginEnabled; }
    const QString &username() const { return m_username; }
    // May be blank or padded with spaces; displayName() gives the text to show.
    const QString &rawDisplayName() const { return m_rawDisplayName; }
    // a language code; "" when none was chosen
    const QString &preferredLanguage() const { return m_preferredLanguage; }
    const QString &firstName() const { return m_firstName; }
    const QString &lastName() const { return m_lastName; }
    const QString &photoUrl() const { return m_photoUrl; }
    // The source as stored; authSourceLabel() maps it to a label.
    const QString &authSource() const { return m_authSource; }

    // An equal user; a given preferredLanguage (the empty text included) replaces it.
    AppUser copyWith(std::optional<QString> preferredLanguage = std::nullopt) const;

    QString displayName() const;
    bool hasLoginEmail() const;
    bool hasEmailLogin() const;
    bool hasGoogleLogin() const;
    bool hasAppleLogin() const;
    QString authSourceLabel() const;

private:
    // Stays 0 in a default-constructed user, whose displayName() is then "用户0".
    qint64 m_id = 0;
    QString m_email;
    QString m_loginEmail;
    QString m_googleUserId;
    QString m_appleUserId;
    bool m_emailLoginEnabled = false;
    QString m_username;
    QString m_rawDisplayName;
    QString m_preferredLanguage;
    QString m_firstName;
    QString m_lastName;
    QString m_photoUrl;
    QString m_authSource;
};
