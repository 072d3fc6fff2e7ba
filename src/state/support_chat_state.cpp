/*
 * Runs a support chat page: it holds the bots, their conversations, the selected pair and the
 * messages shown, with one draft per conversation. The first active use outside guest mode starts
 * a bootstrap, which leads to a refresh; the refresh applies both lists and goes on to load the
 * selected conversation's messages. A new support revision runs that refresh silently, and sending
 * ends with a reload and a refresh. Answers can arrive after the selection has moved or the page
 * has gone, so the selection, the shared LogView or a TaskContext guard stands between an answer
 * and the page.
 */
#include "state/support_chat_state.h"

#include "base/utils/error_text.h"
#include "base/utils/picked_content.h"
#include "base/utils/task_runner.h"
#include "network/ostrel_api_exception.h"
#include "state/ostrel_controller.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QTextDocument>
#include <QTimer>

Q_LOGGING_CATEGORY(lcChannelSupport, "ostrel.support")

namespace {

QString idText(const std::optional<qint64> &value) {
    return value ? QString::number(*value) : QStringLiteral("null");
}

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void supportLine(const QString &line) {
    // Without noquote() Qt would put the string in quotes and escape its special characters.
    qCDebug(lcChannelSupport).noquote() << line;
}

} // namespace

SupportChatState::SupportChatState(OstrelController &controller, QObject *parent)
    : QObject(parent), m_controller(controller), m_noConversationDraft(new QTextDocument(this)) {
    // The linked accounts are named from the controller's list: its views
    // draw again when that list changes.
    controller.follow(this, {&controller.telegramState()}, [this] { emitChanged(); });
}

// A refresh or load still waiting shares ownership of the LogView. The last selection and message
// count are left there for its closing log lines, and the cleared mounted flag keeps it away from
// the page's members.
SupportChatState::~SupportChatState() {
    m_logView->mounted = false;
    m_logView->selectedBotId = m_selectedBotId;
    m_logView->selectedConversationId = m_selectedConversationId;
    m_logView->messages = m_messages.size();
}

// The page's values while it lives, the last ones once it is gone (then
// `self` is not touched).
std::optional<qint64> SupportChatState::loggedBotId(const SupportChatState *self, const LogView &view) {
    return view.mounted ? self->m_selectedBotId : view.selectedBotId;
}

std::optional<qint64> SupportChatState::loggedConversationId(const SupportChatState *self,
                                                             const LogView &view) {
    return view.mounted ? self->m_selectedConversationId : view.selectedConversationId;
}

qsizetype SupportChatState::loggedMessages(const SupportChatState *self, const LogView &view) {
    return view.mounted ? self->m_messages.size() : view.messages;
}

// ---- parameters and following ----

void SupportChatState::setParameters(bool guestMode, bool active) {
    // Only the first call can start the following and the deferred bootstrap; later calls just
    // react to a change of mode or activity.
    const bool first = !m_created;
    m_created = true;
    m_guestMode = guestMode;
    m_active = active;
    if (first) {
        if (!guestMode) {
            startFollowing();
            if (active) {
                m_activated = true;
                // Put off to the next turn of the event loop, so the caller finishes its own work
                // before the loading starts. With this object as context, the timer does nothing
                // if the page is destroyed first.
                QTimer::singleShot(0, this, [this] { runTask(this, _bootstrap(), "support bootstrap"); });
                return;
            }
        }
        // No bootstrap runs on this path, so the loading flag is cleared here and not at the end
        // of _refresh().
        m_loading = false;
        emitChanged();
        return;
    }
    if (guestMode) {
        // Forgetting the activation lets the page bootstrap again when it leaves guest mode while
        // active.
        m_activated = false;
        return;
    }
    // m_activated stays set when the page turns inactive, so hiding and showing it does not load
    // everything again.
    if (active && !m_activated) {
        m_activated = true;
        runTask(this, _bootstrap(), "support bootstrap");
    }
}

void SupportChatState::startFollowing() {
    // A second connection would run onSupportChanged() twice for each change.
    if (m_following)
        return;
    m_following = true;
    SupportState &support = m_controller.supportState();
    // The revision at this moment is the baseline: what happened before is covered by the
    // bootstrap, and only later revisions count as news.
    m_seenSupportRevision = support.supportRevision();
    m_controller.follow(this, {&support}, [this] { onSupportChanged(); });
}

