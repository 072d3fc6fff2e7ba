#pragma once

#include "models/channel_support_conversation.h"
#include "models/channel_support_message.h"
#include "state/support_chat_state.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QProgressBar;
class QStackedWidget;
class SupportChatHeader;
class SupportComposer;
class SupportMediaImages;
class SupportMessageModel;
class SupportMessageView;
class SupportPaneEmpty;

// The chat pane of the support page: the empty block without a selected
// conversation; else the conversation's header, its messages and the
// composer. The same pane serves the desktop and the narrow arrangement.
class SupportChatPane : public QWidget {
    Q_OBJECT
public:
    SupportChatPane(SupportChatState &state, SupportMediaImages *images, QString baseUrl,
                    QWidget *parent = nullptr);

    // The narrow form (back button, smaller bar, narrow composer) when
    // `mobile`. A new arrangement or another conversation starts a new
    // composer (tools row hidden); the drafts live in the state.
    void setMobile(bool mobile);
    bool mobile() const { return m_mobile; }
    SupportComposer *composer() const;
    SupportMessageView *messageView() const { return m_messageView; }

Q_SIGNALS:
    void profileRequested(const ChannelSupportConversation &conversation);
    void pickRequested(SupportPickKind kind);

private:
    void refresh();
    void dropComposer();
    void updateComposer();
    void openMedia(int row, int hit);
    void startTask(QCoro::Task<> task, const char *what);

    SupportChatState &m_state;
    SupportMediaImages *m_images;
    QString m_baseUrl;
    SupportMessageModel *m_messageModel;
    QList<ChannelSupportMessage> m_shownMessages;
    bool m_shownMessagesSet = false;
    QStackedWidget *m_chatStack = nullptr;
    SupportPaneEmpty *m_chatEmpty = nullptr;
    SupportChatHeader *m_header = nullptr;
    QProgressBar *m_chatProgress = nullptr;
    QStackedWidget *m_messageStack = nullptr;
    SupportMessageView *m_messageView = nullptr;
    SupportPaneEmpty *m_noMessages = nullptr;
    QWidget *m_composerHost = nullptr;
    QPointer<SupportComposer> m_composer;
    bool m_mobile = false;
};
