#pragma once

#include <QObject>

#include <functional>
#include <memory>

class AppPushService;
class OstrelApiClient;
class OstrelController;

// The provider scope: owns the three long-lived objects, each made the first
// time it is read. Reading the controller starts its initialisation.
class AppProviders : public QObject {
    Q_OBJECT
public:
    using ApiClientFactory = std::function<std::unique_ptr<OstrelApiClient>()>;
    using ControllerFactory =
        std::function<std::unique_ptr<OstrelController>(OstrelApiClient &, AppPushService *)>;

    // Defaults: the API client on the build's base URL, the platform push
    // service and the real controller.
    explicit AppProviders(QObject *parent = nullptr);
    AppProviders(ApiClientFactory apiClient, ControllerFactory controller, QObject *parent = nullptr);
    ~AppProviders() override;

    // The three providers. Only the controller's reads the other two.
    OstrelApiClient &ostrelApiClientProvider();
    AppPushService &appPushServiceProvider();
    OstrelController &ostrelControllerProvider();

    // The one scope of the running application (set by the entry point).
    static void setCurrent(AppProviders *scope);

private:
    ApiClientFactory m_makeApiClient;
    ControllerFactory m_makeController;
    // The API client lives as long as the process, so it is never destroyed here.
    OstrelApiClient *m_apiClient = nullptr;
    std::unique_ptr<AppPushService> m_pushService;
    std::unique_ptr<OstrelController> m_controller;
};

// The controller of the running application's provider scope (made and
// started on the first read). The entry point reads it for the root view,
// which watches it and hands it down to every screen.
OstrelController &ostrelControllerProvider();