void SupportChatState::onSupportChanged() {
    const int revision = m_controller.supportState().supportRevision();
    // The support area can signal for other reasons than a new message. With 7 seen, a signal at
    // revision 7 is ignored and one at 8 starts the realtime task.
    if (revision == m_seenSupportRevision)
        return;
    m_seenSupportRevision = revision;
    runTask(this, _handleSupportRealtime(), "support realtime");
}

void SupportChatState::setMobilePane(SupportMobilePane pane) {
    if (m_mobilePane == pane)
        return;
    m_mobilePane = pane;
    emitChanged();
}

// Returns the document of the selected conversation and creates it on first use, so each
// conversation keeps its own unsent text. Without a selection the shared spare document is used,
// so the result is not null.
QTextDocument *SupportChatState::composer() const {
    if (!m_selectedConversationId)
        return m_noConversationDraft;
    // operator[] adds a null entry for a new id, and the reference lets the assignment below fill
    // that same entry.
    QTextDocument *&draft = m_drafts[*m_selectedConversationId];
    // The page becomes the parent and so the owner; a QObject parent has to be non-const, hence
    // the cast in this const method.
    if (!draft)
        draft = new QTextDocument(const_cast<SupportChatState *>(this));
    return draft;
}

QString SupportChatState::draftText() const {
    return composer()->toPlainText();
}

void SupportChatState::clearDraft(qint64 conversationId) {
    // value() does not add an entry, so clearing a conversation that never had a draft leaves the
    // map unchanged.
    if (QTextDocument *draft = m_drafts.value(conversationId))
        draft->clear();
}

// ---- derived values ----

std::optional<ChannelBot> SupportChatState::_selectedBot() const {
    // Also empty when the selected id is not in m_bots, as can happen when a realtime message
    // names a bot that the refresh has yet to bring.
    if (!m_selectedBotId)
        return std::nullopt;
    for (const ChannelBot &bot : m_bots)
        if (bot.id() == *m_selectedBotId)
            return bot;
    return std::nullopt;
}

// Goes through _selectedBot(), so an id without a loaded bot shows no conversations, even if some
// carry that bot id.
QList<ChannelSupportConversation> SupportChatState::_visibleConversations() const {
    QList<ChannelSupportConversation> visible;
    const std::optional<ChannelBot> bot = _selectedBot();
    if (!bot)
        return visible;
    for (const ChannelSupportConversation &conversation : m_conversations)
        if (conversation.botId() == bot->id())
            visible.append(conversation);
    return visible;
}

// Searches only the selected bot's conversations. The sending methods rely on this: a selected id
// that is not visible there gives no conversation, and nothing is sent.
std::optional<ChannelSupportConversation> SupportChatState::_selectedConversation() const {
    if (!m_selectedConversationId)
        return std::nullopt;
    for (const ChannelSupportConversation &conversation : _visibleConversations())
        if (conversation.id() == *m_selectedConversationId)
            return conversation;
    return std::nullopt;
}

qint64 SupportChatState::_unreadTotal() const {
    qint64 total = 0;
    for (const ChannelSupportConversation &conversation : _visibleConversations())
        total += conversation.unreadCount();
    return total;
}

// Counts over all loaded conversations, so it also works for bots that are not selected, unlike
// _unreadTotal().
qint64 SupportChatState::_botUnread(qint64 botId) const {
    qint64 total = 0;
    for (const ChannelSupportConversation &conversation : m_conversations)
        if (conversation.botId() == botId)
            total += conversation.unreadCount();
    return total;
}

const QList<TelegramAccountRecord> &SupportChatState::_accounts() const {
    return m_controller.telegramAccounts();
}

// Empty both for a bot without an account id and for an id that the controller's list does not
// hold.
std::optional<TelegramAccountRecord> SupportChatState::_accountForBot(const ChannelBot &bot) const {
    if (!bot.accountId())
        return std::nullopt;
    for (const TelegramAccountRecord &account : _accounts())
        if (account.id() == *bot.accountId())
            return account;
    return std::nullopt;
}

// ---- loading ----

