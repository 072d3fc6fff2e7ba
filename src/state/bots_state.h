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

// One save of a relay bot: its settings, then (when asked) its recipients,
// then the rule that routes everything to it.
struct RelayBotSaveRequest {
    // Creates an empty bot first; a failure later on deletes it again.
    bool createBot = false;
    qint64 botId = 0;                // the bot to save when not creating
    std::optional<QString> botToken; // none keeps the stored token
    bool enabled = true;
    bool skipSaveProbe = false;
    QString offHoursMessage;
    bool sendRecipients = false;
    QList<NotifyBotRecipient> recipients;
};

struct RelayBotSaveResult {
    // Recipients were to be sent but the list was empty: the settings were
    // saved (a bot made for this save is deleted), nothing else was sent.
    bool recipientsMissing = false;
    // The bot as the reloaded list has it, else as the save answered it.
    NotifyBotSettings bot;
    // What the service kept, when recipients were sent.
    std::optional<QList<NotifyBotRecipient>> recipients;
};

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
    // Runs to its end even when the screen that asked is gone.
    QCoro::Task<RelayBotSaveResult> saveRelayBot(RelayBotSaveRequest request);

    // For the session.
    void setNotifyBot(const std::optional<NotifyBotSettings> &bot);
    void reset();

private:
    OstrelApiClient &m_api;
    SessionState &m_session;
    std::optional<NotifyBotSettings> m_notifyBot;
};
