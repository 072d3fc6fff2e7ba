/*
 * Makes the application's API client, push service and controller on first request and hands back
 * the same instances afterwards. Reading the controller pulls in the other two, stores the new
 * controller and then sets off its initialisation without waiting for it. The free function at the
 * end goes through g_current, so a scope must be made current before it is called.
 */
#include "providers/app_providers.h"

#include "core/push/app_push_service.h"
#include "network/ostrel_api_client.h"
#include "state/ostrel_controller.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcProviders, "ostrel.providers")

namespace {

QPointer<AppProviders> g_current;

// Started and not awaited; its failures are the controller's to report.
QCoro::Task<> startInitialize(QPointer<OstrelController> controller) {
    try {
        if (controller)
            co_await controller->initialize();
    } catch (const std::exception &error) {
        qCWarning(lcProviders) << "controller start-up failed:" << error.what();
    }
}

} // namespace

AppProviders::AppProviders(QObject *parent)
    : AppProviders([] { return std::make_unique<OstrelApiClient>(resolveOstrelApiBaseUrl()); },
                   [](OstrelApiClient &api, AppPushService *push) {
                       return std::make_unique<OstrelController>(api, push);
                   },
                   parent) {}

AppProviders::AppProviders(ApiClientFactory apiClient, ControllerFactory controller, QObject *parent)
    : QObject(parent), m_makeApiClient(std::move(apiClient)), m_makeController(std::move(controller)) {}

AppProviders::~AppProviders() {
    // The controller goes first because it was given a pointer to the push service. Member
    // destruction keeps that order, as m_controller is declared last.
    if (m_controller)
        m_controller->dispose();
    if (m_pushService)
        m_pushService->dispose(); // started; nothing to wait for on this platform
    // The comparison leaves g_current alone when another scope has been made current since.
    if (g_current == this)
        g_current = nullptr;
}

OstrelApiClient &AppProviders::ostrelApiClientProvider() {
    if (!m_apiClient)
        m_apiClient = m_makeApiClient().release();
    return *m_apiClient;
}

AppPushService &AppProviders::appPushServiceProvider() {
    if (!m_pushService)
        m_pushService = std::make_unique<AppPushService>();
    return *m_pushService;
}

OstrelController &AppProviders::ostrelControllerProvider() {
    if (!m_controller) {
        OstrelApiClient &api = ostrelApiClientProvider();
        AppPushService &push = appPushServiceProvider();
        m_controller = m_makeController(api, &push);
        // Must follow the assignment: the coroutine runs inside this call until it first suspends,
        // and a nested read then finds m_controller set instead of making a second one.
        startInitialize(m_controller.get());
    }
    return *m_controller;
}

void AppProviders::setCurrent(AppProviders *scope) {
    g_current = scope;
}

OstrelController &ostrelControllerProvider() {
    Q_ASSERT(g_current);
    return g_current->ostrelControllerProvider();
}