QCoro::Task<> SupportChatState::_bootstrap() {
    if (m_guestMode)
        co_return;
    const TaskContext context(this);
    // The accounts only name the bots' links: without them the bots and
    // conversations still load, and the page must not stay in its spinner.
    try {
        co_await context.guard(m_controller.refreshTelegramToolkit(false, false));
    } catch (const StaleAnswer &) {
        // Has to be caught ahead of the general handler, which would log it and carry on with the
        // refresh.
        throw;
    } catch (...) {
        supportLine(QStringLiteral("[channel-support] bootstrap toolkit error=%1")
                        .arg(errorText(std::current_exception())));
    }
    co_await context.guard(_refresh());
}

// Loads both lists and applies them together, so the page does not show new bots beside old
// conversations. A silent refresh leaves the loading flag alone and keeps failures to the log.
QCoro::Task<> SupportChatState::_refresh(bool silent, bool markReadSelectedMessages) {
    if (m_guestMode)
        co_return;
    // Not guarded: a refresh whose page goes meanwhile still ends with its
    // done line, and touches nothing of the page after that.
    const std::shared_ptr<const LogView> view = m_logView;
    OstrelController &controller = m_controller;
    supportLine(QStringLiteral("[channel-support] refresh start silent=%1 mark_read=%2 selected_bot=%3 "
                               "selected_conversation=%4")
                    .arg(flag(silent), flag(markReadSelectedMessages), idText(m_selectedBotId),
                         idText(m_selectedConversationId)));
    // When the flag is already set, as during a first load, there is nothing new to draw.
    if (!silent && !m_loading) {
        m_loading = true;
        emitChanged();
    }
    try {
        auto botsTask = controller.loadChannelBots();
        auto conversationsTask = controller.loadChannelSupportConversations();
        // Both requests are on their way before either answer is awaited.
        auto botsAnswer = co_await captureFailure(std::move(botsTask));
        // Both outcomes are collected before take() can throw, so a failed bots request does not
        // leave the conversations request without anyone awaiting it.
        auto conversationsAnswer = co_await captureFailure(std::move(conversationsTask));
        const QList<ChannelBot> bots = botsAnswer.take();
        const QList<ChannelSupportConversation> conversations = conversationsAnswer.take();
        if (view->mounted)
            co_await refreshApply(bots, conversations, silent, markReadSelectedMessages);
    } catch (const StaleAnswer &) {
        throw;
    } catch (const OstrelApiException &error) {
        supportLine(QStringLiteral("[channel-support] refresh api_error=%1").arg(error.message()));
        if (!silent && view->mounted)
            reportFailure();
    } catch (...) {
        supportLine(
            QStringLiteral("[channel-support] refresh error=%1").arg(errorText(std::current_exception())));
        if (!silent && view->mounted)
            reportFailure();
    }
    supportLine(
        QStringLiteral("[channel-support] refresh done silent=%1 selected_bot=%2 "
                       "selected_conversation=%3 messages=%4")
            .arg(flag(silent), idText(loggedBotId(this, *view)), idText(loggedConversationId(this, *view)))
            .arg(loggedMessages(this, *view)));
    // Asked again here, because the page may also have gone while refreshApply() waited for
    // messages.
    if (!silent && view->mounted) {
        m_loading = false;
        emitChanged();
    }
}

