/*
 * Runs one Telegram sign-in at a time as a coroutine that asks the OAuth host for an app link,
 * opens it or the authorisation page, then sleeps until something completes the attempt. Redirects
 * arrive by the deep-link stream, by a channel call or by a pull from the channel, and all meet in
 * _handleUri, which checks host and state before completing. The attempt's shared Pending record
 * joins these callbacks, the deadline and the destructor to the waiting coroutine, and its first
 * completion wins. Completion resumes the sign-in synchronously, so flags must be set before it
 * and members left alone after it.
 */
#include "core/auth/telegram_login_service.h"

#include "base/config/build_config.h"
#include "base/utils/error_text.h"
#include "base/utils/task_runner.h"
#include "core/auth/deep_link_stream.h"
#include "core/auth/method_channel.h"
#include "network/http_client.h"
#include "network/log_redaction.h"
#include "network/secure_transport_crypto.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <coroutine>
#include <exception>
#include <limits>

Q_LOGGING_CATEGORY(lcTelegramLogin, "ostrel.auth.telegram")

namespace {

const QString kScheme = QStringLiteral("corvella");

class TimerDeadline final : public LoginDeadline {
public:
    TimerDeadline() : m_timer(new QTimer) { m_timer->setSingleShot(true); }
    // The expiry may end the sign-in that owns this object, inside the timer's
    // own signal; the timer therefore goes later.
    ~TimerDeadline() override {
        m_timer->stop();
        m_timer->deleteLater();
    }
    void start(std::chrono::milliseconds duration, std::function<void()> expired) override {
        // The timer is the connection's context, so the callback lives until the timer is deleted,
        // even when it destroys this object while running.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [expired = std::move(expired)] { expired(); });
        m_timer->start(duration);
    }

private:
    QTimer *m_timer;
};

// application/x-www-form-urlencoded: unreserved characters as they are,
// spaces as "+", everything else percent-encoded.
QString formEncode(const QString &value) {
    // A literal "+" becomes "%2B" here, so the "+" put in for "%20" on the next line can only mean
    // a space.
    QByteArray encoded = QUrl::toPercentEncoding(value);
    encoded.replace("%20", "+");
    return QString::fromLatin1(encoded);
}

QString formDecode(QByteArray part) {
    // Plus signs must go before percent-decoding, or an encoded plus would turn into a space too:
    // "a+b%2Bc" gives "a b+c".
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}

// The first parameter of that name in an encoded query string.
std::optional<QString> formParameter(const QString &encodedQuery, const QString &name) {
    const QByteArray query = encodedQuery.toLatin1();
    for (const QByteArray &piece : query.split('&')) {
        if (piece.isEmpty())
            continue;
        // Only the first "=" separates, so a value may contain more of them. A name without "="
        // counts as present with an empty value, unlike a missing name, which gives nullopt.
        const qsizetype equals = piece.indexOf('=');
        const QString key = formDecode(equals < 0 ? piece : piece.left(equals));
        if (key == name)
            return equals < 0 ? QString() : formDecode(piece.mid(equals + 1));
    }
    return std::nullopt;
}

QString maskParameters(const QString &encoded) {
    QStringList pieces = encoded.split(QLatin1Char('&'));
    for (QString &piece : pieces) {
        const qsizetype equals = piece.indexOf(QLatin1Char('='));
        const QString rawKey = equals < 0 ? piece : piece.left(equals);
        // The key is decoded just for the check; the piece keeps its encoded spelling, so the
        // joined text can go back into a URL in strict mode.
        if (equals >= 0 && LogRedaction::_shouldRedactKey(formDecode(rawKey.toLatin1())))
            piece = rawKey + QStringLiteral("=***");
    }
    return pieces.join(QLatin1Char('&'));
}

// True when the reply finished within `limit`; false at the limit or when
// the reply was destroyed first. The reply goes with its manager, so with a
// client this service made itself, and a wait on the reply's own signal
// would then never end: the wait is on a timer of the waiting coroutine.
QCoro::Task<bool> waitForReply(QPointer<QNetworkReply> reply, std::chrono::milliseconds limit) {
    // A reply that has already finished would not emit its signal again, so it is answered here
    // without waiting.
    if (!reply || reply->isFinished())
        co_return !reply.isNull();
    QTimer wake;
    wake.setSingleShot(true);
    // Restarting the timer at zero replaces the limit and resumes the coroutine from the event
    // loop, not from inside the reply's signal. With the timer as context, both connections end
    // when this coroutine does.
    QObject::connect(reply, &QNetworkReply::finished, &wake, [&wake] { wake.start(0); });
    QObject::connect(reply, &QObject::destroyed, &wake, [&wake] { wake.start(0); });
    // QCoro's timer awaiter, not its signal one: moc emits timeout() with no
    // argument array, which the signal awaiter would read.
    wake.start(limit.count() >= 0 ? limit : std::chrono::milliseconds(std::numeric_limits<int>::max()));
    co_await wake;
    // The timer fires for the limit, for completion and for destruction alike, so the outcome is
    // read from the reply itself.
    co_return reply && reply->isFinished();
}

} // namespace

