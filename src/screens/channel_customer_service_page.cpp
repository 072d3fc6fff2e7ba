/*
 * Shows a channel's customer support chat in one of two arrangements: a wide one with bots,
 * conversations and chat side by side, and a narrow one that shows conversations or chat, one at a
 * time. Data lives in a SupportChatState; its changed signal leads to refreshView, which reads the
 * state and rewrites headers, summary band and pane visibility. The panes are built once and moved
 * between hosts when the width crosses the breakpoint, and are built anew when the language
 * changes. Pane signals and header buttons start coroutines that pick files, open profiles or show
 * bot sheets, and most of these end in a call on the state. The views must exist before
 * refreshView or applyArrangement runs.
 */
#include "screens/channel_customer_service_page.h"

#include "base/utils/bidi_isolate.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_icons.h"
#include "network/ostrel_api_client.h"
#include "state/ostrel_controller.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/elided_line.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/modal_bottom_sheet.h"
#include "widgets/common/snack_bar.h"
#include "widgets/feed/reader_url_opener.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/support/support_bot_list_pane.h"
#include "widgets/support/support_bot_sheets.h"
#include "widgets/support/support_chat_pane.h"
#include "widgets/support/support_conversation_list_pane.h"
#include "widgets/support/support_media.h"
#include "widgets/support/support_media_images.h"
#include "widgets/support/support_message_view.h"
#include "widgets/support/support_pane_frame.h"
#include "widgets/support/support_side_list.h"
#include "widgets/support/support_status_dot.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include <QCoro/QCoroSignal>

namespace {

// The texts start at the interface's start edge, also the Latin-only ones
// ("CUSTOMER CHAT", "@demo_support_bot", "3 users") in right to left.
QLabel *label(const QString &variant, QWidget *parent, const QString &objectName = {}) {
    return startAlignedLabel(variant, parent, objectName);
}

// A host of one pane, in the place the arrangement gives it.
QWidget *paneHost(QWidget *parent) {
    // The column layout is part of the contract: place() calls host->layout()->addWidget() without
    // a check, so a host made without a layout could not take a pane.
    auto *host = new QWidget(parent);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return host;
}

} // namespace

// Toasts and failures are connected before build(), but changed only after it, because
// refreshView() writes into labels that build() creates. The closing refreshView() fills the views
// even if setParameters() reports no change. The state and the image store are children of the
// page, not of a pane, so they outlive the rebuild on a language change.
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
    m_state->setParameters(guestMode, active);
    refreshView();
}

ChannelCustomerServicePage::~ChannelCustomerServicePage() = default;

// Ask again each time instead of keeping the pointer: a language change deletes the chat pane and
// builds another one.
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

// Common way into the page's coroutines from plain signal handlers. A failure ends in a snack bar
// on this page, so the tasks need no error display of their own.
void ChannelCustomerServicePage::startTask(QCoro::Task<> task, const char *what) {
    runTask(this, std::move(task), what, snackBarOnFailure(this));
}

// Without a handler the request is dropped; the test is needed because calling an empty
// std::function throws.
void ChannelCustomerServicePage::requireLogin() {
    if (m_onRequireLogin)
        startTask(m_onRequireLogin(), "sign-in");
}

// ---- building ----

void ChannelCustomerServicePage::build() {
    // The panes come first: _buildDesktop() puts m_bots straight into its box, and
    // applyArrangement() then moves the other two into hosts that the two roots have created. Both
    // roots are built whatever the width, since refreshView() writes to the labels of both.
    m_bots = _buildAccountPane();
    m_conversations = _buildConversationPane();
    m_chat = _buildChatPane();

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(_buildDesktop());
    root->addWidget(_buildMobile());
    // Uses the current m_desktop, so a rebuild comes back in the arrangement that was showing
    // before.
    applyArrangement();
}

// The guest test here goes straight to sign-in; _openBotSheet() tests again because the bot list
// sheet reaches it too.
SupportBotListPane *ChannelCustomerServicePage::_buildAccountPane() {
    auto *pane = new SupportBotListPane(*m_state, this);
    connect(pane, &SupportBotListPane::addRequested, this, [this] {
        if (m_state->guestMode())
            requireLogin();
        else
            startTask(_openBotSheet(), "support bot sheet");
    });
    return pane;
}

