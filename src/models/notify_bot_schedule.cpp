/*
 * Converts a recipient's weekly delivery window between JSON and a value object. The schedule's
 * own id and its bot id are type-checked on reading but not stored, so they cannot appear in what
 * toJson sends.
 */
#include "models/notify_bot_schedule.h"

#include "models/json_reader.h"

NotifyBotSchedule::NotifyBotSchedule(qint64 recipientId, qint64 weekday, QString startTime, QString endTime,
                                     bool isEnabled, qint64 sortOrder)
    : m_recipientId(recipientId), m_weekday(weekday), m_startTime(std::move(startTime)),
      m_endTime(std::move(endTime)), m_isEnabled(isEnabled), m_sortOrder(sortOrder) {}

NotifyBotSchedule NotifyBotSchedule::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "NotifyBotSchedule");
    r.expectNumber("id");
    r.expectNumber("notify_bot_id");
    // A missing weekday becomes 1, the same as the member's default. Times are cut to five
    // characters, so "09:30:00" is kept as "09:30", and a wrongly typed time does not throw.
    return NotifyBotSchedule(r.integer("recipient_id"), r.integer("weekday", 1),
                             r.clock("start_time", QString()), r.clock("end_time", QString()),
                             r.flag("is_enabled", true), r.integer("sort_order"));
}

JsonBody NotifyBotSchedule::toJson() const {
    return JsonBody{
        {QStringLiteral("recipient_id"), m_recipientId}, {QStringLiteral("weekday"), m_weekday},
        {QStringLiteral("start_time"), m_startTime},     {QStringLiteral("end_time"), m_endTime},
        {QStringLiteral("is_enabled"), m_isEnabled},     {QStringLiteral("sort_order"), m_sortOrder},
    };
}
