#include "network/http_client.h"

#include "base/utils/pool_task.h"
#include "network/transport_errors.h"

#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <coroutine>
#include <cstring>

namespace {

// Resumes when the reply's head (or, reading the body, any progress) has
// arrived, when it has ended, or when the time is up. Its state lives on the
// heap because the coroutine machinery may copy it.
class ReplyAwaiter {
public:
    enum class Until { head, progress };

private:
    struct State {
        QNetworkReply *reply = nullptr;
        std::chrono::milliseconds timeout{};
        Until until = Until::head;
        bool progressed = false;
        QTimer timer;
        QList<QMetaObject::Connection> connections;
        std::coroutine_handle<> handle;
        bool timedOut = false;

        bool ready() const {
            if (reply->isFinished())
                return true;
            if (until == Until::progress)
                return progressed;
            return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        }

        void finish(bool timeUp) {
            if (!timeUp && !ready())
                return; // a metadata change without a status yet
            for (const auto &connection : std::as_const(connections))
                QObject::disconnect(connection);
            timer.stop();
            timedOut = timeUp;
            std::exchange(handle, {}).resume();
        }
    };

public:
    ReplyAwaiter(QNetworkReply *reply, std::chrono::milliseconds timeout, Until until)
        : m_state(std::make_shared<State>()) {
        m_state->reply = reply;
        m_state->timeout = timeout;
        m_state->until = until;
    }

    bool await_ready() const { return m_state->ready(); }

    void await_suspend(std::coroutine_handle<> handle) {
        State *state = m_state.get();
        state->handle = handle;
        auto resume = [state] { state->finish(false); };
        state->connections << QObject::connect(state->reply, &QNetworkReply::metaDataChanged, state->reply,
                                               resume);
        state->connections << QObject::connect(state->reply, &QNetworkReply::finished, state->reply, resume);
        state->connections << QObject::connect(state->reply, &QIODevice::readyRead, state->reply, [state] {
            state->progressed = true;
            state->finish(false);
        });
        state->timer.setSingleShot(true);
        state->connections << QObject::connect(&state->timer, &QTimer::timeout, state->reply,
                                               [state] { state->finish(true); });
        state->timer.start(state->timeout);
    }

    // True when what was awaited arrived in time.
    bool await_resume() const { return !m_state->timedOut; }

private:
    std::shared_ptr<State> m_state;
};

// The body of one request, readable once. Qt's HTTP stack sends a request
// again on a new connection when the old one closes before an answer; it
// first rewinds the body, and this body refuses to rewind, so the reply
// fails instead. A request carries a nonce and must never leave twice. Even
// a request without a body gets one (empty), for the same refusal.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data)) {
        open(QIODevice::ReadOnly);
    }

    qint64 size() const override { return m_data.size(); }
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const qint64 count = std::min(maxSize, m_data.size() - pos());
        if (count <= 0)
            return -1;
        std::memcpy(data, m_data.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
};

