/*
 * Turns the JSON object of one notification into a record that has getters but no setters.
 * JsonReader fetches the fields, and fromJson passes them straight to the constructor.
 */
#include "models/system_notification_record.h"

#include "models/json_reader.h"

// Six strings and then three times stand side by side, so two swapped arguments of one type would
// still compile; keep the order in step with fromJson.
SystemNotificationRecord::SystemNotificationRecord(qint64 id, QString category, QString fingerprint,
                                                   QString tone, QString title, QString body,
                                                   QString actionType, QJsonObject payload,
                                                   std::optional<QDateTime> readAt,
                                                   std::optional<QDateTime> createdAt,
                                                   std::optional<QDateTime> updatedAt)
    : m_id(id), m_category(std::move(category)), m_fingerprint(std::move(fingerprint)),
      m_tone(std::move(tone)), m_title(std::move(title)), m_body(std::move(body)),
      m_actionType(std::move(actionType)), m_payload(std::move(payload)), m_readAt(std::move(readAt)),
      m_createdAt(std::move(createdAt)), m_updatedAt(std::move(updatedAt)) {}

SystemNotificationRecord SystemNotificationRecord::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "SystemNotificationRecord");
    // The fallbacks "system" and "info" repeat the member defaults in the header; change both
    // places together.
    return SystemNotificationRecord(
        r.integer("id"), r.text("category", QStringLiteral("system")), r.text("fingerprint"),
        r.text("tone", QStringLiteral("info")), r.text("title"), r.text("body"), r.text("action_type"),
        r.objectOrEmpty("payload"), r.time("read_at"), r.time("created_at"), r.time("updated_at"));
}
