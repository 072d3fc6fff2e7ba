/*
 * Keeps one WebSocket to the service open and turns its encrypted, numbered JSON frames into
 * events. start() launches the coroutine _connect, which obtains a session from the transport,
 * waits for the handshake and then fills m_channel and m_session together. Incoming text goes
 * through _onWireMessage and openFrame to emitEvent; a broken frame, socket error, failed send or
 * long silence leads to _scheduleReconnect, which drops both and tries again after a delay.
 * start() and stop() raise m_generation, so a _connect still suspended from before finds itself
 * outdated.
 */
#include "network/ostrel_realtime_client.h"

#include "base/utils/json_body.h"
#include "models/json_reader.h"
#include "network/transport_errors.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

#include <coroutine>
#include <memory>

Q_LOGGING_CATEGORY(lcRealtime, "ostrel.realtime")

namespace {

const QString kPing = QStringLiteral("ping");
const QString kRekeyRequired = QStringLiteral("rekey_required");
// Marks a socket that closeSocket has already taken on, so that a second call leaves it alone.
const char *const kClosingProperty = "ostrelClosing";

void debugLine(const QString &line) {
    qCDebug(lcRealtime).noquote() << line;
}

// Converts to UTC first, so 10:00 at +02:00 is logged as 08:00:00Z.
QString isoUtc(const QDateTime &time) {
    return time.toUTC().toString(Qt::ISODate);
}

QString orNull(const std::optional<qint64> &value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

// Keeps fractions: 1500 ms gives "1.5" and 2000 ms gives "2".
QString seconds(std::chrono::milliseconds delay) {
    return QString::number(double(delay.count()) / 1000.0);
}

QString failureText(const std::exception &error) {
    return QString::fromUtf8(error.what());
}

// QWebSocket reports a refused upgrade only through its error text
// ("... Unhandled http status code: 401 (Unauthorized)."), so that text is
// where a 401 is told apart from other failures.
bool isUnauthorizedHandshake(const QString &errorText) {
    // The word boundary keeps a longer number, such as 4011, from passing for 401.
    static const QRegularExpression pattern(QStringLiteral("status code: 401\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(errorText).hasMatch();
}

// The payload in either Base64 alphabet, with or without padding.
QByteArray decodePayload(const QString &payload) {
    QByteArray text = payload.toLatin1();
    // Brings both alphabets to the URL one, so a single decoder setting fits: "+/" becomes "-_".
    text.replace('+', '-').replace('/', '_');
    while (text.endsWith('='))
        text.chop(1);
    // Four characters carry three bytes, and one left over holds just 6 bits, too few for a byte.
    // Five characters can therefore never be a complete encoding.
    if (text.size() % 4 == 1)
        throw CryptoFormatError(QStringLiteral("invalid WebSocket payload encoding"));
    // Puts back the padding that was stripped or never sent: "QUI" becomes "QUI=", which decodes
    // to "AB".
    while (text.size() % 4 != 0)
        text.append('=');
    // Without the abort option Qt skips illegal characters and returns whatever is left, which
    // would hide a damaged payload.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding |
                                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw CryptoFormatError(QStringLiteral("invalid WebSocket payload encoding"));
    return *decoded;
}

// Writes the URL alphabet without padding, so "AB" becomes "QUI"; decodePayload reads this form
// back.
QString encodePayload(const QByteArray &sealed) {
    return QString::fromLatin1(
        sealed.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Gives the log the names of the fields without their values.
QString keysOf(const QJsonObject &object) {
    return object.keys().join(QLatin1Char(','));
}

// Waits for a socket's handshake: connected, failed or out of time. A
// success resumes the waiting coroutine at once, inside the socket's
// signal, so that it listens before the first frame can be processed;
// failures resume it from the event loop.
class HandshakeWait {
public:
    enum class Outcome { connected, failed, timedOut };

    // Stores the arguments and no more; the signals are connected when the object is awaited.
    HandshakeWait(QWebSocket *socket, std::chrono::milliseconds limit, QObject *context)
        : m_state(std::make_shared<State>()) {
        m_state->socket = socket;
        m_state->limit = limit;
        m_state->context = context;
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        // The handlers hold a plain pointer, as a shared one would make the state own itself
        // through its timer's connections. The HandshakeWait in the coroutine's frame keeps the
        // state alive. The timer is the receiver of each connection, so finish() can remove them
        // all at once.
        State *state = m_state.get();
        state->handle = handle;
        QTimer *timer = &state->timer;
        QWebSocket *socket = state->socket;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [state] {
            state->finish(Outcome::timedOut, QStringLiteral("WebSocket handshake timed out"));
        });
        QObject::connect(socket, &QWebSocket::connected, timer,
                         [state] { state->finish(Outcome::connected, {}); });
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), timer,
                         [state] { state->finish(Outcome::failed, state->socket->errorString()); });
        // Covers a socket that falls back to unconnected without an error signal. If both signals
        // arrive, the first one counts.
        QObject::connect(socket, &QWebSocket::stateChanged, timer, [state](QAbstractSocket::SocketState s) {
            if (s == QAbstractSocket::UnconnectedState)
                state->finish(Outcome::failed, state->socket->errorString());
        });
        QObject::connect(socket, &QObject::destroyed, timer, [state] {
            // Cleared first, so that finish() does not touch the socket while it is being
            // destroyed.
            state->socket = nullptr;
            state->finish(Outcome::failed, QStringLiteral("WebSocket closed during handshake"));
        });
        timer->start(state->limit);
    }

    // The text is filled in on success too, so look at the outcome before using it.
    std::pair<Outcome, QString> await_resume() const { return {m_state->outcome, m_state->error}; }

private:
    struct State {
        QWebSocket *socket = nullptr;
        std::chrono::milliseconds limit{0};
        QObject *context = nullptr;
        QTimer timer;
        std::coroutine_handle<> handle;
        bool done = false;
        Outcome outcome = Outcome::failed;
        QString error;

        void finish(Outcome result, const QString &text) {
            // Several signals can report the same end, but the coroutine may be resumed just once,
            // so the first outcome wins.
            if (done)
                return;
            done = true;
            outcome = result;
            error = text.isEmpty() ? QStringLiteral("WebSocket closed during handshake") : text;
            timer.stop();
            if (socket)
                socket->disconnect(&timer);
            timer.disconnect();
            // Copied to a local because the resumed coroutine may run to its end and destroy this
            // state. Nothing of the state may be used after resume().
            const auto resumeHandle = handle;
            if (result == Outcome::connected)
                resumeHandle.resume();
            else
                QTimer::singleShot(0, context, [resumeHandle] { resumeHandle.resume(); });
        }
    };
    std::shared_ptr<State> m_state;
};

} // namespace

OstrelRealtimeClient::OstrelRealtimeClient(QString baseUrl, SecureTransport *transport, QObject *parent)
    : OstrelRealtimeClient(std::move(baseUrl), transport, Timings{}, parent) {}

OstrelRealtimeClient::OstrelRealtimeClient(QString baseUrl, SecureTransport *transport, Timings timings,
                                           QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_transport(transport), m_timings(timings) {
    // Lets the event type travel through queued signal connections.
    qRegisterMetaType<OstrelRealtimeEvent>();
    m_silenceTimer.setSingleShot(true);
    connect(&m_silenceTimer, &QTimer::timeout, this, &OstrelRealtimeClient::onSilence);
}

// Without a limit of its own, the silence limit is two ping intervals: pings 30 seconds apart give
// 60 seconds, so a single late answer does not end the connection.
std::chrono::milliseconds OstrelRealtimeClient::silenceLimit() const {
    return m_timings.silenceLimit.count() > 0 ? m_timings.silenceLimit : 2 * m_timings.pingInterval;
}

void OstrelRealtimeClient::onSilence() {
    if (m_stopped || !m_channel)
        return;
    // Pings went out and nothing came back: a half-open connection (sleep,
    // a lost NAT entry, a frozen server) that would stay "connected" for ever.
    debugLine(QStringLiteral("[ostrel-realtime] no frame for %1 seconds; reconnecting")
                  .arg(seconds(silenceLimit())));
    _scheduleReconnect();
}

OstrelRealtimeClient::~OstrelRealtimeClient() {
    if (!m_stopped)
        stop();
}

// An https base gives wss and every other scheme gives ws, so the base must be the HTTP address of
// the service. One trailing slash is cut before the fixed path is added: "/base/" counts as
// "/base".
QUrl OstrelRealtimeClient::_webSocketURI(const QString &baseUrl) {
    QUrl url(baseUrl);
    url.setScheme(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                      ? QStringLiteral("wss")
                      : QStringLiteral("ws"));
    QString path = url.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + kRealtimePath);
    url.setFragment(QString()); // a WebSocket address carries none
    return url;
}

void OstrelRealtimeClient::start(const QString &token) {
    // The token is checked before it is kept: a blank one must not replace
    // the one later reconnects sign with.
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) {
        debugLine(QStringLiteral("[ostrel-realtime] start skipped empty token"));
        return;
    }
    if (m_disposed)
        return;
    m_token = trimmed;
    // Logs the token's length, not the token.
    debugLine(QStringLiteral("[ostrel-realtime] start requested base_url=%1 token_len=%2")
                  .arg(m_baseUrl)
                  .arg(m_token.size()));
    // Any earlier connection is torn down first. stop() sets m_stopped, so the flag has to be
    // cleared after it, and the generation must be taken after its increment: from 4, stop() goes
    // to 5 and this start runs as 6, which makes a _connect waiting with 4 outdated.
    stop();
    m_stopped = false;
    const quint64 generation = ++m_generation;
    debugLine(QStringLiteral("[ostrel-realtime] connecting to main server"));
    _connect(generation); // detached; it catches everything itself
}

// May be called repeatedly, and a later start() begins afresh with the sequence numbers at zero.
void OstrelRealtimeClient::stop() {
    m_stopped = true;
    ++m_generation;
    cancelTimers();
    dropConnection();
    // A socket still in its handshake is not yet m_channel, so dropConnection misses it. Closing
    // it also wakes the waiting _connect, which then sees that its generation has passed.
    if (m_pendingSocket)
        closeSocket(m_pendingSocket);
    m_pendingSocket = nullptr;
    m_handshakeInvalidated = false;
    m_sentSeq = 0;
    m_receivedSeq = 0;
    debugLine(QStringLiteral("[ostrel-realtime] stopped"));
}

// Final, unlike stop(): start() and emitEvent refuse to work afterwards. A second call stops again
// but does not repeat eventsClosed.
QCoro::Task<> OstrelRealtimeClient::dispose() {
    stop();
    if (!m_disposed) {
        m_disposed = true;
        Q_EMIT eventsClosed();
    }
    co_return;
}

void OstrelRealtimeClient::cancelTimers() {
    if (m_reconnectTimer) {
        m_reconnectTimer->stop();
        m_reconnectTimer->deleteLater();
        m_reconnectTimer = nullptr;
    }
    if (m_pingTimer) {
        m_pingTimer->stop();
        m_pingTimer->deleteLater();
        m_pingTimer = nullptr;
    }
}

// Ends the connection but leaves m_reconnectTimer and m_generation alone, so _scheduleReconnect
// can use it. The session is lost here; whoever needs its id must read it before.
void OstrelRealtimeClient::dropConnection() {
    m_silenceTimer.stop();
    if (m_pingTimer) {
        m_pingTimer->stop();
        // Not deleted at once, because a failed send can lead here from within this timer's own
        // timeout.
        m_pingTimer->deleteLater();
        m_pingTimer = nullptr;
    }
    if (m_channel)
        closeSocket(m_channel); // also ends our listening on it
    m_channel = nullptr;
    m_session.reset();
}

void OstrelRealtimeClient::closeSocket(QWebSocket *socket) {
    if (!socket || socket->property(kClosingProperty).toBool())
        return;
    socket->setProperty(kClosingProperty, true);
    // From here on our handlers no longer hear the socket, so closing it on purpose does not set
    // off a reconnect.
    socket->disconnect(this);
    // An unconnected socket will not emit disconnected any more, so its deletion cannot wait for
    // that signal.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->close();
        // A peer that never answers the close must not keep the socket alive.
        QTimer::singleShot(m_timings.closeGrace, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    } else {
        // Before the connection is up there is no WebSocket close to exchange, so the attempt is
        // simply cut off.
        socket->abort();
        socket->deleteLater();
    }
}

void OstrelRealtimeClient::emitEvent(const OstrelRealtimeEvent &event) {
    if (m_disposed)
        return;
    // Directly connected listeners run inside the emit. Their exceptions are caught here so that
    // they do not unwind through the socket handlers or _connect. After the emit only the event is
    // used, as a listener may have deleted the client.
    try {
        Q_EMIT events(event);
    } catch (const std::exception &error) {
        debugLine(QStringLiteral("[ostrel-realtime] listener failed type=%1: %2")
                      .arg(event.type, failureText(error)));
    } catch (...) {
        debugLine(QStringLiteral("[ostrel-realtime] listener failed type=") + event.type);
    }
}

QCoro::Task<> OstrelRealtimeClient::_connect(quint64 generation) {
    // The client may be deleted during an await, so self is tested after each one, before any
    // member is read.
    const QPointer<OstrelRealtimeClient> self(this);
    if (!current(generation))
        co_return;
    // Declared outside the try block because the failure handling below needs the session id, the
    // socket and the 401 mark.
    std::optional<SecureWebSocketSession> session;
    QPointer<QWebSocket> socket;
    QString failure;
    bool unauthorized = false;
    try {
        const QUrl uri = _webSocketURI(m_baseUrl);
        const QString uriText = uri.toString(QUrl::FullyEncoded);
        debugLine(QStringLiteral("[ostrel-realtime] websocket uri=") + uriText);

        SecureWebSocketSession obtained = co_await m_transport->createWebSocketSession(uri);
        if (!self || !current(generation))
            co_return;
        session = obtained;

        QStringList headerKeys;
        QNetworkRequest request(uri);
        for (const auto &[name, value] : obtained.headers) {
            request.setRawHeader(name, value);
            headerKeys << QString::fromLatin1(name);
        }
        // Set after the transport's headers, so it replaces one of the same name. The log line
        // below lists header names without their values.
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        debugLine(QStringLiteral("[ostrel-realtime] opening websocket uri=%1 header_keys=%2,Authorization")
                      .arg(uriText, headerKeys.join(QLatin1Char(','))));

        socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        socket->setSslConfiguration(m_transport->client()->sslConfiguration());
        // As for the HTTP requests: the extra CAs may vouch for a peer that
        // the system's roots do not know, for this host only.
        connect(socket, &QWebSocket::sslErrors, socket,
                [socket, trust = m_transport->client()->extraCaTrust(),
                 host = uri.host()](const QList<QSslError> &errors) {
                    // If the chain does not verify for this host, the errors stand and the
                    // handshake fails.
                    if (trust.verifies(socket->sslConfiguration().peerCertificateChain(), host))
                        socket->ignoreSslErrors(errors);
                });
        // Lets stop() find and close the socket while the handshake is still running.
        m_pendingSocket = socket;
        socket->open(request);
        debugLine(QStringLiteral("[ostrel-realtime] waiting websocket ready"));
        HandshakeWait handshake(socket, m_timings.handshakeTimeout, this);
        const auto [outcome, error] = co_await handshake;
        if (!self)
            co_return;
        // Compared first, because a newer start() may have stored its own socket here in the
        // meantime.
        if (m_pendingSocket == socket)
            m_pendingSocket = nullptr;
        if (!current(generation)) {
            // Superseded by a stop or a newer start: keep nothing.
            closeSocket(socket);
            co_return;
        }
        if (outcome == HandshakeWait::Outcome::timedOut)
            throw TransportTimeoutError(QStringLiteral("WebSocket handshake not ready within %1 ms")
                                            .arg(m_timings.handshakeTimeout.count()));
        // The QPointer is null if the socket was destroyed during the wait, which counts as a
        // failure too.
        if (outcome == HandshakeWait::Outcome::failed || !socket) {
            unauthorized = isUnauthorizedHandshake(error);
            throw HttpClientError(error);
        }

        // The state is complete before the handlers are attached. Sequence numbers begin again
        // with each connection, so the first frame sent carries 1. A successful handshake also
        // allows a later 401 to discard a session again.
        m_session = obtained;
        m_channel = socket;
        m_handshakeInvalidated = false;
        m_sentSeq = 0;
        m_receivedSeq = 0;

        // The handlers compare this pointer with m_channel, so a late signal from a replaced
        // socket cannot disturb the current connection.
        QWebSocket *channel = socket;
        connect(channel, &QWebSocket::textMessageReceived, this, [this, channel](const QString &message) {
            if (channel == m_channel)
                _onWireMessage(message);
        });
        connect(channel, &QWebSocket::binaryMessageReceived, this, [this, channel](const QByteArray &) {
            if (channel != m_channel)
                return;
            debugLine(QStringLiteral("[ostrel-realtime] invalid server frame: WebSocket frame is not text"));
            _scheduleReconnect();
        });
        connect(channel, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, channel] {
            if (channel != m_channel)
                return;
            debugLine(QStringLiteral("[ostrel-realtime] connection error: ") + channel->errorString());
            _scheduleReconnect();
        });
        connect(channel, &QWebSocket::disconnected, this, [this, channel] {
            if (channel != m_channel)
                return;
            debugLine(QStringLiteral("[ostrel-realtime] stream done"));
            _scheduleReconnect();
        });
        // Any frame shows the service is there, also one part of a long message.
        auto heard = [this, channel] {
            if (channel == m_channel)
                m_silenceTimer.start(silenceLimit());
        };
        connect(channel, &QWebSocket::textFrameReceived, this, heard);
        connect(channel, &QWebSocket::binaryFrameReceived, this, heard);
        connect(channel, &QWebSocket::pong, this, heard);

        m_pingTimer = new QTimer(this);
        m_pingTimer->setInterval(m_timings.pingInterval);
        connect(m_pingTimer, &QTimer::timeout, this, &OstrelRealtimeClient::ping);
        m_pingTimer->start();
        // Started without waiting for a first frame, so a service that never sends one is noticed
        // as well.
        m_silenceTimer.start(silenceLimit());

        debugLine(QStringLiteral("[ostrel-realtime] connected key_expires_at=") + isoUtc(obtained.expiresAt));
        emitEvent(OstrelRealtimeEvent::connected());
        // A listener may have stopped or restarted the client.
        if (!self || !current(generation) || m_channel != channel)
            co_return;
        // Sends the first ping now instead of one interval later.
        ping();
        co_return;
    } catch (const std::exception &error) {
        failure = failureText(error);
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }

