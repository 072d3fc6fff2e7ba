#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One of the user's Telegram support bots.
class ChannelBot {
public:
    ChannelBot() = default;
    ChannelBot(qint64 id, std::optional<qint64> accountId, QString name, QString botUsername, QString status,
               bool supportEnabled);
    static ChannelBot fromJson(const QJsonObject &json);

    qint64 id() const { return m_id; }
    // the linked Telegram account, none when the service sends none
    const std::optional<qint64> &accountId() const { return m_accountId; }
    const QString &name() const { return m_name; }
    // without "@"
    const QString &botUsername() const { return m_botUsername; }
    // "active" while the bot runs
    const QString &status() const { return m_status; }
    bool supportEnabled() const { return m_supportEnabled; }

    QString displayName() const;
    bool isSupportReady() const;

private:
    qint64 m_id = 0;
    std::optional<qint64> m_accountId;
    QString m_name;
    QString m_botUsername;
    QString m_status;
    bool m_supportEnabled = false;
};
