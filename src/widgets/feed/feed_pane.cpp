/*
 * Builds the message feed column and keeps it in step with the controller. Changes in the followed
 * states lead to refresh(), which reads the controller afresh and updates header, chips, list and
 * marks in that order. User actions either change the pane's own state (grouping mode, collapsed
 * groups, ticks) and call refresh(), or start a coroutine through runTask() that asks the
 * controller. The m_shown fields record what the list last displayed, so that updateFeedList() can
 * leave the rows alone, add to them, update them or reset them. Code that changes how rows are
 * arranged or worded must set m_feedListBuilt to false before refresh(), or the old rows stay.
 */
#include "widgets/feed/feed_pane.h"

#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "state/ostrel_controller.h"
#include "widgets/common/bare_layout.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/styled_label.h"
#include "widgets/feed/feed_card.h"
#include "widgets/feed/feed_list_delegate.h"
#include "widgets/feed/feed_list_footer.h"
#include "widgets/feed/feed_list_model.h"
#include "widgets/feed/feed_list_view.h"
#include "widgets/feed/feed_realtime_banner.h"
#include "widgets/feed/feed_subscription_chips.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A gap is a widget rather than layout spacing so that it can be hidden along with the part it
// belongs to, as updateFeedHeader() does with m_subtitleGap and m_bannerGap.
QWidget *gap(int height, QWidget *parent) {
    auto *spacer = new QWidget(parent);
    spacer->setFixedHeight(height);
    spacer->setAttribute(Qt::WA_TransparentForMouseEvents);
    return spacer;
}

} // namespace

