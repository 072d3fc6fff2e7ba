/*
 * Builds a page of notifications and its unread count from a JSON answer, with JsonReader doing
 * the field access.
 */
#include "models/system_notification_page_data.h"

#include "models/json_reader.h"

SystemNotificationPageData::SystemNotificationPageData(QList<SystemNotificationRecord> items,
                                                       qint64 unreadCount)
    : m_items(std::move(items)), m_unreadCount(unreadCount) {}

SystemNotificationPageData SystemNotificationPageData::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "SystemNotificationPageData");
    // Nothing of the total is kept: the page holds only the items and the unread count.
    r.expectNumber("total");
    return SystemNotificationPageData(r.lenientList<SystemNotificationRecord>("items"),
                                      r.integer("unread_count"));
}
