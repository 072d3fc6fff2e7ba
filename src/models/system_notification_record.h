/*
 * Holds one notification as a value that is filled on construction and then only read. The getters
 * for strings, payload and times return references into the record, so they must not outlive it.
 * Being unread has no flag of its own: it is the absence of a read time.
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One system notification; title and body are source texts, localised for display.
class SystemNotificationRecord {
public:
    // Gives id 0, category "system", tone "info", empty texts and no times, so such a record
    // counts as unread.
    SystemNotificationRecord() = default;
    SystemNotificationRecord(qint64 id, QString category, QString fingerprint, QString tone, QString title,
                             QString body, QString actionType, QJsonObject payload,
                             std::optional<QDateTime> readAt, std::optional<QDateTime> createdAt,
                             std::optional<QDateTime> updatedAt);
    static SystemNotificationRecord fromJson(const QJsonObject &json);

    qint64 id() const { return m_id; }
    const QString &category() const { return m_category; }
    const QString &fingerprint() const { return m_fingerprint; }
    // picks the colour in the system messages view
    const QString &tone() const { return m_tone; }
    const QString &title() const { return m_title; }
    const QString &body() const { return m_body; }
    // names the screen the notification leads to
    const QString &actionType() const { return m_actionType; }
    const QJsonObject &payload() const { return m_payload; }
    // none while unread
    const std::optional<QDateTime> &readAt() const { return m_readAt; }
    const std::optional<QDateTime> &createdAt() const { return m_createdAt; }
    const std::optional<QDateTime> &updatedAt() const { return m_updatedAt; }

private:
    qint64 m_id = 0;
    QString m_category = QStringLiteral("system");
    QString m_fingerprint;
    // Same fallback as in fromJson, so a default record and one parsed without a tone agree.
    QString m_tone = QStringLiteral("info");
    QString m_title;
    QString m_body;
    QString m_actionType;
    QJsonObject m_payload;
    // Optional rather than an invalid QDateTime, so test has_value() before using the time.
    std::optional<QDateTime> m_readAt;
    std::optional<QDateTime> m_createdAt;
    std::optional<QDateTime> m_updatedAt;
};