// The panel starts with no child and gets the finished column through setChild(). The widgets come
// first because retranslate() and refresh() use them without null checks.
FeedPane::FeedPane(OstrelController &controller, Options options, QWidget *parent)
    : GlassPanel(nullptr, QMargins(12, 18, 12, 10), parent), m_controller(controller),
      m_options(std::move(options)) {
    setObjectName(QStringLiteral("feedPane"));
    const AppTheme &theme = buildAppTheme();
    auto *content = new QWidget(this);
    QVBoxLayout *column = makeBareColumn(content);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_feedTitle = new QLabel(content);
    m_feedTitle->setObjectName(QStringLiteral("feedTitle"));
    theme.text.headlineMedium.applyTo(m_feedTitle);
    m_feedTitle->setMinimumWidth(0);
    // With the Ignored policy the title's text width does not count in the layout, so a long title
    // is cut short instead of widening the pane or pushing the action buttons out.
    m_feedTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_feedTitle, 1);
    m_feedSpinner = new AppProgressRing(18, 2, content);
    m_feedSpinner->setObjectName(QStringLiteral("feedLoadingIndicator"));
    header->addWidget(m_feedSpinner);

    const auto actionButton = [](const QString &name, AppIconGlyph glyph, QWidget *parent) {
        return makeAppIconButton(name, glyph, AppColors::onSurfaceVariant, 20, 36, parent);
    };
    // Three action rows share the header. updateFeedHeader() shows exactly one of them: this one
    // when signed out, otherwise the normal or the selection row, depending on
    // m_feedSelectionMode.
    m_actionsSignedOut = new QWidget(content);
    QHBoxLayout *signedOutRow = makeBareRow(m_actionsSignedOut);
    m_signedOutSelectButton = actionButton(QStringLiteral("feedSelectButtonSignedOut"),
                                           AppIconGlyph::checklist, m_actionsSignedOut);
    m_signedOutClearButton = actionButton(QStringLiteral("feedClearButtonSignedOut"),
                                          AppIconGlyph::sweepDelete, m_actionsSignedOut);
    // These two have no click handler. They stay disabled and hold the place of the real buttons,
    // with a tooltip saying that sign-in comes first.
    m_signedOutSelectButton->setEnabled(false);
    m_signedOutClearButton->setEnabled(false);
    signedOutRow->addWidget(m_signedOutSelectButton);
    signedOutRow->addWidget(m_signedOutClearButton);

    m_actionsNormal = new QWidget(content);
    QHBoxLayout *normalRow = makeBareRow(m_actionsNormal);
    m_selectButton =
        actionButton(QStringLiteral("feedSelectButton"), AppIconGlyph::checklist, m_actionsNormal);
    m_clearButton =
        actionButton(QStringLiteral("feedClearButton"), AppIconGlyph::sweepDelete, m_actionsNormal);
    normalRow->addWidget(m_selectButton);
    normalRow->addWidget(m_clearButton);
    connect(m_selectButton, &QToolButton::clicked, this, [this] { _enterFeedSelectionMode(); });
    connect(m_clearButton, &QToolButton::clicked, this,
            [this] { runTask(this, _confirmClearFeed(), "feed clearing"); });

    m_actionsSelection = new QWidget(content);
    QHBoxLayout *selectionRow = makeBareRow(m_actionsSelection);
    m_selectedCountLabel =
        makeStyledLabel(QStringLiteral("feedSelectedCount"), theme.text.labelMedium, m_actionsSelection);
    selectionRow->addWidget(m_selectedCountLabel);
    selectionRow->addSpacing(4);
    m_selectAllButton =
        actionButton(QStringLiteral("feedSelectAllButton"), AppIconGlyph::selectAll, m_actionsSelection);
    m_deleteSelectedButton = actionButton(QStringLiteral("feedDeleteSelectedButton"),
                                          AppIconGlyph::deleteOutline, m_actionsSelection);
    m_cancelSelectionButton =
        actionButton(QStringLiteral("feedCancelSelectionButton"), AppIconGlyph::close, m_actionsSelection);
    selectionRow->addWidget(m_selectAllButton);
    selectionRow->addWidget(m_deleteSelectedButton);
    selectionRow->addWidget(m_cancelSelectionButton);
    // This takes the controller's items, not the model's rows, so items inside collapsed groups
    // are ticked too.
    connect(m_selectAllButton, &QToolButton::clicked, this, [this] {
        _selectVisibleFeedItems(m_controller.isAuthenticated() ? m_controller.feedItems()
                                                               : QList<FeedItem>());
    });
    connect(m_deleteSelectedButton, &QToolButton::clicked, this,
            [this] { runTask(this, _confirmDeleteFeedItems(m_selectedFeedItemIds), "feed deletion"); });
    connect(m_cancelSelectionButton, &QToolButton::clicked, this, [this] { _exitFeedSelectionMode(); });
    header->addWidget(m_actionsSignedOut);
    header->addWidget(m_actionsNormal);
    header->addWidget(m_actionsSelection);
    column->addLayout(header);

    m_subtitleGap = gap(8, content);
    column->addWidget(m_subtitleGap);
    m_feedSubtitle = new QLabel(content);
    m_feedSubtitle->setObjectName(QStringLiteral("feedSubtitle"));
    m_feedSubtitle->setWordWrap(true);
    theme.text.bodyMedium.applyTo(m_feedSubtitle);
    column->addWidget(m_feedSubtitle);
    column->addWidget(gap(12, content));

    m_modeSelector = new AppSegmentedControl(AppSegmentedControl::Density::compact, content);
    m_modeSelector->setObjectName(QStringLiteral("feedGroupingModeSelector"));
    // Segment order is tied to the values of FeedGroupingMode: a chosen index is cast to the enum,
    // and updateFeedHeader() casts the mode back to an index. Reordering the segments means
    // reordering the enum and the labels in retranslate().
    m_modeSelector->addSegment(AppIconGlyph::clock, QString(), QStringLiteral("feedModeTime"), 16);
    m_modeSelector->addSegment(AppIconGlyph::tag, QString(), QStringLiteral("feedModeKeywords"), 16);
    m_modeSelector->addSegment(AppIconGlyph::source, QString(), QStringLiteral("feedModeSource"), 16);
    m_modeSelector->setCurrentIndex(0);
    connect(m_modeSelector, &AppSegmentedControl::segmentChosen, this,
            [this](int index) { _setFeedGroupingMode(FeedGroupingMode(index)); });
    column->addWidget(m_modeSelector, 0, Qt::AlignLeft);
    column->addWidget(gap(12, content));

    m_banner = new FeedRealtimeBanner(
        [this] { runTask(this, _showUnseenRealtimeMessages(), "showing new messages"); }, content);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(10, 8, 10, 8);
    bannerRow->setSpacing(0);
    auto *arrow = new QLabel(m_banner);
    arrow->setPixmap(
        appIconPixmap(AppIconGlyph::arrowUpward, 17, QColor(0x16, 0x8A, 0xCD), devicePixelRatioF()));
    bannerRow->addWidget(arrow);
    bannerRow->addSpacing(7);
    m_bannerCount = new QLabel(m_banner);
    m_bannerCount->setObjectName(QStringLiteral("feedRealtimeBannerCount"));
    theme.text.labelLarge.withColor(QColor(0x16, 0x8A, 0xCD)).applyTo(m_bannerCount);
    bannerRow->addWidget(m_bannerCount, 1);
    m_bannerAction = new QLabel(m_banner);
    theme.text.labelLarge.withColor(QColor::fromRgba(AppColors::primary))
        .withWeight(700)
        .applyTo(m_bannerAction);
    bannerRow->addWidget(m_bannerAction);
    column->addWidget(m_banner);
    // Kept as a member because it is hidden together with the banner; otherwise 10 blank pixels
    // would remain above the search row.
    m_bannerGap = gap(10, content);
    column->addWidget(m_bannerGap);

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);
    m_searchField = new QLineEdit(content);
    m_searchField->setObjectName(QStringLiteral("feedSearchField"));
    m_searchField->addAction(appIcon(AppIconGlyph::search, QColor::fromRgba(AppColors::onSurfaceVariant)),
                             QLineEdit::LeadingPosition);
    m_searchField->setClearButtonEnabled(false);
    // The keyword is copied into the field only here. refresh() never writes the field, so text
    // typed but not yet submitted survives updates arriving in the background.
    m_searchField->setText(m_controller.searchKeyword());
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] {
        if (m_controller.isAuthenticated())
            runTask(this, _submitSearch(), "feed search");
    });
    m_searchButton = new QPushButton(content);
    m_searchButton->setObjectName(QStringLiteral("feedSearchButton"));
    m_searchButton->setProperty("variant", QStringLiteral("filled"));
    m_searchButton->setCursor(Qt::PointingHandCursor);
    connect(m_searchButton, &QPushButton::clicked, this,
            [this] { runTask(this, _submitSearch(), "feed search"); });
    searchRow->addWidget(m_searchField, 1);
    searchRow->addWidget(m_searchButton);
    column->addLayout(searchRow);
    column->addWidget(gap(12, content));

    m_chips = new FeedSubscriptionChips(content);
    connect(m_chips, &FeedSubscriptionChips::chosen, this, [this](std::optional<qint64> id) {
        runTask(this, selectSubscription(id), "subscription filter");
    });
    column->addWidget(m_chips);
    column->addWidget(gap(16, content));

    m_feedBody = new QStackedWidget(content);
    m_feedBody->setObjectName(QStringLiteral("feedBody"));
    m_feedLoadingPage = new QWidget(m_feedBody);
    auto *loadingColumn = new QVBoxLayout(m_feedLoadingPage);
    auto *loadingRing = new AppProgressRing(36, 4, m_feedLoadingPage);
    loadingRing->setObjectName(QStringLiteral("feedListLoading"));
    loadingColumn->addWidget(loadingRing, 0, Qt::AlignCenter);
    m_feedBody->addWidget(m_feedLoadingPage);
    m_feedEmptyPage = new QScrollArea(m_feedBody);
    m_feedEmptyPage->setObjectName(QStringLiteral("feedEmptyPage"));
    m_feedEmptyPage->setFrameShape(QFrame::NoFrame);
    // The holder follows the viewport's width, and when the window is too low for the empty
    // state's fixed height the page scrolls.
    m_feedEmptyPage->setWidgetResizable(true);
    m_feedEmptyPage->viewport()->setAutoFillBackground(false);
    m_feedBody->addWidget(m_feedEmptyPage);

    m_feedList = new FeedListView(m_feedBody);
    m_feedList->setObjectName(QStringLiteral("feedList"));
    m_feedList->setAccessibleName(QStringLiteral("feed"));
    m_feedList->setFrameShape(QFrame::NoFrame);
    // Rows can be much taller than a scroll step, so the list moves by pixels, 24 at a time,
    // rather than jumping from row to row.
    m_feedList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_feedList->verticalScrollBar()->setSingleStep(24);
    m_feedList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Qt's own selection is off because ticks and the open item are marks in the model, set by
    // updateMarks(). Two kinds of selection would compete for the same taps.
    m_feedList->setSelectionMode(QAbstractItemView::NoSelection);
    m_feedList->setMouseTracking(true);
    // Uniform sizes would let the view measure one row and use its height for all of them. Adjust
    // makes it lay the rows out again when its size changes.
    m_feedList->setUniformItemSizes(false);
    m_feedList->setResizeMode(QListView::Adjust);
    m_feedList->viewport()->setAutoFillBackground(false);
    m_feedModel = new FeedListModel(this);
    // The model is the pane's child, so the pane outlives it.
    m_feedModel->timeText = [this](const QDateTime &instant) { return formatFeedTime(this, instant, now()); };
    m_feedDelegate = new FeedListDelegate(m_feedList);
    m_feedList->setModel(m_feedModel);
    m_feedList->setItemDelegate(m_feedDelegate);
    connect(m_feedDelegate, &FeedListDelegate::itemTapped, this, [this](int row) {
        const FeedItem *item = m_feedModel->itemAt(row);
        if (!item)
            return;
        if (m_feedSelectionMode)
            _toggleFeedItemSelection(item->id());
        else
            Q_EMIT itemChosen(*item);
    });
    // A long press starts selection with that row ticked. On a row that is already ticked it
    // changes nothing, since _enterFeedSelectionMode() only adds ticks.
    connect(m_feedDelegate, &FeedListDelegate::itemLongPressed, this, [this](int row) {
        if (const FeedItem *item = m_feedModel->itemAt(row))
            _enterFeedSelectionMode(item->id());
    });
    // Deletes this one item after the usual confirmation. Ticks on other items are neither
    // included nor lost.
    connect(m_feedDelegate, &FeedListDelegate::itemDeleteRequested, this, [this](int row) {
        if (const FeedItem *item = m_feedModel->itemAt(row))
            runTask(this, _confirmDeleteFeedItems({item->id()}), "feed deletion");
    });
    connect(m_feedDelegate, &FeedListDelegate::headerTapped, this,
            [this](const QString &key) { _toggleFeedGroup(key); });
    m_feedBody->addWidget(m_feedList);
    column->addWidget(m_feedBody, 1);

    setChild(content);
    // The order matters: retranslate() sets the banner's action text, which refresh() then reads
    // for the banner's accessible name. Following the states comes last, when the widgets that
    // refresh() touches exist.
    retranslate();
    m_controller.follow(
        this, {&m_controller.sessionState(), &m_controller.feedState(), &m_controller.subscriptionsState()},
        [this] { refresh(); });
    refresh();
}