// Replaces both lists, then repairs the selection in two steps: first the bot, then the
// conversation within that bot. Messages are loaded last, for whichever conversation is left
// selected.
QCoro::Task<> SupportChatState::refreshApply(QList<ChannelBot> bots,
                                             QList<ChannelSupportConversation> conversations, bool silent,
                                             bool markReadSelectedMessages) {
    supportLine(QStringLiteral("[channel-support] refresh loaded bots=%1 conversations=%2")
                    .arg(bots.size())
                    .arg(conversations.size()));
    m_bots = bots;
    m_conversations = conversations;
    bool keep = false;
    if (m_selectedBotId)
        for (const ChannelBot &bot : m_bots)
            keep = keep || bot.id() == *m_selectedBotId;
    // The selected bot is no longer in the list. With bot 5 selected and an answer of bots 3 and
    // 8, bot 3 is taken, and the conversation and messages of bot 5 are dropped with it.
    if (!keep) {
        m_selectedBotId = m_bots.isEmpty() ? std::nullopt : std::optional<qint64>(m_bots.first().id());
        m_selectedConversationId.reset();
        m_messages.clear();
    }
    // Sent before the messages are requested, so the new lists show while that request is still
    // running.
    emitChanged();
    const QList<ChannelSupportConversation> visible = _visibleConversations();
    supportLine(QStringLiteral("[channel-support] refresh visible_conversations=%1 selected_bot=%2 "
                               "selected_conversation=%3")
                    .arg(visible.size())
                    .arg(idText(m_selectedBotId), idText(m_selectedConversationId)));
    bool selectedVisible = false;
    if (m_selectedConversationId)
        for (const auto &conversation : visible)
            selectedVisible = selectedVisible || conversation.id() == *m_selectedConversationId;
    if (!m_selectedConversationId && !visible.isEmpty()) {
        const qint64 id = visible.first().id();
        m_selectedConversationId = id;
        emitChanged();
        supportLine(QStringLiteral("[channel-support] refresh auto_select_conversation id=%1").arg(id));
        // The page may be gone when this await returns, so nothing may follow it here that touches
        // a member. The same holds for the reload in the next branch.
        co_await _loadMessages(id, silent, markReadSelectedMessages);
    } else if (m_selectedConversationId && selectedVisible) {
        const qint64 id = *m_selectedConversationId;
        supportLine(QStringLiteral("[channel-support] refresh reload_selected_messages id=%1").arg(id));
        // Always silent, even in a refresh that is not: messages are already on the page, and the
        // loading state would only cover them.
        co_await _loadMessages(id, true, markReadSelectedMessages);
    } else if (m_selectedConversationId) {
        supportLine(QStringLiteral("[channel-support] refresh selected_conversation_missing id=%1")
                        .arg(*m_selectedConversationId));
        // The conversation has left the list. No other is chosen now; the next refresh finds no
        // selection and takes the first visible one.
        m_selectedConversationId.reset();
        m_messages.clear();
        emitChanged();
    }
}

// Fetches one conversation's messages and stores them only if that conversation is still the
// selected one. A caller must therefore set m_selectedConversationId before the call, or the
// answer is thrown away.
QCoro::Task<> SupportChatState::_loadMessages(qint64 conversationId, bool silent, bool markRead) {
    // Not guarded: a load whose page goes meanwhile still logs its ignored
    // and done lines, and touches nothing of the page.
    const std::shared_ptr<const LogView> view = m_logView;
    OstrelController &controller = m_controller;
    supportLine(QStringLiteral("[channel-support] load_messages start conversation_id=%1 silent=%2 "
                               "mark_read=%3 selected=%4")
                    .arg(conversationId)
                    .arg(flag(silent), flag(markRead), idText(m_selectedConversationId)));
    if (!silent) {
        m_loadingMessages = true;
        emitChanged();
    }
    try {
        auto answer =
            co_await captureFailure(controller.loadChannelSupportMessages(conversationId, markRead));
        const QList<ChannelSupportMessage> messages = answer.take();
        supportLine(QStringLiteral("[channel-support] load_messages fetched conversation_id=%1 count=%2 "
                                   "selected=%3")
                        .arg(conversationId)
                        .arg(messages.size())
                        .arg(idText(loggedConversationId(this, *view))));
        // If conversation 11 was requested and 12 opened meanwhile, the late answer for 11 must
        // not appear under 12. An empty selection also differs from any id, so the answer is
        // dropped then too.
        if (!view->mounted || m_selectedConversationId != conversationId) {
            supportLine(QStringLiteral("[channel-support] load_messages ignored conversation_id=%1 "
                                       "mounted=%2 selected=%3")
                            .arg(conversationId)
                            .arg(flag(view->mounted), idText(loggedConversationId(this, *view))));
        } else {
            m_messages = messages;
            if (markRead)
                for (auto &conversation : m_conversations)
                    if (conversation.id() == conversationId)
                        conversation = conversation.copyWith();
            emitChanged();
            // Waits one turn of the event loop, so views that redraw on changed() have the new
            // messages before they are asked to scroll.
            QTimer::singleShot(0, this, [this] { Q_EMIT scrollToBottomRequested(); });
        }
    } catch (const StaleAnswer &) {
        throw;
    } catch (const OstrelApiException &error) {
        supportLine(QStringLiteral("[channel-support] load_messages api_error conversation_id=%1 message=%2")
                        .arg(conversationId)
                        .arg(error.message()));
        if (!silent && view->mounted)
            reportFailure();
    } catch (...) {
        supportLine(QStringLiteral("[channel-support] load_messages error conversation_id=%1 error=%2")
                        .arg(conversationId)
                        .arg(errorText(std::current_exception())));
    }
    supportLine(QStringLiteral("[channel-support] load_messages done conversation_id=%1 messages=%2")
                    .arg(conversationId)
                    .arg(loggedMessages(this, *view)));
    if (!silent && view->mounted) {
        m_loadingMessages = false;
        emitChanged();
    }
}

