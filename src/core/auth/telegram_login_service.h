#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class DeepLinkStream;
class HttpClient;
class MethodChannel;

// What a completed sign-in hands to the controller.
struct TelegramLoginCode {
    QString code;
    QString codeVerifier;
    QString redirectUri;
};

// Every failure of the sign-in that the service recognises.
class TelegramLoginFailure : public std::runtime_error {
public:
    explicit TelegramLoginFailure(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

struct AndroidTelegramAppLink {
    QString host;
};

// The login hosts of the service's Android Telegram apps (build-time values).
struct TelegramLoginConfig {
    static QList<AndroidTelegramAppLink> androidAppLinks();
    static QStringList androidHosts();
};

// A one-shot timer; injectable so tests need not wait two minutes.
class LoginDeadline {
public:
    virtual ~LoginDeadline() = default;
    // Calls `expired` once after `duration`, unless destroyed first.
    virtual void start(std::chrono::milliseconds duration, std::function<void()> expired) = 0;
};

// Sign-in with Telegram by the OpenID Connect authorisation-code flow with
// PKCE. Opens Telegram's authorisation, waits for the redirect to come back
// into the program and yields the code with its verifier and redirect URI.
class TelegramLoginService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLinkTimeout{15000};
    static constexpr std::chrono::milliseconds kRedirectTimeout{120000};
    static constexpr const char kChannelName[] = "ostrel/telegram_login";

    using UrlOpener = std::function<bool(const QUrl &)>;
    using DeadlineFactory = std::function<std::unique_ptr<LoginDeadline>()>;

    struct Options {
        QString oauthHost; // host, or host:port
        QString clientId;
        QString redirectOrigin; // https origin, no path
        QStringList androidHosts;
        HttpClient *httpClient = nullptr; // not owned; made when null
        DeepLinkStream *links = nullptr;  // not owned; the process stream when null
        MethodChannel *channel = nullptr; // not owned; an unanswered channel when null
        UrlOpener openUrl;                // the system's handler when empty
        DeadlineFactory deadline;         // a QTimer when empty
        std::chrono::milliseconds linkTimeout = kLinkTimeout;
        std::chrono::milliseconds redirectTimeout = kRedirectTimeout;

        // The build-time values.
        static Options fromBuild();
    };

    explicit TelegramLoginService(QObject *parent = nullptr);
    explicit TelegramLoginService(Options options, QObject *parent = nullptr);
    ~TelegramLoginService() override;

    // Yields the code, or nothing when the user cancelled at Telegram; throws
    // TelegramLoginFailure otherwise.
    QCoro::Task<std::optional<TelegramLoginCode>> signIn();

    bool isRunning() const { return m_pending != nullptr; }

    // base64url without "=" of `byteCount` secure random bytes.
    static QString _randomToken(int byteCount);
    // RFC 7636 S256 challenge of a verifier.
    static QString _codeChallenge(const QString &verifier);
    // A parameter from the query, else from the fragment read as a query.
    static QString _queryValue(const QUrl &uri, const QString &name);
    // The address with the values of secret parameters (in query and fragment) as "***".
    static QString maskedForLog(const QUrl &uri);
    // Only https addresses and Telegram's own scheme go to the system's handler.
    static bool isSafeToOpen(const QUrl &uri);

    bool _isLoginRedirect(const QUrl &uri) const;

    // What a login redirect says to the sign-in that sent `state`.
    struct RedirectAnswer {
        enum class Kind { ignored, cancelled, failed, code };
        Kind kind = Kind::ignored;
        QString text; // the code, or the failure's message
    };
    static RedirectAnswer readRedirect(const QUrl &uri, const QString &state);

private:
    struct Pending;

    QString _resolveRedirectUri() const;
    QString loginQuery(const QString &challenge, const QString &redirectUri, const QString &state) const;
    QUrl oauthUrl(const QString &path, const QString &query) const;
    // Opens the login link when it is safe, else the authorisation page.
    void _openLogin(const std::optional<QUrl> &link, const QString &query);
    QCoro::Task<std::optional<QUrl>> _fetchNativeUrl(QString query);
    bool _tryLaunch(const QUrl &uri);
    QCoro::Task<> _pullPendingRedirect();
    QVariant _onMethodCall(const QString &method, const QVariant &arguments);
    void _handleUri(const QUrl &uri);
    void _finish();

    Options m_options;
    HttpClient *m_client = nullptr;
    QPointer<DeepLinkStream> m_links;
    QPointer<MethodChannel> m_channel;

    std::shared_ptr<Pending> m_pending;
    QList<QMetaObject::Connection> m_linkSubscription;
    QString m_state;
    QString m_codeVerifier;
    QString m_resolvedRedirect;
};
