#include "screens/channel_customer_service_page.h"

#include "core/i18n/app_l10n.h"
#include "core/theme/app_icons.h"
#include "core/utils/formatters.h"
#include "core/utils/task_runner.h"
#include "network/ostrel_api_client.h"
#include "state/ostrel_controller.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/modal_bottom_sheet.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/feed/reader_url_opener.h"
#include "widgets/support/support_bot_sheets.h"
#include "widgets/support/support_chat_pane.h"
#include "widgets/support/support_media.h"
#include "widgets/support/support_media_images.h"
#include "widgets/support/support_message_view.h"
#include "widgets/support/support_pane_empty.h"
#include "widgets/support/support_side_list.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

#include <QCoro/QCoroSignal>

namespace {

constexpr QRgb kReady = 0xFF22B36A;
constexpr QRgb kNotReady = 0xFFCBD5E1;
constexpr QRgb kLine = 0xFFE5E7EB;

QFrame *line(bool vertical, QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setStyleSheet(QStringLiteral("background:#E5E7EB;border:none;"));
    if (vertical)
        frame->setFixedWidth(1);
    else
        frame->setFixedHeight(1);
    return frame;
}

// The texts start at the interface's start edge, also the Latin-only ones
// ("CUSTOMER CHAT", "@demo_support_bot", "3 users") in right to left.
QLabel *label(const QString &style, QWidget *parent, const QString &objectName = {}) {
    return startAlignedLabel(style, parent, objectName);
}

// The round status dot, with a soft glow when ready.
class StatusDot : public QWidget {
public:
    StatusDot(int size, bool glow, QWidget *parent) : QWidget(parent), m_size(size), m_glow(glow) {
        setFixedSize(size + (glow ? 12 : 0), size + (glow ? 12 : 0));
    }
    void setReady(bool ready) {
        if (ready != m_ready) {
            m_ready = ready;
            update();
        }
    }
    bool ready() const { return m_ready; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(width() / 2.0, height() / 2.0);
        p.setPen(Qt::NoPen);
        if (m_ready && m_glow) {
            QColor glow(kReady);
            glow.setAlphaF(0.25);
            p.setBrush(glow);
            p.drawEllipse(centre, m_size / 2.0 + 6, m_size / 2.0 + 6);
        }
        p.setBrush(QColor(m_ready ? kReady : kNotReady));
        p.drawEllipse(centre, m_size / 2.0, m_size / 2.0);
    }

private:
    int m_size;
    bool m_glow;
    bool m_ready = false;
};

QWidget *paneFrame(const QString &title, QLabel **subtitle, QWidget *body, const QList<QWidget *> &actions,
                   QWidget *parent) {
    auto *frame = new QWidget(parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(frame);
    header->setFixedHeight(60);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 10, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = label(QStringLiteral("font-size:15px;font-weight:700;color:#111827;"), header);
    titleLabel->setText(title);
    *subtitle = label(QStringLiteral("font-size:12px;color:#8A96A3;"), header);
    texts->addWidget(titleLabel);
    texts->addWidget(*subtitle);
    row->addLayout(texts, 1);
    for (QWidget *action : actions)
        row->addWidget(action);
    column->addWidget(header);
    column->addWidget(line(false, frame));
    column->addWidget(body, 1);
    return frame;
}

} // namespace

ChannelCustomerServicePage::ChannelCustomerServicePage(OstrelController &controller, bool guestMode,
                                                       bool active,
                                                       std::function<QCoro::Task<>()> onRequireLogin,
                                                       QWidget *parent)
    : QWidget(parent), m_controller(controller), m_onRequireLogin(std::move(onRequireLogin)),
      m_state(new SupportChatState(controller, this)),
      m_images(new SupportMediaImages(&controller.apiClient().httpClient(), this)) {
    setObjectName(QStringLiteral("channelCustomerServicePage"));
    connect(m_state, &SupportChatState::toastRequested, this,
            [this](const QString &text) { showAppSnackBar(this, l10n(this, text)); });
    connect(m_state, &SupportChatState::failureRaised, this,
            [this](const std::exception_ptr &failure) { showAppSnackBar(this, failure); });
    build();
    connect(m_state, &SupportChatState::changed, this, &ChannelCustomerServicePage::refreshView);
    connect(m_state, &SupportChatState::scrollToBottomRequested, this,
            [this] { m_chat->messageView()->scrollToBottomAnimated(); });
    // The linked accounts are named from the controller's list.
    controller.follow(this, {&controller.telegramState()}, [this] { refreshView(); });
    m_state->setParameters(guestMode, active);
    refreshView();
}

ChannelCustomerServicePage::~ChannelCustomerServicePage() = default;

SupportComposer *ChannelCustomerServicePage::composer() const {
    return m_chat->composer();
}

SupportMessageView *ChannelCustomerServicePage::messageView() const {
    return m_chat->messageView();
}

void ChannelCustomerServicePage::setParameters(bool guestMode, bool active) {
    m_state->setParameters(guestMode, active);
    refreshView();
}

void ChannelCustomerServicePage::startTask(QCoro::Task<> task, const char *what) {
    runTask(this, std::move(task), what, snackBarOnFailure(this));
}

void ChannelCustomerServicePage::requireLogin() {
    if (m_onRequireLogin)
        startTask(m_onRequireLogin(), "sign-in");
}

// ---- building ----

void ChannelCustomerServicePage::build() {
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_desktopRoot = new QWidget(this);
    m_desktopRoot->setObjectName(QStringLiteral("supportDesktop"));
    auto *desktop = new QVBoxLayout(m_desktopRoot);
    desktop->setContentsMargins(0, 0, 0, 0);
    desktop->setSpacing(12);
    desktop->addWidget(buildDesktopHeader());
    auto *box = new QFrame(m_desktopRoot);
    box->setObjectName(QStringLiteral("supportDesktopBox"));
    box->setStyleSheet(QStringLiteral("#supportDesktopBox{background:white;border:1px solid #E5E7EB;"
                                      "border-radius:16px;}"));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(1, 1, 1, 1);
    boxRow->setSpacing(0);
    QWidget *bots = buildAccountPane();
    bots->setFixedWidth(284);
    boxRow->addWidget(bots);
    boxRow->addWidget(line(true, box));
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(buildSummaryBand());
    right->addWidget(line(false, box));
    auto *lower = new QHBoxLayout;
    lower->setSpacing(0);
    QWidget *conversations = buildConversationPane(false);
    conversations->setFixedWidth(374);
    lower->addWidget(conversations);
    lower->addWidget(line(true, box));
    m_desktopChatHost = new QWidget(box);
    auto *chatHost = new QVBoxLayout(m_desktopChatHost);
    chatHost->setContentsMargins(0, 0, 0, 0);
    lower->addWidget(m_desktopChatHost, 1);
    right->addLayout(lower, 1);
    boxRow->addLayout(right, 1);
    desktop->addWidget(box, 1);
    root->addWidget(m_desktopRoot);

    m_narrowRoot = new QWidget(this);
    m_narrowRoot->setObjectName(QStringLiteral("supportNarrow"));
    auto *narrow = new QVBoxLayout(m_narrowRoot);
    narrow->setContentsMargins(0, 0, 0, 0);
    narrow->setSpacing(0);
    m_compactHeader = buildCompactHeader();
    narrow->addWidget(m_compactHeader);
    narrow->addWidget(buildConversationPane(true), 1);
    m_narrowChatHost = new QWidget(m_narrowRoot);
    auto *narrowChat = new QVBoxLayout(m_narrowChatHost);
    narrowChat->setContentsMargins(0, 0, 0, 0);
    narrow->addWidget(m_narrowChatHost, 1);
    root->addWidget(m_narrowRoot);

    m_chat = new SupportChatPane(*m_state, m_images, m_controller.apiClient().baseUrl(), this);
    connect(m_chat, &SupportChatPane::profileRequested, this, [this](const ChannelSupportConversation &c) {
        startTask(openTelegramProfile(c), "support profile");
    });
    connect(m_chat, &SupportChatPane::pickRequested, this,
            [this](SupportPickKind kind) { startTask(pickAndSend(kind), "support pick"); });
    applyArrangement();
}

QWidget *ChannelCustomerServicePage::buildDesktopHeader() {
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(4, 0, 4, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *eyebrow =
        label(QStringLiteral("font-size:11px;font-weight:700;color:#1677FF;letter-spacing:1px;"), header);
    eyebrow->setText(QStringLiteral("CUSTOMER CHAT"));
    auto *title = label(QStringLiteral("font-size:22px;font-weight:700;color:#111827;"), header,
                        QStringLiteral("supportDesktopTitle"));
    title->setText(appText(this, QStringLiteral("客服聊天"), QStringLiteral("Customer chat")));
    m_desktopBotLabel = label(QStringLiteral("font-size:13px;color:#667085;"), header,
                              QStringLiteral("supportDesktopBotLabel"));
    texts->addWidget(eyebrow);
    texts->addWidget(title);
    texts->addWidget(m_desktopBotLabel);
    row->addLayout(texts, 1);
    m_desktopRefresh = makeAppIconButton(QStringLiteral("supportHeaderRefreshButton"), AppIconGlyph::refresh,
                                         0xFF475569, 22, 40, header);
    setAppToolTip(m_desktopRefresh, l10n(this, QStringLiteral("刷新")));
    connect(m_desktopRefresh, &QToolButton::clicked, this,
            [this] { startTask(m_state->refresh(), "support refresh"); });
    m_desktopBots = makeAppIconButton(QStringLiteral("supportHeaderBotsButton"), AppIconGlyph::manageAccounts,
                                      0xFF475569, 22, 40, header);
    setAppToolTip(m_desktopBots,
                  appText(this, QStringLiteral("客服机器人号"), QStringLiteral("Support bots")));
    connect(m_desktopBots, &QToolButton::clicked, this,
            [this] { startTask(openBotListSheet(), "support bot list"); });
    row->addWidget(m_desktopRefresh);
    row->addWidget(m_desktopBots);
    return header;
}

QWidget *ChannelCustomerServicePage::buildCompactHeader() {
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("supportCompactHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(
        QStringLiteral("#supportCompactHeader{background:white;border-bottom:1px solid #E5E7EB;}"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 8, 8, 8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = label(QStringLiteral("font-size:18px;font-weight:700;color:#111827;"), header,
                        QStringLiteral("supportCompactTitle"));
    title->setText(appText(this, QStringLiteral("客服"), QStringLiteral("Support")));
    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    auto *dot = new StatusDot(7, false, header);
    m_compactDot = dot;
    m_compactLine =
        label(QStringLiteral("font-size:12px;color:#667085;"), header, QStringLiteral("supportCompactLine"));
    m_compactLine->setMinimumWidth(0);
    m_compactLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status->addWidget(dot, 0, Qt::AlignVCenter);
    status->addWidget(m_compactLine, 1);
    texts->addWidget(title);
    texts->addLayout(status);
    row->addLayout(texts, 1);
    m_compactRefresh = makeAppIconButton(QStringLiteral("supportCompactRefreshButton"), AppIconGlyph::refresh,
                                         0xFF475569, 22, 40, header);
    setAppToolTip(m_compactRefresh, l10n(this, QStringLiteral("刷新")));
    connect(m_compactRefresh, &QToolButton::clicked, this,
            [this] { startTask(m_state->refresh(), "support refresh"); });
    m_compactBots = makeAppIconButton(QStringLiteral("supportCompactBotsButton"), AppIconGlyph::supportAgent,
                                      0xFF475569, 22, 40, header);
    setAppToolTip(m_compactBots,
                  appText(this, QStringLiteral("客服机器人号"), QStringLiteral("Support bots")));
    connect(m_compactBots, &QToolButton::clicked, this,
            [this] { startTask(openBotListSheet(), "support bot list"); });
    row->addWidget(m_compactRefresh);
    row->addWidget(m_compactBots);
    return header;
}

QWidget *ChannelCustomerServicePage::buildSummaryBand() {
    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("supportSummaryBand"));
    band->setFixedHeight(90);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(18, 0, 0, 0);
    row->setSpacing(12);
    auto *dot = new StatusDot(14, true, band);
    m_summaryDot = dot;
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch(1);
    m_summaryName = label(QStringLiteral("font-size:16px;font-weight:700;color:#111827;"), band,
                          QStringLiteral("supportSummaryName"));
    m_summaryLine =
        label(QStringLiteral("font-size:12px;color:#8A96A3;"), band, QStringLiteral("supportSummaryLine"));
    m_summaryLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_summaryName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_summaryName);
    texts->addWidget(m_summaryLine);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    auto stat = [band, row](const QString &caption, const QString &name) {
        auto *box = new QWidget(band);
        box->setFixedWidth(82);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(12, 0, 4, 0);
        column->setSpacing(4);
        column->addStretch(1);
        auto *c = label(QStringLiteral("font-size:12px;color:#8A96A3;"), box);
        c->setText(caption);
        auto *value = label(QStringLiteral("font-size:16px;font-weight:700;color:#111827;"), box, name);
        column->addWidget(c);
        column->addWidget(value);
        column->addStretch(1);
        row->addWidget(line(true, band));
        row->addWidget(box);
        return value;
    };
    row->setSpacing(0);
    row->insertSpacing(1, 12);
    m_statChats = stat(appText(this, QStringLiteral("会话"), QStringLiteral("Chats")),
                       QStringLiteral("supportStatChats"));
    m_statUnread = stat(appText(this, QStringLiteral("未读"), QStringLiteral("Unread")),
                        QStringLiteral("supportStatUnread"));
    m_statBot = stat(appText(this, QStringLiteral("机器人"), QStringLiteral("Bot")),
                     QStringLiteral("supportStatBot"));
    return band;
}

QWidget *ChannelCustomerServicePage::buildAccountPane() {
    m_botsBody = new QStackedWidget(this);
    auto *spinnerBox = new QWidget(m_botsBody);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    auto *spinner = new AppProgressRing(28, 3, spinnerBox);
    spinner->setObjectName(QStringLiteral("supportBotsSpinner"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_botsEmpty = new SupportPaneEmpty(QStringLiteral("supportBotsEmpty"), m_botsBody);
    m_botsList = new SupportSideListView(SupportSideRowDelegate::Form::desktop,
                                         QStringLiteral("supportBotsList"), m_botsBody);
    connect(m_botsList, &SupportSideListView::rowActivated, this,
            [this](qint64 id) { m_state->selectBot(id); });
    m_botsBody->addWidget(spinnerBox);
    m_botsBody->addWidget(m_botsEmpty);
    m_botsBody->addWidget(m_botsList);
    m_botsAdd = makeAppIconButton(QStringLiteral("supportBotsAddButton"), AppIconGlyph::add, 0xFF1677FF, 20,
                                  32, this);
    setAppToolTip(m_botsAdd,
                  appText(this, QStringLiteral("新增客服机器人"), QStringLiteral("Add support bot")));
    connect(m_botsAdd, &QToolButton::clicked, this, [this] {
        if (m_state->guestMode())
            requireLogin();
        else
            startTask(openBotSheet(), "support bot sheet");
    });
    m_botsRefresh = makeAppIconButton(QStringLiteral("supportBotsRefreshButton"), AppIconGlyph::refresh,
                                      0xFF475569, 20, 32, this);
    setAppToolTip(m_botsRefresh, l10n(this, QStringLiteral("刷新")));
    connect(m_botsRefresh, &QToolButton::clicked, this,
            [this] { startTask(m_state->refresh(), "support refresh"); });
    return paneFrame(appText(this, QStringLiteral("客服机器人号"), QStringLiteral("Support bots")),
                     &m_botsSubtitle, m_botsBody, {m_botsAdd, m_botsRefresh}, this);
}

QWidget *ChannelCustomerServicePage::buildConversationPane(bool mobile) {
    auto *body = new QStackedWidget(this);
    auto *empty = new SupportPaneEmpty(mobile ? QStringLiteral("supportNarrowConversationsEmpty")
                                              : QStringLiteral("supportConversationsEmpty"),
                                       body);
    auto *list = new SupportSideListView(mobile ? SupportSideRowDelegate::Form::mobile
                                                : SupportSideRowDelegate::Form::desktop,
                                         mobile ? QStringLiteral("supportNarrowConversationsList")
                                                : QStringLiteral("supportConversationsList"),
                                         body);
    body->addWidget(empty);
    body->addWidget(list);
    connect(list, &SupportSideListView::rowActivated, this, [this, mobile](qint64 id) {
        m_state->selectConversation(id);
        if (mobile)
            m_state->setMobilePane(SupportMobilePane::chat);
    });
    connect(list, &SupportSideListView::avatarActivated, this, [this](qint64 id) {
        for (const auto &conversation : m_state->visibleConversations())
            if (conversation.id() == id)
                startTask(openTelegramProfile(conversation), "support profile");
    });
    if (mobile) {
        body->setObjectName(QStringLiteral("supportNarrowConversations"));
        body->setStyleSheet(QStringLiteral("#supportNarrowConversations{background:white;}"));
        m_narrowConversationsBody = body;
        m_narrowConversationsEmpty = empty;
        m_narrowConversationsList = list;
        return body;
    }
    m_conversationsBody = body;
    m_conversationsEmpty = empty;
    m_conversationsList = list;
    return paneFrame(appText(this, QStringLiteral("用户会话"), QStringLiteral("User chats")),
                     &m_conversationsSubtitle, body, {}, this);
}

// ---- arrangement ----

void ChannelCustomerServicePage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool desktop = width() >= kDesktopBreakpoint;
    if (desktop != m_desktop) {
        m_desktop = desktop;
        applyArrangement();
        refreshView();
    }
}

void ChannelCustomerServicePage::applyArrangement() {
    QWidget *host = m_desktop ? m_desktopChatHost : m_narrowChatHost;
    if (m_chat->parentWidget() != host) {
        m_chat->setParent(host);
        host->layout()->addWidget(m_chat);
        m_chat->show();
    }
    m_desktopRoot->setVisible(m_desktop);
    m_narrowRoot->setVisible(!m_desktop);
    m_chat->dropComposer();
}

QString ChannelCustomerServicePage::botHeaderLabel(const ChannelBot &bot) const {
    const QString username = bot.botUsername().trimmed();
    if (username.isEmpty())
        return bot.displayName();
    return username.startsWith(QLatin1Char('@')) ? username : QStringLiteral("@") + username;
}

void ChannelCustomerServicePage::refreshView() {
    const SupportChatState &s = *m_state;
    const bool guest = s.guestMode();
    const bool loading = s.loading();
    const std::optional<ChannelBot> bot = s.selectedBot();
    const QList<ChannelSupportConversation> visible = s.visibleConversations();
    const bool ready = bot && bot->isSupportReady();
    const qint64 unread = s.unreadTotal();
    const QString noBot =
        appText(this, QStringLiteral("未选择客服机器人"), QStringLiteral("No support bot selected"));

    for (QToolButton *button : {m_desktopRefresh, m_desktopBots, m_compactRefresh, m_compactBots})
        button->setEnabled(!guest && !loading);
    m_desktopBotLabel->setText(
        bot ? botHeaderLabel(*bot)
            : appText(this, QStringLiteral("未选择客服机器人号"), QStringLiteral("No support bot selected")));
    static_cast<StatusDot *>(m_compactDot)->setReady(ready);
    QString compact = noBot;
    if (bot) {
        compact = botHeaderLabel(*bot);
        if (unread >= 1)
            compact += QStringLiteral(" · ") + QString::number(unread) + QStringLiteral(" 未读");
    }
    m_compactLine->setText(compact);

    // Summary band.
    static_cast<StatusDot *>(m_summaryDot)->setReady(ready);
    m_summaryName->setText(bot ? bot->displayName() : noBot);
    if (ready) {
        const std::optional<TelegramAccountRecord> account = s.accountForBot(*bot);
        const QString suffix = account ? QStringLiteral(" · ") + account->displayName() : QString();
        m_summaryLine->setText(appText(this,
                                       QStringLiteral("机器人 @") + bot->botUsername() +
                                           QStringLiteral(" 正在接收客户消息") + suffix +
                                           QStringLiteral("。"),
                                       QStringLiteral("Bot @") + bot->botUsername() +
                                           QStringLiteral(" is receiving customer messages.")));
    } else {
        m_summaryLine->setText(
            appText(this, QStringLiteral("客服 Bot 会把 Telegram 咨询整理成会话，方便统一回复。"),
                    QStringLiteral("A support bot organizes Telegram questions into conversations.")));
    }
    m_statChats->setText(QString::number(visible.size()));
    m_statUnread->setText(QString::number(unread));
    m_statBot->setText(ready ? appText(this, QStringLiteral("在线"), QStringLiteral("Online"))
                             : appText(this, QStringLiteral("未启用"), QStringLiteral("Off")));

    // Bots pane.
    const int n = int(s.bots().size());
    m_botsSubtitle->setText(
        appText(this, QStringLiteral("%1 个机器人").arg(n), QStringLiteral("%1 bots").arg(n)));
    m_botsAdd->setEnabled(!loading);
    m_botsRefresh->setEnabled(!guest && !loading);
    if (loading) {
        m_botsBody->setCurrentIndex(0);
    } else if (s.bots().isEmpty()) {
        m_botsEmpty->setTexts(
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
        m_botsBody->setCurrentIndex(1);
    } else {
        QList<SupportSideRow> rows;
        for (const ChannelBot &b : s.bots()) {
            SupportSideRow r;
            r.id = b.id();
            r.selected = s.selectedBotId() == b.id();
            r.initial = displayInitial(b.displayName());
            r.title = b.displayName();
            r.subtitle = supportBotSubtitle(this, b, s.accountForBot(b));
            r.badge = s.botUnread(b.id());
            rows.append(r);
        }
        m_botsList->rowModel()->setRows(rows);
        m_botsBody->setCurrentIndex(2);
    }

    // Conversations panes.
    const int users = int(visible.size());
    m_conversationsSubtitle->setText(
        appText(this, QStringLiteral("%1 个用户").arg(users), QStringLiteral("%1 users").arg(users)));
    QList<SupportSideRow> desktopRows;
    QList<SupportSideRow> mobileRows;
    for (const ChannelSupportConversation &c : visible) {
        SupportSideRow r;
        r.id = c.id();
        r.selected = s.selectedConversationId() == c.id();
        r.initial = displayInitial(c.displayName());
        r.title = c.displayName();
        r.subtitle = c.lastMessageText().isEmpty() ? QStringLiteral("/open") : c.lastMessageText();
        r.badge = c.unreadCount();
        r.customer = true;
        if (c.lastMessageAt())
            r.time = formatConversationTime(*c.lastMessageAt());
        desktopRows.append(r);
        mobileRows.append(r);
    }
    for (auto [body, empty, list, rows] :
         {std::tuple{m_conversationsBody, m_conversationsEmpty, m_conversationsList, &desktopRows},
          std::tuple{m_narrowConversationsBody, m_narrowConversationsEmpty, m_narrowConversationsList,
                     &mobileRows}}) {
        if (!bot) {
            empty->setTexts(
                appText(this, QStringLiteral("客服能帮你做什么"), QStringLiteral("What support does")),
                appText(
                    this,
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
            body->setCurrentIndex(0);
        } else if (visible.isEmpty()) {
            empty->setTexts(
                appText(this, QStringLiteral("还没有客户咨询"), QStringLiteral("No customer chats yet")),
                appText(this,
                        QStringLiteral("把这个客服 Bot "
                                       "分享给客户后，他们发来的消息会出现在这里。每个客户都会形成一个会话，"
                                       "方便你查看历史、区分未读、继续跟进问题。"),
                        QStringLiteral("Share this support bot with customers, and their messages will "
                                       "appear here. Each customer becomes a conversation so you can review "
                                       "history, track unread chats, and follow up.")));
            body->setCurrentIndex(0);
        } else {
            list->rowModel()->setRows(*rows);
            body->setCurrentIndex(1);
        }
    }

    // Narrow panes. A chat pane without a conversation would have no way
    // back: the conversations pane takes its place.
    if (!m_desktop && s.mobilePane() == SupportMobilePane::chat && !s.selectedConversation()) {
        m_state->setMobilePane(SupportMobilePane::conversations);
        return;
    }
    if (!m_desktop) {
        const bool chat = s.mobilePane() == SupportMobilePane::chat;
        m_compactHeader->setVisible(!chat);
        m_narrowConversationsBody->setVisible(!chat);
        m_narrowChatHost->setVisible(chat);
    }
    m_chat->refresh(!m_desktop);
}

QCoro::Task<> ChannelCustomerServicePage::pickAndSend(SupportPickKind kind) {
    const TaskContext context(this);
    std::optional<SupportPickedFile> picked = co_await context.guard(pickFile(kind));
    if (picked)
        co_await context.guard(m_state->sendPicked(kind, std::move(*picked)));
}

QCoro::Task<> ChannelCustomerServicePage::openTelegramProfile(ChannelSupportConversation conversation) {
    for (const QUrl &link : SupportChatState::telegramProfileLinks(conversation))
        if (readerUrlOpener()(link))
            co_return;
    showAppSnackBar(this, appText(this, QStringLiteral("无法打开 Telegram 用户资料"),
                                  QStringLiteral("Unable to open the Telegram profile")));
}

QCoro::Task<std::optional<SupportPickedFile>> ChannelCustomerServicePage::pickFile(SupportPickKind kind) {
    // Released here once its answer is read. One that deleted itself on
    // close would be gone before the queued resume of this coroutine, and
    // the resume with it.
    auto *dialog = new QFileDialog(window());
    const std::unique_ptr<QFileDialog, void (*)(QFileDialog *)> owner(
        dialog, [](QFileDialog *d) { d->deleteLater(); });
    dialog->setObjectName(QStringLiteral("supportFileDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (kind == SupportPickKind::image)
        dialog->setNameFilter(
            QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.webp *.gif *.tif *.tiff *.apng)"));
    else if (kind == SupportPickKind::video)
        dialog->setNameFilter(QStringLiteral("Videos (*.mov *.wmv *.mkv *.mp4 *.webm *.avi *.mpeg *.mpg)"));
    dialog->open();
    const TaskContext context(this);
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    context.ensureCurrent();
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    const QString path = dialog->selectedFiles().first();
    SupportPickedFile picked;
    picked.name = QFileInfo(path).fileName();
    QFile file(path);
    // Nothing larger than the limit is read into memory.
    if (QFileInfo(path).size() > SupportChatState::kUploadLimitBytes) {
        picked.tooLarge = true;
        co_return picked;
    }
    if (file.open(QIODevice::ReadOnly))
        picked.bytes = file.readAll();
    co_return picked;
}

// ---- bot sheets ----

QCoro::Task<> ChannelCustomerServicePage::openBotSheet(std::optional<ChannelBot> bot) {
    if (m_state->guestMode()) {
        requireLogin();
        co_return;
    }
    OstrelController *controller = &m_controller;
    ChannelBotSubmit onCreate = [controller](const ChannelBotFormInput &input) {
        return controller->createChannelBot(input.accountId, input.token, input.name);
    };
    ChannelBotSubmit onUpdate;
    if (bot) {
        const qint64 id = bot->id();
        onUpdate = [controller, id](const ChannelBotFormInput &input) {
            return controller->updateChannelBot(
                id, input.accountId,
                input.token.isEmpty() ? std::nullopt : std::optional<QString>(input.token), !input.accountId,
                input.name, input.status, input.status == QLatin1String("active"));
        };
    }
    // Made under the page so that its texts are in the page's language; the
    // modal takes it over.
    auto *sheet = new ChannelBotSheet(bot, m_state->accounts(), onCreate, onUpdate, this);
    const TaskContext context(this);
    const std::optional<bool> saved = co_await context.guard(showModalBottomSheet<bool>(sheet, this));
    if (saved.value_or(false))
        co_await context.guard(m_state->refresh());
}

QCoro::Task<> ChannelCustomerServicePage::openBotListSheet() {
    if (m_state->guestMode()) {
        requireLogin();
        co_return;
    }
    const SupportChatState *s = m_state;
    auto *sheet = new ChannelBotListSheet(
        s->bots(), s->selectedBotId(), [s](qint64 id) { return s->botUnread(id); },
        [s](const ChannelBot &bot) { return s->accountForBot(bot); }, this);
    sheet->setWindowHeight(window() ? window()->height() : 800);
    const TaskContext context(this);
    const QVariant value = co_await context.guard(showModalBottomSheetValue(sheet, this));
    const std::optional<BotListAction> action = ChannelBotListSheet::actionFrom(value);
    if (!action)
        co_return;
    switch (action->type) {
    case BotListActionType::select:
        m_state->selectBot(action->botId);
        m_state->setMobilePane(SupportMobilePane::conversations);
        break;
    case BotListActionType::add:
        co_await context.guard(openBotSheet());
        break;
    case BotListActionType::edit:
        for (const ChannelBot &bot : m_state->bots())
            if (bot.id() == action->botId) {
                co_await context.guard(openBotSheet(bot));
                break;
            }
        break;
    case BotListActionType::refresh:
        co_await context.guard(m_state->refresh());
        break;
    }
}