// Only the marks change, so rows, their sizes and the scroll position are left alone. An empty
// value means that no item is open.
void FeedPane::setOpenItem(std::optional<qint64> itemId) {
    if (itemId == m_openItemId)
        return;
    m_openItemId = itemId;
    updateMarks();
}

// The one clock for the pane: the row time texts and the timeline both use it, so a clock passed
// in the options governs them together.
QDateTime FeedPane::now() const {
    return m_options.now ? m_options.now() : QDateTime::currentDateTime();
}

// Without a sign-in callback in the options the button does nothing.
void FeedPane::signIn() {
    if (m_options.signIn)
        runTask(this, m_options.signIn(), "sign-in");
}

// The pane may have been built before it was placed in its final window, so window() is looked up
// again whenever it is shown.
void FeedPane::showEvent(QShowEvent *event) {
    GlassPanel::showEvent(event);
    fitEmptyStateToWindow();
}

// The filter only watches for resizes. The event goes on to the base class, so the window still
// handles it itself.
bool FeedPane::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_followedWindow && event->type() == QEvent::Resize)
        fitEmptyStateToWindow();
    return GlassPanel::eventFilter(watched, event);
}

// The empty state's box is 45 % of the window's height, as the window is now.
void FeedPane::fitEmptyStateToWindow() {
    // window() changes when the pane is moved to another parent, so the event filter moves along
    // with it; otherwise the old window would keep driving the height. A pane that is itself the
    // window does not filter itself.
    QWidget *top = window();
    if (top != m_followedWindow) {
        if (m_followedWindow)
            m_followedWindow->removeEventFilter(this);
        m_followedWindow = top;
        if (top != this)
            top->installEventFilter(this);
    }
    // There is no empty state until updateFeedList() first builds one. A window 800 pixels high
    // gives a box of 360.
    if (m_feedEmptyState)
        m_feedEmptyState->setFixedHeight(qRound(top->height() * 0.45));
}

