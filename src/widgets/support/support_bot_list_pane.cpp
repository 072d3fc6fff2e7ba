/*
 * Shows the support bots as one of three stacked pages: a spinner, an explanation or the list. The
 * pane keeps no bots of its own; each changed signal of the state runs refresh(), which reads
 * everything anew and sets the subtitle, the buttons and the page. Input goes back to the state as
 * a selected bot or a reload, while adding a bot is only passed on as addRequested. The state is
 * held by reference and must outlive the pane.
 */
#include "widgets/support/support_bot_list_pane.h"

#include "base/utils/formatters.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_icons.h"
#include "state/support_chat_state.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/support/support_bot_sheets.h"
#include "widgets/support/support_pane_empty.h"
#include "widgets/support/support_pane_frame.h"
#include "widgets/support/support_side_list.h"

#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

SupportBotListPane::SupportBotListPane(SupportChatState &state, QWidget *parent)
    : SupportPaneFrame(parent), m_state(state) {
    setObjectName(QStringLiteral("supportBotsPane"));
    m_body = new QStackedWidget(this);
    auto *spinnerBox = new QWidget(m_body);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    auto *spinner = new AppProgressRing(28, 3, spinnerBox);
    spinner->setObjectName(QStringLiteral("supportBotsSpinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_empty = new SupportPaneEmpty(QStringLiteral("supportBotsEmpty"), m_body);
    m_list = new SupportSideListView(SupportSideRowDelegate::Form::desktop, QStringLiteral("supportBotsList"),
                                     m_body);
    // The id is the bot id that refresh() puts into each row. The pane marks nothing itself; the
    // row shows as selected when refresh() next reads selectedBotId().
    connect(m_list, &SupportSideListView::rowActivated, this, [this](qint64 id) { m_state._selectBot(id); });
    // The order of these three calls is fixed: refresh() picks pages by number, 0 for the spinner,
    // 1 for the explanation and 2 for the list.
    m_body->addWidget(spinnerBox);
    m_body->addWidget(m_empty);
    m_body->addWidget(m_list);
    m_add = makeAppIconButton(QStringLiteral("supportBotsAddButton"), AppIconGlyph::add, 0xFF1677FF, 20, 32,
                              this);
    setAppToolTip(m_add, appText(this, QStringLiteral("新增客服机器人"), QStringLiteral("Add support bot")));
    connect(m_add, &QToolButton::clicked, this, &SupportBotListPane::addRequested);
    m_refresh = makeAppIconButton(QStringLiteral("supportBotsRefreshButton"), AppIconGlyph::refresh,
                                  0xFF475569, 20, 32, this);
    setAppToolTip(m_refresh, l10n(this, QStringLiteral("刷新")));
    connect(m_refresh, &QToolButton::clicked, this,
            [this] { runTask(this, m_state._refresh(), "support refresh", snackBarOnFailure(this)); });
    setTitle(appText(this, QStringLiteral("客服机器人号"), QStringLiteral("Support bots")));
    addHeaderAction(m_add);
    addHeaderAction(m_refresh);
    setBody(m_body);
    connect(&m_state, &SupportChatState::changed, this, &SupportBotListPane::refresh);
    // Fills the pane at once instead of waiting for the first change. It needs the pages and both
    // buttons, so it stays last.
    refresh();
}

// Sets the subtitle and buttons first, so they are right on each of the three paths below. Loading
// is tested before emptiness; otherwise a first load would briefly claim that there are no bots.
void SupportBotListPane::refresh() {
    const SupportChatState &s = m_state;
    const bool guest = s.guestMode();
    const bool loading = s.loading();
    const int n = int(s.bots().size());
    setSubtitle(appText(this, QStringLiteral("%1 个机器人").arg(n), QStringLiteral("%1 bots").arg(n)));
    m_add->setEnabled(!loading);
    // A guest can still press add but not refresh; while loading, both are off.
    m_refresh->setEnabled(!guest && !loading);
    if (loading) {
        // The list model is left as it was; its old rows stay hidden behind the spinner until a
        // later pass sets new ones.
        m_body->setCurrentIndex(0);
        return;
    }
    if (s.bots().isEmpty()) {
        // Set on every pass, because guest mode can change while the list stays empty: after
        // signing in without bots, the long introduction gives way to the short hint.
        m_empty->setTexts(
            appText(this, QStringLiteral("暂无客服机器人号"), QStringLiteral("No support bots")),
            guest
                ? appText(
                      this,
                      QStringLiteral(
                          "客服页是把 Telegram "
                          "咨询整理成会话的地方，适合一个人或小团队处理客户消息。\n\n你可以创建一个客服 "
                          "Bot，把它放到个人主页、群公告、频道简介、商品说明或订单页面里。客户点开 Bot "
                          "发消息后，这里会按客户生成会话，新的问题、追问和历史沟通都会保存在同一个聊天里。\n"
                          "\n常见用法：售前咨询价格和库存；二手交易确认成色、取货地点和付款方式；课程或社群回"
                          "答报名问题；项目群收集合作需求；售后处理物流、退款、使用反馈。你可以在 App "
                          "内区分未读、查看历史、继续回复，不用在多个 Telegram 对话里来回找。"),
                      QStringLiteral(
                          "Support turns Telegram questions into organized conversations for one person or a "
                          "small team.\n\nCreate a support bot and place it on your profile, group "
                          "announcement, channel bio, product page, or order page. When a customer messages "
                          "the bot, this page creates a conversation for that customer and keeps new "
                          "questions, follow-ups, and history together.\n\nCommon uses: pre-sales price and "
                          "stock questions, second-hand deal details, course or community sign-ups, project "
                          "inquiries, and after-sales feedback. You can track unread chats, review history, "
                          "and reply from the app without digging through many Telegram dialogs."))
                : appText(this,
                          QStringLiteral("新增客服机器人后，客户可以通过这个 Bot "
                                         "联系你。适合接收售前咨询、订单问题、售后反馈和社群成员提问，并在这"
                                         "里统一查看与回复。"),
                          QStringLiteral("Add a support bot so customers can contact you. It fits pre-sales "
                                         "questions, orders, after-sales feedback, and community questions, "
                                         "all reviewed and answered here.")));
        m_body->setCurrentIndex(1);
        return;
    }
    // Built from scratch each time, in the state's order, so a bot that was removed or renamed
    // needs no special handling.
    QList<SupportSideRow> rows;
    for (const ChannelBot &b : s.bots()) {
        SupportSideRow r;
        r.id = b.id();
        // Compared for each bot against the state. If the selected id belongs to none of them, no
        // row is marked.
        r.selected = s.selectedBotId() == b.id();
        r.initial = displayInitial(b.displayName());
        r.title = b.displayName();
        r.subtitle = supportBotSubtitle(this, b, s._accountForBot(b));
        // Unread counts are read here only, so a new count shows after the next changed signal.
        r.badge = s._botUnread(b.id());
        rows.append(r);
    }
    // The rows go in before the page is switched, so the list does not appear with rows from an
    // earlier pass.
    m_list->rowModel()->setRows(rows);
    m_body->setCurrentIndex(2);
}
