#pragma once

#include "models/channel_bot.h"
#include "models/channel_support_conversation.h"
#include "models/channel_support_message.h"
#include "state/support_chat_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ElidedLine;
class OstrelController;
class QHBoxLayout;
class QLabel;
class QToolButton;
class SupportBotListPane;
class SupportChatPane;
class SupportComposer;
class SupportConversationListPane;
class SupportMediaImages;
class SupportMessageView;
class SupportStatusDot;
enum class AppIconGlyph;

// The customer-service chat of the main screen's Support tab: the user's
// support bots, the conversations with their customers and the messages of
// one, with the composer. 840 px and wider shows the panes side by side,
// narrower one pane at a time.
class ChannelCustomerServicePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDesktopBreakpoint = 840;

    ChannelCustomerServicePage(OstrelController &controller, bool guestMode, bool active,
                               std::function<QCoro::Task<>()> onRequireLogin, QWidget *parent = nullptr);
    ~ChannelCustomerServicePage() override;

    // The main screen's new values.
    void setParameters(bool guestMode, bool active);

    SupportChatState &state() const { return *m_state; }
    SupportMediaImages &images() const { return *m_images; }
    bool desktopArrangement() const { return m_desktop; }
    SupportComposer *composer() const;
    SupportMessageView *messageView() const;

    QCoro::Task<> _openBotSheet(std::optional<ChannelBot> bot = std::nullopt);
    QCoro::Task<> _openBotListSheet();
    // Tries the customer's profile links in order with the system's opener.
    QCoro::Task<> _openTelegramProfile(ChannelSupportConversation conversation);
    // The composer's photo, video and file tools: the picker, then the send.
    QCoro::Task<> _pickImage();
    QCoro::Task<> _pickVideo();
    QCoro::Task<> _pickFile();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    // Builds the views again in the new language; the state stays.
    void rebuildForLocale();
    SupportBotListPane *_buildAccountPane();
    SupportConversationListPane *_buildConversationPane();
    SupportChatPane *_buildChatPane();
    QWidget *_buildDesktop();
    QWidget *_buildMobile();
    // The desktop's page header, or the narrow form's compact one.
    QWidget *_buildEmbeddedHeader(bool compact);
    QWidget *_buildSummaryBand();
    // The refresh and bot list buttons at the end of a header's row.
    void addHeaderActions(QHBoxLayout *row, const QString &prefix, AppIconGlyph botsGlyph);
    // Puts a pane into the host of the current arrangement.
    static void place(QWidget *pane, QWidget *host);
    void applyArrangement();
    void refreshView();
    QString _botHeaderLabel(const ChannelBot &bot) const;
    void startTask(QCoro::Task<> task, const char *what);
    void requireLogin();
    // Asks the picker for a file of the kind and sends it.
    QCoro::Task<> pickAndSend(SupportPickKind kind);
    QCoro::Task<std::optional<SupportPickedFile>> pickWithDialog(SupportPickKind kind);

    OstrelController &m_controller;
    std::function<QCoro::Task<>()> m_onRequireLogin;
    SupportChatState *m_state;
    SupportMediaImages *m_images;
    bool m_desktop = true;

    // The panes, one of each, moved between the two arrangements but the
    // bots pane, which only the desktop has.
    SupportBotListPane *m_bots = nullptr;
    SupportConversationListPane *m_conversations = nullptr;
    SupportChatPane *m_chat = nullptr;

    // Desktop.
    QWidget *m_desktopRoot = nullptr;
    QLabel *m_desktopBotLabel = nullptr;
    SupportStatusDot *m_summaryDot = nullptr;
    QLabel *m_summaryName = nullptr;
    ElidedLine *m_summaryLine = nullptr;
    QLabel *m_statChats = nullptr;
    QLabel *m_statUnread = nullptr;
    QLabel *m_statBot = nullptr;
    QWidget *m_desktopConversationsHost = nullptr;
    QWidget *m_desktopChatHost = nullptr;

    // Narrow.
    QWidget *m_narrowRoot = nullptr;
    QWidget *m_compactHeader = nullptr;
    SupportStatusDot *m_compactDot = nullptr;
    QLabel *m_compactLine = nullptr;
    QWidget *m_narrowConversationsHost = nullptr;
    QWidget *m_narrowChatHost = nullptr;

    // Both headers' refresh and bot list buttons.
    QList<QToolButton *> m_headerActions;
};
