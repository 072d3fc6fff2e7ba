/*
 * Reads a bot's delivery totals and adds the totals of several bots together. Before keeping the
 * four totals, fromJson walks the three breakdown arrays and checks the type of each listed field,
 * so a malformed breakdown throws and no statistics are built. Addition goes through a helper that
 * clamps at the limits of qint64 instead of overflowing.
 */
#include "models/notify_bot_relay_stats.h"

#include "models/json_reader.h"

#include <initializer_list>
#include <limits>

namespace {

// The breakdowns carry nothing the client keeps, but their shape must hold.
enum class FieldType { string, number };
// One row of a breakdown's expected shape; key points at a string literal and is not owned.
struct ExpectedField {
    const char *key;
    FieldType type;
};

// Strict about elements, lenient about fields: a null or non-object element fails, but a field may
// be absent or null and fails only when present with the wrong type. A failing element is reported
// under the array's key, a failing field through a reader named elementType.
void checkBreakdown(const JsonReader &r, const char *key, const char *elementType,
                    std::initializer_list<ExpectedField> fields) {
    for (const QJsonValue &element : r.expectArray(key)) {
        if (!element.isObject())
            r.failElement(key, element);
        const JsonReader e(element.toObject(), elementType);
        for (const ExpectedField &field : fields) {
            if (field.type == FieldType::number)
                e.expectNumber(field.key);
            else
                e.expectString(field.key);
        }
    }
}

// Totals come from the service; absurd ones must not overflow the sum.
qint64 saturatingAdd(qint64 a, qint64 b) {
    // Signed overflow is undefined in C++, so the builtin does the addition and reports whether
    // the result fitted.
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Overflow needs both operands to have the same sign, so the sign of b alone gives the
    // direction: max + 1 stays at max, min + (-1) stays at min.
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
    using enum FieldType;
    checkBreakdown(r, "by_recipient", "NotifyBotRelayRecipientStat",
                   {{"recipient_id", number},
                    {"username", string},
                    {"label", string},
                    {"chat_id", string},
                    {"sent", number},
                    {"failed", number}});
    checkBreakdown(
        r, "by_slot", "NotifyBotRelaySlotStat",
        {{"weekday", number}, {"start", string}, {"end", string}, {"label", string}, {"sent", number}});
    checkBreakdown(r, "by_day", "NotifyBotRelayDayStat", {{"date", string}, {"sent", number}});
    return NotifyBotRelayStats(r.integer("total_sent"), r.integer("total_failed"),
                               r.integer("total_messages"), r.integer("unique_recipients"));
}

// unique_recipients is summed like the rest, with no removal of overlap: 3 and 4 give 7.
NotifyBotRelayStats NotifyBotRelayStats::operator+(const NotifyBotRelayStats &other) const {
    return NotifyBotRelayStats(saturatingAdd(m_totalSent, other.m_totalSent),
                               saturatingAdd(m_totalFailed, other.m_totalFailed),
                               saturatingAdd(m_totalMessages, other.m_totalMessages),
                               saturatingAdd(m_uniqueRecipients, other.m_uniqueRecipients));
}