SupportConversationListPane *ChannelCustomerServicePage::_buildConversationPane() {
    auto *pane = new SupportConversationListPane(*m_state, this);
    connect(pane, &SupportConversationListPane::profileRequested, this,
            [this](const ChannelSupportConversation &c) {
                // The signal hands over a reference, but the coroutine takes the conversation by
                // value, so its frame holds a copy that does not depend on the pane's object.
                startTask(_openTelegramProfile(c), "support profile");
            });
    return pane;
}

SupportChatPane *ChannelCustomerServicePage::_buildChatPane() {
    // Every chat pane is given the same m_images, so a pane built after a language change goes on
    // with the image store of the one before it.
    auto *pane = new SupportChatPane(*m_state, m_images, m_controller.apiClient().baseUrl(), this);
    connect(pane, &SupportChatPane::profileRequested, this, [this](const ChannelSupportConversation &c) {
        startTask(_openTelegramProfile(c), "support profile");
    });
    // The pane only names the kind of file; the dialog and the sending belong to the page. All
    // three cases meet again in pickAndSend().
    connect(pane, &SupportChatPane::pickRequested, this, [this](SupportPickKind kind) {
        switch (kind) {
        case SupportPickKind::image:
            startTask(_pickImage(), "support pick");
            break;
        case SupportPickKind::video:
            startTask(_pickVideo(), "support pick");
            break;
        case SupportPickKind::file:
            startTask(_pickFile(), "support pick");
            break;
        }
    });
    return pane;
}

// Bots sit at the left over the full height; the summary band lies above conversations and chat.
// The fixed columns take 284 + 374 = 658 pixels plus dividers and margins, and the chat, with the
// only stretch in its row, gets the rest.
QWidget *ChannelCustomerServicePage::_buildDesktop() {
    m_desktopRoot = new QWidget(this);
    m_desktopRoot->setObjectName(QStringLiteral("supportDesktop"));
    auto *desktop = new QVBoxLayout(m_desktopRoot);
    desktop->setContentsMargins(0, 0, 0, 0);
    desktop->setSpacing(12);
    desktop->addWidget(_buildEmbeddedHeader(false));
    auto *box = new QFrame(m_desktopRoot);
    box->setObjectName(QStringLiteral("supportDesktopBox"));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(1, 1, 1, 1);
    boxRow->setSpacing(0);
    // The bot pane has no narrow host: it stays in the desktop root and is hidden along with it.
    // In the narrow arrangement the bots are reached through the header button and its sheet.
    m_bots->setFixedWidth(284);
    boxRow->addWidget(m_bots);
    boxRow->addWidget(supportDivider(true, box));
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(_buildSummaryBand());
    right->addWidget(supportDivider(false, box));
    auto *lower = new QHBoxLayout;
    lower->setSpacing(0);
    m_desktopConversationsHost = paneHost(box);
    m_desktopConversationsHost->setFixedWidth(374);
    lower->addWidget(m_desktopConversationsHost);
    lower->addWidget(supportDivider(true, box));
    m_desktopChatHost = paneHost(box);
    lower->addWidget(m_desktopChatHost, 1);
    right->addLayout(lower, 1);
    boxRow->addLayout(right, 1);
    desktop->addWidget(box, 1);
    return m_desktopRoot;
}

// Both hosts have the same stretch, yet they do not share the height: refreshView() shows one and
// hides the other, so the visible one fills the space.
QWidget *ChannelCustomerServicePage::_buildMobile() {
    m_narrowRoot = new QWidget(this);
    m_narrowRoot->setObjectName(QStringLiteral("supportNarrow"));
    auto *narrow = new QVBoxLayout(m_narrowRoot);
    narrow->setContentsMargins(0, 0, 0, 0);
    narrow->setSpacing(0);
    m_compactHeader = _buildEmbeddedHeader(true);
    narrow->addWidget(m_compactHeader);
    m_narrowConversationsHost = paneHost(m_narrowRoot);
    narrow->addWidget(m_narrowConversationsHost, 1);
    m_narrowChatHost = paneHost(m_narrowRoot);
    narrow->addWidget(m_narrowChatHost, 1);
    return m_narrowRoot;
}

