/*
 * Plays the server end of a WebSocket for tests, on TLS sockets that DevService hands over with
 * the upgrade request still unread. An upgrade is checked and logged, then refused, aborted, held,
 * delayed or passed to a QWebSocketServer that completes the WebSocket handshake. Session id, key
 * and token wait in a table under the client's port until the finished QWebSocket appears, then
 * move into its entry in m_open. From there sealFrame and onText use that entry to bind each
 * sealed frame to its session, direction and sequence number.
 */
#include "dev_realtime.h"

#include "network/secure_transport.h"
#include "network/secure_transport_crypto.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

namespace {

// A code without a case still gets a well-formed status line, since HTTP clients act on the number
// and not on the phrase.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A server-to-client text frame (unmasked, final), to cut in half on purpose.
QByteArray textFrameBytes(const QByteArray &payload) {
    QByteArray out;
    // 0x81 is the final-fragment bit plus opcode 1 for text. The mask bit in the next byte stays
    // clear, as it must from a server.
    out.append(char(0x81));
    // The length takes one of three forms: one byte below 126, the marker 126 and two bytes, or
    // the marker 127 and eight bytes, high byte first. A payload of 300 bytes (0x012C) starts 81
    // 7E 01 2C.
    const quint64 length = quint64(payload.size());
    if (length < 126) {
        out.append(char(length));
    } else if (length < 65536) {
        out.append(char(126));
        out.append(char((length >> 8) & 0xff));
        out.append(char(length & 0xff));
    } else {
        out.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            out.append(char((length >> shift) & 0xff));
    }
    return out + payload;
}

// Header names compare without regard to case and the first match wins. A missing header reads as
// empty, so the checks in onUpgrade treat absent and empty alike.
QByteArray header(const HttpHeaders &headers, QByteArrayView name) {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace

// The server object never listens itself. Its sockets come through handleConnection with TLS
// already running, hence NonSecureMode.
DevRealtime::DevRealtime(DevService *service, QObject *parent)
    : QObject(parent), m_service(service),
      m_server(QStringLiteral("ostrel-dev-realtime"), QWebSocketServer::NonSecureMode) {
    connect(&m_server, &QWebSocketServer::newConnection, this, &DevRealtime::onNewConnection);
    // The handler captures this, so the destructor has to take it back before the object goes.
    m_service->setUpgradeHandler([this](QSslSocket *socket) { onUpgrade(socket); });
}

DevRealtime::~DevRealtime() {
    m_service->setUpgradeHandler({});
    const auto sockets = m_open.keys();
    // Emptying the table before the sockets are aborted means that a late disconnect finds no
    // entry to remove and emits nothing.
    m_open.clear();
    for (QWebSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    // Held sockets are tracked by QPointer because the client may have given up and the socket may
    // be gone by now.
    for (const auto &held : std::as_const(m_held)) {
        if (held)
            held->abort();
    }
}

// Refusals queue up across calls: refuseNext(503, 2) and then refuseNext(401) answer the next
// three valid handshakes with 503, 503 and 401.
void DevRealtime::refuseNext(int status, int count) {
    for (int i = 0; i < count; ++i)
        m_refusals.push_back(status);
}

// Expects a complete request head, which DevService::onReadable has waited for. The checks run in
// a fixed order and the first failure sets status and rejection; a status still 0 afterwards means
// the request was in order.
void DevRealtime::onUpgrade(QSslSocket *socket) {
    // Peeking leaves the request in the socket's buffer, where QWebSocketServer must still find it
    // to do its own handshake.
    const QByteArray buffered = socket->peek(socket->bytesAvailable());
    const qsizetype headEnd = buffered.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = buffered.left(headEnd).split('\n');
    // value() gives an empty entry for a missing part, so a malformed request line ends in the 404
    // branch rather than in an out-of-range access.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    HttpHeaders headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    Handshake seen;
    seen.target = QString::fromLatin1(requestLine.value(1));
    seen.sessionId = QString::fromUtf8(header(headers, "X-Session-Id"));
    seen.authorization = header(headers, "Authorization");
    const QString deviceId = QString::fromUtf8(header(headers, "X-Device-Id"));
    const QString timestamp = QString::fromUtf8(header(headers, "X-Timestamp"));
    const QString nonce = QString::fromUtf8(header(headers, "X-Nonce"));
    const QString signature = QString::fromUtf8(header(headers, "X-Signature"));
    const std::optional<QByteArray> key = m_service->sessionKey(seen.sessionId);

    bool stampOk = false;
    const qint64 stamp = timestamp.toLongLong(&stampOk);
    int status = 0;
    // The prefix turns the target into a full URL, so that a query string does not count as part
    // of the path. The signature below still covers the whole target, query included.
    if (QUrl(QStringLiteral("https://host") + seen.target).path() != kPath) {
        status = 404;
        seen.rejection = QStringLiteral("not found");
    } else if (!key) {
        status = 401;
        seen.rejection = QStringLiteral("unknown or expired session");
    } else if (deviceId.isEmpty() || nonce.isEmpty() ||
               signature != SecureTransportCrypto::signature({}, deviceId, *key, QStringLiteral("GET"), nonce,
                                                             seen.target, seen.sessionId, timestamp)) {
        status = 401;
        seen.rejection = QStringLiteral("bad signature");
    } else if (!stampOk ||
               qAbs(QDateTime::currentSecsSinceEpoch() - stamp) > DevService::kTimestampWindowSeconds) {
        status = 401;
        // These nonces are kept for the life of this object and across sessions, apart from the
        // per-session set that DevService keeps for HTTP requests.
        seen.rejection = QStringLiteral("time stamp outside the window");
    } else if (m_nonces.contains(nonce)) {
        status = 401;
        // "Bearer " is seven characters long, so mid(7) is the bare token.
        seen.rejection = QStringLiteral("nonce replayed");
    } else if (!seen.authorization.startsWith("Bearer ") ||
               !m_service->isValidToken(QString::fromUtf8(seen.authorization.mid(7)))) {
        status = 401;
        seen.rejection = QStringLiteral("bad token");
    }
    // A nonce is spent once every check has passed. A handshake turned down for its token leaves
    // it unused, while one refused by a queued fault below has used it up.
    if (status == 0)
        m_nonces.insert(nonce);

    // Faults the test asked for come after the checks, which are recorded either way.
    if (status == 0 && !m_refusals.empty()) {
        // The rejection stays empty here, which lets a test tell a refusal it asked for from a
        // failed check.
        status = m_refusals.front();
        m_refusals.pop_front();
    }
    if (status != 0) {
        seen.status = status;
        m_handshakes.append(seen);
        refuse(socket, status, seen.rejection.isEmpty() ? QStringLiteral("refused") : seen.rejection);
        return;
    }
    // The log entry keeps status 0, because the client gets no HTTP answer at all.
    if (m_abortHandshakes > 0) {
        --m_abortHandshakes;
        m_handshakes.append(seen);
        socket->abort();
        return;
    }
    // The socket stays open and unanswered until the client leaves or the destructor aborts it.
    // Turning silence off later does not release it.
    if (m_silent) {
        m_handshakes.append(seen);
        m_held.append(socket);
        return;
    }
    seen.status = 101;
    m_handshakes.append(seen);
    // The key is known to be set here, since a missing one has already led to a 401.
    Pending pending{seen.sessionId, *key, QString::fromUtf8(seen.authorization.mid(7))};
    if (m_handshakeDelay.count() > 0) {
        ++m_delayed;
        // The client may hang up during the delay, so the socket is guarded and its state checked
        // before it is accepted. The counter drops in either case.
        QTimer::singleShot(m_handshakeDelay, this, [this, guard = QPointer<QSslSocket>(socket), pending] {
            --m_delayed;
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                accept(guard, pending);
        });
        return;
    }
    accept(socket, pending);
}

void DevRealtime::refuse(QSslSocket *socket, int status, const QString &reason) {
    // The request was only peeked at before, so it is taken out of the buffer here.
    socket->readAll();
    const QByteArray body = compact(QJsonObject{{QStringLiteral("error"), reason}});
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                  "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
    // disconnectFromHost lets the written answer go out before it closes; abort would discard it.
    socket->disconnectFromHost();
}

void DevRealtime::accept(QSslSocket *socket, Pending pending) {
    // Both tables must be filled before handleConnection, because onNewConnection looks the socket
    // up in them. The peer port is the link, as a QWebSocket does not expose the TCP socket
    // beneath it.
    m_pending.insert(socket->peerPort(), pending);
    m_rawByPort.insert(socket->peerPort(), socket);
    // The upgrade request is still buffered on the socket; handleConnection
    // reads what is already there (checked by the realtime tests).
    m_server.handleConnection(socket);
}

void DevRealtime::onNewConnection() {
    while (m_server.hasPendingConnections()) {
        QWebSocket *socket = m_server.nextPendingConnection();
        if (!socket)
            continue;
        socket->setParent(this);
        const quint16 port = socket->peerPort();
        // take() also clears the entry, so a later connection that reuses the port cannot pick up
        // an old session.
        const Pending pending = m_pending.take(port);
        Connection connection;
        // Indexes start at 1, which lets newest() use 0 for "none found".
        connection.index = ++m_accepted;
        connection.sessionId = pending.sessionId;
        connection.key = pending.key;
        connection.token = pending.token;
        connection.raw = m_rawByPort.take(port);
        m_open.insert(socket, connection);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &text) { onText(socket, text); });
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // The entry's removal decides whether the signal is sent, so one connection reports
            // its close at most once.
            if (m_open.remove(socket) > 0) {
                socket->deleteLater();
                Q_EMIT connectionClosed();
            }
        });
        Q_EMIT connectionOpened();
    }
}

