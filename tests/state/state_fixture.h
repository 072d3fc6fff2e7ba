#pragma once
// A controller against the dev service over TLS on 127.0.0.1, with an
// in-memory token store and preferences in a temporary INI file.
#include "await_sync.h"
#include "base/config/preferences_store.h"
#include "base/utils/running_tasks.h"
#include "core/i18n/app_message_localizer.h"
#include "core/push/app_push_service.h"
#include "dev_api.h"
#include "dev_certificates.h"
#include "dev_realtime.h"
#include "dev_service.h"
#include "flush_events.h"
#include "network/ostrel_api_client.h"
#include "network/ostrel_realtime_client.h"
#include "ostrel_controller_test_access.h"
#include "state/ostrel_controller.h"
#include "state/session_token_store.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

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

    // A stored sample session, as a previous run would have left it: the
    // token, the address it belongs to and the user record last seen.
    QString storeSampleSession() {
        const QString token = api->issueSampleToken();
        awaitSync(tokens->write(token));
        const QJsonObject user = AppUser::fromJson(api->sampleUserRecord()).toJson();
        awaitSync(tokens->write(SessionTokenStore::Entry::user,
                                QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact))));
        prefs->setString(OstrelController::kTokenBaseUrlKey, client->baseUrl());
        return token;
    }

    // Signs the sample user in and waits until the work the session starts
    // in the background is over (see sessionIdle).
    void signIn() {
        awaitSync(controller->initialize());
        awaitSync(controller->signInWithEmail(DevApi::kSampleEmail, QStringLiteral("ostrel-demo")));
        waitForSessionIdle();
    }

    // Every request the service has read is answered.
    bool serviceAnswered() const { return service->unansweredRequests() == 0; }
    // The client's requests whose answer is not yet read and handed on (a
    // reply goes once the call that made it has ended).
    int repliesInFlight() const { return int(http->network()->findChildren<QNetworkReply *>().size()); }

    // The controller has nothing running in the background: no detached
    // task of its areas (warm-up, realtime feed refresh, quiet reloads, push
    // registration), no request waits for its answer on either side, and a
    // signed-in session has its realtime socket open, unless it was kept
    // from a start whose check got no answer. Views' tasks do not count
    // (one may wait on an open dialog).
    bool sessionIdle() const {
        const auto notView = [](const QObject *owner) { return !owner->isWidgetType(); };
        if (runningTasks(notView) != 0 || !serviceAnswered() || repliesInFlight() != 0)
            return false;
        if (!controller || !controller->isAuthenticated() ||
            controller->noticeMessage() ==
                localizeAppMessageForLocale(controller->locale(),
                                            QStringLiteral("连接ostrel服务失败，请稍后重试。")))
            return true;
        const OstrelRealtimeClient *socket = OstrelControllerTestAccess::realtimeClient(*controller);
        return socket && socket->isConnected();
    }
    // sessionIdle, and no view's task runs either.
    bool idle() const { return sessionIdle() && runningTasks() == 0; }

    // Once they hold, what the last steps posted (layouts, queued signals,
    // deferred deletions) is delivered too, and they are checked again.
    template <typename Done> bool waitUntil(Done done, int limitMs = 30000) {
        return waitFor([&] { return idle() && done(); }, limitMs);
    }
    bool waitForIdle(int limitMs = 30000) {
        return waitUntil([] { return true; }, limitMs);
    }
    // The session is idle and exactly `count` tasks run: those started since
    // (by a click, say) have ended while older ones (waiting on an open
    // dialog) go on.
    bool waitForRunningTasks(int count, int limitMs = 30000) {
        return waitFor([this, count] { return sessionIdle() && runningTasks() == count; }, limitMs);
    }
    bool waitForSessionIdle(int limitMs = 30000) {
        return waitFor([this] { return sessionIdle(); }, limitMs);
    }
    // Runs the event loop until `holds` (checked every millisecond, never
    // sleeping between checks: a TLS handshake takes many loop turns), then
    // delivers what is posted and checks again.
    template <typename Holds> static bool waitFor(Holds holds, int limitMs) {
        const QDeadlineTimer deadline(limitMs);
        for (;;) {
            if (!holds()) {
                QEventLoop loop;
                QTimer poll;
                poll.setInterval(1);
                QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    if (holds() || deadline.hasExpired())
                        loop.quit();
                });
                poll.start();
                loop.exec();
            }
            if (!holds())
                return false;
            flushPostedEvents();
            if (holds())
                return true;
            if (deadline.hasExpired())
                return false;
        }
    }

    // Any request (enveloped or not) for which `match` holds.
    template <typename Match> bool sawRequest(Match match) const {
        const auto &all = service->requests();
        return std::any_of(all.begin(), all.end(), match);
    }

    // Waits until no request has arrived for a short while. Only a guess at
    // quiet: assertions wait for their condition instead.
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
            // What is still out ends first (bounded: a test may leave an
            // answer held for good).
            (void)waitFor(
                [this] {
                    const auto notView = [](const QObject *owner) { return !owner->isWidgetType(); };
                    return runningTasks(notView) == 0 && serviceAnswered() && repliesInFlight() == 0;
                },
                5000);
            controller.reset();
        }
        flushPostedEvents();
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
