/*
 * Runs a small HTTPS server on localhost for tests. Bytes gather per connection until a whole
 * request is there; respond() then sends it to the key exchange, a plain route or the enveloped
 * path, where session, signature, time stamp, nonce and body are checked before a fault or a route
 * handler answers. A connection handles one request at a time, with a busy flag that holds until
 * the answer is written. Sessions made by the key exchange supply the keys for later requests, and
 * for the realtime side through sessionKey(). Queued faults and delays are used up as requests
 * come in.
 */
#include "dev_service.h"

#include "network/secure_transport_crypto.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QList>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace {

// A fault's path matches exactly, or with "{id}" standing for one segment
// (the id of a record the test has not seen yet).
bool faultPathMatches(const QString &pattern, const QString &path) {
    if (!pattern.contains(QLatin1String("{id}")))
        return pattern == path;
    const QStringList want = pattern.split(QLatin1Char('/'));
    const QStringList have = path.split(QLatin1Char('/'));
    // "{id}" covers exactly one segment: "/a/{id}/b" matches "/a/7/b" but not "/a/7/8/b", which
    // has one segment more.
    if (want.size() != have.size())
        return false;
    for (qsizetype i = 0; i < want.size(); ++i)
        if (want.at(i) != QLatin1String("{id}") && want.at(i) != have.at(i))
            return false;
    return true;
}

} // namespace

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    default:
        return "Status";
    }
}

// Returns the decrypted block, or an empty array on any failure, be it an unreadable key or wrong
// padding. The caller needs no separate error path, because an empty result fails its length
// check.
QByteArray rsaOaepDecrypt(const QByteArray &privatePem, const QByteArray &block) {
    BIO *bio = BIO_new_mem_buf(privatePem.constData(), int(privatePem.size()));
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key)
        return {};
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
    QByteArray out;
    size_t length = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(block.constData());
    // Both the OAEP digest and the MGF1 digest are SHA-256, and the client has to use the same
    // pair or the block does not open. The last call has no output buffer and just asks how much
    // room is needed.
    bool ok = ctx && EVP_PKEY_decrypt_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_OAEP_PADDING) == 1 &&
              EVP_PKEY_CTX_set_rsa_oaep_md(ctx, EVP_sha256()) == 1 &&
              EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, EVP_sha256()) == 1 &&
              EVP_PKEY_decrypt(ctx, nullptr, &length, in, size_t(block.size())) == 1;
    if (ok) {
        out.resize(qsizetype(length));
        ok = EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char *>(out.data()), &length, in,
                              size_t(block.size())) == 1;
        // The first length is an upper bound and the second call sets the real one. With a
        // 2048-bit key, the buffer shrinks from 256 bytes to 32 for a 32-byte secret.
        out.resize(qsizetype(length));
    }
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok ? out : QByteArray();
}

// Built with raw() so that it goes out unsealed: a client whose session or signature was refused
// may have no key to open it with.
DevReply plainError(int status, const QString &message) {
    return DevReply::raw(
        status, "application/json",
        QJsonDocument(QJsonObject{{QStringLiteral("error"), message}}).toJson(QJsonDocument::Compact));
}

} // namespace