// Opens one frame from the app. Every failure inside the try block ends the same way: the frame is
// counted as invalid, is not logged in m_frames, and the connection is closed with a protocol
// error.
void DevRealtime::onText(QWebSocket *socket, const QString &text) {
    auto it = m_open.find(socket);
    if (it == m_open.end())
        return;
    Frame frame;
    frame.connection = it->index;
    frame.text = text;
    try {
        const QJsonObject envelope = QJsonDocument::fromJson(text.toUtf8()).object();
        frame.seq = envelope.value(QLatin1String("seq")).toInteger();
        const QString payload = envelope.value(QLatin1String("payload")).toString();
        frame.padded = payload.contains(QLatin1Char('='));
        // Sequence numbers must rise but may skip: after 5, a 9 passes and another 5 fails. A
        // missing seq reads as 0 and fails too, as receivedSeq starts at 0.
        if (frame.seq <= it->receivedSeq || payload.isEmpty())
            throw std::runtime_error("bad envelope");
        const auto sealed = QByteArray::fromBase64Encoding(
            payload.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!sealed)
            throw std::runtime_error("bad payload");
        const QByteArray plain = SecureTransportCrypto::decrypt(
            *sealed, it->key,
            SecureWebSocketSession::_frameAAD(it->sessionId, QLatin1StringView("app-to-server"), frame.seq));
        // The counter moves after decryption has succeeded, so a forged frame with a high number
        // cannot push it forward.
        it->receivedSeq = frame.seq;
        // Plain text that is not a JSON object gives an empty type and is still logged.
        frame.type = QJsonDocument::fromJson(plain).object().value(QLatin1String("type")).toString();
    } catch (const std::exception &) {
        ++m_invalidFrames;
        socket->close(QWebSocketProtocol::CloseCodeProtocolError);
        return;
    }
    m_frames.append(frame);
    if (frame.type == QLatin1String("ping") && m_answerPings && !it->frozen) {
        const QString pong =
            sealFrame(*it, QJsonObject{{QStringLiteral("type"), QStringLiteral("pong")}}, {});
        socket->sendTextMessage(pong);
        ++m_pongs;
    }
    Q_EMIT frameReceived();
}

