#pragma once

#include "models/notify_bot_recipient.h"
#include "models/notify_bot_relay_stats.h"
#include "models/notify_bot_route.h"
#include "models/notify_bot_settings.h"
#include "network/ostrel_api_client.h"
#include "state/state_area.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class SessionState;

// The notification bot shown in the settings, and the notification and
// relay bot operations (recipients, routes, rules, relay statistics).
class BotsState : public StateArea {
    Q_OBJECT
public:
    BotsState(OstrelApiClient &api, StateNotifier &notifier, SessionState &session);

    const std::optional<NotifyBotSettings> &notifyBot() const { return m_notifyBot; }

    QCoro::Task<QList<NotifyBotSettings>> loadNotifyBots();
    QCoro::Task<NotifyBotSettings> createNotifyBot();
    QCoro::Task<NotifyBotSettings> saveNotifyBotById(qint64 botId, std::optional<QString> botToken,
                                                     bool enabled, bool skipSaveProbe,
                                                     std::optional<QString> notifyStart = {},
                                                     std::optional<QString> notifyEnd = {},
                                                     std::optional<QString> offHoursMessage = {});
    QCoro::Task<> deleteNotifyBotById(qint64 botId);
    QCoro::Task<NotifyBotSettings> ensureTelegramApiNotifyBot(qint64 credentialId);
    QCoro::Task<QList<NotifyBotRecipient>> loadNotifyBotRecipients(qint64 botId);
    QCoro::Task<NotifyBotRecipientsAndSchedules>
    saveNotifyBotRecipientsAndSchedules(qint64 botId, QList<NotifyBotRecipient> list);
    QCoro::Task<NotifyBotRecipient> updateNotifyBotRecipient(qint64 botId, qint64 recipientId, bool enabled);
    QCoro::Task<QList<NotifyBotRoute>> loadNotifyBotRoutes();
    QCoro::Task<> saveNotifyBotRoute(qint64 telegramChatId, std::optional<qint64> notifyBotId);
    QCoro::Task<> saveNotifyBotRule(qint64 notifyBotId);
    QCoro::Task<NotifyBotRelayStats> loadNotifyBotRelayStats(qint64 botId, QString range);

    // For the session.
    void setNotifyBot(const std::optional<NotifyBotSettings> &bot);
    void reset();

private:
    OstrelApiClient &m_api;
    SessionState &m_session;
    std::optional<NotifyBotSettings> m_notifyBot;
};