QByteArray DevRequest::header(QByteArrayView name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QJsonObject DevRequest::json() const {
    // Reads the decrypted body. Anything that is not a JSON object, an empty body included, comes
    // back as an empty object.
    return QJsonDocument::fromJson(plainBody).object();
}

DevReply DevReply::json(const QJsonObject &object, int status) {
    DevReply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

DevReply DevReply::bytes(const QByteArray &data, const QByteArray &contentType, int status) {
    DevReply reply;
    reply.status = status;
    reply.body = data;
    // A sealed answer travels as application/octet-stream, so the real type is kept apart here.
    // writeReply() sends it in a header of its own, and respond() makes it the normal Content-Type
    // on plain routes.
    reply.encryptedContentType = contentType;
    return reply;
}

DevReply DevReply::raw(int status, const QByteArray &contentType, const QByteArray &body) {
    DevReply reply;
    reply.status = status;
    reply.contentType = contentType;
    reply.body = body;
    // Keeps the body readable even when the request had a valid session.
    reply.seal = false;
    return reply;
}

DevService::DevService(DevCertificates certificates, QObject *parent)
    : QObject(parent), m_certificates(std::move(certificates)) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Its own certificate first, then any issuing CA it is signed through.
    config.setLocalCertificateChain(
        QSslCertificate::fromData(m_certificates.serverCertificatePem, QSsl::Pem));
    // The key is read as an elliptic-curve key, so serverKeyPem has to hold one.
    config.setPrivateKey(QSslKey(m_certificates.serverKeyPem, QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    m_server.setSslConfiguration(config);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, &DevService::onConnection);
}

DevService::~DevService() {
    // Sockets belong to the server, which outlives the connection table; drop
    // them first so their disconnect handlers never see a dead table.
    const auto sockets = m_connections.keys();
    m_connections.clear();
    for (QSslSocket *socket : sockets) {
        // Cuts the lambdas that capture this before the socket is deleted, as deletion can still
        // emit disconnected.
        socket->disconnect(this);
        delete socket;
    }
    m_server.close();
}

bool DevService::listen(quint16 port) {
    // Listens on the loopback address alone. Port 0 lets the system choose a free port, which
    // port() and baseUrl() report once listening has begun.
    return m_server.listen(QHostAddress::LocalHost, port);
}

void DevService::stopListening() {
    // Stops new connections from coming in; those already accepted stay open and are still served.
    m_server.close();
}

quint16 DevService::port() const {
    return m_server.serverPort();
}

QString DevService::baseUrl() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

void DevService::route(const QByteArray &method, const QString &path, DevHandler handler) {
    // The path is split once here and compared by segment in findRoute(). "/notes/{id}" becomes an
    // empty segment, "notes" and "{id}"; the leading empty one is there in request paths too.
    m_routes.append(Route{method, path.split(QLatin1Char('/')), false, std::move(handler)});
}

void DevService::routePlain(const QByteArray &method, const QString &path, DevHandler handler) {
    m_routes.append(Route{method, path.split(QLatin1Char('/')), true, std::move(handler)});
}

// Routes are tried in the order they were added, so a literal path must be registered before an
// "{id}" pattern of the same shape. For "/notes/{id}" and "/notes/42", pathArgs becomes ["42"];
// without a match the request is left unchanged.
const DevService::Route *DevService::findRoute(DevRequest &request, bool plain) const {
    const QStringList segments = request.path.split(QLatin1Char('/'));
    for (const Route &route : m_routes) {
        if (route.plain != plain || route.method != request.method ||
            route.segments.size() != segments.size())
            continue;
        QStringList args;
        bool match = true;
        for (qsizetype i = 0; i < segments.size() && match; ++i) {
            if (route.segments[i] == QLatin1String("{id}"))
                args << segments[i];
            else
                match = route.segments[i] == segments[i];
        }
        if (match) {
            request.pathArgs = args;
            return &route;
        }
    }
    return nullptr;
}

std::optional<QByteArray> DevService::sessionKey(const QString &sessionId) const {
    const auto it = m_sessions.constFind(sessionId);
    // A session counts as expired from the very second in expiresAt, the same rule that
    // handleEnveloped() applies.
    if (it == m_sessions.constEnd() || it->expiresAt <= QDateTime::currentSecsSinceEpoch())
        return std::nullopt;
    return it->key;
}

QList<DevRequest> DevService::envelopedRequests() const {
    QList<DevRequest> out;
    for (const DevRequest &request : m_requests) {
        // The mark is set before any check, so rejected requests are in this list as well.
        if (request.enveloped)
            out << request;
    }
    return out;
}

void DevService::onConnection() {
    while (m_server.hasPendingConnections()) {
        auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection());
        if (!socket)
            continue;
        // The entry has to exist before onReadable() runs, which ignores sockets it does not find
        // in the table.
        m_connections.insert(socket, {});
        connect(socket, &QIODevice::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QAbstractSocket::disconnected, this, [this, socket] {
            m_connections.remove(socket);
            socket->deleteLater();
        });
        // Bytes that came in before readyRead was connected raise no new signal, so they are
        // handled at once.
        if (socket->bytesAvailable() > 0)
            onReadable(socket);
    }
}

// Runs on new data, on a fresh connection that already has data, and again after an answer if
// bytes are left over. It takes at most one request from the buffer per call.
void DevService::onReadable(QSslSocket *socket) {
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    if (!it->sawFirstRequest) {
        // Look at the first request without reading it: an upgrade goes to
        // the realtime side untouched.
        const QByteArray head = socket->peek(socket->bytesAvailable());
        const qsizetype end = head.indexOf("\r\n\r\n");
        // Nothing has been read yet, so the next call peeks at the same bytes again together with
        // the new ones.
        if (end < 0)
            return;
        it->sawFirstRequest = true;
        if (m_upgradeHandler && head.left(end).toLower().contains("upgrade: websocket")) {
            // From here the socket belongs to the handler. Its entry and both signal handlers go
            // first, or this class would go on reading from it and delete it on disconnect. The
            // iterator is invalid after the erase, hence the return.
            m_connections.erase(it);
            socket->disconnect(this);
            m_upgradeHandler(socket);
            return;
        }
    }
    // Data is collected even while an answer is pending, so a request sent early waits in the
    // buffer until busy is cleared.
    it->buffer += socket->readAll();
    if (it->busy)
        return;
    const qsizetype headEnd = it->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = it->buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    DevRequest request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    // Without a Content-Length header the request is taken to have no body.
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // The 4 is the blank line that ends the head. With headEnd at 120 and a body of 50 bytes, 174
    // bytes must be there.
    if (it->buffer.size() < headEnd + 4 + contentLength)
        return; // body still arriving
    request.rawBody = it->buffer.mid(headEnd + 4, contentLength);
    // Removes just this request; whatever follows is the start of the next one.
    it->buffer.remove(0, headEnd + 4 + contentLength);
    const qsizetype mark = request.target.indexOf('?');
    const QUrl url(QStringLiteral("https://host") +
                   QString::fromLatin1(mark < 0 ? request.target : request.target.left(mark)));
    // path() decodes percent escapes for route matching, while target stays exactly as sent
    // because the signature is computed over it.
    request.path = url.path();
    request.query = mark < 0 ? DevQuery() : DevQuery(request.target.mid(mark + 1));
    it->busy = true;
    respond(socket, std::move(request));
}

DevQuery::DevQuery(const QByteArray &encoded) {
    const auto decode = [](QByteArray part) {
        // Plus signs become spaces before percent decoding, so an escaped plus survives:
        // "q=a+b%2Bc" gives "a b+c".
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        // Splits at the first equals sign, so "k=a=b" has the value "a=b". A pair without one is
        // kept as a key with an empty value.
        const qsizetype equals = pair.indexOf('=');
        m_items.append({decode(pair.left(equals < 0 ? pair.size() : equals)),
                        equals < 0 ? QString() : decode(pair.mid(equals + 1))});
    }
}

// Items are already decoded, so the formatting option has no effect. The first of several equal
// keys wins, and a missing key looks like an empty value; hasQueryItem() tells the two apart.
QString DevQuery::queryItemValue(const QString &key, QUrl::ComponentFormattingOptions) const {
    for (const auto &[name, value] : m_items)
        if (name == key)
            return value;
    return {};
}

QStringList DevService::seenNonces() const {
    QStringList nonces;
    // Listed in the order the requests were logged, rejected ones included. A request without the
    // header adds an empty string.
    for (const DevRequest &request : m_requests)
        if (request.enveloped)
            nonces.append(QString::fromUtf8(request.header("X-Nonce")));
    return nonces;
}

bool DevQuery::hasQueryItem(const QString &key) const {
    return std::any_of(m_items.begin(), m_items.end(), [&](const auto &item) { return item.first == key; });
}

// Finds the answer at once but may write it later. Faults that concern the connection or the
// timing are applied here, those that replace the answer in handleEnveloped().
void DevService::respond(QSslSocket *socket, DevRequest request) {
    DevReply reply;
    // Stays null unless the envelope was accepted, and a null session makes writeReply() send the
    // body in the clear.
    const Session *session = nullptr;
    if (request.path == QLatin1String("/api/v1/ostrel/key-exchange") && request.method == "POST") {
        reply = handleKeyExchange(request);
    } else if (const Route *plain = findRoute(request, true)) {
        request.plainBody = request.rawBody;
        reply = plain->handler(request);
        reply.seal = false;
        if (!reply.encryptedContentType.isEmpty()) // DevReply::bytes outside the envelope
            reply.contentType = reply.encryptedContentType;
    } else {
        reply = handleEnveloped(request, &session);
    }
    // Logged after the handler has run, so that the entry holds the decrypted body, path arguments
    // and rejection filled in on the way. A handler therefore does not find its own request in the
    // log.
    m_requests.append(request);
    ++m_unanswered;
    // The handler has already done its work at this point. The client sees a lost connection for a
    // request that did take effect, which is the hard case for its retries.
    if (request.enveloped && m_droppedConnections > 0) {
        --m_droppedConnections;
        m_connections.remove(socket);
        socket->disconnectFromHost();
        --m_unanswered;
        Q_EMIT requestHandled();
        return;
    }

    // Copy what the answer needs now: sessions may change before a delayed write.
    std::optional<Session> sessionCopy = session ? std::optional<Session>(*session) : std::nullopt;
    // Runs at once or from a timer, so it holds copies and a guarded socket pointer. If the client
    // has gone, the answer still leaves the unanswered count but requestHandled is not emitted.
    auto write = [this, socket = QPointer<QSslSocket>(socket), reply, sessionCopy] {
        --m_unanswered;
        if (!socket)
            return;
        writeReply(socket, reply, sessionCopy ? &*sessionCopy : nullptr);
        // Looked up anew, because the connection may have left the table since the request came
        // in.
        auto it = m_connections.find(socket.data());
        if (it != m_connections.end()) {
            it->busy = false;
            // A request that arrived in the meantime raises no further readyRead. It is started
            // from the event loop, so a row of waiting requests does not nest one call inside the
            // other.
            if (!it->buffer.isEmpty())
                QTimer::singleShot(0, this, [this, socket] {
                    if (socket)
                        onReadable(socket);
                });
        }
        Q_EMIT requestHandled();
    };
    // A delay for this method and exact path goes before the general queue and leaves that queue
    // untouched. Either kind serves one answer and is then gone.
    const auto matched =
        std::find_if(m_matchedDelays.begin(), m_matchedDelays.end(), [&](const MatchedDelay &d) {
            return d.method == request.method && d.path == request.path;
        });
    if (matched != m_matchedDelays.end()) {
        const auto delay = matched->delay;
        m_matchedDelays.erase(matched);
        writeAfter(delay, std::move(write));
    } else if (!m_headDelays.empty()) {
        const auto delay = m_headDelays.front();
        m_headDelays.pop_front();
        writeAfter(delay, std::move(write));
    } else {
        write();
    }
}

void DevService::writeAfter(std::chrono::milliseconds delay, std::function<void()> write) {
    // Each answer has its own timer, so a short delay can overtake a longer one that began
    // earlier. Keeping the timer in the list lets answerDelayedNow() stop it.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] { runDelayedWrite(timer); });
    m_delayedWrites.push_back({timer, std::move(write)});
    timer->start(delay);
}

void DevService::runDelayedWrite(QTimer *timer) {
    const auto it = std::find_if(m_delayedWrites.begin(), m_delayedWrites.end(),
                                 [timer](const DelayedWrite &d) { return d.timer == timer; });
    if (it == m_delayedWrites.end())
        return;
    // The entry leaves the list before the write runs, since the write emits requestHandled and a
    // receiver may add or release delayed answers, which would invalidate the iterator.
    const std::function<void()> write = std::move(it->write);
    m_delayedWrites.erase(it);
    // This may run inside the timer's own timeout signal, so the timer must not be deleted on the
    // spot.
    timer->deleteLater();
    write();
}

int DevService::answerDelayedNow() {
    int released = 0;
    // Releases in the order the answers were queued, not by due time. The front is read afresh
    // each round, so answers added meanwhile go out too and are counted.
    while (!m_delayedWrites.empty()) {
        QTimer *timer = m_delayedWrites.front().timer;
        timer->stop();
        runDelayedWrite(timer);
        ++released;
    }
    return released;
}

// Every attempt is counted, whatever its outcome. A canned reply comes first, even while the
// exchange is set to refuse, and creates no session.
DevReply DevService::handleKeyExchange(const DevRequest &request) {
    ++m_exchangeCount;
    if (!m_exchangeReplies.empty()) {
        DevReply canned = m_exchangeReplies.front();
        m_exchangeReplies.pop_front();
        canned.seal = false;
        return canned;
    }
    if (m_refuseExchange)
        return plainError(503, QStringLiteral("key exchange disabled"));
    const QJsonObject body = QJsonDocument::fromJson(request.rawBody).object();
    const QByteArray block =
        QByteArray::fromBase64(body.value(QLatin1String("encrypted_key")).toString().toLatin1());
    // A bad base64 text or a block made for another key ends up as a key of the wrong length and
    // gets the 400 below.
    const QByteArray key = rsaOaepDecrypt(m_certificates.servicePrivateKeyPem, block);
    if (key.size() != SecureTransportCrypto::kKeyBytes)
        return plainError(400, QStringLiteral("encrypted_key does not decrypt to a 32-byte key"));
    // Sixteen random bytes give an id of 32 hex digits.
    const QString sessionId = QString::fromLatin1(SecureTransportCrypto::randomBytes(16).toHex());
    // Seconds since the epoch. A lifetime of 0 gives a session that is already expired when first
    // used.
    const qint64 expiresAt = QDateTime::currentSecsSinceEpoch() + m_sessionLifetime;
    m_sessions.insert(sessionId, Session{key, expiresAt, {}});
    DevReply reply = DevReply::json(QJsonObject{{QStringLiteral("session_id"), sessionId},
                                                {QStringLiteral("expires_at"), double(expiresAt)}});
    // Sent in the clear, because the client learns its session id from this very answer.
    reply.seal = false;
    return reply;
}

// Checks one sealed request and picks its answer. sessionOut is set after all checks have passed
// and the body has opened, so earlier refusals go out unsealed.
DevReply DevService::handleEnveloped(DevRequest &request, const Session **sessionOut) {
    request.enveloped = true;
    request.sessionId = QString::fromUtf8(request.header("X-Session-Id"));
    // The rekey flag in this 401 sets it apart from the plain 401 answers below, which carry just
    // an error text.
    auto rekey = [] {
        return DevReply::raw(
            401, "application/json",
            R"({"rekey":true,"code":"transport_session_expired","error":"session expired"})");
    };
    auto sessionIt = m_sessions.find(request.sessionId);
    if (sessionIt == m_sessions.end() || sessionIt->expiresAt <= QDateTime::currentSecsSinceEpoch()) {
        request.rejection = QStringLiteral("unknown or expired session");
        return rekey();
    }
    Session &session = *sessionIt;
    const QString deviceId = QString::fromUtf8(request.header("X-Device-Id"));
    const QString timestamp = QString::fromUtf8(request.header("X-Timestamp"));
    const QString nonce = QString::fromUtf8(request.header("X-Nonce"));
    const QString signature = QString::fromUtf8(request.header("X-Signature"));
    // The signature covers the body as sent, still encrypted, and the target with its query. It
    // can thus be checked before anything is decrypted.
    const QString expected = SecureTransportCrypto::signature(
        request.rawBody, deviceId, session.key, QString::fromLatin1(request.method), nonce,
        QString::fromLatin1(request.target), request.sessionId, timestamp);
    bool timestampOk = false;
    const qint64 stamp = timestamp.toLongLong(&timestampOk);
    // The signature comes first, so a complaint about time or nonce means that the request was
    // signed with the right key.
    if (deviceId.isEmpty() || nonce.isEmpty() || signature != expected)
        request.rejection = QStringLiteral("bad signature");
    else if (!timestampOk || qAbs(QDateTime::currentSecsSinceEpoch() - stamp) > kTimestampWindowSeconds)
        request.rejection = QStringLiteral("time stamp outside the window");
    else if (session.nonces.contains(nonce))
        request.rejection = QStringLiteral("nonce replayed");
    if (!request.rejection.isEmpty())
        return plainError(401, request.rejection);
    // Spent from here on, even if the body does not open or a fault answers, so a retry needs a
    // fresh nonce.
    session.nonces.insert(nonce);

    // An empty body is not encrypted and skips this step; plainBody then stays empty.
    if (!request.rawBody.isEmpty()) {
        try {
            request.plainBody = SecureTransportCrypto::decrypt(request.rawBody, session.key);
        } catch (const std::exception &) {
            request.rejection = QStringLiteral("body does not open");
            return plainError(400, request.rejection);
        }
    }
    *sessionOut = &session;

    // The session itself stays valid in m_sessions; the client is merely told that it has expired.
    if (m_rekeyCount > 0) {
        --m_rekeyCount;
        return rekey();
    }
    // The general queue goes before faults tied to a path, and each entry answers one request in
    // place of its handler.
    if (!m_faults.empty()) {
        DevReply fault = m_faults.front();
        m_faults.pop_front();
        return fault;
    }
    for (auto it = m_matchedFaults.begin(); it != m_matchedFaults.end(); ++it) {
        if (it->method != request.method || !faultPathMatches(it->path, request.path))
            continue;
        // With skip at 2, the first two matching requests reach their handlers and the third gets
        // the fault. The break means that later entries are not looked at for a skipped request.
        if (it->skip > 0) {
            --it->skip;
            break;
        }
        DevReply fault = it->reply;
        m_matchedFaults.erase(it);
        return fault;
    }
    const Route *route = findRoute(request, false);
    if (!route)
        return DevReply::json({{QStringLiteral("error"), QStringLiteral("not found")}}, 404);
    return route->handler(request);
}

void DevService::writeReply(QSslSocket *socket, const DevReply &reply, const Session *session) {
    QByteArray body = reply.body;
    QByteArray contentType = reply.contentType;
    HttpHeaders headers = reply.extraHeaders;
    // An empty body is sent as it is, so that the client does not receive ciphertext where it
    // expects nothing.
    if (reply.seal && session && !body.isEmpty()) {
        body = SecureTransportCrypto::encrypt(body, session->key);
        // Used up by sealed answers alone; a plain one in between leaves the count for the next
        // sealed answer.
        if (m_badTagCount > 0) {
            --m_badTagCount;
            body[body.size() - 1] = char(body.at(body.size() - 1) ^ 0x01);
        }
        contentType = "application/octet-stream";
        if (!reply.encryptedContentType.isEmpty())
            headers.append({"X-Encrypted-Content-Type", reply.encryptedContentType});
    }
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!body.isEmpty() || reply.status != 204)
        out += "Content-Type: " + contentType + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    // Needs at least two bytes, so that the half sent is neither empty nor complete. Shorter
    // bodies leave the count for a later answer.
    const bool stalled = m_stalledBodies > 0 && body.size() > 1;
    if (stalled)
        --m_stalledBodies;
    const QByteArray sent = stalled ? body.left(body.size() / 2) : body; // the rest never comes
    if (m_unsizedBodies > 0) {
        --m_unsizedBodies;
        out += "Transfer-Encoding: chunked\r\nConnection: keep-alive\r\n\r\n";
        constexpr qsizetype kChunk = 64 * 1024;
        // Allows 16 bytes per chunk for the size line and line ends, with room for the last
        // partial chunk and the end mark.
        out.reserve(out.size() + sent.size() + (sent.size() / kChunk + 2) * 16);
        for (qsizetype at = 0; at < sent.size(); at += kChunk) {
            const QByteArray chunk = sent.mid(at, kChunk);
            // Chunk sizes are in hex: 100000 bytes go out as a chunk of 10000 (65536) and one of
            // 86a0 (34464).
            out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        // Without the closing zero chunk the client cannot take the body as complete and goes on
        // waiting.
        if (!stalled)
            out += "0\r\n\r\n";
    } else {
        // Announces the full size even when half is sent: of a stalled body of 101 bytes, 50
        // arrive and the client waits for the other 51.
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n";
        out += sent;
    }
    socket->write(out);
}