// Takes the bot's first conversation in list order. A bot without conversations leaves the
// selection empty, and no load is started.
void SupportChatState::_selectBot(qint64 botId) {
    m_selectedBotId = botId;
    m_selectedConversationId.reset();
    for (const ChannelSupportConversation &conversation : m_conversations)
        if (conversation.botId() == botId) {
            m_selectedConversationId = conversation.id();
            break;
        }
    // These messages belong to another bot's conversation, and if the new bot has none, no answer
    // would come to replace them.
    m_messages.clear();
    emitChanged();
    if (m_selectedConversationId)
        runTask(this, _loadMessages(*m_selectedConversationId), "support messages");
}

// Switching quickly can leave several loads running; the check in _loadMessages() lets only
// answers for the conversation now selected through.
void SupportChatState::_selectConversation(qint64 conversationId) {
    // The previous conversation's messages stay until the new answer comes.
    m_selectedConversationId = conversationId;
    emitChanged();
    runTask(this, _loadMessages(conversationId), "support messages");
}

// ---- realtime ----

QCoro::Task<> SupportChatState::_handleSupportRealtime() {
    const SupportState &support = m_controller.supportState();
    // Both ids are copied before the first await, since the support state keeps only the latest
    // message and a newer one may replace them during the refresh.
    const std::optional<qint64> botId = support.lastSupportBotId();
    const std::optional<qint64> conversationId = support.lastSupportConversationId();
    supportLine(QStringLiteral("[channel-support] realtime received bot_id=%1 conversation_id=%2 "
                               "message_id=%3 selected_bot=%4 selected_conversation=%5")
                    .arg(idText(botId), idText(conversationId), idText(support.lastSupportMessageId()),
                         idText(m_selectedBotId), idText(m_selectedConversationId)));
    // With no bot selected the message's bot is taken here, so _applySupportRealtime() finds it
    // already selected and has nothing to reset.
    if (botId && !m_selectedBotId) {
        m_selectedBotId = botId;
        emitChanged();
    }
    co_await _applySupportRealtime(botId, conversationId);
}

QCoro::Task<> SupportChatState::_applySupportRealtime(std::optional<qint64> botId,
                                                      std::optional<qint64> conversationId) {
    const TaskContext context(this);
    supportLine(QStringLiteral("[channel-support] apply realtime start bot_id=%1 conversation_id=%2 "
                               "selected_bot=%3 selected_conversation=%4")
                    .arg(idText(botId), idText(conversationId), idText(m_selectedBotId),
                         idText(m_selectedConversationId)));
    // A message for another bot moves the page to it, also from an open
    // conversation; the draft stays with its conversation.
    if (botId && botId != m_selectedBotId) {
        m_selectedBotId = botId;
        m_selectedConversationId.reset();
        m_messages.clear();
        emitChanged();
    }
    // Silent, and without marking anything read, because an arriving message does not mean that
    // someone has read it.
    co_await context.guard(_refresh(true, false));
    // Read only after the refresh, as the message may have opened a conversation that the earlier
    // list did not hold.
    const QList<ChannelSupportConversation> visible = _visibleConversations();
    bool shown = false;
    QStringList ids;
    for (const auto &conversation : visible) {
        ids.append(QString::number(conversation.id()));
        // An empty conversationId equals no id, so shown stays false for a message without a
        // conversation.
        shown = shown || conversation.id() == conversationId;
    }
    if (!conversationId || !shown) {
        supportLine(QStringLiteral("[channel-support] apply realtime conversation_not_visible "
                                   "conversation_id=%1 visible=%2")
                        .arg(idText(conversationId), ids.join(QLatin1Char(','))));
    } else {
        // The refresh may have chosen another conversation. If the bot has 11 and 12 and the
        // message is for 12, a reset selection first becomes 11 and is moved to 12 here. This has
        // to precede the load, which ignores answers for unselected conversations.
        if (m_selectedConversationId != conversationId) {
            m_selectedConversationId = conversationId;
            emitChanged();
        }
        co_await context.guard(_loadMessages(*conversationId, true, false));
        supportLine(QStringLiteral("[channel-support] apply realtime loaded conversation_id=%1 messages=%2")
                        .arg(*conversationId)
                        .arg(m_messages.size()));
    }
    supportLine(QStringLiteral("[channel-support] apply realtime done"));
}

