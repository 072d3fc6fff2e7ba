#include "widgets/feed/feed_detail_pane.h"

#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "network/ostrel_api_exception.h"
#include "state/ostrel_controller.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/progress_ring.h"
#include "widgets/feed/feed_detail_content.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QTimer>
#include <QVBoxLayout>

FeedDetailPane::FeedDetailPane(OstrelController &controller, Options options, QWidget *parent)
    : GlassPanel(nullptr, QMargins(0, 0, 0, 0), parent), m_controller(controller),
      m_options(std::move(options)) {
    setObjectName(QStringLiteral("detailPane"));
    m_controller.follow(this, {&m_controller.sessionState(), &m_controller.feedState()},
                        [this] { refresh(); });
    // Called once directly, so the panel has content before any state changes.
    refresh();
}

// A QCoro task runs at once up to its first wait, so the new id and the loading state are in place
// when this returns.
void FeedDetailPane::open(const FeedItem &preview) {
    runTask(this, _loadDesktopDetail(preview.id(), preview), "detail load");
}

void FeedDetailPane::forgetItems(const QList<qint64> &itemIds) {
    if (m_desktopDetailItemId && itemIds.contains(*m_desktopDetailItemId))
        clear();
}

// With items in the feed, the refresh also schedules opening the first of them, so the panel does
// not stay empty.
void FeedDetailPane::clear() {
    _clearDesktopDetail();
    refresh();
}

void FeedDetailPane::changeEvent(QEvent *event) {
    GlassPanel::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        // The key does not contain the language. Without emptying it, the same state would give
        // the same key and the old texts would stay.
        m_shownKey.clear();
        refresh();
    }
}

void FeedDetailPane::refresh() {
    if (!m_controller.feedItems().isEmpty())
        _ensureDesktopSelection();
    updateContent(!m_controller.isAuthenticated());
}

QCoro::Task<> FeedDetailPane::_loadDesktopDetail(qint64 itemId, std::optional<FeedItem> preview) {
    // Opening item A takes serial 1, say, and opening B before A has answered takes 2. A's answer
    // then finds 1 against 2 and is dropped, whether it is an item or an error.
    const quint64 serial = ++m_loadSerial;
    m_desktopDetailItemId = itemId;
    if (preview)
        m_desktopDetailItem = std::move(preview);
    m_loadingDesktopDetail = true;
    m_desktopDetailError.reset();
    // Listeners hear of the item when its load starts, not when the answer arrives; a retry
    // announces the same id again.
    Q_EMIT itemChanged(m_desktopDetailItemId);
    updateContent(!m_controller.isAuthenticated());
    std::exception_ptr other;
    try {
        FeedItem fetched = co_await TaskContext(this).guard(m_controller.fetchFeedItem(itemId));
        // Only the answer for the item still open counts.
        if (serial == m_loadSerial)
            m_desktopDetailItem = std::move(fetched);
    } catch (const OstrelApiException &error) {
        if (serial == m_loadSerial)
            m_desktopDetailError = error.message();
    } catch (...) {
        // Other failures are held back until the loading state has ended, then thrown on to
        // whoever runs the task. No error text is set for them, so the panel shows the item it
        // holds, such as the preview, or else the empty state.
        other = std::current_exception();
    }
    if (serial == m_loadSerial) {
        m_loadingDesktopDetail = false;
        m_shownKey.clear();
        updateContent(!m_controller.isAuthenticated());
    }
    if (other)
        std::rethrow_exception(other);
}

void FeedDetailPane::_clearDesktopDetail() {
    const bool hadItem = m_desktopDetailItemId.has_value();
    m_desktopDetailItemId.reset();
    m_desktopDetailItem.reset();
    m_loadingDesktopDetail = false;
    m_desktopDetailError.reset();
    // Clearing uses up a serial as well, so serials do not count loads.
    ++m_loadSerial; // a fetch still running for it no longer counts
    if (hadItem)
        Q_EMIT itemChanged(m_desktopDetailItemId);
}

bool FeedDetailPane::itemIsInFeed() const {
    return m_desktopDetailItemId && m_controller.feedState().contains(*m_desktopDetailItemId);
}