void FeedPane::changeEvent(QEvent *event) {
    GlassPanel::changeEvent(event);
    // Besides the fixed labels, worded content is cached in several places. Each cache is dropped
    // before refresh(), which would otherwise find revision, filter and empty case unchanged and
    // keep the texts of the old language. Clearing m_feedEmptyCase makes the comparison there
    // fail, so the empty page is rebuilt.
    if (event->type() == QEvent::LocaleChange) {
        retranslate();
        m_chips->invalidate();
        m_feedListBuilt = false;
        m_feedDelegate->clearSizeCache(); // previews are worded anew
        m_feedEmptyCase.clear();
        refresh();
    }
}

void FeedPane::retranslate() {
    // Sets only the texts that do not depend on the feed. Counts, the subtitle and the empty state
    // are worded in refresh(), so a language change needs both calls, this one first.
    m_feedTitle->setText(l10n(this, QStringLiteral("消息信息流")));
    const QString signInFirst = l10n(this, QStringLiteral("登录后可操作"));
    setAppToolTip(m_signedOutSelectButton, signInFirst);
    setAppToolTip(m_signedOutClearButton, signInFirst);
    setAppToolTip(m_selectButton,
                  appText(this, QStringLiteral("多选消息"), QStringLiteral("Select messages")));
    setAppToolTip(m_clearButton, appText(this, QStringLiteral("清理消息"), QStringLiteral("Clear messages")));
    setAppToolTip(m_selectAllButton, appText(this, QStringLiteral("全选"), QStringLiteral("Select all")));
    setAppToolTip(m_deleteSelectedButton, l10n(this, QStringLiteral("删除消息")));
    setAppToolTip(m_cancelSelectionButton, appText(this, QStringLiteral("取消"), QStringLiteral("Cancel")));
    m_modeSelector->setSegmentLabel(0, l10n(this, QStringLiteral("时间")));
    m_modeSelector->setSegmentLabel(1, l10n(this, QStringLiteral("关键词")));
    m_modeSelector->setSegmentLabel(2, l10n(this, QStringLiteral("来源")));
    m_bannerAction->setText(l10n(this, QStringLiteral("查看全部")));
    m_searchField->setPlaceholderText(l10n(this, QStringLiteral("搜索订阅匹配内容")));
    m_searchField->setAccessibleName(m_searchField->placeholderText());
    m_searchButton->setText(l10n(this, QStringLiteral("搜索")));
    m_searchButton->setAccessibleName(m_searchButton->text());
}

// ---- updating ----

void FeedPane::refresh() {
    // Safe to call repeatedly: each step compares with or overwrites what is shown. The marks go
    // last so that they apply to the rows just put in place.
    const bool signedOut = !m_controller.isAuthenticated();
    // Ticks outlive reloads: an item that has left the feed stays ticked,
    // is counted and goes with a deletion.
    updateFeedHeader(signedOut);
    m_chips->showSubscriptions(m_controller.subscriptions(), m_controller.selectedSubscriptionId());
    updateFeedList(signedOut);
    updateMarks();
}

void FeedPane::updateFeedHeader(bool signedOut) {
    const QList<FeedItem> &items = m_controller.feedItems();
    const bool loading = m_controller.loadingFeed();
    m_feedSpinner->setVisible(!signedOut && loading);
    m_actionsSignedOut->setVisible(signedOut);
    m_actionsNormal->setVisible(!signedOut && !m_feedSelectionMode);
    m_actionsSelection->setVisible(!signedOut && m_feedSelectionMode);
    // Select, clear and select-all need loaded items and no first-page load in progress, as the
    // feed may be about to change under them.
    const bool available = !signedOut && !items.isEmpty() && !loading;
    m_selectButton->setEnabled(available);
    m_clearButton->setEnabled(available);
    m_selectAllButton->setEnabled(available);
    // This depends on the ticks and not on the items: ticked items may have left the feed and can
    // still be deleted. Being signed out needs no check, as the whole row is hidden then.
    m_deleteSelectedButton->setEnabled(!m_selectedFeedItemIds.isEmpty() && !loading);
    const int ticked = int(m_selectedFeedItemIds.size());
    m_selectedCountLabel->setText(
        appText(this, QStringLiteral("已选 %1").arg(ticked), QStringLiteral("%1 selected").arg(ticked)));

    m_subtitleGap->setVisible(!signedOut);
    m_feedSubtitle->setVisible(!signedOut);
    m_feedSubtitle->setText(
        m_controller.hasSubscriptions()
            ? l10n(this, QStringLiteral("按订阅关键词和来源过滤，只返回当前账号能看到的内容。"))
            : l10n(this, QStringLiteral("未设置订阅关键词，当前展示全部可见消息。")));
    // The mode field decides and the selector follows it. Should this come back as segmentChosen,
    // _setFeedGroupingMode() stops at its equality check, so no loop arises.
    m_modeSelector->setCurrentIndex(int(m_feedGroupingMode));

    const bool banner = !signedOut && m_controller.hasUnseenRealtimeMessages();
    m_banner->setVisible(banner);
    m_bannerGap->setVisible(banner);
    const int unseen = m_controller.unseenRealtimeMessageCount();
    // Visibility comes from hasUnseenRealtimeMessages() and the count only affects the wording. A
    // count of 0 or 1 gives the text without a number; 5 gives "5 new messages".
    m_bannerCount->setText(unseen <= 1 ? l10n(this, QStringLiteral("有新消息"))
                                       : appText(this, QStringLiteral("有 %1 条新消息").arg(unseen),
                                                 QStringLiteral("%1 new messages").arg(unseen)));
    m_banner->setAccessibleName(m_bannerCount->text() + QLatin1Char(' ') + m_bannerAction->text());

    m_searchField->setEnabled(!signedOut);
    m_searchButton->setEnabled(!signedOut && !loading);
}

