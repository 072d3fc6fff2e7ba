#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

// One event of the realtime socket, or the local "connected" event.
class OstrelRealtimeEvent {
public:
    static inline const QString kConnected = QStringLiteral("connected");
    static inline const QString kFeedUpdated = QStringLiteral("feed_updated");
    static inline const QString kAdminCustom = QStringLiteral("admin_custom");
    static inline const QString kSupportMessage = QStringLiteral("support_message");
    static inline const QString kSystemNotification = QStringLiteral("system_notification");

    QString type;
    std::optional<qint64> itemId;
    std::optional<qint64> total;
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<qint64> botId;
    std::optional<qint64> conversationId;
    std::optional<qint64> messageId;
    std::optional<qint64> notificationId;
    std::optional<qint64> unreadCount;

    static OstrelRealtimeEvent connected();

    // The event carried by an opened inner message, or none for a type that
    // produces no event. A value of the wrong JSON type throws JsonTypeError.
    static std::optional<OstrelRealtimeEvent> fromMessage(const QJsonObject &message);

    bool operator==(const OstrelRealtimeEvent &other) const = default;
};

Q_DECLARE_METATYPE(OstrelRealtimeEvent)
