/*
 * Lays out the desktop main screen: a top bar over a stack of three workspaces, the first a row of
 * rail, feed and detail pane, the other two built when first needed. m_workspaceTab records which
 * workspace is current, and updateWorkspace() brings the stack, the bar and the pages in line with
 * it, so code that sets the tab calls it afterwards. User actions arrive as signals or hooks, and
 * the longer flows run as coroutines. Callbacks that may outlive the screen hold a QPointer to it.
 * The first-run guide drives the same tab while its overlay is up.
 */
#include "screens/ostrel_dashboard.h"

#include "base/utils/task_runner.h"
#include "core/auth/google_sign_in_service.h"
#include "core/cache/avatar_image_cache.h"
#include "core/theme/app_colors.h"
#include "network/ostrel_api_exception.h"
#include "screens/app_push_settings_page.h"
#include "screens/app_settings_page.h"
#include "screens/auth_screen.h"
#include "screens/channel_customer_service_page.h"
#include "screens/dashboard_feed_resize_handle.h"
#include "screens/feedback_page.h"
#include "screens/language_settings_sheet.h"
#include "screens/profile_settings_sheet.h"
#include "screens/relay_bots_workspace_page.h"
#include "screens/subscription_editor_sheet.h"
#include "screens/telegram_apis_panel.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/desktop_shortcut_tile.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/snack_bar.h"
#include "widgets/feed/feed_detail_pane.h"
#include "widgets/feed/feed_pane.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/layout/dashboard_account_card.h"
#include "widgets/layout/dashboard_rail.h"
#include "widgets/layout/dashboard_top_bar.h"
#include "widgets/subscriptions/subscriptions_panel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A free function, so the save can finish after the dashboard is gone; a member would go on with a
// dangling this. The controller is a raw pointer and must outlive the request. An exception from
// updateProfile() skips the notice and goes to whoever awaits this task.
QCoro::Task<> saveProfile(QPointer<OstrelDashboard> screen, OstrelController *controller,
                          ProfileNames names) {
    ProfileUpdate update;
    update.displayName = names.displayName;
    update.firstName = names.firstName;
    update.lastName = names.lastName;
    co_await controller->updateProfile(update);
    // Tested after the await, because the screen can be destroyed while the request runs. Only the
    // notice is lost then.
    if (screen)
        showAppSnackBar(screen,
                        appText(screen, QStringLiteral("资料已更新"), QStringLiteral("Profile updated.")));
}

// Built like saveProfile(): the request needs only the controller, and the screen serves just for
// the notice, which is not reached when the deletion throws.
QCoro::Task<> deleteAccount(QPointer<OstrelDashboard> screen, OstrelController *controller) {
    co_await controller->deleteAccount();
    if (screen)
        showAppSnackBar(screen,
                        appText(screen, QStringLiteral("账号已注销"), QStringLiteral("Account deleted.")));
}

// Finds the overlay by its object name among the direct children, so no stored pointer can go
// stale when it is deleted. Null means that no guide is up.
AppFeatureGuideOverlay *featureGuideOverlay(QWidget *dashboard) {
    return dashboard->findChild<AppFeatureGuideOverlay *>(QStringLiteral("featureGuideOverlay"),
                                                          Qt::FindDirectChildrenOnly);
}

} // namespace

OstrelDashboard::OstrelDashboard(OstrelController &controller, QWidget *parent)
    : OstrelDashboard(controller, Options(), parent) {}