// Chooses one of three pages: the ring while the first items load, the empty page, or the list.
// With items present a reload keeps the list visible instead of going back to the ring.
void FeedPane::updateFeedList(bool signedOut) {
    static const QList<FeedItem> none;
    // When signed out the pane shows an empty list, whatever items the controller still holds.
    const QList<FeedItem> &items = signedOut ? none : m_controller.feedItems();
    const quint64 generation = m_controller.sessionState().generation();
    // A new session, keyword, filter or sign-in state means a different feed, which should start
    // at its top. Only generation and keyword are recorded here. The old filter and sign-in state
    // are still needed by the comparisons below, so they are recorded after those; recording them
    // here would make a changed filter look unchanged.
    if (generation != m_shownGeneration || m_controller.searchKeyword() != m_shownSearchKeyword ||
        m_controller.selectedSubscriptionId() != m_shownSubscriptionFilter || signedOut != m_shownSignedOut) {
        m_shownGeneration = generation;
        m_shownSearchKeyword = m_controller.searchKeyword();
        m_showTopPending = true;
    }
    if (!signedOut && m_controller.loadingFeed() && items.isEmpty()) {
        m_feedBody->setCurrentWidget(m_feedLoadingPage);
        return;
    }
    if (items.isEmpty()) {
        const bool enabled = m_controller.hasSubscriptions(); // an enabled one
        // A kept session whose check the service never answered has loaded
        // nothing: it fails, with a retry, rather than claim emptiness.
        const std::optional<QString> &unchecked = m_controller.sessionState().uncheckedFailure();
        // Signed out wins over a failed check, which wins over plain emptiness. The failure text
        // is part of the key, so a different failure also rebuilds the page.
        const QString emptyCase = signedOut   ? QStringLiteral("signedOut")
                                  : unchecked ? QStringLiteral("failed:") + *unchecked
                                  : enabled   ? QStringLiteral("noMatches")
                                              : QStringLiteral("noMessages");
        // The page is rebuilt only when the case changes, so repeated refreshes do not replace a
        // button the user may be pressing or reset the page's scroll position.
        if (emptyCase != m_feedEmptyCase || !m_feedEmptyPage->widget()) {
            m_feedEmptyCase = emptyCase;
            const QIcon inbox = appIcon(AppIconGlyph::inbox, QColor::fromRgba(AppColors::primary));
            auto *holder = new QWidget(m_feedEmptyPage->viewport());
            holder->setObjectName(QStringLiteral("feedEmptyHolder"));
            AppEmptyState *state = nullptr;
            if (signedOut) {
                state = new AppEmptyState(
                    inbox, l10n(this, QStringLiteral("首页")),
                    appText(
                        this,
                        QStringLiteral(
                            "首页会集中显示你关心的 Telegram 群和频道消息。比如你订阅了“MacBook”或“客户名”，"
                            "相关消息会出现在这里，方便搜索、筛选和打开详情。"),
                        QStringLiteral(
                            "Home collects Telegram group and channel messages you care about. For "
                            "example, subscribe to \"MacBook\" or a client name, and related messages "
                            "appear here for search, filters, and details.")),
                    appText(this, QStringLiteral("去登录"), QStringLiteral("Sign in")), [this] { signIn(); },
                    holder);
            } else if (unchecked) {
                state = new AppEmptyState(
                    appIcon(AppIconGlyph::errorOutline, QColor::fromRgba(AppColors::error)),
                    l10n(this, *unchecked), QString(), l10n(this, QStringLiteral("重试")),
                    [this] { runTask(this, m_controller.refreshSession(), "session check"); }, holder);
            } else {
                // Both kinds of emptiness offer the same retry, which loads the first page again.
                // Inside this block the name hides the refresh() method.
                const auto refresh = [this] { runTask(this, _loadFeed(true), "feed reload"); };
                state =
                    enabled
                        ? new AppEmptyState(
                              inbox, l10n(this, QStringLiteral("没有匹配内容")),
                              l10n(this, QStringLiteral("可以切换订阅、修改关键词，或者稍后再刷新看看。")),
                              l10n(this, QStringLiteral("刷新")), refresh, holder)
                        : new AppEmptyState(
                              inbox, l10n(this, QStringLiteral("暂无消息")),
                              l10n(this, QStringLiteral("当前会展示全部可见消息，可以稍后再刷新看看。")),
                              l10n(this, QStringLiteral("刷新")), refresh, holder);
            }
            state->setObjectName(unchecked && !signedOut ? QStringLiteral("feedFailedState")
                                                         : QStringLiteral("feedEmptyState"));
            auto *holderColumn = new QVBoxLayout(holder);
            holderColumn->setContentsMargins(0, 0, 0, 0);
            // Set before the call below, which sizes whatever this field points to; the new state
            // would otherwise appear at its natural height.
            m_feedEmptyState = state;
            fitEmptyStateToWindow();
            holderColumn->addWidget(state);
            holderColumn->addStretch(1);
            // The scroll area takes ownership of the holder and deletes the previous one, along
            // with its empty state.
            m_feedEmptyPage->setWidget(holder);
        }
        m_feedBody->setCurrentWidget(m_feedEmptyPage);
        // The model keeps its old rows behind this page. Recording the sign-in state makes the
        // comparison below fail after the next sign-in, so the rows are brought up to date even if
        // the item revision has not moved.
        m_shownSignedOut = signedOut;
        return;
    }
    // Forgetting the case makes the next empty spell build a new page.
    m_feedEmptyCase.clear();
    m_feedBody->setCurrentWidget(m_feedList);
    const QList<SubscriptionRecord> &subscriptions = m_controller.subscriptions();
    const std::optional<qint64> filter = m_controller.selectedSubscriptionId();
    const FeedItemsChange &change = m_controller.feedState().lastItemsChange();
    // isSharedWith() compares the lists' storage, not their contents, so it is cheap.
    // m_shownSubscriptions holds a share of that storage, so a change in the controller's list
    // detaches it and shows up here. Equal contents in other storage merely cost one extra update.
    const bool same = m_feedListBuilt && change.revision == m_shownItemsRevision &&
                      subscriptions.isSharedWith(m_shownSubscriptions) &&
                      filter == m_shownSubscriptionFilter && m_shownSignedOut == signedOut;
    if (same) {
        // Loading another page changes flags without changing items, so the footer is brought up
        // to date even when the rows stay.
        updateFooter();
        return;
    }
    // A new mode, a collapsed group or new texts arrange the rows anew; any
    // other change updates the rows that changed.
    const bool rearranged = !m_feedListBuilt;
    // The shortcut holds only if the last change explains the whole difference: exactly one
    // revision further, and the old count plus the added count gives the new one, such as 50 shown
    // and 20 added for 70. If two changes came between refreshes, only the last is known, and all
    // rows are arranged again.
    const bool onlyAdded = !rearranged && !signedOut && change.kind != FeedItemsChange::Kind::replaced &&
                           change.revision == m_shownItemsRevision + 1 &&
                           items.size() == m_shownItemCount + change.count &&
                           subscriptions.isSharedWith(m_shownSubscriptions) &&
                           filter == m_shownSubscriptionFilter && m_shownSignedOut == signedOut;
    m_feedListBuilt = true;
    m_shownItemCount = items.size();
    m_shownItemsRevision = change.revision;
    m_shownSubscriptions = subscriptions;
    m_shownSubscriptionFilter = filter;
    m_shownSignedOut = signedOut;
    // addRows() may still refuse, leaving the model as it was, and the full arrangement takes
    // over.
    if (!onlyAdded || !addRows(items, change))
        arrangeRows(items, rearranged);
    updateFooter();
    // Scrolling comes after the rows are in place. While a load is running the request stays
    // pending, because the rows shown may still belong to the old feed. After a new search the
    // list goes to the top now and once more when the result is in.
    if (m_showTopPending) {
        m_feedList->scrollToTop();
        m_showTopPending = m_controller.loadingFeed();
    }
}

