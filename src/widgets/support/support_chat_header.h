#pragma once

#include "models/channel_support_conversation.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class SupportChatState;

// The top bar of the chat pane: in the narrow form a back button first,
// then the customer's avatar (it opens the profile), the name above the
// Telegram label, and the refresh control at the end (a text button on the
// desktop, an icon in the narrow form).
class SupportChatHeader : public QWidget {
    Q_OBJECT
public:
    explicit SupportChatHeader(SupportChatState &state, QWidget *parent = nullptr);

    // Shows the conversation, in the narrow form when `mobile`.
    void setConversation(const ChannelSupportConversation &conversation, bool mobile);

Q_SIGNALS:
    void profileRequested(const ChannelSupportConversation &conversation);

private:
    SupportChatState &m_state;
    QToolButton *m_back;
    QPushButton *m_avatar;
    QLabel *m_name;
    QLabel *m_label;
    QPushButton *m_refreshText;
    QToolButton *m_refreshIcon;
};
