/*
 * Holds the settings of one notification bot as a value without setters, filled by a constructor
 * or from JSON. Most accessors return what the service sent, while the link tests and the status
 * line are worked out from those fields on each call, so nothing derived has to be kept in step.
 */
#pragma once

#include <QJsonObject>
#include <QString>

// One notification bot of the user.
class NotifyBotSettings {
public:
    NotifyBotSettings() = default;
    // Several neighbouring parameters share a type, such as the two times and the two counts, so
    // swapped arguments would still compile.
    NotifyBotSettings(qint64 id, QString botUsername, bool hasBotToken, QString chatId, bool isEnabled,
                      QString notifyStart, QString notifyEnd, bool canReceive, bool isDefault,
                      qint64 linkedRecipientCount, qint64 enabledLinkedRecipientCount,
                      QString offHoursMessage, qint64 telegramApiId);
    static NotifyBotSettings fromJson(const QJsonObject &json);

    qint64 id() const { return m_id; }
    const QString &botUsername() const { return m_botUsername; }
    bool hasBotToken() const { return m_hasBotToken; }
    const QString &chatId() const { return m_chatId; }
    bool isEnabled() const { return m_isEnabled; }
    const QString &notifyStart() const { return m_notifyStart; }
    const QString &notifyEnd() const { return m_notifyEnd; }
    // Taken from the service as sent, not computed from the token, link and enabled fields.
    bool canReceive() const { return m_canReceive; }
    bool isDefault() const { return m_isDefault; }
    qint64 linkedRecipientCount() const { return m_linkedRecipientCount; }
    qint64 enabledLinkedRecipientCount() const { return m_enabledLinkedRecipientCount; }
    const QString &offHoursMessage() const { return m_offHoursMessage; }
    qint64 telegramApiId() const { return m_telegramApiId; }

    bool isLinked() const;
    bool hasEnabledLinkedRecipient() const;
    QString summaryLabel() const;

private:
    qint64 m_id = 0;
    QString m_botUsername;
    bool m_hasBotToken = false;
    QString m_chatId;
    bool m_isEnabled = false;
    // The same "00:00" that fromJson falls back to, so a default-built object and one read from
    // empty JSON agree on both times.
    QString m_notifyStart = QStringLiteral("00:00");
    QString m_notifyEnd = QStringLiteral("00:00");
    bool m_canReceive = false;
    bool m_isDefault = false;
    qint64 m_linkedRecipientCount = 0;
    qint64 m_enabledLinkedRecipientCount = 0;
    QString m_offHoursMessage;
    qint64 m_telegramApiId = 0;
};
