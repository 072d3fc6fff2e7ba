#pragma once

#include "models/system_notification_record.h"

#include <QList>

// The first page of system notifications (up to 50) with the unread count.
class SystemNotificationPageData {
public:
    SystemNotificationPageData() = default;
    SystemNotificationPageData(QList<SystemNotificationRecord> items, qint64 unreadCount);
    static SystemNotificationPageData fromJson(const QJsonObject &json);

    const QList<SystemNotificationRecord> &items() const { return m_items; }
    qint64 unreadCount() const { return m_unreadCount; }

private:
    QList<SystemNotificationRecord> m_items;
    qint64 m_unreadCount = 0;
};