QString DevRealtime::sealFrame(Connection &connection, const QJsonObject &message,
                               const FrameOptions &options) {
    // With sentSeq at 4, the default is 5. An explicit 2 is sent as 2 and leaves the counter at 4,
    // while an explicit 9 makes the next default 10.
    const qint64 seq = options.seq.value_or(connection.sentSeq + 1);
    connection.sentSeq = std::max(connection.sentSeq, seq);
    // The envelope still carries seq itself. A receiver that rebuilds the bound data from the
    // envelope gets a different value, so the frame does not open.
    const qint64 aadSeq = options.seal == FrameOptions::Seal::WrongSequence ? seq + 1 : seq;
    const auto direction = options.seal == FrameOptions::Seal::WrongDirection
                               ? QLatin1StringView("app-to-server")
                               : QLatin1StringView("server-to-app");
    QByteArray sealed = SecureTransportCrypto::encrypt(
        compact(message), connection.key,
        SecureWebSocketSession::_frameAAD(connection.sessionId, direction, aadSeq));
    // One flipped bit in the last byte is enough to make authentication fail.
    if (options.seal == FrameOptions::Seal::BadTag)
        sealed[sealed.size() - 1] = char(sealed.at(sealed.size() - 1) ^ 0x01);
    QByteArray payload;
    switch (options.encoding) {
    case FrameOptions::Encoding::UrlUnpadded:
        payload = sealed.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        break;
    case FrameOptions::Encoding::UrlPadded:
        payload = sealed.toBase64(QByteArray::Base64UrlEncoding);
        break;
    case FrameOptions::Encoding::Standard:
        payload = sealed.toBase64();
        break;
    }
    QJsonObject frame;
    // A left-out seq has still been used for sealing and counted, so the next frame goes on from
    // it.
    if (!options.omitSeq)
        frame.insert(QStringLiteral("seq"), seq);
    if (!options.omitPayload)
        frame.insert(QStringLiteral("payload"), QString::fromLatin1(payload));
    return QString::fromUtf8(compact(frame));
}

