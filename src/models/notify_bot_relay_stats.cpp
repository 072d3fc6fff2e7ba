#include "models/notify_bot_relay_stats.h"

#include "models/json_reader.h"

#include <limits>

namespace {

// The breakdowns carry nothing the client keeps, but their shape must hold.
void checkRecipientStat(const QJsonObject &json) {
    const JsonReader r(json, "NotifyBotRelayRecipientStat");
    r.expectNumber("recipient_id");
    r.expectString("username");
    r.expectString("label");
    r.expectString("chat_id");
    r.expectNumber("sent");
    r.expectNumber("failed");
}

void checkSlotStat(const QJsonObject &json) {
    const JsonReader r(json, "NotifyBotRelaySlotStat");
    r.expectNumber("weekday");
    r.expectString("start");
    r.expectString("end");
    r.expectString("label");
    r.expectNumber("sent");
}

void checkDayStat(const QJsonObject &json) {
    const JsonReader r(json, "NotifyBotRelayDayStat");
    r.expectString("date");
    r.expectNumber("sent");
}

void checkBreakdown(const JsonReader &r, const char *key, void (*check)(const QJsonObject &)) {
    for (const QJsonValue &element : r.expectArray(key)) {
        if (!element.isObject())
            r.failElement(key, element);
        check(element.toObject());
    }
}

// Totals come from the service; absurd ones must not overflow the sum.
qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace

NotifyBotRelayStats::NotifyBotRelayStats(qint64 totalSent, qint64 totalFailed, qint64 totalMessages,
                                         qint64 uniqueRecipients)
    : m_totalSent(totalSent), m_totalFailed(totalFailed), m_totalMessages(totalMessages),
      m_uniqueRecipients(uniqueRecipients) {}

NotifyBotRelayStats NotifyBotRelayStats::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "NotifyBotRelayStats");
    r.expectString("range");
    checkBreakdown(r, "by_recipient", checkRecipientStat);
    checkBreakdown(r, "by_slot", checkSlotStat);
    checkBreakdown(r, "by_day", checkDayStat);
    return NotifyBotRelayStats(r.integer("total_sent"), r.integer("total_failed"),
                               r.integer("total_messages"), r.integer("unique_recipients"));
}

NotifyBotRelayStats NotifyBotRelayStats::operator+(const NotifyBotRelayStats &other) const {
    return NotifyBotRelayStats(saturatingAdd(m_totalSent, other.m_totalSent),
                               saturatingAdd(m_totalFailed, other.m_totalFailed),
                               saturatingAdd(m_totalMessages, other.m_totalMessages),
                               saturatingAdd(m_uniqueRecipients, other.m_uniqueRecipients));
}
