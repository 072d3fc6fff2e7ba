/*
 * Passes customer-service requests to the API client and keeps a small record of the last pushed
 * support message. A request first takes the session token through requireToken, then awaits the
 * client and hands the answer to the caller without storing it. A push takes the other path:
 * recordSupportMessage stores its ids, raises the revision and notifies. reset puts that record
 * back to its start.
 */
#include "state/support_state.h"

#include "state/session_state.h"
#include "state/state_logging.h"

namespace {

// An absent id is logged as "null", so it can't be mistaken for an id of 0.
QString idText(const std::optional<qint64> &value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

} // namespace

SupportState::SupportState(OstrelApiClient &api, StateNotifier &notifier, SessionState &session)
    : StateArea(notifier), m_api(api), m_session(session) {}

void SupportState::recordSupportMessage(std::optional<qint64> botId, std::optional<qint64> conversationId,
                                        std::optional<qint64> messageId) {
    // The ids are stored before the revision is raised and the listeners are told, so whoever
    // reacts to a new revision reads the ids of that same push. An absent id overwrites the stored
    // one; nothing is carried over from the push before.
    m_lastSupportBotId = botId;
    m_lastSupportConversationId = conversationId;
    m_lastSupportMessageId = messageId;
    // Goes up even when the ids repeat: two messages in one conversation move it from 4 to 5 to 6,
    // which is how a view notices the second.
    ++m_supportRevision;
    qCDebug(lcControllerRealtime).noquote()
        << QStringLiteral("[ostrel-realtime] support revision=%1 bot_id=%2 conversation_id=%3 message_id=%4")
               .arg(m_supportRevision)
               .arg(idText(botId), idText(conversationId), idText(messageId));
    notifyChanged();
}

void SupportState::reset() {
    // The count starts over, so a view that remembered 5 next meets 0 or 1. Views should test for
    // a different number, not for a larger one.
    m_supportRevision = 0;
    m_lastSupportBotId.reset();
    m_lastSupportConversationId.reset();
    m_lastSupportMessageId.reset();
    markChanged();
}

// The operations pass the service's answer on and keep nothing.

QCoro::Task<QList<ChannelBot>> SupportState::loadChannelBots() {
    // The token is copied into the coroutine before the await, so the request keeps its own copy
    // if the session changes meanwhile. An exception from requireToken reaches the caller when it
    // awaits the task.
    const QString token = m_session.requireToken();
    co_return co_await m_api.listChannelBots(token);
}

QCoro::Task<QList<ChannelSupportConversation>> SupportState::loadChannelSupportConversations() {
    const QString token = m_session.requireToken();
    co_return co_await m_api.listChannelSupportConversations(token);
}

QCoro::Task<QList<ChannelSupportMessage>> SupportState::loadChannelSupportMessages(qint64 conversationId,
                                                                                   bool markRead) {
    const QString token = m_session.requireToken();
    co_return co_await m_api.listChannelSupportMessages(token, conversationId, markRead);
}

QCoro::Task<ChannelSupportMessage>
SupportState::replyChannelSupportConversation(qint64 conversationId, QString text, QString mediaType,
                                              QString mediaUrl, QString fileName) {
    const QString token = m_session.requireToken();
    // The client takes the file name first and the text last, unlike this method. All of them are
    // QString, so a swapped pair would still compile. Only the text is trimmed: "  hi " goes out
    // as "hi".
    co_return co_await m_api.replyChannelSupportConversation(token, conversationId, fileName, mediaType,
                                                             mediaUrl, text.trimmed());
}

QCoro::Task<ChannelUploadResult> SupportState::uploadChannelMedia(QByteArray bytes, QString fileName) {
    const QString token = m_session.requireToken();
    // The stall limit is read once, when the upload starts; changing it later affects only uploads
    // started afterwards.
    co_return co_await m_api.uploadChannelMedia(token, bytes, fileName,
                                                ChannelUploadControl{m_uploadStallLimit});
}

QCoro::Task<ChannelBot> SupportState::createChannelBot(std::optional<qint64> accountId, QString botToken,
                                                       QString name) {
    const QString token = m_session.requireToken();
    co_return co_await m_api.createChannelBot(token, accountId, botToken.trimmed(), name.trimmed(),
                                              QString());
}

QCoro::Task<ChannelBot> SupportState::updateChannelBot(qint64 botId, std::optional<qint64> accountId,
                                                       std::optional<QString> botToken, bool clearAccount,
                                                       QString name, QString status, bool supportEnabled) {
    const QString token = m_session.requireToken();
    // An absent token stays absent, while one of blanks only becomes a present but empty string.
    // The two cases reach the client as different values.
    if (botToken)
        botToken = botToken->trimmed();
    co_return co_await m_api.updateChannelBot(token, botId, accountId, botToken, clearAccount, name.trimmed(),
                                              status, supportEnabled, QString());
}

QCoro::Task<> SupportState::submitFeedback(QString content, QList<FeedbackAttachmentInput> attachments) {
    const QString token = m_session.requireToken();
    co_await m_api.submitFeedback(token, content.trimmed(), attachments);
}
