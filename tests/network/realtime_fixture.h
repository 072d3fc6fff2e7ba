#pragma once

// The realtime client against the dev service over real TLS on 127.0.0.1.
#include "base/config/preferences_store.h"
#include "dev_certificates.h"
#include "dev_realtime.h"
#include "dev_service.h"
#include "flush_events.h"
#include "network/ostrel_realtime_client.h"
#include "network/secure_transport.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>

#include <memory>

inline const QString kToken = QStringLiteral("tok-1");

// Short timings so that no test waits for the real 3 or 20 seconds.
inline OstrelRealtimeClient::Timings fastTimings() {
    OstrelRealtimeClient::Timings timings;
    timings.handshakeTimeout = std::chrono::milliseconds(3000);
    timings.pingInterval = std::chrono::milliseconds(60000);
    timings.reconnectDelay = std::chrono::milliseconds(50);
    timings.closeGrace = std::chrono::milliseconds(500);
    return timings;
}

// Runs the event loop until `done` holds or `limit` passes. Unlike
// QTest::qWaitFor it never sleeps between checks, so the many loopback round
// trips of a TLS and WebSocket handshake are not each held up.
template <typename Predicate> bool spinUntil(Predicate done, int limitMs = 5000) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return done();
}

// One dev service with its realtime half, a transport that trusts its CA,
// and a client on them that records every event.
struct RealtimeRig {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<DevService> service;
    std::unique_ptr<DevRealtime> realtime;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<PreferencesStore> prefs;
    std::unique_ptr<SecureTransport> transport;
    std::unique_ptr<OstrelRealtimeClient> client;
    QList<OstrelRealtimeEvent> events;

    bool setUp(const DevCertificates &certificates, OstrelRealtimeClient::Timings timings = fastTimings()) {
        service = std::make_unique<DevService>(certificates);
        if (!service->listen())
            return false;
        service->addValidToken(kToken);
        service->route("GET", QStringLiteral("/api/v1/ostrel/me"), [](const DevRequest &) {
            return DevReply::json({{QStringLiteral("ok"), true}});
        });
        realtime = std::make_unique<DevRealtime>(service.get());
        http = std::make_unique<HttpClient>();
        http->addCaCertificates(QSslCertificate::fromData(certificates.caCertificatePem, QSsl::Pem));
        prefs = std::make_unique<PreferencesStore>(dir->filePath(QStringLiteral("prefs.ini")));
        const QString publicKey = QString::fromLatin1(certificates.servicePublicKeyPem);
        transport = std::make_unique<SecureTransport>(service->baseUrl(), http.get(), prefs.get(),
                                                      [publicKey] { return publicKey; });
        client = std::make_unique<OstrelRealtimeClient>(service->baseUrl(), transport.get(), timings);
        QObject::connect(client.get(), &OstrelRealtimeClient::events, client.get(),
                         [this](const OstrelRealtimeEvent &event) { events.append(event); });
        return true;
    }

    ~RealtimeRig() {
        client.reset();
        realtime.reset();
        transport.reset();
        http.reset();
        service.reset();
    }

    int count(const QString &type) const {
        int n = 0;
        for (const auto &event : events)
            n += event.type == type ? 1 : 0;
        return n;
    }
    int connectedCount() const { return count(OstrelRealtimeEvent::kConnected); }

    // Nothing is held back on either side: every request the service read is
    // answered and read, and no handshake waits out a delay.
    bool quiet() const {
        return service->unansweredRequests() == 0 && realtime->delayedHandshakes() == 0 &&
               http->network()->findChildren<QNetworkReply *>().isEmpty();
    }
    // Connected, with no reconnect coming.
    bool steady() const { return client->isConnected() && !client->hasPendingReconnect(); }

    // Timers the client owns itself (its sockets' own timers are theirs).
    int clientTimers() const {
        return int(client->findChildren<QTimer *>(Qt::FindDirectChildrenOnly).size());
    }
    int clientSockets() const {
        return int(client->findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly).size());
    }

    QJsonObject feed(qint64 itemId) const {
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("feed_updated")},
                           {QStringLiteral("item_id"), itemId},
                           {QStringLiteral("total"), 1}};
    }
};
