/*
 * Builds the push settings from JSON and formats them as a short label. fromJson hands the reader
 * the same values the header uses as member defaults: enabled, with a window from "00:00" to
 * "00:00".
 */
#include "models/app_push_settings.h"

#include "models/json_reader.h"

AppPushSettings::AppPushSettings(bool isEnabled, QString notifyStart, QString notifyEnd)
    : m_isEnabled(isEnabled), m_notifyStart(std::move(notifyStart)), m_notifyEnd(std::move(notifyEnd)) {}

AppPushSettings AppPushSettings::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "AppPushSettings");
    r.expectBool("dnd_enabled");
    const QString wholeDay = QStringLiteral("00:00");
    return AppPushSettings(r.flag("is_enabled", true), r.clock("notify_start", wholeDay),
                           r.clock("notify_end", wholeDay));
}

QString AppPushSettings::summaryLabel() const {
    if (!m_isEnabled)
        return QStringLiteral("已关闭");
    // Equal, non-empty ends mean the whole day: "00:00" and "00:00" give 全天, while "22:00" and
    // "08:00" give "22:00-08:00".
    if (!m_notifyStart.isEmpty() && m_notifyStart == m_notifyEnd)
        return QStringLiteral("全天");
    return m_notifyStart + QLatin1Char('-') + m_notifyEnd;
}
