/*
 * Builds the system notifications page and keeps it in step with the controller. A change of the
 * notifications state runs rebuild(), which turns the records into localized tiles, hands them to
 * the list model and picks the loading, empty or list page. Taps come from the delegate or the
 * keyboard through tap() to the action callback. The header button, the empty page's button and a
 * pull past the top of the list all run the same refresh callback, but only the pull shows the
 * ring over the list.
 */
#include "screens/system_notifications_page.h"

#include "base/utils/formatters.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "screens/system_notification_list_model.h"
#include "screens/system_notification_tile_delegate.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/card_list.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// How far a wheel or a drag goes past the top before it refreshes.
constexpr int kWheelPull = 240;
constexpr int kDragPull = 72;

// The callback is taken by value so that the coroutine's frame holds its own copy while it is
// suspended. Without a callback the task finishes at once, so callers need no check.
QCoro::Task<> callRefresh(SystemNotificationsPage::RefreshCallback refresh) {
    if (refresh)
        co_await refresh();
}

} // namespace

QString systemNotificationActionText(SystemNotificationAction action) {
    switch (action) {
    case SystemNotificationAction::notifyBot:
        return QStringLiteral("SystemNotificationAction.notifyBot");
    case SystemNotificationAction::telegramApi:
        return QStringLiteral("SystemNotificationAction.telegramApi");
    case SystemNotificationAction::subscriptions:
        return QStringLiteral("SystemNotificationAction.subscriptions");
    case SystemNotificationAction::appPush:
        return QStringLiteral("SystemNotificationAction.appPush");
    }
    // Reached only for a value that is none of the enumerators.
    return QString();
}

// ---- the page ---------------------------------------------------------------

