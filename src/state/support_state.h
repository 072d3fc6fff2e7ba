/*
 * Gives the support views one place to call the service and to learn of pushed support messages.
 * What a load or reply brings goes to the caller alone; apart from the upload limit, the state
 * kept describes the last push, as its ids and a counter. Loading leaves that counter alone, so a
 * view can reload on a new revision without causing another.
 */
#pragma once

#include "models/channel_bot.h"
#include "models/channel_support_conversation.h"
#include "models/channel_support_message.h"
#include "models/channel_upload_result.h"
#include "network/ostrel_api_client.h"
#include "state/state_area.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class SessionState;

// Customer service: the revision that pushed support messages bump (the
// support views reload on it), channel bots, conversations, messages,
// replies, uploads, and feedback.
class SupportState : public StateArea {
    Q_OBJECT
public:
    SupportState(OstrelApiClient &api, StateNotifier &notifier, SessionState &session);

    int supportRevision() const { return m_supportRevision; }
    // The getters return references to members that the next push overwrites, so a coroutine that
    // needs the ids after an await should copy them first.
    const std::optional<qint64> &lastSupportBotId() const { return m_lastSupportBotId; }
    const std::optional<qint64> &lastSupportConversationId() const { return m_lastSupportConversationId; }
    const std::optional<qint64> &lastSupportMessageId() const { return m_lastSupportMessageId; }

    QCoro::Task<QList<ChannelBot>> loadChannelBots();
    QCoro::Task<QList<ChannelSupportConversation>> loadChannelSupportConversations();
    QCoro::Task<QList<ChannelSupportMessage>> loadChannelSupportMessages(qint64 conversationId,
                                                                         bool markRead);
    // With the defaults this is a plain text reply; the three media strings are then empty.
    QCoro::Task<ChannelSupportMessage> replyChannelSupportConversation(qint64 conversationId, QString text,
                                                                       QString mediaType = {},
                                                                       QString mediaUrl = {},
                                                                       QString fileName = {});
    // Gives up after kUploadStallLimit without progress.
    QCoro::Task<ChannelUploadResult> uploadChannelMedia(QByteArray bytes, QString fileName);
    static constexpr std::chrono::milliseconds kUploadStallLimit{60000};
    void setUploadStallLimitForTesting(std::chrono::milliseconds limit) { m_uploadStallLimit = limit; }
    QCoro::Task<ChannelBot> createChannelBot(std::optional<qint64> accountId, QString botToken, QString name);
    // accountId and clearAccount are passed on side by side and not checked against each other
    // here, so the caller must give a combination that makes sense.
    QCoro::Task<ChannelBot> updateChannelBot(qint64 botId, std::optional<qint64> accountId,
                                             std::optional<QString> botToken, bool clearAccount, QString name,
                                             QString status, bool supportEnabled);
    QCoro::Task<> submitFeedback(QString content, QList<FeedbackAttachmentInput> attachments);

    // For the session and the realtime socket.
    void recordSupportMessage(std::optional<qint64> botId, std::optional<qint64> conversationId,
                              std::optional<qint64> messageId);
    void reset();

private:
    // Held by reference, like the session, so both must outlive this area.
    OstrelApiClient &m_api;
    SessionState &m_session;
    // Rises by one with each recorded push and returns to 0 only in reset.
    int m_supportRevision = 0;
    std::optional<qint64> m_lastSupportBotId;
    std::optional<qint64> m_lastSupportConversationId;
    std::optional<qint64> m_lastSupportMessageId;
    // reset leaves this alone, so a limit set by a test stays until it is set again.
    std::chrono::milliseconds m_uploadStallLimit = kUploadStallLimit;
};