// The stack must exist before buildSubscriptionsWorkspace() puts its scroll area inside it. Pages
// are added as positions 0, 1 and 2, because int(m_workspaceTab) is used as the position
// throughout.
OstrelDashboard::OstrelDashboard(OstrelController &controller, Options options, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_options(std::move(options)) {
    setObjectName(QStringLiteral("ostrelDashboard"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    DashboardTopBar::Options topBar;
    topBar.signIn = [this] { return _openAuth(); };
    m_topBar = new DashboardTopBar(m_controller, std::move(topBar), this);
    // The bar reports a plain index that is cast to the enum, so the order of its segments has to
    // match the enum's values.
    connect(m_topBar, &DashboardTopBar::workspaceChosen, this,
            [this](int index) { _selectWorkspaceTab(DesktopWorkspaceTab(index)); });
    connect(m_topBar, &DashboardTopBar::guideRequested, this, [this] { _openOnboardingGuide(); });
    connect(m_topBar, &DashboardTopBar::settingsRequested, this,
            [this] { runTask(this, _openAppSettings(), "app settings"); });
    connect(m_topBar, &DashboardTopBar::feedbackRequested, this,
            [this] { runTask(this, _openFeedback(), "feedback"); });
    connect(m_topBar, &DashboardTopBar::systemMessagesRequested, this,
            [this] { runTask(this, _openSystemNotifications(), "system notifications"); });
    column->addWidget(m_topBar);
    m_workspaces = new QStackedWidget(this);
    m_workspaces->setObjectName(QStringLiteral("dashboardWorkspaces"));
    buildSubscriptionsWorkspace();
    m_workspaces->addWidget(m_subscriptionsScroll);
    // The relay and support pages are made when first shown.
    for (int i = 0; i < 2; ++i) {
        auto *unmade = new QWidget(m_workspaces);
        // The empty widget holds the position until replaceWorkspacePage() puts a page there.
        // updateWorkspace() recognises it by this property, and the casts in updateRelayPage() and
        // updateSupportPage() skip it.
        unmade->setProperty("unmadePage", true);
        m_workspaces->addWidget(unmade);
    }
    column->addWidget(m_workspaces, 1);
    // Signing in or out changes what the relay and support pages may do.
    m_controller.follow(this, {&m_controller.sessionState()}, [this] {
        updateRelayPage();
        updateSupportPage();
    });
}

OstrelDashboard::~OstrelDashboard() = default;

// ---- width rules ----

OstrelDashboard::Columns OstrelDashboard::subscriptionsColumns(double rowWidth,
                                                               std::optional<double> dragged) {
    // Shares the row's width among the three columns. For a row of 1400 with nothing dragged, the
    // rail gets 360, 1400 - 360 - 36 = 1004 is left, the feed takes 381.52 of it and the detail
    // pane 622.48.
    Columns c;
    // The rail widens in one step, so going from 1319 to 1320 lowers the shared width from 943 to
    // 924.
    c.rail = rowWidth >= 1320 ? 360 : 340;
    // The 36 is two gaps of 18, one on each side of the feed.
    const double shared = rowWidth - c.rail - 36;
    // Keeps 320 for the detail pane where there is room. The max() holds the upper bound at 300 or
    // more, since std::clamp is undefined when its bounds cross. In a row of 900, shared is 524
    // and 524 - 320 = 204, so the bound becomes 300 and the detail pane gets 224.
    c.maxFeed = std::max(300.0, shared - 320);
    c.defaultFeed = std::clamp(shared * 0.38, 300.0, c.maxFeed);
    // A dragged width is clamped again here without changing the stored value, so a feed squeezed
    // by a narrow window gets its width back when the window grows.
    c.feed = std::clamp(dragged.value_or(c.defaultFeed), 300.0, c.maxFeed);
    c.detail = shared - c.feed;
    return c;
}

// dx is a step added to the stored width, or on the first drag to the width on show. The sum is
// clamped before it is stored, so dragging on past a limit builds up no surplus to undo on the way
// back.
void OstrelDashboard::_dragFeedPane(double dx) {
    const double row = m_subscriptionsRow->width();
    const Columns columns = subscriptionsColumns(row, m_feedPaneWidth);
    m_feedPaneWidth = std::clamp(m_feedPaneWidth.value_or(columns.feed) + dx, 300.0, columns.maxFeed);
    // A drag causes no resize of the viewport, so the columns have to be placed again from here.
    relayoutSubscriptionsRow();
}

// ---- frame ----

void OstrelDashboard::buildSubscriptionsWorkspace() {
    m_subscriptionsScroll = new QScrollArea(m_workspaces);
    m_subscriptionsScroll->setObjectName(QStringLiteral("subscriptionsWorkspace"));
    m_subscriptionsScroll->setFrameShape(QFrame::NoFrame);
    // The row's size is set in relayoutSubscriptionsRow(), which gives it the viewport's height
    // and a least width.
    m_subscriptionsScroll->setWidgetResizable(false);
    m_subscriptionsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the starting value; relayoutSubscriptionsRow() switches between always on and always
    // off.
    m_subscriptionsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_subscriptionsScroll->viewport()->setAutoFillBackground(false);
    m_subscriptionsRow = new QWidget(m_subscriptionsScroll->viewport());
    m_subscriptionsRow->setObjectName(QStringLiteral("subscriptionsRow"));
    m_subscriptionsRow->setAttribute(Qt::WA_TranslucentBackground);
    m_subscriptionsScroll->setWidget(m_subscriptionsRow);
    // The viewport is watched and not the dashboard, because the viewport also changes height when
    // the scroll bar comes or goes.
    m_subscriptionsScroll->viewport()->installEventFilter(this);

    m_rail = new DashboardRail(m_subscriptionsRow);
    SubscriptionsPanel::Hooks hooks;
    // The panel is a descendant and calls these only while it lives, so the
    // dashboard is alive whenever one starts.
    hooks.ensureAuthenticated = [this] { return _ensureAuthenticated(); };
    hooks.selectFeedSubscription = [this](std::optional<qint64> id) { return _selectFeedSubscription(id); };
    hooks.openEditor = [this](std::optional<SubscriptionRecord> existing,
                              SubscriptionSourceLoader loadSources, SubscriptionSubmit submit) {
        return SubscriptionEditorSheet::showModal(this, std::move(existing), std::move(loadSources),
                                                  std::move(submit));
    };
    m_rail->setSubscriptionsPanel(new SubscriptionsPanel(m_controller, std::move(hooks), m_rail));
    DashboardAccountCard::Options account;
    // Captures the client by pointer and the base address as read once here, so the resolver does
    // not touch the dashboard. The client has to outlive the card.
    account.resolveAvatar = [client = &m_controller.apiClient().httpClient(),
                             base = m_controller.apiClient().baseUrl()](QString photoUrl) {
        return AvatarImageCache::shared().resolve(AvatarImageCache::sendThrough(*client), base,
                                                  std::move(photoUrl));
    };
    // Parented at once, so that it starts in the dashboard's language.
    m_accountCard = new DashboardAccountCard(m_controller, std::move(account), m_rail);
    connect(m_accountCard, &DashboardAccountCard::accountActionChosen, this,
            &OstrelDashboard::_handleDesktopAccountAction);
    connect(m_accountCard, &DashboardAccountCard::telegramApisRequested, this,
            [this] { runTask(this, _openTelegramApis(), "Telegram API credentials"); });
    connect(m_accountCard, &DashboardAccountCard::appPushRequested, this,
            [this] { runTask(this, _openAppPushSettings(), "App push settings"); });
    m_rail->setAccountCard(m_accountCard);
    FeedPane::Options feed;
    feed.now = m_options.now;
    feed.signIn = [this] { return _openAuth(); };
    m_feedPane = new FeedPane(m_controller, std::move(feed), m_subscriptionsRow);
    // The handle reports movement only; the limits are applied in _dragFeedPane().
    m_feedResizeHandle =
        new DashboardFeedResizeHandle([this](double dx) { _dragFeedPane(dx); }, m_subscriptionsRow);
    FeedDetailPane::Options detail;
    detail.signIn = [this] { return _openAuth(); };
    m_detailPane = new FeedDetailPane(m_controller, std::move(detail), m_subscriptionsRow);
    // The feed opens, deletes and clears what the detail pane shows; the
    // detail pane says which message is open.
    connect(m_feedPane, &FeedPane::itemChosen, m_detailPane, &FeedDetailPane::open);
    connect(m_feedPane, &FeedPane::itemsDeleted, m_detailPane, &FeedDetailPane::forgetItems);
    connect(m_feedPane, &FeedPane::feedCleared, m_detailPane, &FeedDetailPane::clear);
    connect(m_detailPane, &FeedDetailPane::itemChanged, m_feedPane, &FeedPane::setOpenItem);
}

// The task ends when the feed's own selection has ended, so the panel can wait for it. The feed
// pane is created after the panel, so the hook must not be called while the workspace is being
// built.
QCoro::Task<> OstrelDashboard::_selectFeedSubscription(std::optional<qint64> subscriptionId) {
    co_await m_feedPane->selectSubscription(subscriptionId);
}

// Sizes the row and places its four widgets by hand, as the row has no layout object. It must run
// again whenever the viewport, the dragged width or the layout direction changes.
void OstrelDashboard::relayoutSubscriptionsRow() {
    QWidget *viewport = m_subscriptionsScroll->viewport();
    // The row scrolls sideways exactly when the view is narrower than the
    // row's least width. Setting the bar before the row is laid out spares
    // a second pass of every pane at the height the bar leaves.
    const Qt::ScrollBarPolicy sideways =
        viewport->width() < kMinRowWidth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    // Changing the policy can resize the viewport and re-enter this method through eventFilter().
    // The bar alters the viewport's height and not its width, so the inner call finds the policy
    // already right and the recursion ends.
    if (m_subscriptionsScroll->horizontalScrollBarPolicy() != sideways) {
        m_subscriptionsScroll->setHorizontalScrollBarPolicy(sideways);
        // Shown, the area has placed its viewport for the bar already;
        // hidden, it does so only when asked.
        if (!m_subscriptionsScroll->isVisible()) {
            // Sent and not posted, because the viewport's height is read a few lines below and
            // must already leave room for the bar.
            QEvent placeViewport(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(m_subscriptionsScroll, &placeViewport);
        }
    }
    // Below kMinRowWidth the row keeps that width and the area scrolls sideways.
    const int width = std::max(kMinRowWidth, viewport->width());
    const int height = viewport->height();
    if (m_subscriptionsRow->size() != QSize(width, height))
        m_subscriptionsRow->resize(width, height);
    const Columns c = subscriptionsColumns(width, m_feedPaneWidth);
    const int feedLeft = c.rail + 18;
    // Only the feed is rounded, and the detail pane takes what remains up to the edge, so rounding
    // leaves no gap. In a row of 1400 the feed spans 378 to 760, the handle 760 to 778, and the
    // detail pane gets the last 622.
    const int feedWidth = qRound(c.feed);
    const int detailLeft = feedLeft + feedWidth + 18;
    // Placed from the leading edge, so a right-to-left row mirrors.
    const QRect row(0, 0, width, height);
    const auto place = [this, &row](QWidget *column, const QRect &leading) {
        // visualRect() leaves the rectangle alone from left to right and mirrors it within the row
        // from right to left: in a row of 1400, a rail at 0 to 360 moves to 1040 to 1400.
        column->setGeometry(QStyle::visualRect(layoutDirection(), row, leading));
    };
    place(m_rail, QRect(0, 0, c.rail, height));
    place(m_feedPane, QRect(feedLeft, 0, feedWidth, height));
    place(m_feedResizeHandle, QRect(feedLeft + feedWidth, 0, 18, height));
    place(m_detailPane, QRect(detailLeft, 0, width - detailLeft, height));
}

// Watches without consuming: the base class returns false, so the viewport still handles its own
// resize afterwards.
bool OstrelDashboard::eventFilter(QObject *watched, QEvent *event) {
    if (m_subscriptionsScroll && watched == m_subscriptionsScroll->viewport() &&
        event->type() == QEvent::Resize)
        relayoutSubscriptionsRow();
    return QWidget::eventFilter(watched, event);
}

// Position 1 gets a new relay page, anything else a new support page, so it must not be called
// with 0, the subscriptions workspace. Set m_workspaceTab first, since the new page is told from
// it whether it is active.
void OstrelDashboard::replaceWorkspacePage(int position) {
    // A new identity: the old page and what it held are dropped.
    QWidget *old = m_workspaces->widget(position);
    QWidget *page = nullptr;
    if (position == 1) {
        // Made without a parent; the stack becomes its parent in insertWidget() below.
        page = new RelayBotsWorkspacePage(m_controller, relayPageParams());
        page->setObjectName(QStringLiteral("desktop-relay-%1").arg(m_relayPageGeneration));
    } else {
        const bool signedIn = m_controller.isAuthenticated();
        auto *support = new ChannelCustomerServicePage(
            m_controller, !signedIn, signedIn && m_workspaceTab == DesktopWorkspaceTab::support,
            [this] { return _openAuth(); }, m_workspaces);
        support->setProperty("workspaceKey",
                             QStringLiteral("desktop-support-%1").arg(m_supportPageGeneration));
        page = support;
    }
    // The new page takes the position and pushes the old one up by one; removing the old one then
    // brings any later page back to its own position.
    m_workspaces->insertWidget(position, page);
    if (old) {
        m_workspaces->removeWidget(old);
        // removeWidget() does not delete the page. Deleting it on the spot would break a caller
        // that is running inside it, so that is left to the event loop.
        old->deleteLater();
    }
    // Inserting and removing can move the stack's current index, so it is set again from the tab.
    m_workspaces->setCurrentIndex(int(m_workspaceTab));
}

// Handles a choice in the top bar. Moving to relay or support builds that page anew and drops what
// the old one held, while the subscriptions workspace is kept. Code that wants to keep the relay
// page sets m_workspaceTab itself and calls updateWorkspace().
void OstrelDashboard::_selectWorkspaceTab(DesktopWorkspaceTab tab) {
    // Choosing the current tab again must not throw its page away.
    if (tab == m_workspaceTab)
        return;
    m_workspaceTab = tab;
    if (tab == DesktopWorkspaceTab::support) {
        ++m_supportPageGeneration;
        replaceWorkspacePage(2);
    } else if (tab == DesktopWorkspaceTab::relay) {
        ++m_relayPageGeneration;
        replaceWorkspacePage(1);
    }
    // A new page already has the right flags; this call is for the page left behind, which turns
    // inactive, and for the top bar.
    updateWorkspace();
}

// Derived from the session and the tab on each call, with nothing stored. Signed out gives guest
// mode and inactive, whatever the tab.
RelayBotsWorkspacePage::Params OstrelDashboard::relayPageParams() {
    RelayBotsWorkspacePage::Params params;
    params.guestMode = !m_controller.isAuthenticated();
    params.active = m_controller.isAuthenticated() && m_workspaceTab == DesktopWorkspaceTab::relay;
    params.onRequireLogin = [this] { runTask(this, _openAuth(), "sign-in"); };
    return params;
}

void OstrelDashboard::updateRelayPage() {
    if (auto *page = qobject_cast<RelayBotsWorkspacePage *>(m_workspaces->widget(1))) {
        RelayBotsWorkspacePage::Params params = relayPageParams();
        // Compares just the two flags, since the sign-in callback does the same on each call.
        // Equal flags leave the page undisturbed.
        if (params.guestMode != page->params().guestMode || params.active != page->params().active)
            page->setParams(std::move(params));
    }
}

// Can be called when nothing has changed: it builds a page only in place of a placeholder, so
// callers need not check first.
void OstrelDashboard::updateWorkspace() {
    const int position = int(m_workspaceTab);
    if (QWidget *page = m_workspaces->widget(position); page && page->property("unmadePage").toBool())
        replaceWorkspacePage(position);
    // Both pages are updated and not just the current one, so that the one just left learns it is
    // no longer active.
    updateRelayPage();
    updateSupportPage();
    // Needed for switches that did not start in the bar, such as signing out or the guide. Should
    // the bar report this back as a choice, _selectWorkspaceTab() finds the tab unchanged and
    // returns.
    m_topBar->setCurrentWorkspace(int(m_workspaceTab));
    m_workspaces->setCurrentIndex(int(m_workspaceTab));
}

// Hands over the flags on each call, without the comparison that updateRelayPage() makes. The
// sign-in callback was given at construction and is not renewed.
void OstrelDashboard::updateSupportPage() {
    if (auto *support = qobject_cast<ChannelCustomerServicePage *>(m_workspaces->widget(2))) {
        const bool signedIn = m_controller.isAuthenticated();
        support->setParameters(!signedIn, signedIn && m_workspaceTab == DesktopWorkspaceTab::support);
    }
}

// ---- sign-in gate ----

QCoro::Task<> OstrelDashboard::_openAuth() {
    // With a session there is nothing to ask. The dialog's result is dropped, so a caller cannot
    // tell from this task whether the user signed in and has to ask the controller.
    if (m_controller.isAuthenticated())
        co_return;
    auto *screen = new AuthScreen(m_controller);
    co_await showResponsiveModalValue(screen, this, 920, true);
}

// The gate before actions that need an account. It answers from the session after the dialog has
// closed, so leaving the dialog without signing in gives false.
QCoro::Task<bool> OstrelDashboard::_ensureAuthenticated() {
    if (m_controller.isAuthenticated())
        co_return true;
    co_await TaskContext(this).guard(_openAuth());
    co_return m_controller.isAuthenticated();
}

// ---- account card ----

void OstrelDashboard::_handleDesktopAccountAction(DesktopAccountAction action) {
    // Each case only starts its task and returns, so the card's signal is never held up by an open
    // dialog.
    switch (action) {
    case DesktopAccountAction::profile:
        runTask(this, _openProfileSettings(), "profile settings");
        break;
    case DesktopAccountAction::language:
        runTask(this, _openLanguageSettings(), "language settings");
        break;
    case DesktopAccountAction::signOut:
        runTask(this, _signOutAndReturnHome(), "sign-out");
        break;
    }
}

QCoro::Task<> OstrelDashboard::_signOutAndReturnHome() {
    // Asked before the dialog, so that a signed-out user is not told to confirm a sign-out.
    if (!m_controller.isAuthenticated())
        co_return;
    const TaskContext context(this);
    const bool confirmed = co_await context.guard(_confirmSignOut());
    if (!confirmed)
        co_return;
    // The tab is reset only after this has succeeded; an exception leaves the user in the
    // workspace they were in.
    co_await context.guard(m_controller.signOut());
    m_workspaceTab = DesktopWorkspaceTab::subscriptions;
    updateWorkspace();
}

QCoro::Task<bool> OstrelDashboard::_confirmSignOut() {
    co_return co_await showAppConfirmDialog(
        this, appText(this, QStringLiteral("退出登录"), QStringLiteral("Sign out")),
        appText(this, QStringLiteral("退出后会回到首页介绍页，需要重新登录后才能继续配置和查看数据。"),
                QStringLiteral("After signing out you will return to the Home intro page and need to sign in "
                               "again to continue.")),
        l10n(this, QStringLiteral("取消")), l10n(this, QStringLiteral("退出登录")),
        appIcon(AppIconGlyph::logout, QColor::fromRgba(AppColors::onPrimary)));
}

QCoro::Task<> OstrelDashboard::_openLanguageSettings() {
    co_await TaskContext(this).guard(openLanguageSettings(this, m_controller));
}

QCoro::Task<> OstrelDashboard::_openAppPushSettings() {
    const TaskContext context(this);
    const bool signedIn = co_await context.guard(_ensureAuthenticated());
    // Leaving the sign-in without an account ends the task quietly, with neither settings nor an
    // error.
    if (signedIn)
        co_await context.guard(openAppPushSettings(this, m_controller));
}

QCoro::Task<> OstrelDashboard::_openProfileSettings() {
    const TaskContext context(this);
    const bool signedIn = co_await context.guard(_ensureAuthenticated());
    // The sheet edits a user record, and being signed in is not taken as proof that there is one.
    if (!signedIn || !m_controller.user())
        co_return;
    // The sheet lives in a modal, which may outlive this screen.
    const QPointer<OstrelDashboard> self(this);
    OstrelController *controller = &m_controller;
    ProfileSettingsSheet::Callbacks callbacks;
    callbacks.onSave = [self, controller](ProfileNames names) {
        return saveProfile(self, controller, std::move(names));
    };
    // Binding is a member of the dashboard, unlike saving and deleting, so it cannot run without
    // it. With the screen gone the answer is false, the same as for a cancelled sign-in.
    callbacks.onBindGoogle = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await self->_bindGoogle();
    };
    callbacks.onDeleteAccount = [self, controller] { return deleteAccount(self, controller); };
    callbacks.appleAvailable = false;
    auto *sheet = new ProfileSettingsSheet(m_controller, std::move(callbacks));
    co_await context.guard(showResponsiveModalValue(sheet, this, ProfileSettingsSheet::kMaxWidth, false));
}

QCoro::Task<bool> OstrelDashboard::_bindGoogle() {
    // A factory in the options takes precedence over the default service. The shared_ptr sits in
    // the coroutine's frame and keeps the service alive until the sign-in has ended.
    const std::shared_ptr<GoogleSignInService> google =
        m_options.googleSignIn ? m_options.googleSignIn() : std::make_shared<GoogleSignInService>();
    const TaskContext context(this);
    const std::optional<QString> idToken = co_await context.guard(google->signInForIdToken());
    if (!idToken)
        co_return false; // cancelled: nothing was bound
    // An exception here skips the return below, so true is given only after the binding has
    // succeeded.
    co_await context.guard(m_controller.bindGoogle(*idToken));
    co_return true;
}

QCoro::Task<> OstrelDashboard::_openAppSettings() {
    // A copy, so the default added below does not end up in m_appSettingsHooks.
    AppSettingsHooks hooks = m_appSettingsHooks;
    // A hook that was already set is kept. The default captures the controller and not the
    // dashboard, and opens over the widget it is handed.
    if (!hooks.openTelegramApis)
        hooks.openTelegramApis = [controller = &m_controller](QWidget *context) {
            return showTelegramApisModal(context, *controller);
        };
    co_await TaskContext(this).guard(showAppSettingsModal(this, m_controller, std::move(hooks)));
}

QCoro::Task<> OstrelDashboard::_openFeedback() {
    // Feedback is open to guests, so there is no sign-in gate here.
    co_await TaskContext(this).guard(
        showResponsiveModalValue(new FeedbackPage(m_controller), this, FeedbackPage::kMaxWidth, true));
}

QCoro::Task<> OstrelDashboard::_openTelegramApis() {
    const TaskContext context(this);
    const bool signedIn = co_await context.guard(_ensureAuthenticated());
    if (!signedIn)
        co_return;
    co_await context.guard(showTelegramApisModal(this, m_controller));
}

// ---- system messages ----

QCoro::Task<> OstrelDashboard::_openSystemNotifications() {
    // A second press while the list opens or is open does nothing.
    if (m_openingSystemNotifications)
        co_return;
    // Raised before the first await; otherwise a second press during the sign-in would pass the
    // test above.
    m_openingSystemNotifications = true;
    const TaskContext context(this);
    // captureFailure() turns an exception into a value, so the flag can be lowered on failure too.
    // A flag left raised would make later presses do nothing.
    Outcome<bool> signedIn = co_await context.guard(captureFailure(_ensureAuthenticated()));
    // failed() is asked first, so take() runs only on an outcome that holds a value.
    if (signedIn.failed() || !signedIn.take()) {
        m_openingSystemNotifications = false;
        // Throws if the sign-in failed. After a mere cancel there is nothing to throw, and the
        // next line ends the task.
        signedIn.rethrow();
        co_return;
    }
    // Started and not awaited, so the list opens without waiting for the network.
    runTask(this, _markSystemNotificationsPageOpened(), "marking system notifications seen");
    SystemNotificationsPage *page = _buildSystemNotificationsPage();
    const Outcome<QVariant> shown = co_await context.guard(
        captureFailure(showResponsiveModalValue(page, this, SystemNotificationsPage::kModalWidth, true)));
    // Lowered before rethrow(), which may leave the function. Until here the modal was open, so
    // the flag covers its whole time on screen.
    m_openingSystemNotifications = false;
    shown.rethrow();
}

QCoro::Task<> OstrelDashboard::_markSystemNotificationsPageOpened() {
    // The list shows the messages as they were, then read once this ends.
    const TaskContext context(this);
    try {
        // An exception here skips the marking, so messages that could not be loaded are not marked
        // as seen.
        co_await context.guard(m_controller.loadSystemNotifications(false));
        co_await context.guard(m_controller.markSystemNotificationsAsSeen());
    } catch (const OstrelApiException &error) {
        // Handles API errors only; another exception leaves through the task that runTask()
        // started.
        showAppSnackBar(this, error);
    }
}

SystemNotificationsPage *OstrelDashboard::_buildSystemNotificationsPage() {
    // The page lives in a modal, which may outlive this screen.
    QPointer<OstrelDashboard> self(this);
    // Choosing an action needs the dashboard and does nothing once it is gone, while loading needs
    // only the controller and goes on working.
    return new SystemNotificationsPage(
        m_controller,
        [self](SystemNotificationAction action) {
            if (self)
                runTask(self, self->_handleSystemNotificationAction(action), "system notification action");
        },
        [controller = &m_controller] { return controller->loadSystemNotifications(); });
}

QCoro::Task<> OstrelDashboard::_handleSystemNotificationAction(SystemNotificationAction action) {
    // Actions that arrive while one is running are dropped and not queued, so a double click
    // cannot open two dialogs.
    if (m_handlingSystemNotificationAction)
        co_return;
    m_handlingSystemNotificationAction = true;
    const TaskContext context(this);
    // Stays without a failure in the cases that only switch workspace, so the rethrow() at the end
    // does nothing for them.
    Outcome<void> outcome;
    // The list stays open: a workspace switch shows once it is closed.
    switch (action) {
    case SystemNotificationAction::notifyBot:
        _openRelayBots();
        break;
    case SystemNotificationAction::subscriptions:
        m_workspaceTab = DesktopWorkspaceTab::subscriptions;
        updateWorkspace();
        break;
    case SystemNotificationAction::appPush:
        outcome = co_await context.guard(captureFailure(_openAppPushSettings()));
        break;
    case SystemNotificationAction::telegramApi:
        outcome = co_await context.guard(captureFailure(_openTelegramApis()));
        break;
    }
    m_handlingSystemNotificationAction = false;
    outcome.rethrow();
}

void OstrelDashboard::_openRelayBots() {
    // The relay page that is there is kept.
    m_workspaceTab = DesktopWorkspaceTab::relay;
    // Builds the relay page if it is still a placeholder, and otherwise just makes it active.
    updateWorkspace();
}

// ---- first-run guide ----

QList<AppFeatureGuideStep> OstrelDashboard::_featureGuideSteps() const {
    const auto step = [this](const char *title, const char *titleEn, const char *text, const char *textEn,
                             AppIconGlyph icon, QRgb color, const QString &target) {
        return AppFeatureGuideStep{appText(this, QString::fromUtf8(title), QString::fromUtf8(titleEn)),
                                   appText(this, QString::fromUtf8(text), QString::fromUtf8(textEn)), icon,
                                   QColor::fromRgba(color), target};
    };
    // The order is that of the guide. _setFeatureGuideStep() knows the relay and support steps by
    // index, 3 and 4, so inserting a step before them means changing those numbers as well. The
    // last value of a step is the key that the overlay's resolver turns into a widget.
    return {
        step("1. 添加 Telegram API", "1. Add Telegram API",
             "在“我的”里添加 Telegram API 凭证。它相当于你自己的 Telegram "
             "应用钥匙，用来读取你有权限查看的群和频道。",
             "In Me, add Telegram API credentials. They work like your own Telegram app keys for reading "
             "groups and "
             "channels you can access.",
             AppIconGlyph::key, 0xFF0E6B6C, m_telegramApiGuideKey),
        step("2. 设置关键词订阅", "2. Set keyword subscriptions",
             "订阅就是告诉 App "
             "你关心什么。填写商品名、客户名、项目名等关键词，再选择要关注的群或频道，相关消息会进入首页。",
             "A subscription tells the app what you care about. Enter product, client, or project keywords, "
             "choose "
             "groups or channels, and related messages appear on Home.",
             AppIconGlyph::tune, 0xFFD86A2B, m_subscriptionGuideKey),
        step("3. 开启 App 推送", "3. Enable App Push",
             "开启 App 推送后，有新的匹配消息时手机会提醒你。你也可以设置免打扰时段，避免休息时间被打断。",
             "Enable App Push to get phone alerts for new matched messages. You can also set quiet hours so "
             "rest time "
             "stays quiet.",
             AppIconGlyph::phone, 0xFF435E9D, m_appPushGuideKey),
        step("4. 配置 Bot 中转", "4. Configure Bot relay",
             "Bot 中转适合把重要消息发回 Telegram。配置 BotFather Token "
             "和接收账号后，新匹配会带着原消息链接发给你或团队成员。",
             "Bot Relay sends important messages back to Telegram. After setting a BotFather token and "
             "recipients, new "
             "matches are delivered with original message links.",
             AppIconGlyph::swapHorizontal, 0xFF6F7D59, m_relayTabGuideKey),
        step("5. 配置客服消息", "5. Configure support messages",
             "客服页适合用 Telegram Bot 接待咨询。客户给 Bot "
             "发来的问题会整理成会话，你可以查看历史、区分未读并直接回复。",
             "Support is for handling questions through a Telegram bot. Customer messages become "
             "conversations where "
             "you can review history, track unread chats, and reply.",
             AppIconGlyph::supportAgent, 0xFF8A5A44, m_supportTabGuideKey),
        step("6. 在首页回看命中", "6. Review matches on Home",
             "首页是你的消息回看台。所有匹配到的 Telegram "
             "消息会按时间保存，方便你搜索、筛选、打开详情和回到原消息。",
             "Home is your message review feed. Matched Telegram messages are saved by time so you can "
             "search, "
             "filter, open details, and jump back to the original message.",
             AppIconGlyph::home, 0xFF2F6F89, m_feedGuideKey),
    };
}

// Gathers what the overlay needs for one step. index counts from 0 and must lie within the list.
// With six steps, index 0 gives number 1 and no back handler, and index 5 gives number 6 with last
// set.
OstrelDashboard::FeatureGuideInputs OstrelDashboard::featureGuideInputs(int index) {
    const QList<AppFeatureGuideStep> steps = _featureGuideSteps();
    FeatureGuideInputs in;
    in.step = steps.at(index);
    in.number = index + 1;
    in.count = int(steps.size());
    in.last = index + 1 == in.count;
    QPointer<OstrelDashboard> self(this);
    if (index > 0)
        in.back = [self, index] {
            if (self)
                self->_setFeatureGuideStep(index - 1);
        };
    in.next = [self, index, last = in.last] {
        if (!self)
            return;
        if (last)
            self->_finishFeatureGuide();
        else
            self->_setFeatureGuideStep(index + 1);
    };
    // Closing early counts as finishing: it takes the same path as the last step and so completes
    // the onboarding too.
    in.close = [self] {
        if (self)
            self->_finishFeatureGuide();
    };
    return in;
}

// Updates the overlay that is already up, both when the step changes and when the language does.
void OstrelDashboard::showFeatureGuideStep(AppFeatureGuideOverlay *overlay, int index) {
    FeatureGuideInputs in = featureGuideInputs(index);
    overlay->setStep(std::move(in.step), in.number, in.count, in.last, std::move(in.back), std::move(in.next),
                     std::move(in.close));
}

// Brings the workspace behind the overlay to the one the step is about, then creates or updates
// the overlay. m_featureGuideStep has a value only while the guide runs.
void OstrelDashboard::_setFeatureGuideStep(int index) {
    m_featureGuideStep = index;
    if (index == 3) {
        m_workspaceTab = DesktopWorkspaceTab::relay; // the existing relay page stays
    } else if (index == 4) {
        m_workspaceTab = DesktopWorkspaceTab::support;
        // This step builds the support page anew even when it is already on show, unlike the relay
        // step above.
        ++m_supportPageGeneration;
        replaceWorkspacePage(2);
    } else {
        // The remaining steps point at the rail, the account card or the feed, which are all in
        // this workspace.
        m_workspaceTab = DesktopWorkspaceTab::subscriptions;
    }
    // Comes before the overlay is made or updated, so that the widget it points at is in the
    // current workspace by then.
    updateWorkspace();
    if (index < 0 || index >= int(_featureGuideSteps().size()))
        return;
    // The overlay covers the whole screen, top bar included.
    AppFeatureGuideOverlay *overlay = featureGuideOverlay(this);
    if (!overlay) {
        QPointer<OstrelDashboard> self(this);
        // Looks the target up when it is asked for instead of storing a widget pointer. An unknown
        // key or a destroyed dashboard gives null.
        auto resolve = [self](const QString &key) -> QWidget * {
            if (!self)
                return nullptr;
            if (key == self->m_subscriptionGuideKey)
                return self->m_rail->subscriptionsPanel()->addButton();
            if (key == self->m_relayTabGuideKey)
                return self->m_topBar->workspaceTabs()->segmentLabel(1);
            if (key == self->m_supportTabGuideKey)
                return self->m_topBar->workspaceTabs()->segmentLabel(2);
            if (key == self->m_feedGuideKey)
                return self->m_feedPane;
            if (key == self->m_telegramApiGuideKey)
                return self->m_accountCard->telegramApiTile();
            if (key == self->m_appPushGuideKey)
                return self->m_accountCard->appPushTile();
            return nullptr;
        };
        FeatureGuideInputs in = featureGuideInputs(index);
        // The dashboard has to be the direct parent, or featureGuideOverlay() would not find the
        // overlay on the next step.
        overlay =
            new AppFeatureGuideOverlay(std::move(in.step), in.number, in.count, in.last, std::move(in.back),
                                       std::move(in.next), std::move(in.close), std::move(resolve), this);
    } else {
        showFeatureGuideStep(overlay, index);
    }
    overlay->show();
    overlay->raise();
}

// Starts from the first step, even if a guide is already further on.
void OstrelDashboard::_openOnboardingGuide() {
    _setFeatureGuideStep(0);
}

void OstrelDashboard::_finishFeatureGuide() {
    // Cleared first, so that a locale change from now on no longer refreshes the overlay.
    m_featureGuideStep.reset();
    updateWorkspace();
    // The overlay lives on until the event loop deletes it. Its name is cleared so that a guide
    // opened before then makes a new overlay and does not pick up the dying one.
    if (AppFeatureGuideOverlay *overlay = featureGuideOverlay(this)) {
        // Later: this may run inside one of the overlay's own buttons.
        overlay->setObjectName(QString());
        overlay->hide();
        overlay->deleteLater();
    }
    // Once the onboarding is complete, reopening and closing the guide sends nothing more.
    if (!m_controller.onboardingCompleted())
        runTask(this, m_controller.completeOnboarding(), "onboarding completion");
}

// ---- lifecycle ----

void OstrelDashboard::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A show event comes each time the screen is shown again after hiding; the layout pass and the
    // guide belong to the first one.
    if (m_firstShown)
        return;
    m_firstShown = true;
    relayoutSubscriptionsRow();
    if (m_options.showFeatureGuide) {
        // Waits for the event loop, so the guide starts after this show event has been handled.
        // With this as the context object, the call is dropped if the dashboard is destroyed
        // first.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                _setFeatureGuideStep(0);
        });
    }
}

void OstrelDashboard::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The columns are placed by hand, so they mirror only when they are placed again.
    if (event->type() == QEvent::LayoutDirectionChange && m_subscriptionsRow)
        relayoutSubscriptionsRow();
    if (event->type() == QEvent::LocaleChange) {
        // The overlay was given finished strings, so a new language reaches it only through a
        // fresh set for the current step.
        if (AppFeatureGuideOverlay *overlay = featureGuideOverlay(this); overlay && m_featureGuideStep)
            showFeatureGuideStep(overlay, *m_featureGuideStep);
    }
}
