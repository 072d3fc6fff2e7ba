/*
 * Shows the state's visible conversations as rows, or an explanatory empty block in their place,
 * as two pages of one stacked widget. Data flows one way: the state's changed signal runs refresh,
 * which rebuilds the subtitle and then either the empty texts or the rows. Taps flow back: a row's
 * id becomes the selection in the state, and an avatar's id is turned into a conversation and sent
 * out as a signal. Switching to the narrow form reuses the same widgets and ends in another
 * refresh.
 */
#include "widgets/support/support_conversation_list_pane.h"

#include "base/utils/formatters.h"
#include "state/support_chat_state.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/support/support_pane_empty.h"
#include "widgets/support/support_side_list.h"

#include <QStackedWidget>

SupportConversationListPane::SupportConversationListPane(SupportChatState &state, QWidget *parent)
    : SupportPaneFrame(parent), m_state(state) {
    setObjectName(QStringLiteral("supportConversationsPane"));
    // White behind the rows in either form; the narrow one has no box around it.
    setAttribute(Qt::WA_StyledBackground);
    setTitle(appText(this, QStringLiteral("用户会话"), QStringLiteral("User chats")));
    m_body = new QStackedWidget(this);
    m_empty = new SupportPaneEmpty(QStringLiteral("supportConversationsEmpty"), m_body);
    m_list = new SupportSideListView(SupportSideRowDelegate::Form::desktop,
                                     QStringLiteral("supportConversationsList"), m_body);
    // The order of these two calls fixes the page numbers that refresh uses: 0 is the empty block,
    // 1 is the list.
    m_body->addWidget(m_empty);
    m_body->addWidget(m_list);
    setBody(m_body);
    // The form is read when the tap comes, so this one connection serves both forms. The selection
    // is made before the narrow form switches to the chat pane.
    connect(m_list, &SupportSideListView::rowActivated, this, [this](qint64 id) {
        m_state._selectConversation(id);
        if (m_mobile)
            m_state.setMobilePane(SupportMobilePane::chat);
    });
    // A row hands over only its id, so the conversation is looked up among those visible now. An
    // id that has left the list in the meantime emits nothing.
    connect(m_list, &SupportSideListView::avatarActivated, this, [this](qint64 id) {
        for (const auto &conversation : m_state._visibleConversations())
            if (conversation.id() == id)
                Q_EMIT profileRequested(conversation);
    });
    connect(&m_state, &SupportChatState::changed, this, &SupportConversationListPane::refresh);
    // The signal reports only later changes, so the first fill is made by hand. It has to come
    // after both pages exist, because refresh uses them.
    refresh();
}

void SupportConversationListPane::setMobile(bool mobile) {
    m_mobile = mobile;
    setHeaderShown(!mobile);
    // The names say which form the list and its empty block are in.
    m_list->setObjectName(mobile ? QStringLiteral("supportNarrowConversationsList")
                                 : QStringLiteral("supportConversationsList"));
    // The accessible name is a copy of the object name, so it has to be set again after each
    // rename.
    m_list->setAccessibleName(m_list->objectName());
    m_empty->setObjectName(mobile ? QStringLiteral("supportNarrowConversationsEmpty")
                                  : QStringLiteral("supportConversationsEmpty"));
    m_list->setForm(mobile ? SupportSideRowDelegate::Form::mobile : SupportSideRowDelegate::Form::desktop);
    refresh();
}

// Tests run from the most basic lack to the normal case: no bot, a bot without conversations, then
// rows. The first two return early, so the hidden list keeps the rows it had.
void SupportConversationListPane::refresh() {
    const SupportChatState &s = m_state;
    const QList<ChannelSupportConversation> visible = s._visibleConversations();
    const int users = int(visible.size());
    // Set before the branches, so the count also shows above the empty block, as "0 users" when
    // nothing is visible.
    setSubtitle(appText(this, QStringLiteral("%1 个用户").arg(users), QStringLiteral("%1 users").arg(users)));
    if (!s._selectedBot()) {
        m_empty->setTexts(
            appText(this, QStringLiteral("客服能帮你做什么"), QStringLiteral("What support does")),
            appText(this,
                    QStringLiteral(
                        "客服页可以把 Telegram 上的客户咨询集中到这里处理。你先新增一个客服 Bot，再把 Bot "
                        "放到个人主页、群公告、频道简介、商品说明或订单页面里。\n\n客户给 Bot "
                        "发消息后，这里会按客户生成会话。你能看到谁发来了新问题、哪些还没回复、之前聊过什么，"
                        "并且可以直接在 App 内回复，客户会在 Telegram "
                        "里收到。\n\n适合这些场景：售前问价格和库存；二手交易确认成色、取货地点、付款方式；课"
                        "程或社群处理报名问题；项目合作收集需求；售后处理物流、退款、使用反馈。点右上角客服机"
                        "器人图标，可以选择已有 Bot 或新增一个。"),
                    QStringLiteral(
                        "Support collects Telegram customer questions in one place. First add a support bot, "
                        "then place it on your profile, group announcement, channel bio, product page, or "
                        "order page.\n\nWhen customers message the bot, this page creates conversations by "
                        "customer. You can see new questions, unread chats, previous history, and reply from "
                        "the app; customers receive replies in Telegram.\n\nUseful for pre-sales price and "
                        "stock questions, second-hand deal details, course or community sign-ups, project "
                        "inquiries, and after-sales feedback. Tap the top-right support bot icon to select "
                        "an existing bot or add one.")));
        m_body->setCurrentIndex(0);
        return;
    }
    if (visible.isEmpty()) {
        m_empty->setTexts(
            appText(this, QStringLiteral("还没有客户咨询"), QStringLiteral("No customer chats yet")),
            appText(this,
                    QStringLiteral("把这个客服 Bot "
                                   "分享给客户后，他们发来的消息会出现在这里。每个客户都会形成一个会话，"
                                   "方便你查看历史、区分未读、继续跟进问题。"),
                    QStringLiteral("Share this support bot with customers, and their messages will "
                                   "appear here. Each customer becomes a conversation so you can review "
                                   "history, track unread chats, and follow up.")));
        m_body->setCurrentIndex(0);
        return;
    }
    QList<SupportSideRow> rows;
    for (const ChannelSupportConversation &c : visible) {
        SupportSideRow r;
        r.id = c.id();
        // The mark is worked out here for each row, so a new selection shows in the rows once
        // refresh has run again.
        r.selected = s.selectedConversationId() == c.id();
        r.initial = displayInitial(c.displayName());
        r.title = c.displayName();
        r.subtitle = c.lastMessageText().isEmpty() ? QStringLiteral("/open") : c.lastMessageText();
        r.badge = c.unreadCount();
        r.customer = true;
        // A conversation without a last message time leaves the row's time at its default.
        if (c.lastMessageAt())
            r.time = formatConversationTime(*c.lastMessageAt());
        rows.append(r);
    }
    m_list->rowModel()->setRows(rows);
    m_body->setCurrentIndex(1);
}
