/*
 * Answers push registration without contacting the service: registering writes a debug line, while
 * unregistering and disposing clear the subscription flag.
 */
#include "core/push/app_push_service.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAppPushService, "ostrel.push")

QString AppPushService::platformName() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

QCoro::Task<> AppPushService::registerForSession(OstrelApiClient &, QString token) {
    // Logs whether a token was given, not the token itself; an empty one shows as has_auth=false.
    qCDebug(lcAppPushService).noquote()
        << QStringLiteral("[AppPush] register start platform=%1 supported=false has_auth=%2")
               .arg(platformName(), token.isEmpty() ? QStringLiteral("false") : QStringLiteral("true"));
    co_return;
}

QCoro::Task<> AppPushService::unregisterForSession(OstrelApiClient &, QString) {
    m_hasSubscription = false;
    co_return;
}

QCoro::Task<> AppPushService::dispose() {
    m_hasSubscription = false;
    co_return;
}
