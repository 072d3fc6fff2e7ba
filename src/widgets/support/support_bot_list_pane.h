#pragma once

#include "widgets/support/support_pane_frame.h"

class QStackedWidget;
class QToolButton;
class SupportChatState;
class SupportPaneEmpty;
class SupportSideListView;

// The bots pane of the desktop arrangement: the user's support bots, with
// the add and refresh actions; a spinner while the lists load, and the
// empty block without bots. A tap on a bot selects it.
class SupportBotListPane : public SupportPaneFrame {
    Q_OBJECT
public:
    explicit SupportBotListPane(SupportChatState &state, QWidget *parent = nullptr);

    SupportSideListView *list() const { return m_list; }

Q_SIGNALS:
    // The add action, also in guest mode (where it asks for a sign-in).
    void addRequested();

private:
    void refresh();

    SupportChatState &m_state;
    QToolButton *m_add;
    QToolButton *m_refresh;
    QStackedWidget *m_body;
    SupportPaneEmpty *m_empty;
    SupportSideListView *m_list;
};
