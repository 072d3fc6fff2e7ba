#pragma once
// What tests look at inside the controller and its areas: the realtime
// handling, the session clear, and the flags of the background loads.
#include "state/ostrel_controller.h"

class OstrelControllerTestAccess {
public:
    static void handleRealtimeEvent(OstrelController &c, const OstrelRealtimeEvent &event) {
        c.m_realtime._handleRealtimeEvent(event);
    }
    static OstrelRealtimeClient *realtimeClient(const OstrelController &c) {
        return c.m_realtime._realtimeClient();
    }
    static QCoro::Task<> clearSession(OstrelController &c, std::optional<QString> message = std::nullopt) {
        return c.m_session._clearSession(std::move(message));
    }
    static bool feedReloadRunning(const OstrelController &c) { return c.m_feed.m_feedReloadRunning; }
    static const OrderedIdSet &pendingRealtimeItemIds(const OstrelController &c) {
        return c.m_feed.m_pendingRealtimeItemIds;
    }
    static const OrderedIdSet &unseenRealtimeItemIds(const OstrelController &c) {
        return c.m_feed.m_unseenRealtimeItemIds;
    }
    static bool toolkitLoaded(const OstrelController &c) { return c.m_telegram.m_toolkitLoaded; }
    static std::optional<AppLocale> resolveLocale(const QString &code) {
        return SessionState::_resolveLocale(code);
    }
};
