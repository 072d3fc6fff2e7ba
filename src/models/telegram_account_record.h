/*
 * Keeps the identity of one Telegram account together with its running status, login status and
 * last error. The two statuses are independent strings, and the predicates interpret them so that
 * callers need not compare the texts themselves.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One Telegram account with its login and listening states.
class TelegramAccountRecord {
public:
    // Starts as "disabled" and "idle", the same values fromJson falls back to.
    TelegramAccountRecord() = default;
    TelegramAccountRecord(qint64 id, QString code, QString name, qint64 tgApiId, QString tgPhone,
                          QString status, QString loginStatus, QString lastError,
                          QList<qint64> listenChatIds);
    static TelegramAccountRecord fromJson(const QJsonObject &json);

    qint64 id() const { return m_id; }
    const QString &code() const { return m_code; }
    const QString &name() const { return m_name; }
    qint64 tgApiId() const { return m_tgApiId; }
    const QString &tgPhone() const { return m_tgPhone; }
    // "running" while the service watches the account's chats
    const QString &status() const { return m_status; }
    // "idle", "code_sent", "needs_password", "authorized", ...
    const QString &loginStatus() const { return m_loginStatus; }
    const QString &lastError() const { return m_lastError; }
    const QList<qint64> &listenChatIds() const { return m_listenChatIds; }

    bool isAuthorized() const;
    // Stricter than a status of "running": the account must be authorized as well.
    bool isListening() const;
    bool needsPassword() const;
    // Also true while needsPassword() is, so test that one first to tell the two steps apart.
    bool hasPendingLoginCode() const;
    QString displayName() const;
    QString usernameLabel() const;

private:
    qint64 m_id = 0;
    QString m_code;
    QString m_name;
    qint64 m_tgApiId = 0;
    QString m_tgPhone;
    QString m_status = QStringLiteral("disabled");
    QString m_loginStatus = QStringLiteral("idle");
    QString m_lastError;
    QList<qint64> m_listenChatIds;
};
