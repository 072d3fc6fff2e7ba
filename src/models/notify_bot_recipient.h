#pragma once

#include "base/utils/json_body.h"

#include <QJsonObject>
#include <QString>

// One recipient chat of a notification bot. Sent back when a bot's
// recipients are replaced.
class NotifyBotRecipient {
public:
    NotifyBotRecipient() = default;
    NotifyBotRecipient(qint64 id, qint64 notifyBotId, QString chatId, QString recipientUsername,
                       QString label, bool isEnabled, qint64 sortOrder, QString lastError, bool isLinked);
    static NotifyBotRecipient fromJson(const QJsonObject &json);
    // Eight keys in the service's order; isLinked is the service's to decide
    // and is not sent.
    JsonBody toJson() const;

    qint64 id() const { return m_id; }
    qint64 notifyBotId() const { return m_notifyBotId; }
    // empty until the recipient has linked the bot
    const QString &chatId() const { return m_chatId; }
    // a Telegram username or a phone number, as entered
    const QString &recipientUsername() const { return m_recipientUsername; }
    const QString &label() const { return m_label; }
    bool isEnabled() const { return m_isEnabled; }
    qint64 sortOrder() const { return m_sortOrder; }
    const QString &lastError() const { return m_lastError; }
    bool isLinked() const { return m_isLinked; }

    QString displayName() const;

private:
    qint64 m_id = 0;
    qint64 m_notifyBotId = 0;
    QString m_chatId;
    QString m_recipientUsername;
    QString m_label;
    bool m_isEnabled = true;
    qint64 m_sortOrder = 0;
    QString m_lastError;
    bool m_isLinked = false;
};

// A phone number as people type it: "+", digits, spaces, "-", brackets; 8+ digits.
bool _looksLikePhone(const QString &text);