void FeedPane::arrangeRows(const QList<FeedItem> &items, bool rearranged) {
    const QList<SubscriptionRecord> &subscriptions = m_controller.subscriptions();
    const std::optional<qint64> filter = m_controller.selectedSubscriptionId();
    // The time is read once, so all rows are placed against the same instant even if midnight
    // passes during the work.
    const FeedTimeline timeline(items, now().toMSecsSinceEpoch());
    QList<FeedRow> rows;
    if (m_feedGroupingMode == FeedGroupingMode::timeDesc) {
        rows = chronologicalFeedRows(timeline);
    } else {
        // Only the grouped modes need to know which subscription an item belongs to. Collapsed
        // groups are applied last, when the tree is flattened into rows.
        const FeedSubscriptionAssignment assignment(items, subscriptions, filter);
        const QList<FeedGroupNode> nodes = buildFeedGroups(
            timeline, subscriptions, assignment, m_feedGroupingMode, l10n(this, QStringLiteral("全部消息")));
        rows = flattenFeedGroups(nodes, m_collapsedFeedGroupKeys, m_feedGroupingMode);
    }
    // Rows refer to items by index, so the two always go to the model together.
    if (rearranged)
        m_feedModel->resetRows(items, std::move(rows));
    else
        m_feedModel->setRows(items, std::move(rows));
}

