#include "state/bots_state.h"

#include "state/session_state.h"

#include <algorithm>

BotsState::BotsState(OstrelApiClient &api, StateNotifier &notifier, SessionState &session)
    : StateArea(notifier), m_api(api), m_session(session) {}

void BotsState::setNotifyBot(const std::optional<NotifyBotSettings> &bot) {
    m_notifyBot = bot;
    markChanged();
}

void BotsState::reset() {
    m_notifyBot.reset();
    markChanged();
}

QCoro::Task<QList<NotifyBotSettings>> BotsState::loadNotifyBots() {
    const QString token = m_session.requireToken();
    const TaskContext session = m_session.context(this);
    auto bots = co_await guard(m_api.listNotifyBots(token));
    if (session.current()) {
        auto it =
            std::find_if(bots.begin(), bots.end(), [](const NotifyBotSettings &b) { return b.isDefault(); });
        if (it != bots.end())
            m_notifyBot = *it;
        else if (!bots.isEmpty())
            m_notifyBot = bots.first();
        else
            m_notifyBot.reset();
        notifyChanged();
    }
    co_return bots;
}

QCoro::Task<NotifyBotSettings> BotsState::createNotifyBot() {
    const QString token = m_session.requireToken();
    auto bot = co_await guard(m_api.createNotifyBot(token));
    co_await loadNotifyBots();
    co_return bot;
}

QCoro::Task<NotifyBotSettings> BotsState::saveNotifyBotById(qint64 botId, std::optional<QString> botToken,
                                                            bool enabled, bool skipSaveProbe,
                                                            std::optional<QString> notifyStart,
                                                            std::optional<QString> notifyEnd,
                                                            std::optional<QString> offHoursMessage) {
    const QString token = m_session.requireToken();
    auto bot = co_await guard(m_api.updateNotifyBotById(token, botId, botToken, enabled, notifyEnd,
                                                        notifyStart, offHoursMessage, skipSaveProbe));
    co_await loadNotifyBots();
    co_return bot;
}

QCoro::Task<> BotsState::deleteNotifyBotById(qint64 botId) {
    const QString token = m_session.requireToken();
    co_await guard(m_api.deleteNotifyBotById(token, botId));
    co_await loadNotifyBots();
}

// The rest pass the service's answer on and keep nothing.

QCoro::Task<NotifyBotSettings> BotsState::ensureTelegramApiNotifyBot(qint64 credentialId) {
    const QString token = m_session.requireToken();
    co_return co_await m_api.getTelegramApiNotifyBot(token, credentialId);
}

QCoro::Task<QList<NotifyBotRecipient>> BotsState::loadNotifyBotRecipients(qint64 botId) {
    const QString token = m_session.requireToken();
    co_return co_await m_api.listNotifyBotRecipients(token, botId);
}

QCoro::Task<NotifyBotRecipientsAndSchedules>
BotsState::saveNotifyBotRecipientsAndSchedules(qint64 botId, QList<NotifyBotRecipient> list) {
    const QString token = m_session.requireToken();
    co_return co_await m_api.replaceNotifyBotRecipientsAndSchedules(token, botId, list);
}

QCoro::Task<NotifyBotRecipient> BotsState::updateNotifyBotRecipient(qint64 botId, qint64 recipientId,
                                                                    bool enabled) {
    const QString token = m_session.requireToken();
    co_return co_await m_api.updateNotifyBotRecipient(token, botId, recipientId, enabled);
}

QCoro::Task<QList<NotifyBotRoute>> BotsState::loadNotifyBotRoutes() {
    const QString token = m_session.requireToken();
    co_return co_await m_api.listNotifyBotRoutes(token);
}

QCoro::Task<> BotsState::saveNotifyBotRoute(qint64 telegramChatId, std::optional<qint64> notifyBotId) {
    const QString token = m_session.requireToken();
    co_await m_api.setNotifyBotRoute(token, telegramChatId, notifyBotId);
}

QCoro::Task<> BotsState::saveNotifyBotRule(qint64 notifyBotId) {
    const QString token = m_session.requireToken();
    co_await m_api.saveNotifyBotRule(token, notifyBotId);
}

QCoro::Task<NotifyBotRelayStats> BotsState::loadNotifyBotRelayStats(qint64 botId, QString range) {
    const QString token = m_session.requireToken();
    co_return co_await m_api.getNotifyBotRelayStats(token, botId, range);
}