// The record of one attempt. The service, the sign-in coroutine and its awaiter share ownership,
// so it can still be read after the service is destroyed.
struct TelegramLoginService::Pending {
    bool done = false;
    bool timedOut = false;
    // Set by the service's destructor; once true, the resumed coroutine must return without
    // touching a member.
    bool serviceGone = false;
    // Empty with no error and no timeout means that the user cancelled.
    std::optional<TelegramLoginCode> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;

    // Later completions are dropped, so a redirect and a timeout cannot both decide an attempt.
    // The waiter runs inside this call and may release the service's reference, so a caller must
    // hold its own shared_ptr.
    void complete(std::optional<TelegramLoginCode> result, std::exception_ptr failure = nullptr) {
        if (done)
            return;
        done = true;
        value = std::move(result);
        error = failure;
        // The result is stored before this point because the waiter reads it at once. Taking the
        // handle out first means it cannot be resumed a second time.
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }

    struct Awaiter {
        std::shared_ptr<Pending> pending;
        // An attempt can be completed while the link is still being fetched, before anyone waits;
        // the coroutine then goes on without suspending, since no later call would wake it.
        bool await_ready() const noexcept { return pending->done; }
        void await_suspend(std::coroutine_handle<> handle) { pending->waiter = handle; }
        void await_resume() const noexcept {}
    };
};

QList<AndroidTelegramAppLink> TelegramLoginConfig::androidAppLinks() {
    QList<AndroidTelegramAppLink> links;
    const QString hosts = QString::fromUtf8(ostrel::build::kTelegramAndroidHosts);
    for (const QString &host : hosts.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // SkipEmptyParts keeps a part made of blanks, so "a, ,b" needs this test to yield two
        // hosts, "a" and "b".
        if (!host.trimmed().isEmpty())
            links.append({host.trimmed()});
    }
    return links;
}

QStringList TelegramLoginConfig::androidHosts() {
    QStringList hosts;
    for (const auto &link : androidAppLinks())
        hosts << link.host;
    return hosts;
}

// Collaborators and time limits keep their defaults here; the constructor replaces the null and
// empty ones.
TelegramLoginService::Options TelegramLoginService::Options::fromBuild() {
    Options options;
    options.oauthHost = QString::fromUtf8(ostrel::build::kTelegramOAuthHost);
    options.clientId = QString::fromUtf8(ostrel::build::kTelegramClientId);
    options.redirectOrigin = QString::fromUtf8(ostrel::build::kTelegramRedirectOrigin);
    options.androidHosts = TelegramLoginConfig::androidHosts();
    return options;
}

TelegramLoginService::TelegramLoginService(QObject *parent)
    : TelegramLoginService(Options::fromBuild(), parent) {}

TelegramLoginService::TelegramLoginService(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)) {
    // A client made here is a child of the service and is destroyed with it, taking its running
    // requests along; one passed in stays with its owner.
    m_client = m_options.httpClient ? m_options.httpClient : new HttpClient(this);
    m_links = m_options.links ? m_options.links : DeepLinkStream::instance();
    m_channel =
        m_options.channel ? m_options.channel : new MethodChannel(QString::fromLatin1(kChannelName), this);
    if (!m_options.openUrl)
        m_options.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    if (!m_options.deadline)
        m_options.deadline = [] { return std::make_unique<TimerDeadline>(); };
}

TelegramLoginService::~TelegramLoginService() {
    for (const auto &connection : std::as_const(m_linkSubscription))
        disconnect(connection);
    // A channel owned elsewhere may outlive the service, so its handler is removed. The service's
    // own channel is about to be deleted as a child.
    if (m_channel && m_channel->parent() != this)
        m_channel->setMethodCallHandler({});
    // A sign-in still waiting ends with nothing and must not touch this object.
    if (auto pending = std::exchange(m_pending, {})) {
        // The flag has to be set before complete, which resumes signIn right away; signIn looks at
        // it first and leaves without calling _finish on an object being destroyed.
        pending->serviceGone = true;
        pending->complete(std::nullopt);
    }
}

