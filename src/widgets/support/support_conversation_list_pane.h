#pragma once

#include "models/channel_support_conversation.h"
#include "widgets/support/support_pane_frame.h"

class QStackedWidget;
class SupportChatState;
class SupportPaneEmpty;
class SupportSideListView;

// The conversations pane: the conversations of the selected bot, or the
// empty block without a bot or without conversations. On the desktop it has
// its header bar; the narrow form shows the body alone, with the taller
// rows, and a tap on a row also opens the chat. One pane serves both
// arrangements, so the list keeps its rows and place when the form changes.
class SupportConversationListPane : public SupportPaneFrame {
    Q_OBJECT
public:
    explicit SupportConversationListPane(SupportChatState &state, QWidget *parent = nullptr);

    void setMobile(bool mobile);
    bool mobile() const { return m_mobile; }
    SupportSideListView *list() const { return m_list; }

Q_SIGNALS:
    // The customer's avatar in a row was tapped.
    void profileRequested(const ChannelSupportConversation &conversation);

private:
    void refresh();

    SupportChatState &m_state;
    bool m_mobile = false;
    QStackedWidget *m_body;
    SupportPaneEmpty *m_empty;
    SupportSideListView *m_list;
};
