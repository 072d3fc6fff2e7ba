/*
 * Keeps the notification bot that the settings show and runs the bot operations against the
 * service. Each operation takes the token from the session before it sends a request. Creating,
 * saving and deleting a bot end with a reload of the list, and that reload chooses the bot to show
 * again. saveRelayBot strings these operations together into one save and takes a new bot back
 * when the service refuses a later step.
 */
#include "state/bots_state.h"

#include "network/ostrel_api_exception.h"

#include "state/session_state.h"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>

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
    // Taken before the wait, so that the answer can be matched against the session that asked for
    // it.
    const TaskContext session = m_session.context(this);
    auto bots = co_await guard(m_api.listNotifyBots(token));
    // An answer that comes after the session has changed leaves m_notifyBot alone, but the caller
    // still gets the list.
    if (session.current()) {
        auto it =
            std::find_if(bots.begin(), bots.end(), [](const NotifyBotSettings &b) { return b.isDefault(); });
        // The default bot wins, else the first in the service's order, and an empty list clears
        // the choice. Of bots 4, 7 (default) and 9 it takes 7; with no default among them it takes
        // 4.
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
    // This method takes the start before the end, while the client call gets the end first. Both
    // have the same type, so the compiler would not report a mix-up.
    auto bot = co_await guard(m_api.updateNotifyBotById(token, botId, botToken, enabled, notifyEnd,
                                                        notifyStart, offHoursMessage, skipSaveProbe));
    co_await loadNotifyBots();
    co_return bot;
}

QCoro::Task<> BotsState::deleteNotifyBotById(qint64 botId) {
    const QString token = m_session.requireToken();
    co_await guard(m_api.deleteNotifyBotById(token, botId));
    // When the deleted bot was the one shown, the reload puts another in its place or clears it.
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

namespace {
Q_LOGGING_CATEGORY(lcRelayBots, "ostrel.relaybots")
} // namespace

QCoro::Task<RelayBotSaveResult> BotsState::saveRelayBot(RelayBotSaveRequest request) {
    // Stays 0 unless this call made a bot. Both cleanups below test it, so a bot that existed
    // before the save is not deleted by them.
    qint64 createdId = 0;
    // A catch handler cannot contain co_await, so the exception is kept here and the rollback runs
    // after the handler.
    std::exception_ptr failure;
    RelayBotSaveResult result;
    try {
        qint64 botId = request.botId;
        if (request.createBot) {
            const NotifyBotSettings created = co_await createNotifyBot();
            createdId = created.id();
            botId = createdId;
        }
        // The two empty values hand over no hours, while the message is a plain string and is
        // passed even when empty.
        const NotifyBotSettings saved = co_await saveNotifyBotById(
            botId, request.botToken, request.enabled, request.skipSaveProbe, {}, {}, request.offHoursMessage);
        if (request.sendRecipients) {
            // This return comes before the rule is saved and before result.bot is set, so callers
            // must look at recipientsMissing before they use the bot.
            if (request.recipients.isEmpty()) {
                if (createdId > 0)
                    co_await deleteNotifyBotById(createdId);
                result.recipientsMissing = true;
                co_return result;
            }
            QList<NotifyBotRecipient> list;
            list.reserve(request.recipients.size());
            // The entries are built anew because recipients drafted for a bot not yet created
            // cannot carry its id. Everything but the bot id is copied.
            for (const NotifyBotRecipient &r : std::as_const(request.recipients))
                list.append(NotifyBotRecipient(r.id(), saved.id(), r.chatId(), r.recipientUsername(),
                                               r.label(), r.isEnabled(), r.sortOrder(), r.lastError(),
                                               r.isLinked()));
            const NotifyBotRecipientsAndSchedules kept =
                co_await saveNotifyBotRecipientsAndSchedules(saved.id(), std::move(list));
            result.recipients = kept.recipients;
        }
        co_await saveNotifyBotRule(saved.id());
        // The reload inside saveNotifyBotById ran before the recipients and the rule were sent, so
        // the list is read once more. A save that creates a bot thus loads it three times.
        const QList<NotifyBotSettings> bots = co_await loadNotifyBots();
        const auto it = std::find_if(bots.begin(), bots.end(),
                                     [&](const NotifyBotSettings &b) { return b.id() == saved.id(); });
        result.bot = it != bots.end() ? *it : saved;
        co_return result;
    } catch (const OstrelApiException &) {
        failure = std::current_exception();
    }
    // A refused save takes back the bot it made; any other failure is passed
    // on as it is.
    if (createdId > 0) {
        // A failing rollback is only logged, so that the caller sees the failure that caused it.
        // The warning also appears when the delete worked but the reload after it failed.
        try {
            co_await deleteNotifyBotById(createdId);
        } catch (...) {
            qCWarning(lcRelayBots) << "[relay-bot] rollback of bot" << createdId << "failed";
        }
    }
    // Reached only through the handler above, since the try block otherwise returns or throws, so
    // failure is set here.
    std::rethrow_exception(failure);
}
