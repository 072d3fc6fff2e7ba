#pragma once

#include <QJsonObject>

// Which notification bot one Telegram chat's matches go to.
class NotifyBotRoute {
public:
    NotifyBotRoute() = default;
    NotifyBotRoute(qint64 telegramChatId, qint64 notifyBotId);
    static NotifyBotRoute fromJson(const QJsonObject &json);

    qint64 telegramChatId() const { return m_telegramChatId; }
    // 0 when the route names no bot
    qint64 notifyBotId() const { return m_notifyBotId; }

private:
    qint64 m_telegramChatId = 0;
    qint64 m_notifyBotId = 0;
};
