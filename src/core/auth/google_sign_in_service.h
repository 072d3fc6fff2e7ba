#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

struct GoogleSignInConfig;

// An error as a platform's native channel delivers it.
class PlatformException : public std::runtime_error {
public:
    PlatformException(QString code, std::optional<QString> message = std::nullopt, QVariant details = {},
                      QString stacktrace = {});
    const QString &code() const noexcept { return m_code; }
    const std::optional<QString> &message() const noexcept { return m_message; }
    const QVariant &details() const noexcept { return m_details; }
    const QString &stacktrace() const noexcept { return m_stacktrace; }

private:
    QString m_code;
    std::optional<QString> m_message;
    QVariant m_details;
    QString m_stacktrace;
};

// No implementation of a platform facility is registered.
class MissingPlatformImplementation : public std::runtime_error {
public:
    explicit MissingPlatformImplementation(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};

// A sign-in failure: a one-line summary for a dialog plus diagnostic lines.
class GoogleSignInFailure : public std::runtime_error {
public:
    GoogleSignInFailure(QString message, QString details = {}, std::exception_ptr cause = nullptr);

    const QString &message() const noexcept { return m_message; }
    const QString &details() const noexcept { return m_details; }
    const std::exception_ptr &cause() const noexcept { return m_cause; }
    // The message, then, when there are details, a blank line and the details.
    QString debugDescription() const;

    static GoogleSignInFailure _fromPlatformException(const PlatformException &error,
                                                      const GoogleSignInConfig &config);
    static GoogleSignInFailure _fromPlatformException(const PlatformException &error);
    // The same with the build's configuration, as an asynchronous operation
    // for callers outside the service; the service itself builds its
    // failures with the configuration it was given.
    static QCoro::Task<GoogleSignInFailure> fromPlatformExceptionAsync(PlatformException error);

    // The Play-services status name of a code ("UNKNOWN" for others).
    static QString statusName(int status);
    // The status number in a platform message ("ApiException: 10", "statusCode=12500").
    static std::optional<int> _gmsStatusFromMessage(const std::optional<QString> &message);

private:
    // The one-line summary of a platform error with its status number.
    static QString _summaryForPlatformException(const PlatformException &error,
                                                const std::optional<int> &status);

    QString m_message;
    QString m_details;
    std::exception_ptr m_cause;
};

// The client identifiers the sign-in is configured with.
struct GoogleSignInConfig {
    QString serverClientId;
    QString androidClientId;
    QString androidDebugClientId;
    QString androidPlayClientId;
    QString packageName;
    QStringList scopes{QStringLiteral("email"), QStringLiteral("profile"), QStringLiteral("openid")};

    static GoogleSignInConfig fromBuild();
};

struct GoogleSignInAccount {
    QString email;
    QString id;
};

// The platform's Google account sign-in facility. signIn yields nothing when
// the user closed the sign-in; it throws PlatformException for the
// platform's own errors.
class GoogleSignInFacility {
public:
    virtual ~GoogleSignInFacility() = default;
    virtual QCoro::Task<std::optional<GoogleSignInAccount>> signIn(GoogleSignInConfig config) = 0;
    // The ID token of the account's authentication.
    virtual QCoro::Task<std::optional<QString>> idToken(GoogleSignInAccount account) = 0;
};

// Runs Google account sign-in and yields the account's ID token.
class GoogleSignInService {
public:
    // With the platform's facility (none is registered on this platform).
    GoogleSignInService();
    GoogleSignInService(std::unique_ptr<GoogleSignInFacility> facility, GoogleSignInConfig config);
    ~GoogleSignInService();

    // The ID token, or nothing when the user cancelled; throws GoogleSignInFailure.
    QCoro::Task<std::optional<QString>> signInForIdToken();

    const GoogleSignInConfig &config() const { return m_config; }

private:
    std::unique_ptr<GoogleSignInFacility> m_facility;
    GoogleSignInConfig m_config;
};
