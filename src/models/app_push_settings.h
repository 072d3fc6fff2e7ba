/*
 * Holds the on/off state and the two clock texts as a value with getters and no setters. A
 * default-constructed object is enabled and has equal ends, which summaryLabel shows as the whole
 * day.
 */
#pragma once

#include <QJsonObject>
#include <QString>

// The application's own push notifications: on or off, and their daily window.
class AppPushSettings {
public:
    AppPushSettings() = default;
    AppPushSettings(bool isEnabled, QString notifyStart, QString notifyEnd);
    static AppPushSettings fromJson(const QJsonObject &json);

    bool isEnabled() const { return m_isEnabled; }
    const QString &notifyStart() const { return m_notifyStart; }
    const QString &notifyEnd() const { return m_notifyEnd; }

    QString summaryLabel() const;

private:
    bool m_isEnabled = true;
    QString m_notifyStart = QStringLiteral("00:00");
    QString m_notifyEnd = QStringLiteral("00:00");
};
