/*
 * Measures the disk cache and clears it on request, with two flags, m_measuring and m_clearing, as
 * the state behind the whole row. The coroutines change a flag or the size and then call
 * refresh(), which derives the texts, the ring or chevron and the enabled state from them. The
 * constructor starts the first measurement; a tap runs _onTap(), which asks, clears and, on
 * success, measures again through _refreshSize().
 */
#include "widgets/common/cache_settings_tile.h"

#include "base/utils/task_runner.h"
#include "core/cache/app_disk_cache.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/app_icon_view.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

CacheSettingsTile::CacheSettingsTile(QWidget *parent) : QAbstractButton(parent) {
    using namespace AppColors;
    setObjectName(QStringLiteral("cacheSettingsTile"));
    setCursor(Qt::PointingHandCursor);
    const AppTheme &theme = buildAppTheme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    auto *icon = new QLabel(this);
    icon->setPixmap(
        appIconPixmap(AppIconGlyph::sweepDelete, 22, QColor::fromRgba(primary), devicePixelRatioF()));
    icon->setFixedSize(24, 24);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("cacheSettingsTileTitle"));
    theme.text.titleSmall.applyTo(m_title);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("cacheSettingsTileSubtitle"));
    theme.text.bodySmall.withColor(QColor::fromRgba(onSurfaceVariant)).applyTo(m_subtitle);
    for (QLabel *label : {m_title, m_subtitle}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The text's own width is ignored, so a long title or subtitle cannot widen the row; the
        // labels take what the stretch gives them.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // "266 B" starts where a translated row starts.
        alignToInterfaceStart(label);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    m_ring = new AppProgressRing(18, 2, this);
    m_ring->setObjectName(QStringLiteral("cacheSettingsTileProgress"));
    row->addWidget(m_ring);
    m_chevron = new AppIconView(AppIconGlyph::chevronRight, 20, QColor::fromRgba(onSurfaceVariant), this);
    row->addWidget(m_chevron);
    connect(this, &QAbstractButton::clicked, this, [this] { runTask(this, _onTap(), "cache clearing"); });
    // Comes after the ring and chevron are made, because refresh() uses both.
    refresh();
    runTask(this, _refreshSize(), "cache size");
}

QSize CacheSettingsTile::sizeHint() const {
    // The height follows the laid-out texts but does not fall below 64: a layout hint of 50 gives
    // 64, one of 70 stays 70.
    return {320, std::max(64, layout()->sizeHint().height())};
}

QString CacheSettingsTile::subtitle() const {
    // A clearing hides the old size as well, since that number is about to become out of date.
    if (m_measuring || m_clearing)
        return appText(this, QStringLiteral("计算中…"), QStringLiteral("Calculating…"));
    return AppDiskCache::formatBytes(m_size);
}

void CacheSettingsTile::refresh() {
    const QString title = appText(this, QStringLiteral("清理缓存"), QStringLiteral("Clear cache"));
    m_title->setText(title);
    m_subtitle->setText(subtitle());
    // The size or the progress text is part of the name, so the name has to be renewed with every
    // change of state.
    setAccessibleName(title + QStringLiteral(", ") + subtitle());
    const bool busy = m_measuring || m_clearing;
    m_ring->setVisible(busy);
    m_chevron->setVisible(!busy);
    // A tap while measuring is fine; only a running clearing refuses one.
    setEnabled(!m_clearing);
}

void CacheSettingsTile::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        refresh();
    QAbstractButton::changeEvent(event);
}

void CacheSettingsTile::paintEvent(QPaintEvent *) {
    if (!underMouse() && !hasFocus())
        return;
    QPainter p(this);
    p.fillRect(rect(), AppColors::withOpacity(AppColors::onSurface, 0.04));
}

QCoro::Task<> CacheSettingsTile::_refreshSize() {
    // Set before refresh() so that the ring is already showing when the coroutine first suspends.
    m_measuring = true;
    refresh();
    QCoro::Task<Outcome<qint64>> measuring = captureFailure(measureAppDiskCacheBytes());
    Outcome<qint64> outcome = co_await TaskContext(this).guard(std::move(measuring));
    // A failed measurement is shown as a size of 0 and is still announced through measured().
    m_size = outcome.failed() ? 0 : outcome.take();
    m_measuring = false;
    refresh();
    Q_EMIT measured(m_size);
}

QCoro::Task<> CacheSettingsTile::_onTap() {
    if (m_clearing)
        co_return;
    const TaskContext context(this);
    QCoro::Task<bool> asking = showAppConfirmDialog(
        this, appText(this, QStringLiteral("清理缓存"), QStringLiteral("Clear cache")),
        appText(this, QStringLiteral("将清理本地图片与媒体缓存，不会影响账号数据和消息记录。"),
                QStringLiteral("This clears local image and media cache. Account data and messages are not "
                               "affected.")),
        appText(this, QStringLiteral("取消"), QStringLiteral("Cancel")),
        appText(this, QStringLiteral("清理"), QStringLiteral("Clear")),
        appIcon(AppIconGlyph::sweepDelete, QColor::fromRgba(AppColors::onPrimary)));
    const bool confirmed = co_await context.guard(std::move(asking));
    // m_clearing is checked a second time because it may have changed while the dialog was open.
    if (!confirmed || m_clearing)
        co_return;
    // Set only after the confirmation, so cancelling leaves the row as it was; the refresh() that
    // follows disables the row for the duration.
    m_clearing = true;
    refresh();
    QCoro::Task<Outcome<void>> clearing = captureFailure(AppDiskCache::clear());
    const Outcome<void> cleared = co_await context.guard(std::move(clearing));
    if (!cleared.failed()) {
        // Measured while m_clearing is still true: the row stays disabled and keeps its ring until
        // the new size is in, and measured() is emitted with clearing() still true.
        co_await context.guard(_refreshSize());
        showAppSnackBar(this, appText(this, QStringLiteral("缓存已清理"), QStringLiteral("Cache cleared.")));
    } else {
        // No new measurement is made here, so m_size keeps its earlier value.
        showAppSnackBar(this, appText(this, QStringLiteral("清理缓存失败，请稍后重试"),
                                      QStringLiteral("Could not clear cache. Try again later.")));
    }
    // Reached from both branches, so a failed clearing also gives the row back for another try.
    m_clearing = false;
    refresh();
}