// ---- sending ----

QCoro::Task<> SupportChatState::sendAndReload(qint64 conversationId, QString text, QString mediaType,
                                              QString mediaUrl, QString fileName) {
    // The order matters: the draft is cleared only after the server has taken the reply, so a
    // failed send leaves the text in the composer.
    const TaskContext context(this);
    co_await context.guard(
        m_controller.replyChannelSupportConversation(conversationId, text, mediaType, mediaUrl, fileName));
    // Also what was typed while the file went up, in the conversation the
    // answer went to.
    clearDraft(conversationId);
    co_await context.guard(_loadMessages(conversationId, true, true));
    // Comes after the load that marks the messages read, so the conversation list is requested
    // once that has been asked for.
    co_await context.guard(_refresh(true, true));
}

// Sends the text as it stands at the call, trimmed; a draft of spaces only or a missing
// conversation ends it before any flag is set.
QCoro::Task<> SupportChatState::_sendMessage() {
    const std::optional<ChannelSupportConversation> conversation = _selectedConversation();
    if (!conversation)
        co_return;
    const QString text = draftText().trimmed();
    if (text.isEmpty())
        co_return;
    const TaskContext context(this);
    m_sending = true;
    emitChanged();
    const QString none;
    QCoro::Task<> sending = sendAndReload(conversation->id(), text, none, none, none);
    // Captured and not thrown, so that endSend() runs after a failure too and the sending flag
    // does not stay set. If the page goes meanwhile, guard() keeps this coroutine from resuming.
    auto outcome = co_await context.guard(captureFailure(std::move(sending)));
    endSend(outcome);
}

// Goes by the ending alone, in any letter case: "IMG.HEIC" is a photo, "clip.webm" a video, and
// "notes.pdf" or a name without an ending a document.
QString SupportChatState::_guessDocumentMediaType(const QString &fileName) {
    const QString lower = fileName.toLower();
    for (const char *ending : {".png", ".jpg", ".jpeg", ".gif", ".webp", ".heic"})
        if (lower.endsWith(QLatin1String(ending)))
            return QStringLiteral("photo");
    for (const char *ending : {".mp4", ".mov", ".m4v", ".webm"})
        if (lower.endsWith(QLatin1String(ending)))
            return QStringLiteral("video");
    return QStringLiteral("document");
}

// Checks the picked file by its kind and settles its name and media type, then leaves the sending
// to _uploadAndSend().
QCoro::Task<> SupportChatState::sendPicked(SupportPickKind kind, SupportPickedFile picked) {
    const TaskContext context(this);
    if (picked.tooLarge) {
        if (_selectedConversation())
            Q_EMIT toastRequested(QStringLiteral("文件不能超过 50MB"));
        co_return;
    }
    QString name = picked.name;
    // A plain file passes through here as "video" too; its real type is set below from its name.
    QString mediaKind = kind == SupportPickKind::image ? QStringLiteral("photo") : QStringLiteral("video");
    // The pickers' filters go by name only: a PDF named .png would go out
    // as a photo that shows broken.
    const bool unfit =
        !picked.bytes.isEmpty() && ((kind == SupportPickKind::image && !isPictureContent(picked.bytes)) ||
                                    (kind == SupportPickKind::video && !isVideoContent(picked.bytes)));
    // Empty bytes do not count as unfit. A plain file without content gets its message in the next
    // block, and an empty picture or video ends in _uploadAndSend().
    if (unfit) {
        Q_EMIT toastRequested(QStringLiteral("无法读取所选文件"));
        co_return;
    }
    if (kind == SupportPickKind::file) {
        if (picked.bytes.isEmpty()) {
            Q_EMIT toastRequested(QStringLiteral("无法读取所选文件"));
            co_return;
        }
        name = name.trimmed();
        // A name of spaces only counts as missing. The substitute has none of the known endings,
        // so it is sent as a document.
        if (name.isEmpty())
            name = QStringLiteral("file.bin");
        mediaKind = _guessDocumentMediaType(name);
    }
    QCoro::Task<> sending = _uploadAndSend(std::move(picked.bytes), name, mediaKind);
    co_await context.guard(std::move(sending));
}