QList<QSslCertificate> buildTimeExtraCas() {
    QFile file(QStringLiteral(":/assets/security/extra-ca.pem"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QSslCertificate::fromData(file.readAll(), QSsl::Pem);
}

} // namespace

// The default configuration and the build's CAs, made on a pool thread.
// Parsing the certificates also needs the backend, so it is done there too.
QFuture<HttpClient::TlsBase> HttpClient::prepareTlsBase() {
    return runOnPool([] { return TlsBase{QSslConfiguration::defaultConfiguration(), buildTimeExtraCas()}; });
}

QByteArray HttpResponse::header(QByteArrayView name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void HttpResponse::setHeader(const QByteArray &name, const QByteArray &value) {
    for (auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    headers.append({name, value});
}

qint64 HttpClient::mediaAnswerLimit(QByteArrayView contentType) {
    constexpr qint64 mebibyte = 1024 * 1024;
    const QByteArray type = contentType.toByteArray().trimmed().toLower();
    if (type.startsWith("image/"))
        return 32 * mebibyte;
    if (type.startsWith("video/"))
        return 512 * mebibyte;
    if (type.startsWith("audio/"))
        return 128 * mebibyte;
    if (type.startsWith("application/json"))
        return kJsonAnswerLimit;
    return 64 * mebibyte;
}

HttpClient::HttpClient(QObject *parent) : QObject(parent), m_tlsBase(prepareTlsBase()) {
    // A signed request must reach exactly the address it was signed for.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // A peer the system's roots did not verify may still be one of the extra
    // CAs': its errors are ignored only when that chain holds for the host.
    connect(&m_network, &QNetworkAccessManager::sslErrors, this,
            [this](QNetworkReply *reply, const QList<QSslError> &errors) {
                if (extraCaTrust().verifies(reply->sslConfiguration().peerCertificateChain(),
                                            reply->url().host()))
                    reply->ignoreSslErrors(errors);
            });
}

void HttpClient::settleTls() const {
    if (m_ssl)
        return;
    TlsBase base = m_tlsBase.result(); // waits while the worker is still at it
    base.buildCas += m_trust.certificates();
    m_trust = ExtraCaTrust(std::move(base.buildCas));
    m_ssl = std::move(base.configuration);
}

void HttpClient::addCaCertificates(const QList<QSslCertificate> &certificates) {
    m_trust.add(certificates);
}

QSslConfiguration HttpClient::sslConfiguration() const {
    settleTls();
    return *m_ssl;
}

ExtraCaTrust HttpClient::extraCaTrust() const {
    settleTls();
    return m_trust;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, std::chrono::milliseconds headTimeout) {
    if (!m_ssl && !m_tlsBase.isFinished())
        co_await qCoro(m_tlsBase).waitForFinished();
    QNetworkRequest networkRequest(request.url);
    networkRequest.setSslConfiguration(sslConfiguration());
    for (const auto &[name, value] : std::as_const(request.headers))
        networkRequest.setRawHeader(name, value);

    auto *upload = new OneShotBody(request.body.value_or(QByteArray()), nullptr);
    QPointer<QNetworkReply> reply = m_network.sendCustomRequest(networkRequest, request.method, upload);
    upload->setParent(reply);
    reply->setReadBufferSize(kReadChunk);
    // The reply is ours; it goes when this coroutine ends, however it ends.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply.data(), [](QNetworkReply *r) { r->deleteLater(); });

    // `what` takes the limit in milliseconds and the address.
    const auto timedOut = [&](const QString &what) {
        reply->abort();
        return TransportTimeoutError(what.arg(headTimeout.count()).arg(request.url.toString()));
    };
    ReplyAwaiter headAwaiter(reply, headTimeout, ReplyAwaiter::Until::head);
    if (!co_await headAwaiter)
        throw timedOut(QStringLiteral("no response head within %1 ms: %2"));
    qint64 limit = -1;
    if (request.bodyLimit) {
        HttpResponse head;
        head.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        head.headers = reply->rawHeaderPairs();
        limit = request.bodyLimit(head);
    }
    // The body read so far, counted in bodyBytesHeld() until it is handed
    // over or dropped.
    QByteArray body;
    struct HeldCount {
        qint64 &total;
        qint64 counted = 0;
        void set(qint64 size) {
            total += size - counted;
            counted = size;
        }
        ~HeldCount() { total -= counted; }
    } held{m_bodyBytesHeld};
    const auto tooLarge = [&](const QString &size) {
        const qint64 takenIn = body.size() + reply->bytesAvailable();
        reply->abort();
        body = QByteArray();
        held.set(0);
        return ResponseTooLargeError(QStringLiteral("answer%1 is larger than the %2 bytes allowed: %3")
                                         .arg(size)
                                         .arg(limit)
                                         .arg(request.url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)),
                                     takenIn);
    };
    if (limit >= 0) {
        bool known = false;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && declared > limit)
            throw tooLarge(QStringLiteral(" of %1 bytes").arg(declared));
    }
    // The body may take as long as it needs while it keeps coming; a body
    // that stops arriving for the same limit is given up.
    // Reads what has come, never more than one byte past the limit.
    const auto take = [&] {
        const qint64 room = limit < 0 ? reply->bytesAvailable() : limit + 1 - body.size();
        body += reply->read(std::min(room, reply->bytesAvailable()));
        held.set(body.size());
        if (limit >= 0 && body.size() > limit)
            throw tooLarge(QString());
    };
    while (!reply->isFinished()) {
        take();
        ReplyAwaiter progress(reply, headTimeout, ReplyAwaiter::Until::progress);
        if (!co_await progress)
            throw timedOut(QStringLiteral("response body stalled for %1 ms: %2"));
    }
    take();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // HTTP error statuses are answers (Qt reports them as content or protocol
    // errors); a connection that broke after the head is not.
    const auto error = reply->error();
    const bool transportFailure =
        error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
    if (!status.isValid() || transportFailure)
        throw HttpClientError(reply->errorString());

    HttpResponse response;
    response.status = status.toInt();
    response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    response.headers = reply->rawHeaderPairs();
    response.body = std::move(body);
    held.set(0);
    co_return response;
}