void ChannelCustomerServicePage::addHeaderActions(QHBoxLayout *row, const QString &prefix,
                                                  AppIconGlyph botsGlyph) {
    // The row must already be the layout of its header, as that is where the buttons get their
    // parent. The prefix keeps object names apart between the two headers, for example
    // supportCompactRefreshButton and supportHeaderRefreshButton.
    QWidget *header = row->parentWidget();
    auto *refresh = makeAppIconButton(prefix + QStringLiteral("RefreshButton"), AppIconGlyph::refresh,
                                      0xFF475569, 22, 40, header);
    setAppToolTip(refresh, l10n(this, QStringLiteral("刷新")));
    connect(refresh, &QToolButton::clicked, this,
            [this] { startTask(m_state->_refresh(), "support refresh"); });
    auto *bots =
        makeAppIconButton(prefix + QStringLiteral("BotsButton"), botsGlyph, 0xFF475569, 22, 40, header);
    setAppToolTip(bots, appText(this, QStringLiteral("客服机器人号"), QStringLiteral("Support bots")));
    connect(bots, &QToolButton::clicked, this,
            [this] { startTask(_openBotListSheet(), "support bot list"); });
    row->addWidget(refresh);
    row->addWidget(bots);
    // Buttons of both headers gather in one list, so refreshView() can switch them together for
    // guests and during loading. rebuildForLocale() has to empty it before the next build.
    m_headerActions << refresh << bots;
}

// Called once per arrangement. The compact form creates m_compactDot and m_compactLine and returns
// early; the other form creates m_desktopBotLabel. refreshView() uses all three without a null
// test, so both forms must be built.
QWidget *ChannelCustomerServicePage::_buildEmbeddedHeader(bool compact) {
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    if (compact) {
        header->setObjectName(QStringLiteral("supportCompactHeader"));
        header->setAttribute(Qt::WA_StyledBackground);
        row->setContentsMargins(14, 8, 8, 8);
        auto *title =
            label(QStringLiteral("supportSheetTitle"), header, QStringLiteral("supportCompactTitle"));
        title->setText(appText(this, QStringLiteral("客服"), QStringLiteral("Support")));
        auto *status = new QHBoxLayout;
        status->setSpacing(6);
        m_compactDot = new SupportStatusDot(7, false, header);
        m_compactLine =
            label(QStringLiteral("supportSmallNote"), header, QStringLiteral("supportCompactLine"));
        m_compactLine->setMinimumWidth(0);
        // With the Ignored policy the text's own width does not count in the layout, so a long bot
        // name cannot widen the header and push the buttons out.
        m_compactLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        status->addWidget(m_compactDot, 0, Qt::AlignVCenter);
        status->addWidget(m_compactLine, 1);
        texts->addWidget(title);
        texts->addLayout(status);
        row->addLayout(texts, 1);
        addHeaderActions(row, QStringLiteral("supportCompact"), AppIconGlyph::supportAgent);
        return header;
    }
    row->setContentsMargins(4, 0, 4, 0);
    auto *eyebrow = label(QStringLiteral("supportEyebrow"), header);
    eyebrow->setText(QStringLiteral("CUSTOMER CHAT"));
    auto *title = label(QStringLiteral("supportPageTitle"), header, QStringLiteral("supportDesktopTitle"));
    title->setText(appText(this, QStringLiteral("客服聊天"), QStringLiteral("Customer chat")));
    m_desktopBotLabel =
        label(QStringLiteral("supportNote"), header, QStringLiteral("supportDesktopBotLabel"));
    texts->addWidget(eyebrow);
    texts->addWidget(title);
    texts->addWidget(m_desktopBotLabel);
    row->addLayout(texts, 1);
    addHeaderActions(row, QStringLiteral("supportHeader"), AppIconGlyph::manageAccounts);
    return header;
}