    if (!self)
        co_return;
    if (socket && socket == m_pendingSocket)
        m_pendingSocket = nullptr;
    // An outdated attempt closes its own socket and schedules nothing, since the newer start() or
    // the stop() is in charge.
    if (!current(generation)) {
        if (socket && socket != m_channel)
            closeSocket(socket);
        co_return;
    }
    if (socket && socket != m_channel)
        closeSocket(socket);
    // The first 401 discards the session, in case that is what was refused. A second one in a row
    // leaves it alone, so a refused token does not cost a session per attempt. m_session is still
    // unset after a failed handshake, so _scheduleReconnect does not discard one either.
    if (unauthorized && session && !m_handshakeInvalidated) {
        m_transport->invalidateSession(session->sessionId);
        m_handshakeInvalidated = true;
        debugLine(QStringLiteral("[ostrel-realtime] handshake unauthorized; transport session invalidated"));
    }
    debugLine(QStringLiteral("[ostrel-realtime] connect failed: ") + failure);
    _scheduleReconnect();
}

void OstrelRealtimeClient::_scheduleReconnect() {
    // One break often reports itself several times, for example as an error and then as
    // disconnected. The pending timer makes the later reports do nothing.
    if (m_stopped || m_reconnectTimer)
        return;
    // Has to come before dropConnection, which resets m_session.
    if (m_session)
        m_transport->invalidateSession(m_session->sessionId);
    dropConnection();
    debugLine(QStringLiteral("[ostrel-realtime] reconnecting in %1 seconds")
                  .arg(seconds(m_timings.reconnectDelay)));
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this] {
        m_reconnectTimer->deleteLater();
        // Cleared before _connect runs; otherwise a failed attempt would find the timer still set
        // and schedule no further one.
        m_reconnectTimer = nullptr;
        // A reconnect stays in the generation of its start(). stop() cancels this timer, so it
        // cannot revive a stopped client.
        _connect(m_generation);
    });
    m_reconnectTimer->start(m_timings.reconnectDelay);
}