QString TelegramLoginService::_randomToken(int byteCount) {
    // Base64 carries six bits a character, so the 32 bytes of the verifier become 43 characters
    // and the 16 bytes of the state become 22.
    return QString::fromLatin1(SecureTransportCrypto::randomBytes(byteCount).toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString TelegramLoginService::_codeChallenge(const QString &verifier) {
    // The hash covers the verifier's text as it is later sent, not the random bytes it was encoded
    // from.
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString TelegramLoginService::_queryValue(const QUrl &uri, const QString &name) {
    // A parameter that is blank in the query counts as missing, so the fragment still gets its
    // turn. Callers receive an empty string when neither has a value.
    if (const auto fromQuery = formParameter(uri.query(QUrl::FullyEncoded), name)) {
        const QString value = fromQuery->trimmed();
        if (!value.isEmpty())
            return value;
    }
    QString fragment = uri.fragment(QUrl::FullyEncoded).trimmed();
    if (fragment.isEmpty())
        return {};
    // Without this, a fragment such as "?code=1" would yield a parameter named "?code".
    if (fragment.startsWith(QLatin1Char('?')))
        fragment.remove(0, 1);
    return formParameter(fragment, name).value_or(QString()).trimmed();
}

QString TelegramLoginService::maskedForLog(const QUrl &uri) {
    QUrl masked = uri;
    if (uri.hasQuery())
        masked.setQuery(maskParameters(uri.query(QUrl::FullyEncoded)), QUrl::StrictMode);
    if (uri.hasFragment()) {
        QString fragment = uri.fragment(QUrl::FullyEncoded);
        // The question mark is set aside so that the first key is checked under its real name, and
        // put back so that the log shows the address in its original shape.
        const bool question = fragment.startsWith(QLatin1Char('?'));
        if (question)
            fragment.remove(0, 1);
        masked.setFragment((question ? QStringLiteral("?") : QString()) + maskParameters(fragment),
                           QUrl::StrictMode);
    }
    return masked.toString(QUrl::FullyEncoded);
}

bool TelegramLoginService::isSafeToOpen(const QUrl &uri) {
    if (!uri.isValid())
        return false;
    const QString scheme = uri.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return !uri.host().isEmpty();
    return scheme == QLatin1String("tg");
}

bool TelegramLoginService::_isLoginRedirect(const QUrl &uri) const {
    const QString host = uri.host().toLower();
    if (host.isEmpty())
        return false;
    for (const QString &android : m_options.androidHosts) {
        if (host == android.toLower())
            return true;
    }
    // The resolved redirect is held from the start of signIn until _finish clears it; with none,
    // the host is empty and this rule matches nothing.
    const QString redirectHost = QUrl(m_resolvedRedirect).host().toLower();
    if (!redirectHost.isEmpty() && host == redirectHost)
        return true;
    return uri.scheme().toLower() == kScheme &&
           (host == QLatin1String("telegram-login") || host == QLatin1String("tglogin"));
}

// The value serves three times in an attempt: as the redirect_uri parameter, as a host to
// recognise the redirect by, and in the result handed to the caller.
QString TelegramLoginService::_resolveRedirectUri() const {
    return m_options.redirectOrigin;
}

QString TelegramLoginService::loginQuery(const QString &challenge, const QString &redirectUri,
                                         const QString &state) const {
    // Names and values are encoded one by one when joined, so an "&" or "=" inside a value cannot
    // split it. The scope goes out as "openid+profile".
    const QList<QPair<QString, QString>> parameters = {
        {QStringLiteral("client_id"), m_options.clientId},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QStringLiteral("openid profile")},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("state"), state},
        {QStringLiteral("code_challenge"), challenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
    };
    QStringList pieces;
    for (const auto &[name, value] : parameters)
        pieces << formEncode(name) + QLatin1Char('=') + formEncode(value);
    return pieces.join(QLatin1Char('&'));
}

QUrl TelegramLoginService::oauthUrl(const QString &path, const QString &query) const {
    // The three-argument arg fills all places in one pass. Chained calls would search the inserted
    // text as well and take the "%3" of an encoded colon, "%3A", for a place marker.
    return QUrl(QStringLiteral("https://%1%2?%3").arg(m_options.oauthHost, path, query), QUrl::StrictMode);
}

// Must not be started while another attempt runs, because the state, verifier and redirect are
// single members. Every exit after the link fetch either runs _finish, which allows the next
// attempt, or finds the service gone.
QCoro::Task<std::optional<TelegramLoginCode>> TelegramLoginService::signIn() {
    if (m_pending)
        throw TelegramLoginFailure(QStringLiteral("Telegram 登录正在进行"));

    // These values and m_pending are set before any source of redirects is connected, because
    // _handleUri relies on them as soon as one arrives.
    m_resolvedRedirect = _resolveRedirectUri();
    m_codeVerifier = _randomToken(32);
    const QString challenge = _codeChallenge(m_codeVerifier);
    m_state = _randomToken(16);
    // The local copy is what the code after each wait checks first, since the member may no longer
    // exist by then.
    const auto pending = std::make_shared<Pending>();
    m_pending = pending;

    if (qGuiApp) {
        // Returning from the browser or Telegram makes the application active, which is the moment
        // to ask the channel for a redirect that came in meanwhile.
        m_linkSubscription << connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                      [this](Qt::ApplicationState state) {
                                          if (state == Qt::ApplicationActive)
                                              _pullPendingRedirect();
                                      });
    }
    if (m_channel) {
        // The channel can outlive the service, so the handler goes through a guarded pointer and
        // answers with an empty value once the service is gone.
        m_channel->setMethodCallHandler(
            [guard = QPointer<TelegramLoginService>(this)](const QString &method, const QVariant &arguments) {
                return guard ? guard->_onMethodCall(method, arguments) : QVariant();
            });
    }
    if (m_links) {
        m_linkSubscription << connect(m_links, &DeepLinkStream::linkReceived, this,
                                      &TelegramLoginService::_handleUri);
        m_linkSubscription << connect(m_links, &DeepLinkStream::linkError, this, [](const QString &error) {
            qCDebug(lcTelegramLogin).noquote()
                << QStringLiteral("[TelegramLogin] link stream error: ") + error;
        });
    }
    // Asks at once for a redirect that is already waiting. The task is not awaited; the coroutine
    // catches its own exceptions.
    _pullPendingRedirect();

    // One query serves both the app link request and the fallback page, so whichever is used
    // carries the same state and challenge.
    const QString query = loginQuery(challenge, m_resolvedRedirect, m_state);
    try {
        const std::optional<QUrl> link = co_await _fetchNativeUrl(query);
        // The caller waits for an answer even when the service has gone
        // meanwhile, so this wait cannot be a guarded one.
        if (pending->serviceGone)
            co_return std::nullopt;
        _openLogin(link, query);
    } catch (...) {
        // Without this cleanup m_pending would stay set and every later signIn would be refused as
        // already running.
        if (!pending->serviceGone)
            _finish();
        throw;
    }

    // The redirect limit starts only now, after the login was opened, so the time spent fetching
    // the link does not count. The deadline is a local of this coroutine and stops when it ends.
    const auto deadline = m_options.deadline();
    deadline->start(m_options.redirectTimeout, [weak = std::weak_ptr<Pending>(pending)] {
        if (const auto p = weak.lock(); p && !p->done) {
            // This must precede complete, which resumes signIn inside the call; set later, the
            // timeout would look like a cancellation.
            p->timedOut = true;
            p->complete(std::nullopt);
        }
    });
    co_await Pending::Awaiter{pending};
    if (pending->serviceGone)
        co_return std::nullopt;

    // Cleaning up before the outcome is returned or thrown lets the caller start a new attempt
    // straight away. The outcome itself sits in the local record, which _finish leaves unchanged.
    _finish();
    if (pending->timedOut)
        throw TelegramLoginFailure(QStringLiteral("Telegram 登录超时，请重试。"));
    if (pending->error)
        std::rethrow_exception(pending->error);
    co_return pending->value;
}

void TelegramLoginService::_openLogin(const std::optional<QUrl> &link, const QString &query) {
    // Only an https link with a host or a tg link is opened.
    if (link && isSafeToOpen(*link) && _tryLaunch(*link))
        return;
    // Reached when there is no link, when the link is not allowed or when opening it failed; the
    // web page then takes over with the same query.
    if (_tryLaunch(oauthUrl(QStringLiteral("/auth"), query)))
        return;
    throw TelegramLoginFailure(QStringLiteral("无法打开 Telegram 登录"));
}

// The app link is optional: a timeout, a network error, another status or unusable JSON is turned
// into nullopt, and signIn falls back to the authorisation page.
QCoro::Task<std::optional<QUrl>> TelegramLoginService::_fetchNativeUrl(QString query) {
    QNetworkRequest request(oauthUrl(QStringLiteral("/crossapp"), query));
    request.setSslConfiguration(m_client->sslConfiguration());
    request.setRawHeader("Accept", "application/json");
    // Nothing of the service is read after the wait: it may be gone by then.
    const std::chrono::milliseconds timeout = m_options.linkTimeout;
    const QPointer<QNetworkReply> reply = m_client->network()->get(request);
    // The reply is ours; it goes when this coroutine ends, however it ends.
    struct ReplyOwner {
        // The pointer is a guarded one because the reply may already have been deleted with its
        // network manager.
        QPointer<QNetworkReply> reply;
        ~ReplyOwner() {
            if (reply)
                reply->deleteLater();
        }
    } owner{reply};
    try {
        // The limit covers the whole answer, not just its head.
        const bool finished = co_await waitForReply(reply, timeout);
        // waitForReply returns false both for a destroyed reply and at the limit, so this test has
        // to come before anything is called on the reply.
        if (!reply)
            throw std::runtime_error("request dropped");
        if (!finished) {
            reply->abort();
            throw std::runtime_error(
                QStringLiteral("timed out after %1 ms").arg(timeout.count()).toStdString());
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status means that no HTTP answer came, as with a refused connection. An answer such
        // as 404 has one and is handled by the status check below.
        if (!status.isValid())
            throw std::runtime_error(reply->errorString().toStdString());
        const QByteArray body = reply->readAll();
        if (status.toInt() != 200) {
            qCDebug(lcTelegramLogin).noquote() << QStringLiteral("[TelegramLogin] crossapp status=%1 body=%2")
                                                      .arg(status.toInt())
                                                      .arg(QString::fromUtf8(body));
            co_return std::nullopt;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw std::runtime_error(("invalid JSON: " + parseError.errorString()).toStdString());
        if (!document.isObject())
            co_return std::nullopt;
        const auto parse = [](const QJsonValue &value) -> std::optional<QUrl> {
            if (!value.isString() || value.toString().trimmed().isEmpty())
                return std::nullopt;
            const QUrl url(value.toString().trimmed(), QUrl::StrictMode);
            return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
        };
        const QJsonObject object = document.object();
        const QJsonValue url = object.value(QStringLiteral("url"));
        // A filled "url" at the top level wins over the one inside "result". If it does not parse,
        // the answer is nullopt and "result" is not tried.
        if (url.isString() && !url.toString().trimmed().isEmpty())
            co_return parse(url);
        const QJsonValue result = object.value(QStringLiteral("result"));
        if (result.isObject())
            co_return parse(result.toObject().value(QStringLiteral("url")));
        co_return std::nullopt;
    } catch (const std::exception &error) {
        qCDebug(lcTelegramLogin).noquote()
            << QStringLiteral("[TelegramLogin] crossapp failed: ") + QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

// An exception from the opener counts as a refusal, so _openLogin can still try the next address
// or report its own failure.
bool TelegramLoginService::_tryLaunch(const QUrl &uri) {
    try {
        return m_options.openUrl(uri);
    } catch (const std::exception &error) {
        qCDebug(lcTelegramLogin).noquote()
            << QStringLiteral("[TelegramLogin] launch failed: ") + QString::fromUtf8(error.what());
    } catch (...) {
        qCDebug(lcTelegramLogin).noquote() << QStringLiteral("[TelegramLogin] launch failed: unknown error");
    }
    return false;
}

QCoro::Task<> TelegramLoginService::_pullPendingRedirect() {
    if (!m_pending || !m_channel)
        co_return;
    try {
        QString method = QStringLiteral("takePendingRedirect");
        // The stock MethodChannel throws on each call, so without a native side this ends in the
        // catch below as a log line and the sign-in keeps waiting.
        const QVariant answer = co_await TaskContext(this).guard(m_channel->invokeMethod(std::move(method)));
        if (!answer.canConvert<QString>() || answer.typeId() != QMetaType::QString)
            co_return;
        const QString text = answer.toString().trimmed();
        const QUrl uri(text, QUrl::StrictMode);
        // Handling the address can resume the sign-in and end the service's use, so nothing after
        // this call reads a member.
        if (!text.isEmpty() && uri.isValid())
            _handleUri(uri);
    } catch (...) {
        qCDebug(lcTelegramLogin).noquote() << QStringLiteral("[TelegramLogin] pending redirect failed: ") +
                                                  errorText(std::current_exception());
    }
}

// The native side gets an empty answer in every case; a redirect's effect shows only in the
// completed attempt.
QVariant TelegramLoginService::_onMethodCall(const QString &method, const QVariant &arguments) {
    if (method != QLatin1String("onRedirect") || arguments.typeId() != QMetaType::QString)
        return {};
    const QString text = arguments.toString().trimmed();
    const QUrl uri(text, QUrl::StrictMode);
    if (!text.isEmpty() && uri.isValid())
        _handleUri(uri);
    return {};
}

void TelegramLoginService::_handleUri(const QUrl &uri) {
    qCDebug(lcTelegramLogin).noquote() << QStringLiteral("[TelegramLogin] callback ") + maskedForLog(uri);
    // The same redirect can come through more than one source. After the first has completed the
    // attempt, the others stop here, whether or not the sign-in has cleaned up yet.
    if (!m_pending || m_pending->done)
        return;
    if (!_isLoginRedirect(uri))
        return;
    const RedirectAnswer answer = readRedirect(uri, m_state);
    // A redirect with the wrong state leaves the attempt open, so the right one can still arrive
    // before the deadline.
    if (answer.kind == RedirectAnswer::Kind::ignored) {
        qCDebug(lcTelegramLogin).noquote() << QStringLiteral("[TelegramLogin] state mismatch");
        return;
    }
    // This copy keeps the record alive during complete, because the resumed sign-in runs _finish,
    // which drops the member's reference.
    const auto pending = m_pending;
    if (answer.kind == RedirectAnswer::Kind::cancelled) {
        pending->complete(std::nullopt);
        return;
    }
    if (answer.kind == RedirectAnswer::Kind::failed) {
        pending->complete(std::nullopt, std::make_exception_ptr(TelegramLoginFailure(answer.text)));
        return;
    }
    // Completing resumes the waiting sign-in, which may end this object's use;
    // nothing here touches it afterwards.
    pending->complete(TelegramLoginCode{answer.text, m_codeVerifier, m_resolvedRedirect});
}

TelegramLoginService::RedirectAnswer TelegramLoginService::readRedirect(const QUrl &uri,
                                                                        const QString &state) {
    // The request always carries a state, so a success must return it. An
    // error may come back without one; a forged error can only end the attempt.
    const QString returned = _queryValue(uri, QStringLiteral("state"));
    const QString error = _queryValue(uri, QStringLiteral("error"));
    // With state "s1" sent, "s1" is accepted, an empty state passes only beside an error, and "s2"
    // is ignored even when an error comes with it.
    if (returned != state && !(returned.isEmpty() && !error.isEmpty()))
        return {};
    if (error == QLatin1String("access_denied") || error == QLatin1String("cancelled"))
        return {RedirectAnswer::Kind::cancelled, {}};
    if (!error.isEmpty()) {
        const QString description = _queryValue(uri, QStringLiteral("error_description"));
        // The description is preferred as the message, with the bare error code as the substitute
        // when it is blank.
        return {RedirectAnswer::Kind::failed, description.isEmpty() ? error : description};
    }
    const QString code = _queryValue(uri, QStringLiteral("code"));
    // The state has matched by now, so a missing code ends the attempt as a failure instead of
    // leaving it to time out.
    if (code.isEmpty())
        return {RedirectAnswer::Kind::failed, QStringLiteral("Telegram 登录失败")};
    return {RedirectAnswer::Kind::code, code};
}

// Can be called again without effect. The channel handler stays installed, but a call that comes
// after this finds no pending attempt in _handleUri and goes no further.
void TelegramLoginService::_finish() {
    for (const auto &connection : std::as_const(m_linkSubscription))
        disconnect(connection);
    m_linkSubscription.clear();
    m_state.clear();
    m_codeVerifier.clear();
    m_resolvedRedirect.clear();
    // The member is emptied before completing, so isRunning is already false for whatever the
    // completion resumes. For an attempt that is already done, complete returns at once and its
    // result stays.
    if (auto pending = std::exchange(m_pending, {}))
        pending->complete(std::nullopt);
}