// Uploads the bytes first and then replies with the address that the upload returned, using the
// draft as the caption. The caption may be empty, as the file alone is enough to send.
QCoro::Task<> SupportChatState::_uploadAndSend(QByteArray bytes, QString fileName, QString mediaKind) {
    const std::optional<ChannelSupportConversation> conversation = _selectedConversation();
    if (!conversation)
        co_return;
    if (bytes.isEmpty())
        co_return;
    // A file of exactly the limit still goes through.
    if (bytes.size() > kUploadLimitBytes) {
        Q_EMIT toastRequested(QStringLiteral("文件不能超过 50MB"));
        co_return;
    }
    const QString caption = draftText().trimmed();
    const TaskContext context(this);
    // One pair of flags for all uploads: the first to end clears both.
    m_uploading = true;
    m_sending = true;
    emitChanged();
    // Fixed before the upload starts: if another conversation is opened meanwhile, the file still
    // goes to the one it was picked for.
    const qint64 conversationId = conversation->id();
    // A coroutine lambda reads its captures from the closure object, not from its own frame. This
    // one captures nothing and takes all it needs as parameters, which are kept in the frame for
    // as long as it runs.
    auto run = [](SupportChatState *self, qint64 id, QByteArray data, QString name, QString kind,
                  QString text) -> QCoro::Task<> {
        const TaskContext inner(self);
        QCoro::Task<ChannelUploadResult> upload =
            self->m_controller.supportState().uploadChannelMedia(std::move(data), name);
        const ChannelUploadResult uploaded = co_await inner.guard(std::move(upload));
        // The name that the server returned goes first; the local one stands in when it is empty.
        const QString sentName = uploaded.name().isEmpty() ? name : uploaded.name();
        const QString url = uploaded.url();
        QCoro::Task<> reply = self->sendAndReload(id, text, kind, url, sentName);
        co_await inner.guard(std::move(reply));
    };
    // The bytes are moved into the coroutine to spare a copy of a large file, so they must not be
    // used below this line.
    QCoro::Task<> uploading = run(this, conversationId, std::move(bytes), fileName, mediaKind, caption);
    // A failed upload and a failed reply both come back as this one outcome, so both flags are
    // cleared either way.
    auto outcome = co_await context.guard(captureFailure(std::move(uploading)));
    m_uploading = false;
    endSend(outcome);
}

// Ends the sending state before it looks at the outcome, so a failure of any type leaves the
// composer usable again.
void SupportChatState::endSend(const Outcome<void> &outcome) {
    m_sending = false;
    emitChanged();
    if (!outcome.failed())
        return;
    try {
        // An API error is reported to the page here. Any other exception passes on to the
        // coroutine that called this method and out of it.
        outcome.rethrow();
    } catch (const OstrelApiException &) {
        reportFailure();
    }
}

// ---- the customer's profile ----

QList<QUrl> SupportChatState::telegramProfileLinks(const ChannelSupportConversation &conversation) {
    // Builds the links in a fixed order: by name in the app, by name on the web, then by user id.
    // A username of " @@shop_help " is reduced to "shop_help" first, since the links take the name
    // without the sign.
    QString name = conversation.username().trimmed();
    while (name.startsWith(QLatin1Char('@')))
        name.remove(0, 1);
    QList<QUrl> links;
    if (!name.isEmpty()) {
        // Encoded, so that any name stays the one value of the link.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name));
        links.append(QUrl(QStringLiteral("tg://resolve?domain=") + encoded));
        links.append(QUrl(QStringLiteral("https://t.me/") + encoded));
    }
    // Only a positive id gives a link. With no username either, the list is empty, and the caller
    // has to expect that.
    if (conversation.telegramUserId() > 0)
        links.append(QUrl(QStringLiteral("tg://user?id=") + QString::number(conversation.telegramUserId())));
    return links;
}