// Keeps an item of the feed open. An item from outside the feed is left alone while it loads; the
// next refresh after that replaces it with the first feed item.
void FeedDetailPane::_ensureDesktopSelection() {
    if (itemIsInFeed())
        return;
    if (m_loadingDesktopDetail || m_selectionScheduled)
        return;
    // Several refreshes before the timer fires lead to one selection.
    m_selectionScheduled = true;
    // The timer's context ends it with the pane.
    QTimer::singleShot(0, this, [this] {
        m_selectionScheduled = false;
        const QList<FeedItem> &feed = m_controller.feedItems();
        // The feed may have emptied, or a load or another item may have come in, since the timer
        // was set, so the conditions are checked again.
        if (feed.isEmpty() || m_loadingDesktopDetail || itemIsInFeed()) {
            updateContent(!m_controller.isAuthenticated());
            return;
        }
        open(feed.first());
    });
}

// The order of the cases decides which state wins: signed out before loading, loading before an
// error, an error before an item. The chain that builds the widgets below has the same order and
// must keep it, or a key would stand for the wrong content.
void FeedDetailPane::updateContent(bool signedOut) {
    QString key;
    if (signedOut)
        key = QStringLiteral("signedOut");
    else if (m_loadingDesktopDetail)
        key = QStringLiteral("loading");
    else if (m_desktopDetailError)
        key = QStringLiteral("error:") + *m_desktopDetailError;
    else if (m_desktopDetailItem)
        key = QStringLiteral("item:%1").arg(m_loadSerial);
    else
        key = QStringLiteral("empty");
    // A feed refresh that leaves the state alone ends here, so the open reader keeps its widgets
    // and its scroll position. An item's key, such as "item:3", changes with the serial, not with
    // the item's contents.
    if (key == m_shownKey && m_content)
        return;
    m_shownKey = key;
    const QColor accent = QColor::fromRgba(AppColors::primary);
    QWidget *content = nullptr;
    if (signedOut) {
        content = new AppEmptyState(
            appIcon(AppIconGlyph::article, accent), l10n(this, QStringLiteral("首页")),
            appText(this, QStringLiteral("消息详情会展示原文、来源、时间和媒体内容。"),
                    QStringLiteral("Message details show the original text, source, time, and media.")),
            appText(this, QStringLiteral("去登录"), QStringLiteral("Sign in")),
            [this] {
                // The sign-in option may be empty; a click then does nothing.
                if (m_options.signIn)
                    runTask(this, m_options.signIn(), "sign-in");
            },
            this);
        content->setObjectName(QStringLiteral("detailSignedOut"));
    } else if (m_loadingDesktopDetail) {
        content = new QWidget(this);
        auto *column = new QVBoxLayout(content);
        auto *ring = new AppProgressRing(36, 4, content);
        ring->setObjectName(QStringLiteral("detailLoading"));
        column->addWidget(ring, 0, Qt::AlignCenter);
    } else if (m_desktopDetailError) {
        std::function<void()> retry;
        if (m_desktopDetailItemId) {
            // The id is copied because the member may be reset or changed before the click.
            const qint64 id = *m_desktopDetailItemId;
            retry = [this, id] { runTask(this, _loadDesktopDetail(id), "detail load"); };
        }
        content = new AppEmptyState(appIcon(AppIconGlyph::errorOutline, QColor::fromRgba(AppColors::error)),
                                    l10n(this, QStringLiteral("详情加载失败")), *m_desktopDetailError,
                                    l10n(this, QStringLiteral("重试")), retry, this);
        content->setObjectName(QStringLiteral("detailError"));
    } else if (m_desktopDetailItem) {
        // The fetcher holds the controller, not the pane, so the controller must outlive any use
        // the reader makes of it.
        OstrelController *controller = &m_controller;
        // Parented at once: the reader looks its texts up in the window's language.
        content = new FeedDetailContent(
            *m_desktopDetailItem,
            [controller](QString url) { return controller->fetchFeedMedia(std::move(url)); }, this);
    } else {
        content = new AppEmptyState(
            appIcon(AppIconGlyph::article, accent), l10n(this, QStringLiteral("选择一条消息")),
            l10n(this, QStringLiteral("左侧列表选中内容后，这里会展开完整详情。")), QString(), {}, this);
        content->setObjectName(QStringLiteral("detailEmpty"));
    }
    setChild(content); // the old content goes
    m_content = content;
}
