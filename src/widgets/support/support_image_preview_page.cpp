/*
 * Shows one picture on a black page, taking it from the shared picture store by its address. The
 * constructor builds the bar and a body with a spinner, subscribes to the store and then asks once
 * itself. From there update moves the page to one of two final states, a zoomable viewer or the
 * failure icon.
 */
#include "widgets/support/support_image_preview_page.h"

#include "core/theme/app_icons.h"
#include "widgets/common/progress_ring.h"
#include "widgets/feed/image_preview_dialog.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/support/support_media_images.h"
#include "widgets/support/support_preview_bar.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

SupportImagePreviewPage::SupportImagePreviewPage(QString url, SupportMediaImages *images, QWidget *parent)
    : QWidget(parent), m_url(std::move(url)), m_images(images) {
    setObjectName(QStringLiteral("supportImagePreviewPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeSupportPreviewBar(title(), this));
    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    m_spinner = new AppProgressRing(36, 3, m_body);
    m_spinner->setColor(Qt::white);
    body->addWidget(m_spinner, 0, Qt::AlignCenter);
    column->addWidget(m_body, 1);
    // Connected before the first query, which may start the load, so that no change falls between
    // the two.
    connect(m_images, &SupportMediaImages::imageChanged, this, &SupportImagePreviewPage::update);
    update(m_url);
}

QString SupportImagePreviewPage::title() const {
    return appText(this, QStringLiteral("图片"), QStringLiteral("Photo"));
}

void SupportImagePreviewPage::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        setSupportPreviewBarTexts(this, title());
    QWidget::changeEvent(event);
}

void SupportImagePreviewPage::update(const QString &url) {
    // The signal comes for every picture in the store, so other addresses are skipped. Once there
    // is a viewer or a failure, later changes of the same address are ignored too.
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
        // The qualified name is needed because this class's own update(url) hides the repaint call
        // of QWidget.
        QWidget::update();
    }
}

void SupportImagePreviewPage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_failed) {
        const QRectF icon(width() / 2.0 - 28, height() / 2.0 - 28, 56, 56);
        paintAppIcon(p, icon, AppIconGlyph::brokenImage, Qt::white);
    }
}
