#pragma once

#include "base/utils/json_body.h"

#include <QJsonObject>
#include <QString>

// One weekly delivery window of a recipient. Sent back with the recipients.
class NotifyBotSchedule {
public:
    NotifyBotSchedule() = default;
    NotifyBotSchedule(qint64 recipientId, qint64 weekday, QString startTime, QString endTime, bool isEnabled,
                      qint64 sortOrder);
    static NotifyBotSchedule fromJson(const QJsonObject &json);
    // Six keys in the service's order.
    JsonBody toJson() const;

    qint64 recipientId() const { return m_recipientId; }
    // day of the week as the service numbers it
    qint64 weekday() const { return m_weekday; }
    const QString &startTime() const { return m_startTime; }
    const QString &endTime() const { return m_endTime; }
    bool isEnabled() const { return m_isEnabled; }
    qint64 sortOrder() const { return m_sortOrder; }

private:
    qint64 m_recipientId = 0;
    qint64 m_weekday = 1;
    QString m_startTime;
    QString m_endTime;
    bool m_isEnabled = true;
    qint64 m_sortOrder = 0;
};