// Tries to add rows at one edge without arranging the rest. It changes the model only in its last
// step, so a false return leaves the caller free to arrange everything.
bool FeedPane::addRows(const QList<FeedItem> &items, const FeedItemsChange &change) {
    // A next page, or items arriving on top: in the chronological rows they
    // usually go below or above every shown row.
    if (m_feedGroupingMode != FeedGroupingMode::timeDesc)
        return false;
    const bool atEnd = change.kind == FeedItemsChange::Kind::appended;
    const qsizetype shown = items.size() - change.count;
    if (shown <= 0)
        return false;
    // Finds the shown item row next to the new ones. At the end it skips the footer row if there
    // is one: of 52 rows with a footer, the last item row is 50, without one 51. For items on top
    // it is row 0.
    const int neighbourRow =
        atEnd ? int(m_feedModel->rowCount()) - (m_feedModel->footerRow() < 0 ? 1 : 2) : 0;
    const FeedItem *neighbour = m_feedModel->itemAt(neighbourRow);
    if (!neighbour)
        return false;
    // The neighbour's index in the new list. Items added at the end leave it as it was, while
    // items on top shift it: with 3 new ones, index 0 becomes 3.
    const qsizetype position = atEnd ? m_feedModel->rowAt(neighbourRow).itemIndex
                                     : m_feedModel->rowAt(neighbourRow).itemIndex + change.count;
    QList<FeedRow> rows =
        chronologicalRowsOfAdded(items, change.count, atEnd, position, now().toMSecsSinceEpoch());
    if (rows.isEmpty())
        return false;
    // Only the added slice is passed on. With 50 shown and 20 added, that is items 50 to 69 at the
    // end, or items 0 to 19 on top.
    m_feedModel->addItemRows(atEnd ? items.mid(shown) : items.mid(0, change.count), std::move(rows), atEnd);
    return true;
}

// The footer is a real widget laid over a model row and is created on demand. The view drops it
// when that row goes or the model is reset, so it is looked up each time and never kept in a
// field.
void FeedPane::updateFooter() {
    const int row = m_feedModel->footerRow();
    if (row < 0)
        return;
    const QModelIndex index = m_feedModel->index(row);
    auto *footer = qobject_cast<FeedListFooter *>(m_feedList->indexWidget(index));
    if (!footer) {
        // No parent is needed, as setIndexWidget() hands the footer to the view. The row height is
        // set first, so that the row has room for it.
        footer = new FeedListFooter;
        connect(footer, &FeedListFooter::loadMoreRequested, this,
                [this] { runTask(this, _loadFeed(false), "next feed page"); });
        m_feedDelegate->setFooterHeight(FeedListFooter::kHeight);
        m_feedList->setIndexWidget(index, footer);
    }
    footer->showState(m_controller.loadingMore(), m_controller.canLoadMore(),
                      !m_controller.feedItems().isEmpty());
}

void FeedPane::updateMarks() {
    QSet<qint64> ticked(m_selectedFeedItemIds.begin(), m_selectedFeedItemIds.end());
    m_feedModel->setMarks(m_openItemId, std::move(ticked), m_feedSelectionMode);
}

// ---- grouping ----

void FeedPane::_setFeedGroupingMode(FeedGroupingMode mode) {
    // The early return avoids a reset of the rows, which would lose the reading position for
    // nothing.
    if (mode == m_feedGroupingMode)
        return;
    m_feedGroupingMode = mode;
    m_feedListBuilt = false;
    refresh();
}

void FeedPane::_toggleFeedGroup(const QString &key) {
    // remove() returns true if the key was there, meaning that the group was collapsed and now
    // opens; otherwise it is added. As only collapsed keys are stored, a group not seen before
    // starts open.
    if (!m_collapsedFeedGroupKeys.remove(key))
        m_collapsedFeedGroupKeys.insert(key);
    m_feedListBuilt = false;
    refresh();
}

// ---- selection ----

void FeedPane::_enterFeedSelectionMode(std::optional<qint64> itemId) {
    m_feedSelectionMode = true;
    // The list holds each id once. _toggleFeedItemSelection() relies on this, since it removes a
    // single occurrence.
    if (itemId && !m_selectedFeedItemIds.contains(*itemId))
        m_selectedFeedItemIds.append(*itemId);
    refresh();
}

void FeedPane::_toggleFeedItemSelection(qint64 itemId) {
    if (!m_selectedFeedItemIds.removeOne(itemId))
        m_selectedFeedItemIds.append(itemId);
    // Unticking the last item leaves selection mode, though the header button can enter it with
    // nothing ticked.
    if (m_selectedFeedItemIds.isEmpty())
        m_feedSelectionMode = false;
    refresh();
}

void FeedPane::_selectVisibleFeedItems(const QList<FeedItem> &items) {
    m_feedSelectionMode = true;
    // Starts from nothing, so ticks on items that have left the feed are dropped here.
    m_selectedFeedItemIds.clear();
    for (const FeedItem &item : items) {
        if (!m_selectedFeedItemIds.contains(item.id()))
            m_selectedFeedItemIds.append(item.id());
    }
    refresh();
}

void FeedPane::_exitFeedSelectionMode() {
    m_feedSelectionMode = false;
    m_selectedFeedItemIds.clear();
    refresh();
}

