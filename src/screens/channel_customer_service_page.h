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

class OstrelController;
class QLabel;
class QStackedWidget;
class QToolButton;
class SupportChatPane;
class SupportComposer;
class SupportMediaImages;
class SupportMessageView;
class SupportPaneEmpty;
class SupportSideListView;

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

    QCoro::Task<> openBotSheet(std::optional<ChannelBot> bot = std::nullopt);
    QCoro::Task<> openBotListSheet();
    // Tries the customer's profile links in order with the system's opener.
    QCoro::Task<> openTelegramProfile(ChannelSupportConversation conversation);
    // Asks the picker for a file of the kind and sends it.
    QCoro::Task<> pickAndSend(SupportPickKind kind);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    QWidget *buildDesktopHeader();
    QWidget *buildCompactHeader();
    QWidget *buildSummaryBand();
    QWidget *buildAccountPane();
    QWidget *buildConversationPane(bool mobile);
    void applyArrangement();
    void refreshView();
    QString botHeaderLabel(const ChannelBot &bot) const;
    void startTask(QCoro::Task<> task, const char *what);
    void requireLogin();
    QCoro::Task<std::optional<SupportPickedFile>> pickFile(SupportPickKind kind);

    OstrelController &m_controller;
    std::function<QCoro::Task<>()> m_onRequireLogin;
    SupportChatState *m_state;
    SupportMediaImages *m_images;
    bool m_desktop = true;

    // Desktop.
    QWidget *m_desktopRoot = nullptr;
    QLabel *m_desktopBotLabel = nullptr;
    QToolButton *m_desktopRefresh = nullptr;
    QToolButton *m_desktopBots = nullptr;
    QWidget *m_summaryDot = nullptr;
    QLabel *m_summaryName = nullptr;
    QLabel *m_summaryLine = nullptr;
    QLabel *m_statChats = nullptr;
    QLabel *m_statUnread = nullptr;
    QLabel *m_statBot = nullptr;
    QLabel *m_botsSubtitle = nullptr;
    QToolButton *m_botsAdd = nullptr;
    QToolButton *m_botsRefresh = nullptr;
    QStackedWidget *m_botsBody = nullptr;
    SupportPaneEmpty *m_botsEmpty = nullptr;
    SupportSideListView *m_botsList = nullptr;
    QLabel *m_conversationsSubtitle = nullptr;
    QStackedWidget *m_conversationsBody = nullptr;
    SupportPaneEmpty *m_conversationsEmpty = nullptr;
    SupportSideListView *m_conversationsList = nullptr;
    QWidget *m_desktopChatHost = nullptr;

    // Narrow.
    QWidget *m_narrowRoot = nullptr;
    QWidget *m_compactHeader = nullptr;
    QWidget *m_compactDot = nullptr;
    QLabel *m_compactLine = nullptr;
    QToolButton *m_compactRefresh = nullptr;
    QToolButton *m_compactBots = nullptr;
    QStackedWidget *m_narrowConversationsBody = nullptr;
    SupportPaneEmpty *m_narrowConversationsEmpty = nullptr;
    SupportSideListView *m_narrowConversationsList = nullptr;
    QWidget *m_narrowChatHost = nullptr;

    // The chat pane, moved between the two arrangements.
    SupportChatPane *m_chat = nullptr;
};
