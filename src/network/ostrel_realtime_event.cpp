/*
 * Builds the realtime events that listeners receive, either the local connected event or one read
 * from an opened inner message. The message's type picks a branch, and the branch decides which
 * fields are read; fields that belong to other types stay unset.
 */
#include "network/ostrel_realtime_event.h"

#include "models/json_reader.h"

namespace {

// A key the reader reports as missing gives nullopt and not 0, so a listener can tell an absent
// count from a count of zero.
std::optional<qint64> optionalNumber(const JsonReader &reader, const char *key) {
    if (reader.isMissing(key))
        return std::nullopt;
    return reader.integer(key); // throws on a value that is not a number
}

} // namespace

OstrelRealtimeEvent OstrelRealtimeEvent::connected() {
    OstrelRealtimeEvent event;
    event.type = kConnected;
    return event;
}

std::optional<OstrelRealtimeEvent> OstrelRealtimeEvent::fromMessage(const QJsonObject &message) {
    const JsonReader reader(message, "OstrelRealtimeEvent");
    const QString type = reader.text("type");
    OstrelRealtimeEvent event;
    event.type = type;
    if (type == kFeedUpdated) {
        event.itemId = optionalNumber(reader, "item_id");
        event.total = optionalNumber(reader, "total");
    } else if (type == kAdminCustom) {
        event.title = reader.text("title");
        event.body = reader.text("body");
    } else if (type == kSupportMessage) {
        event.botId = optionalNumber(reader, "bot_id");
        event.conversationId = optionalNumber(reader, "conversation_id");
        event.messageId = optionalNumber(reader, "message_id");
    } else if (type == kSystemNotification) {
        event.notificationId = optionalNumber(reader, "notification_id");
        event.unreadCount = optionalNumber(reader, "unread_count");
        event.title = reader.text("title");
        event.body = reader.text("body");
    } else {
        // A wire message of type "connected" ends here as well, so fromMessage never produces that
        // event.
        return std::nullopt;
    }
    return event;
}
