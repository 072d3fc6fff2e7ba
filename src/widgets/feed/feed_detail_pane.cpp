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
    refresh();
}

void FeedDetailPane::open(const FeedItem &preview) {
    runTask(this, _loadDesktopDetail(preview.id(), preview), "detail load");
}

void FeedDetailPane::forgetItems(const QList<qint64> &itemIds) {
    if (m_itemId && itemIds.contains(*m_itemId))
        clear();
}

void FeedDetailPane::clear() {
    _clearDesktopDetail();
    refresh();
}

void FeedDetailPane::changeEvent(QEvent *event) {
    GlassPanel::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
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
    const quint64 serial = ++m_loadSerial;
    m_itemId = itemId;
    if (preview)
        m_item = std::move(preview);
    m_loading = true;
    m_error.reset();
    Q_EMIT itemChanged(m_itemId);
    updateContent(!m_controller.isAuthenticated());
    std::exception_ptr other;
    try {
        FeedItem fetched = co_await TaskContext(this).guard(m_controller.fetchFeedItem(itemId));
        // Only the answer for the item still open counts.
        if (serial == m_loadSerial)
            m_item = std::move(fetched);
    } catch (const OstrelApiException &error) {
        if (serial == m_loadSerial)
            m_error = error.message();
    } catch (...) {
        other = std::current_exception();
    }
    if (serial == m_loadSerial) {
        m_loading = false;
        m_shownKey.clear();
        updateContent(!m_controller.isAuthenticated());
    }
    if (other)
        std::rethrow_exception(other);
}

void FeedDetailPane::_clearDesktopDetail() {
    const bool hadItem = m_itemId.has_value();
    m_itemId.reset();
    m_item.reset();
    m_loading = false;
    m_error.reset();
    ++m_loadSerial; // a fetch still running for it no longer counts
    if (hadItem)
        Q_EMIT itemChanged(m_itemId);
}

bool FeedDetailPane::itemIsInFeed() const {
    return m_itemId && m_controller.feedState().contains(*m_itemId);
}

void FeedDetailPane::_ensureDesktopSelection() {
    if (itemIsInFeed())
        return;
    if (m_loading || m_selectionScheduled)
        return;
    m_selectionScheduled = true;
    // The timer's context ends it with the pane.
    QTimer::singleShot(0, this, [this] {
        m_selectionScheduled = false;
        const QList<FeedItem> &feed = m_controller.feedItems();
        if (feed.isEmpty() || m_loading || itemIsInFeed()) {
            updateContent(!m_controller.isAuthenticated());
            return;
        }
        open(feed.first());
    });
}

void FeedDetailPane::updateContent(bool signedOut) {
    QString key;
    if (signedOut)
        key = QStringLiteral("signedOut");
    else if (m_loading)
        key = QStringLiteral("loading");
    else if (m_error)
        key = QStringLiteral("error:") + *m_error;
    else if (m_item)
        key = QStringLiteral("item:%1").arg(m_loadSerial);
    else
        key = QStringLiteral("empty");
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
                if (m_options.signIn)
                    runTask(this, m_options.signIn(), "sign-in");
            },
            this);
        content->setObjectName(QStringLiteral("detailSignedOut"));
    } else if (m_loading) {
        content = new QWidget(this);
        auto *column = new QVBoxLayout(content);
        auto *ring = new AppProgressRing(36, 4, content);
        ring->setObjectName(QStringLiteral("detailLoading"));
        column->addWidget(ring, 0, Qt::AlignCenter);
    } else if (m_error) {
        std::function<void()> retry;
        if (m_itemId) {
            const qint64 id = *m_itemId;
            retry = [this, id] { runTask(this, _loadDesktopDetail(id), "detail load"); };
        }
        content = new AppEmptyState(appIcon(AppIconGlyph::errorOutline, QColor::fromRgba(AppColors::error)),
                                    l10n(this, QStringLiteral("详情加载失败")), *m_error,
                                    l10n(this, QStringLiteral("重试")), retry, this);
        content->setObjectName(QStringLiteral("detailError"));
    } else if (m_item) {
        OstrelController *controller = &m_controller;
        // Parented at once: the reader looks its texts up in the window's language.
        content = new FeedDetailContent(
            *m_item, [controller](QString url) { return controller->fetchFeedMedia(std::move(url)); }, this);
    } else {
        content = new AppEmptyState(
            appIcon(AppIconGlyph::article, accent), l10n(this, QStringLiteral("选择一条消息")),
            l10n(this, QStringLiteral("左侧列表选中内容后，这里会展开完整详情。")), QString(), {}, this);
        content->setObjectName(QStringLiteral("detailEmpty"));
    }
    setChild(content); // the old content goes
    m_content = content;
}