void OstrelRealtimeClient::ping() {
    // A failed send drops the channel, which is why m_channel is tested again below.
    _send(QJsonObject{{QStringLiteral("type"), kPing}});
    // The service need not answer the message above, but every WebSocket
    // endpoint answers a ping control frame: its pong is what shows that a
    // quiet connection is still alive.
    if (m_channel && m_channel->state() == QAbstractSocket::ConnectedState)
        m_channel->ping();
}

void OstrelRealtimeClient::_send(const QJsonObject &message) {
    const QString type = message.value(QLatin1String("type")).toString();
    if (m_stopped || !m_session || !m_channel) {
        debugLine(
            QStringLiteral("[ostrel-realtime] send skipped type=%1 stopped=%2 has_session=%3 has_channel=%4")
                .arg(type)
                .arg(m_stopped ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(m_session ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(m_channel ? QStringLiteral("true") : QStringLiteral("false")));
        return;
    }
    const qint64 seq = ++m_sentSeq; // used up even when sending fails
    try {
        // The same number is used for encryption and in the envelope, so the two must not be
        // changed apart.
        const QByteArray sealed =
            m_session->encryptFrame(QJsonDocument(message).toJson(QJsonDocument::Compact), seq);
        // "seq" first, as the frame is specified; a QJsonObject would sort it after "payload".
        const JsonBody frame{{QStringLiteral("seq"), seq},
                             {QStringLiteral("payload"), encodePayload(sealed)}};
        const QString text = QString::fromUtf8(frame.toJson());
        // sendTextMessage returns the number of bytes taken, so zero or less means that nothing
        // went out.
        if (m_channel->state() != QAbstractSocket::ConnectedState || m_channel->sendTextMessage(text) <= 0)
            throw HttpClientError(QStringLiteral("WebSocket did not take the frame"));
        debugLine(QStringLiteral("[ostrel-realtime] sent frame seq=%1 type=%2 ciphertext_bytes=%3")
                      .arg(seq)
                      .arg(type)
                      .arg(sealed.size()));
    } catch (...) {
        debugLine(QStringLiteral("[ostrel-realtime] send failed type=") + type);
        _scheduleReconnect();
    }
}

// Checks the envelope, decrypts the payload and parses the message inside it. It changes no
// member; the caller stores the new sequence number once the whole frame has proved good. Any
// fault is thrown.
OstrelRealtimeClient::OpenedFrame OstrelRealtimeClient::openFrame(const QString &text,
                                                                  const SecureWebSocketSession *session,
                                                                  qint64 previousSeq) {
    debugLine(QStringLiteral("[ostrel-realtime] raw frame chars=%1").arg(text.size()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw CryptoFormatError(QStringLiteral("WebSocket frame is not a JSON object"));
    const QJsonObject envelope = document.object();
    const JsonReader reader(envelope, "WebSocket frame");
    OpenedFrame frame;
    // A missing number reads as 0 and fails the check below.
    frame.seq = reader.integer("seq", 0);
    debugLine(QStringLiteral("[ostrel-realtime] frame envelope seq=%1 previous=%2 keys=%3")
                  .arg(frame.seq)
                  .arg(previousSeq)
                  .arg(keysOf(envelope)));
    // Numbers must rise but may leave gaps: after 4, a 7 passes, while 4 or 3 is refused as a
    // repeat or an old frame.
    if (frame.seq < 1 || frame.seq <= previousSeq)
        throw CryptoFormatError(QStringLiteral("invalid WebSocket sequence"));
    const QString payload = reader.text("payload");
    if (payload.isEmpty() || !session)
        throw CryptoFormatError(QStringLiteral("missing WebSocket payload"));
    debugLine(QStringLiteral("[ostrel-realtime] decrypt frame seq=%1 payload_chars=%2 session_ready=true")
                  .arg(frame.seq)
                  .arg(payload.size()));
    const QByteArray plain = session->decryptFrame(decodePayload(payload), frame.seq);

    const QJsonDocument innerDocument = QJsonDocument::fromJson(plain, &parseError);
    if (parseError.error != QJsonParseError::NoError || !innerDocument.isObject())
        throw CryptoFormatError(QStringLiteral("WebSocket message is not a JSON object"));
    frame.message = innerDocument.object();
    frame.type = JsonReader(frame.message, "WebSocket message").text("type");
    debugLine(
        QStringLiteral("[ostrel-realtime] received frame seq=%1 type=%2 plaintext_bytes=%3 payload_keys=%4")
            .arg(frame.seq)
            .arg(frame.type)
            .arg(plain.size())
            .arg(keysOf(frame.message)));
    return frame;
}

void OstrelRealtimeClient::_onWireMessage(const QString &text) {
    std::optional<OstrelRealtimeEvent> event;
    try {
        const OpenedFrame frame = openFrame(text, m_session ? &*m_session : nullptr, m_receivedSeq);
        // Stored before the message is looked at, so the number counts as used whatever its type.
        m_receivedSeq = frame.seq;
        const QString &type = frame.type;
        const QJsonObject &message = frame.message;

        if (type == kRekeyRequired) {
            debugLine(QStringLiteral("[ostrel-realtime] key expired soon; reconnecting"));
            m_transport->invalidateSession(m_session->sessionId);
            _scheduleReconnect(); // closes the socket; the next handshake agrees a new session
            return;
        }
        // A message that yields no event is dropped quietly and the connection stays up.
        event = OstrelRealtimeEvent::fromMessage(message);
        if (event) {
            const OstrelRealtimeEvent &e = *event;
            if (type == OstrelRealtimeEvent::kFeedUpdated)
                debugLine(QStringLiteral("[ostrel-realtime] main server feed updated item_id=%1 total=%2")
                              .arg(orNull(e.itemId), orNull(e.total)));
            else if (type == OstrelRealtimeEvent::kAdminCustom)
                debugLine(QStringLiteral("[ostrel-realtime] admin custom notification title=") +
                          e.title.value_or(QString()));
            else if (type == OstrelRealtimeEvent::kSupportMessage)
                debugLine(QStringLiteral(
                              "[ostrel-realtime] support message bot_id=%1 conversation_id=%2 message_id=%3")
                              .arg(orNull(e.botId), orNull(e.conversationId), orNull(e.messageId)));
            else if (type == OstrelRealtimeEvent::kSystemNotification)
                debugLine(
                    QStringLiteral("[ostrel-realtime] system notification id=%1 unread=%2 title=%3")
                        .arg(orNull(e.notificationId), orNull(e.unreadCount), e.title.value_or(QString())));
        }
    } catch (const std::exception &error) {
        // Any fault in a frame costs the connection, as the stream is not continued past a frame
        // that could not be read.
        debugLine(QStringLiteral("[ostrel-realtime] invalid server frame: ") + failureText(error));
        _scheduleReconnect();
        return;
    } catch (...) {
        debugLine(QStringLiteral("[ostrel-realtime] invalid server frame: unknown failure"));
        _scheduleReconnect();
        return;
    }
    // Emitted last and outside the try block: a listener may stop or delete the client, so no
    // member is used after this.
    if (event)
        emitEvent(*event);
}
