#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class OstrelApiClient;

// Push registration. This build has no platform push facility: registration
// writes one log line and nothing is sent to the service.
class AppPushService {
public:
    virtual ~AppPushService() = default;
    virtual QCoro::Task<> registerForSession(OstrelApiClient &apiClient, QString token);
    virtual QCoro::Task<> unregisterForSession(OstrelApiClient &apiClient, QString token);
    virtual QCoro::Task<> dispose();

    static QString platformName();

private:
    // A platform subscription would be held here; none is ever made.
    bool m_hasSubscription = false;
};
