#pragma once
// A controller against the dev service over TLS on 127.0.0.1, with an
// in-memory token store and preferences in a temporary INI file.
#include "await_sync.h"
#include "core/config/preferences_store.h"
#include "core/push/app_push_service.h"
#include "dev_api.h"
#include "dev_certificates.h"
#include "dev_realtime.h"
#include "dev_service.h"
#include "network/ostrel_api_client.h"
#include "network/ostrel_realtime_client.h"
#include "ostrel_controller_test_access.h"
#include "state/ostrel_controller.h"
#include "state/session_token_store.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Records the calls the controller makes to the push service.
class RecordingPushService : public AppPushService {
public:
    QStringList registered;
    QStringList unregistered;
    QCoro::Task<> registerForSession(OstrelApiClient &, QString token) override {
        registered.append(token);
        co_return;
    }
    QCoro::Task<> unregisterForSession(OstrelApiClient &, QString token) override {
        unregistered.append(token);
        co_return;
    }
};

struct StateRig {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<DevService> service;
    std::unique_ptr<DevApi> api;
    std::unique_ptr<DevRealtime> realtime;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<PreferencesStore> prefs;
    std::unique_ptr<OstrelApiClient> client;
    std::shared_ptr<MemorySessionTokenStore> tokens = std::make_shared<MemorySessionTokenStore>();
    RecordingPushService push;
    std::unique_ptr<OstrelController> controller;
    QString clientBaseUrl; // empty: the service's

    QString prefsPath() const { return dir->filePath(QStringLiteral("prefs.ini")); }

    bool setUp(const DevCertificates &certificates) {
        service = std::make_unique<DevService>(certificates);
        if (!service->listen())
            return false;
        api = std::make_unique<DevApi>(service.get());
        realtime = std::make_unique<DevRealtime>(service.get());
        http = std::make_unique<HttpClient>();
        http->addCaCertificates(QSslCertificate::fromData(certificates.caCertificatePem, QSsl::Pem));
        prefs = std::make_unique<PreferencesStore>(prefsPath());
        const QString key = QString::fromLatin1(certificates.servicePublicKeyPem);
        client = std::make_unique<OstrelApiClient>(
            clientBaseUrl.isEmpty() ? service->baseUrl() : clientBaseUrl, prefs.get(), [key] { return key; },
            http.get());
        makeController();
        return true;
    }

    void makeController(int pushDelayMs = 20) {
        OstrelController::Options options;
        PreferencesStore *store = prefs.get();
        options.openPreferences = [store]() -> QCoro::Task<PreferencesStore *> { co_return store; };
        options.tokenStore = tokens;
        options.pushRegistrationDelayMs = pushDelayMs;
        OstrelApiClient *api = client.get();
        options.createRealtimeClient = [api] {
            OstrelRealtimeClient::Timings timings;
            timings.reconnectDelay = std::chrono::milliseconds(200);
            return std::make_unique<OstrelRealtimeClient>(api->baseUrl(), &api->transport(), timings);
        };
        controller = std::make_unique<OstrelController>(*client, &push, options);
    }

    // A stored sample session, as a previous run would have left it.
    QString storeSampleSession() {
        const QString token = api->issueSampleToken();
        awaitSync(tokens->write(token));
        prefs->setString(OstrelController::kTokenBaseUrlKey, client->baseUrl());
        return token;
    }

    // Signs the sample user in and lets the background work settle.
    void signIn() {
        awaitSync(controller->initialize());
        awaitSync(controller->signInWithEmail(DevApi::kSampleEmail, QStringLiteral("ostrel-demo")));
        settle();
    }

    // Waits until no request has arrived for a short while.
    void settle(int quietMs = 150) {
        qsizetype seen = -1;
        for (int i = 0; i < 100 && seen != service->requests().size(); ++i) {
            seen = service->requests().size();
            QTest::qWait(quietMs);
        }
    }

    int count(const QByteArray &method, const QString &path) const {
        int n = 0;
        for (const auto &r : service->envelopedRequests())
            if (r.method == method && r.path == path)
                ++n;
        return n;
    }

    ~StateRig() {
        if (controller) {
            settle(50);
            controller.reset();
        }
        QTest::qWait(20);
        client.reset();
        realtime.reset();
        http.reset();
        api.reset();
        service.reset();
    }
};

inline DevReply unauthorizedReply() {
    return DevReply::json({{QStringLiteral("error"), QStringLiteral("token expired")}}, 401);
}
inline DevReply serviceError(const QString &message) {
    return DevReply::json({{QStringLiteral("error"), message}}, 400);
}