namespace {

QToolButton *headerButton(const QString &objectName, AppIconGlyph glyph, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(appIcon(glyph, QColor::fromRgba(AppColors::onSurface)));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(44, 44);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

SystemNotificationsPage::SystemNotificationsPage(OstrelController &controller, ActionCallback onAction,
                                                 RefreshCallback onRefresh, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_onAction(std::move(onAction)),
      m_onRefresh(std::move(onRefresh)) {
    setObjectName(QStringLiteral("systemNotificationsPage"));
    // Transparent: the modal's surface shows through.
    setAttribute(Qt::WA_TranslucentBackground);
    const AppTheme &theme = buildAppTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 14, 16, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_back = headerButton(QStringLiteral("systemNotificationsBackButton"), AppIconGlyph::arrowBack, this);
    connect(m_back, &QToolButton::clicked, this, [this] { popAppRoute(this); });
    header->addWidget(m_back, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->setContentsMargins(0, 2, 0, 0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("systemNotificationsTitle"));
    // Plain text keeps the label from reading markup into a translated string.
    m_title->setTextFormat(Qt::PlainText);
    theme.text.headlineMedium.applyTo(m_title);
    m_unread = new QLabel(this);
    m_unread->setObjectName(QStringLiteral("systemNotificationsUnreadCount"));
    m_unread->setTextFormat(Qt::PlainText);
    theme.text.bodyMedium.applyTo(m_unread);
    titles->addWidget(m_title);
    titles->addWidget(m_unread);
    header->addLayout(titles, 1);
    m_refresh = headerButton(QStringLiteral("systemNotificationsRefreshButton"), AppIconGlyph::refresh, this);
    connect(m_refresh, &QToolButton::clicked, this, &SystemNotificationsPage::refresh);
    m_refreshRing = new AppProgressRing(18, 2, m_refresh);
    m_refreshRing->setObjectName(QStringLiteral("systemNotificationsRefreshRing"));
    // The ring is a child of the button but in no layout, so it is centred by hand: (44 - 18) / 2
    // = 13. The button has a fixed size, so this is needed only once.
    m_refreshRing->move((m_refresh->width() - 18) / 2, (m_refresh->height() - 18) / 2);
    m_refreshRing->hide();
    header->addWidget(m_refresh, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addSpacing(12);

    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("systemNotificationsBody"));
    m_loadingPage = new QWidget(m_body);
    m_loadingPage->setObjectName(QStringLiteral("systemNotificationsLoading"));
    auto *loading = new QVBoxLayout(m_loadingPage);
    loading->addWidget(new AppProgressRing(36, 4, m_loadingPage), 0, Qt::AlignCenter);
    m_body->addWidget(m_loadingPage);
    // An empty placeholder that holds the place in the stack until rebuildEmptyState() swaps in
    // the real page.
    m_emptyPage = new QWidget(m_body);
    m_body->addWidget(m_emptyPage);

    auto *listPage = new QWidget(m_body);
    listPage->setObjectName(QStringLiteral("systemNotificationsListPage"));
    auto *listFrame = new QVBoxLayout(listPage);
    listFrame->setContentsMargins(8, 0, 4, 16);
    m_list = new QListView(listPage);
    listFrame->addWidget(m_list);
    m_list->setObjectName(QStringLiteral("systemNotificationsList"));
    setUpCardList(m_list);
    // Tiles differ in height with their body text, and scrolling by whole items would jump by
    // uneven steps.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(24);
    m_model = new SystemNotificationListModel(this);
    m_delegate = new SystemNotificationTileDelegate(m_list, m_model, [this](int row) { tap(row); });
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // Keyboard: Enter on the current tile taps it.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) { tap(index.row()); });
    // A scroll area gets its wheel and mouse events at the viewport, so the filter has to sit
    // there and not on the list.
    m_list->viewport()->installEventFilter(this);
    m_body->addWidget(listPage);
    column->addWidget(m_body, 1);

    // The ring floats over the list outside its layout, so placePullIndicator() has to position
    // it.
    m_pullRing = new AppProgressRing(28, 3, m_list);
    m_pullRing->setObjectName(QStringLiteral("systemNotificationsPullRing"));
    m_pullRing->hide();
    m_wheelReset = new QTimer(this);
    // Each upward wheel step restarts the timer, so steps add up to a pull only when less than 400
    // ms lie between them.
    m_wheelReset->setSingleShot(true);
    m_wheelReset->setInterval(400);
    connect(m_wheelReset, &QTimer::timeout, this, [this] { m_wheelPull = 0; });

    // Only the notifications area: the feed's and the others' changes do not concern the page.
    connect(&m_controller.notificationsState(), &NotificationsState::changed, this,
            &SystemNotificationsPage::rebuild);
    // This comes last because it fills in the texts, the empty page and the rows, and so needs the
    // widgets and the model to exist.
    retranslate();
}

SystemNotificationsPage::~SystemNotificationsPage() = default;

// ---- tables -------------------------------------------------------------------

std::optional<SystemNotificationAction> SystemNotificationsPage::_actionFor(const QString &actionType) {
    // Surrounding spaces are ignored but case is not. Both the singular and the plural for
    // subscriptions are accepted; any other type has no action, which leaves its tile without a
    // button and makes a tap do nothing.
    const QString type = actionType.trimmed();
    if (type == u"notify_bot")
        return SystemNotificationAction::notifyBot;
    if (type == u"telegram_api")
        return SystemNotificationAction::telegramApi;
    if (type == u"subscriptions" || type == u"subscription")
        return SystemNotificationAction::subscriptions;
    if (type == u"app_push")
        return SystemNotificationAction::appPush;
    return std::nullopt;
}

// Returns the untranslated text; rebuild() passes it through l10n(). An empty result means no
// button.
QString SystemNotificationsPage::_actionLabel(const QString &actionType) {
    const std::optional<SystemNotificationAction> action = _actionFor(actionType);
    if (!action)
        return QString();
    switch (*action) {
    case SystemNotificationAction::notifyBot:
        return QStringLiteral("查看 Bot");
    case SystemNotificationAction::telegramApi:
        return QStringLiteral("查看 API");
    case SystemNotificationAction::subscriptions:
        return QStringLiteral("查看订阅");
    case SystemNotificationAction::appPush:
        return QStringLiteral("调整推送");
    }
    return QString();
}

AppIconGlyph SystemNotificationsPage::_iconFor(const QString &actionType) {
    const std::optional<SystemNotificationAction> action = _actionFor(actionType);
    if (!action)
        return AppIconGlyph::mailOutline;
    switch (*action) {
    case SystemNotificationAction::notifyBot:
        return AppIconGlyph::smartToy;
    case SystemNotificationAction::telegramApi:
        return AppIconGlyph::key;
    case SystemNotificationAction::subscriptions:
        return AppIconGlyph::bellRinging;
    case SystemNotificationAction::appPush:
        return AppIconGlyph::phone;
    }
    return AppIconGlyph::mailOutline;
}

// An unknown or empty tone is not an error and falls through to the tertiary colour.
QColor SystemNotificationsPage::_toneColor(const QString &tone) {
    const QString t = tone.trimmed();
    if (t == u"success")
        return QColor::fromRgba(AppColors::primary);
    if (t == u"warning")
        return QColor::fromRgba(AppColors::secondary);
    if (t == u"error")
        return QColor::fromRgba(AppColors::error);
    // The scheme always has a tertiary colour.
    return QColor::fromRgba(AppColors::tertiary);
}

// ---- following the controller ---------------------------------------------------

void SystemNotificationsPage::rebuild() {
    const QList<SystemNotificationRecord> &records = m_controller.systemNotifications();
    const bool loading = m_controller.loadingSystemNotifications();
    m_unread->setText(
        localizeUnreadSystemNotificationCount(this, m_controller.unreadSystemNotificationCount()));
    m_refresh->setEnabled(!loading);
    // The ring sits where the icon is drawn, so the icon is taken away while the ring shows.
    m_refresh->setIcon(loading ? QIcon()
                               : appIcon(AppIconGlyph::refresh, QColor::fromRgba(AppColors::onSurface)));
    m_refreshRing->setVisible(loading);

    QList<SystemNotificationTile> tiles;
    tiles.reserve(records.size());
    for (const SystemNotificationRecord &record : records) {
        SystemNotificationTile tile;
        tile.id = record.id();
        tile.actionType = record.actionType();
        tile.title = localizeSystemNotificationTitle(this, record.title());
        tile.body = localizeSystemNotificationBody(this, record.body());
        tile.time = record.createdAt() ? formatDateTime(*record.createdAt()) : QString();
        const QString label = _actionLabel(record.actionType());
        // An empty label skips the translation and stays empty, which is what tells the delegate
        // to draw no button.
        tile.actionLabel = label.isEmpty() ? QString() : l10n(this, label);
        tile.glyph = _iconFor(record.actionType());
        tile.tone = _toneColor(record.tone());
        // A record counts as unread as long as it has no read time.
        tile.unread = !record.readAt().has_value();
        tiles.append(tile);
    }
    // The position is read before the rows change, since a reset sends the list back to its top.
    // setValue() limits it to the scroll bar's range, so a shorter list is no problem.
    const int scroll = m_list->verticalScrollBar()->value();
    if (m_model->setTiles(std::move(tiles)))
        m_list->verticalScrollBar()->setValue(scroll);

    // Existing rows win over loading: a refresh with rows on screen leaves the list in place, and
    // the loading page shows only when there is nothing else to show.
    if (!records.isEmpty())
        m_body->setCurrentWidget(m_list->parentWidget());
    else
        m_body->setCurrentWidget(loading ? m_loadingPage : m_emptyPage);
}

void SystemNotificationsPage::retranslate() {
    m_title->setText(l10n(this, QStringLiteral("系统消息")));
    m_back->setToolTip(l10n(this, QStringLiteral("返回")));
    m_back->setAccessibleName(m_back->toolTip());
    m_refresh->setToolTip(l10n(this, QStringLiteral("刷新数据")));
    m_refresh->setAccessibleName(m_refresh->toolTip());
    // Reuses the title's text, so the title has to be translated first.
    m_list->setAccessibleName(m_title->text());
    // The empty page is replaced before rebuild() chooses which page to show.
    rebuildEmptyState();
    rebuild();
}

// The texts go in through the constructor, so a change of language means building a new page and
// not updating the old one.
void SystemNotificationsPage::rebuildEmptyState() {
    auto *empty = new AppEmptyState(
        appIcon(AppIconGlyph::markEmailRead, QColor::fromRgba(AppColors::primary)),
        l10n(this, QStringLiteral("暂无系统消息")),
        l10n(this, QStringLiteral("订阅、通知 Bot、Telegram API 与推送状态消息会保存在这里。")),
        l10n(this, QStringLiteral("刷新")), [this] { refresh(); }, m_body);
    // This has to be read before the swap, because removing the current page makes the stack show
    // another one.
    const bool shown = m_body->currentWidget() == m_emptyPage;
    const int at = m_body->indexOf(m_emptyPage);
    // The new page takes the old one's index and pushes it one further. removeWidget() only takes
    // a page out of the stack, so the old one still has to be deleted.
    m_body->insertWidget(at, empty);
    m_body->removeWidget(m_emptyPage);
    delete m_emptyPage;
    m_emptyPage = empty;
    if (shown)
        m_body->setCurrentWidget(m_emptyPage);
}

// ---- actions ----------------------------------------------------------------------

void SystemNotificationsPage::tap(int row) {
    // tileAt() does no range check of its own, so a row that is no longer there has to be stopped
    // here.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const std::optional<SystemNotificationAction> action = _actionFor(m_model->tileAt(row).actionType);
    if (action && m_onAction)
        m_onAction(*action);
}

void SystemNotificationsPage::refresh() {
    // A failed refresh belongs to the loading operation: only logged here.
    runTask(this, callRefresh(m_onRefresh), "system notifications refresh");
}

QCoro::Task<> SystemNotificationsPage::_pullToRefresh() {
    // A second pull while the first still runs is dropped, so the ring has a single owner.
    if (m_pullRefreshing)
        co_return;
    m_pullRefreshing = true;
    // Placed before it is shown, so the ring does not flash at an old position.
    placePullIndicator();
    m_pullRing->show();
    m_pullRing->raise();
    const TaskContext context(this);
    // The failure is caught and held in `outcome` so that the flag and the ring are reset first.
    // If it were thrown straight from here, m_pullRefreshing would stay set and block later pulls.
    const Outcome<void> outcome = co_await context.guard(captureFailure(callRefresh(m_onRefresh)));
    m_pullRefreshing = false;
    m_pullRing->hide();
    // Passes a failure on to runTask() once the page is back to normal.
    outcome.rethrow();
}

void SystemNotificationsPage::placePullIndicator() {
    // Centred across the list, 8 pixels below its top: in a 400 pixel list the 28 pixel ring would
    // start at 186.
    m_pullRing->move((m_list->width() - m_pullRing->width()) / 2, 8);
}

void SystemNotificationsPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placePullIndicator();
}

// Watches for pulls without disturbing the list: events pass on as usual, except the release that
// ends a pull.
bool SystemNotificationsPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_list->viewport())
        return QWidget::eventFilter(watched, event);
    const QScrollBar *bar = m_list->verticalScrollBar();
    // Also true for a list too short to scroll, so it can be pulled as well.
    const bool atTop = bar->value() <= bar->minimum();
    const auto startPull = [this] {
        runTask(this, _pullToRefresh(), "system notifications pull to refresh");
    };
    switch (event->type()) {
    case QEvent::Wheel: {
        const int dy = static_cast<QWheelEvent *>(event)->angleDelta().y();
        // A step downwards, or one that still scrolls the list, starts the count over, so the
        // upward steps that bring the list to its top do not count as a pull.
        if (!atTop || dy <= 0) {
            m_wheelPull = 0;
            break;
        }
        m_wheelPull += dy;
        m_wheelReset->start();
        // A common mouse wheel reports 120 per notch, so two notches upwards at the top refresh.
        if (m_wheelPull >= kWheelPull) {
            m_wheelPull = 0;
            startPull();
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_dragPulled = false;
        // Only a left press made at the top can become a pull; any other press clears the start,
        // so a later move has nothing to measure from.
        m_dragStartY = mouse->button() == Qt::LeftButton && atTop
                           ? std::optional<int>(mouse->position().toPoint().y())
                           : std::nullopt;
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A press at y = 100 becomes a pull once the pointer reaches 172. The flag then stays set
        // until the release, even if the pointer moves back up.
        if (m_dragStartY && mouse->buttons().testFlag(Qt::LeftButton) &&
            mouse->position().toPoint().y() - *m_dragStartY >= kDragPull)
            m_dragPulled = true;
        break;
    }
    case QEvent::MouseButtonRelease: {
        // Kept in a local because the drag state is cleared on each release, whether it was a pull
        // or not.
        const bool pulled = m_dragPulled;
        m_dragStartY.reset();
        m_dragPulled = false;
        if (pulled) {
            // A pull is not a tap on the tile it started on.
            m_delegate->clearPress();
            startPull();
            // Ends the event here, so the delegate never sees the release and cannot report a tap;
            // this is why the press had to be cleared by hand above.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void SystemNotificationsPage::changeEvent(QEvent *event) {
    // Qt sends this event when the widget's locale changes, so the page translates itself again
    // without being rebuilt.
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    QWidget::changeEvent(event);
}