void DevRealtime::freezeOpenConnections() {
    for (Connection &connection : m_open) {
        // The flag stops what this side sends: newest() and pushTo() pass the connection over and
        // onText() holds back its pong. dropAll() ignores it and can still end the connection.
        connection.frozen = true;
        // Its WebSocket stops reading, so a ping control frame goes
        // unanswered too; a close or a loss of the connection still reaches it.
        if (connection.raw)
            QObject::disconnect(connection.raw, &QIODevice::readyRead, nullptr, nullptr);
    }
}

QWebSocket *DevRealtime::newest() const {
    QWebSocket *best = nullptr;
    int bestIndex = 0;
    // The hash has no order, so the highest index is searched for. With connections 1, 2 and 3
    // open and 3 frozen, the result is 2.
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        if (it->index > bestIndex && !it->frozen && it.key()->state() == QAbstractSocket::ConnectedState) {
            best = it.key();
            bestIndex = it->index;
        }
    }
    return best;
}

bool DevRealtime::push(const QJsonObject &message, const FrameOptions &options) {
    QWebSocket *socket = newest();
    if (!socket)
        return false;
    // sealFrame works on the entry in m_open itself and not on a copy, because it advances the
    // connection's sentSeq.
    return socket->sendTextMessage(sealFrame(m_open[socket], message, options)) > 0;
}

int DevRealtime::pushTo(const std::function<bool(const QString &token)> &to, const QJsonObject &message) {
    int sent = 0;
    for (auto it = m_open.begin(); it != m_open.end(); ++it) {
        if (it->frozen || it.key()->state() != QAbstractSocket::ConnectedState || !to(it->token))
            continue;
        // Each connection has its own key, session and counter, so the message is sealed anew for
        // every receiver.
        if (it.key()->sendTextMessage(sealFrame(*it, message, {})) > 0)
            ++sent;
    }
    return sent;
}

// The text goes out as given, unsealed and without touching sentSeq, which suits envelopes that
// are malformed on purpose.
bool DevRealtime::pushText(const QString &text) {
    QWebSocket *socket = newest();
    return socket && socket->sendTextMessage(text) > 0;
}

bool DevRealtime::pushBinary(const QByteArray &bytes) {
    QWebSocket *socket = newest();
    return socket && socket->sendBinaryMessage(bytes) > 0;
}

void DevRealtime::dropAll(Drop how, const QJsonObject &message, double cutAt) {
    // Works on a copy of the keys, since closing a socket can remove its entry from m_open.
    const auto sockets = m_open.keys();
    for (QWebSocket *socket : sockets) {
        Connection &connection = m_open[socket];
        if (how == Drop::Close || !connection.raw) {
            socket->close();
            continue;
        }
        const QByteArray frame = textFrameBytes(sealFrame(connection, message, {}).toUtf8());
        // The clamp keeps at least one byte sent and one missing. A 200-byte frame is cut at 100
        // for 0.5 and at 199 for 1.0.
        const qsizetype cut =
            std::clamp<qsizetype>(qsizetype(double(frame.size()) * cutAt), 1, frame.size() - 1);
        // Writing to the TCP socket goes around QWebSocket, which would send whole frames.
        connection.raw->write(frame.left(cut));
        // abort() discards what is still buffered, so the partial frame has to be flushed first.
        connection.raw->flush();
        if (how == Drop::MidFrameAbort)
            connection.raw->abort();
        else
            connection.raw->disconnectFromHost();
    }
}
