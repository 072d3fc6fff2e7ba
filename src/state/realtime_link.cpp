/*
 * Keeps at most one socket client for the session and turns its events into calls on the feed,
 * support and notification areas. The first start() creates the client and connects its event
 * signal; later starts only pass it a token. Both ways of ending drop that connection before they
 * move the client out of m_client, so no event reaches an area during the close, and a later
 * start() builds a new client.
 */
#include "state/realtime_link.h"

#include "base/utils/error_text.h"
#include "base/utils/task_runner.h"
#include "network/ostrel_realtime_client.h"
#include "state/feed_state.h"
#include "state/notifications_state.h"
#include "state/state_logging.h"
#include "state/support_state.h"

#include <QStringList>

namespace {

QString idText(const std::optional<qint64> &value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

} // namespace

RealtimeLink::RealtimeLink(OstrelApiClient &api, ClientFactory createClient, FeedState &feed,
                           SupportState &support, NotificationsState &notifications)
    : m_api(api), m_createClient(std::move(createClient)), m_feed(feed), m_support(support),
      m_notifications(notifications) {}

// Defined here because the header only forward-declares the client, and unique_ptr needs the
// complete type to delete it.
RealtimeLink::~RealtimeLink() = default;

void RealtimeLink::start(const QString &token) {
    if (!m_client) {
        // Logs the length of the token, not its text.
        qCDebug(lcControllerRealtime).noquote()
            << QStringLiteral("[ostrel-realtime] create client base_url=%1 token_len=%2")
                   .arg(m_api.baseUrl())
                   .arg(token.size());
        m_client = m_createClient ? m_createClient() : m_api.createRealtimeClient();
        // Connected only when the client is created. Connecting on each start would handle every
        // event once more after each restart.
        m_realtimeSubscription =
            connect(m_client.get(), &OstrelRealtimeClient::events, this, &RealtimeLink::_handleRealtimeEvent);
    } else {
        qCDebug(lcControllerRealtime).noquote()
            << QStringLiteral("[ostrel-realtime] restart existing client base_url=%1 token_len=%2")
                   .arg(m_api.baseUrl())
                   .arg(token.size());
    }
    m_client->start(token);
}

void RealtimeLink::disconnectClient() {
    if (m_realtimeSubscription)
        QObject::disconnect(m_realtimeSubscription);
    m_realtimeSubscription = {};
}

QCoro::Task<> RealtimeLink::stop() {
    disconnectClient();
    // Only the local client is touched after the await, so it needs no guard:
    // the client is deleted even when this link is gone by then.
    if (auto client = std::move(m_client)) {
        co_await client->dispose();
        // The client may be the one resuming this coroutine, so its deletion waits for the event
        // loop.
        client.release()->deleteLater();
    }
}

void RealtimeLink::dispose() {
    disconnectClient();
    if (auto client = std::move(m_client)) {
        OstrelRealtimeClient *raw = client.release();
        // The pointer is passed as a parameter, not captured: a parameter is copied into the
        // coroutine frame, while captures would die with the temporary lambda.
        runTask(
            raw,
            [](OstrelRealtimeClient *c) -> QCoro::Task<> {
                co_await c->dispose();
                c->deleteLater();
            }(raw),
            "realtime close");
    }
}

void RealtimeLink::_handleRealtimeEvent(const OstrelRealtimeEvent &event) {
    // Qt does not support exceptions that leave a slot, so a failing area ends in a log line here.
    try {
        qCDebug(lcControllerRealtime).noquote()
            << QStringLiteral(
                   "[ostrel-realtime] controller event type=%1 bot_id=%2 conversation_id=%3 message_id=%4")
                   .arg(event.type, idText(event.botId), idText(event.conversationId),
                        idText(event.messageId));
        // An update names its item, while a new connection has none to name and asks for a general
        // refresh. Types not listed here are only logged.
        if (event.type == OstrelRealtimeEvent::kFeedUpdated)
            m_feed.requestRealtimeRefresh(event.itemId);
        else if (event.type == OstrelRealtimeEvent::kConnected)
            m_feed.requestRealtimeRefresh();
        else if (event.type == OstrelRealtimeEvent::kAdminCustom)
            _showRealtimeNotification(event);
        else if (event.type == OstrelRealtimeEvent::kSupportMessage)
            m_support.recordSupportMessage(event.botId, event.conversationId, event.messageId);
        else if (event.type == OstrelRealtimeEvent::kSystemNotification)
            m_notifications.handleRealtimeNotification(event.unreadCount);
    } catch (...) {
        qCWarning(lcControllerRealtime).noquote()
            << "realtime event handling failed:" << errorText(std::current_exception());
    }
}

void RealtimeLink::_showRealtimeNotification(const OstrelRealtimeEvent &event) {
    QStringList parts;
    const QString title = event.title.value_or(QString()).trimmed();
    const QString body = event.body.value_or(QString()).trimmed();
    if (!title.isEmpty())
        parts << title;
    if (!body.isEmpty())
        parts << body;
    const QString text = parts.join(QLatin1Char('\n'));
    // A blank title and body give no signal. The title " Hi " with an empty body gives "Hi",
    // without a line break.
    if (!text.isEmpty())
        Q_EMIT notification(text);
}
