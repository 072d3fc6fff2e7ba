/*
 * Builds a black page with a preview bar above a spinner and a hidden error label, and starts the
 * player from the constructor. The initialize coroutine then moves the state from preparing to
 * playing or failed and hides the spinner in both cases.
 */
#include "widgets/support/support_video_preview_page.h"

#include "base/utils/task_runner.h"
#include "core/media/ostrel_video_controller.h"
#include "widgets/common/progress_ring.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/support/support_preview_bar.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

SupportVideoPreviewPage::SupportVideoPreviewPage(QString url, QString title, QWidget *parent)
    : QWidget(parent), m_player(std::make_unique<OstrelVideoController>(std::move(url))),
      m_title(std::move(title)) {
    setObjectName(QStringLiteral("supportVideoPreviewPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(makeSupportPreviewBar(m_title, this));
    auto *body = new QVBoxLayout;
    m_spinner = new AppProgressRing(36, 3, this);
    m_spinner->setColor(Qt::white);
    m_error = new QLabel(errorText(), this);
    m_error->setObjectName(QStringLiteral("supportVideoPreviewError"));
    m_error->hide();
    body->addWidget(m_spinner, 0, Qt::AlignCenter);
    body->addWidget(m_error, 0, Qt::AlignCenter);
    column->addLayout(body, 1);
    // Started last, because the coroutine uses the spinner and the error label, which must exist
    // by then.
    runTask(this, initialize(), "support video");
}

SupportVideoPreviewPage::~SupportVideoPreviewPage() {
    // Runs before the unique_ptr deletes the controller, since members are destroyed after this
    // body.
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
        // Passed on, so that it does not show as a failed load; this handler must stay ahead of
        // the catch-all.
        throw;
    } catch (...) {
        m_state = State::failed;
        m_spinner->hide();
        m_error->show();
    }
}

QString SupportVideoPreviewPage::errorText() const {
    return appText(this, QStringLiteral("视频加载失败"), QStringLiteral("Video failed to load"));
}

void SupportVideoPreviewPage::changeEvent(QEvent *event) {
    // m_error is null until the constructor creates it, so an earlier locale change skips the
    // texts.
    if (event->type() == QEvent::LocaleChange && m_error) {
        setSupportPreviewBarTexts(this, m_title);
        m_error->setText(errorText());
    }
    QWidget::changeEvent(event);
}

void SupportVideoPreviewPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}