QWidget *ChannelCustomerServicePage::_buildSummaryBand() {
    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("supportSummaryBand"));
    band->setFixedHeight(90);
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(18, 0, 0, 0);
    row->setSpacing(12);
    m_summaryDot = new SupportStatusDot(14, true, band);
    row->addWidget(m_summaryDot, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch(1);
    m_summaryName = label(QStringLiteral("supportName"), band, QStringLiteral("supportSummaryName"));
    // One line, cut with an ellipsis.
    m_summaryLine = new ElidedLine(band);
    m_summaryLine->setProperty("variant", QStringLiteral("supportMeta"));
    m_summaryLine->setObjectName(QStringLiteral("supportSummaryLine"));
    // As in the compact header, the name's length must not set the row's width; otherwise it would
    // press on the fixed stat boxes.
    m_summaryName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_summaryName);
    texts->addWidget(m_summaryLine);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // Appends a divider and a box 82 pixels wide to the row, then returns the value label, which
    // is still empty; refreshView() puts the number or word in. The order of the calls below is
    // the order on screen.
    auto stat = [band, row](const QString &caption, const QString &name) {
        auto *box = new QWidget(band);
        box->setFixedWidth(82);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(12, 0, 4, 0);
        column->setSpacing(4);
        column->addStretch(1);
        auto *c = label(QStringLiteral("supportMeta"), box);
        c->setText(caption);
        auto *value = label(QStringLiteral("supportName"), box, name);
        column->addWidget(c);
        column->addWidget(value);
        column->addStretch(1);
        row->addWidget(supportDivider(true, band));
        row->addWidget(box);
        return value;
    };
    // Zero spacing applies to the whole row, so dividers and stat boxes stand edge to edge. The
    // one gap still wanted, between the dot at index 0 and the texts, is therefore inserted as an
    // item of its own at index 1.
    row->setSpacing(0);
    row->insertSpacing(1, 12);
    m_statChats = stat(appText(this, QStringLiteral("会话"), QStringLiteral("Sessions")),
                       QStringLiteral("supportStatChats"));
    m_statUnread = stat(appText(this, QStringLiteral("未读"), QStringLiteral("Unread")),
                        QStringLiteral("supportStatUnread"));
    m_statBot = stat(appText(this, QStringLiteral("机器人"), QStringLiteral("Bot")),
                     QStringLiteral("supportStatBot"));
    return band;
}

// ---- arrangement ----

void ChannelCustomerServicePage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A width equal to the breakpoint counts as desktop. Work is done only when the side changes,
    // so ordinary resizing does not move panes about. The refresh is needed after the move because
    // refreshView() leaves the narrow panes' visibility alone while the desktop is showing.
    const bool desktop = width() >= kDesktopBreakpoint;
    if (desktop != m_desktop) {
        m_desktop = desktop;
        applyArrangement();
        refreshView();
    }
}

void ChannelCustomerServicePage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The test of m_chat keeps a locale event from starting a rebuild while there are no views
    // yet.
    if (event->type() == QEvent::LocaleChange && m_chat)
        rebuildForLocale();
}

void ChannelCustomerServicePage::rebuildForLocale() {
    // Every text of the views is looked up where they are built: built
    // again, they all speak the new language at once. The selection and
    // the drafts live in the state; the lists keep their places.
    const auto where = [](QAbstractScrollArea *view) {
        // Keeps the position together with whether the view stood at its end. A view whose content
        // fits has value 0 and maximum 0, so it counts as being at the end.
        const QScrollBar *bar = view->verticalScrollBar();
        return std::pair{bar->value(), bar->value() >= bar->maximum()};
    };
    const auto messages = where(messageView());
    const auto conversations = where(m_conversations->list());
    const auto bots = where(m_bots->list());
    // A widget takes no second layout, so the old one must go before build() installs another.
    // Deleting the two roots also deletes all three panes, which are their descendants by now; the
    // scroll positions had to be read before this.
    delete layout();
    delete m_desktopRoot;
    delete m_narrowRoot;
    // The old buttons went with their roots; left in the list, they would be touched by the next
    // refreshView().
    m_headerActions.clear();
    build();
    refreshView();
    const auto restore = [](QAbstractItemView *view, std::pair<int, bool> was) {
        // The layout is forced first because setValue() clamps to the bar's current range, and a
        // view just built may not have its range yet. A view that was at 300 of 300 goes to the
        // new maximum, say 340, while one at 120 of 300 goes back to 120.
        view->doItemsLayout();
        QScrollBar *bar = view->verticalScrollBar();
        bar->setValue(was.second ? bar->maximum() : was.first);
    };
    restore(messageView(), messages);
    restore(m_conversations->list(), conversations);
    restore(m_bots->list(), bots);
}

