#include "network/http_client.h"

#include "network/transport_errors.h"

#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <coroutine>

namespace {

// Resumes when the reply's head (or its end) has arrived or the time is up.
// Its state lives on the heap because the coroutine machinery may copy it.
class ReplyHeadAwaiter {
    struct State {
        QNetworkReply *reply = nullptr;
        std::chrono::milliseconds timeout{};
        QTimer timer;
        QList<QMetaObject::Connection> connections;
        std::coroutine_handle<> handle;
        bool timedOut = false;

        bool headArrived() const {
            return reply->isFinished() || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        }

        void finish(bool timeUp) {
            if (!timeUp && !headArrived())
                return; // a metadata change without a status yet
            for (const auto &connection : std::as_const(connections))
                QObject::disconnect(connection);
            timer.stop();
            timedOut = timeUp;
            std::exchange(handle, {}).resume();
        }
    };

public:
    ReplyHeadAwaiter(QNetworkReply *reply, std::chrono::milliseconds timeout) : m_state(std::make_shared<State>()) {
        m_state->reply = reply;
        m_state->timeout = timeout;
    }

    bool await_ready() const { return m_state->headArrived(); }

    void await_suspend(std::coroutine_handle<> handle) {
        State *state = m_state.get();
        state->handle = handle;
        auto resume = [state] { state->finish(false); };
        state->connections << QObject::connect(state->reply, &QNetworkReply::metaDataChanged, state->reply, resume);
        state->connections << QObject::connect(state->reply, &QNetworkReply::finished, state->reply, resume);
        state->timer.setSingleShot(true);
        state->connections << QObject::connect(&state->timer, &QTimer::timeout, state->reply,
                                               [state] { state->finish(true); });
        state->timer.start(state->timeout);
    }

    // True when the head arrived in time.
    bool await_resume() const { return !m_state->timedOut; }

private:
    std::shared_ptr<State> m_state;
};

QList<QSslCertificate> buildTimeExtraCas() {
    QFile file(QStringLiteral(":/assets/security/extra-ca.pem"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QSslCertificate::fromData(file.readAll(), QSsl::Pem);
}

} // namespace

QByteArray HttpResponse::header(QByteArrayView name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpResponse::hasHeader(QByteArrayView name) const {
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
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

HttpClient::HttpClient(QObject *parent) : QObject(parent), m_ssl(QSslConfiguration::defaultConfiguration()) {
    // A signed request must reach exactly the address it was signed for.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    addCaCertificates(buildTimeExtraCas());
}

void HttpClient::addCaCertificates(const QList<QSslCertificate> &certificates) {
    if (!certificates.isEmpty())
        m_ssl.addCaCertificates(certificates);
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, std::chrono::milliseconds headTimeout) {
    QNetworkRequest networkRequest(request.url);
    networkRequest.setSslConfiguration(m_ssl);
    for (const auto &[name, value] : std::as_const(request.headers))
        networkRequest.setRawHeader(name, value);

    QPointer<QNetworkReply> reply = request.body
                                        ? m_network.sendCustomRequest(networkRequest, request.method, *request.body)
                                        : m_network.sendCustomRequest(networkRequest, request.method);
    // The reply is ours; it goes when this coroutine ends, however it ends.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply.data(), [](QNetworkReply *r) { r->deleteLater(); });

    ReplyHeadAwaiter headAwaiter(reply, headTimeout);
    const bool headInTime = co_await headAwaiter;
    if (!headInTime) {
        reply->abort();
        throw TransportTimeoutError(
            QStringLiteral("no response head within %1 ms: %2").arg(headTimeout.count()).arg(request.url.toString()));
    }
    if (!reply->isFinished())
        co_await qCoro(reply.data()).waitForFinished(std::chrono::milliseconds(-1));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // HTTP error statuses are answers; transport-level failures are not, even after a head.
    const auto error = reply->error();
    const bool transportFailure = (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
                                  (error >= QNetworkReply::ProtocolUnknownError && error < QNetworkReply::InternalServerError);
    if (!status.isValid() || transportFailure)
        throw HttpClientError(reply->errorString());

    HttpResponse response;
    response.status = status.toInt();
    response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    response.headers = reply->rawHeaderPairs();
    response.body = reply->readAll();
    co_return response;
}
