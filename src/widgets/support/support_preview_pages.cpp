/*
 * Fills two black full-page previews, each starting with a spinner that gives way to one final
 * result. The picture page listens to the image store it is given, reacts only to its own URL and
 * ends in a viewer or a broken-picture mark. The video page owns its player and runs a coroutine
 * that ends in playback or an error label. Neither page starts over after a failure.
 */
#include "widgets/support/support_preview_pages.h"

#include "core/i18n/app_l10n.h"
#include "core/media/ostrel_video_controller.h"
#include "core/theme/app_icons.h"
#include "core/utils/task_runner.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/progress_ring.h"
#include "widgets/feed/image_preview_dialog.h"
#include "widgets/support/support_media_images.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

QWidget *makeSupportPreviewBar(const QString &title, QWidget *page) {
    auto *bar = new QWidget(page);
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    auto *back = makeAppIconButton(QStringLiteral("supportPreviewBackButton"), AppIconGlyph::arrowBack,
                                   0xFFFFFFFF, 24, 40, bar);
    setAppToolTip(back, l10n(page, QStringLiteral("返回")));
    // The page is also the connection's context, so the lambda is dropped with it and cannot run
    // on a deleted page.
    QObject::connect(back, &QToolButton::clicked, page, [page] { popAppRoute(page); });
    auto *label = new QLabel(title, bar);
    label->setObjectName(QStringLiteral("supportPreviewTitle"));
    label->setStyleSheet(QStringLiteral("color:white;font-size:18px;font-weight:600;"));
    alignToInterfaceStart(label);
    row->addWidget(back);
    row->addWidget(label, 1);
    return bar;
}

SupportImagePreviewPage::SupportImagePreviewPage(QString url, SupportMediaImages *images, QWidget *parent)
    : QWidget(parent), m_url(std::move(url)), m_images(images) {
    setObjectName(QStringLiteral("supportImagePreviewPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        makeSupportPreviewBar(appText(this, QStringLiteral("图片"), QStringLiteral("Photo")), this));
    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    m_spinner = new AppProgressRing(36, 3, m_body);
    m_spinner->setColor(Qt::white);
    body->addWidget(m_spinner, 0, Qt::AlignCenter);
    column->addWidget(m_body, 1);
    connect(m_images, &SupportMediaImages::imageChanged, this, &SupportImagePreviewPage::update);
    // The picture may be ready or failed already, with no further signal to come, so the state is
    // read once by hand after connecting.
    update(m_url);
}

void SupportImagePreviewPage::update(const QString &url) {
    // A page settles once: without the m_viewer and m_failed tests, a repeated signal for the same
    // URL could put a second viewer into the layout.
    if (url != m_url || m_viewer || m_failed)
        return;
    const SupportMediaImages::State state = m_images->state(m_url);
    if (state == SupportMediaImages::State::ready) {
        m_spinner->hide();
        m_viewer = new ZoomableImageView(m_images->image(m_url), m_body);
        m_viewer->setObjectName(QStringLiteral("supportImagePreviewViewer"));
        m_body->layout()->addWidget(m_viewer);
    } else if (state == SupportMediaImages::State::failed) {
        m_spinner->hide();
        m_failed = true;
        // Qualified because the one-argument update hides the base class's, and needed because
        // paintEvent draws the broken picture only once m_failed is set.
        QWidget::update();
    }
}

void SupportImagePreviewPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_failed) {
        // Centred on the whole page, bar included: at 400 by 800 the mark's corner is at 172, 372.
        const QRectF icon(width() / 2.0 - 28, height() / 2.0 - 28, 56, 56);
        paintAppIcon(p, icon, AppIconGlyph::brokenImage, Qt::white);
    }
}

SupportVideoPreviewPage::SupportVideoPreviewPage(QString url, QString title, QWidget *parent)
    : QWidget(parent), m_player(std::make_unique<OstrelVideoController>(std::move(url))) {
    setObjectName(QStringLiteral("supportVideoPreviewPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(makeSupportPreviewBar(title, this));
    auto *body = new QVBoxLayout;
    m_spinner = new AppProgressRing(36, 3, this);
    m_spinner->setColor(Qt::white);
    m_error = new QLabel(
        appText(this, QStringLiteral("视频加载失败"), QStringLiteral("Failed to load video")), this);
    m_error->setObjectName(QStringLiteral("supportVideoPreviewError"));
    m_error->setStyleSheet(QStringLiteral("color:#D0D5DD;font-size:15px;"));
    m_error->hide();
    body->addWidget(m_spinner, 0, Qt::AlignCenter);
    body->addWidget(m_error, 0, Qt::AlignCenter);
    column->addLayout(body, 1);
    // Comes last because the coroutine runs at once up to its first suspension and later uses the
    // spinner and the error label.
    runTask(this, initialize(), "support video");
}

// Defined in the source file, where OstrelVideoController is a complete type, as the unique_ptr
// needs to delete it.
SupportVideoPreviewPage::~SupportVideoPreviewPage() {
    if (m_player)
        m_player->dispose();
}

QCoro::Task<> SupportVideoPreviewPage::initialize() {
    const TaskContext context(this);
    try {
        co_await context.guard(m_player->initialize());
        m_player->play();
        m_state = State::playing;
        m_spinner->hide();
    } catch (const StaleAnswer &) {
        // Has to be caught ahead of the catch-all, which would treat it as a failed load and touch
        // the page's widgets.
        throw;
    } catch (...) {
        m_state = State::failed;
        m_spinner->hide();
        m_error->show();
    }
}

void SupportVideoPreviewPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}