// Does nothing when the pane is already in the host, so it can be called for every arrangement.
// setParent() hides a widget, hence the show() at the end.
void ChannelCustomerServicePage::place(QWidget *pane, QWidget *host) {
    if (pane->parentWidget() == host)
        return;
    pane->setParent(host);
    host->layout()->addWidget(pane);
    pane->show();
}

// Moves the existing pane objects instead of making new ones, so what they hold, such as a scroll
// position, is not lost by crossing the breakpoint. The bot pane is not moved.
void ChannelCustomerServicePage::applyArrangement() {
    place(m_conversations, m_desktop ? m_desktopConversationsHost : m_narrowConversationsHost);
    place(m_chat, m_desktop ? m_desktopChatHost : m_narrowChatHost);
    m_desktopRoot->setVisible(m_desktop);
    m_narrowRoot->setVisible(!m_desktop);
    m_conversations->setMobile(!m_desktop);
    m_chat->setMobile(!m_desktop);
}

// Gives the username with exactly one added @ when it lacks one: "demo_support_bot" and
// "@demo_support_bot" both give "@demo_support_bot". A username that is blank after trimming falls
// back to the display name. The result is isolated so that it keeps its own direction inside right
// to left text.
QString ChannelCustomerServicePage::_botHeaderLabel(const ChannelBot &bot) const {
    const QString username = bot.botUsername().trimmed();
    if (username.isEmpty())
        return isolatedName(bot.displayName());
    return isolatedName(username.startsWith(QLatin1Char('@')) ? username : QStringLiteral("@") + username);
}

// Rewrites everything from the state and keeps no difference from the last run, so it may be
// called at any time once the views are built. Labels of the hidden arrangement are filled as
// well; only the pane switching at the end is limited to the narrow one.
void ChannelCustomerServicePage::refreshView() {
    const SupportChatState &s = *m_state;
    const std::optional<ChannelBot> bot = s._selectedBot();
    // A selected bot that is not ready still shows its name, but the dots, the summary line and
    // the bot stat treat it as off.
    const bool ready = bot && bot->isSupportReady();
    const qint64 unread = s._unreadTotal();
    const QString noBot =
        appText(this, QStringLiteral("未选择客服机器人"), QStringLiteral("No support bot selected"));

    for (QToolButton *button : std::as_const(m_headerActions))
        button->setEnabled(!s.guestMode() && !s.loading());
    m_desktopBotLabel->setText(
        bot ? _botHeaderLabel(*bot)
            : appText(this, QStringLiteral("未选择客服机器人号"), QStringLiteral("No support bot selected")));
    m_compactDot->setReady(ready);
    QString compact = noBot;
    if (bot) {
        compact = _botHeaderLabel(*bot);
        // The count is left out at zero, so an idle bot shows just its name here, while the stat
        // in the summary band does show 0.
        if (unread >= 1)
            compact += QStringLiteral(" · ") + QString::number(unread) + QStringLiteral(" 未读");
    }
    m_compactLine->setText(compact);

    // Summary band.
    m_summaryDot->setReady(ready);
    m_summaryName->setText(bot ? isolatedName(bot->displayName()) : noBot);
    if (ready) {
        const std::optional<TelegramAccountRecord> account = s._accountForBot(*bot);
        const QString suffix = account ? QStringLiteral(" · ") + account->displayName() : QString();
        m_summaryLine->setWhole(appText(this,
                                        QStringLiteral("机器人 @") + bot->botUsername() +
                                            QStringLiteral(" 正在接收客户消息") + suffix +
                                            QStringLiteral("。"),
                                        QStringLiteral("Bot @") + bot->botUsername() +
                                            QStringLiteral(" is receiving customer messages.")));
    } else {
        m_summaryLine->setWhole(
            appText(this, QStringLiteral("客服 Bot 会把 Telegram 咨询整理成会话，方便统一回复。"),
                    QStringLiteral("A support bot organizes Telegram questions into conversations.")));
    }
    m_statChats->setText(QString::number(s._visibleConversations().size()));
    m_statUnread->setText(QString::number(unread));
    m_statBot->setText(ready ? appText(this, QStringLiteral("在线"), QStringLiteral("Online"))
                             : appText(this, QStringLiteral("未启用"), QStringLiteral("Off")));

    if (m_desktop)
        return;
    // Narrow panes. A chat pane without a conversation would have no way
    // back: the conversations pane takes its place.
    if (s.mobilePane() == SupportMobilePane::chat && !s._selectedConversation()) {
        m_state->setMobilePane(SupportMobilePane::conversations);
        return;
    }
    // The header goes away together with the conversations, so an open chat has the whole page.
    const bool chat = s.mobilePane() == SupportMobilePane::chat;
    m_compactHeader->setVisible(!chat);
    m_narrowConversationsHost->setVisible(!chat);
    m_narrowChatHost->setVisible(chat);
}

