/*
 * Converts a user record from and to JSON and derives what is shown about it: a display name, the
 * usable sign-in methods and a label for the sign-in source. fromJson and toJson use the same
 * thirteen keys, so a field added to one must be added to the other or it is lost in a round trip.
 * The derived methods trim the texts when asked and leave the stored values untouched.
 */
#include "models/app_user.h"

#include "models/json_reader.h"

AppUser::AppUser(qint64 id, QString email, QString loginEmail, QString googleUserId, QString appleUserId,
                 bool emailLoginEnabled, QString username, QString rawDisplayName, QString preferredLanguage,
                 QString firstName, QString lastName, QString photoUrl, QString authSource)
    : m_id(id), m_email(std::move(email)), m_loginEmail(std::move(loginEmail)),
      m_googleUserId(std::move(googleUserId)), m_appleUserId(std::move(appleUserId)),
      m_emailLoginEnabled(emailLoginEnabled), m_username(std::move(username)),
      m_rawDisplayName(std::move(rawDisplayName)), m_preferredLanguage(std::move(preferredLanguage)),
      m_firstName(std::move(firstName)), m_lastName(std::move(lastName)), m_photoUrl(std::move(photoUrl)),
      m_authSource(std::move(authSource)) {}

AppUser AppUser::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "AppUser");
    // Values are passed by position and most are QString, so two swapped reads would still
    // compile; keep the constructor's order.
    return AppUser(r.integer("id"), r.text("email"), r.text("login_email"), r.text("google_user_id"),
                   r.text("apple_user_id"), r.flag("email_login_enabled", false), r.text("username"),
                   r.text("display_name"), r.text("preferred_language"), r.text("first_name"),
                   r.text("last_name"), r.text("photo_url"), r.text("auth_source"));
}

// Stores the raw display name, not displayName(), so the id-based fallback cannot come back later
// as if it were a real name.
QJsonObject AppUser::toJson() const {
    return QJsonObject{{QStringLiteral("id"), m_id},
                       {QStringLiteral("email"), m_email},
                       {QStringLiteral("login_email"), m_loginEmail},
                       {QStringLiteral("google_user_id"), m_googleUserId},
                       {QStringLiteral("apple_user_id"), m_appleUserId},
                       {QStringLiteral("email_login_enabled"), m_emailLoginEnabled},
                       {QStringLiteral("username"), m_username},
                       {QStringLiteral("display_name"), m_rawDisplayName},
                       {QStringLiteral("preferred_language"), m_preferredLanguage},
                       {QStringLiteral("first_name"), m_firstName},
                       {QStringLiteral("last_name"), m_lastName},
                       {QStringLiteral("photo_url"), m_photoUrl},
                       {QStringLiteral("auth_source"), m_authSource}};
}

AppUser AppUser::copyWith(std::optional<QString> preferredLanguage) const {
    AppUser copy = *this;
    // Tests whether a value was passed, not whether the text is empty.
    if (preferredLanguage)
        copy.m_preferredLanguage = std::move(*preferredLanguage);
    return copy;
}

// A blank name falls back to the id: raw name "  " with id 42 gives "用户42".
QString AppUser::displayName() const {
    const QString name = m_rawDisplayName.trimmed();
    if (!name.isEmpty())
        return name;
    return QStringLiteral("用户") + QString::number(m_id);
}

bool AppUser::hasLoginEmail() const {
    return !m_loginEmail.trimmed().isEmpty();
}

// The flag alone is not enough: with an empty or blank login address this is false even when the
// flag is set.
bool AppUser::hasEmailLogin() const {
    return m_emailLoginEnabled && hasLoginEmail();
}

bool AppUser::hasGoogleLogin() const {
    return !m_googleUserId.trimmed().isEmpty();
}

bool AppUser::hasAppleLogin() const {
    return !m_appleUserId.trimmed().isEmpty();
}

// Spaces and letter case are ignored, so " Google " matches "google"; an empty or unlisted source
// gets the neutral label at the end.
QString AppUser::authSourceLabel() const {
    const QString source = m_authSource.trimmed().toLower();
    if (source == QLatin1String("apple"))
        return QStringLiteral("Apple");
    if (source == QLatin1String("google"))
        return QStringLiteral("Google");
    if (source == QLatin1String("telegram"))
        return QStringLiteral("Telegram");
    if (source == QLatin1String("email"))
        return QStringLiteral("邮箱");
    return QStringLiteral("账号");
}