// The ids come by value because the coroutine outlives the call: ticks can change while the dialog
// is open, and what was confirmed must be what is deleted. Ids that are not positive and repeats
// are left out, so 5, 5, 0, 7 becomes 5, 7 and the dialog says 2.
QCoro::Task<> FeedPane::_confirmDeleteFeedItems(QList<qint64> itemIds) {
    QList<qint64> ids;
    for (qint64 id : itemIds) {
        if (id > 0 && !ids.contains(id))
            ids.append(id);
    }
    if (ids.isEmpty())
        co_return;
    const int n = int(ids.size());
    const QString text =
        n == 1 ? appText(this, QStringLiteral("删除这条消息后，首页和收藏中都不会再显示。"),
                         QStringLiteral(
                             "After deleting this message, it will no longer appear in Home or Saved."))
               : appText(this, QStringLiteral("将删除选中的 %1 条消息，首页和收藏中都不会再显示。").arg(n),
                         QStringLiteral("This will delete %1 selected messages from Home and Saved.").arg(n));
    const QString title = l10n(this, QStringLiteral("删除消息"));
    const QString cancel = appText(this, QStringLiteral("取消"), QStringLiteral("Cancel"));
    const QString confirm = l10n(this, QStringLiteral("删除"));
    const QIcon icon = appIcon(AppIconGlyph::deleteOutline, QColor::fromRgba(AppColors::onPrimary));
    // Created before the first wait and used for both of them, as the code after each wait touches
    // the pane again. A further co_await here should go through it as well.
    const TaskContext context(this);
    const bool yes = co_await context.guard(showAppConfirmDialog(this, title, text, cancel, confirm, icon));
    if (!yes)
        co_return;
    try {
        co_await context.guard(m_controller.deleteFeedItems(ids));
    } catch (const OstrelApiException &error) {
        showAppSnackBar(this, error);
        co_return;
    }
    // Only the deleted ids lose their ticks. Those set on other items remain and keep selection
    // mode on.
    for (qint64 id : ids)
        m_selectedFeedItemIds.removeOne(id);
    if (m_selectedFeedItemIds.isEmpty())
        m_feedSelectionMode = false;
    // Reached only after the controller has deleted the items; a refusal or an error has returned
    // by now.
    Q_EMIT itemsDeleted(ids);
    refresh();
    showAppSnackBar(this,
                    n == 1 ? appText(this, QStringLiteral("消息已删除"), QStringLiteral("Message deleted."))
                           : appText(this, QStringLiteral("已删除 %1 条消息").arg(n),
                                     QStringLiteral("%1 messages deleted.").arg(n)));
}

QCoro::Task<> FeedPane::_confirmClearFeed() {
    const QString title = appText(this, QStringLiteral("清理消息"), QStringLiteral("Clear messages"));
    const QString text =
        appText(this, QStringLiteral("将删除首页当前账号的全部消息记录，收藏和浏览记录也会一起清理。"),
                QStringLiteral("This will delete all Home messages for this account, including saved "
                               "and viewed records."));
    const QString cancel = appText(this, QStringLiteral("取消"), QStringLiteral("Cancel"));
    const QString confirm = appText(this, QStringLiteral("清理"), QStringLiteral("Clear"));
    const QIcon icon = appIcon(AppIconGlyph::sweepDelete, QColor::fromRgba(AppColors::onPrimary));
    const TaskContext context(this);
    const bool yes = co_await context.guard(showAppConfirmDialog(this, title, text, cancel, confirm, icon));
    if (!yes)
        co_return;
    try {
        co_await context.guard(m_controller.clearFeed());
    } catch (const OstrelApiException &error) {
        showAppSnackBar(this, error);
        co_return;
    }
    // Here all ticks go, including those of items no longer in the feed, and selection mode ends
    // with them.
    m_feedSelectionMode = false;
    m_selectedFeedItemIds.clear();
    Q_EMIT feedCleared();
    refresh();
    showAppSnackBar(this, appText(this, QStringLiteral("消息已清理"), QStringLiteral("Messages cleared.")));
}

// A failure passes on to runTask(), which only logs it; the controller has
// already reset its flags.
QCoro::Task<> FeedPane::_loadFeed(bool firstPage) {
    // Nothing after this wait uses the pane, so it needs no TaskContext, unlike the requests that
    // report their own errors.
    co_await m_controller.loadFeed(firstPage);
}

// ---- search, filter, banner ----

QCoro::Task<> FeedPane::_submitSearch() {
    if (!m_controller.isAuthenticated()) {
        // Signed out, the request turns into a sign-in. The search is not taken up again
        // afterwards and has to be submitted once more.
        if (m_options.signIn)
            co_await m_options.signIn();
        co_return;
    }
    const QString text = m_searchField->text();
    try {
        // On an error the field keeps its text, so the same search can be sent again.
        co_await TaskContext(this).guard(m_controller.applySearch(text));
    } catch (const OstrelApiException &error) {
        showAppSnackBar(this, error);
    }
}

// An empty id is passed on as it is, for no single subscription. The chips are not set here:
// refresh() draws them from the controller's selected id, so they show what the controller holds.
QCoro::Task<> FeedPane::selectSubscription(std::optional<qint64> subscriptionId) {
    try {
        co_await TaskContext(this).guard(m_controller.selectSubscription(subscriptionId));
    } catch (const OstrelApiException &error) {
        showAppSnackBar(this, error);
    }
}

QCoro::Task<> FeedPane::_showUnseenRealtimeMessages() {
    // As refresh() never writes the search field, it has to be emptied here. That happens before
    // the request and stays so if the request fails.
    m_searchField->clear();
    try {
        co_await TaskContext(this).guard(m_controller.showUnseenRealtimeMessages());
    } catch (const OstrelApiException &error) {
        showAppSnackBar(this, error);
    }
}