QCoro::Task<> ChannelCustomerServicePage::_pickImage() {
    return pickAndSend(SupportPickKind::image);
}

QCoro::Task<> ChannelCustomerServicePage::_pickVideo() {
    return pickAndSend(SupportPickKind::video);
}

QCoro::Task<> ChannelCustomerServicePage::_pickFile() {
    return pickAndSend(SupportPickKind::file);
}

// A cancelled dialog gives no value and nothing is sent. A file over the limit does come through,
// with tooLarge set and no bytes, so sendPicked() is called for it too.
QCoro::Task<> ChannelCustomerServicePage::pickAndSend(SupportPickKind kind) {
    const TaskContext context(this);
    std::optional<SupportPickedFile> picked = co_await context.guard(pickWithDialog(kind));
    if (picked)
        co_await context.guard(m_state->sendPicked(kind, std::move(*picked)));
}

// Tries the links in the order the state gives them and stops at the first that opens. The message
// appears when none of them opens, which includes an empty list.
QCoro::Task<> ChannelCustomerServicePage::_openTelegramProfile(ChannelSupportConversation conversation) {
    for (const QUrl &link : SupportChatState::telegramProfileLinks(conversation))
        if (openServiceLink(link, LinkUse::profile))
            co_return;
    showAppSnackBar(this, appText(this, QStringLiteral("无法打开 Telegram 用户资料"),
                                  QStringLiteral("Unable to open the Telegram profile")));
}

