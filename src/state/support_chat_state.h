#pragma once

#include "models/channel_bot.h"
#include "models/channel_support_conversation.h"
#include "models/channel_support_message.h"
#include "models/telegram_account_record.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

class OstrelController;
class QTextDocument;
template <typename T> class Outcome;

// One file the user picked for the chat: its name and its whole content.
struct SupportPickedFile {
    QString name;
    QByteArray bytes;
    // The file is larger than anything the chat sends; `bytes` is left empty.
    bool tooLarge = false;
};

enum class SupportPickKind { image, video, file };

enum class SupportMobilePane { conversations, chat };

// The state of the support chat page: the user's bots, the conversations of
// all of them, the messages of the selected one, what is selected and what
// is running. One lives as long as one page; the page draws it. It learns of
// pushed support messages from the support area, and tells the page what to
// show through its signals.
class SupportChatState : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kUploadLimitBytes = 52428800; // 50 MiB, inclusive

    SupportChatState(OstrelController &controller, QObject *parent = nullptr);
    ~SupportChatState() override;

    // The main screen's values. The first call is the page's creation.
    void setParameters(bool guestMode, bool active);
    bool guestMode() const { return m_guestMode; }
    // Set at creation unless in guest mode: a page that starts as a guest
    // reacts to pushed support messages only once it is created anew.
    bool following() const { return m_following; }

    // Fields.
    const QList<ChannelBot> &bots() const { return m_bots; }
    const QList<ChannelSupportConversation> &conversations() const { return m_conversations; }
    const QList<ChannelSupportMessage> &messages() const { return m_messages; }
    const std::optional<qint64> &selectedBotId() const { return m_selectedBotId; }
    const std::optional<qint64> &selectedConversationId() const { return m_selectedConversationId; }
    bool loading() const { return m_loading; }
    bool loadingMessages() const { return m_loadingMessages; }
    bool sending() const { return m_sending; }
    bool uploading() const { return m_uploading; }
    bool busy() const { return sending() || uploading(); }
    SupportMobilePane mobilePane() const { return m_mobilePane; }
    void setMobilePane(SupportMobilePane pane);
    // The draft of the selected conversation: each conversation keeps its
    // own, so that a switch never carries a reply to another customer.
    QTextDocument *composer() const;
    QString draftText() const;

    // Derived values.
    std::optional<ChannelBot> _selectedBot() const;
    QList<ChannelSupportConversation> _visibleConversations() const;
    std::optional<ChannelSupportConversation> _selectedConversation() const;
    qint64 _unreadTotal() const;
    qint64 _botUnread(qint64 botId) const;
    const QList<TelegramAccountRecord> &_accounts() const;
    std::optional<TelegramAccountRecord> _accountForBot(const ChannelBot &bot) const;

    // Operations; none throws but where a failure is passed on below.
    QCoro::Task<> _bootstrap();
    QCoro::Task<> _refresh(bool silent = false, bool markReadSelectedMessages = true);
    QCoro::Task<> _loadMessages(qint64 conversationId, bool silent = false, bool markRead = true);
    void _selectBot(qint64 botId);
    void _selectConversation(qint64 conversationId);
    // Fails only with what is not a service error.
    QCoro::Task<> _sendMessage();
    // Sends what the user picked with the photo, video or file tool.
    QCoro::Task<> sendPicked(SupportPickKind kind, SupportPickedFile picked);
    QCoro::Task<> _uploadAndSend(QByteArray bytes, QString fileName, QString mediaKind);

    // "photo", "video" or "document" from the file name's ending.
    static QString _guessDocumentMediaType(const QString &fileName);
    // The links tried in order to open a customer's Telegram profile.
    static QList<QUrl> telegramProfileLinks(const ChannelSupportConversation &conversation);

Q_SIGNALS:
    // Something the page shows changed (one rebuild).
    void changed();
    // A message load was applied: the list goes to its end.
    void scrollToBottomRequested();
    // A message for the user (a lookup text).
    void toastRequested(const QString &text);
    // A failure to report with the application's toast.
    void failureRaised(std::exception_ptr failure);

private:
    void startFollowing();
    void onSupportChanged();
    // The part of a refresh that needs the page: the lists stored, the
    // selection kept or repaired, the selected messages loaded.
    QCoro::Task<> refreshApply(QList<ChannelBot> bots, QList<ChannelSupportConversation> conversations,
                               bool silent, bool markReadSelectedMessages);
    QCoro::Task<> _handleSupportRealtime();
    QCoro::Task<> _applySupportRealtime(std::optional<qint64> botId, std::optional<qint64> conversationId);
    QCoro::Task<> sendAndReload(qint64 conversationId, QString text, QString mediaType, QString mediaUrl,
                                QString fileName);
    void clearDraft(qint64 conversationId);
    // The end of a send or an upload: the flag down, and a refusal of the
    // service shown; any other failure goes on to the caller.
    void endSend(const Outcome<void> &outcome);
    void emitChanged() { Q_EMIT changed(); }
    void reportFailure() { Q_EMIT failureRaised(std::current_exception()); }

    // What the log lines of a refresh or a message load still running name
    // once the page is gone: they are written to their end.
    struct LogView {
        bool mounted = true;
        std::optional<qint64> selectedBotId;
        std::optional<qint64> selectedConversationId;
        qsizetype messages = 0;
    };
    // Static: once the page is gone no member function may be called on it.
    static std::optional<qint64> loggedBotId(const SupportChatState *self, const LogView &view);
    static std::optional<qint64> loggedConversationId(const SupportChatState *self, const LogView &view);
    static qsizetype loggedMessages(const SupportChatState *self, const LogView &view);

    OstrelController &m_controller;
    std::shared_ptr<LogView> m_logView = std::make_shared<LogView>();
    // By conversation id, made when a conversation is first shown; the
    // last one stands while none is selected.
    mutable QHash<qint64, QTextDocument *> m_drafts;
    QTextDocument *m_noConversationDraft;
    bool m_created = false;
    bool m_guestMode = true;
    bool m_active = false;
    bool m_following = false;
    int m_seenSupportRevision = 0;
    QList<ChannelBot> m_bots;
    QList<ChannelSupportConversation> m_conversations;
    QList<ChannelSupportMessage> m_messages;
    std::optional<qint64> m_selectedBotId;
    std::optional<qint64> m_selectedConversationId;
    bool m_loading = true;
    bool m_activated = false;
    bool m_loadingMessages = false;
    bool m_sending = false;
    bool m_uploading = false;
    SupportMobilePane m_mobilePane = SupportMobilePane::conversations;
};
