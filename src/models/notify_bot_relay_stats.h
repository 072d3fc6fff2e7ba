#pragma once

#include <QJsonObject>

// Delivery statistics of one bot over a range; only the totals are kept.
class NotifyBotRelayStats {
public:
    NotifyBotRelayStats() = default;
    NotifyBotRelayStats(qint64 totalSent, qint64 totalFailed, qint64 totalMessages, qint64 uniqueRecipients);
    static NotifyBotRelayStats fromJson(const QJsonObject &json);

    qint64 totalSent() const { return m_totalSent; }
    qint64 totalFailed() const { return m_totalFailed; }
    qint64 totalMessages() const { return m_totalMessages; }
    qint64 uniqueRecipients() const { return m_uniqueRecipients; }

    // Statistics of several bots add up field by field.
    NotifyBotRelayStats operator+(const NotifyBotRelayStats &other) const;

private:
    qint64 m_totalSent = 0;
    qint64 m_totalFailed = 0;
    qint64 m_totalMessages = 0;
    qint64 m_uniqueRecipients = 0;
};