// Shows the file dialog without blocking and waits for its finished signal. Images and videos get
// a name filter; the file kind has none and offers everything. Gives no value on cancel, or when
// the dialog is accepted with nothing selected.
QCoro::Task<std::optional<SupportPickedFile>>
ChannelCustomerServicePage::pickWithDialog(SupportPickKind kind) {
    // Released here once its answer is read. One that deleted itself on
    // close would be gone before the queued resume of this coroutine, and
    // the resume with it.
    auto *dialog = new QFileDialog(window());
    // The dialog's parent is the window, not the page, so this owner releases it on every way out
    // of the coroutine, an exception included. deleteLater() leaves the deletion to the event loop
    // instead of doing it during the resume.
    const std::unique_ptr<QFileDialog, void (*)(QFileDialog *)> owner(
        dialog, [](QFileDialog *d) { d->deleteLater(); });
    dialog->setObjectName(QStringLiteral("supportFileDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    // The filter's name is the program's own text, in the interface's language.
    if (kind == SupportPickKind::image)
        dialog->setNameFilter(l10n(this, QStringLiteral("图片")) +
                              QStringLiteral(" (*.jpg *.jpeg *.png *.bmp *.webp *.gif *.tif *.tiff *.apng)"));
    else if (kind == SupportPickKind::video)
        dialog->setNameFilter(l10n(this, QStringLiteral("视频")) +
                              QStringLiteral(" (*.mov *.wmv *.mkv *.mp4 *.webm *.avi *.mpeg *.mpg)"));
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
        // Only the name and the mark go back. The comparison is strict, so a file of exactly the
        // limit is still read.
        picked.tooLarge = true;
        co_return picked;
    }
    if (file.open(QIODevice::ReadOnly))
        picked.bytes = file.readAll();
    co_return picked;
}

// ---- bot sheets ----

QCoro::Task<> ChannelCustomerServicePage::_openBotSheet(std::optional<ChannelBot> bot) {
    // One sheet serves both uses: without a bot it creates, with a bot it edits that one. Guests
    // are turned to sign-in before anything is built.
    if (m_state->guestMode()) {
        requireLogin();
        co_return;
    }
    // The callbacks capture the controller itself instead of the page, so running them does not
    // reach through the page object.
    OstrelController *controller = &m_controller;
    ChannelBotSubmit onCreate = [controller](const ChannelBotFormInput &input) {
        return controller->createChannelBot(input.accountId, input.token, input.name);
    };
    // Stays empty when there is no bot to edit; the bot's id is copied out, so the callback needs
    // nothing from this coroutine's frame.
    ChannelBotSubmit onUpdate;
    if (bot) {
        const qint64 id = bot->id();
        onUpdate = [controller, id](const ChannelBotFormInput &input) {
            // An empty token field is passed as no value, not as an empty string. The flag after
            // it is true when the form carries no account, and the last is true only for the
            // status "active". So no token, no account and "active" give nullopt, true, the name,
            // "active", true.
            return controller->updateChannelBot(
                id, input.accountId,
                input.token.isEmpty() ? std::nullopt : std::optional<QString>(input.token), !input.accountId,
                input.name, input.status, input.status == QLatin1String("active"));
        };
    }
    // Made under the page so that its texts are in the page's language; the
    // modal takes it over.
    auto *sheet = new ChannelBotSheet(bot, m_state->_accounts(), onCreate, onUpdate, this);
    const TaskContext context(this);
    const std::optional<bool> saved = co_await context.guard(showModalBottomSheet<bool>(sheet, this));
    // A sheet closed without an answer counts as not saved, and the state is refreshed only after
    // a save.
    if (saved.value_or(false))
        co_await context.guard(m_state->_refresh());
}

// The sheet only reports what was chosen; the action runs here, after the sheet's answer has
// arrived, so a bot sheet opened from it follows the list instead of being started by it.
QCoro::Task<> ChannelCustomerServicePage::_openBotListSheet() {
    if (m_state->guestMode()) {
        requireLogin();
        co_return;
    }
    const SupportChatState *s = m_state;
    // The two callbacks ask the state when they are called, so unread counts and accounts are
    // those of that moment, not of the time the sheet was opened.
    auto *sheet = new ChannelBotListSheet(
        s->bots(), s->selectedBotId(), [s](qint64 id) { return s->_botUnread(id); },
        [s](const ChannelBot &bot) { return s->_accountForBot(bot); }, this);
    sheet->setWindowHeight(window() ? window()->height() : 800);
    const TaskContext context(this);
    const QVariant value = co_await context.guard(showModalBottomSheetValue(sheet, this));
    const std::optional<BotListAction> action = ChannelBotListSheet::actionFrom(value);
    if (!action)
        co_return;
    switch (action->type) {
    case BotListActionType::select:
        m_state->_selectBot(action->botId);
        // Brings the narrow arrangement back to the conversations, as the chat that was open
        // belonged to the choice before.
        m_state->setMobilePane(SupportMobilePane::conversations);
        break;
    case BotListActionType::add:
        co_await context.guard(_openBotSheet());
        break;
    case BotListActionType::edit:
        // The sheet returns just an id, so the bot is looked up in the state's present list; if it
        // is no longer there, nothing opens.
        for (const ChannelBot &bot : m_state->bots())
            if (bot.id() == action->botId) {
                co_await context.guard(_openBotSheet(bot));
                // Leaving the loop at once matters: _openBotSheet() may have refreshed the state
                // in the meantime, and the loop must not step on through a list that may have
                // changed. The bot itself was passed by value.
                break;
            }
        break;
    case BotListActionType::refresh:
        co_await context.guard(m_state->_refresh());
        break;
    }
}
